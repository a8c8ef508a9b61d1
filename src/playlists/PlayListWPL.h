#pragma once

#include "playlists/PlayList.h"

#include <iosfwd>
#include <string>

namespace PLAYLIST
{

// WPL playlists (a SMIL document).
class CPlayListWPL : public CPlayList
{
public:
  bool LoadData(std::istream& stream) override;
  using CPlayList::LoadData;
  bool Save(const std::string& path) const override;
};

} // namespace PLAYLIST
