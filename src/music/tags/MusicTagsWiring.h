#pragma once

// Fills the slots the music tag loaders answer: an item's tag read from its
// file, and the replay gain the audio-only player reads from the files it
// opens. Fills only; it creates no object, and a second call leaves the same
// tables.
void WireMusicTags();
