// The music rotation: a background piece picked at random every 16 to 45 seconds.
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/winmm/winmm.h"
#include "scene/director.h"
#include "scene/trace.h"

// Replaces the playing piece: the path is formatted, the player stopped, loaded and started, and
// each step traced. MusicRotation does this on a timer with one of four numbered files, 00 to 03.
void ChangeMusic(const WCHAR* format, int number) {
    WCHAR path[260];
    crt::swprintf(path, 260, format, number);
    char ascii[260];
    int n = 0;
    for (; path[n] && n < 259; ++n) ascii[n] = path[n] < 0x80 ? char(path[n]) : '?';
    ascii[n] = 0;

    midiPlayer.Stop();
    trace::Emit("midi", {trace::Text("op", "stop")});
    HRESULT result = midiPlayer.Load(path);
    trace::Emit("midi", {trace::Text("op", "load"), trace::Text("path", ascii),
                         trace::Text("result", result == S_OK ? "S_OK" : "E_FAIL")});
    midiPlayer.Play();
    trace::Emit("midi", {trace::Text("op", "play")});
}

void MusicRotation() {
    if (!IsElapsed(scene.musicStartMs, scene.musicIntervalSec)) return;
    // Gives 15 to 44, and IsElapsed wants the delay exceeded, so the change comes after 16 to 45
    // seconds.
    scene.musicIntervalSec = std::uint8_t(crt::rand() % 30 + 15);
    scene.musicStartMs = timeGetTime();
    int number = crt::rand() % 4;
    ChangeMusic(u"data\\%02d.mid", number);
}
