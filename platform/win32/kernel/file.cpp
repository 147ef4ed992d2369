// Kernel files over POSIX descriptors, and the handle table CloseHandle consults.
#include "platform/win32/kernel/kernel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <unordered_set>

#include "platform/win32/kernel/data_file.h"
#include "platform/win32/kernel/object.h"
#include "platform/win32/kernel/paths.h"
#include "platform/win32/kernel/report.h"

namespace win32 {
namespace {

std::unordered_set<KernelObject*>& LiveObjects() {
    // Built on first use, so an object created during another file's static initialisation finds
    // it ready.
    static std::unordered_set<KernelObject*> live;
    return live;
}

class File final : public KernelObject {
public:
    // Takes ownership of the descriptor, which the destructor closes.
    explicit File(int fd) : fd_(fd) {}
    ~File() override { ::close(fd_); }
    int Descriptor() const { return fd_; }
    std::int64_t position = 0;

    // Reads at the position through a read-ahead buffer: the archive reader asks for 4 and
    // 1024 bytes at a time. After a move the buffer takes in only a page, as walking over
    // entries reads 8 bytes and moves on; reading on from there takes in all of it.
    DWORD Read(std::uint8_t* out, DWORD count) {
        DWORD total = 0;
        while (total < count) {
            // The buffer holds the file's bytes from bufferAt_ up to, not including, bufferAt_ +
            // bufferFill_. Position is compared afresh on each pass, so SetFilePointer can change
            // it without touching the buffer, and a move that stays inside costs no system call.
            if (position >= bufferAt_ && position < bufferAt_ + bufferFill_) {
                std::int64_t offset = position - bufferAt_;
                DWORD take = DWORD(std::min<std::int64_t>(count - total, bufferFill_ - offset));
                std::memcpy(out + total, buffer_ + offset, take);
                total += take;
                position += take;
                continue;
            }
            // Position at the buffer's end means reading on. A new file has 0 == 0 + 0, so its
            // first read asks for 16384 bytes. A move from there to 50000 asks for 4096; once
            // those are used up, position is 54096, the buffer's end, and the next read asks for
            // 16384 again.
            const std::size_t ahead = position == bufferAt_ + bufferFill_ ? sizeof(buffer_) : kAfterMove;
            ssize_t got;
            do {
                got = ::pread(fd_, buffer_, ahead, off_t(position));
            } while (got < 0 && errno == EINTR);
            // At the end of the file the loop stops with what was already copied, so the count may
            // be short or 0.
            if (got <= 0) break;
            bufferAt_ = position;
            bufferFill_ = got;
        }
        return total;
    }

private:
    static constexpr std::size_t kAfterMove = 4096;
    int fd_;
    std::uint8_t buffer_[16384];
    std::int64_t bufferAt_ = 0, bufferFill_ = 0;
};

File* FileOf(HANDLE handle) {
    auto* object = static_cast<KernelObject*>(handle);
    // The pointer is looked up by value before anything dereferences it: dynamic_cast reads the
    // object, so it must come after the set has shown that the object still exists.
    if (!handle || handle == INVALID_HANDLE_VALUE || !LiveObjects().count(object)) return nullptr;
    return dynamic_cast<File*>(object);
}

}  // namespace

KernelObject::KernelObject() { LiveObjects().insert(this); }
// Removing the object here makes a second CloseHandle on the same handle fail the lookup instead
// of deleting twice.
KernelObject::~KernelObject() { LiveObjects().erase(this); }

}  // namespace win32

using win32::File;

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD creation, DWORD, HANDLE) {
    if (!path || access != GENERIC_READ || creation != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string hostPath = win32::HostPath(path);
    std::string reason;
    int fd = win32::OpenDataFile(hostPath, reason);
    if (fd < 0) {
        // errno still holds what OpenDataFile left, so it is read before the report, which may
        // change it. A folder gives EISDIR and so ERROR_ACCESS_DENIED.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        win32::ReportUnusable(hostPath, reason);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    auto* file = new File(fd);
    // Converted to the base before becoming a handle, because FileOf and CloseHandle cast the
    // handle back to exactly that type.
    return static_cast<win32::KernelObject*>(file);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD count, DWORD* read, OVERLAPPED*) {
    if (read) *read = 0;
    File* file = win32::FileOf(handle);
    // A null buffer is accepted when count is 0.
    if (!file || (!buffer && count)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD total = file->Read(static_cast<std::uint8_t*>(buffer), count);
    if (read) *read = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method) {
    File* file = win32::FileOf(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high half, the two make one signed 64-bit distance. The low half goes through
    // uint32_t so that its sign can't spread into the high one: high -1 and low -8 give
    // 0xFFFFFFFFFFFFFFF8, which is -8. Without it, distance is sign-extended.
    std::int64_t move = distanceHigh ? std::int64_t((std::uint64_t(std::uint32_t(*distanceHigh)) << 32) |
                                                    std::uint32_t(distance))
                                     : std::int64_t(distance);
    std::int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = file->position;
    } else if (method == FILE_END) {
        struct stat info {};
        if (::fstat(file->Descriptor(), &info) != 0) return INVALID_SET_FILE_POINTER;
        base = info.st_size;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    std::int64_t target = base + move;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Without distanceHigh only 32 bits can be returned, and 0xFFFFFFFF is the failure value, so
    // 0xFFFFFFFE is the farthest position allowed.
    if (!distanceHigh && target > std::int64_t(0xFFFFFFFE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Stored only after every check, so a failed call leaves the position alone. A target past the
    // end is accepted.
    file->position = target;
    if (distanceHigh) *distanceHigh = LONG(std::uint64_t(target) >> 32);
    // With distanceHigh, a valid low half can equal the failure value: 0x1FFFFFFFF returns
    // 0xFFFFFFFF with high 1. The cleared error lets the caller tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return DWORD(std::uint64_t(target));
}

BOOL CloseHandle(HANDLE handle) {
    auto* object = static_cast<win32::KernelObject*>(handle);
    if (!handle || handle == INVALID_HANDLE_VALUE || !win32::LiveObjects().count(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The virtual destructor closes a File's descriptor, then the base takes the object out of the
    // live set.
    delete object;
    return TRUE;
}
