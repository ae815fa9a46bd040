// --help and --version, taken only when they are the sole argument.
#pragma once

// True when it has printed the help or the version and the program should end with status 0.
bool handleInfoOption(int argc, char** argv);
