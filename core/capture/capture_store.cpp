#include "core/capture/capture_store.h"
