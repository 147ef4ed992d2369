// Times a program from its start to its start-up dialog on screen: it starts the command
// given, watches the display for the window titled "Infomation" being mapped, then reads
// the window's pixels back until they differ from what the screen showed there before
// the start (painted) and until they stop changing. Prints one line of milliseconds.
// Usage: dialog_clock [--settle MS] [--timeout MS] COMMAND [ARGS...]   (DISPLAY from the environment)
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Milliseconds on a clock that setting the system time does not move: 2 s and 500000 ns give
// 2000.5.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The 0 asks the server to create the atom if it does not exist yet. Replies are allocated by xcb
// and freed by the caller.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// Accepts a property of any type, so old and UTF-8 titles both read. The length counts 4-byte
// units, so 256 allows up to 1024 bytes; a missing property gives an empty string.
std::string Title(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string text;
    if (r) text.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    std::free(r);
    return text;
}

// The pixels of a rectangle of a drawable, or nothing if it can't be read.
std::vector<std::uint8_t> Pixels(xcb_connection_t* c, xcb_drawable_t d, int x, int y, int w, int h) {
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, d, std::int16_t(x), std::int16_t(y), std::uint16_t(w),
                         std::uint16_t(h), ~0u),
        nullptr);
    std::vector<std::uint8_t> bytes;
    if (r) bytes.assign(xcb_get_image_data(r), xcb_get_image_data(r) + xcb_get_image_data_length(r));
    std::free(r);
    return bytes;
}

// Filled once, from the map event; a later move or resize is not followed.
struct Dialog {
    xcb_window_t window = XCB_WINDOW_NONE;
    int x = 0, y = 0, w = 0, h = 0;
};

}  // namespace

// Returns 0 once the dialog has settled, 1 if it never did, and 2 for bad usage or no display. A
// time still at -1 in the printed line marks a stage that was not reached.
int main(int argc, char** argv) {
    int settle = 300, timeout = 10000, first = 1;
    // Options are taken in pairs, and the loop condition guarantees that a value follows. With
    // "--settle 500 prog", first ends at 3, the command. An unknown option ends the loop and is
    // itself taken as the command.
    for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
        if (!std::strcmp(argv[first], "--settle")) settle = std::atoi(argv[first + 1]);
        else if (!std::strcmp(argv[first], "--timeout")) timeout = std::atoi(argv[first + 1]);
        else break;
    }
    if (first >= argc) {
        std::fputs("usage: dialog_clock [--settle MS] [--timeout MS] COMMAND [ARGS...]\n", stderr);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fputs("dialog_clock: no display\n", stderr);
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Reports the mapping of the root's direct children. It is requested before the fork so that
    // an early window is not missed.
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t wmName = Atom(c, "WM_NAME"), netName = Atom(c, "_NET_WM_NAME");
    const std::vector<std::uint8_t> before =
        Pixels(c, screen->root, 0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // 0 when the screen could not be read, which turns the painted test off and so leaves the
    // dialog unsettled.
    const int rowBytes = before.empty() ? 0 : int(before.size() / screen->height_in_pixels);
    xcb_flush(c);

    // Taken before the fork, so creating the process and loading the program count towards the
    // times.
    const double t0 = Now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        // Leaves without running the exit handlers or flushing the stdio buffers copied from the
        // parent.
        _exit(127);
    }
    Dialog dialog;
    double mapped = -1, painted = -1, settled = -1, lastChange = -1, firstMap = -1;
    std::vector<std::uint8_t> last;
    int reads = 0;  // the detector's resolution is the time between two reads
    double lastRead = -1;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (Now() - t0 < timeout) {
        // Waits at most 1 ms per turn, and only until the dialog is found; after that the pixel
        // reads alone set the pace.
        if (dialog.window == XCB_WINDOW_NONE) poll(&fd, 1, 1);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // Taken before the title and geometry round trips, so their cost is not added to the
            // map time.
            const double t = Now();
            // The mask removes the bit that marks events sent by another client.
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY && dialog.window == XCB_WINDOW_NONE) {
                const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
                if (firstMap < 0) firstMap = t - t0;
                const std::string title = Title(c, w, netName) + Title(c, w, wmName);
                xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
                if (g && title.find("Infomation") != std::string::npos) {
                    dialog = {w, g->x, g->y, g->width, g->height};
                    mapped = t - t0;
                }
                std::free(g);
            }
            std::free(e);
        }
        if (dialog.window == XCB_WINDOW_NONE) continue;
        const std::vector<std::uint8_t> now = Pixels(c, dialog.window, 0, 0, dialog.w, dialog.h);
        const double t = Now() - t0;
        ++reads;
        lastRead = t;
        // The window can no longer be read, for instance because it has closed; settled stays at
        // -1.
        if (now.empty()) break;
        if (painted < 0 && rowBytes > 0) {
            // What the screen showed under the dialog's rectangle before the start.
            const int bytesPerPixel = rowBytes / screen->width_in_pixels, lineBytes = dialog.w * bytesPerPixel;
            // Rows are compared one by one because the two pictures differ in row length. With 4
            // bytes per pixel, 7680 bytes per screen row and the dialog at x 100, y 50, its first
            // row starts at 50 * 7680 + 400 = 384400.
            bool same = true;
            for (int row = 0; row < dialog.h && same; ++row)
                same = std::memcmp(now.data() + row * (now.size() / dialog.h),
                                   before.data() + (dialog.y + row) * rowBytes + dialog.x * bytesPerPixel,
                                   std::size_t(lineBytes)) == 0;
            if (!same) painted = lastChange = t;
        } else if (painted >= 0 && now != last) {
            lastChange = t;
        }
        last = now;
        if (painted >= 0 && t - lastChange >= settle) {
            // The time of the last change, not of this read: with a settle time of 300 and a last
            // change at 420 ms, the loop ends at 720 ms or later and reports 420.
            settled = lastChange;
            break;
        }
    }
    kill(child, SIGTERM);
    // Gives the child up to 100 waits of 20 ms, about 2 seconds, to end by itself before SIGKILL.
    for (int i = 0; i < 100 && waitpid(child, nullptr, WNOHANG) == 0; ++i) usleep(20000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Ten reads, the last one 50 ms after the mapping, give 5 ms.
    const double readEvery = reads > 1 ? (lastRead - mapped) / reads : 0;
    std::printf("first-map %.1f ms  dialog-mapped %.1f ms  dialog-painted %.1f ms  dialog-settled %.1f ms"
                "  read-every %.2f ms\n",
                firstMap, mapped, painted, settled, readEvery);
    xcb_disconnect(c);
    return settled < 0;
}
