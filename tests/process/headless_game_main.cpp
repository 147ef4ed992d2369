// The whole game on the headless host as a process of its own, for the tests that send it
// signals: it goes on to the phase named on its command line (dialog, title, running or
// box), says "ready PHASE" on standard output and stays there until it is ended. At its
// end it prints what it left behind and the host calls made from the ready line on.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/app.h"
#include "audio/midi_player.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/window.h"
#include "scene/scene_state.h"

namespace {

headless::HeadlessHost headlessHost;
std::string phase;
bool ready = false;
std::size_t callsAtReady = 0;
int polls = 0;
bool boxAsked = false;

void Ready() {
    if (ready) return;
    ready = true;
    callsAtReady = headlessHost.Calls().size();
    std::printf("ready %s\n", phase.c_str());
    std::fflush(stdout);
}

// A user who takes their time: the box or dialog stays open until the process is ended.
void Hold() {
    Ready();
    while (!host::EndRequested()) usleep(1000);
}

void Poll() {
    // Each turn of the loop is one frame's time later, and takes a millisecond of real time.
    headlessHost.Advance(17);
    usleep(1000);
    ++polls;
    host::WindowId window = win32::HostWindowOf(app.mainWindow);
    if (phase == "title" && polls == 5) Ready();
    // The title takes its clicks from its 746th frame on.
    if (phase != "title" && polls == 800) headlessHost.PushEvent({host::EventKind::LeftButtonDown, window, 150, 150});
    if (!scene.running) return;
    if (phase == "running") Ready();
    if (phase == "box" && !boxAsked) {
        boxAsked = true;
        headlessHost.PushEvent({host::EventKind::Close, window});
    }
}

}  // namespace

int main(int argc, char** argv) {
    host::PrepareStandardStreams();
    host::CatchEndSignals();
    phase = argc > 1 ? argv[1] : "title";
    host::Install(&headlessHost);
    TakeStartupValues();
    // The dialog measures the processor's clock by waiting on it.
    headlessHost.SetClockStep(1);
    headlessHost.onDialog = [](host::DialogModel& m) {
        headlessHost.SetClockStep(0);
        if (phase == "dialog") return Hold();
        constexpr int kOk = 1;
        m.onCommand(kOk);
    };
    headlessHost.onBox = [](const headless::BoxRecord&) { Hold(); };
    headlessHost.onPoll = Poll;

    int code = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), 1);

    int alive = 0;
    for (host::WindowId id : headlessHost.Windows()) alive += headlessHost.Window(id).destroyed ? 0 : 1;
    std::printf("end code=%d cancelled=%d windows=%d device=%d sound=%d music=%d\n", code,
                int(app.dialogCancelled), alive, scene.device ? 1 : 0, scene.directSoundObject ? 1 : 0,
                midiPlayer.performance ? 1 : 0);
    const std::vector<std::string>& calls = headlessHost.Calls();
    for (std::size_t i = callsAtReady; i < calls.size(); ++i) std::printf("call %s\n", calls[i].c_str());
    return code;
}
