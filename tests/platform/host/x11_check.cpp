// The Qt host on a real X server (a virtual one of the test's own): the screen's bits per
// pixel, the empty title of a box without caption, the command line Qt never sees, and the
// presented frames the server shows after a box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "platform/host/qt/qt_host.h"
#include "platform/host/qt/qt_window.h"
#include "tests/process/xserver.h"

namespace {

proc::XServer* server = nullptr;

// The server first, then one application on it for every test.
class X11Application : public testing::Environment {
public:
    void SetUp() override {
        server = new proc::XServer(24);
        ASSERT_TRUE(server->Running()) << server->Failure();
        setenv("DISPLAY", server->Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        delete server;
    }

private:
    int argc_ = 1;
    char name_[18] = "sorvane_x11_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};
testing::Environment* const environment = testing::AddGlobalTestEnvironment(new X11Application);

xcb_connection_t* Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// A text property of the window, as xprop would show it; "(none)" when it is not set.
std::string Property(xcb_window_t window, const char* name) {
    xcb_connection_t* c = Connection();
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(strlen(name)), name), nullptr);
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::free(atom);
    std::string value = "(none)";
    if (reply && reply->type != XCB_ATOM_NONE)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     std::size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

TEST(QtHostOnX11, ScreenReportsBitsPerPixelNotColourDepth) {
    qt::QtHost h;
    EXPECT_EQ(QGuiApplication::primaryScreen()->depth(), 24);
    EXPECT_EQ(h.Screen().bitsPerPixel, 32);  // 24-bit colour lives in 32-bit pixels
}

TEST(QtHostOnX11, BoxTitleIsWhatTheCaptionSays) {
    struct Case {
        std::string caption;
    };
    for (const Case& c : {Case{""}, Case{"エラー"}}) {
        qt::QtHost h;
        std::string netName = "?", name = "?";
        // Read once the box is on the screen, then answered.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible()) return;
            xcb_window_t id = xcb_window_t(box->winId());
            free(xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
            netName = Property(id, "_NET_WM_NAME");
            name = Property(id, "WM_NAME");
            poll->stop();
            box->close();
        });
        poll->start(50);
        h.MessageBox(host::kNoWindow, "text", c.caption, host::BoxButtons::Ok, host::BoxIcon::None);
        delete poll;
        EXPECT_EQ(netName, c.caption) << c.caption;
        if (c.caption.empty()) {
            EXPECT_EQ(name, "");
        }
    }
}

// What the server shows of the client area, 0xRRGGBB row by row, read on Qt's own connection:
// after every request the host made.
std::vector<std::uint32_t> Shown(qt::HostWindow* w) {
    xcb_connection_t* c = Connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QPoint offset = w->Client()->mapTo(w, QPoint(0, 0));
    auto* at = xcb_translate_coordinates_reply(
        c,
        xcb_translate_coordinates(c, xcb_window_t(w->windowHandle()->winId()), screen->root,
                                  std::int16_t(offset.x()), std::int16_t(offset.y())),
        nullptr);
    std::vector<std::uint32_t> out;
    if (!at) return out;
    const int width = w->Client()->width(), height = w->Client()->height();
    auto* image = xcb_get_image_reply(c,
                                      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, at->dst_x, at->dst_y,
                                                    std::uint16_t(width), std::uint16_t(height), ~0u),
                                      nullptr);
    std::free(at);
    if (image && std::size_t(xcb_get_image_data_length(image)) == std::size_t(width) * height * 4) {
        out.resize(std::size_t(width) * height);
        std::memcpy(out.data(), xcb_get_image_data(image), out.size() * 4);
        for (std::uint32_t& p : out) p &= 0xFFFFFFu;
    }
    std::free(image);
    return out;
}

int ChildWindows(qt::HostWindow* w) {
    xcb_connection_t* c = Connection();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(w->windowHandle()->winId())), nullptr);
    int count = tree ? xcb_query_tree_children_length(tree) : -1;
    std::free(tree);
    return count;
}

// A frame of the size with a pattern of its own per seed, as the game's X8R8G8B8 (the
// unused byte not zero, as the game leaves it).
std::vector<std::uint32_t> Pattern(int width, int height, std::uint32_t seed) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * width + x] = 0x5A000000u | (((x * 7 + seed * 40) & 0xFF) << 16) |
                                                   (((y * 5 + seed * 90) & 0xFF) << 8) | ((x ^ y ^ seed) & 0xFF);
    return pixels;
}

std::vector<std::uint32_t> Opaque(std::vector<std::uint32_t> pixels) {
    for (std::uint32_t& p : pixels) p &= 0xFFFFFFu;
    return pixels;
}

void Present(qt::QtHost& h, host::WindowId id, const std::vector<std::uint32_t>& pixels, int width, int height,
             std::uint64_t version) {
    host::Frame f{pixels.data(), width, height, width, version};
    h.Present(id, f);
    std::vector<host::Event> events;
    h.PollEvents(events);
}

// A box the game shows over its window (the completion's OK, the close confirmation's Yes
// and No), or a client area that has an X window of its own: the frames presented afterwards
// reach the screen, each one as it was presented.
TEST(QtHostOnX11, PresentedFramesReachTheScreenAfter) {
    enum class Before { OkBox, YesNoBox, NativeClientArea };
    struct Case {
        Before before;
        const char* name;
    };
    for (const Case& c : {Case{Before::OkBox, "the OK box"}, Case{Before::YesNoBox, "the Yes/No box"},
                          Case{Before::NativeClientArea, "a native client area"}}) {
        SCOPED_TRACE(c.name);
        qt::QtHost h;
        host::WindowId id = h.CreateWindow("Sorvane");
        h.SetStyle(id, host::WindowStyle::Overlapped);
        host::Menu menu{"File", {{1, "Quit"}}};
        h.SetMenu(id, &menu);
        constexpr int kWidth = 120, kHeight = 90;
        h.SetClientSize(id, kWidth, kHeight);
        h.Show(id, true);
        qt::HostWindow* w = h.Window(id);
        ASSERT_NE(w, nullptr);
        std::vector<host::Event> events;
        for (int i = 0; i < 500 && !(w->windowHandle() && w->windowHandle()->isExposed()); ++i) {
            h.PollEvents(events);
            usleep(10000);
        }
        ASSERT_TRUE(w->windowHandle() && w->windowHandle()->isExposed()) << "not exposed within 5 s";
        ASSERT_EQ(w->Client()->size(), QSize(kWidth, kHeight));
        const std::vector<std::uint32_t> first = Pattern(kWidth, kHeight, 1), second = Pattern(kWidth, kHeight, 2);
        Present(h, id, first, kWidth, kHeight, 1);
        EXPECT_EQ(Shown(w), Opaque(first));
        if (c.before == Before::NativeClientArea) {
            w->Client()->winId();
        } else {
            auto* answer = new QTimer;
            QObject::connect(answer, &QTimer::timeout, [&] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box || !box->isVisible()) return;
                answer->stop();
                box->close();
            });
            answer->start(50);
            h.MessageBox(id, "text", "", c.before == Before::OkBox ? host::BoxButtons::Ok : host::BoxButtons::YesNo,
                         host::BoxIcon::None);
            delete answer;
        }
        for (int i = 0; i < 20; ++i) {
            h.PollEvents(events);
            usleep(10000);
        }
        // A box leaves its owner as it was: one X window, with none for the menu bar or the
        // client area, into which the frames go straight.
        if (c.before != Before::NativeClientArea) {
            EXPECT_EQ(ChildWindows(w), 0);
        }
        Present(h, id, second, kWidth, kHeight, 2);
        EXPECT_EQ(Shown(w), Opaque(second));
        Present(h, id, first, kWidth, kHeight, 3);
        EXPECT_EQ(Shown(w), Opaque(first));
        h.DestroyWindow(id);
    }
}

}  // namespace
