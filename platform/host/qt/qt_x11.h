// What the Qt host asks of the X server itself, where Qt has no answer of its own. Every
// function does nothing (or answers 0) when the application is not on X11.
#pragma once

class QWidget;

namespace qt {

// True when the application's X connection has failed: the server is gone.
bool X11ConnectionBroken();
// Bits per pixel of the server's pixmap format for a depth (32 for the depth 24 of an
// ordinary display); 0 when unknown.
int X11BitsPerPixel(int depth);
// Leaves the window's title empty: Qt would put the application's name in an empty one.
// Creates the native window if it has none yet.
void X11ClearTitle(QWidget* window);

}  // namespace qt
