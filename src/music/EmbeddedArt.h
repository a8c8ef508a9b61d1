#pragma once

#include "core/IArchivable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace MUSIC_INFO
{

// The size and type of the picture a music file carries.
class EmbeddedArtInfo : public IArchivable
{
public:
  EmbeddedArtInfo() = default;
  EmbeddedArtInfo(size_t size, const std::string& mime);
  void Set(size_t size, const std::string& mime);
  void Clear();
  bool Empty() const { return size == 0; }
  bool Matches(const EmbeddedArtInfo& right) const;
  void Archive(CArchive& ar) override;

  uint32_t size = 0;
  std::string mime;
};

// The picture itself, as a tag reader copies it out of the file.
class EmbeddedArt : public EmbeddedArtInfo
{
public:
  EmbeddedArt() = default;
  EmbeddedArt(const uint8_t* data, size_t size, const std::string& mime);
  void Set(const uint8_t* data, size_t size, const std::string& mime);

  std::vector<uint8_t> data;
};

} // namespace MUSIC_INFO
