// The narrow seam between the substitute layer and the real system: clock, windows,
// events, presenting, modal boxes and dialogs, audio. The Qt/SDL host and the headless
// host implement it; nothing else in the program touches the window system or a device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

using WindowId = std::uint32_t;  // 0 is no window
constexpr WindowId kNoWindow = 0;

enum class WindowStyle {
    Popup,       // no frame, no caption
    Overlapped,  // caption, system menu, sizing frame, minimise and maximise boxes
};

struct MenuItem {
    std::uint32_t command;
    std::string text;  // UTF-8
};
struct Menu {
    std::string popupTitle;  // UTF-8
    std::vector<MenuItem> items;
};

struct Icon {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;  // rows top-down
};

enum class EventKind {
    LeftButtonDown,  // x, y in client pixels
    Close,           // the close box
    Command,         // a menu item: command
    Size,            // width, height of the client area; minimized
};
struct Event {
    EventKind kind;
    WindowId window = kNoWindow;
    int x = 0, y = 0;
    std::uint32_t command = 0;
    int width = 0, height = 0;
    bool minimized = false;
};

struct ScreenInfo {
    int width = 0, height = 0;  // pixels
    int bitsPerPixel = 0, planes = 1;
    int refreshHz = 0;
};

// A frame of X8R8G8B8 pixels, rows top-down.
struct Frame {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitchPixels = 0;
    // Two frames with the same non-zero version have the same pixels; 0 says nothing.
    std::uint64_t version = 0;
};

enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Question, Error };
enum class BoxAnswer { Ok, Yes, No };

// A dialog laid out in client pixels, shown modally by RunDialog.
struct DialogControl {
    enum class Kind { Label, ValueField, GroupBox, PushButton, DefaultPushButton };
    Kind kind = Kind::Label;
    int id = -1;
    std::string text;  // UTF-8
    int x = 0, y = 0, width = 0, height = 0;
    bool enabled = true;
};
struct DialogModel {
    std::string title;  // UTF-8
    int width = 0, height = 0;  // client area in pixels
    std::string fontFamily;
    int fontPixelSize = 12;
    std::vector<DialogControl> controls;
    // Called on the host's thread when a push button is pressed.
    std::function<void(int id)> onCommand;
    // Set (by EndDialog) to close the dialog; RunDialog returns once it is set.
    bool ended = false;
};

// Pulled by the host from its audio thread (or, headless, by whoever renders).
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Fill frames of interleaved stereo floats at sampleRate; overwrite, never add.
    virtual void Render(float* stereo, int frames, int sampleRate) = 0;
};

// What blocks. Only the operations that say so wait: the refresh wait and WaitUntil (for the
// screen and the clock, never longer than a refresh or the time asked), the modal box and
// dialog (until answered; the window system's events run meanwhile, no frame does), and
// StartAudio and StopAudio (while the device opens or its thread ends). Everything else
// returns without waiting on the user, the screen or the clock. On the headless host
// nothing blocks: its waits are counted and its clock moves only when told.
class Host {
public:
    virtual ~Host() = default;

    // Milliseconds of a monotonic clock, wrapping at 2^32.
    virtual std::uint32_t NowMs() = 0;

    // Takes every pending event from the window system; never blocks.
    virtual void PollEvents(std::vector<Event>& out) = 0;
    // Blocks, without spinning, until NowMs() reads ms or later (compared as a wrapping
    // difference), or an event comes for PollEvents, or the process is asked to end;
    // returns at once when the clock already reads ms. A wait that would end more than a
    // second away is cut to a second.
    virtual void WaitUntil(std::uint32_t ms) = 0;

    virtual ScreenInfo Screen() = 0;

    // Windows start hidden, as popups, at size 0 by 0.
    virtual WindowId CreateWindow(const std::string& title) = 0;
    virtual void DestroyWindow(WindowId) = 0;
    virtual void SetStyle(WindowId, WindowStyle) = 0;
    virtual void SetMenu(WindowId, const Menu* menu) = 0;  // null removes it
    virtual void SetIcon(WindowId, const Icon&) = 0;
    // Outer rectangle, frame and menu bar included, in screen pixels.
    virtual void SetOuterGeometry(WindowId, int x, int y, int width, int height) = 0;
    // Resizes so that the client area is width by height, keeping the top-left corner.
    virtual void SetClientSize(WindowId, int width, int height) = 0;
    virtual void GetClientSize(WindowId, int& width, int& height) = 0;
    virtual void Show(WindowId, bool visible) = 0;

    // Copies the frame into the client area, scaled to it; nothing when it is empty.
    virtual void Present(WindowId, const Frame&) = 0;
    // Blocks, without spinning, until the next refresh of the screen the window is on.
    virtual void WaitForVerticalBlank(WindowId) = 0;

    // Modal; no frame runs while it is open.
    virtual BoxAnswer MessageBox(WindowId owner, const std::string& text, const std::string& caption,
                                 BoxButtons, BoxIcon) = 0;
    virtual void RunDialog(WindowId owner, DialogModel& model) = 0;
    // Made known before the program fills in the dialog that RunDialog will show: the host
    // may prepare what showing it needs in the meantime. Shows nothing.
    virtual void PrepareDialog(const DialogModel&) {}

    // Starts pulling the source at the device's rate. False when no device could be
    // opened: the caller carries on silently.
    virtual bool StartAudio(AudioSource* source) = 0;
    virtual void StopAudio() = 0;
};

// The host the process runs on; installed once, before any game code runs.
Host& Current();
void Install(Host* host);

// The first call of a program: descriptors 0 to 2 open (to /dev/null where they were
// closed), so that nothing opened later takes their place, and SIGPIPE ignored, so that
// writing to a reader that went away fails with EPIPE instead of ending the process. In a
// program that calls it, this is done before its objects of static storage are made, too.
void PrepareStandardStreams();
// SIGINT, SIGTERM and SIGHUP become a request to end the game, as closing it would but
// without asking. Called by a program right after that; no library installs handlers of
// its own.
void CatchEndSignals();
// True from the first of those signals on. Modal boxes and dialogs give up at once, and
// the window layer ends the game through its windows' own teardown.
bool EndRequested();
// Readable once a signal came, until EndRequested is next called: for a host's event
// loop to wake on. -1 without CatchEndSignals.
int EndRequestFd();

}  // namespace host
