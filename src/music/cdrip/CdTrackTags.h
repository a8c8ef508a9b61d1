#pragma once

#include <string>

namespace MUSIC_INFO
{
class CMusicInfoTag;
}

namespace MUSIC_CDRIP
{
// The tag of a "cdda://local/NN.cdda" track of the disc in the default
// drive: the disc's cached CDDB answer when CDDB information applies and
// one is cached, else its CD-Text. False (the tag keeping its url) when
// neither names the track.
bool LoadCdTrackTag(const std::string& path, MUSIC_INFO::CMusicInfoTag& tag);
} // namespace MUSIC_CDRIP
