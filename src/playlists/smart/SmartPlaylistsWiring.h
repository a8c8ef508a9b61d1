#pragma once

// The file-as-folder factory labels ".xsp" files with their stored names;
// party mode loads its smart playlist and draws music videos from the video
// library.
void WireSmartPlaylists();
