#pragma once

#include "core/ServiceStore.h"
#include "items/MediaSource.h"

#include <optional>
#include <string>
#include <vector>

// What the virtual top level and the sources protocol ask of the subsystems
// above them. Called on the listing thread (often the GUI thread) with no
// lock held.
struct SourcesDirectoryServices
{
  // Filled by: platform/win32 (WirePlatform).
  // Media manager: the removable drives, as sources. Empty: none.
  CServiceSlot<std::vector<CMediaSource>()> getRemovableDrives;
  // Filled by: platform/win32 (WirePlatform).
  // Media manager: whether the machine has an optical drive. Empty: no.
  CServiceSlot<bool()> hasOpticalDrive;
  // Filled by: platform/win32 (WirePlatform).
  // Media manager: whether the disc in the drive of the path is an audio CD
  // (its disc information says its first track holds no data file system).
  // Empty: no disc information, so no.
  CServiceSlot<bool(const std::string& devicePath)> isAudioDisc;
  // Filled by: platform/win32 (WirePlatform).
  // Media manager: the disc's label and unique id ("" when unknown), and
  // the path of the mounted disc. Empty: "".
  CServiceSlot<std::string(const std::string& devicePath)> getDiskLabel;
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<std::string(const std::string& devicePath)> getDiskUniqueId;
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<std::string()> getDiscPath;
  // Filled by: settings (WireSettings).
  // Source settings: the sources of a type ("video", "music", "pictures",
  // "files", "programs" and their aliases). Empty: an unknown type.
  CServiceSlot<std::optional<std::vector<CMediaSource>>(const std::string& type)> getSources;
  // Filled by: rendering/gui (WireGuiRendering).
  // Texture manager: whether the skin has a texture of that name. Empty: no.
  CServiceSlot<bool(const std::string& name)> hasTexture;
  // Filled by: profiles (WireProfiles).
  // The master profile's lock mode (0: no lock). Empty: 0.
  CServiceSlot<int()> getMasterLockMode;
};
