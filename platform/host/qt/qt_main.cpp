// The program: a Qt application, the Qt host installed, the start-up values taken, then
// the game's entry point. The exit code is the game's.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "platform/host/qt/qt_host.h"
#include "platform/win32/kernel/kernel.h"

namespace {

bool constructing = false;
std::vector<std::string> held;  // Qt's messages while the application is being made

[[noreturn]] void NoDisplay() {
    std::fputs("sorvane: no display could be opened\n", stderr);
    std::fflush(stderr);
    _exit(0);
}

// While the application is being made, Qt's complaints are held back: if it cannot
// start, the one line above says why; if it can, they are passed on.
void Messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (constructing) {
        if (type == QtFatalMsg) NoDisplay();
        held.push_back(message.toStdString());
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

int main(int argc, char** argv) {
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) NoDisplay();
    // The desktop's scale is followed (Qt's own high-DPI scaling, on by default): the game
    // sees logical pixels, and the host stretches its frames to the device's.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    qInstallMessageHandler(Messages);
    constructing = true;
    QApplication application(argc, argv);
    constructing = false;
    for (const std::string& m : held) std::fprintf(stderr, "%s\n", m.c_str());
    held.clear();

    // Never destroyed: the objects of static storage may still reach the host after main.
    auto* h = new qt::QtHost;
    host::Install(h);
    TakeStartupValues();
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), 1);
}
