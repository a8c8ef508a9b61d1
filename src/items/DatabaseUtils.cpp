/*
 * Answers which column of a library view holds an item field, from constant tables with one column
 * list per view. GetField and GetFieldIndex both search through Find, which picks the view by
 * media type and then scans its columns; one returns the SQL name, the other a number.
 * GetSortFieldList uses GetField as its test of whether a field can be read at all. The LIMIT
 * clause and the content type mapping stand apart from the tables.
 */
#include "items/DatabaseUtils.h"

#include "core/Log.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace
{

// One cell of the field-to-column table: a named column at its row
// position, or (name null) the numbered text column cNN.
struct Column
{
  Field field;
  // Null marks a numbered column; GetField and GetFieldIndex tell the two kinds apart by this
  // alone.
  const char* name;
  // Its meaning depends on name: the row position of a named column, but the NN of a numbered one.
  // In the movie table 30 for strFilename is a position, while 14 for the genre is c14, which
  // stands at position 16.
  int number;
};

constexpr Column Named(Field field, const char* name, int position)
{
  return {field, name, position};
}

constexpr Column Numbered(Field field, int number)
{
  return {field, nullptr, number};
}

// The music and video libraries create these views; the positions are
// those of their rows.
constexpr Column AlbumColumns[] = {
    Named(FieldId, "idAlbum", 0),
    Named(FieldGenre, "strGenres", 4),
    Named(FieldAlbum, "strAlbum", 1),
    Named(FieldArtist, "strArtists", 3),
    Named(FieldAlbumArtist, "strArtists", 3),
    Named(FieldYear, "iYear", 5),
    Named(FieldPlaycount, "iTimesPlayed", 15),
    Named(FieldRating, "iRating", 13),
    Named(FieldDateAdded, "dateAdded", 17),
    Named(FieldReview, "strReview", 9),
    Named(FieldThemes, "strThemes", 8),
    Named(FieldMoods, "strMoods", 6),
    Named(FieldStyles, "strStyles", 7),
    Named(FieldAlbumType, "strType", 11),
    Named(FieldMusicLabel, "strLabel", 10),
};

// The order of the entries is free, since Find searches by field, but each position must match the
// view's row. Two fields may share a column, as artist and album artist do here.
constexpr Column SongColumns[] = {
    Named(FieldStartOffset, "iStartOffset", 10),
    Named(FieldEndOffset, "iEndOffset", 11),
    Named(FieldId, "idSong", 0),
    Named(FieldGenre, "strGenres", 2),
    Named(FieldAlbum, "strAlbum", 16),
    Named(FieldArtist, "strArtists", 1),
    Named(FieldAlbumArtist, "strArtists", 1),
    Named(FieldTitle, "strTitle", 3),
    Named(FieldYear, "iYear", 6),
    Named(FieldTime, "iDuration", 5),
    Named(FieldTrackNumber, "iTrack", 4),
    Named(FieldFilename, "strFilename", 7),
    Named(FieldPath, "strPath", 17),
    Named(FieldPlaycount, "iTimesPlayed", 9),
    Named(FieldLastPlayed, "lastPlayed", 12),
    Named(FieldRating, "rating", 13),
    Named(FieldComment, "comment", 14),
    Named(FieldDateAdded, "dateAdded", 22),
    Named(FieldMoods, "mood", 21),
};

constexpr Column ArtistColumns[] = {
    Named(FieldId, "idArtist", 0),
    Named(FieldGenre, "strGenres", 5),
    Named(FieldArtist, "strArtist", 1),
    Named(FieldDateAdded, "dateAdded", 15),
    Named(FieldMoods, "strMoods", 6),
    Named(FieldStyles, "strStyles", 7),
    Named(FieldInstruments, "strInstruments", 8),
    Named(FieldBiography, "strBiography", 9),
    Named(FieldBorn, "strBorn", 3),
    Named(FieldBandFormed, "strFormed", 4),
    Named(FieldDisbanded, "strDisbanded", 11),
    Named(FieldDied, "strDied", 10),
};

// The id and the title both carry 0 without clashing: the id is at position 0, while the title is
// c00, at position 2.
constexpr Column MusicVideoColumns[] = {
    Named(FieldId, "idMVideo", 0),
    Numbered(FieldGenre, 11),
    Numbered(FieldAlbum, 9),
    Numbered(FieldArtist, 10),
    Numbered(FieldTitle, 0),
    Numbered(FieldYear, 7),
    Numbered(FieldTime, 4),
    Numbered(FieldTrackNumber, 12),
    Named(FieldFilename, "strFilename", 27),
    Named(FieldPath, "strPath", 28),
    Named(FieldPlaycount, "playCount", 29),
    Named(FieldLastPlayed, "lastPlayed", 30),
    Named(FieldDateAdded, "dateAdded", 31),
    Numbered(FieldPlot, 8),
    Numbered(FieldDirector, 5),
    Numbered(FieldStudio, 6),
    Named(FieldUserRating, "userrating", 26),
};

constexpr Column MovieColumns[] = {
    Named(FieldId, "idMovie", 0),
    Numbered(FieldGenre, 14),
    Numbered(FieldTitle, 0),
    Numbered(FieldSortTitle, 10),
    Numbered(FieldYear, 7),
    Numbered(FieldTime, 11),
    Named(FieldFilename, "strFilename", 30),
    Named(FieldPath, "strPath", 31),
    Named(FieldPlaycount, "playCount", 32),
    Named(FieldLastPlayed, "lastPlayed", 33),
    Numbered(FieldRating, 5),
    Named(FieldDateAdded, "dateAdded", 34),
    Numbered(FieldPlot, 1),
    Numbered(FieldPlotOutline, 2),
    Numbered(FieldTagline, 3),
    Numbered(FieldVotes, 4),
    Numbered(FieldDirector, 15),
    Numbered(FieldStudio, 18),
    Numbered(FieldCountry, 21),
    Numbered(FieldMpaaRating, 12),
    Numbered(FieldTop250, 13),
    Named(FieldSet, "strSet", 28),
    Numbered(FieldWriters, 6),
    Numbered(FieldTrailer, 19),
    Named(FieldUserRating, "userrating", 27),
};

// Rows here have one id column before c00, so the genre, c08, is at position 9. FieldSeason is the
// totalSeasons column, whereas for an episode it is c12.
constexpr Column TvShowColumns[] = {
    Named(FieldId, "idShow", 0),
    Numbered(FieldGenre, 8),
    Numbered(FieldTitle, 0),
    Numbered(FieldSortTitle, 15),
    Numbered(FieldYear, 5),
    Named(FieldPath, "strPath", 27),
    Named(FieldLastPlayed, "lastPlayed", 29),
    Numbered(FieldRating, 4),
    Named(FieldDateAdded, "dateAdded", 28),
    Numbered(FieldPlot, 1),
    Numbered(FieldTvShowStatus, 2),
    Numbered(FieldVotes, 3),
    Numbered(FieldStudio, 14),
    Numbered(FieldMpaaRating, 13),
    Named(FieldNumEpisodes, "totalCount", 30),
    Named(FieldNumWatched, "watchedcount", 31),
    Named(FieldSeason, "totalSeasons", 32),
    Named(FieldUserRating, "userrating", 25),
};

// There is no genre entry, so asking for an episode's genre gives "" and -1, and GetSortFieldList
// drops the field.
constexpr Column EpisodeColumns[] = {
    Named(FieldId, "idEpisode", 0),
    Numbered(FieldTitle, 0),
    Named(FieldYear, "premiered", 37),
    Numbered(FieldTime, 9),
    Named(FieldFilename, "strFilename", 29),
    Named(FieldPath, "strPath", 30),
    Named(FieldPlaycount, "playCount", 31),
    Named(FieldLastPlayed, "lastPlayed", 32),
    Numbered(FieldRating, 3),
    Named(FieldDateAdded, "dateAdded", 33),
    Named(FieldTvShowTitle, "strTitle", 34),
    Numbered(FieldPlot, 1),
    Numbered(FieldVotes, 2),
    Numbered(FieldDirector, 10),
    Named(FieldStudio, "studio", 36),
    Named(FieldMpaaRating, "mpaa", 38),
    Numbered(FieldWriters, 4),
    Numbered(FieldAirDate, 5),
    Numbered(FieldEpisodeNumber, 13),
    Numbered(FieldEpisodeColumn20, 20),
    Numbered(FieldSeason, 12),
    Numbered(FieldSpecialSortEpisode, 16),
    Numbered(FieldSpecialSortSeason, 15),
    Named(FieldUserRating, "userrating", 27),
};

// Ties a media type to its view and columns. Find stops at the first entry for a type, so each
// type needs a single entry.
struct View
{
  const char* mediaType;
  const char* name;
  // Where c00 stands: after the item id and, but for tv shows, the file id.
  int firstNumbered;
  // Refers to one of the constant arrays above, which last as long as the program.
  std::span<const Column> columns;
};

constexpr View Views[] = {
    {MediaTypeAlbum, "albumview", 0, AlbumColumns},
    {MediaTypeSong, "songview", 0, SongColumns},
    {MediaTypeArtist, "artistview", 0, ArtistColumns},
    {MediaTypeMusicVideo, "musicvideo_view", 2, MusicVideoColumns},
    {MediaTypeMovie, "movie_view", 2, MovieColumns},
    {MediaTypeTvShow, "tvshow_view", 1, TvShowColumns},
    {MediaTypeEpisode, "episode_view", 2, EpisodeColumns},
};

// Both pointers are set or both are null, so callers test only column before they use either.
struct Cell
{
  const View* view = nullptr;
  const Column* column = nullptr;
};

// The result points into the constant tables, so callers may keep it without owning anything.
Cell Find(Field field, const MediaType& mediaType)
{
  for (const View& view : Views)
  {
    if (mediaType != view.mediaType)
      continue;
    const auto column = std::find_if(view.columns.begin(), view.columns.end(),
                                     [field](const Column& c) { return c.field == field; });
    // The type's only view lacks the field, so there is no point in looking at further views.
    if (column == view.columns.end())
      return {};
    return {&view, &*column};
  }
  return {};
}

bool IsOneOf(const MediaType& mediaType, std::initializer_list<const char*> types)
{
  return std::any_of(types.begin(), types.end(),
                     [&mediaType](const char* type) { return mediaType == type; });
}

// An open end: SQLite reads -1 as no limit, MariaDB's grammar allows no
// negative count, and SQLite refuses counts beyond 2^63 - 1, which is
// therefore the count both take for "all the rest".
std::string LimitCount(int count)
{
  // Only negative counts are open. 0 stays "0", a limit that yields no rows.
  return count < 0 ? "9223372036854775807" : std::to_string(count);
}

} // namespace

std::string DatabaseUtils::GetField(Field field, const MediaType& mediaType)
{
  const Cell cell = Find(field, mediaType);
  if (cell.column == nullptr)
    return "";
  if (cell.column->name != nullptr)
    return std::string(cell.view->name) + "." + cell.column->name;
  // Two digits at least, to match the view's column names: 5 becomes "movie_view.c05" and 14
  // "movie_view.c14".
  return TextUtils::Format("%s.c%02d", cell.view->name, cell.column->number);
}

int DatabaseUtils::GetFieldIndex(Field field, const MediaType& mediaType, bool asIndex)
{
  const Cell cell = Find(field, mediaType);
  if (cell.column == nullptr)
    return -1;
  if (cell.column->name != nullptr || !asIndex)
    return cell.column->number;
  // Moves past the id columns: a movie's genre is 14 + 2 = 16, a tv show's 8 + 1 = 9. With asIndex
  // unset the line above has already returned 14 or 8.
  return cell.column->number + cell.view->firstNumbered;
}

bool DatabaseUtils::GetSortFieldList(const MediaType& mediaType, const Fields& fields,
                                     FieldList& fieldList)
{
  if (mediaType.empty() || fields.empty())
    return false;

  // What the row labels are made of.
  Fields wanted = fields;
  // Some of these types, such as MediaTypeVideo, have no view. Their title is added like the
  // others, then dropped below, and the result is false with an empty list.
  if (IsOneOf(mediaType, {MediaTypeSong, MediaTypeVideo, MediaTypeVideoCollection,
                          MediaTypeMusicVideo, MediaTypeMovie, MediaTypeTvShow, MediaTypeEpisode}))
    wanted.insert(FieldTitle);
  if (mediaType == MediaTypeEpisode)
  {
    wanted.insert(FieldSeason);
    wanted.insert(FieldEpisodeNumber);
  }
  else if (mediaType == MediaTypeAlbum)
    wanted.insert(FieldAlbum);
  else if (mediaType == MediaTypeSong)
    wanted.insert(FieldTrackNumber);
  else if (mediaType == MediaTypeArtist)
    wanted.insert(FieldArtist);

  // Cleared only now, so the early return above leaves the caller's list alone.
  fieldList.clear();
  for (Field field : wanted)
  {
    // No table has a column for the label, so it is skipped here without the log line that other
    // unknown fields get.
    if (field == FieldLabel)
      continue;
    // An empty name means there is no column to read. The field is logged and left out, and the
    // rest still go into the list.
    if (GetField(field, mediaType).empty())
    {
      CLog::Log(LOGDEBUG, "DatabaseUtils::GetSortFieldList: unknown field %d", field);
      continue;
    }
    fieldList.push_back(field);
  }
  return !fieldList.empty();
}

std::string DatabaseUtils::BuildLimitClause(int end, int start)
{
  // Without a start, end is itself the count: (25, 0) gives " LIMIT 25".
  if (start <= 0)
    return " LIMIT " + LimitCount(end);
  // (30, 10) gives " LIMIT 10,20". An end before the start, as in (5, 10), is held at 0 and gives
  // " LIMIT 10,0" instead of a negative count, which would read as open. An end of 0 or below
  // passes through, so -1 stays open.
  const int count = end > 0 ? std::max(end - start, 0) : end;
  return " LIMIT " + std::to_string(start) + "," + LimitCount(count);
}

MediaType DatabaseUtils::MediaTypeFromVideoContentType(int type)
{
  switch (type)
  {
    case 1:
      return MediaTypeMovie;
    case 2:
      return MediaTypeTvShow;
    case 3:
      return MediaTypeMusicVideo;
    case 4:
      return MediaTypeEpisode;
    // Sets have a media type but no view, so GetField gives "" for it.
    case 5:
      return MediaTypeVideoCollection;
    default:
      return MediaTypeNone;
  }
}
