#pragma once

#include <memory>

class CCueSheet;
class CFileItem;
class CFileItemList;

// Cue sheets as the item model meets them: an item's embedded sheet, its
// tracks as items, a listing's .cue files.
namespace CueItems
{

std::shared_ptr<CCueSheet> EmbeddedCue(const CFileItem& item);
bool AddTracks(const CFileItem& item, const CCueSheet& cue, CFileItemList& tracks);
void ApplyCueSheets(CFileItemList& items);

} // namespace CueItems
