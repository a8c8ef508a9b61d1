#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFileItem;
class CFileItemList;

// What party mode asks of the smart playlists and the libraries, all built
// above the play queue. GUI thread, no lock held. Each library call opens
// and closes its database; a false or negative answer is a failure.
struct PartyModeServices
{
  // (kind, library id): 1 a song, 2 a music video.
  using Ids = std::vector<std::pair<int, int>>;

  // Filled by: playlists/smart (WireSmartPlaylists).
  // Loads a smart playlist file and answers its type. Empty: false, so
  // party mode runs over a whole library, or refuses a chosen playlist.
  CServiceSlot<bool(const std::string& path, std::string& type)> loadSmartPlaylist;

  // Filled by: application (WireMusicLibraryLinks).
  // Whether the music library opens. Empty: false.
  CServiceSlot<bool()> openMusicLibrary;
  // Filled by: application (WireMusicLibraryLinks).
  // The condition of the smart playlist file over the songs. Empty: "".
  CServiceSlot<std::string(const std::string& path)> getMusicFilter;
  // Filled by: application (WireMusicLibraryLinks).
  // Appends (1, id) for each song matching the condition; the count, -1
  // when the library does not open. Empty: -1.
  CServiceSlot<int(const std::string& where, Ids& ids)> getSongIds{
      [](const std::string&, Ids&) { return -1; }};
  // Filled by: application (WireMusicLibraryLinks).
  // One random song matching the condition, with its id. Empty: false.
  CServiceSlot<bool(const std::string& where, std::shared_ptr<CFileItem>& item, int& id)>
      getRandomSong;
  // Filled by: application (WireMusicLibraryLinks).
  // The songs matching the condition as items. Empty: false.
  CServiceSlot<bool(const std::string& where, CFileItemList& items)> getSongsByWhere;
  // Filled by: application (WireMusicLibraryLinks).
  // Shows the music playlist window unless it is the active one. Empty:
  // nothing.
  CServiceSlot<void()> showMusicPlaylist;
  // Filled by: application (WireMusicLibraryLinks).
  // Sets the artist and album properties of a song item. Empty: nothing.
  CServiceSlot<void(CFileItem& item)> setSongProperties;

  // Filled by: playlists/smart (WireSmartPlaylists).
  // Whether the video library opens. Empty: false.
  CServiceSlot<bool()> openVideoLibrary;
  // Filled by: playlists/smart (WireSmartPlaylists).
  // The condition of the smart playlist file over the music videos.
  // Empty: "".
  CServiceSlot<std::string(const std::string& path)> getVideoFilter;
  // Filled by: playlists/smart (WireSmartPlaylists).
  // Appends (2, id) for each music video matching the condition; the count,
  // -1 when the library does not open. Empty: -1.
  CServiceSlot<int(const std::string& where, Ids& ids)> getMusicVideoIds{
      [](const std::string&, Ids&) { return -1; }};
  // Filled by: playlists/smart (WireSmartPlaylists).
  // One random music video matching the condition, with its id. Empty:
  // false.
  CServiceSlot<bool(const std::string& where, std::shared_ptr<CFileItem>& item, int& id)>
      getRandomMusicVideo;
  // Filled by: playlists/smart (WireSmartPlaylists).
  // The (kind, library id) of a song or music video item, as the ids above
  // name them; (0, -1) for any other item. Empty: (0, -1).
  CServiceSlot<std::pair<int, int>(const CFileItem& item)> getLibraryId{[](const CFileItem&) {
    return std::pair<int, int>{0, -1};
  }};
  // Filled by: playlists/smart (WireSmartPlaylists).
  // The music videos matching the condition as items. Empty: false.
  CServiceSlot<bool(const std::string& where, CFileItemList& items)> getMusicVideosByWhere;
};
