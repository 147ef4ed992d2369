// The multimedia clock: the host's clock, as every other clock of the program.
#include "platform/host/host.h"
#include "platform/win32/winmm/winmm.h"

DWORD timeGetTime() { return host::Current().NowMs(); }
