#pragma once

#include "core/ServiceStore.h"

#include <string>

// What a videodb:// path says once its node chain is read: the node type of
// the path's last node and of its children (0 none), and the ids the chain
// carries, -1 where it names none.
struct VideoDbPathInfo
{
  int nodeType = 0;
  int childType = 0;
  // 1 movies, 2 tv shows, 3 music videos.
  int contentType = -1;
  int movieId = -1;
  int genreId = -1;
  int countryId = -1;
  int year = -1;
  int actorId = -1;
  int directorId = -1;
  int tvShowId = -1;
  int season = -1;
  int episodeId = -1;
  int studioId = -1;
  int musicVideoId = -1;
  int albumId = -1;
  int setId = -1;
  int tagId = -1;
};

// What the videodb:// URL asks of the library above the item model. Called
// on the parsing thread, no lock held.
struct VideoDbUrlServices
{
  // Filled by: video/database (WireVideoDatabase).
  // Reads a videodb:// path (legacy numeric paths translated first) into
  // its node types and ids. Empty: false, no path is understood.
  CServiceSlot<bool(const std::string& path, VideoDbPathInfo& info)> parsePath;
  // Filled by: playlists/smart (WireSmartPlaylists).
  // The type of the smart playlist a JSON text describes; false when the
  // text does not load. Empty: false.
  CServiceSlot<bool(const std::string& json, std::string& type)> smartPlaylistType;
};
