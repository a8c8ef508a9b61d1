#pragma once

// Fills the slots of the lower tables that the playlist loader factory
// answers (whether an item is a playlist, for subtitles and the library's
// menus). Creates nothing; may be called again and leaves the same tables.
void WirePlaylists();
