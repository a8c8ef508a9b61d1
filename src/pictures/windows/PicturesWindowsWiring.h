#pragma once

// The pictures window's view state for the factory, and the info manager's
// picture labels and slideshow states answered from the slideshow.
void WirePicturesWindows();
