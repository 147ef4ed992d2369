// The Qt host at the desktop's scale (run at 1x, 2x and 1.5x): logical screen metrics,
// the frame stretched to device pixels, clicks mapped back, only changed rows repainted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "platform/host/qt/qt_host.h"
#include "platform/host/qt/qt_window.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

class QtScaleTest : public testing::Test {
protected:
    // A 300 by 300 client area placed as the game places it: centred on the screen it sees.
    qt::HostWindow* Open() {
        const host::ScreenInfo screen = h.Screen();
        id = h.CreateWindow("Sorvane");
        h.SetStyle(id, host::WindowStyle::Overlapped);
        h.SetOuterGeometry(id, (screen.width - 300) / 2, (screen.height - 300) / 2, 300, 300);
        h.Show(id, true);
        h.SetClientSize(id, 300, 300);
        Poll();
        return h.Window(id);
    }
    std::vector<host::Event> Poll() {
        std::vector<host::Event> out;
        h.PollEvents(out);
        return out;
    }
    void Present() { h.Present(id, {frame.data(), 300, 300, 300}); }
    // The client area's device pixels in the window's backing store.
    QImage Shown(qt::HostWindow* w) {
        const auto* store = static_cast<QImage*>(w->backingStore()->paintDevice());
        const qreal r = w->windowHandle()->devicePixelRatio();
        return store->copy(QRect(QPoint(0, 0), QSize(300, 300) * r)).convertToFormat(QImage::Format_RGB32);
    }

    qt::QtHost h;
    host::WindowId id = host::kNoWindow;
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(300 * 300);
};

TEST_F(QtScaleTest, ScreenIsSeenInLogicalPixelsAndTheCentredWindowFitsOnIt) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const host::ScreenInfo seen = h.Screen();
    EXPECT_EQ(QSize(seen.width, seen.height), screen->size());
    qt::HostWindow* w = Open();
    const qreal r = w->windowHandle()->devicePixelRatio();
    EXPECT_EQ(r, screen->devicePixelRatio());
    RecordProperty("device_pixel_ratio", QString::number(r).toStdString());
    EXPECT_EQ(w->Client()->size(), QSize(300, 300));
    const QRect device(w->Client()->mapToGlobal(QPoint(0, 0)) * r, QSize(300, 300) * r);
    EXPECT_TRUE(QRect(screen->geometry().topLeft() * r, screen->size() * r).contains(device)) << device.x();
}

TEST_F(QtScaleTest, TheFrameFillsTheDevicePixelsAndClicksMapBackToTheGame) {
    qt::HostWindow* w = Open();
    for (int i = 0; i < 300 * 300; ++i) frame[i] = std::uint32_t(i * 2654435761u) >> 8;  // every pixel its own
    Present();
    const qreal r = w->windowHandle()->devicePixelRatio();
    const QImage shown = Shown(w);
    ASSERT_EQ(shown.size(), QSize(300, 300) * r);
    if (const int k = qt::WholeRatio(r)) {
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ASSERT_EQ(shown.pixel(x, y), 0xFF000000u | frame[y / k * 300 + x / k]) << x << "," << y;
    }
    // The device pixel (301, 301) is where the pointer is; the game sees its logical pixel.
    const QPointF at(301 / r, 301 / r);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->Client()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w->Client(), &press);
    std::vector<host::Event> events = Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, int(std::floor(301 / r)));
    EXPECT_EQ(events[0].y, int(std::floor(301 / r)));
}

TEST_F(QtScaleTest, AFractionalScaleStretchesSmoothly) {
    qt::HostWindow* w = Open();
    const qreal r = w->windowHandle()->devicePixelRatio();
    if (qt::WholeRatio(r)) GTEST_SKIP() << "a whole ratio: pixel-exact blocks, checked above";
    for (int i = 0; i < 300 * 300; ++i) frame[i] = i % 300 < 150 ? kRed : kGreen;
    Present();
    Poll();
    const QImage shown = Shown(w);
    const int edge = int(150 * r);
    bool blended = false;
    for (int x = 0; x < shown.width(); ++x) {
        const QRgb p = shown.pixel(x, shown.height() / 2);
        if (x < edge - 3 || x > edge + 3) {
            EXPECT_EQ(p, x < edge ? kRed : kGreen) << x;
        }
        blended = blended || (p != kRed && p != kGreen);
    }
    EXPECT_TRUE(blended);  // not blocks of uneven width
}

TEST_F(QtScaleTest, OnlyChangedRowsAreRepaintedAndTheyMatchAWholeRepaint) {
    qt::HostWindow* w = Open();
    for (int i = 0; i < 300 * 300; ++i) frame[i] = 0x203040u + std::uint32_t(i % 300);
    Present();
    Poll();
    const qreal r = w->windowHandle()->devicePixelRatio();
    // A mark in the store far from the rows that change: repainting them leaves it.
    auto* store = static_cast<QImage*>(w->backingStore()->paintDevice());
    store->setPixel(int(10 * r), int(10 * r), 0xFF123456u);  // Open placed no menu bar above
    for (int y = 140; y < 160; ++y)
        for (int x = 0; x < 300; ++x) frame[y * 300 + x] = 0xFFFFFFu - frame[y * 300 + x];
    Present();
    Poll();
    const QImage shown = Shown(w);
    const QPoint mark(int(10 * r), int(10 * r));
    EXPECT_EQ(shown.pixel(mark), 0xFF123456u);
    const QImage whole = w->Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(whole.size(), shown.size());
    int differ = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) differ += QPoint(x, y) != mark && whole.pixel(x, y) != shown.pixel(x, y);
    EXPECT_EQ(differ, 0);
}

}  // namespace
