// The tests' X client, over xcb.
#include "tests/process/x_client.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "tests/process/child.h"

namespace proc {

// xcb_connect hands back an object even when it fails, so a failure shows only through
// Connected(), and the destructor has to disconnect in either case.
XClient::XClient(const std::string& display) { c_ = xcb_connect(display.c_str(), nullptr); }

XClient::~XClient() {
    if (c_) xcb_disconnect(c_);
}

bool XClient::Connected() const { return c_ && !xcb_connection_has_error(c_); }

// Interns the name when the server doesn't know it yet, so 0 comes back only when the request
// itself fails. As with every xcb reply here, the caller frees it, and free takes a null one.
std::uint32_t XClient::Atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    std::uint32_t atom = r ? r->atom : 0;
    std::free(r);
    return atom;
}

// Reads at most 1024 units of four bytes, 4096 bytes in all; a longer value is cut there. A
// property set to an empty string gives "", one not set or a window already gone gives "(none)",
// so WaitForWindow("") finds only windows that carry an empty name.
std::string XClient::Text(std::uint32_t window, std::uint32_t property) {
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string value = "(none)";
    if (r && r->type != XCB_ATOM_NONE)
        value.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     std::size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return value;
}

std::string XClient::NetName(std::uint32_t window) { return Text(window, Atom("_NET_WM_NAME")); }
std::string XClient::Name(std::uint32_t window) { return Text(window, XCB_ATOM_WM_NAME); }

namespace {

// The root of the first screen. The connection must be good: a broken one has no setup to read.
xcb_window_t Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// Viewable asks more than mapped: the window's ancestors must be mapped too. A window that no
// longer exists gives no reply and counts as not viewable.
bool Viewable(xcb_connection_t* c, xcb_window_t window) {
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable;
}

// The list is copied out of the reply before that is freed. Windows may go away between this
// answer and the next request about them, so callers must expect requests on these ids to fail.
std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t window) {
    std::vector<xcb_window_t> out;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return out;
    xcb_window_t* children = xcb_query_tree_children(tree);
    out.assign(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    return out;
}

}  // namespace

std::uint32_t XClient::WaitForWindow(const std::string& name, int timeoutMs) {
    // Checked before anything else, as Root reads the connection's setup.
    if (!Connected()) return 0;
    const double until = NowMs() + timeoutMs;
    for (;;) {
        // The root's children, and the children of those: a window manager's frames hold
        // the program's windows.
        for (xcb_window_t top : Children(c_, Root(c_))) {
            // Inside a frame that is not viewable no child can be viewable either, so its children
            // need no look.
            if (!Viewable(c_, top)) continue;
            if (NetName(top) == name) return top;
            for (xcb_window_t inner : Children(c_, top))
                if (Viewable(c_, inner) && NetName(inner) == name) return inner;
        }
        // The deadline is tested after a full search, so a timeout of 0 still looks once.
        if (NowMs() >= until) return 0;
        usleep(20000);
    }
}

void XClient::WatchMaps() {
    // Substructure events on the root report its direct children only: a window mapped inside a
    // window manager's frame is not noted, the frame is.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, Root(c_), XCB_CW_EVENT_MASK, &mask);
    // The reply comes after every event the server sent before it, so the loop below throws away
    // all that is older than this call and the list starts empty.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
    mapped_.clear();
}

std::vector<std::string> XClient::MappedSince() {
    // A round trip first: every map the server made before now has then been sent.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        // The top bit marks an event another client sent with SendEvent; masked off, 147 (0x93)
        // reads as 19, a MapNotify, like one from the server.
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
            // The name is asked for now, not at the moment of mapping, so a title set in between
            // is the one noted.
            mapped_.push_back(NetName(map->window));
        }
        std::free(e);
    }
    // The list keeps growing until the next WatchMaps: a second call returns the earlier names
    // again, followed by the new ones.
    return mapped_;
}

std::size_t XClient::TopLevelCount() { return Children(c_, Root(c_)).size(); }

// A destroyed window counts as unmapped, so waiting for mapped == false also succeeds when the
// window is gone.
bool XClient::WaitForMapped(std::uint32_t window, bool mapped, int timeoutMs) {
    double until = NowMs() + timeoutMs;
    do {
        if (Viewable(c_, window) == mapped) return true;
        usleep(20000);
    } while (NowMs() < until);
    return false;
}

bool XClient::WaitForIconic(std::uint32_t window, int timeoutMs) {
    constexpr std::uint32_t kIconicState = 3;
    const std::uint32_t state = Atom("WM_STATE");
    double until = NowMs() + timeoutMs;
    do {
        // WM_STATE is a property whose type is the same atom. One unit is asked for, the state
        // itself; a missing property or another type gives a length other than 4.
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, state, state, 0, 1), nullptr);
        bool iconic = r && xcb_get_property_value_length(r) == 4 &&
                      *static_cast<const std::uint32_t*>(xcb_get_property_value(r)) == kIconicState;
        std::free(r);
        if (iconic) return true;
        usleep(20000);
    } while (NowMs() < until);
    return false;
}

bool XClient::WaitForWindowManager(int timeoutMs) {
    const std::uint32_t check = Atom("_NET_SUPPORTING_WM_CHECK");
    double until = NowMs() + timeoutMs;
    do {
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, Root(c_), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        bool there = r && xcb_get_property_value_length(r) == 4;
        std::free(r);
        if (there) return true;
        usleep(20000);
    } while (NowMs() < until);
    return false;
}

void XClient::PressKey(std::uint32_t window, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    xcb_keycode_t first = setup->min_keycode;
    std::uint8_t count = std::uint8_t(setup->max_keycode - first + 1);
    auto* map = xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, first, count), nullptr);
    if (!map) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t code = 0;
    // The keysyms lie in one flat table, a row for each keycode. With a first keycode of 8 and 7
    // keysyms a row, a match at index 196 is row 28, so keycode 36.
    for (int k = 0; k < count && !code; ++k)
        for (int j = 0; j < map->keysyms_per_keycode; ++j)
            if (syms[k * map->keysyms_per_keycode + j] == keysym) code = xcb_keycode_t(first + k);
    std::free(map);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_window_t root = Root(c_);
    for (std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t e{};
        e.response_type = type;
        e.detail = code;
        e.root = root;
        e.event = window;
        e.child = XCB_NONE;
        e.same_screen = 1;
        // Sent straight to the window, whichever has the focus; the 1 lets the event pass up to an
        // ancestor when no client selects it on the window itself.
        xcb_send_event(c_, 1, window, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&e));
    }
    xcb_flush(c_);
}

void XClient::Click(std::uint32_t window, int x, int y) {
    auto* at = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, Root(c_), std::int16_t(x), std::int16_t(y)), nullptr);
    if (!at) return;
    // The pointer is really moved, in root coordinates, and the button then acts where it stands:
    // whatever window is topmost at that point gets the click, be it a Cover.
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Root(c_), at->dst_x, at->dst_y, 0);
    std::free(at);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Answered only once the server has taken the presses.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void XClient::AskToClose(std::uint32_t window) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = Atom("WM_PROTOCOLS");
    e.data.data32[0] = Atom("WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the message goes to the client that created the window, whatever
    // events that client selected.
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c_);
}

namespace {

// A client message to the root, as the EWMH and ICCCM have clients ask the window manager.
void AskWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::uint32_t first) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = type;
    e.data.data32[0] = first;
    e.data.data32[1] = XCB_CURRENT_TIME;
    // The window manager holds the redirect on the root, so this mask reaches it; e.window still
    // names the window meant. No reply is awaited, hence the flush.
    xcb_send_event(c, 0, Root(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

}  // namespace

void XClient::Minimise(std::uint32_t window) {
    constexpr std::uint32_t kIconicState = 3;
    AskWindowManager(c_, window, Atom("WM_CHANGE_STATE"), kIconicState);
}

void XClient::Activate(std::uint32_t window) {
    constexpr std::uint32_t kFromAPager = 2;  // a request the window manager always follows
    AskWindowManager(c_, window, Atom("_NET_ACTIVE_WINDOW"), kFromAPager);
}

std::uint32_t XClient::Cover(std::uint32_t window) {
    int width = 0, height = 0;
    Size(window, width, height);
    auto* at = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, Root(c_), 0, 0), nullptr);
    if (!at || width <= 0 || height <= 0) {
        std::free(at);
        return 0;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    xcb_window_t cover = xcb_generate_id(c_);
    // The values must stand in the order of their mask bits, background pixel before
    // override-redirect.
    const std::uint32_t values[] = {screen->black_pixel, 1};  // background, override-redirect
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, cover, screen->root, at->dst_x, at->dst_y, std::uint16_t(width),
                      std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    std::free(at);
    xcb_map_window(c_, cover);
    // A round trip, so that the server has created and mapped the cover before the caller goes on
    // to look at the screen.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return cover;
}

void XClient::Uncover(std::uint32_t cover) {
    xcb_destroy_window(c_, cover);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void XClient::Size(std::uint32_t window, int& width, int& height) {
    width = height = 0;
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    if (!g) return;
    width = g->width;
    height = g->height;
    std::free(g);
}

std::vector<std::uint32_t> XClient::Pixels(std::uint32_t window, int x, int y, int w, int h, int& width) {
    width = 0;
    std::vector<std::uint32_t> out;
    if (!Viewable(c_, window)) return out;
    // Read from the root: what the screen shows there, whatever lies over the window.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    auto* at = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, screen->root, std::int16_t(x), std::int16_t(y)), nullptr);
    if (!at) return out;
    // Clipping to the screen, since the server refuses an image request that reaches beyond the
    // root. A rectangle 100 wide that starts at -20 gives left 0 and right 80, so width becomes
    // 80, and callers must step through rows by that.
    int left = std::max(0, int(at->dst_x)), top = std::max(0, int(at->dst_y));
    int right = std::min(int(screen->width_in_pixels), at->dst_x + w);
    int bottom = std::min(int(screen->height_in_pixels), at->dst_y + h);
    std::free(at);
    if (right <= left || bottom <= top) return out;
    auto* image = xcb_get_image_reply(c_,
                                      xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, std::int16_t(left),
                                                    std::int16_t(top), std::uint16_t(right - left),
                                                    std::uint16_t(bottom - top), ~0u),
                                      nullptr);
    if (!image) return out;
    // 32 bits a pixel on a screen of depth 24, rows without padding.
    const std::size_t count = std::size_t(right - left) * std::size_t(bottom - top);
    // Any other layout, such as 16 bits a pixel, fails this size check and leaves the result empty
    // with width 0.
    if (std::size_t(xcb_get_image_data_length(image)) == count * 4) {
        out.resize(count);
        std::memcpy(out.data(), xcb_get_image_data(image), count * 4);
        // The top byte holds no colour at depth 24; cleared, it can't make equal colours compare
        // as different.
        for (std::uint32_t& p : out) p &= 0xFFFFFFu;
        width = right - left;
    }
    std::free(image);
    return out;
}

}  // namespace proc
