// The D3DX render context beyond its interface: what tests need to steer it.
#pragma once

#include "platform/win32/base.h"

namespace d3dx {

// While set to a failure code, every D3DXCreateContextEx returns that code and no
// context; S_OK (the start value) lets creation go on. For tests of start-up failures.
void SetContextCreationResult(HRESULT result);

}  // namespace d3dx
