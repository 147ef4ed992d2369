// D3DX library start and stop: a count of starts, each matched by a stop.
#include "platform/d3dx/d3dx.h"
#include "platform/d3dx/library.h"

namespace {
unsigned starts = 0;
}

HRESULT D3DXInitialize() {
    ++starts;
    return S_OK;
}

// A stop with no start to match fails and changes nothing.
HRESULT D3DXUninitialize() {
    if (starts == 0) return E_FAIL;
    --starts;
    return S_OK;
}

unsigned d3dx::StartCount() { return starts; }
