// The tests' own client of an X server: finds the program's top-level windows by name,
// sends them what a window manager or a user would (keys, clicks, a close request, minimise
// and restore), and reads what the screen shows of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace proc {

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Connected() const;
    // A mapped top-level window whose _NET_WM_NAME is name, also one a window manager has
    // put in a frame of its own; 0 when none shows up in time (looked for once at least).
    std::uint32_t WaitForWindow(const std::string& name, int timeoutMs);
    // From now on, every top-level window the server maps is noted; MappedSince gives their
    // names ("(none)" for one without, or gone before it could be asked), in order.
    void WatchMaps();
    std::vector<std::string> MappedSince();
    // The top-level windows there are, mapped or not.
    std::size_t TopLevelCount();
    // Whether the window becomes mapped (or unmapped) within the time.
    bool WaitForMapped(std::uint32_t window, bool mapped, int timeoutMs);
    // Whether the window manager has put the window in the iconic state (its WM_STATE)
    // within the time.
    bool WaitForIconic(std::uint32_t window, int timeoutMs);
    // Whether a window manager has announced itself on the screen within the time.
    bool WaitForWindowManager(int timeoutMs);
    // The window's _NET_WM_NAME and WM_NAME, "(none)" when not set.
    std::string NetName(std::uint32_t window);
    std::string Name(std::uint32_t window);
    // Presses and releases Return in the window.
    void PressReturn(std::uint32_t window) { PressKey(window, 0xff0d); }
    // Presses and releases the key of the keysym in the window (Escape is 0xff1b).
    void PressKey(std::uint32_t window, std::uint32_t keysym);
    // A real left click at x, y of the window, through the server's input (XTEST).
    void Click(std::uint32_t window, int x, int y);
    // WM_DELETE_WINDOW, as a window manager sends for the close box.
    void AskToClose(std::uint32_t window);
    // Asks the window manager to minimise the window, and to restore and activate it.
    void Minimise(std::uint32_t window);
    void Activate(std::uint32_t window);
    // A window of the client's own over the given one, which the window manager leaves
    // alone; Uncover takes it away again, and what it covered is exposed.
    std::uint32_t Cover(std::uint32_t window);
    void Uncover(std::uint32_t cover);

    // The window's size in its own pixels; 0 by 0 when unknown.
    void Size(std::uint32_t window, int& width, int& height);
    // What the screen shows of the rectangle of the window, as 32-bit pixels row by row,
    // clipped to the screen (rows and columns off it are left out); empty when the window
    // is not viewable. width is set to the width of what is returned.
    std::vector<std::uint32_t> Pixels(std::uint32_t window, int x, int y, int w, int h, int& width);

private:
    std::uint32_t Atom(const char* name);
    std::string Text(std::uint32_t window, std::uint32_t property);

    xcb_connection_t* c_ = nullptr;
    std::vector<std::string> mapped_;
};

}  // namespace proc
