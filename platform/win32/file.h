// Kernel files and memory blocks: open for reading, read, move the file pointer, close;
// fixed global memory blocks. Paths are written with backslashes and mapped to the host.
#pragma once

#include "platform/win32/base.h"

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t(0));

// Opens an existing file for reading only (GENERIC_READ, OPEN_EXISTING); anything else
// is refused with INVALID_HANDLE_VALUE and ERROR_INVALID_PARAMETER. A missing file gives
// INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND; a folder, FIFO or device is refused at
// once with ERROR_ACCESS_DENIED. Names match whatever their letter case. What can't be
// opened is said once on stderr, and so is a ".tpx" archive that gave no picture.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                   DWORD attributes, HANDLE templateFile);
// Reads up to count bytes at the file pointer; *read is what was read (0 at the end).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped);
// Moves the pointer by a signed distance (high part null) or a 64-bit one. A move before
// the start, or past 4 GiB without a high part, fails with INVALID_SET_FILE_POINTER;
// a move past the end succeeds. Returns the low 32 bits of the new position.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// Closes a handle this layer handed out; FALSE with ERROR_INVALID_HANDLE otherwise.
BOOL CloseHandle(HANDLE handle);

using HGLOBAL = void*;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_ZEROINIT = 0x0040;
// A fixed block (its handle is its address); null when it can't be had. Blocks larger
// than 1 GiB are refused: nothing in the program needs one, and on a host that
// over-commits memory a huge block would only fail later, when it is touched.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null on success, the block when it was not one of ours.
HGLOBAL GlobalFree(HGLOBAL block);

namespace win32 {

// Kernel objects that CloseHandle closes derive from this and register themselves.
class KernelObject {
public:
    KernelObject();
    virtual ~KernelObject();
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
};

}  // namespace win32
