#pragma once

#include "core/ServiceStore.h"
#include "items/SortUtils.h"

#include <map>
#include <string>

class CFileItem;
class CVideoDatabase;
class CVideoInfoTag;

// What a smart playlist given as a listing option asks of the listing.
struct SmartPlaylistFilter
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

// What the video database asks of the subsystems above it. Called on the
// caller's thread, no lock held.
struct VideoDatabaseServices
{
  // Filled by: playlists/smart (WireSmartPlaylists).
  // Loads a smart playlist from its JSON text and gives its where clause
  // over this database with what it asks of the listing. Called with the
  // caller's open database. Empty: false, no playlist loads.
  CServiceSlot<bool(CVideoDatabase& db, const std::string& json, SmartPlaylistFilter& playlist)>
      loadSmartPlaylist;
  // Filled by: gui/windows/lib (WireWindowsLib).
  // Whether library listings run in locked mode: the master profile has a
  // lock and the master user is not logged in. Empty: false.
  CServiceSlot<bool()> isLibraryLocked;
  // Filled by: gui/windows/lib (WireWindowsLib).
  // Whether the folder lies in a video source the user may open in locked
  // mode. Empty: false.
  CServiceSlot<bool(const std::string& path)> isVideoPathUnlocked;
  // Filled by: addons/scrapers (WireScrapers).
  // Whether a scraper add-on of that id is installed and enabled. Empty:
  // false, so no folder has a usable scraper.
  CServiceSlot<bool(const std::string& addonId)> isScraperEnabled;
  // Filled by: gui/info (WireGuiInfo).
  // Sets one of its library-content flags: 2 movies, 4 tv shows, 5 music
  // videos, in the info manager's numbering. Any thread. Empty: nothing.
  CServiceSlot<void(int flag, bool value)> setLibraryFlag;
  // Filled by: video/jobs (WireVideoJobs).
  // Whether a scan or clean of the library runs, so that play-count
  // announcements say they belong to it. Any thread. Empty: false.
  CServiceSlot<bool()> isLibraryUpdating;
  // Filled by: rendering/gui (WireGuiRendering).
  // Texture manager: whether the skin has a texture of that name, for the
  // default icons of videodb:// folders. Empty: no, folders get no icon.
  CServiceSlot<bool(const std::string& name)> hasTexture;
  // Filled by: video/scanner (WireVideoScanner).
  // Texture cache: copies the cached form of an image to the destination
  // (the cached file's extension appended), keeping an existing file unless
  // overwrite, never through a link: the file written, "" for none. Empty:
  // "", no art is written.
  CServiceSlot<std::string(const std::string& image, const std::string& destination,
                           bool overwrite)>
      exportImage;
  // Filled by: video/scanner (WireVideoScanner).
  // Queues a toast of that type (3 error). Empty: none is shown.
  CServiceSlot<void(int type, const std::string& caption, const std::string& text,
                    unsigned int displayMs, bool withSound, unsigned int messageMs)>
      queueNotification;
  // Filled by: video/scanner (WireVideoScanner).
  // The OK dialog with a localized heading and a ready text, waiting for it.
  // Empty: false, not shown.
  CServiceSlot<bool(int heading, const std::string& text)> showOkDialog;
  // Filled by: video/scanner (WireVideoScanner).
  // The library import: a copy of the item at artPath collects the exported
  // art (applyToFolder, local art on, cast thumbnails from actorsFolder),
  // the item takes it and is stored as the scanner stores a scanned one,
  // marked as imported, below show when given. The new database id; -1 on
  // failure. Empty: -1, nothing is imported.
  CServiceSlot<long(CFileItem& item, const std::string& artPath, int content, bool applyToFolder,
                    bool videoFolder, bool useLocal, const std::string& actorsFolder,
                    const CVideoInfoTag* show)>
      importVideo;
  // Filled by: video/scanner (WireVideoScanner).
  // The season art found for the show's path (its season art types, local
  // files). Empty: none.
  CServiceSlot<void(const CVideoInfoTag& show,
                    std::map<int, std::map<std::string, std::string>>& seasonArt)>
      collectSeasonArt;
};
