// COM start and stop: a count of initialisations, and which start of COM it is.
#include "platform/win32/com/com.h"

namespace {
int initializations = 0;
int sessions = 0;
}

HRESULT CoInitialize(void*) {
    if (initializations++ > 0) return S_FALSE;
    ++sessions;
    return S_OK;
}

void CoUninitialize() {
    if (initializations > 0) --initializations;
}

int win32::ComInitializations() { return initializations; }

int win32::ComSession() { return initializations > 0 ? sessions : 0; }
