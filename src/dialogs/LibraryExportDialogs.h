#pragma once

#include <string>

// What the video and music libraries' exports ask and tell: the form of
// the export, the folder of a single file, and where it went. GUI thread.
namespace LIBRARY_EXPORT
{

// One file (the default, the safe answer) or separate files beside the
// media; false when the question was cancelled.
bool AskSingleFile(int heading, int question, bool& singleFile);

// The folder a single-file export goes to, browsed from the user's home
// folder; false when the browser was cancelled.
bool BrowseFolder(std::string& folder);

// Tells where the export went: `shown` (the file, or the folder that holds
// it) once the file is there, else that nothing could be written to the
// folder `shown` is in. A path in the user's home folder shows as "~/...".
void TellWritten(int heading, const std::string& file, const std::string& shown);

// Tells that the export went to the files beside the media.
void TellWrittenBesideMedia(int heading);

} // namespace LIBRARY_EXPORT
