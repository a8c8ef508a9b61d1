#pragma once

// Fills the slots the music library answers: the item model's music tags,
// the playlists' and the play queue's questions about them, what the
// audio-only player shows of a song. Fills only; it creates no object, and a
// second call leaves the same tables.
void WireMusic();
