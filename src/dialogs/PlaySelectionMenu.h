#pragma once

#include <string>

class CFileItem;
class CURL;

// Before a Blu-ray folder or disc image plays, lists the disc's playable
// titles in the select dialog and lets the user pick one.
class CPlaySelectionMenu
{
public:
  // True when playback should go on, with item possibly replaced by the
  // chosen title; false when the user aborted or a sub-folder failed.
  static bool ShowPlaySelection(CFileItem& item);
  // The menu over a folder of titles.
  static bool ShowPlaySelection(CFileItem& item, const std::string& directory);
};
