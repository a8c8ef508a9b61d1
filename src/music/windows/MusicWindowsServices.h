#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

class CFileItem;
namespace ADDON
{
class CScraper;
}
namespace PLAYLIST
{
class CPlayList;
}

// What the music windows reach of the application and of the dialogs not
// built yet. GUI thread, under the GUI lock.
struct MusicWindowsServices
{
  // Filled by: application (WireMusicScans).
  // A music scan or clean-up runs. Empty: no.
  CServiceSlot<bool()> isMusicScanning;
  // Filled by: application (WireMusicScans).
  // Starts a scan of path ("" every library path) with scan flags (0 the
  // defaults); nothing while one runs. Empty: nothing scans.
  CServiceSlot<void(const std::string& path, bool userInitiated, int flags)> startMusicScan;
  // Filled by: application (WireMusicScans).
  // Asks the running scan to stop, not waiting. Empty: nothing.
  CServiceSlot<void()> stopMusicScan;
  // Filled by: application (WireMusicScans).
  // Downloads album (artists false) or artist information for the library
  // nodes below path on the scanner's thread, its progress shown; refresh
  // forgets earlier look-ups. Empty: nothing is fetched.
  CServiceSlot<void(const std::string& path, bool refresh, bool artists)> startInfoFetch;

  // Filled by: application (WireMusicWindows).
  // The play speed (1 normal). Empty: 1.
  CServiceSlot<float()> getPlaySpeed{[] { return 1.0f; }};
  // Filled by: application (WireMusicWindows).
  // The player can record what plays, and does. Empty: no.
  CServiceSlot<bool()> canRecord;
  // Filled by: application (WireMusicWindows).
  CServiceSlot<bool()> isRecording;
  // Filled by: application (WireMusicWindows).
  // Starts or stops recording. Empty: nothing.
  CServiceSlot<void(bool on)> record;
  // Filled by: application (WireMusicWindows).
  // Makes the list the playlist's and starts it; true when it plays.
  // Empty: false, nothing plays.
  CServiceSlot<bool(const std::string& name, const PLAYLIST::CPlayList& list, int playlist)>
      processAndStartPlaylist;
  // Filled by: application (WireMusicWindows).
  // The player core the next play uses (0 the usual choice). Empty: nothing.
  CServiceSlot<void(int playerCoreId)> setForcedNextPlayer;

  // Filled by: music/cdrip (WireCdRip).
  // The default drive holds an audio disc that can be ripped. Empty: no.
  CServiceSlot<bool()> canRipCd;
  // Filled by: music/cdrip (WireCdRip).
  // Queues every track of that disc for ripping. Empty: nothing.
  CServiceSlot<bool()> ripCd;

  // Filled by: music/windows (WireMusicInfoDialogs).
  // The album, artist or song information of the item. Empty: nothing
  // shown.
  CServiceSlot<void(const CFileItem& item)> showInfo;
  // Filled by: music/windows (WireMusicInfoDialogs).
  // Lets the user choose the scraper and its settings for a library node
  // of content (3 albums, 4 artists); true when confirmed, the scraper then
  // the user's (null for none). Empty: false, nothing changed.
  CServiceSlot<bool(std::shared_ptr<ADDON::CScraper>& scraper, int content)> showContentSettings;
};
