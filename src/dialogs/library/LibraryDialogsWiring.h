#pragma once

// Answers the media windows' smart playlist and filter entries with the
// editor and filter dialogs, which the application registers with the
// window manager; an entry answers "not edited" while its window is not.
void WireLibraryDialogs();
