#pragma once

#include <map>
#include <string>

// A media type is its singular name; the empty text is no media type.
using MediaType = std::string;

inline constexpr const char* MediaTypeNone = "";
inline constexpr const char* MediaTypeMusic = "music";
inline constexpr const char* MediaTypeArtist = "artist";
inline constexpr const char* MediaTypeAlbum = "album";
inline constexpr const char* MediaTypeSong = "song";
inline constexpr const char* MediaTypeVideo = "video";
inline constexpr const char* MediaTypeVideoCollection = "set";
inline constexpr const char* MediaTypeMusicVideo = "musicvideo";
inline constexpr const char* MediaTypeMovie = "movie";
inline constexpr const char* MediaTypeTvShow = "tvshow";
inline constexpr const char* MediaTypeSeason = "season";
inline constexpr const char* MediaTypeEpisode = "episode";
// Library tags name items but are not in the media-type table.
inline constexpr const char* MediaTypeTag = "tag";

struct MediaTypeInfo
{
  MediaType mediaType;
  std::string plural;
};

// The media-type table, keyed by singular name. Names are compared
// lower-cased; where a name is taken, its singular and plural forms are one.
class MediaTypes
{
public:
  using Table = std::map<std::string, MediaTypeInfo>;

  // End() when the lower-cased text is no singular media type name.
  static Table::const_iterator FindMediaType(const std::string& text);
  static Table::const_iterator End();

  // Empty for an unknown type.
  static std::string GetPlural(const std::string& mediaType);
  // The singular form of a plural (or singular) name; empty when unknown.
  static MediaType ToMediaType(const std::string& name);
  // Both names denote the same known media type, in either form and case.
  static bool IsMediaType(const std::string& name, const std::string& mediaType);
  static bool Matches(const std::string& left, const std::string& right)
  {
    return IsMediaType(left, right);
  }
};

// The names under which callers know the table.
using CMediaTypeTable = MediaTypes;
using MediaTypeTable = MediaTypes;
using MediaTypeNames = MediaTypes;
