#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

class CFileItem;

// What the external-subtitle search asks of subsystems built later. Called on the searching thread
// with no lock held. Empty, their owners are not there: the network counts as down, the folder
// state is checked on every search, nothing is a playlist and SAMI files are not split. Settings
// come through UtilServices.
struct SubtitleServices
{
  // Filled by: filesystem/util (WireFileSystemUtil).
  // Whether the network object lists an interface; false before it exists.
  CServiceSlot<bool()> isNetworkAvailable;
  // Filled by: settings (WireSettings).
  // The user subtitle folder's state (CUtil::SubtitleFolder*), kept by the
  // media settings for the run. Empty: unchecked.
  CServiceSlot<int()> getSubtitleFolderState;
  // Filled by: settings (WireSettings).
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
