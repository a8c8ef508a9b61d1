#pragma once

#include "music/tags/IMusicInfoTagLoader.h"

#include <cstddef>
#include <string>

namespace MUSIC_INFO
{

// Reads the tags of most audio files through TagLib, over the file layer.
class CTagLoaderTagLib : public IMusicInfoTagLoader
{
public:
  // Embedded pictures above this are not copied: a tag may claim any size.
  static constexpr size_t MaxEmbeddedArtBytes = 16 * 1024 * 1024;

  bool Load(const std::string& fileName, CMusicInfoTag& tag, EmbeddedArt* art = nullptr) override;
  // fallbackFileExtension: the type to read a file whose name has no
  // extension as (a stream's type).
  bool Load(const std::string& fileName, CMusicInfoTag& tag,
            const std::string& fallbackFileExtension, EmbeddedArt* art = nullptr);
};

} // namespace MUSIC_INFO
