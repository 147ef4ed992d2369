// The game's effect checked the way the sound bank will take it, once per file, so that what
// it can't use is said with the reason; and the count of pictures made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/winmm/winmm.h"

namespace win32 {

// Bitmaps made by CreateDIBSection so far.
unsigned long PicturesMade();
void NotePictureMade();
// For a ".wav" file: a RIFF WAVE form with a PCM format DirectSound can play and a data
// chunk inside the file, found through file as the sound bank looks for them (bytes are
// its contents). The position is moved.
void CheckWaveOnce(const std::string& hostPath, HMMIO file, const std::vector<unsigned char>& bytes);

}  // namespace win32
