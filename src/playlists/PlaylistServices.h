#pragma once

#include "core/ServiceStore.h"

#include <string>

class CFileItem;

// What the playlist formats ask of the media libraries, whose music and video
// tags an item cannot hold yet. Any thread, no lock held.
struct PlaylistServices
{
  // Filled by: music (WireMusic).
  // Gives the item a music tag (when it has none) whose duration is seconds.
  // Empty: the duration is dropped.
  CServiceSlot<void(CFileItem& item, int seconds)> setMusicDuration;
  // Filled by: music (WireMusic).
  // The duration in seconds of the item's music tag; 0 without one. Empty: 0.
  CServiceSlot<int(const CFileItem& item)> getMusicDuration;
  // Filled by: music (WireMusic).
  // Marks the item's music tag loaded with the title (a track of an image
  // file). Empty: nothing.
  CServiceSlot<void(CFileItem& item, const std::string& title)> setMusicTitleLoaded;
  // Filled by: music (WireMusic).
  // The file URL held in the music tag of a music-library item. Empty: ""
  // (the item's own path is written).
  CServiceSlot<std::string(const CFileItem& item)> getMusicFileUrl;
  // Filled by: video (WireVideo).
  // Gives a video item an empty video tag when it has none. Empty: nothing.
  CServiceSlot<void(CFileItem& item)> ensureVideoTag;
  // Filled by: video (WireVideo).
  // The file path held in the video tag of a video-library item. Empty: ""
  // (the item keeps its path).
  CServiceSlot<std::string(const CFileItem& item)> getVideoFilePath;
};
