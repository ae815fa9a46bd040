// A watcher of what the drawing layer is asked to draw: the floor benchmark records a run's
// pixel stores through it. Nothing watches in pelm itself.
#pragma once
#include "platform/screenstate.h"

// Coordinates are the screen's; `clip` is the clip area in force.
struct DrawingTrace {
    void (*clearScreen)();  // before cleardevice clears: the screen still shows the page
    void (*glyphCell)(long long x, long long y, const ClipArea& clip);
    void (*text)(long long x, long long y, const char* text, const ClipArea& clip);
};

extern const DrawingTrace* drawingTrace;  // none: nothing is told

void traceDrawing(const DrawingTrace* trace);
