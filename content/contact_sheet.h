// One PNG with every picture of the archive as the game shows it.
#pragma once

namespace content {

// Five columns by three rows of 300 by 300 cells, scaled by `scale`; false if it cannot be written.
bool WriteContactSheet(const char* path, double scale);

}  // namespace content

namespace content {

// For looking at the pictures one by one: NN.png as in the contact sheet, and for the figure
// and the visions NN-scene.png, composed over the night as the game shows them at rest.
bool WritePreviews(const char* folder);

}  // namespace content
