#pragma once

#include "core/ServiceStore.h"

#include <optional>
#include <string>

// Where the derived special-path roots come from. Called on any thread with
// no lock of the special paths held (the sources take locks of their own).
// Each slot answers nullopt while its owner is not there, and its roots then
// translate to the empty path (no location) rather than to a bare name; a
// special path among the answers is translated again.
struct SpecialPathServices
{
  // Filled by: settings (WireSettings).
  // A string setting ("subtitles.custompath", "audiocds.recordingpath",
  // "debug.screenshotpath"), once the settings have been initialised.
  CServiceSlot<std::optional<std::string>(const std::string& key)> getSettingString;
  // Filled by: profiles (WireProfiles).
  // The master profile's folder, and the current profile's database and
  // thumbnail folders.
  CServiceSlot<std::optional<std::string>()> getUserDataFolder;
  // Filled by: profiles (WireProfiles).
  CServiceSlot<std::optional<std::string>()> getDatabaseFolder;
  // Filled by: pictures/lib (WirePictures).
  // The master profile's thumbnails, which every profile shares until the
  // profiles manager exists.
  CServiceSlot<std::optional<std::string>()> getThumbnailsFolder;
  // Filled by: settings (WireSettings).
  // The "multipath://" locations of music and video playlists: the kind's
  // folder and "mixed" under "system.playlistspath".
  CServiceSlot<std::optional<std::string>()> getMusicPlaylistsLocation;
  // Filled by: settings (WireSettings).
  CServiceSlot<std::optional<std::string>()> getVideoPlaylistsLocation;
  // Filled by: application (WireApplication).
  // The folder of the loaded skin, which holds its media.
  CServiceSlot<std::optional<std::string>()> getMediaDir;
  // Filled by: settings (WireSettings).
  // Advanced settings: the log folder, once they have been initialised.
  CServiceSlot<std::optional<std::string>()> getLogFolder;
};
