#pragma once

#include "playlists/PlayList.h"

#include <iosfwd>
#include <string>

namespace PLAYLIST
{

// B4S playlists (the XML playlist of the WinampXML family).
class CPlayListB4S : public CPlayList
{
public:
  bool LoadData(std::istream& stream) override;
  using CPlayList::LoadData;
  bool Save(const std::string& path) const override;
};

} // namespace PLAYLIST
