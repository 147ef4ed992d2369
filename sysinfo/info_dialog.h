// The start-up information dialog: its procedure, which fills every field with the
// machine's facts and decides whether the game may start.
#pragma once

#include "platform/win32/user/user.h"

INT_PTR CALLBACK InfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The DirectX field's text for a generation code; " DirectX Unkown" for a code that
// names none.
const char* DirectXVersionText(DWORD code);
