// Placeholder until --help and --version land.
#include "core/cli.h"

bool handleInfoOption(int, char**) { return false; }
