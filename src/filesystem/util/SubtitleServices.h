#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

class CFileItem;
class CFileItemList;

// What the external-subtitle search asks of subsystems built later; most
// are not filled yet. Called on the searching thread with no lock held. Empty,
// their owners are not there: the network counts as down, the folder state
// is checked on every search, nothing is a playlist, SAMI files are not split
// and RAR archives cannot be searched. Settings come through UtilServices.
struct SubtitleServices
{
  // Nobody yet (the network will): whether a network interface is up.
  CServiceSlot<bool()> isNetworkAvailable;
  // Nobody yet (the media settings will): the user subtitle folder's state
  // (CUtil::SubtitleFolder*). Empty: unchecked.
  CServiceSlot<int()> getSubtitleFolderState;
  CServiceSlot<void(int state)> setSubtitleFolderState;
  // Nobody yet (the playlist loaders will): whether the item is a playlist.
  CServiceSlot<bool(const CFileItem& item)> isPlaylist;
  // Nobody yet (the player will): the language class names a SAMI file
  // declares, in order; false when it cannot be opened.
  CServiceSlot<bool(const std::string& path, std::vector<std::string>& classNames)>
      readSamiLanguageClasses;
  // The RAR manager (application/ServiceWiring.cpp): the file entries of
  // the archive (paths inside it); false on failure. Empty, a warning says
  // so.
  CServiceSlot<bool(CFileItemList& items, const std::string& archivePath, bool useMask,
                    const std::string& pathInArchive)>
      getFilesInRar;
};
