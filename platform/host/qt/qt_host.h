// The Qt host: real top-level windows with a menu bar above the client area, frames
// shown in the client area, real modal boxes and dialogs; audio through SDL2.
#pragma once

#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/qt/qt_native_press.h"

class QDialog;
class QSocketNotifier;
class QTimer;

namespace qt {

class HostWindow;

// Needs a QApplication made with Qt::AA_DontUseNativeMenuBar set, on the calling thread.
class QtHost : public host::Host {
public:
    QtHost();
    ~QtHost() override;

    std::uint32_t NowMs() override;
    void PollEvents(std::vector<host::Event>& out) override;
    void WaitUntil(std::uint32_t ms) override;
    host::ScreenInfo Screen() override;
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
    void PrepareDialog(const host::DialogModel& model) override;
    bool StartAudio(host::AudioSource* source) override;
    void StopAudio() override;

    // The window's widget, for tests; null for an unknown id.
    HostWindow* Window(host::WindowId id);

    // The window system's own press positions, for the windows.
    const NativePresses& Presses() const { return presses_; }

    // Called by the windows: an event for the next PollEvents.
    void Queue(const host::Event& event) { pending_.push_back(event); }

    // The display is gone: from here on no call reaches the window system (windows,
    // boxes and dialogs do nothing; the screen reads as empty).
    void DisplayLost() { lost_ = true; }

    // Lets PrepareDialog's thread end and joins it: before a dialog is made, with the host,
    // and at the latest as the process ends, whether or not a dialog was made.
    void FinishPreparing();

private:
    // Gives up the open boxes and dialogs once the process is asked to end.
    void EndModals();

    // PrepareDialog's work. Its thread, once done, waits for FinishPreparing to end: then its
    // end (Qt's caches of the thread go with it) never meets the process's.
    std::thread preparing_;
    std::promise<void> mayEnd_;
    std::vector<QDialog*> modals_;  // open boxes and dialogs, innermost last
    std::unique_ptr<QSocketNotifier> endNotifier_;
    std::unique_ptr<QTimer> wake_;  // ends WaitUntil's time in the event loop
    bool lost_ = false;
    std::map<host::WindowId, std::unique_ptr<HostWindow>> windows_;
    host::WindowId nextId_ = 1;
    std::vector<host::Event> pending_;
    NativePresses presses_;
    timespec epoch_{};  // refresh boundaries are counted from here
};

}  // namespace qt
