// COM start and stop: a count of initialisations.
#include "platform/win32/com/com.h"

namespace {
int initializations = 0;
}

HRESULT CoInitialize(void*) {
    if (initializations++ > 0) return S_FALSE;
    return S_OK;
}

void CoUninitialize() {
    if (initializations > 0) --initializations;
}

int win32::ComInitializations() { return initializations; }
