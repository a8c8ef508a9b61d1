#pragma once

#include "core/ServiceStore.h"

#include <string>

// What a musicdb:// path says once its node chain is read: the node type of
// the path's last node and of its children (0 none), and the ids the chain
// names, -1 where it names none.
struct MusicDbPathInfo
{
  int nodeType = 0;
  int childType = 0;
  int artistId = -1;
  int albumId = -1;
  int genreId = -1;
  int songId = -1;
  int year = -1;
};

// What the musicdb:// URL asks of the library above the item model. Called
// on the parsing thread, no lock held.
struct MusicDbUrlServices
{
  // Filled by: music/database (WireMusicDatabase).
  // Reads a musicdb:// path into its node types and ids. Empty: false, no
  // path is understood.
  CServiceSlot<bool(const std::string& path, MusicDbPathInfo& info)> parsePath;
  // Filled by: playlists/smart (WireSmartPlaylists).
  // The type of the smart playlist a JSON text describes; false when the
  // text does not load. Empty: false.
  CServiceSlot<bool(const std::string& json, std::string& type)> smartPlaylistType;
};
