// Gives back the pages of the font files Qt has mapped, once the text that needed them is drawn.
#pragma once

namespace qt {

// Drops this process's mappings of font-file pages (the files stay mapped; a page read
// again comes back from the page cache). Safe at any time, from any thread.
void ReleaseFontPages();

}  // namespace qt
