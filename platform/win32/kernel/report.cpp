// What a missing or unusable data file means for the game, said once on stderr.
#include "platform/win32/kernel/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/win32/kernel/data_file.h"

namespace win32 {
namespace {

// What the game loses without a file, from the kind of file it is.
const char* Consequence(const std::string& path) {
    if (NameEndsWith(path, ".tpx") || NameEndsWith(path, ".bmp")) return "pictures will be empty";
    if (NameEndsWith(path, ".wav")) return "that sound is silent";
    if (NameEndsWith(path, ".mid")) return "that piece plays nothing";
    return "it is not used";
}

// "data/grp.tpx" gives "data"; a bare name or a file directly under the root gives an empty
// string, which ReportUnusable takes as no folder to blame.
std::string Folder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WorkingFolder() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// Why a name was not found although entries differing from it only in case are there: the
// original platform's names are case-blind, and which of them was meant can't be told.
std::string NamesClash(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return "not there as written, and " + list + (names.size() == 2 ? " both" : " all") +
           " match it whatever the case";
}

}  // namespace

void ReportUnusable(const std::string& path, const std::string& reason) {
    std::string folder = Folder(path);
    const bool missing = reason == std::strerror(ENOENT);
    // A folder that is missing, or is something else (a file, a link to a device), is one
    // cause for all the files in it.
    if ((missing || reason == std::strerror(ENOTDIR)) && !folder.empty()) {
        CaseClash clash;
        const std::string found = MatchCase(folder, &clash);
        if (!IsFolder(found)) {
            std::string where = folder[0] == '/' ? "" : " in " + WorkingFolder();
            std::string why = clash.names.empty() ? reason : NamesClash(clash.names);
            ReportOnce(folder + "/: " + why + where + " (pictures, sound and music are off)");
            return;
        }
    }
    if (missing) {
        CaseClash clash;
        MatchCase(path, &clash);
        if (!clash.names.empty()) {
            ReportOnce(path + ": " + NamesClash(clash.names) + " (" + Consequence(path) + ")");
            return;
        }
    }
    ReportOnce(path + ": " + reason + " (" + Consequence(path) + ")");
}

}  // namespace win32
