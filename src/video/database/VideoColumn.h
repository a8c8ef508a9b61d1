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
  // bool, std::vector<std::string> or CDateTime.
  void* (*field)(CVideoInfoTag& tag);
};

namespace VideoColumns
{
extern const std::array<VideoColumn, 24> Movie;
extern const std::array<VideoColumn, 16> TvShow;
extern const std::array<VideoColumn, 21> Episode;
extern const std::array<VideoColumn, 15> MusicVideo;
} // namespace VideoColumns
