#pragma once

#include <string>

namespace MUSIC_INFO
{

class CMusicInfoTag;
class EmbeddedArt;

// Reads the tag of one file. Loaders keep no state between calls.
class IMusicInfoTagLoader
{
public:
  virtual ~IMusicInfoTagLoader() = default;
  // art, when given, receives the picture embedded in the file.
  virtual bool Load(const std::string& fileName, CMusicInfoTag& tag,
                    EmbeddedArt* art = nullptr) = 0;
};

} // namespace MUSIC_INFO
