// Reading inputs and replacing outputs safely, over POSIX calls that report errno.
#include "tools/tpx/tpx_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace tpx {
namespace {

// Reads whole files into memory and replaces output files in one step. ReadInput also returns the
// file's device and inode, which the caller collects and gives to CheckOutput before WriteOutput
// runs. Failures come back as a sentence with the system's reason, so errno has to be read or
// saved before another call can change it.
constexpr std::size_t kLargestFile = std::size_t(1) << 30;

std::string Reason() { return std::strerror(errno); }

// The folder of path ("." for a bare name) and its last part.
void Split(const std::string& path, std::string& folder, std::string& name) {
    std::size_t slash = path.rfind('/');
    // "a/b" gives "a" and "b"; "/b" keeps the root as its folder instead of an empty string.
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// The temporary file being written, removed if a signal ends the program before the
// rename: only async-signal-safe calls touch it.
char pendingTemporary[PATH_MAX + 16];
volatile sig_atomic_t pending = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemovePendingAndEnd(int signal) {
    if (pending) ::unlink(pendingTemporary);
    // The default action then ends the program as the signal would have.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Catches the signals that end a program while a temporary file exists.
class PendingTemporary {
public:
    explicit PendingTemporary(const std::string& path) {
        std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
        struct sigaction action {};
        action.sa_handler = RemovePendingAndEnd;
        sigemptyset(&action.sa_mask);
        for (int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], nullptr, &old_[i]);
            // A signal ignored by whoever started the tool stays ignored.
            if (old_[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
        }
    }
    void Arm() { pending = 1; }
    ~PendingTemporary() {
        pending = 0;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &old_[i], nullptr);
    }

private:
    struct sigaction old_[std::size(kEndingSignals)];
};

}  // namespace

bool ReadInput(const std::string& path, Bytes& out, FileId& id, std::string& error) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the type test below then
    // refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = "cannot read " + path + ": " + Reason();
        return false;
    }
    struct stat info {};
    // Asking the open descriptor, not the path, ties the checks and the identity to the very file
    // being read.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        error = "cannot read " + path + ": " + Reason();
    } else if (!S_ISREG(info.st_mode)) {
        error = "cannot read " + path + ": " + (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
        ok = false;
    } else if (std::uint64_t(info.st_size) > kLargestFile) {
        error = "cannot read " + path + ": larger than 1 GiB";
        ok = false;
    }
    if (ok) {
        id = {info.st_dev, info.st_ino};
        out.resize(std::size_t(info.st_size));
        std::size_t done = 0;
        while (ok && done < out.size()) {
            ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read " + path + ": " + Reason();
                ok = false;
            }
            // If the file ends before its reported size, this is no error: the resize below keeps
            // the bytes that were read.
            if (n <= 0) break;
            done += std::size_t(n);
        }
        out.resize(done);
    }
    ::close(fd);
    return ok;
}

std::string CheckOutput(const std::string& path, const std::vector<FileId>& inputs) {
    struct stat info {};
    // A new file: its folder is checked on writing. A symbolic link is replaced, never
    // written through, so where it points does not matter.
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return "";
    for (const FileId& input : inputs)
        if (input.device == info.st_dev && input.inode == info.st_ino)
            return "will not write " + path + ": it is the same file as an input";
    if (!S_ISREG(info.st_mode))
        return "will not write " + path + ": " + (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return "";
}

bool WriteOutput(const std::string& path, const std::uint8_t* bytes, std::size_t size, std::string& error) {
    std::string folder, name;
    Split(path, folder, name);
    std::string temporary = folder + "/." + name + ".XXXXXX";
    if (temporary.size() > PATH_MAX) {
        error = "cannot write " + path + ": " + std::strerror(ENAMETOOLONG);
        return false;
    }
    PendingTemporary guard(temporary);
    guard.Arm();  // mkstemp writes the name in place before it creates the file
    int fd = ::mkstemp(pendingTemporary);
    temporary = pendingTemporary;
    if (fd < 0) {
        error = "cannot write " + path + ": " + Reason();
        return false;
    }
    // A regular OUT keeps its owner where the user may give it (otherwise the file is the
    // user's) and its mode; a new file, or one replacing a link, gets the usual mode.
    struct stat old {};
    const bool replacing = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = replacing ? old.st_mode & 07777 : 0666 & ~mask;
    if (replacing && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        (void)::fchown(fd, uid_t(-1), old.st_gid);  // the group alone, when it is one of the user's
        mode &= ~mode_t(S_ISUID | S_ISGID);  // such bits belong to the old owner
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes, size) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = "cannot write " + path + ": " + std::strerror(saved);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace tpx
