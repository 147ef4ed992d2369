// Named mutexes as advisory locks on files of the user's session. The lock belongs to
// the open file, which is never closed: the kernel drops it when the process ends,
// however it ends.
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/kernel/kernel.h"

namespace {

struct MutexRecord {
    int fd;
    bool owned;
};

// Handles are never closed; their records live here for the life of the process.
std::deque<MutexRecord> records;

HANDLE NewHandle(int fd, bool owned) {
    records.push_back({fd, owned});
    return &records.back();
}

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

}  // namespace

HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL initialOwner, LPCSTR name) {
    // An unnamed mutex can never already exist.
    if (!name || !*name) {
        SetLastError(ERROR_SUCCESS);
        return NewHandle(-1, initialOwner != FALSE);
    }
    std::string dir = LockDirectory();
    if (dir.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string path = dir + "/" + LockFileName(name);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Locks of one open file exclude every other open file, in this process too, so a
    // second creation here finds the mutex existing just as another process would.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        DWORD error = errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED;
        if (error == ERROR_ACCESS_DENIED) {
            close(fd);
            SetLastError(error);
            return nullptr;
        }
        SetLastError(error);
        return NewHandle(fd, false);
    }
    SetLastError(ERROR_SUCCESS);
    return NewHandle(fd, initialOwner != FALSE);
}

// Gives up ownership only; the mutex goes on existing as long as its handle.
BOOL ReleaseMutex(HANDLE mutex) {
    auto* m = static_cast<MutexRecord*>(mutex);
    if (!m || !m->owned) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    m->owned = false;
    return TRUE;
}
