// Shared libraries through the dynamic loader.
#include <dlfcn.h>

#include "platform/system/system.h"

// Opens libraries with their symbols bound at once and visible to later loads, and finds symbols
// in one handle or, for kLoaded, in the global scope.
sys::Library sys::OpenLibrary(const char* soname, std::string* error) {
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
    if (!library && error) {
        const char* why = ::dlerror();
        *error = why ? why : "cannot be opened";
    }
    return library;
}

void* sys::FindSymbol(Library library, const char* name) {
    return ::dlsym(library == kLoaded ? RTLD_DEFAULT : library, name);
}
