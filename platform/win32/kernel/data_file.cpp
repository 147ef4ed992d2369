// Data files over POSIX: case-insensitive names, no blocking opens, regular files only.
#include "platform/win32/kernel/data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/win32/kernel/report.h"

namespace win32 {
namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The entries of folder named like name whatever the case, sorted.
std::vector<std::string> MatchesInFolder(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    while (dirent* entry = ::readdir(dir))
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) found.push_back(entry->d_name);
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

std::string SizeText(std::size_t bytes) {
    if (bytes % (std::size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string MatchCase(const std::string& hostPath, CaseClash* clash) {
    if (clash) *clash = CaseClash{};
    if (hostPath.empty() || Exists(hostPath)) return hostPath;
    bool absolute = hostPath[0] == '/';
    std::string out;  // the parts resolved so far, without a trailing slash
    std::size_t at = 0;
    while (at < hostPath.size()) {
        std::size_t slash = hostPath.find('/', at);
        if (slash == std::string::npos) slash = hostPath.size();
        std::string part = hostPath.substr(at, slash - at);
        at = slash + 1;
        if (part.empty()) continue;
        std::string lead = out.empty() ? (absolute ? "/" : "") : out + "/";
        if (!Exists(lead + part)) {
            const std::string folder = out.empty() ? (absolute ? "/" : ".") : out;
            std::vector<std::string> matches = MatchesInFolder(folder, part);
            if (matches.size() != 1) {
                if (clash && matches.size() > 1) *clash = CaseClash{out, matches};
                return hostPath;
            }
            part = matches[0];
        }
        out = lead + part;
    }
    return out;
}

namespace {

int OpenReadOnly(const std::string& path) {
    // Non-blocking, so that a FIFO with no writer can't hold the open; regular files read
    // the same either way.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// OpenDataFile, and the file's size when it opened.
int OpenRegular(const std::string& hostPath, std::string& reason, off_t& size) {
    // The name as written is the usual case: the folders are searched only when it fails.
    int fd = OpenReadOnly(hostPath);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        const int error = errno;
        const std::string path = MatchCase(hostPath);
        if (path != hostPath)
            fd = OpenReadOnly(path);
        else
            errno = error;
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        reason = error == EISDIR ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        errno = error;
        return -1;
    }
    size = info.st_size;
    // O_NONBLOCK is left on: reads of a regular file ignore it, and each picture opens the
    // archive twice.
    return fd;
}

}  // namespace

int OpenDataFile(const std::string& hostPath, std::string& reason) {
    off_t size = 0;
    return OpenRegular(hostPath, reason, size);
}

bool ReadDataFile(const std::string& hostPath, std::size_t limit, std::vector<unsigned char>& out,
                  std::string& reason, const char* lead) {
    out.clear();
    off_t size = 0;
    int fd = OpenRegular(hostPath, reason, size);
    if (fd < 0) return false;
    bool ok = true;
    if (lead) {
        // A file that does not begin so is not of the kind asked for: nothing to say of it.
        const std::size_t n = std::strlen(lead);
        std::string first(n, '\0');
        ok = ::pread(fd, first.data(), n, 0) == ssize_t(n) && first == lead;
        if (!ok) reason.clear();
    }
    if (ok && std::uint64_t(size) > limit) {
        reason = "larger than " + SizeText(limit);
        ok = false;
    }
    if (ok) {
        out.resize(std::size_t(size));
        std::size_t filled = 0;
        while (filled < out.size()) {
            ssize_t got = ::read(fd, out.data() + filled, out.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                reason = std::strerror(errno);
                ok = false;
                break;
            }
            if (got == 0) break;  // shortened while being read: what is there is the file
            filled += std::size_t(got);
        }
        out.resize(filled);
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

bool NameEndsWith(const std::string& name, const char* tail) {
    std::size_t n = std::strlen(tail);
    return name.size() >= n && ::strcasecmp(name.c_str() + name.size() - n, tail) == 0;
}

int OpenReported(const std::string& hostPath) {
    std::string reason;
    int fd = OpenDataFile(hostPath, reason);
    if (fd < 0) ReportUnusable(hostPath, reason);
    return fd;
}

bool ReadReported(const std::string& hostPath, std::size_t limit, std::vector<unsigned char>& out,
                  const char* lead) {
    std::string reason;
    bool ok = ReadDataFile(hostPath, limit, out, reason, lead);
    if (!ok && !reason.empty()) ReportUnusable(hostPath, reason);
    return ok;
}

}  // namespace win32
