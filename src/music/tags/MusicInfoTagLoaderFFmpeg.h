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
  // The length FFmpeg finds in the file, in whole seconds (rounded); 0 when
  // it cannot open the file or finds none. For the files whose tags give
  // none.
  static int ReadDuration(const std::string& fileName);
};

} // namespace MUSIC_INFO
