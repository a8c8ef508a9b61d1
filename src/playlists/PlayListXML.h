#pragma once

#include "playlists/PlayList.h"

#include <string>

namespace PLAYLIST
{

// The program's own list of internet streams (".pxml"), with language,
// category, remote channel and lock code per stream.
class CPlayListXML : public CPlayList
{
public:
  bool Load(const std::string& path) override;
  bool Save(const std::string& path) const override;
};

} // namespace PLAYLIST
