#pragma once

#include "music/tags/IMusicInfoTagLoader.h"

namespace MUSIC_INFO
{

// Shorten files carry no tag: the file is known, nothing is loaded.
class CMusicInfoTagLoaderSHN : public IMusicInfoTagLoader
{
public:
  bool Load(const std::string& fileName, CMusicInfoTag& tag, EmbeddedArt* art = nullptr) override;
};

// Songs of the music library, read from its database by their musicdb://
// path.
class CMusicInfoTagLoaderDatabase : public IMusicInfoTagLoader
{
public:
  bool Load(const std::string& fileName, CMusicInfoTag& tag, EmbeddedArt* art = nullptr) override;
};

} // namespace MUSIC_INFO
