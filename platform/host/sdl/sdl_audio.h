// The real audio device, through SDL2: the Qt host's audio sink.
#pragma once

#include "platform/host/host.h"

namespace sdl {

// Opens the default device (SDL_AUDIODRIVER honoured) and starts pulling source at the
// device's rate. False, and silence, when no device can be opened.
bool StartAudio(host::AudioSource* source);
void StopAudio();
// Opens SDL's library ahead of StartAudio, which would otherwise open it; thread-safe.
void OpenLibrary();

}  // namespace sdl
