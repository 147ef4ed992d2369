// The game's picture archive and its effect checked the way the game's readers will take
// them, once per file, so that what they can't use is said with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/winmm/winmm.h"

namespace win32 {

// Why the archive reader would make no picture of an expanded entry of size bytes: a
// 40-byte header over uncompressed bottom-up rows of 1, 4, 8 or 24 bits, all inside it;
// empty when it would make one.
std::string ArchiveImageFault(const unsigned char* image, std::uint64_t size);
// Bitmaps made by CreateDIBSection so far. A ".tpx" handle closed with the count unchanged
// since it was opened gave the archive reader no picture: that is when the archive is checked.
unsigned long PicturesMade();
void NotePictureMade();
// For a ".tpx" file opened as fd: every entry must lie inside the file, expand as the
// archive reader expands it (its check value included) and hold a bitmap the reader takes;
// the first fault and the pictures lost are reported. Nothing for other names, or for a
// file checked before.
void CheckArchiveOnce(const std::string& hostPath, int fd);
// A read that found nothing at the end of a ".tpx" file opened as fd. The archive reader
// never reads past a whole stream, so either the archive is damaged, which is then said as
// CheckArchiveOnce says it, or the game asked for an entry the archive does not hold.
void NoteReadAtEnd(const std::string& hostPath, int fd);
// For a ".wav" file: a RIFF WAVE form with a PCM format DirectSound can play and a data
// chunk inside the file, found through file as the sound bank looks for them (bytes are
// its contents). The position is moved.
void CheckWaveOnce(const std::string& hostPath, HMMIO file, const std::vector<unsigned char>& bytes);

}  // namespace win32
