#pragma once

#include "core/ServiceStore.h"

class CAudioSettings;
class CBookmark;
class CFileItem;

// What saving a played item's state reaches of subsystems not built yet.
// Called on the thread that runs the save (a job worker, or the caller of
// a foreground save), with no lock held.
struct SaveFileStateServices
{
  // Filled by: application (WireApplication).
  // Stores the resume point or watched state of a upnp:// item on its
  // server while the client runs. Filled: true when the server took it.
  // Empty: false, so the state is kept in the local library.
  CServiceSlot<bool(const CFileItem& item, const CBookmark& bookmark, bool updatePlayCount)>
      saveUpnpFileState;
  // Filled by: application (WireApplication).
  // The song's play count + 1 and last played now. Filled: false when the
  // database cannot be opened. Empty: not called; the save logs that no
  // music library keeps it.
  CServiceSlot<bool(const CFileItem& item)> markSongPlayed;
  // Filled by: application (WireApplicationPVR).
  // The item's recording counted as watched once more (its back end told).
  CServiceSlot<void(const CFileItem& item)> incrementRecordingPlayCount;
  // Filled by: application (WireApplicationPVR).
  // The recording's last played position and resume point.
  CServiceSlot<void(const CFileItem& item, const CBookmark& bookmark)> setRecordingResumePoint;
  // Filled by: application (WireApplication).
  // Whether it is active and processing. Empty: false, no DSP state to save.
  CServiceSlot<bool()> isAudioDspProcessing;
  // Filled by: application (WireApplication).
  // Stores the item's DSP settings, or deletes them when they are the
  // defaults. Filled: false when its database cannot be opened.
  CServiceSlot<bool(const CFileItem& item, const CAudioSettings& settings, bool defaults)>
      saveAudioDspSettings;
};
