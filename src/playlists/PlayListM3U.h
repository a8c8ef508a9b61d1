#pragma once

#include "playlists/PlayList.h"

#include <map>
#include <string>

namespace PLAYLIST
{

// M3U and STRM playlists; also picks the variant of an HTTP live-streaming
// master playlist that fits a bandwidth.
class CPlayListM3U : public CPlayList
{
public:
  bool Load(const std::string& path) override;
  bool Save(const std::string& path) const override;

  // The URL of the variant to open for a limit in kbit/s; the given URL when
  // nothing fits or the master cannot be read.
  static std::string ChooseVariantByBandwidth(const std::string& url, unsigned int limitKbps);
  // The attributes of an "#EXT-X-STREAM-INF" line.
  static std::map<std::string, std::string> ParseStreamInfoLine(const std::string& line);
};

} // namespace PLAYLIST
