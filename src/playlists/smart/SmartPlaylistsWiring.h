#pragma once

// The file-as-folder factory labels ".xsp" files with their stored names;
// rules find the playlists they name and the library's filter nodes list as
// smart playlists; party mode loads its smart playlist and draws music
// videos from the video library.
void WireSmartPlaylists();
