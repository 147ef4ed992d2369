// The picture archive checked the way LoadPicture takes it, once per file, so that what it
// can't use is said with the reason.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/base.h"

// Why LoadPicture would make no picture of an expanded entry of size bytes: a 40-byte header
// over uncompressed bottom-up rows of 1, 4, 8 or 24 bits, all inside it; empty when it
// would make one.
std::string ArchiveImageFault(const unsigned char* image, std::uint64_t size);
// For a ".tpx" archive open as file that gave LoadPicture no picture: every entry must lie
// inside the file, expand as LoadPicture expands it (its check value included) and hold a
// bitmap it takes; the first fault and the pictures lost are reported. Nothing for other
// names, or for a file checked before. The file's position is moved.
void CheckArchiveOnce(const char* path, HANDLE file);
// A read that found nothing at the end of a ".tpx" archive open as file. LoadPicture never
// reads past a whole stream, so either the archive is damaged, which is then said as
// CheckArchiveOnce says it, or the game asked for an entry the archive does not hold.
void NoteReadAtEnd(const char* path, HANDLE file);
