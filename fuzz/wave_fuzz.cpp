// Fuzz target: the sound bank's WAV load over arbitrary file bytes, then a play and a render.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/sound_bank.h"
#include "platform/host/headless/headless_host.h"

namespace {

// Writes each input to a per-process file and runs it through a new CSoundBank, while the host and
// the DirectSound object made on the first call serve all runs.
struct Setup {
    headless::HeadlessHost host;
    IDirectSound8* ds = nullptr;
    std::string path;
    Setup() {
        host::Install(&host);
        DirectSoundCreate8(nullptr, &ds, nullptr);
        path = (access("/dev/shm", W_OK) == 0 ? "/dev/shm/wave_fuzz." : "/tmp/wave_fuzz.") +
               std::to_string(getpid()) + ".wav";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* setup = new Setup;
    std::FILE* f = std::fopen(setup->path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    CSoundBank bank{};
    bank.Init(setup->ds);
    WORD slot = bank.LoadWave(setup->path.c_str());
    if (slot != kNoSlot) {
        bank.Play(slot);
        float out[2 * 256];
        setup->host.RenderAudio(out, 256, 44100);
        // Asks the same host for a different output rate, with no restart of the sound in between.
        setup->host.RenderAudio(out, 256, 48000);
    }
    // Runs for a refused file too, so each bank is released before it goes out of scope.
    bank.ReleaseAll();
    return 0;
}
