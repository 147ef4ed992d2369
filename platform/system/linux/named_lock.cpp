// Named locks as advisory locks on files of the user's session. The lock belongs to the
// open file, which is never closed: the kernel drops it when the process ends, however it
// ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/system/system.h"

namespace {

// A directory only this user can write to, that is no symlink.
bool PrivateDirectory(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string LockDirectory() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat st;
        if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) return runtime;
    }
    std::string fallback = "/tmp/sorvane-" + std::to_string(geteuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return PrivateDirectory(fallback) ? fallback : std::string();
}

// Names may hold any character but a backslash on the original platform; here a slash
// can't be part of a file name either.
std::string LockFileName(const char* name) {
    std::string file = "sorvane-mutex-";
    for (const char* p = name; *p; ++p) file += (*p == '/' || *p == '\\') ? '_' : *p;
    return file + ".lock";
}

std::string KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

// Replacing a stale entry is done only under a lock on the folder itself, taken by every
// start that replaces one: a start seeing a FIFO, then preempted before it takes it away,
// would otherwise take away the lock file another start has just made in its place, and
// both would run. The entry is looked at again under that lock; nobody removes a regular
// file, so one found there is left alone.
class FolderLock {
public:
    explicit FolderLock(const std::string& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Another start holds it for a few system calls, but a stopped process or another
    // program may hold it longer: waits up to ten seconds, then gives up.
    bool Take(std::string* why) {
        if (fd_ < 0) {
            *why = std::string("its folder can't be opened: ") + std::strerror(errno);
            return false;
        }
        for (int waited = 0; flock(fd_, LOCK_EX | LOCK_NB) != 0; waited += 10) {
            if (errno != EWOULDBLOCK) {
                *why = std::string("its folder can't be locked: ") + std::strerror(errno);
                return false;
            }
            if (waited >= 10000) {
                *why = "its folder stays locked by another process";
                return false;
            }
            usleep(10 * 1000);
        }
        return true;
    }

private:
    int fd_;
};

// Takes away what is at path if it is a stale entry of another kind: ours, in our private
// folder, a link (dangling or not), an empty directory, a FIFO. True when the way is clear
// or a regular file has come in the meantime; false with *why set when it can't be.
bool ClearStaleEntry(const std::string& dir, const std::string& path, std::string* why) {
    FolderLock folder(dir);
    if (!folder.Take(why)) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        *why = std::strerror(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    const std::string kind = KindOf(st.st_mode);
    if (st.st_uid != geteuid()) {
        *why = kind + " of another user is in its place";
        return false;
    }
    if (!PrivateDirectory(dir)) {
        *why = kind + " is in its place, in a folder others can write to";
        return false;
    }
    if ((S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) != 0) {
        *why = kind + " is in its place: " + std::strerror(errno);
        return false;
    }
    return true;
}

// Opens the lock file, never through a link and never truncating it, clearing a stale
// entry at its place first. -1 with *why set when it can't be had.
int OpenLockFile(const std::string& dir, const std::string& path, std::string* why) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // Other starts may be clearing and creating at the same time; a few turns settle it.
    int regularRefusals = 0;
    for (int turn = 0; turn < 8; ++turn) {
        int fd = open(path.c_str(), kFlags | O_CREAT, 0600);
        struct stat st;
        if (fd >= 0) {
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
            close(fd);
        } else if (int error = errno; lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // A regular file that can't be opened says why, unless it has only just come
            // in the place of something else.
            if (++regularRefusals == 2) {
                *why = std::strerror(error);
                return -1;
            }
            continue;
        }
        if (!ClearStaleEntry(dir, path, why)) return -1;
    }
    *why = "what is in its place keeps changing";
    return -1;
}

}  // namespace

sys::NamedLock sys::TakeNamedLock(const std::string& name) {
    NamedLock lock;
    const std::string dir = LockDirectory();
    if (dir.empty()) {
        lock.where = LockFileName(name.c_str());
        lock.why = "neither $XDG_RUNTIME_DIR nor /tmp/sorvane-" + std::to_string(geteuid()) +
                   " is a private folder of ours";
        return lock;
    }
    lock.where = dir + "/" + LockFileName(name.c_str());
    const int fd = OpenLockFile(dir, lock.where, &lock.why);
    if (fd < 0) return lock;
    // Locks of one open file exclude every other open file, in this process too, so a
    // second call here finds the lock held just as another process would.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            lock.why = std::strerror(errno);
            close(fd);
            return lock;
        }
        // Kept open like a taken one: the caller's handle stands for it.
        lock.state = NamedLock::State::HeldElsewhere;
        return lock;
    }
    lock.state = NamedLock::State::Taken;
    return lock;
}
