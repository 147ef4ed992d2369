// The program: a Qt application, the Qt host installed, the start-up values taken, then
// the game's entry point. The exit code is the game's.
#include <QApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "platform/d3dx/d3dx.h"
#include "platform/host/qt/qt_host.h"
#include "platform/host/qt/qt_x11.h"
#include "platform/win32/com/com.h"
#include "platform/win32/gdi/font.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/window.h"

namespace {

// Qt's own threads report too: what the handler reads is atomic.
std::atomic<bool> constructing{false};
std::vector<std::string> held;  // Qt's messages while the application is being made
std::atomic<qt::QtHost*> installed{nullptr};
// Made before main, on the thread that runs the game.
const std::thread::id mainThread = std::this_thread::get_id();
std::atomic<bool> lost{false};  // the display is gone: Qt's messages are no longer shown
bool ending = false;            // the main thread is taking the game down

[[noreturn]] void NoDisplay() {
    std::fputs("sorvane: no display could be opened\n", stderr);
    std::fflush(stderr);
    _exit(0);
}

// Qt reports a lost display with a warning and then ends the process itself.
bool DisplayIsLost(QtMsgType type, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return false;
    if (qt::X11ConnectionBroken()) return true;
    // On Wayland the text is all there is to go by.
    return message.contains(QLatin1String("Wayland connection broke"));
}

// Ends the game on the main thread: the windows go through their own teardown as a
// confirmed close takes them, with nothing sent to the display any more.
[[noreturn]] void DisplayLost() {
    if (ending) std::_Exit(0);
    ending = true;
    lost.store(true);
    std::fputs("sorvane: the display connection was lost\n", stderr);
    std::fflush(stderr);
    installed.load()->DisplayLost();
    win32::DestroyAllWindows();
    CoUninitialize();
    D3DXUninitialize();
    std::exit(0);
}

// Qt's Wayland event threads notice a broken connection on their own: the loss is handed to
// the main thread, which takes it in its next event loop or poll (after the processor's
// clock is measured, if it is being measured).
void HandOver() {
    if (!lost.exchange(true))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
            if (!ending) DisplayLost();
        }, Qt::QueuedConnection);
}

// While the application is being made, Qt's complaints are held back: if it cannot
// start, the one line above says why; if it can, they are passed on.
void Messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (constructing) {
        if (type == QtFatalMsg) NoDisplay();
        held.push_back(message.toStdString());
        return;
    }
    const bool isLoss = installed.load() && DisplayIsLost(type, message);
    if (isLoss || lost.load()) {
        if (std::this_thread::get_id() != mainThread) {
            if (isLoss) HandOver();
            // Qt ends the process itself after its own word of the loss, or a fatal message.
            if (type == QtFatalMsg || message.contains(QLatin1String("connection broke")))
                for (;;) pause();
            return;
        }
        if (!ending) DisplayLost();
        // What Qt says while the windows go is of no use; a fatal message ends it as the loss would.
        if (type == QtFatalMsg) std::_Exit(0);
        return;
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg) std::abort();
}

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

int main(int, char** argv) {
    host::PrepareStandardStreams();
    host::CatchEndSignals();
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) NoDisplay();
    // The desktop's scale is followed (Qt's own high-DPI scaling, on by default): the game
    // sees logical pixels, and the host stretches its frames to the device's.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    qInstallMessageHandler(Messages);
    // The program takes no command line: Qt sees only its name, so that its own options
    // (-platform, -style, -reverse...) can't change it. Its environment variables still apply.
    static char fallbackName[] = "sorvane";
    int qtArgc = 1;
    char* qtArgv[] = {argv[0] && *argv[0] ? argv[0] : fallbackName, nullptr};
    win32::LoadFontConfigurationAhead();
    constructing = true;
    QApplication application(qtArgc, qtArgv);
    constructing = false;
    for (const std::string& m : held) std::fprintf(stderr, "%s\n", m.c_str());
    held.clear();

    // Never destroyed: the objects of static storage may still reach the host after main.
    installed = new qt::QtHost;
    host::Install(installed);
    TakeStartupValues();
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), 1);
}
