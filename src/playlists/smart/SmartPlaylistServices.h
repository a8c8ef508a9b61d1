#pragma once

#include "core/ServiceStore.h"

#include <string>

// What saved library queries ask of subsystems not built yet. Called on the
// thread that builds the query, no lock held.
struct SmartPlaylistServices
{
  // Waits for: the smart playlist directory.
  // The ".xsp" file among the music playlists (music types) or the video
  // playlists (other types) whose stored name equals name, ignoring case.
  // Empty: "", no such playlist.
  CServiceSlot<std::string(const std::string& name, const std::string& type)> getPlaylistByName;
};
