#pragma once

#include "playlists/PlayList.h"

#include <iosfwd>

namespace PLAYLIST
{

// RAM files: the first line is the one stream.
class CPlayListRAM : public CPlayList
{
public:
  bool LoadData(std::istream& stream) override;
  using CPlayList::LoadData;
};

} // namespace PLAYLIST
