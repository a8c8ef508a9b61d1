#pragma once

// Fills the slots of lower libraries that the player core answers: the
// graphic context's news of a display-mode change reaches the video
// reference clock. Fills only; safe to call again.
void WirePlayerCore();
