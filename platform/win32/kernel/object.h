// The base of the kernel objects that CloseHandle closes: files and mutexes.
#pragma once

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
