#pragma once

#include <array>

class CVideoInfoTag;

// One generic column (c00, c01, ...) of a media table: how its value is
// stored and which tag field holds it. The readers and the writers of the
// item details walk the same tables.
struct VideoColumn
{
  enum Kind : int
  {
    None = 0,
    Text = 1,
    Integer = 2,
    Real = 3,
    Flag = 4,
    // Stored unquoted, 0 as NULL.
    Count = 5,
    // Joined at the video item separator.
    TextList = 6,
    Date = 7,
    DateTime = 8,
  };

  Kind kind;
  // The tag field; its type follows the kind: std::string, int, float,
  // bool, std::vector<std::string> or CDateTime. Null for a field the tag
  // keeps out of line, which only `assign` fills.
  void* (*field)(CVideoInfoTag& tag);
  // The same field, read.
  const void* (*read)(const CVideoInfoTag& tag);
  // For an out-of-line Text or TextList field: takes the value (a
  // std::string or a std::vector<std::string>) through the tag's setter.
  void (*assign)(CVideoInfoTag& tag, void* value);
};

namespace VideoColumns
{
extern const std::array<VideoColumn, 24> Movie;
extern const std::array<VideoColumn, 16> TvShow;
extern const std::array<VideoColumn, 21> Episode;
extern const std::array<VideoColumn, 15> MusicVideo;
} // namespace VideoColumns
