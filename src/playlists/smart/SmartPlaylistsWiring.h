#pragma once

// The file-as-folder factory labels ".xsp" files with their stored names.
void WireSmartPlaylists();
