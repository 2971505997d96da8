#include "core/capture/pl_doc.h"
