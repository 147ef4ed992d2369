// The D3DX library's start count.
#pragma once

namespace d3dx {

// How many D3DXInitialize calls are not yet matched by D3DXUninitialize.
unsigned StartCount();

}  // namespace d3dx
