#pragma once

#include "core/ServiceStore.h"

#include <string>

class CFileItem;

namespace PLAYLIST
{
class CPlayList;
}

// What the file manager and system information windows ask of the
// application and of subsystems not built yet. GUI thread, under the GUI
// lock.
struct FileManagerServices
{
  // Filled by: application (WireApplication).
  // Starts a loaded playlist file as that playlist (0 music); false when
  // nothing started. Empty: false.
  CServiceSlot<bool(const std::string& name, const PLAYLIST::CPlayList& playlist, int playlistId)>
      startPlaylist;
  // Filled by: application (WireApplication).
  // The player the next PlayFile uses instead of the default one. Empty:
  // nothing, so the default player plays.
  CServiceSlot<void(int playerId)> setForcedNextPlayer;
  // Filled by: pictures/windows (WirePicturesWindows).
  // Shows the picture at path in the slideshow window (reset, the one item,
  // activated); false when there is no slideshow window. Empty: false.
  CServiceSlot<bool(const CFileItem& picture)> showPicture;
  // Filled by: pvr (WirePVR).
  // The PVR manager's state, read under its lock; 5 is started. Empty: 0,
  // not started.
  CServiceSlot<int()> getPvrManagerState;
};
