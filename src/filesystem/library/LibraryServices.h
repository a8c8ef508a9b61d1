#pragma once

#include "core/ServiceStore.h"

#include <string>

class CFileItem;
class CFileItemList;
class TiXmlElement;

// What favourites and the library's node menus ask of the subsystems above
// them. Called on the listing thread with no lock held.
struct LibraryServices
{
  // Filled by: profiles (WireProfiles).
  // The current profile's folder of node files (its own, or the master
  // profile's). Empty: the master profile's.
  CServiceSlot<std::string()> getLibraryFolder{
      [] { return std::string("special://masterprofile/library/"); }};
  // Filled by: gui/info (WireGuiInfo).
  // A node's visibility condition. Empty: every condition holds (the directory
  // logs that once).
  CServiceSlot<bool(const std::string& condition)> evaluateCondition{
      [](const std::string&) { return true; }};
  // Filled by: rendering/gui (WireGuiRendering).
  // Texture manager: whether the skin has a texture of that name. Empty: no.
  CServiceSlot<bool(const std::string& name)> hasTexture;
  // Filled by: playlists/smart (WireSmartPlaylists).
  // Lists the smart playlist a filter node defines (its type, its name, its
  // definition) into items and sets the list property "path.db". Empty: false.
  CServiceSlot<bool(const TiXmlElement& node, const std::string& type, const std::string& name,
                    CFileItemList& items)>
      listFilterNode;
  // Filled by: playlists (WirePlaylists).
  // Whether an item is a playlist file. Empty: no.
  CServiceSlot<bool(const CFileItem& item)> isPlaylist;
};
