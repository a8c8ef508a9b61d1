#pragma once

#include "music/CueSheet.h"

#include <memory>
#include <string>
#include <unordered_map>

class CFileItem;

// Songs cut from one audio file by a cue sheet take their replay gain from
// it. One cache serves one listing on one thread, so each sheet is parsed
// once however many of its tracks are listed.
class CCueSheetCache
{
public:
  // The replay gain of the item's own cue track into its music tag; an
  // empty text or a sheet that does not parse leaves the tag as it is.
  void Load(const std::string& cueSheet, const std::shared_ptr<CFileItem>& item);

private:
  std::unordered_map<std::string, CCueSheet> m_sheets;
};
