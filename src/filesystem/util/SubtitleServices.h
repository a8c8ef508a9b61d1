#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

class CFileItem;

// What the external-subtitle search asks of subsystems built later, most of
// them not filled yet. Called on the searching thread with no lock held. Empty,
// their owners are not there: the network counts as down, the folder state
// is checked on every search, nothing is a playlist and SAMI files are not
// split. Settings come through UtilServices.
struct SubtitleServices
{
  // Waits for: the network layer.
  // Whether a network interface is up.
  CServiceSlot<bool()> isNetworkAvailable;
  // Waits for: the media settings.
  // The user subtitle folder's state (CUtil::SubtitleFolder*). Empty:
  // unchecked.
  CServiceSlot<int()> getSubtitleFolderState;
  // Waits for: the media settings.
  CServiceSlot<void(int state)> setSubtitleFolderState;
  // Filled by: playlists (WirePlaylists).
  // Whether the item is a playlist.
  CServiceSlot<bool(const CFileItem& item)> isPlaylist;
  // Filled by: player/subtitles (WireSubtitles).
  // The language class names a SAMI file declares, in order; false when it
  // cannot be opened.
  CServiceSlot<bool(const std::string& path, std::vector<std::string>& classNames)>
      readSamiLanguageClasses;
};
