// The headless host: the host interface over a virtual clock, with injectable events,
// scripted answers to modal boxes and dialogs, frames kept in memory and a record of
// every call. It serves the tests and the simulator; nothing here touches a display.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace headless {

struct BoxRecord {
    host::WindowId owner = host::kNoWindow;
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    host::BoxButtons buttons = host::BoxButtons::Ok;
    host::BoxIcon icon = host::BoxIcon::None;
    host::BoxAnswer answer = host::BoxAnswer::Ok;
};

struct WindowRecord {
    std::string title;
    host::WindowStyle style = host::WindowStyle::Popup;
    bool hasMenu = false;
    host::Menu menu;
    bool hasIcon = false;
    host::Icon icon;
    int x = 0, y = 0, outerWidth = 0, outerHeight = 0;
    int clientWidth = 0, clientHeight = 0;
    bool visible = false;
    bool destroyed = false;
    bool minimized = false;
    // The last frame presented, copied; and how many were presented.
    std::vector<std::uint32_t> frame;
    int frameWidth = 0, frameHeight = 0;
    std::uint64_t frameVersion = 0;  // the presented version, 0 when it came without one
    int framesPresented = 0;
    int verticalBlankWaits = 0;
};

class HeadlessHost : public host::Host {
public:
    // Fixed frame sizes a decorated window adds around its client area; a popup adds
    // none. They make outer and client sizes differ as they do on a real desktop.
    static constexpr int kFrameX = 8;        // left and right each
    static constexpr int kCaptionY = 31;     // caption plus the top sizing frame
    static constexpr int kBottomY = 8;       // bottom sizing frame
    static constexpr int kMenuBarY = 20;     // a menu bar, when the window has one

    HeadlessHost();

    // The virtual clock; it moves only when told.
    void SetNow(std::uint32_t ms) { now_ = ms; }
    void Advance(std::uint32_t ms) { now_ += ms; }
    // Each read of the clock moves it on by this much afterwards; 0, the default, leaves
    // it still. Lets code that busy-waits on the clock (the processor's clock measurement)
    // come to an end.
    void SetClockStep(std::uint32_t msPerRead) { step_ = msPerRead; }

    // Runs at the start of every PollEvents: a script can act between polls (advance the
    // clock, push events) while the program's loop runs.
    std::function<void()> onPoll;

    // Runs in every WaitForVerticalBlank, after it is counted: a script may move the clock
    // to the next refresh of the screen it stands for.
    std::function<void()> onVerticalBlank;
    // Runs in every WaitUntil with the time waited for: a script may move the clock there, as
    // real time would. Without it the wait returns at once and the clock stays.
    std::function<void(std::uint32_t ms)> onWait;
    // How many times WaitUntil was called.
    int Waits() const { return waits_; }

    // Events returned, in order, by the next PollEvents.
    void PushEvent(const host::Event& event) { events_.push_back(event); }

    void SetScreen(const host::ScreenInfo& screen) { screen_ = screen; }

    // Answers for the next message boxes, first in first out. With none queued a box
    // with Ok answers Ok and a Yes/No box answers No.
    void QueueBoxAnswer(host::BoxAnswer answer) { answers_.push_back(answer); }
    // Runs while a box is open, before it is answered (the box's record is already in
    // Boxes()).
    std::function<void(const BoxRecord&)> onBox;
    const std::vector<BoxRecord>& Boxes() const { return boxes_; }

    // Runs while a dialog is open; it presses buttons with model.onCommand(id). RunDialog
    // returns once the script returns, ended or not (a headless dialog can't wait).
    std::function<void(host::DialogModel&)> onDialog;
    // Copies of the models as they were when each dialog closed.
    const std::vector<host::DialogModel>& Dialogs() const { return dialogs_; }

    host::AudioSource* Audio() const { return audio_; }
    // Pulls the audio source as a device would; silence when none is started.
    void RenderAudio(float* stereo, int frames, int sampleRate);

    // The record of one window; a zero-filled record for an id never created.
    const WindowRecord& Window(host::WindowId id) const;
    std::vector<host::WindowId> Windows() const;
    // Every host call, one line each, e.g. "CreateWindow 1 Sorvane".
    const std::vector<std::string>& Calls() const { return calls_; }

    // host::Host
    std::uint32_t NowMs() override {
        std::uint32_t t = now_;
        now_ += step_;
        return t;
    }
    void PollEvents(std::vector<host::Event>& out) override;
    void WaitUntil(std::uint32_t ms) override {
        // Not logged, as polls are not: an idle program waits every millisecond.
        ++waits_;
        if (onWait) onWait(ms);
    }
    host::ScreenInfo Screen() override { return screen_; }
    host::WindowId CreateWindow(const std::string& title) override;
    void DestroyWindow(host::WindowId) override;
    void SetStyle(host::WindowId, host::WindowStyle) override;
    void SetMenu(host::WindowId, const host::Menu* menu) override;
    void SetIcon(host::WindowId, const host::Icon&) override;
    void SetOuterGeometry(host::WindowId, int x, int y, int width, int height) override;
    void SetClientSize(host::WindowId, int width, int height) override;
    void GetClientSize(host::WindowId, int& width, int& height) override;
    void Show(host::WindowId, bool visible) override;
    void Present(host::WindowId, const host::Frame&) override;
    void WaitForVerticalBlank(host::WindowId) override;
    host::BoxAnswer MessageBox(host::WindowId owner, const std::string& text, const std::string& caption,
                               host::BoxButtons, host::BoxIcon) override;
    void RunDialog(host::WindowId owner, host::DialogModel& model) override;
    bool StartAudio(host::AudioSource* source) override;
    void StopAudio() override;

    // Test helper: minimise or restore a window, as a user would, with its Size event.
    void Minimize(host::WindowId, bool minimized);

private:
    WindowRecord* Find(host::WindowId id);
    void Log(std::string line) { calls_.push_back(std::move(line)); }
    // Frame sizes of a window in its current style and menu.
    void Decoration(const WindowRecord& w, int& dx, int& dy) const;
    void UpdateClientFromOuter(WindowRecord& w);

    std::uint32_t now_ = 0;
    std::uint32_t step_ = 0;
    int waits_ = 0;
    std::deque<host::Event> events_;
    host::ScreenInfo screen_;
    std::deque<host::BoxAnswer> answers_;
    std::vector<BoxRecord> boxes_;
    std::vector<host::DialogModel> dialogs_;
    std::map<host::WindowId, WindowRecord> windows_;
    host::WindowId nextId_ = 1;
    host::AudioSource* audio_ = nullptr;
    std::vector<std::string> calls_;
};

}  // namespace headless
