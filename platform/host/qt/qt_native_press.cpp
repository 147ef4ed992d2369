// The X server's left-button presses, kept in device pixels: core presses, and XInput 2's,
// which Qt's xcb platform selects where the server has them.
#include "platform/host/qt/qt_native_press.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace qt {

namespace {

// An XInput 2 device event as the X server sends it, after xcb has put the full sequence
// number behind the first 32 bytes; positions are 16.16 fixed point.
struct XiDeviceEvent {
    std::uint8_t responseType, extension;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint16_t eventType, deviceId;
    std::uint32_t time, detail, root, event, child, fullSequence;
    std::int32_t rootX, rootY, eventX, eventY;
};
constexpr std::uint16_t kXiButtonPress = 4;

}  // namespace

void NativePresses::Attach() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const char name[] = "XInputExtension";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
    if (reply && reply->present) xiOpcode_ = reply->major_opcode;
    std::free(reply);
}

bool NativePresses::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_BUTTON_PRESS) {
        const auto* press = static_cast<const xcb_button_press_event_t*>(message);
        if (press->detail == XCB_BUTTON_INDEX_1) Keep(press->event, press->time, QPoint(press->event_x, press->event_y));
    } else if (type == XCB_GE_GENERIC && xiOpcode_ != 0) {
        XiDeviceEvent xi;
        std::memcpy(&xi, message, sizeof xi);
        if (xi.extension == xiOpcode_ && xi.eventType == kXiButtonPress && xi.detail == 1)
            Keep(xi.event, xi.time, QPoint(xi.eventX >> 16, xi.eventY >> 16));
    }
    return false;  // Qt handles it as ever
}

void NativePresses::Keep(std::uintptr_t window, std::uint32_t time, QPoint at) {
    recent_[next_] = {window, time, at};
    next_ = (next_ + 1) % recent_.size();
}

std::optional<QPoint> NativePresses::Find(std::uintptr_t window, std::uint64_t timestamp) const {
    for (const Press& p : recent_)
        if (p.window == window && p.window != 0 && p.time == std::uint32_t(timestamp)) return p.at;
    return std::nullopt;
}

}  // namespace qt
