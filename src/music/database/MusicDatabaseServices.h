#pragma once

#include "core/ServiceStore.h"
#include "items/SortUtils.h"

#include <string>

class CMusicDatabase;

// What a smart playlist given as a music listing option asks of the listing.
struct MusicPlaylistFilter
{
  std::string type;
  std::string group;
  bool groupMixed = false;
  std::string where;
  // 0 none.
  unsigned int limit = 0;
  SortBy order = SortByNone;
  SortOrder direction = SortOrderNone;
};

// What the music database asks of the music library above it.
struct MusicDatabaseServices
{
  // Filled by: application (WireMusicScans).
  // The application's music scanner: whether it is scanning folders or
  // fetching album or artist information now; announcements made meanwhile
  // say they are part of that work. Called on the thread that writes the
  // library, no lock held. Empty: false, no scanner runs.
  CServiceSlot<bool()> isScannerRunning{[] { return false; }};
  // Filled by: playlists/smart (WireSmartPlaylists).
  // Loads a smart playlist from its JSON text and gives its where clause
  // over this database with what it asks of the listing. Called with the
  // caller's open database, no lock held. Empty: false, no playlist loads.
  CServiceSlot<bool(CMusicDatabase& db, const std::string& json, MusicPlaylistFilter& playlist)>
      loadSmartPlaylist;
  // Filled by: application (WireMusicLibraryLinks).
  // Sets one of the GUI info manager's library-content flags (0: the music
  // library has songs). Called after each committed write, any thread.
  // Empty: nothing.
  CServiceSlot<void(int flag, bool value)> setLibraryFlag;
  // Filled by: music/scanner (WireMusicScanner).
  // The clean-up's progress dialog: opens it with heading 700 and lines 318
  // and 330; false when there is no dialog. Called on the cleaning thread,
  // no lock held. Empty: false.
  CServiceSlot<bool()> openCleanupProgress;
  // Filled by: music/scanner (WireMusicScanner).
  // A finished clean-up stage: line 1 and the percentage, one frame
  // rendered when called on the GUI thread. Empty: nothing.
  CServiceSlot<void(int line, int percentage)> stepCleanupProgress;
  // Filled by: music/scanner (WireMusicScanner).
  // Closes the clean-up's dialog. Empty: nothing.
  CServiceSlot<void()> closeCleanupProgress;
  // Filled by: application (WireMusicLibraryLinks).
  // Texture manager: whether the skin has a texture of that name, for the
  // default icons of musicdb:// folders. Any thread. Empty: no, folders get
  // no icon.
  CServiceSlot<bool(const std::string& name)> hasTexture;
  // Filled by: music/scanner (WireMusicScanner).
  // Texture cache: copies the cached form of an image to exactly that
  // file, replacing it. Caller's thread. Empty: false, no image written.
  CServiceSlot<bool(const std::string& image, const std::string& destination)> exportImage;
  // Filled by: music/scanner (WireMusicScanner).
  // Queues a toast of that type (3 error). Any thread. Empty: none.
  CServiceSlot<void(int type, const std::string& caption, const std::string& text,
                    unsigned int displayMs, bool withSound, unsigned int messageMs)>
      queueNotification;
  // Filled by: music/scanner (WireMusicScanner).
  // The OK dialog with a localized heading and a ready text, waiting for
  // it. Empty: not shown.
  CServiceSlot<void(int heading, const std::string& text)> showOkDialog;
  // Filled by: music/scanner (WireMusicScanner).
  // Sets the GUI info manager's library-content answers back to unknown,
  // after an import changed the library. Any thread. Empty: nothing.
  CServiceSlot<void()> resetLibraryBools;
};
