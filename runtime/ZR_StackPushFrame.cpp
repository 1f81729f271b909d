// Argument frames: a marker cell holding the enclosing frame's position.
#include "runtime/zrruntime.h"
#include "runtime/zrstack_internal.h"

namespace {

// Index of the current frame's marker, or -1 (reported) without one.
int64_t MarkerIndex(zrinstance *instance) {
    // framePos is the depth counted just after the marker was pushed, so 0 can only mean that no
    // frame is open.
    if (instance->framePos == 0) {
        StubRuntimeError(instance, ZR_ERR_NO_FRAME);
        return -1;
    }
    // The marker sits depth - framePos cells below the top, which is also the number of cells
    // pushed since. A marker pushed at depth 2 gives framePos 3; two more pushes make depth 5 and
    // put the marker at index 2.
    int64_t n = ZR_StackDepthOf(instance) - int64_t(instance->framePos);
    if (!ZR_IsFrameMarker(ZR_StackCell(instance, n))) {
        StubRuntimeError(instance, ZR_ERR_NO_FRAME);
        return -1;
    }
    return n;
}

} // namespace

bool ZR_IsFrameMarker(zrvalue value) {
    return ZR_ValueCode(value) == ZR_TAIL_HIGH;
}

bool ZR_StackPushFrame(zrinstance *instance) {
    // The low 32 bits keep the enclosing framePos, which is restored when this frame is popped or
    // dropped.
    zrvalue marker = (zrvalue(ZR_TAIL_HIGH) << 32) | uint32_t(instance->framePos);
    // A refused marker leaves the enclosing frame current.
    if (!ZR_StackPushResult(instance, marker))
        return false;
    instance->framePos = int32_t(ZR_StackDepthOf(instance));
    return true;
}

int64_t ZR_StackArgCount(zrinstance *instance) {
    int64_t n = MarkerIndex(instance);
    return n < 0 ? 0 : n;
}

// Restores the enclosing frame and takes out only the marker. The arguments stay on the stack, and
// their count is returned.
int64_t ZR_StackPopFrame(zrinstance *instance) {
    int64_t n = MarkerIndex(instance);
    if (n < 0)
        return 0;
    instance->framePos = int32_t(uint32_t(instance->sp[n]));
    ZR_StackRemoveAt(instance, n);
    return n;
}

// Only a frame with no arguments can be dropped: the marker must be the top cell.
void ZR_StackDropFrame(zrinstance *instance) {
    int64_t depth = ZR_StackDepthOf(instance);
    if (instance->framePos == 0 || depth != instance->framePos ||
        !ZR_IsFrameMarker(instance->sp[0])) {
        StubRuntimeError(instance, ZR_ERR_NO_FRAME);
        return;
    }
    instance->framePos = int32_t(uint32_t(instance->sp[0]));
    ZR_StackPopRelease(instance);
}
