#pragma once

#include "video/VideoInfoTag.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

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

#define VIDEO_FIELD(kind, member)                                                                  \
  VideoColumn                                                                                      \
  {                                                                                                \
    VideoColumn::kind, [](CVideoInfoTag& tag) -> void* { return &tag.member; },                    \
        [](const CVideoInfoTag& tag) -> const void* { return &tag.member; }, nullptr               \
  }

// A field kept out of line is filled through its setter, so an empty value
// makes no block.
#define VIDEO_RARE_TEXT(getter, setter)                                                            \
  VideoColumn                                                                                      \
  {                                                                                                \
    VideoColumn::Text, nullptr,                                                                    \
        [](const CVideoInfoTag& tag) -> const void* { return &tag.getter(); },                     \
        [](CVideoInfoTag& tag, void* value) {                                                      \
          tag.setter(std::move(*static_cast<std::string*>(value)));                                \
        }                                                                                          \
  }

#define VIDEO_PICTURE_TEXT(member, setter)                                                         \
  VideoColumn                                                                                      \
  {                                                                                                \
    VideoColumn::Text, nullptr,                                                                    \
        [](const CVideoInfoTag& tag) -> const void* { return &tag.GetPictureURL().member; },       \
        [](CVideoInfoTag& tag, void* value) {                                                      \
          tag.setter(std::move(*static_cast<std::string*>(value)));                                \
        }                                                                                          \
  }

// A show's, an episode's or a music video's field kept out of line: the row
// makes the tag's block for it.
#define VIDEO_SERIES_FIELD(kind, getter, editor)                                                   \
  VideoColumn                                                                                      \
  {                                                                                                \
    VideoColumn::kind, [](CVideoInfoTag& tag) -> void* { return &tag.editor(); },                  \
        [](const CVideoInfoTag& tag) -> const void* { return &tag.getter(); }, nullptr             \
  }

#define VIDEO_RARE_LIST(getter, editor)                                                            \
  VideoColumn                                                                                      \
  {                                                                                                \
    VideoColumn::TextList, nullptr,                                                                \
        [](const CVideoInfoTag& tag) -> const void* { return &tag.getter(); },                     \
        [](CVideoInfoTag& tag, void* value) {                                                      \
          tag.editor() = std::move(*static_cast<std::vector<std::string>*>(value));                \
        }                                                                                          \
  }

// Constant and seen by their readers, which unroll a fixed table into
// straight-line code.
namespace VideoColumns
{

inline constexpr std::array<VideoColumn, 24> Movie{{
    VIDEO_FIELD(Text, m_strTitle),
    VIDEO_FIELD(Text, m_strPlot),
    VIDEO_FIELD(Text, m_strPlotOutline),
    VIDEO_FIELD(Text, m_strTagLine),
    VIDEO_FIELD(Text, m_strVotes),
    VIDEO_FIELD(Real, m_fRating),
    VIDEO_FIELD(TextList, m_writingCredits),
    VIDEO_FIELD(Integer, m_iYear),
    VIDEO_PICTURE_TEXT(m_xml, SetPictureXml),
    VIDEO_FIELD(Text, m_strIMDBNumber),
    VIDEO_FIELD(Text, m_strSortTitle),
    VIDEO_FIELD(Integer, m_duration),
    VIDEO_FIELD(Text, m_strMPAARating),
    VIDEO_FIELD(Integer, m_iTop250),
    VIDEO_FIELD(TextList, m_genre),
    VIDEO_FIELD(TextList, m_director),
    VIDEO_FIELD(Text, m_strOriginalTitle),
    VIDEO_PICTURE_TEXT(m_title, SetPictureTitle),
    VIDEO_FIELD(TextList, m_studio),
    VIDEO_FIELD(Text, m_strTrailer),
    VIDEO_FIELD(Text, m_fanart.m_xml),
    VIDEO_FIELD(TextList, m_country),
    VIDEO_FIELD(Text, m_basePath),
    VIDEO_FIELD(Integer, m_parentPathID),
}};

inline constexpr std::array<VideoColumn, 16> TvShow{{
    VIDEO_FIELD(Text, m_strTitle),
    VIDEO_FIELD(Text, m_strPlot),
    VIDEO_RARE_TEXT(GetStatus, SetStatusUntrimmed),
    VIDEO_FIELD(Text, m_strVotes),
    VIDEO_FIELD(Real, m_fRating),
    VIDEO_SERIES_FIELD(Date, GetPremiered, EditPremiered),
    VIDEO_PICTURE_TEXT(m_xml, SetPictureXml),
    VIDEO_PICTURE_TEXT(m_title, SetPictureTitle),
    VIDEO_FIELD(TextList, m_genre),
    VIDEO_FIELD(Text, m_strOriginalTitle),
    VIDEO_RARE_TEXT(GetEpisodeGuide, SetEpisodeGuideUntrimmed),
    VIDEO_FIELD(Text, m_fanart.m_xml),
    VIDEO_FIELD(Text, m_strIMDBNumber),
    VIDEO_FIELD(Text, m_strMPAARating),
    VIDEO_FIELD(TextList, m_studio),
    VIDEO_FIELD(Text, m_strSortTitle),
}};

inline constexpr std::array<VideoColumn, 21> Episode{{
    VIDEO_FIELD(Text, m_strTitle),
    VIDEO_FIELD(Text, m_strPlot),
    VIDEO_FIELD(Text, m_strVotes),
    VIDEO_FIELD(Real, m_fRating),
    VIDEO_FIELD(TextList, m_writingCredits),
    VIDEO_SERIES_FIELD(Date, GetFirstAired, EditFirstAired),
    VIDEO_PICTURE_TEXT(m_xml, SetPictureXml),
    VIDEO_PICTURE_TEXT(m_title, SetPictureTitle),
    VIDEO_FIELD(Count, m_playCount),
    VIDEO_FIELD(Integer, m_duration),
    VIDEO_FIELD(TextList, m_director),
    VIDEO_RARE_TEXT(GetProductionCode, SetProductionCodeUntrimmed),
    VIDEO_SERIES_FIELD(Integer, GetSeason, EditSeason),
    VIDEO_SERIES_FIELD(Integer, GetEpisode, EditEpisode),
    VIDEO_FIELD(Text, m_strOriginalTitle),
    VIDEO_SERIES_FIELD(Integer, GetSpecialSortSeason, EditSpecialSortSeason),
    VIDEO_SERIES_FIELD(Integer, GetSpecialSortEpisode, EditSpecialSortEpisode),
    VIDEO_SERIES_FIELD(Integer, GetBookmarkId, EditBookmarkId),
    VIDEO_FIELD(Text, m_basePath),
    VIDEO_FIELD(Integer, m_parentPathID),
    VIDEO_RARE_TEXT(GetUniqueId, SetUniqueIdUntrimmed),
}};

inline constexpr std::array<VideoColumn, 15> MusicVideo{{
    VIDEO_FIELD(Text, m_strTitle),
    VIDEO_PICTURE_TEXT(m_xml, SetPictureXml),
    VIDEO_PICTURE_TEXT(m_title, SetPictureTitle),
    VIDEO_FIELD(Count, m_playCount),
    VIDEO_FIELD(Integer, m_duration),
    VIDEO_FIELD(TextList, m_director),
    VIDEO_FIELD(TextList, m_studio),
    VIDEO_FIELD(Integer, m_iYear),
    VIDEO_FIELD(Text, m_strPlot),
    VIDEO_RARE_TEXT(GetAlbum, SetAlbumUntrimmed),
    VIDEO_RARE_LIST(GetArtist, EditArtist),
    VIDEO_FIELD(TextList, m_genre),
    VIDEO_SERIES_FIELD(Integer, GetTrack, EditTrack),
    VIDEO_FIELD(Text, m_basePath),
    VIDEO_FIELD(Integer, m_parentPathID),
}};

} // namespace VideoColumns

#undef VIDEO_FIELD
#undef VIDEO_RARE_TEXT
#undef VIDEO_PICTURE_TEXT
#undef VIDEO_SERIES_FIELD
#undef VIDEO_RARE_LIST
