#pragma once

#include "music/tags/IMusicInfoTagLoader.h"

namespace MUSIC_INFO
{

// Matroska audio and DSD stream files: the container's metadata through
// FFmpeg, read over the file layer.
class CMusicInfoTagLoaderFFmpeg : public IMusicInfoTagLoader
{
public:
  bool Load(const std::string& fileName, CMusicInfoTag& tag, EmbeddedArt* art = nullptr) override;
};

} // namespace MUSIC_INFO
