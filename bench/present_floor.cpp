// The floor the game's processor time is measured against: a plain Qt loop that presents
// a fixed 300 by 300 frame at every refresh (or, with --nothing, only waits for it), as
// the game's loop does, so that both run side by side on the same display.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

volatile std::sig_atomic_t stop = 0;

class Frame : public QWidget {
public:
    Frame() : image_(300, 300, QImage::Format_RGB32) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) image_.setPixel(x, y, qRgb(x, y, (x ^ y) & 255));
        setFixedSize(300, 300);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

private:
    QImage image_;
};

std::int64_t Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    const bool nothing = argc > 1 && std::strcmp(argv[1], "--nothing") == 0;
    std::signal(SIGTERM, [](int) { stop = 1; });
    std::signal(SIGINT, [](int) { stop = 1; });
    QApplication app(argc, argv);
    Frame frame;
    frame.setWindowTitle("present floor");
    frame.show();
    double hz = frame.screen() ? frame.screen()->refreshRate() : 60.0;
    // The rate the game's host is told for measuring, when it is told one.
    if (const char* v = std::getenv("SORVANE_REFRESH_HZ"); v && *v) hz = std::strtod(v, nullptr);
    if (!(hz >= 1.0 && hz <= 1000.0)) hz = 60.0;
    const std::int64_t period = std::int64_t(1e9 / hz), epoch = Now();
    while (!stop) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!nothing) frame.repaint();  // painted and sent to the display server at once
        // Sleep to the next refresh on a fixed grid, as the game's host does.
        std::int64_t next = epoch + ((Now() - epoch) / period + 1) * period;
        timespec until{time_t(next / 1000000000), long(next % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && !stop) {
        }
    }
    return 0;
}
