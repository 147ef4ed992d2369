// Gives back idle pages: those of the font files Qt has mapped, and the heap's free ones.
#pragma once

class QObject;

namespace qt {

// Drops this process's mappings of font-file pages (the files stay mapped; a page read
// again comes back from the page cache) and returns the heap's free pages to the kernel.
// Safe at any time, from any thread.
void ReleaseIdlePages();

// The same, once what is being shown now has had time to be painted (a few seconds), if
// context (a window, a box) still exists then.
void ReleaseIdlePagesSoon(QObject* context);

}  // namespace qt
