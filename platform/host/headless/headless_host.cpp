// The headless host: virtual clock, recorded windows, frames, boxes and dialogs.
#include "platform/host/headless/headless_host.h"

#include <algorithm>
#include <cstring>

namespace headless {

namespace {
const char* StyleName(host::WindowStyle s) { return s == host::WindowStyle::Popup ? "popup" : "overlapped"; }
const char* ButtonsName(host::BoxButtons b) { return b == host::BoxButtons::Ok ? "ok" : "yesno"; }
// A value outside the three falls through to "?", so the MessageBox log line is still built.
const char* AnswerName(host::BoxAnswer a) {
    switch (a) {
        case host::BoxAnswer::Ok: return "ok";
        case host::BoxAnswer::Yes: return "yes";
        case host::BoxAnswer::No: return "no";
    }
    return "?";
}
}  // namespace

// The default ScreenInfo has zero sizes, so these values give a program a usable screen until
// SetScreen replaces the whole struct.
HeadlessHost::HeadlessHost() {
    screen_.width = 1024;
    screen_.height = 768;
    screen_.bitsPerPixel = 32;
    screen_.planes = 1;
    screen_.refreshHz = 60;
}

// Null for an unknown id and for a destroyed window alike, which is why calls on either may be
// logged but change no record. The pointer stays good while other windows are created: map nodes
// don't move, and records are never erased.
WindowRecord* HeadlessHost::Find(host::WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() || it->second.destroyed ? nullptr : &it->second;
}

// Unlike Find, this also returns destroyed windows, so their last state can still be read. Every
// unknown id shares the one static empty record.
const WindowRecord& HeadlessHost::Window(host::WindowId id) const {
    static const WindowRecord none;
    auto it = windows_.find(id);
    return it == windows_.end() ? none : it->second;
}

// Ids come in ascending order, the map's own, with destroyed windows included.
std::vector<host::WindowId> HeadlessHost::Windows() const {
    std::vector<host::WindowId> ids;
    for (const auto& [id, w] : windows_) ids.push_back(id);
    return ids;
}

// An overlapped window with a menu gives dx = 2 * 8 = 16 and dy = 31 + 8 + 20 = 59. The menu bar
// counts for a popup too: 0 and 20.
void HeadlessHost::Decoration(const WindowRecord& w, int& dx, int& dy) const {
    dx = dy = 0;
    if (w.style == host::WindowStyle::Overlapped) {
        dx = 2 * kFrameX;
        dy = kCaptionY + kBottomY;
    }
    if (w.hasMenu) dy += kMenuBarY;
}

// The outer size is the fixed side here. An overlapped 640x480 window without a menu gets a
// 624x441 client area; one still at 0x0 is held at 0 instead of going to -16.
void HeadlessHost::UpdateClientFromOuter(WindowRecord& w) {
    int dx, dy;
    Decoration(w, dx, dy);
    w.clientWidth = std::max(0, w.outerWidth - dx);
    w.clientHeight = std::max(0, w.outerHeight - dy);
}

void HeadlessHost::PollEvents(std::vector<host::Event>& out) {
    // Not logged: the program polls without pause.
    if (onPoll) onPoll();
    // Drained after onPoll has run, so events the script pushes there arrive in this same call.
    // They are appended; what out already held stays.
    while (!events_.empty()) {
        out.push_back(events_.front());
        events_.pop_front();
    }
}

host::WindowId HeadlessHost::CreateWindow(const std::string& title) {
    // Counting starts at 1, which keeps 0 free for kNoWindow.
    host::WindowId id = nextId_++;
    WindowRecord& w = windows_[id];
    w.title = title;
    Log("CreateWindow " + std::to_string(id) + " " + title);
    return id;
}

void HeadlessHost::DestroyWindow(host::WindowId id) {
    Log("DestroyWindow " + std::to_string(id));
    if (WindowRecord* w = Find(id)) {
        // The record is only marked, not erased, so that Window() can still show it. A second
        // destroy is logged but finds nothing.
        w->destroyed = true;
        w->visible = false;
    }
}

void HeadlessHost::SetStyle(host::WindowId id, host::WindowStyle style) {
    Log("SetStyle " + std::to_string(id) + " " + StyleName(style));
    if (WindowRecord* w = Find(id)) {
        w->style = style;
        // The outer size stays and the client area gives way: a 640x480 popup made overlapped
        // drops to 624x441.
        UpdateClientFromOuter(*w);
    }
}

void HeadlessHost::SetMenu(host::WindowId id, const host::Menu* menu) {
    Log("SetMenu " + std::to_string(id) + " " + (menu ? menu->popupTitle : std::string("(none)")));
    if (WindowRecord* w = Find(id)) {
        // Must be set before the client size is recomputed, since Decoration reads hasMenu.
        w->hasMenu = menu != nullptr;
        // A deep copy, so the caller's menu need not outlive the call.
        w->menu = menu ? *menu : host::Menu{};
        UpdateClientFromOuter(*w);
    }
}

void HeadlessHost::SetIcon(host::WindowId id, const host::Icon& icon) {
    Log("SetIcon " + std::to_string(id) + " " + std::to_string(icon.width) + "x" + std::to_string(icon.height));
    if (WindowRecord* w = Find(id)) {
        w->hasIcon = true;
        w->icon = icon;
    }
}

void HeadlessHost::SetOuterGeometry(host::WindowId id, int x, int y, int width, int height) {
    Log("SetOuterGeometry " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
        std::to_string(width) + "x" + std::to_string(height));
    if (WindowRecord* w = Find(id)) {
        w->x = x;
        w->y = y;
        // The log keeps the size as asked, the record the clamped one: a width of -5 is logged as
        // -5 and stored as 0.
        w->outerWidth = std::max(0, width);
        w->outerHeight = std::max(0, height);
        UpdateClientFromOuter(*w);
    }
}

void HeadlessHost::SetClientSize(host::WindowId id, int width, int height) {
    Log("SetClientSize " + std::to_string(id) + " " + std::to_string(width) + "x" + std::to_string(height));
    if (WindowRecord* w = Find(id)) {
        int dx, dy;
        // The reverse of UpdateClientFromOuter: the client size is given and the outer one
        // follows. A 640x480 client area, overlapped with a menu, makes 656x539 outside.
        Decoration(*w, dx, dy);
        w->clientWidth = std::max(0, width);
        w->clientHeight = std::max(0, height);
        w->outerWidth = w->clientWidth + dx;
        w->outerHeight = w->clientHeight + dy;
    }
}

void HeadlessHost::GetClientSize(host::WindowId id, int& width, int& height) {
    // Zeroed first, so an unknown, destroyed or minimized window reports 0x0. The record keeps its
    // real client size while minimized.
    width = height = 0;
    if (WindowRecord* w = Find(id)) {
        if (w->minimized) return;
        width = w->clientWidth;
        height = w->clientHeight;
    }
}

void HeadlessHost::Show(host::WindowId id, bool visible) {
    Log("Show " + std::to_string(id) + " " + (visible ? "1" : "0"));
    if (WindowRecord* w = Find(id)) w->visible = visible;
}

void HeadlessHost::Minimize(host::WindowId id, bool minimized) {
    WindowRecord* w = Find(id);
    if (!w) return;
    w->minimized = minimized;
    // Queued on every call, even when the state doesn't change, and seen at the next PollEvents.
    // Restoring reports the client size the record kept.
    host::Event e{host::EventKind::Size, id};
    e.minimized = minimized;
    e.width = minimized ? 0 : w->clientWidth;
    e.height = minimized ? 0 : w->clientHeight;
    PushEvent(e);
}

void HeadlessHost::Present(host::WindowId id, const host::Frame& frame) {
    WindowRecord* w = Find(id);
    if (!w) return;
    // Counted before the checks below, so empty, repeated and minimized presents count as well.
    ++w->framesPresented;
    // Only the counter moves when there is nothing to show the frame in.
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || w->minimized) return;
    // The same version: the copy already holds these pixels.
    if (frame.version != 0 && frame.version == w->frameVersion && frame.width == w->frameWidth &&
        frame.height == w->frameHeight)
        return;
    // Version and size are stored only along with a copy. A frame skipped while minimized is
    // therefore not mistaken for one already held after the restore.
    w->frameVersion = frame.version;
    w->frameWidth = frame.width;
    w->frameHeight = frame.height;
    w->frame.resize(std::size_t(frame.width) * std::size_t(frame.height));
    // Row by row because the source pitch may exceed the width, while the copy is packed. With
    // width 640 and pitch 704, row 1 is read from pixel 704 and written at 640.
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(&w->frame[std::size_t(y) * std::size_t(frame.width)],
                    frame.pixels + std::size_t(y) * std::size_t(frame.pitchPixels),
                    std::size_t(frame.width) * sizeof(std::uint32_t));
}

void HeadlessHost::WaitForVerticalBlank(host::WindowId id) {
    // Counted only: whoever drives the virtual clock decides how long a refresh lasts.
    if (WindowRecord* w = Find(id)) ++w->verticalBlankWaits;
    // Runs even when the window is unknown, so a script that moves the clock here still does.
    if (onVerticalBlank) onVerticalBlank();
}

host::BoxAnswer HeadlessHost::MessageBox(host::WindowId owner, const std::string& text,
                                         const std::string& caption, host::BoxButtons buttons,
                                         host::BoxIcon icon) {
    BoxRecord box{owner, text, caption, buttons, icon, host::BoxAnswer::Ok};
    if (!answers_.empty()) {
        // Taken before onBox runs, so an answer queued by that callback goes to a later box. The
        // queued answer is used whatever buttons the box has.
        box.answer = answers_.front();
        answers_.pop_front();
    } else {
        box.answer = buttons == host::BoxButtons::Ok ? host::BoxAnswer::Ok : host::BoxAnswer::No;
    }
    Log(std::string("MessageBox ") + ButtonsName(buttons) + " " + text + " -> " + AnswerName(box.answer));
    boxes_.push_back(box);
    // The callback may show boxes of its own; copy before the vector can move.
    BoxRecord shown = box;
    if (onBox) onBox(shown);
    return shown.answer;
}

void HeadlessHost::RunDialog(host::WindowId owner, host::DialogModel& model) {
    Log("RunDialog " + std::to_string(owner) + " " + model.title);
    if (onDialog) onDialog(model);
    // Copied after the script has run, to hold its changes. A dialog run from inside onDialog is
    // thus recorded before its outer one, whereas boxes are recorded outer first.
    dialogs_.push_back(model);
}

bool HeadlessHost::StartAudio(host::AudioSource* source) {
    Log("StartAudio");
    // The pointer is borrowed: the source must live until StopAudio or another StartAudio replaces
    // it. Nothing is pulled until RenderAudio is called.
    audio_ = source;
    return true;
}

void HeadlessHost::StopAudio() {
    Log("StopAudio");
    audio_ = nullptr;
}

void HeadlessHost::RenderAudio(float* stereo, int frames, int sampleRate) {
    if (audio_) {
        audio_->Render(stereo, frames, sampleRate);
    } else {
        // Two floats a frame: 480 frames clear 960 floats.
        std::fill(stereo, stereo + std::size_t(frames) * 2, 0.0f);
    }
}

}  // namespace headless
