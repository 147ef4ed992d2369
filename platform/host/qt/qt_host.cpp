// The Qt host: clock, events, windows, presenting and the refresh wait.
#include "platform/host/qt/qt_host.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/host/qt/qt_idle_pages.h"
#include "platform/host/qt/qt_window.h"
#include "platform/host/qt/qt_x11.h"
#include "platform/host/sdl/sdl_audio.h"

namespace qt {

namespace {
std::int64_t Nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// SORVANE_REFRESH_HZ, for measuring only: the host behaves as if every screen refreshed at
// this rate (a virtual X server's own rate is fixed). 0 when unset or not a rate.
double RefreshOverride() {
    static const double hz = [] {
        const char* v = std::getenv("SORVANE_REFRESH_HZ");
        double r = v && *v ? std::strtod(v, nullptr) : 0.0;
        return r >= 1.0 && r <= 1000.0 ? r : 0.0;
    }();
    return hz;
}
}  // namespace

QtHost::QtHost() {
    clock_gettime(CLOCK_MONOTONIC, &epoch_);
    presses_.Attach();
    QCoreApplication::instance()->installNativeEventFilter(&presses_);
    // Wakes any event loop, the modal ones too, when the process is asked to end.
    if (int fd = host::EndRequestFd(); fd >= 0) {
        endNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(endNotifier_.get(), &QSocketNotifier::activated, endNotifier_.get(), [this] {
            if (host::EndRequested()) EndModals();
        });
    }
}

QtHost::~QtHost() {
    FinishPreparing();
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(&presses_);
}

std::uint32_t QtHost::NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint32_t(std::uint64_t(t.tv_sec) * 1000u + std::uint64_t(t.tv_nsec) / 1000000u);
}

void QtHost::WaitUntil(std::uint32_t ms) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // NowMs() reads whole milliseconds of this clock: the wait ends on the boundary at which
    // it first reads ms.
    const std::uint64_t nowMs = std::uint64_t(t.tv_sec) * 1000u + std::uint64_t(t.tv_nsec) / 1000000u;
    const std::int32_t ahead = std::int32_t(ms - std::uint32_t(nowMs));
    if (ahead <= 0) return;
    const std::uint64_t endMs = nowMs + std::uint64_t(ahead < 1000 ? ahead : 1000);
    const std::int64_t end = std::int64_t(endMs) * 1000000;
    // The window system's events are handled as they come and end the wait. Qt's timers
    // count whole milliseconds from their start, so one wakes the event loop a millisecond
    // early and the rest is slept to the boundary.
    QAbstractEventDispatcher* dispatcher = lost_ ? nullptr : QAbstractEventDispatcher::instance();
    if (dispatcher && !wake_) {
        wake_ = std::make_unique<QTimer>();
        wake_->setSingleShot(true);
        wake_->setTimerType(Qt::PreciseTimer);
    }
    while (dispatcher && pending_.empty() && !lost_ && !host::EndRequested()) {
        clock_gettime(CLOCK_MONOTONIC, &t);
        const std::int64_t left = end - Nanoseconds(t);
        if (left < 2000000) break;
        wake_->start(int(left / 1000000) - 1);
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        wake_->stop();
    }
    if (!pending_.empty() || lost_ || host::EndRequested()) return;
    timespec until{time_t(endMs / 1000u), long(endMs % 1000u) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

HostWindow* QtHost::Window(host::WindowId id) {
    if (lost_) return nullptr;
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
}

void QtHost::PollEvents(std::vector<host::Event>& out) {
    if (lost_) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Nothing returns to an event loop here, so deferred deletions are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

host::ScreenInfo QtHost::Screen() {
    host::ScreenInfo s;
    QScreen* screen = lost_ ? nullptr : QGuiApplication::primaryScreen();
    if (!screen) return s;
    // Logical pixels, as a program that knows nothing of the desktop's scale sees them.
    QSize size = screen->size();
    s.width = size.width();
    s.height = size.height();
    // Bits per pixel of the screen's pixel format, not its colour depth: 24-bit colour
    // is stored in 32-bit pixels, as the X server's pixmap format says where there is one.
    int bits = X11BitsPerPixel(screen->depth());
    if (!bits) bits = screen->depth() == 24 ? 32 : screen->depth() == 15 ? 16 : screen->depth();
    s.bitsPerPixel = bits;
    s.planes = 1;
    s.refreshHz = int(std::lround(RefreshOverride() ? RefreshOverride() : screen->refreshRate()));
    return s;
}

host::WindowId QtHost::CreateWindow(const std::string& title) {
    host::WindowId id = nextId_++;
    if (lost_) return id;
    windows_[id] = std::make_unique<HostWindow>(*this, id, QString::fromStdString(title));
    return id;
}

void QtHost::DestroyWindow(host::WindowId id) {
    if (lost_) return;
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    it->second->hide();
    windows_.erase(it);
    std::erase_if(pending_, [id](const host::Event& e) { return e.window == id; });
}

void QtHost::SetStyle(host::WindowId id, host::WindowStyle style) {
    if (HostWindow* w = Window(id)) w->SetStyle(style);
}

void QtHost::SetMenu(host::WindowId id, const host::Menu* menu) {
    HostWindow* w = Window(id);
    if (!w) return;
    w->SetMenu(menu);
    // The menu bar's text is laid out now and painted with the window's first frames.
    ReleaseIdlePagesSoon(w);
}

void QtHost::SetIcon(host::WindowId id, const host::Icon& icon) {
    HostWindow* w = Window(id);
    if (!w || icon.width <= 0 || icon.height <= 0 || icon.argb.size() < std::size_t(icon.width) * icon.height) return;
    QImage img(reinterpret_cast<const uchar*>(icon.argb.data()), icon.width, icon.height, icon.width * 4,
               QImage::Format_ARGB32);
    QIcon qicon(QPixmap::fromImage(img.copy()));
    // Docks and task switchers want far more than 32 pixels: the program carries the same
    // design drawn at 256, and Qt picks the nearest size for each use.
    QPixmap large(QStringLiteral(":/sorvane/sorvane.png"));
    if (!large.isNull()) qicon.addPixmap(large);
    w->setWindowIcon(qicon);
}

void QtHost::SetOuterGeometry(host::WindowId id, int x, int y, int width, int height) {
    if (HostWindow* w = Window(id)) w->SetOuterGeometry(x, y, width, height);
}

void QtHost::SetClientSize(host::WindowId id, int width, int height) {
    if (HostWindow* w = Window(id)) w->SetClientSize(width, height);
}

void QtHost::GetClientSize(host::WindowId id, int& width, int& height) {
    width = height = 0;
    if (HostWindow* w = Window(id)) {
        QSize s = w->ClientSize();
        width = s.width();
        height = s.height();
    }
}

void QtHost::Show(host::WindowId id, bool visible) {
    if (HostWindow* w = Window(id)) w->SetShown(visible);
}

void QtHost::Present(host::WindowId id, const host::Frame& frame) {
    if (HostWindow* w = Window(id)) w->Present(frame);
}

void QtHost::WaitForVerticalBlank(host::WindowId id) {
    double hz = 60.0;
    if (RefreshOverride()) {
        hz = RefreshOverride();
    } else if (HostWindow* w = Window(id); w && w->screen()) {
        hz = w->screen()->refreshRate();
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        hz = s->refreshRate();
    }
    if (!(hz >= 1.0 && hz <= 1000.0)) hz = 60.0;
    // The refresh boundaries are a fixed grid from the host's start; sleep to the next one.
    const std::int64_t period = std::int64_t(1e9 / hz);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::int64_t since = Nanoseconds(now) - Nanoseconds(epoch_);
    std::int64_t next = Nanoseconds(epoch_) + (since / period + 1) * period;
    timespec until{time_t(next / 1000000000), long(next % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

bool QtHost::StartAudio(host::AudioSource* source) { return sdl::StartAudio(source); }

void QtHost::StopAudio() { sdl::StopAudio(); }

}  // namespace qt
