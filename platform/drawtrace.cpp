// The one watcher of drawing, set only by the floor benchmark.
#include "platform/drawtrace.h"

const DrawingTrace* drawingTrace = nullptr;

void traceDrawing(const DrawingTrace* trace) {
    drawingTrace = trace;
}
