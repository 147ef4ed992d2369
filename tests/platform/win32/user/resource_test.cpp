// The program's menu, icon, stock objects and the screen's capabilities.
#include <gtest/gtest.h>

#include <set>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/system_parameters.h"
#include "platform/win32/gdi/gdi.h"
#include "tests/test_host.h"

namespace {

// The tests load the program's menu and icon by name, attach them to a window and check what
// arrived at the host, then read screen figures and the font smoothing flag through the Win32
// calls. Plain gives the test windows default processing only. Screen settings and the smoothing
// flag live outside the tests, so each test sets what it depends on first.
LRESULT CALLBACK Plain(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST(Resources, MenuReachesTheHostWindow) {
    WNDCLASSEXA wc{};
    wc.cbSize = 48;
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "Menu CLASS";
    RegisterClassExA(&wc);
    HWND w = CreateWindowExA(0, "Menu CLASS", "m", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    HMENU menu = LoadMenuA(nullptr, "IDR_MENU");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(SetMenu(w, menu));
    // A reference to the host's record, so the check after SetMenu(w, nullptr) sees the change
    // without fetching it again.
    const auto& h = TestHost().Window(win32::HostWindowOf(w));
    ASSERT_TRUE(h.hasMenu);
    EXPECT_EQ(h.menu.popupTitle, "ファイル");
    ASSERT_EQ(h.menu.items.size(), 1u);
    EXPECT_EQ(h.menu.items[0].command, 40001u);
    EXPECT_EQ(h.menu.items[0].text, "アプリケーションの終了");
    ASSERT_TRUE(SetMenu(w, nullptr));
    EXPECT_FALSE(h.hasMenu);
    // An unknown name gives null, not an empty menu.
    EXPECT_EQ(LoadMenuA(nullptr, "NO_MENU"), nullptr);
}

TEST(Resources, IconIs32By32InAtMost16OpaqueColours) {
    HICON icon = LoadIconA(nullptr, "IDI_ICON");
    ASSERT_NE(icon, nullptr);
    // Names are matched without regard to case, and loading again gives the same handle.
    EXPECT_EQ(LoadIconA(nullptr, "idi_icon"), icon);
    WNDCLASSEXA wc{};
    wc.cbSize = 48;
    wc.lpfnWndProc = Plain;
    // The icon is set on the class, and the window created from it has to pass the pixels on to
    // the host.
    wc.hIcon = icon;
    wc.lpszClassName = "Icon CLASS";
    RegisterClassExA(&wc);
    HWND w = CreateWindowExA(0, "Icon CLASS", "i", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    const host::Icon& i = TestHost().Window(win32::HostWindowOf(w)).icon;
    ASSERT_EQ(i.width, 32);
    ASSERT_EQ(i.height, 32);
    // One 32-bit value for each pixel, 1024 in all.
    ASSERT_EQ(i.argb.size(), 32u * 32u);
    std::set<std::uint32_t> colours(i.argb.begin(), i.argb.end());
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GT(colours.size(), 4u);  // a picture, not a fill
    // The top byte is alpha. The set holds each distinct value once, so this covers every pixel.
    for (std::uint32_t c : colours) EXPECT_EQ(c >> 24, 0xFFu);
    EXPECT_EQ(LoadIconA(nullptr, "NO_ICON"), nullptr);
}

TEST(Resources, StockCursorAndBrush) {
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
}

TEST(ScreenDc, CapabilitiesComeFromTheHostScreen) {
    host::ScreenInfo s;
    s.width = 800;
    s.height = 600;
    s.bitsPerPixel = 24;
    s.planes = 1;
    // Set before GetDC, with 24 bits and 800 by 600 so that the answers can be traced to this
    // record.
    TestHost().SetScreen(s);
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
}

TEST(SystemParameters, FontSmoothingIsThisProcessOnly) {
    // Starts from off, so that the TRUE below can only come from the call.
    win32::SetFontSmoothing(false);
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0));
    EXPECT_TRUE(win32::FontSmoothing());
    // An action that isn't supported reports failure.
    EXPECT_FALSE(SystemParametersInfoA(0x0001, 0, nullptr, 0));
    // The flag outlasts the test, so it is put back to off.
    win32::SetFontSmoothing(false);
}

}  // namespace
