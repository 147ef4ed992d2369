// COM start and stop: a count of initialisations, nothing more.
#include "platform/win32/com/com.h"

namespace {
int initializations = 0;
}

HRESULT CoInitialize(void*) { return initializations++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (initializations > 0) --initializations;
}

int win32::ComInitializations() { return initializations; }
