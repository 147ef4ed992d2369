// How an idle message loop waits instead of turning: for the next millisecond, or at once for
// the last millisecond before its next frame can be due, planned from when frames came.
#include "platform/win32/user/idle_wait.h"

#include "platform/host/host.h"
#include "platform/win32/user/window.h"
#include "platform/win32/winmm/winmm.h"

namespace win32 {
namespace {

bool foundNothing = false;  // the last look found no message, at this reading
DWORD foundNothingAt = 0;
bool frameShown = false;    // since the last look
// The reading of the look before the last frame, which the loop's pacer granted within
// that millisecond or the next; and the fewest milliseconds seen from one frame's look to
// the next one's, 0 until two were seen.
bool knowLastFrame = false;
DWORD lastFrameAt = 0;
DWORD shortestGap = 0;

bool Later(DWORD a, DWORD b) { return std::int32_t(a - b) > 0; }

// A frame came since the last look: if that look found nothing, the frame was granted at
// its reading (to within the millisecond after).
void TakeFrame() {
    if (!frameShown) return;
    frameShown = false;
    if (!foundNothing) {
        knowLastFrame = false;
        return;
    }
    if (knowLastFrame) {
        DWORD gap = foundNothingAt - lastFrameAt;
        if (gap && (!shortestGap || gap < shortestGap)) shortestGap = gap;
    }
    knowLastFrame = true;
    lastFrameAt = foundNothingAt;
}

}  // namespace

void FrameShown() { frameShown = true; }

void WaitWhileIdle(bool messageQueued) {
    TakeFrame();
    if (!foundNothing || messageQueued) return;
    // Within the millisecond in which the last look found nothing, all the loop can act on,
    // the queue and the clock, is as it was then.
    DWORD now = timeGetTime();
    if (now != foundNothingAt) return;
    DWORD until = now + 1;
    // Frames are no closer than the shortest gap seen: none can be due before the
    // millisecond before that gap ends, the reading of the last frame's grant being
    // a millisecond uncertain. Had one been closer, the next gap shortens the plan.
    if (knowLastFrame && shortestGap > 1) {
        DWORD planned = lastFrameAt + shortestGap - 1;
        if (Later(planned, until)) until = planned;
    }
    host::Current().WaitUntil(until);
}

void LookedAndFound(bool found) {
    foundNothing = !found;
    if (!found) foundNothingAt = timeGetTime();
}

void ResetIdleWait() {
    foundNothing = frameShown = knowLastFrame = false;
    shortestGap = 0;
}

}  // namespace win32
