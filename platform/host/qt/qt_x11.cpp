// The Qt host's direct X11 requests, over the connection Qt opened.
#include "platform/host/qt/qt_x11.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace qt {
namespace {

// Null before the application object exists and on any platform but X11; the callers test for it
// before using the connection.
xcb_connection_t* Connection() {
    auto* app = qGuiApp;
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply. The 0 (only_if_exists off) creates a missing atom, so
// XCB_ATOM_NONE means the request failed.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

bool X11ConnectionBroken() {
    xcb_connection_t* c = Connection();
    // No X11 connection counts as not broken, which leaves DisplayIsLost to judge by the message
    // text.
    return c && xcb_connection_has_error(c) != 0;
}

int X11BitsPerPixel(int depth) {
    xcb_connection_t* c = Connection();
    if (!c || xcb_connection_has_error(c)) return 0;
    xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c));
    // Depth and storage size differ: depth 24 is commonly stored in 32 bits.
    for (; f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) return f.data->bits_per_pixel;
    return 0;
}

void X11ClearTitle(QWidget* window) {
    xcb_connection_t* c = Connection();
    if (!c || !window || !window->isWindow() || xcb_connection_has_error(c)) return;
    // Not winId(): it marks the widget native, and a native widget makes every other child
    // of its parent native too, the owner's menu bar and client area among them. Frames the
    // owner's store flushes to its own X window would then land under theirs.
    window->createWinId();
    QWindow* handle = window->windowHandle();
    if (!handle) return;
    auto id = xcb_window_t(handle->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_atom_t netName = Atom(c, "_NET_WM_NAME"), utf8 = Atom(c, "UTF8_STRING");
    if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8, 0, nullptr);
    xcb_flush(c);
}

}  // namespace qt
