// The help window over the page.
#pragma once
#include "pager/keymap.h"

// Shows the help, puts the page back, and returns the command typed after it.
Command showHelpWindow();
