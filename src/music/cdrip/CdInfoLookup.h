#pragma once

#include <string>

namespace MUSIC_CDRIP
{
// Looks the disc in the default drive up on the CDDB server unless its
// answer is cached (requery: forget the cached answer first), letting the
// user choose among inexact matches. True when the disc then has CDDB
// information. Modal dialogs: the GUI thread, or one that may wait on it.
bool FindDiscInfo(bool requery);

// The server's error text as one line for a dialog: up to its first line
// break, control characters dropped.
std::string OneLine(const std::string& text);
} // namespace MUSIC_CDRIP
