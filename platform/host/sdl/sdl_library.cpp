// SDL2, opened when the audio device is first asked for rather than with the program: with
// the libraries it brings (audio servers, Wayland, DRM) it costs the start some 7 ms before
// anything can be shown. Every SDL function the host calls is forwarded here.
#include <SDL.h>

#include "platform/host/lazy_library.h"
#include "platform/host/sdl/sdl_audio.h"

namespace {
constexpr char kSoname[] = "libSDL2-2.0.so.0";
constexpr char kDisabled[] = "sound is off";
void* Sdl() { return host::LazyLibrary<kSoname, kDisabled>(); }
}  // namespace

void sdl::OpenLibrary() { Sdl(); }

extern "C" {
SORVANE_FORWARD(Sdl, int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
SORVANE_FORWARD(Sdl, void, SDL_QuitSubSystem, (Uint32 flags), (flags), void())
SORVANE_FORWARD(Sdl, SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
SORVANE_FORWARD(Sdl, const char*, SDL_GetError, (void), (), "")
SORVANE_FORWARD(Sdl, char*, SDL_getenv, (const char* name), (name), nullptr)
SORVANE_FORWARD(Sdl, void*, SDL_memset, (void* dst, int c, size_t len), (dst, c, len), nullptr)
SORVANE_FORWARD(Sdl, const char*, SDL_GetCurrentAudioDriver, (void), (), nullptr)
SORVANE_FORWARD(Sdl, SDL_AudioDeviceID, SDL_OpenAudioDevice,
                (const char* name, int capture, const SDL_AudioSpec* want, SDL_AudioSpec* got, int changes),
                (name, capture, want, got, changes), 0)
SORVANE_FORWARD(Sdl, void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause), (dev, pause), void())
SORVANE_FORWARD(Sdl, void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev), void())
SORVANE_FORWARD(Sdl, void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev), void())
SORVANE_FORWARD(Sdl, void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev), void())
}
