// The DirectDraw object of a window: vertical blank, refresh rate, adapter identifier.
#include <gtest/gtest.h>

#include "platform/ddraw/legacy.h"
#include "platform/ddraw/factories.h"
#include "tests/test_host.h"

// Takes one DirectDraw object from creation for a host window to its last release. Blocking waits
// show up as a count on that window, and the refresh rate follows the host's current screen, where
// 0 Hz makes the call fail. A Direct3D object is then created and released on its own.
TEST(DirectDraw, WaitsForTheWindowsRefreshAndReportsItsRate) {
    host::WindowId window = TestHost().CreateWindow("Sorvane");
    IDirectDraw7* dd = ddraw::CreateDirectDraw(window);
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKEND, nullptr), DD_OK);
    EXPECT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKEND, nullptr), DD_OK);
    EXPECT_EQ(TestHost().Window(window).verticalBlankWaits, 2);

    host::ScreenInfo screen;
    screen.refreshHz = 75;
    TestHost().SetScreen(screen);
    DWORD hertz = 0;
    EXPECT_EQ(dd->GetMonitorFrequency(&hertz), DD_OK);
    EXPECT_EQ(hertz, 75u);
    screen.refreshHz = 0;  // a host that can't tell
    TestHost().SetScreen(screen);
    EXPECT_NE(dd->GetMonitorFrequency(&hertz), DD_OK);
    EXPECT_NE(dd->GetMonitorFrequency(nullptr), DD_OK);

    DDDEVICEIDENTIFIER2 id;
    // No byte of this fill is zero, so a text left unterminated would make strlen run past its
    // field.
    std::memset(&id, 0x5A, sizeof(id));
    EXPECT_EQ(dd->GetDeviceIdentifier(&id, 0), DD_OK);
    // Texts are terminated within their fields, whatever the machine reports.
    EXPECT_LT(std::strlen(id.szDescription), sizeof(id.szDescription));
    EXPECT_LT(std::strlen(id.szDriver), sizeof(id.szDriver));
    EXPECT_NE(dd->GetDeviceIdentifier(nullptr, 0), DD_OK);
    void* same = nullptr;
    // The query adds a reference, making two, which is why the releases return 1 and then 0.
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw7, &same), S_OK);
    EXPECT_EQ(same, dd);
    EXPECT_EQ(dd->Release(), 1u);
    EXPECT_EQ(dd->Release(), 0u);

    IDirect3D7* d3d = ddraw::CreateDirect3D();
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->Release(), 0u);
}
