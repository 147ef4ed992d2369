// The program on Wayland: weston's headless compositor, the game driven through its start-up
// dialog, its window and menu, a click and the close confirmation, each seen in a capture
// of the compositor's output. Not run (skipped) where weston or Qt's Wayland plugin is not
// installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/host/qt/qt_host.h"
#include "platform/host/qt/qt_window.h"
#include "platform/win32/kernel/kernel.h"

namespace {

namespace fs = std::filesystem;

bool OnPath(const char* name) {
    for (const QString& dir : qEnvironmentVariable("PATH").split(':'))
        if (!dir.isEmpty() && ::access((dir + '/' + name).toLocal8Bit().constData(), X_OK) == 0) return true;
    return false;
}

// A child process in folder dir with XDG_RUNTIME_DIR there too; it ends with the test.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// The compositor's whole output as weston's screenshooter writes it, or a null image.
QImage Capture(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("wayland-screenshot", 0) == 0) fs::remove(e.path());
    int status = 0;
    waitpid(Spawn({"weston-screenshooter"}, dir), &status, 0);
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("wayland-screenshot", 0) == 0)
            return QImage(QString::fromStdString(e.path().string())).convertToFormat(QImage::Format_RGB32);
    return {};
}

// Whether the picture appears in the capture, pixel for pixel at 97 % of a spread of sample
// points: where the compositor put the window is its own affair.
bool Shows(const QImage& shot, QImage picture) {
    picture = picture.convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || picture.isNull()) return false;
    std::vector<QPoint> samples;
    for (int y = 2; y < picture.height() - 2; y += picture.height() / 17)
        for (int x = 2; x < picture.width() - 2; x += picture.width() / 13) samples.push_back({x, y});
    const QRgb anchor = picture.pixel(samples[0]);
    for (int y = 0; y + picture.height() <= shot.height(); ++y)
        for (int x = 0; x + picture.width() <= shot.width(); ++x) {
            if (shot.pixel(x + samples[0].x(), y + samples[0].y()) != anchor) continue;
            std::size_t same = 0;
            for (const QPoint& s : samples) same += shot.pixel(x + s.x(), y + s.y()) == picture.pixel(s);
            if (same * 100 >= samples.size() * 97) return true;
        }
    return false;
}

// The Qt host, with the clicks that reach the game kept for the test.
class WatchedHost : public qt::QtHost {
public:
    void PollEvents(std::vector<host::Event>& out) override {
        const std::size_t before = out.size();
        qt::QtHost::PollEvents(out);
        for (std::size_t i = before; i < out.size(); ++i)
            if (out[i].kind == host::EventKind::LeftButtonDown) clicks.push_back({out[i].x, out[i].y});
    }
    std::vector<QPoint> clicks;
};

qt::HostWindow* GameWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* game = dynamic_cast<qt::HostWindow*>(w); game && game->isVisible() && game->MenuBar()) return game;
    return nullptr;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(Wayland, TheGameRunsThroughItsDialogWindowClickAndCloseConfirmation) {
    if (!OnPath("weston") || !OnPath("weston-screenshooter")) GTEST_SKIP() << "weston is not installed";
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so";
    if (!QFile::exists(plugin)) GTEST_SKIP() << "Qt's Wayland platform plugin is not installed";

    char pattern[] = "/tmp/sorvane-wayland-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    struct Compositor {
        std::string dir;
        pid_t pid;
        ~Compositor() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            fs::remove_all(dir);
        }
    } weston{dir, Spawn({"weston", "--backend=headless-backend.so", "--socket=sorvane-test", "--width=1024",
                                "--height=768", "--use-pixman", "--idle-time=0", "--debug", "--log=weston.log"},
                                dir)};
    // The socket is named in a runtime folder of the test's own: tests side by side don't meet.
    for (int i = 0; i < 400 && !fs::exists(dir + "/sorvane-test"); ++i) usleep(50000);
    ASSERT_TRUE(fs::exists(dir + "/sorvane-test")) << "weston made no socket within 20 s; its log:\n"
                                                   << std::ifstream(dir + "/weston.log").rdbuf();

    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "sorvane-test", 1);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::current_path(SORVANE_BINARY_DIR);  // the game opens data\... from here
    int argc = 1;
    char name[] = "sorvane";
    char* argv[] = {name, nullptr};
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    auto* app = new QApplication(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    auto* h = new WatchedHost;  // never destroyed, as in the program: statics may reach it after
    host::Install(h);

    // The driver runs from the game's own polling and from the modal loops.
    enum class Step { Dialog, Window, Click, Close, Done } step = Step::Dialog;
    bool dialogShown = false, windowShown = false, boxShown = false, menu = false;
    constexpr qint64 kShowMs = 20000;
    QElapsedTimer since;
    since.start();
    double cpuFrom = 0, cpuShare = -1;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Each capture is taken again until it shows what is looked for, for up to kShowMs
        // from the time that was exposed.
        if (step == Step::Dialog && !(modal && !box && modal->windowHandle()->isExposed())) {
            since.restart();
        } else if (step == Step::Dialog) {
            dialogShown = Shows(Capture(dir), modal->grab().toImage());
            if (!dialogShown && since.elapsed() < kShowMs) return;
            for (QPushButton* b : modal->findChildren<QPushButton*>())
                if (b->text() == "OK") b->click();
            step = Step::Window;
            since.restart();
        } else if (step == Step::Window && !(GameWindow() && GameWindow()->windowHandle()->isExposed())) {
            since.restart();
        } else if (step == Step::Window) {
            qt::HostWindow* w = GameWindow();
            menu = !w->MenuBar()->actions().isEmpty() && w->MenuBar()->actions()[0]->text() == "ファイル";
            const QImage shot = Capture(dir);
            windowShown = Shows(shot, w->Client()->frame);
            if (!windowShown && since.elapsed() < kShowMs) return;
            if (const char* keep = std::getenv("SORVANE_WAYLAND_CAPTURE")) shot.save(keep);
            const QPoint at = w->Client()->mapTo(w, QPoint(150, 150));
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
            step = Step::Click;
            since.restart();
            cpuFrom = CpuSeconds();
        } else if (step == Step::Click && since.elapsed() > 4000) {
            cpuShare = (CpuSeconds() - cpuFrom) / (since.elapsed() / 1000.0);
            GameWindow()->close();  // the close box
            step = Step::Close;
            since.restart();
        } else if (step == Step::Close && !(box && box->windowHandle()->isExposed())) {
            since.restart();
        } else if (step == Step::Close) {
            boxShown = Shows(Capture(dir), box->grab().toImage());
            if (!boxShown && since.elapsed() < kShowMs) return;
            box->button(QMessageBox::Yes)->click();
            step = Step::Done;
        }
    });
    driver.start(50);

    TakeStartupValues();
    const int code = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), 1);
    driver.stop();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(step, Step::Done) << "the step it ended in: 0 the dialog, 1 the window, 2 the click, 3 the close";
    EXPECT_TRUE(dialogShown) << "the start-up dialog in the compositor's output, within 20 s of its exposure";
    EXPECT_TRUE(menu) << "the game window's menu bar, its first menu ファイル";
    EXPECT_TRUE(windowShown) << "the game's frame in the compositor's output, within 20 s of its exposure";
    ASSERT_FALSE(h->clicks.empty()) << "no click reached the game";
    EXPECT_EQ(h->clicks[0], QPoint(150, 150));
    EXPECT_TRUE(boxShown) << "the close confirmation in the compositor's output, within 20 s of its exposure";
    // The frames wait for the refresh: a busy loop would take a whole core.
    std::printf("CPU while the scene ran on Wayland: %.1f %% of one core\n", 100 * cpuShare);
    RecordProperty("cpu_percent", std::to_string(100 * cpuShare));

    // As the program's main does: the application goes before the statics, and before the
    // compositor, whose loss Qt would take for a fatal error.
    delete app;
}

}  // namespace
