#pragma once

#include "core/ServiceStore.h"

#include <map>
#include <memory>
#include <string>

class CArchive;
class CCueSheet;
class CFileItem;
class CFileItemList;
class CVariant;
enum Field : int;
using SortItem = std::map<Field, CVariant>;
namespace MUSIC_INFO
{
class CMusicInfoTag;
}

// The music tag's class comes with the music library, above the item model:
// an item makes, copies, stores and sorts its tag through this table. Any
// thread, no lock of the item held.
struct MusicTagServices
{
  // Filled by: music (WireMusic).
  // A new, empty tag. Empty: null, so the item carries no tag.
  CServiceSlot<std::shared_ptr<MUSIC_INFO::CMusicInfoTag>()> create;
  // Filled by: music (WireMusic).
  // A deep copy of the tag. Empty: null, the copy carries no tag.
  CServiceSlot<std::shared_ptr<MUSIC_INFO::CMusicInfoTag>(const MUSIC_INFO::CMusicInfoTag& tag)>
      copy;
  // Filled by: music (WireMusic).
  // Stores the tag into, or loads it from, the archive; a load that fails
  // leaves the tag cleared. Empty: false and nothing read or written.
  CServiceSlot<bool(MUSIC_INFO::CMusicInfoTag& tag, CArchive& ar)> archive;
  // Filled by: music (WireMusic).
  // The tag's value of the field, when it has one. Empty: nothing added.
  CServiceSlot<void(const MUSIC_INFO::CMusicInfoTag& tag, SortItem& sortable, Field field)>
      toSortable;
  // Filled by: music/tags (WireMusicTags).
  // Fills the item's music tag from its file through the tag loader
  // factory unless the tag is loaded already; whether it is loaded then. Called on the caller's
  // thread (the GUI thread for the playing item), no lock of the item held. Empty: false, the tag
  // stays as it is.
  CServiceSlot<bool(CFileItem& item)> load;

  // Filled by: music (WireMusic).
  // The cue sheet the item's music tag embeds, its tracks pointing at the
  // item's file; null when it has none. Empty: null.
  CServiceSlot<std::shared_ptr<CCueSheet>(const CFileItem& item)> embeddedCue;
  // Filled by: music (WireMusic).
  // Appends one item per track of the sheet that lies in the item's file;
  // whether any was added. Empty: false, nothing added.
  CServiceSlot<bool(const CFileItem& item, const CCueSheet& cue, CFileItemList& tracks)> cueTracks;
  // Filled by: music (WireMusic).
  // The listing's .cue files read through the file layer and attached to
  // the audio files they name; the cue entries leave the listing. Called on
  // the listing's thread. Empty: the listing stays as it is.
  CServiceSlot<void(CFileItemList& items)> applyCueSheets;
  // Filled by: music (WireMusic).
  // Appends the text of a label-mask code that reads the music tag ('N'
  // track, 'S' disc, 'A' artist, 'T' title, 'B' album, 'G' genre, 'Y' year,
  // 'D' duration) to text; nothing for another code or no value. Empty:
  // nothing appended.
  CServiceSlot<void(const MUSIC_INFO::CMusicInfoTag& tag, char code, std::string& text)>
      labelContent;
};
