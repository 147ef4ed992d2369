// COM: start and stop, and object creation from the class registry.
#pragma once

#include "platform/win32/base.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;

HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Creates an object of a registered class and asks it for iid.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);

namespace win32 {
// How many CoInitialize calls are not yet matched by CoUninitialize.
int ComInitializations();
// Which start of COM is running: 1 for the first, 0 while it is not initialised.
int ComSession();
}  // namespace win32
