#pragma once

#include "core/ServiceStore.h"

#include <string>

class CFileItemList;
class CVideoDatabase;
struct SortRequest;

// What saved library queries ask of subsystems not built yet. Called on the
// thread that builds the query, no lock held.
struct SmartPlaylistServices
{
  // Filled by: playlists/smart (WireSmartPlaylists).
  // The ".xsp" file among the music playlists (music types) or the video
  // playlists (other types) whose stored name equals name, ignoring case,
  // else whose file name is name. Empty: "", no such playlist.
  CServiceSlot<std::string(const std::string& name, const std::string& type)> getPlaylistByName;
  // Filled by: application (WireMusicLibraryLinks).
  // The items of a musicdb:// URL (its "xsp" or "filter" option included),
  // sorted and cut by sorting. Empty: false, the music library does not open
  // (a smart playlist's music part lists nothing).
  CServiceSlot<bool(const std::string& url, const SortRequest& sorting, CFileItemList& items)>
      getMusicItems;
  // Filled by: playlists/smart (WireSmartPlaylists).
  // The group folders (genres, years, actors...) of a videodb:// URL of an
  // open database, narrowed by its options. Empty: false, no folders.
  CServiceSlot<bool(CVideoDatabase& db, const std::string& url, const SortRequest& sorting,
                    CFileItemList& items)>
      getVideoGroups;
};
