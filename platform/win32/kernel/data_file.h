// Opening the game's files as the original platform's file API does: whatever the letter
// case of the name, without blocking, and only when the name is a regular file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace win32 {

// The path with each part that does not exist as written replaced by the one entry of its
// folder whose name matches it case-insensitively; as written when there is none, or more
// than one. With several, clash (when given) receives their names, sorted, and the folder
// they are in as the resolved path up to them.
struct CaseClash {
    std::string folder;
    std::vector<std::string> names;
};
std::string MatchCase(const std::string& hostPath, CaseClash* clash = nullptr);

// A read-only, close-on-exec descriptor of a regular file, or -1 with the reason (the
// system's message, or "not a regular file") and errno (EISDIR for a folder, EINVAL for
// anything else that is not a regular file). A FIFO or a device is refused without
// waiting: the open never blocks.
int OpenDataFile(const std::string& hostPath, std::string& reason);

// The whole file; false with the reason when it can't be opened or read, or when it is
// larger than limit bytes, which is found before anything is read. With lead, a file that
// does not begin with those bytes is not read past them: false with no reason.
bool ReadDataFile(const std::string& hostPath, std::size_t limit, std::vector<unsigned char>& out,
                  std::string& reason, const char* lead = nullptr);

// True when the name ends with tail ("." and lower case), whatever its own case.
bool NameEndsWith(const std::string& name, const char* tail);

// OpenDataFile or ReadDataFile, and what failed said once on stderr with what it means.
int OpenReported(const std::string& hostPath);
bool ReadReported(const std::string& hostPath, std::size_t limit, std::vector<unsigned char>& out,
                  const char* lead = nullptr);

}  // namespace win32
