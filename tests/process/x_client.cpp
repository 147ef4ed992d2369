// The tests' X client, over xcb.
#include "tests/process/x_client.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

#include "tests/process/child.h"

namespace proc {

// xcb_connect hands back an object even when the connection fails, so a failure shows only through
// Connected().
XClient::XClient(const std::string& display) { c_ = xcb_connect(display.c_str(), nullptr); }

XClient::~XClient() {
    if (c_) xcb_disconnect(c_);
}

bool XClient::Connected() const { return c_ && !xcb_connection_has_error(c_); }

std::uint32_t XClient::Atom(const char* name) {
    // The 0 lets the server create the atom if nobody has interned it yet, so 0 comes back only
    // when there is no reply. Each call waits for one round trip.
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    std::uint32_t atom = r ? r->atom : 0;
    std::free(r);
    return atom;
}

std::string XClient::Text(std::uint32_t window, std::uint32_t property) {
    // The length counts 32-bit units: up to 1024 * 4 = 4096 bytes are read, and a longer value is
    // cut there.
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string value = "(none)";
    // A property that is not set comes back with type None and leaves "(none)"; one set to nothing
    // gives an empty string.
    if (r && r->type != XCB_ATOM_NONE)
        value.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     std::size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return value;
}

std::string XClient::NetName(std::uint32_t window) { return Text(window, Atom("_NET_WM_NAME")); }
std::string XClient::Name(std::uint32_t window) { return Text(window, XCB_ATOM_WM_NAME); }

std::uint32_t XClient::WaitForWindow(const std::string& name, int timeoutMs) {
    if (!Connected()) return 0;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    double until = NowMs() + timeoutMs;
    while (NowMs() < until) {
        // Only direct children of the root are looked at, and the list is fetched anew each round
        // because windows come and go meanwhile.
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root), nullptr);
        std::uint32_t found = 0;
        if (tree) {
            xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
                // A window destroyed since the list was taken yields no attributes and counts as
                // not mapped.
                auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
                bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(a);
                if (mapped && NetName(children[i]) == name) found = children[i];
            }
            std::free(tree);
        }
        if (found) return found;
        usleep(20000);
    }
    return 0;
}

void XClient::PressReturn(std::uint32_t window) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    xcb_keycode_t first = setup->min_keycode;
    std::uint8_t count = std::uint8_t(setup->max_keycode - first + 1);
    auto* map = xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, first, count), nullptr);
    if (!map) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t code = 0;
    // Row k of the table belongs to keycode first + k: with first 8 and 7 keysyms per keycode, k =
    // 28 covers entries 196 to 202 and gives keycode 36.
    for (int k = 0; k < count && !code; ++k)
        for (int j = 0; j < map->keysyms_per_keycode; ++j)
            if (syms[k * map->keysyms_per_keycode + j] == 0xff0d) code = xcb_keycode_t(first + k);
    std::free(map);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    // Press and release events share one layout in xcb, so one struct serves both.
    for (std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t e{};
        e.response_type = type;
        e.detail = code;
        e.root = root;
        e.event = window;
        e.child = XCB_NONE;
        e.same_screen = 1;
        xcb_send_event(c_, 1, window, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&e));
    }
    // No reply is awaited after the events, so without the flush they could stay in xcb's buffer.
    xcb_flush(c_);
}

void XClient::AskToClose(std::uint32_t window) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = Atom("WM_PROTOCOLS");
    e.data.data32[0] = Atom("WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c_);
}

}  // namespace proc
