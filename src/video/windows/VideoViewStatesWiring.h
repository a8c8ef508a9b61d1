#pragma once

// Registers the video view states with the view-state factory: the files,
// library and playlist windows and the four content listings.
void WireVideoViewStates();
