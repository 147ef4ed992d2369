// The thread's message queue: posted messages and the host's events, in arrival order.
#include <deque>
#include <vector>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/large_blocks.h"
#include "platform/win32/user/idle_wait.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/winmm/winmm.h"

namespace win32 {
namespace {

std::deque<MSG> queue;

MSG Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, timeGetTime(), {0, 0}};
}

// The host's events become the messages the window would get on the original platform.
void TakeHostEvents() {
    std::vector<host::Event> events;
    host::Current().PollEvents(events);
    for (const host::Event& e : events) {
        WindowRecord* w = FindHostWindow(e.window);
        if (!w) continue;  // a window already gone
        switch (e.kind) {
            case host::EventKind::LeftButtonDown:
                queue.push_back(Message(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(e.x, e.y)));
                break;
            case host::EventKind::Close:
                queue.push_back(Message(w, WM_CLOSE, 0, 0));
                break;
            case host::EventKind::Command:
                // A menu command: notification code 0 in the high word, no control.
                queue.push_back(Message(w, WM_COMMAND, WPARAM(WORD(e.command)), 0));
                break;
            case host::EventKind::Size:
                queue.push_back(Message(w, WM_SIZE, e.minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                                        MAKELPARAM(e.width, e.height)));
                break;
        }
    }
}

bool Matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
    if (window && m.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

std::deque<MSG>::iterator FindMessage(HWND window, UINT filterMin, UINT filterMax) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        // A quit message belongs to the thread: no range filter holds it back.
        bool quit = it->message == WM_QUIT && !window;
        if (quit || Matches(*it, window, filterMin, filterMax)) return it;
    }
    return queue.end();
}

}  // namespace

void DropQueuedMessages(HWND window) {
    std::erase_if(queue, [&](const MSG& m) { return m.hwnd == window; });
}

void ResetQueue() {
    queue.clear();
    ResetIdleWait();
}

bool QuitPending(int* exitCode) {
    for (const MSG& m : queue)
        if (m.message == WM_QUIT) {
            if (exitCode) *exitCode = int(m.wParam);
            return true;
        }
    return false;
}

}  // namespace win32

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    // Waiting for messages means start-up is over: the memory its pictures passed through
    // goes back to the kernel.
    win32::ReleaseKeptBlocks();
    // A loop that polls without pause waits here while nothing it could act on can change.
    win32::WaitWhileIdle(win32::FindMessage(window, filterMin, filterMax) != win32::queue.end());
    win32::TakeHostEvents();
    // Asked to end: the windows go as a confirmed close takes them, and their procedures
    // post the quit message the loop ends on.
    static bool ending = false;
    if (!ending && host::EndRequested()) {
        ending = true;
        win32::DestroyAllWindows();
    }
    auto it = win32::FindMessage(window, filterMin, filterMax);
    win32::LookedAndFound(it != win32::queue.end());
    if (it == win32::queue.end()) return FALSE;
    if (msg) *msg = *it;
    if (remove & PM_REMOVE) win32::queue.erase(it);
    return TRUE;
}

// There are no keyboard messages to turn into characters.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    win32::WindowRecord* w = win32::FindWindow(msg->hwnd);
    if (!w || !w->procedure) return 0;
    WNDPROC procedure = w->procedure;  // the window may be gone when it returns
    return procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) { win32::queue.push_back(win32::Message(nullptr, WM_QUIT, WPARAM(exitCode), 0)); }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}
