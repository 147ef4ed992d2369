// A shared library opened at its first use instead of with the program, and the functions
// of it that the program calls, forwarded by name.
#pragma once

#include <dlfcn.h>

#include <string>

#include "platform/win32/kernel/report.h"

namespace host {

// Opens soname once, globally (its own dependencies may be looked up by name), and says
// once on stderr what disables when it can't be opened. Thread-safe.
template <const char* soname, const char* disabled>
void* LazyLibrary() {
    static void* const handle = [] {
        void* h = ::dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
        if (!h) win32::ReportOnce(std::string(soname) + ": " + ::dlerror() + "; " + disabled);
        return h;
    }();
    return handle;
}

}  // namespace host

// Defines name with the signature its header declares: it calls the library's own, or
// gives failed when the library or the function is missing.
#define SORVANE_FORWARD(library, ret, name, params, args, failed)                                    \
    ret name params {                                                                                 \
        static const auto real = [] {                                                                 \
            void* h = library();                                                                      \
            return h ? reinterpret_cast<decltype(&name)>(::dlsym(h, #name)) : nullptr;                \
        }();                                                                                          \
        return real ? real args : failed;                                                             \
    }
