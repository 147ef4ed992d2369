// Named mutexes as the system's named locks, which last as long as the process: a handle's
// mutex goes on existing as long as the handle, and handles are never closed.
#include <cstdio>
#include <deque>
#include <string>

#include "platform/system/system.h"
#include "platform/win32/kernel/kernel.h"

namespace {

struct MutexRecord {
    bool owned;
};

// Handles are never closed; their records live here for the life of the process.
std::deque<MutexRecord> records;

HANDLE NewHandle(bool owned) {
    records.push_back({owned});
    return &records.back();
}

// A lock that can't be had must not let every start run: it is reported, once, and the
// name counts as taken, as by another instance.
HANDLE Unavailable(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "sorvane: cannot take the single-instance lock %s: %s; not starting\n", what.c_str(),
                 why.c_str());
    std::fflush(stderr);
    SetLastError(ERROR_ALREADY_EXISTS);
    return NewHandle(false);
}

}  // namespace

HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL initialOwner, LPCSTR name) {
    // An unnamed mutex can never already exist.
    if (!name || !*name) {
        SetLastError(ERROR_SUCCESS);
        return NewHandle(initialOwner != FALSE);
    }
    const sys::NamedLock lock = sys::TakeNamedLock(name);
    switch (lock.state) {
    case sys::NamedLock::State::Taken:
        SetLastError(ERROR_SUCCESS);
        return NewHandle(initialOwner != FALSE);
    case sys::NamedLock::State::HeldElsewhere:
        SetLastError(ERROR_ALREADY_EXISTS);
        return NewHandle(false);
    case sys::NamedLock::State::Unavailable:
        break;
    }
    return Unavailable(lock.where, lock.why);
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
