#pragma once

// Fills the slots the music tag loaders answer: the tags the audio-only
// player reads from the files it opens. Fills only; it creates no object, and
// a second call leaves the same tables.
void WireMusicTags();
