/*
 * Lists seven library views as data and works out where each of their cells stands in a row. A
 * cell has either a named column with its position written out, or a numbered column whose
 * position follows from its number and the ids at the start of the row. Callers walk LibraryViews
 * and pass each view with its cells to RowPosition, which asks ColumnNumber which of the two kinds
 * it has. The table is built once and never changed, so tests can share it.
 */
#pragma once

// The library views as the music and video libraries lay out their rows,
// written out cell by cell for the tests of the field-to-column mapping and
// of reading rows.

#include "items/Field.h"

#include <string>
#include <vector>

namespace itemstest
{

// Ties a field to the column its value comes from. A named column has to give its position: if it
// is left at -1, RowPosition returns that -1 unchanged.
struct ViewCell
{
  Field field;
  // A named column, or a numbered one written "cNN".
  const char* column;
  // The row position of a named column; unused for numbered ones.
  int position = -1;
};

// One view with the media type of its rows. IsVideo goes by the view's name alone:
// "musicvideo_view" holds "_view", while "songview" does not.
struct LibraryView
{
  const char* mediaType;
  const char* view;
  // Rows start with the item id and, unless false, the file id.
  bool hasFileId;
  // The order is not that of the row, and positions may be left out: albumview has no cell for
  // position 2. Two fields may also share a column, as FieldArtist and FieldAlbumArtist do in
  // albumview and songview, so a column does not identify a field.
  std::vector<ViewCell> cells;

  // The video views' names hold "_view"; their rows have numbered columns.
  bool IsVideo() const { return std::string(view).find("_view") != std::string::npos; }
};

// The static local of an inline function is one object for the whole program. It is built on the
// first call, and the returned reference stays valid until static objects are destroyed at exit.
inline const std::vector<LibraryView>& LibraryViews()
{
  // The positions of named columns are literals that nothing here derives, so a column put into a
  // view means raising each literal behind it. Numbered cells move only with hasFileId, which is
  // false for tvshow_view although it is a video view: its "c15" stands at 16, whereas the "c15"
  // of movie_view stands at 17.
  static const std::vector<LibraryView> views = {
      {"album",
       "albumview",
       false,
       {{FieldId, "idAlbum", 0},
        {FieldGenre, "strGenres", 4},
        {FieldAlbum, "strAlbum", 1},
        {FieldArtist, "strArtists", 3},
        {FieldAlbumArtist, "strArtists", 3},
        {FieldYear, "iYear", 5},
        {FieldPlaycount, "iTimesPlayed", 15},
        {FieldRating, "iRating", 13},
        {FieldDateAdded, "dateAdded", 17},
        {FieldReview, "strReview", 9},
        {FieldThemes, "strThemes", 8},
        {FieldMoods, "strMoods", 6},
        {FieldStyles, "strStyles", 7},
        {FieldAlbumType, "strType", 11},
        {FieldMusicLabel, "strLabel", 10}}},
      {"song",
       "songview",
       false,
       {{FieldStartOffset, "iStartOffset", 10},
        {FieldEndOffset, "iEndOffset", 11},
        {FieldId, "idSong", 0},
        {FieldGenre, "strGenres", 2},
        {FieldAlbum, "strAlbum", 16},
        {FieldArtist, "strArtists", 1},
        {FieldAlbumArtist, "strArtists", 1},
        {FieldTitle, "strTitle", 3},
        {FieldYear, "iYear", 6},
        {FieldTime, "iDuration", 5},
        {FieldTrackNumber, "iTrack", 4},
        {FieldFilename, "strFilename", 7},
        {FieldPath, "strPath", 17},
        {FieldPlaycount, "iTimesPlayed", 9},
        {FieldLastPlayed, "lastPlayed", 12},
        {FieldRating, "rating", 13},
        {FieldComment, "comment", 14},
        {FieldDateAdded, "dateAdded", 22},
        {FieldMoods, "mood", 21}}},
      {"artist",
       "artistview",
       false,
       {{FieldId, "idArtist", 0},
        {FieldGenre, "strGenres", 5},
        {FieldArtist, "strArtist", 1},
        {FieldDateAdded, "dateAdded", 15},
        {FieldMoods, "strMoods", 6},
        {FieldStyles, "strStyles", 7},
        {FieldInstruments, "strInstruments", 8},
        {FieldBiography, "strBiography", 9},
        {FieldBorn, "strBorn", 3},
        {FieldBandFormed, "strFormed", 4},
        {FieldDisbanded, "strDisbanded", 11},
        {FieldDied, "strDied", 10}}},
      {"musicvideo",
       "musicvideo_view",
       true,
       {{FieldId, "idMVideo", 0},
        {FieldGenre, "c11"},
        {FieldAlbum, "c09"},
        {FieldArtist, "c10"},
        {FieldTitle, "c00"},
        {FieldYear, "c07"},
        {FieldTime, "c04"},
        {FieldTrackNumber, "c12"},
        {FieldFilename, "strFilename", 27},
        {FieldPath, "strPath", 28},
        {FieldPlaycount, "playCount", 29},
        {FieldLastPlayed, "lastPlayed", 30},
        {FieldDateAdded, "dateAdded", 31},
        {FieldPlot, "c08"},
        {FieldDirector, "c05"},
        {FieldStudio, "c06"},
        {FieldUserRating, "userrating", 26}}},
      {"movie",
       "movie_view",
       true,
       {{FieldId, "idMovie", 0},
        {FieldGenre, "c14"},
        {FieldTitle, "c00"},
        {FieldSortTitle, "c10"},
        {FieldYear, "c07"},
        {FieldTime, "c11"},
        {FieldFilename, "strFilename", 30},
        {FieldPath, "strPath", 31},
        {FieldPlaycount, "playCount", 32},
        {FieldLastPlayed, "lastPlayed", 33},
        {FieldRating, "c05"},
        {FieldDateAdded, "dateAdded", 34},
        {FieldPlot, "c01"},
        {FieldPlotOutline, "c02"},
        {FieldTagline, "c03"},
        {FieldVotes, "c04"},
        {FieldDirector, "c15"},
        {FieldStudio, "c18"},
        {FieldCountry, "c21"},
        {FieldMpaaRating, "c12"},
        {FieldTop250, "c13"},
        {FieldSet, "strSet", 28},
        {FieldWriters, "c06"},
        {FieldTrailer, "c19"},
        {FieldUserRating, "userrating", 27}}},
      {"tvshow",
       "tvshow_view",
       false,
       {{FieldId, "idShow", 0},
        {FieldGenre, "c08"},
        {FieldTitle, "c00"},
        {FieldSortTitle, "c15"},
        {FieldYear, "c05"},
        {FieldPath, "strPath", 27},
        {FieldLastPlayed, "lastPlayed", 29},
        {FieldRating, "c04"},
        {FieldDateAdded, "dateAdded", 28},
        {FieldPlot, "c01"},
        {FieldTvShowStatus, "c02"},
        {FieldVotes, "c03"},
        {FieldStudio, "c14"},
        {FieldMpaaRating, "c13"},
        {FieldNumEpisodes, "totalCount", 30},
        {FieldNumWatched, "watchedcount", 31},
        {FieldSeason, "totalSeasons", 32},
        {FieldUserRating, "userrating", 25}}},
      {"episode",
       "episode_view",
       true,
       {{FieldId, "idEpisode", 0},
        {FieldTitle, "c00"},
        {FieldYear, "premiered", 37},
        {FieldTime, "c09"},
        {FieldFilename, "strFilename", 29},
        {FieldPath, "strPath", 30},
        {FieldPlaycount, "playCount", 31},
        {FieldLastPlayed, "lastPlayed", 32},
        {FieldRating, "c03"},
        {FieldDateAdded, "dateAdded", 33},
        {FieldTvShowTitle, "strTitle", 34},
        {FieldPlot, "c01"},
        {FieldVotes, "c02"},
        {FieldDirector, "c10"},
        {FieldStudio, "studio", 36},
        {FieldMpaaRating, "mpaa", 38},
        {FieldWriters, "c04"},
        {FieldAirDate, "c05"},
        {FieldEpisodeNumber, "c13"},
        {FieldEpisodeColumn20, "c20"},
        {FieldSeason, "c12"},
        {FieldSpecialSortEpisode, "c16"},
        {FieldSpecialSortSeason, "c15"},
        {FieldUserRating, "userrating", 27}}},
  };
  return views;
}

// The number NN of a numbered column "cNN"; -1 for a named one.
inline int ColumnNumber(const ViewCell& cell)
{
  // Held as a std::string so that the length can be checked before single characters are read.
  const std::string column = cell.column;
  // Only "c" with exactly two digits counts as numbered. The length test comes first and guards
  // the index accesses after it. It also rejects named columns that start with the same letter,
  // such as "comment".
  if (column.size() != 3 || column[0] != 'c' || column[1] < '0' || column[1] > '9' ||
      column[2] < '0' || column[2] > '9')
    return -1;
  // For "c14" this is 1 * 10 + 4 = 14; a leading zero needs no special case, so "c08" gives 8.
  return (column[1] - '0') * 10 + (column[2] - '0');
}

// Where the cell's column stands in a row of its view.
inline int RowPosition(const LibraryView& view, const ViewCell& cell)
{
  const int number = ColumnNumber(cell);
  // A negative number marks a named column. Zero must not be caught here, since "c00" is a
  // numbered one.
  if (number < 0)
    return cell.position;
  // Skips the ids in front of the numbered columns: "c14" of movie_view stands at 14 + 2 = 16,
  // "c08" of tvshow_view, which has no file id, at 8 + 1 = 9.
  return number + (view.hasFileId ? 2 : 1);
}

} // namespace itemstest
