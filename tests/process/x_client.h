// The tests' own client of an X server: finds the program's top-level windows by name and
// sends them what a window manager or a user would (Return, a close request).
#pragma once

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace proc {

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Connected() const;
    // A mapped top-level window whose _NET_WM_NAME is name; 0 when none shows up in time.
    std::uint32_t WaitForWindow(const std::string& name, int timeoutMs);
    // The window's _NET_WM_NAME and WM_NAME, "(none)" when not set.
    std::string NetName(std::uint32_t window);
    std::string Name(std::uint32_t window);
    // Presses and releases Return in the window.
    void PressReturn(std::uint32_t window);
    // WM_DELETE_WINDOW, as a window manager sends for the close box.
    void AskToClose(std::uint32_t window);

private:
    std::uint32_t Atom(const char* name);
    std::string Text(std::uint32_t window, std::uint32_t property);

    xcb_connection_t* c_ = nullptr;
};

}  // namespace proc
