#pragma once

#include "music/tags/IMusicInfoTagLoader.h"

#include <memory>

class CFileItem;

namespace MUSIC_INFO
{

// Every reader of music tags from files goes through here.
class CMusicInfoTagLoaderFactory
{
public:
  // None for internet streams and for files no loader reads.
  static std::unique_ptr<IMusicInfoTagLoader> CreateLoader(const CFileItem& item);
};

} // namespace MUSIC_INFO
