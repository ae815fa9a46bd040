// Standard error while a picture fills the terminal: the alternate screen would take its
// messages away with it at the end. They are shown under the picture as they come, and
// written again once the terminal is back on its normal screen.
#pragma once

// Holds standard error where it is the controlling terminal; false where it is not held.
bool holdMessages();
// The messages held since the last call, written to `fd`.
void showNewMessages(int fd);
// Standard error back as it was, and every held message written to it. Safe in a signal
// handler.
void releaseMessages();
