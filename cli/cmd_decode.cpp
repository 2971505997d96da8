#include "cli/cli_command.h"
