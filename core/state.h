// One reset for every global record, so tests and the fuzzer start clean.
#pragma once

void resetViewerState();
