// The Qt host on a real X server (a virtual one of the test's own): the screen's bits per
// pixel, the empty title of a box without caption, the command line Qt never sees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

#include "platform/host/qt/qt_host.h"
#include "tests/process/xserver.h"

namespace {

proc::XServer* server = nullptr;

// The server first, then one application on it for every test.
class X11Application : public testing::Environment {
public:
    void SetUp() override {
        server = new proc::XServer(24);
        ASSERT_TRUE(server->Running());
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

}  // namespace
