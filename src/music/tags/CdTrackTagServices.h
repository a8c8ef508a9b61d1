#pragma once

#include "core/ServiceStore.h"

#include <string>

namespace MUSIC_INFO
{
class CMusicInfoTag;
}

// What the tag loaders ask of the audio-CD support above them: the tags of
// the disc in the drive come from its CDDB answer or its CD-Text. Any
// thread.
struct CdTrackTagServices
{
  // Filled by: music/cdrip (WireCdRip).
  // The tag of a "cdda://local/NN.cdda" track; false when nothing names it.
  // Empty: false, the track keeps its number as its label.
  CServiceSlot<bool(const std::string& path, MUSIC_INFO::CMusicInfoTag& tag)> loadCdTrack;
};
