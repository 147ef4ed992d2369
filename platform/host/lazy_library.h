// A shared library opened at its first use instead of with the program, and the functions
// of it that the program calls, forwarded by name.
#pragma once

#include <string>

#include "platform/system/system.h"
#include "platform/system/report.h"

namespace host {

// Opens soname once, globally (its own dependencies may be looked up by name), and says
// once on stderr what disables when it can't be opened. Thread-safe.
template <const char* soname, const char* disabled>
void* LazyLibrary() {
    static void* const handle = [] {
        std::string error;
        void* h = sys::OpenLibrary(soname, &error);
        if (!h) sys::ReportOnce(std::string(soname) + ": " + error + "; " + disabled);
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
            return h ? reinterpret_cast<decltype(&name)>(sys::FindSymbol(h, #name)) : nullptr;         \
        }();                                                                                          \
        return real ? real args : failed;                                                             \
    }
