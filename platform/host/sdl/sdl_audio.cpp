// The audio device through SDL2: float stereo at 44.1 kHz, pulled from the source in SDL's
// callback. A device that can't be opened means silence, never an error.
#include "platform/host/sdl/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cctype>
#include <string>

#include "platform/system/report.h"

namespace sdl {
namespace {

constexpr int kRate = 44100;
SDL_AudioDeviceID device = 0;
host::AudioSource* current = nullptr;
bool failed = false;  // a device that failed once is not asked again

void IgnoreAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints its own complaints on stderr while SDL probes for a device; ours is
// the one line that says what happened. The library is the one SDL loads later.
void QuietAlsa() {
    if (sys::DebugOutputWanted()) return;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(IgnoreAlsa);
}

// Said once: the game goes on without sound.
void ReportNoDevice(const char* driver) {
    std::string name = driver ? driver : "SDL";
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string error = SDL_GetError();
    // Some drivers name themselves in their errors already ("ALSA: Couldn't open ...").
    if (error.compare(0, name.size() + 1, name + ":") != 0) error = name + ": " + error;
    sys::ReportOnce("no audio device (" + error + "); running silent");
}

void Pull(void*, Uint8* stream, int length) {
    int frames = length / int(2 * sizeof(float));
    if (current)
        current->Render(reinterpret_cast<float*>(stream), frames, kRate);
    else
        SDL_memset(stream, 0, std::size_t(length));
}

}  // namespace

bool StartAudio(host::AudioSource* source) {
    if (device) {
        SDL_LockAudioDevice(device);
        current = source;
        SDL_UnlockAudioDevice(device);
        return true;
    }
    if (failed) return false;
    QuietAlsa();
    // SDL_AUDIODRIVER is read by SDL itself when the subsystem starts. The program
    // handles SIGINT and SIGTERM itself; SDL would otherwise take them for a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportNoDevice(SDL_getenv("SDL_AUDIODRIVER"));
        failed = true;
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // 11.6 ms a callback: a sound buffer's Play or a change of music reaches the device
    // within two of them (the wait for the next callback, and the one the device holds
    // queued), 23 ms at most. The synthesizer is rendered ahead in longer runs by the mixer,
    // so the shorter callbacks wake it no more often.
    want.samples = 512;
    want.callback = Pull;
    SDL_AudioSpec got{};
    current = source;
    // No changes allowed: SDL converts to whatever the device really takes.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (!device) {
        ReportNoDevice(SDL_GetCurrentAudioDriver());
        current = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        failed = true;
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void StopAudio() {
    if (device) {
        SDL_CloseAudioDevice(device);
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    current = nullptr;
}

}  // namespace sdl
