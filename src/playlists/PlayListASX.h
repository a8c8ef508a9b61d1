#pragma once

#include "playlists/PlayList.h"

#include <iosfwd>
#include <string>

namespace PLAYLIST
{

// ASX playlists, in the XML form and in the older INI form.
class CPlayListASX : public CPlayList
{
public:
  // How deep "entryref" references are followed, as the player nests
  // playlists.
  static constexpr int MaxReferenceDepth = 5;

  bool Load(const std::string& path) override;
  bool LoadData(std::istream& stream) override;
  using CPlayList::LoadData;

protected:
  bool ReadIniForm(std::istream& stream);
};

} // namespace PLAYLIST
