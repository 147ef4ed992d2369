// LoadPicture: a plain BMP file, or one entry of a TPX archive, as a DIB-section bitmap.
#pragma once

#include "platform/win32/base.h"

// The caller owns the bitmap and deletes it with DeleteObject; null when there is none.
HBITMAP LoadPicture(const char* path, DWORD entry);
