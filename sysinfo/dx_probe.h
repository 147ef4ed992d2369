// The DirectX generation probe: which generation of DirectX the system offers.
#pragma once

#include "platform/win32/base.h"

// The generation as major (bits 8 to 15) and minor (bits 0 to 7): 0, 0x100, 0x200, 0x300,
// 0x500, 0x600, 0x601, 0x700, 0x800 or 0x801. Every library it loads is freed and every
// object it makes released before it returns; each failing test writes one debug line.
DWORD ProbeDirectXVersion();
