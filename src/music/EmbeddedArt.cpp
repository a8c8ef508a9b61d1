/*
 * Holds a picture's size and type, with or without its bytes; archiving covers the size and type
 * alone.
 */
#include "music/EmbeddedArt.h"

#include "core/Archive.h"

#include <cstring>

namespace MUSIC_INFO
{

EmbeddedArtInfo::EmbeddedArtInfo(size_t size, const std::string& mime)
{
  Set(size, mime);
}

void EmbeddedArtInfo::Set(size_t size, const std::string& mime)
{
  this->size = static_cast<uint32_t>(size);
  this->mime = mime;
}

void EmbeddedArtInfo::Clear()
{
  mime.clear();
  size = 0;
}

bool EmbeddedArtInfo::Matches(const EmbeddedArtInfo& right) const
{
  return size == right.size && mime == right.mime;
}

void EmbeddedArtInfo::Archive(CArchive& ar)
{
  if (ar.IsStoring())
  {
    ar << size;
    ar << mime;
  }
  else
  {
    ar >> size;
    ar >> mime;
  }
}

EmbeddedArt::EmbeddedArt(const uint8_t* data, size_t size, const std::string& mime)
{
  Set(data, size, mime);
}

// Copies the bytes, so the caller keeps its buffer. A size of 0 empties the vector and leaves the
// pointer unread, so it may then be null.
void EmbeddedArt::Set(const uint8_t* data, size_t size, const std::string& mime)
{
  EmbeddedArtInfo::Set(size, mime);
  this->data.resize(size);
  if (size > 0)
    std::memcpy(this->data.data(), data, size);
}

} // namespace MUSIC_INFO
