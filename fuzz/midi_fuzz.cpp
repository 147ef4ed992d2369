// Fuzz target: the DirectMusic loader over arbitrary file bytes; what it accepts is played
// by the synthesizer for a moment and stopped.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dmusic/dmusic.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/com/com.h"

namespace {

// Hands each input to the loader through a file, since the segment is requested by path. Setup is
// built on the first call and then shared by all runs: the headless host, the COM objects and one
// file name. A segment that loads is played, rendered by pulling audio from the host, and stopped
// before it is released.
struct Setup {
    headless::HeadlessHost host;
    IDirectMusicLoader* loader = nullptr;
    IDirectMusicPerformance2* performance = nullptr;
    std::string name;
    Setup() {
        host::Install(&host);
        CoInitialize(nullptr);
        CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader,
                         reinterpret_cast<void**>(&loader));
        CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicPerformance2,
                         reinterpret_cast<void**>(&performance));
        performance->Init(nullptr, nullptr, nullptr);
        performance->AddPort(nullptr);  // without a soundfont the loader is still fuzzed
        // The process id keeps fuzzing processes that run side by side from overwriting each
        // other's file.
        name = (access("/dev/shm", W_OK) == 0 ? "/dev/shm/midi_fuzz." : "/tmp/midi_fuzz.") +
               std::to_string(getpid()) + ".mid";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* setup = new Setup;
    // Mode wb empties the file first, so no bytes of a longer earlier input remain.
    std::FILE* f = std::fopen(setup->name.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    DMUS_OBJECTDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH;
    desc.guidClass = CLSID_DirectMusicSegment;
    // Widening char by char is enough for this ASCII path; the zeroed desc supplies the
    // terminator.
    for (std::size_t i = 0; i < setup->name.size(); ++i) desc.wszFileName[i] = char16_t(setup->name[i]);
    IDirectMusicSegment2* segment = nullptr;
    if (SUCCEEDED(setup->loader->GetObject(&desc, IID_IDirectMusicSegment2, reinterpret_cast<void**>(&segment)))) {
        segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
        setup->performance->PlaySegment(segment, 0, 0, nullptr);
        float out[2 * 512];
        // Four blocks of 512 stereo frames make 2048 frames, about 46 ms at 44100 Hz.
        for (int i = 0; i < 4; ++i) setup->host.RenderAudio(out, 512, 44100);
        setup->performance->Stop(nullptr, nullptr, 0, 0);
        segment->Release();
    }
    return 0;
}
