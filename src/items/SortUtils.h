#pragma once

#include "core/ISortable.h"
#include "items/Field.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using DatabaseResults = std::vector<SortItem>;
using SortItems = std::vector<std::shared_ptr<SortItem>>;

enum SortOrder : int
{
  SortOrderNone = 0,
  SortOrderAscending = 1,
  SortOrderDescending = 2,
};

// Bit set.
enum SortAttribute : int
{
  SortAttributeNone = 0,
  SortAttributeIgnoreArticle = 1,
  SortAttributeIgnoreFolders = 2,
};

// The value of FieldSortSpecial.
enum SortSpecial : int
{
  SortSpecialNone = 0,
  SortSpecialOnTop = 1,
  SortSpecialOnBottom = 2,
};

// The numbers are stored in view states and skins.
enum SortBy : int
{
  SortByNone = 0,
  SortByLabel,
  SortByDate,
  SortBySize,
  SortByFile,
  SortByPath,
  SortByDriveType,
  SortByTitle,
  SortByTrack,
  SortByTime,
  SortByArtist,
  SortByArtistYear,
  SortByAlbum,
  SortByAlbumType,
  SortByGenre,
  SortByCountry,
  SortByYear,
  SortByRating,
  SortByUserRating,
  SortByVotes,
  SortByTop250,
  SortByProgramCount,
  SortByPlaylist,
  SortByEpisode,
  SortBySeason,
  SortByTotalEpisodes,
  SortByWatchedEpisodes,
  SortByTvShowStatus,
  SortByTvShowTitle,
  SortBySortTitle,
  SortByProductionCode,
  SortByMpaa,
  SortByVideoResolution,
  SortByVideoCodec,
  SortByVideoAspectRatio,
  SortByAudioChannels,
  SortByAudioCodec,
  SortByAudioLanguage,
  SortBySubtitleLanguage,
  SortByStudio,
  SortByDateAdded,
  SortByLastPlayed,
  SortByPlaycount,
  SortByListeners,
  SortByBitrate,
  SortByRandom,
  SortByChannel,
  SortByChannelNumber,
  SortByDateTaken,
};

static_assert(SortByUserRating == 18 && SortByDateTaken == 48, "sort numbers are stored");

// The sort-method ids of views, skins and stored view states; 12 and 41 have
// no name of their own, and 39 carries no sort.
enum ViewSortMethod : int
{
  SORT_METHOD_NONE = 0,
  SORT_METHOD_LABEL = 1,
  SORT_METHOD_LABEL_IGNORE_THE = 2,
  SORT_METHOD_DATE = 3,
  SORT_METHOD_SIZE = 4,
  SORT_METHOD_FILE = 5,
  SORT_METHOD_DRIVE_TYPE = 6,
  SORT_METHOD_TRACKNUM = 7,
  SORT_METHOD_DURATION = 8,
  SORT_METHOD_TITLE = 9,
  SORT_METHOD_TITLE_IGNORE_THE = 10,
  SORT_METHOD_ARTIST = 11,
  SORT_METHOD_ARTIST_IGNORE_THE = 13,
  SORT_METHOD_ALBUM = 14,
  SORT_METHOD_ALBUM_IGNORE_THE = 15,
  SORT_METHOD_GENRE = 16,
  SORT_METHOD_COUNTRY = 17,
  SORT_METHOD_VIDEO_YEAR = 18,
  SORT_METHOD_VIDEO_RATING = 19,
  SORT_METHOD_VIDEO_USER_RATING = 20,
  SORT_METHOD_DATEADDED = 21,
  SORT_METHOD_PROGRAM_COUNT = 22,
  SORT_METHOD_PLAYLIST_ORDER = 23,
  SORT_METHOD_EPISODE = 24,
  SORT_METHOD_VIDEO_TITLE = 25,
  SORT_METHOD_VIDEO_SORT_TITLE = 26,
  SORT_METHOD_VIDEO_SORT_TITLE_IGNORE_THE = 27,
  SORT_METHOD_PRODUCTIONCODE = 28,
  SORT_METHOD_SONG_RATING = 29,
  SORT_METHOD_MPAA_RATING = 30,
  SORT_METHOD_VIDEO_RUNTIME = 31,
  SORT_METHOD_STUDIO = 32,
  SORT_METHOD_STUDIO_IGNORE_THE = 33,
  SORT_METHOD_FULLPATH = 34,
  SORT_METHOD_LABEL_IGNORE_FOLDERS = 35,
  SORT_METHOD_LASTPLAYED = 36,
  SORT_METHOD_PLAYCOUNT = 37,
  SORT_METHOD_LISTENERS = 38,
  SORT_METHOD_UNSORTED = 39,
  SORT_METHOD_CHANNEL = 40,
  SORT_METHOD_BITRATE = 42,
  SORT_METHOD_DATE_TAKEN = 43,
};

// The sort description carried by lists, views and queries.
struct SortRequest
{
  SortRequest(SortBy by = SortByNone, SortOrder order = SortOrderAscending)
      : sortBy(by), sortOrder(order)
  {}

  bool operator==(const SortRequest& other) const = default;

  SortBy sortBy;
  SortOrder sortOrder;
  SortAttribute sortAttributes = SortAttributeNone;
  int limitStart = 0;
  int limitEnd = -1; // no limit
};

using SortDescription = SortRequest;

// The sorting service: one sort text per item from the method's preparator,
// then special positions, folders first and a natural-order comparison of
// the texts. Tables are built once and only read, so any thread may sort.
// SortFromDataset, which reads database rows, is declared in
// database/SortUtils.h, beside the dataset layer it needs.
namespace SortUtils
{
// Sorts stably, then drops limitStart items from the front and everything
// from limitEnd on (after the start cut); limits of 0 or less do nothing.
void Sort(SortBy sortBy, SortOrder sortOrder, SortAttribute attributes, DatabaseResults& items,
          int limitEnd = -1, int limitStart = 0);
// The same over shared items: the pointers are reordered, and the items
// receive FieldSort and the method's missing fields as null.
void Sort(SortBy sortBy, SortOrder sortOrder, SortAttribute attributes, SortItems& items,
          int limitEnd = -1, int limitStart = 0);

// One item's place in a sort: its position before the sort and its sort text.
struct Ordered
{
  size_t index = 0;
  std::wstring text;
  // Only from OrderByLabel with LabelTexts::FromLabel: the text was not made
  // (empty) as it is the item's label, non-empty ASCII, from byte `article`.
  bool textIsLabel = false;
  size_t article = 0;
};
// The stable order of the items, for callers that keep their own objects
// beside the sort items: the items are not moved and receive no FieldSort,
// only the method's missing fields as null. An unknown method keeps the
// order, with empty texts.
std::vector<Ordered> Order(SortBy sortBy, SortOrder sortOrder, SortAttribute attributes,
                           DatabaseResults& items);
// The same order for count items that fill writes one at a time into one
// reused item (the previous item's entries are still there: fill sets every
// entry it wrote before); false, with no order, once fill fails. Spares a
// long listing a map per item.
bool OrderEach(SortBy sortBy, SortOrder sortOrder, SortAttribute attributes, size_t count,
               const std::function<bool(size_t index, SortItem& item)>& fill,
               std::vector<Ordered>& order);
// What SortByLabel reads of an item.
struct LabelKey
{
  std::string label;
  int special = SortSpecialNone; // values out of range count as none
  bool folder = false;
};
// Whether OrderByLabel makes every sort text, or leaves those that are the
// label itself to the caller (who then has fill give the same key for an
// item each time it is called: it may be called twice).
enum class LabelTexts
{
  Made,
  FromLabel,
};
// The order OrderEach gives SortByLabel, for count items that fill hands
// over as their label key, one at a time into one reused key: no field map
// per item.
std::vector<Ordered> OrderByLabel(SortOrder sortOrder, SortAttribute attributes, size_t count,
                                  const std::function<void(size_t index, LabelKey& key)>& fill,
                                  LabelTexts texts = LabelTexts::Made);
// Whether the method reads FieldLabel or FieldMediaType beside its fields.
bool ReadsLabel(SortBy sortBy);
// The positions [first, end) of a sorted listing of `size` that the limits
// keep, as Sort applies them.
std::pair<size_t, size_t> LimitedRange(int limitStart, int limitEnd, size_t size);

// The fields the method reads; empty for SortByNone and unknown values.
const Fields& GetFieldsForSorting(SortBy sortBy);

// The label without the first leading sort token of the current language
// (SortUtilsServices) that matches (lower-cased); unchanged when none does
// or none is known.
std::string RemoveArticles(const std::string& label);
std::string RemoveArticles(const std::string& label, const std::set<std::string>& tokens);

// Each element's text (articles removed with the attribute) joined by the
// separator; a string is taken whole; other kinds give "".
std::string ArrayToString(SortAttribute attributes, const CVariant& value,
                          const std::string& separator = " / ");

// The first row's method and attributes, ascending, no limits; the default
// request when no row carries the id.
SortRequest FromViewSortMethod(ViewSortMethod id);
// The label string id; 16018 when the method has no row.
int GetSortLabel(SortBy sortBy);

// Exact names; SortByNone and SortOrderNone for unknown ones.
SortBy SortMethodFromString(const std::string& name);
// The same table, telling an unknown name ("none" among them) apart: false
// and sortBy untouched.
bool SortMethodFromName(const std::string& name, SortBy& sortBy);
// "ascending" and "descending"; false and order untouched for others.
bool SortOrderFromName(const std::string& name, SortOrder& order);
// "none" for a value without a name.
std::string SortMethodToString(SortBy sortBy);
SortOrder SortOrderFromString(const std::string& name);
} // namespace SortUtils

// The name under which some callers know it.
namespace SortingUtils = SortUtils;
