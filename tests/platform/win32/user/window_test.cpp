// Window classes and top-level windows over the headless host.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "tests/test_host.h"

namespace {

// Drives the Win32 window calls and compares what they return with the record the headless host
// keeps of the same window. The fixture registers one class before each test; its procedure,
// Recorder, adds each message to this list and passes it on to DefWindowProcA. Tests then make
// windows of that class with Create and reach the host's side through HostWindowOf. The list is
// shared by all tests in the process, so SetUp has to empty it first.
std::vector<UINT> received;
LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

class Window : public testing::Test {
protected:
    void SetUp() override {
        received.clear();
        WNDCLASSEXA wc{};
        wc.cbSize = 48;
        wc.lpfnWndProc = Recorder;
        wc.hIcon = LoadIconA(nullptr, "IDI_ICON");
        wc.lpszClassName = "Test CLASS";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    HWND Create(DWORD style = WS_POPUP, int w = 0, int h = 0) {
        return CreateWindowExA(0, "Test CLASS", "Sorvane", style, CW_USEDEFAULT, CW_USEDEFAULT, w, h, nullptr,
                               nullptr, nullptr, nullptr);
    }
    // Refers to the host's own record, not a copy: RestyleMoveAndShow takes it once and expects it
    // to follow every later call.
    const headless::WindowRecord& Host(HWND w) { return TestHost().Window(win32::HostWindowOf(w)); }
};

TEST_F(Window, ClassNamesAreUniqueAndMustExist) {
    WNDCLASSEXA wc{};
    wc.cbSize = 48;
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = "test class";  // names compare without case
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(CreateWindowExA(0, "Nothing", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(Window, PopupStartsHiddenAndEmptyWithTheClassIcon) {
    HWND w = Create();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(win32::HostWindowOf(w), host::kNoWindow);
    const auto& h = Host(w);
    EXPECT_EQ(h.title, "Sorvane");
    EXPECT_EQ(h.style, host::WindowStyle::Popup);
    EXPECT_FALSE(h.visible);
    EXPECT_EQ(h.outerWidth, 0);
    EXPECT_EQ(h.outerHeight, 0);
    EXPECT_TRUE(h.hasIcon);
    EXPECT_EQ(h.icon.width, 32);
    // Starts from ones so that the zeros below prove the call wrote them.
    RECT r{1, 1, 1, 1};
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
}

TEST_F(Window, RestyleMoveAndShow) {
    HWND w = Create();
    UpdateWindow(w);
    EXPECT_FALSE(ShowWindow(w, SW_HIDE));
    // The call returns the style it replaces. WS_POPUP is the top bit, negative as a LONG, hence
    // the casts to DWORD.
    EXPECT_EQ(DWORD(SetWindowLongA(w, GWL_STYLE, LONG(WS_OVERLAPPEDWINDOW))), WS_POPUP);
    const auto& h = Host(w);
    EXPECT_EQ(h.style, host::WindowStyle::Overlapped);
    EXPECT_FALSE(h.visible);  // no WS_VISIBLE in the new style

    ASSERT_TRUE(MoveWindow(w, 362, 212, 300, 300, TRUE));
    EXPECT_EQ(h.x, 362);
    EXPECT_EQ(h.y, 212);
    EXPECT_EQ(h.outerWidth, 300);
    EXPECT_EQ(h.outerHeight, 300);

    // SWP_NOMOVE makes the two zeros for the position count for nothing, so x stays 362 while the
    // size changes.
    ASSERT_TRUE(SetWindowPos(w, HWND_TOP, 0, 0, 316, 339, SWP_NOMOVE));
    EXPECT_EQ(h.x, 362);
    EXPECT_EQ(h.outerWidth, 316);
    RECT r;
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 316 - 2 * headless::HeadlessHost::kFrameX);

    ASSERT_TRUE(SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE));
    EXPECT_EQ(h.outerWidth, 0);
    EXPECT_EQ(h.x, 362);

    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_TRUE(h.visible);
    EXPECT_TRUE(ShowWindow(w, SW_SHOW));  // it was visible already
    // The old style now includes WS_VISIBLE, which ShowWindow added. The new one lacks it, so
    // restyling also hides the window.
    EXPECT_EQ(DWORD(SetWindowLongA(w, GWL_STYLE, LONG(WS_POPUP))), WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_FALSE(h.visible);
    EXPECT_EQ(h.style, host::WindowStyle::Popup);
}

TEST_F(Window, DestroySendsDestroyThenRemovesTheHostWindow) {
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 100);
    host::WindowId id = win32::HostWindowOf(w);
    EXPECT_TRUE(TestHost().Window(id).visible);
    EXPECT_EQ(TestHost().Window(id).outerWidth, 200);
    ASSERT_TRUE(DestroyWindow(w));
    // The whole list is compared: creating and showing the window must not have sent the procedure
    // anything either.
    EXPECT_EQ(received, std::vector<UINT>{WM_DESTROY});
    // The host keeps the record of a destroyed window, but the handle no longer leads to it, so
    // the id was taken beforehand.
    EXPECT_TRUE(TestHost().Window(id).destroyed);
    EXPECT_EQ(win32::HostWindowOf(w), host::kNoWindow);
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    RECT r;
    EXPECT_FALSE(GetClientRect(w, &r));
}

TEST_F(Window, EnableWindowOnATopLevelWindowReportsWhetherItWasDisabled) {
    HWND w = Create();
    EXPECT_FALSE(EnableWindow(w, FALSE));
    EXPECT_TRUE(EnableWindow(w, TRUE));
    EXPECT_FALSE(EnableWindow(w, TRUE));
    EXPECT_FALSE(EnableWindow(reinterpret_cast<HWND>(&received), TRUE));  // no window at all
}

}  // namespace
