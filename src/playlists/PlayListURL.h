#pragma once

#include "playlists/PlayList.h"

#include <string>

namespace PLAYLIST
{

// Internet-shortcut files: the URL of one "[InternetShortcut]" section.
class CPlayListURL : public CPlayList
{
public:
  bool Load(const std::string& path) override;
};

} // namespace PLAYLIST
