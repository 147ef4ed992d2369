// The program's icon for the desktop: the crescent over the hills drawn at each theme size.
#pragma once

namespace content {

// The sizes a desktop's icon theme asks for, smallest first.
extern const int kIconSizes[7];

// Writes FOLDER/hicolor/NxN/apps/sorvane.png for every size; false if one cannot be written.
bool WriteIcons(const char* folder);

}  // namespace content
