// The start-up information dialog: its procedure, which fills every field with the
// machine's facts and decides whether the game may start.
#pragma once

#include "platform/win32/user.h"

INT_PTR CALLBACK InfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
