#pragma once

// Fills the slots the ripper and the CD information look-up answer: the
// cdda:// listing's look-up and the music windows' rip button. Fills only;
// safe to call again.
void WireCdRip();
