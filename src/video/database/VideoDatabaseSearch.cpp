#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/database/KeptBatch.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A name search whose rows are (id, name[, path]) and whose items are the
// folders of those ids below `prefix`.
struct VideoFolderSearch
{
  // Used only to name the search in the log when it fails.
  const char* name;
  // Runs while the library is not locked. It needs no path, so it can do without the joins to
  // files and path.
  const char* query;
  // Runs while the library is locked. SearchFolders expects path.strPath as its third column,
  // number 2.
  const char* lockedQuery;
  // Has to end in a slash, as the id is appended to it directly.
  const char* prefix;
};

namespace
{

// Replaces each occurrence of a marker in place. The marker must not be empty: an empty one is
// found at every position, and the loop would not end.
void Replace(std::string& text, const std::string& from, const std::string& to)
{
  // Goes on after the inserted text, so a replacement that itself contains the marker is not
  // expanded again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A genre has one link row per movie, so without DISTINCT the first query would list a genre of
// three movies three times.
constexpr VideoFolderSearch MovieGenres = {
    "CVideoDatabase::GetMovieGenresByName",
    "SELECT DISTINCT genre.genre_id, genre.name FROM genre INNER JOIN genre_link ON "
    "genre_link.genre_id=genre.genre_id WHERE genre_link.media_type='movie' AND name LIKE {P}",
    "SELECT genre.genre_id, genre.name, path.strPath FROM genre INNER JOIN genre_link ON "
    "genre_link.genre_id=genre.genre_id INNER JOIN movie ON (genre_link.media_type='movie' AND "
    "genre_link.media_id=movie.idMovie) INNER JOIN files ON files.idFile=movie.idFile INNER JOIN "
    "path ON path.idPath=files.idPath WHERE genre.name LIKE {P}",
    "videodb://movies/genres/"};
// A show has no file of its own, so the locked query reaches the path through tvshowlinkpath
// instead of files.
constexpr VideoFolderSearch TvShowGenres = {
    "CVideoDatabase::GetTvShowGenresByName",
    "SELECT DISTINCT genre.genre_id, genre.name FROM genre INNER JOIN genre_link ON "
    "genre_link.genre_id=genre.genre_id WHERE genre_link.media_type='tvshow' AND name LIKE {P}",
    "SELECT genre.genre_id, genre.name, path.strPath FROM genre INNER JOIN genre_link ON "
    "genre_link.genre_id=genre.genre_id INNER JOIN tvshow ON genre_link.media_id=tvshow.idShow "
    "INNER JOIN tvshowlinkpath ON tvshowlinkpath.idShow=tvshow.idShow INNER JOIN path ON "
    "path.idPath=tvshowlinkpath.idPath WHERE genre_link.media_type='tvshow' AND genre.name LIKE "
    "{P}",
    "videodb://tvshows/genres/"};
// The join with movie, which gives no column to the first query, leaves out people whose link
// points to a movie row that does not exist.
constexpr VideoFolderSearch MovieActors = {
    "CVideoDatabase::GetMovieActorsByName",
    "SELECT DISTINCT actor.actor_id, actor.name FROM actor INNER JOIN actor_link ON "
    "actor_link.actor_id=actor.actor_id INNER JOIN movie ON actor_link.media_id=movie.idMovie "
    "WHERE actor_link.media_type='movie' AND actor.name LIKE {P}",
    "SELECT actor.actor_id, actor.name, path.strPath FROM actor INNER JOIN actor_link ON "
    "actor_link.actor_id=actor.actor_id INNER JOIN movie ON actor_link.media_id=movie.idMovie "
    "INNER JOIN files ON files.idFile=movie.idFile INNER JOIN path ON path.idPath=files.idPath "
    "WHERE actor_link.media_type='movie' AND actor.name LIKE {P}",
    "videodb://movies/actors/"};
// Matches only links of type 'tvshow'. People linked to single episodes have links of type
// 'episode' and are not found here.
constexpr VideoFolderSearch TvShowActors = {
    "CVideoDatabase::GetTvShowsActorsByName",
    "SELECT DISTINCT actor.actor_id, actor.name FROM actor INNER JOIN actor_link ON "
    "actor_link.actor_id=actor.actor_id INNER JOIN tvshow ON actor_link.media_id=tvshow.idShow "
    "WHERE actor_link.media_type='tvshow' AND actor.name LIKE {P}",
    "SELECT actor.actor_id, actor.name, path.strPath FROM actor INNER JOIN actor_link ON "
    "actor_link.actor_id=actor.actor_id INNER JOIN tvshow ON actor_link.media_id=tvshow.idShow "
    "INNER JOIN tvshowlinkpath ON tvshowlinkpath.idShow=tvshow.idShow INNER JOIN path ON "
    "path.idPath=tvshowlinkpath.idPath WHERE actor_link.media_type='tvshow' AND actor.name LIKE "
    "{P}",
    "videodb://tvshows/actors/"};
// An empty text lists every artist.
constexpr VideoFolderSearch MusicVideoArtists = {
    "CVideoDatabase::GetMusicVideoArtistsByName",
    "SELECT DISTINCT actor.actor_id, actor.name from actor INNER JOIN actor_link ON "
    "actor_link.actor_id=actor.actor_id WHERE actor_link.media_type='musicvideo' {A}",
    "SELECT actor.actor_id, actor.name, path.strPath FROM actor INNER JOIN actor_link ON "
    "actor_link.actor_id=actor.actor_id INNER JOIN musicvideo ON "
    "actor_link.media_id=musicvideo.idMVideo INNER JOIN files ON "
    "files.idFile=musicvideo.idFile INNER JOIN path ON path.idPath=files.idPath WHERE "
    "actor_link.media_type='musicvideo' {A}",
    "videodb://musicvideos/artists/"};
// The media type test is what keeps movie and show genres out, since the three kinds share genre
// and genre_link.
constexpr VideoFolderSearch MusicVideoGenres = {
    "CVideoDatabase::GetMusicVideoGenresByName",
    "SELECT DISTINCT genre.genre_id, genre.name FROM genre INNER JOIN genre_link ON "
    "genre_link.genre_id=genre.genre_id WHERE genre_link.media_type='musicvideo' AND genre.name "
    "LIKE {P}",
    "SELECT genre.genre_id, genre.name, path.strPath FROM genre INNER JOIN genre_link ON "
    "genre_link.genre_id=genre.genre_id INNER JOIN musicvideo ON "
    "genre_link.media_id=musicvideo.idMVideo INNER JOIN files ON "
    "files.idFile=musicvideo.idFile INNER JOIN path ON path.idPath=files.idPath WHERE "
    "genre_link.media_type='musicvideo' AND genre.name LIKE {P}",
    "videodb://musicvideos/genres/"};
// Directors are rows of actor, so the id that goes into the folder path is an actor_id, taken here
// from the link table.
constexpr VideoFolderSearch MovieDirectors = {
    "CVideoDatabase::GetMovieDirectorsByName",
    "SELECT DISTINCT director_link.actor_id, actor.name FROM actor INNER JOIN director_link ON "
    "director_link.actor_id=actor.actor_id INNER JOIN movie ON "
    "director_link.media_id=movie.idMovie WHERE director_link.media_type='movie' AND actor.name "
    "like {P}",
    "SELECT DISTINCT director_link.actor_id, actor.name, path.strPath FROM movie INNER JOIN "
    "director_link ON (director_link.media_id=movie.idMovie AND "
    "director_link.media_type='movie') INNER JOIN actor ON actor.actor_id=director_link.actor_id "
    "INNER JOIN files ON files.idFile=movie.idFile INNER JOIN path ON path.idPath=files.idPath "
    "WHERE actor.name LIKE {P}",
    "videodb://movies/directors/"};
constexpr VideoFolderSearch TvShowDirectors = {
    "CVideoDatabase::GetTvShowsDirectorsByName",
    "SELECT DISTINCT director_link.actor_id, actor.name FROM actor INNER JOIN director_link ON "
    "director_link.actor_id=actor.actor_id INNER JOIN tvshow ON "
    "director_link.media_id=tvshow.idShow WHERE director_link.media_type='tvshow' AND "
    "actor.name LIKE {P}",
    "SELECT DISTINCT director_link.actor_id, actor.name, path.strPath FROM actor INNER JOIN "
    "director_link ON director_link.actor_id=actor.actor_id INNER JOIN tvshow ON "
    "director_link.media_id=tvshow.idShow INNER JOIN tvshowlinkpath ON "
    "tvshowlinkpath.idShow=tvshow.idShow INNER JOIN path ON path.idPath=tvshowlinkpath.idPath "
    "WHERE director_link.media_type='tvshow' AND actor.name LIKE {P}",
    "videodb://tvshows/directors/"};
// The path comes through files, as for movies: a music video row carries its own idFile.
constexpr VideoFolderSearch MusicVideoDirectors = {
    "CVideoDatabase::GetMusicVideoDirectorsByName",
    "SELECT DISTINCT director_link.actor_id, actor.name FROM actor INNER JOIN director_link ON "
    "director_link.actor_id=actor.actor_id INNER JOIN musicvideo ON "
    "director_link.media_id=musicvideo.idMVideo WHERE director_link.media_type='musicvideo' AND "
    "actor.name LIKE {P}",
    "SELECT DISTINCT director_link.actor_id, actor.name, path.strPath FROM actor INNER JOIN "
    "director_link ON director_link.actor_id=actor.actor_id INNER JOIN musicvideo ON "
    "director_link.media_id=musicvideo.idMVideo INNER JOIN files ON "
    "files.idFile=musicvideo.idFile INNER JOIN path ON path.idPath=files.idPath WHERE "
    "director_link.media_type='musicvideo' AND actor.name LIKE {P}",
    "videodb://musicvideos/directors/"};

// Ends in WHERE so that SearchEpisodes can append its condition. Column 2, c12, becomes the middle
// part of the item's path.
constexpr const char* EpisodesSelect =
    "SELECT episode.idEpisode, episode.c00, episode.c12, episode.idShow, tvshow.c00 FROM episode "
    "INNER JOIN tvshow ON tvshow.idShow=episode.idShow WHERE ";
// The path is added after the shared columns, so columns 0 to 4 mean the same in both queries and
// one row function serves them.
constexpr const char* EpisodesLockedSelect =
    "SELECT episode.idEpisode, episode.c00, episode.c12, episode.idShow, tvshow.c00, "
    "path.strPath FROM episode INNER JOIN tvshow ON tvshow.idShow=episode.idShow INNER JOIN "
    "files ON files.idFile=episode.idFile INNER JOIN path ON path.idPath=files.idPath WHERE ";

// The texts are taken by value and moved on, so a caller that passes a temporary pays for no copy.
std::shared_ptr<CFileItem> MakeItem(std::string label, std::string path, bool folder)
{
  auto item = CFileItem::MakeShared(std::move(label));
  item->SetPath(std::move(path));
  item->m_bIsFolder = folder;
  return item;
}

// A piece of a joined text: a text, or an id as its digits.
class Piece
{
public:
  // The overloads for const char* and std::string are needed because an element of a braced list
  // may go through one user-defined conversion only. With this one alone, a literal would need
  // two: to string_view and then to Piece.
  Piece(std::string_view text) : m_view(text) {}
  Piece(const char* text) : m_view(text) {}
  Piece(const std::string& text) : m_view(text) {}
  Piece(int id)
  {
    // to_chars writes no terminating null, so the length of the view has to come from the returned
    // end.
    const auto end = std::to_chars(m_digits, m_digits + sizeof(m_digits), id).ptr;
    m_view = std::string_view(m_digits, static_cast<size_t>(end - m_digits));
  }
  // The view may point into the piece itself.
  Piece(const Piece&) = delete;
  // Without these two a copy's view would still point at the digits of the piece it was copied
  // from. The braced lists still work, as C++17 builds each piece in place.
  Piece& operator=(const Piece&) = delete;

  std::string_view View() const { return m_view; }

private:
  // A 32-bit int needs at most 11 characters, as in -2147483648. The array is left unset for
  // pieces made from a text.
  char m_digits[16];
  // Does not own a text: the source has to live until Joined returns, which temporaries in the
  // same call expression do.
  std::string_view m_view;
};

// The pieces in one allocation: a search makes a path and a label a row.
template<size_t Count>
std::string Joined(const Piece (&pieces)[Count])
{
  size_t size = 0;
  for (const Piece& piece : pieces)
    size += piece.View().size();
  std::string text;
  text.reserve(size);
  for (const Piece& piece : pieces)
    text.append(piece.View());
  return text;
}

} // namespace

// Runs one search: {P} becomes the escaped LIKE pattern of the text, {A} the
// artist condition. Rows whose path (at `pathColumn`, locked mode only) is
// locked are skipped; `make` gives the item of a row, or null for none. The
// items join `items` together: one lock, not one per row.
template<typename Make>
void CVideoDatabase::Search(const char* name, const std::string& query,
                            const std::string& lockedQuery, const std::string& text, int pathColumn,
                            CFileItemList& items, Make make)
{
  // With no open database the list is left as it was, and nothing is logged.
  if (!IsOpen())
    return;
  const auto services = GetServices<VideoDatabaseServices>();
  // Read once, so that the choice of query and the filtering of its rows go by the same answer
  // even if the lock changes meanwhile.
  const bool locked = services->isLibraryLocked();
  // A copy, because the markers are replaced in it.
  std::string sql = locked ? lockedQuery : query;
  // A text with nothing to escape, for either engine, needs no ESCAPE
  // clause, which the engine would read again for every row it compares.
  const bool plainText = text.find_first_of("!%_\\") == std::string::npos;
  // In the format %% stands for one percent sign, so the text 50 becomes '%50%', while 50%
  // contains a wildcard and takes the ESCAPE form. A backslash counts as special because MySQL
  // uses it as LIKE's escape character when no other is named. An empty text gives '%%', which
  // matches every name that is not NULL.
  const std::string pattern = plainText ? PrepareSQL("'%%%s%%'", text.c_str())
                                        : PrepareSQL("'%%%s%%' ESCAPE '!'",
                                                     CDatabase::EscapeLike(text).c_str());
  // All occurrences are filled, which GetMoviesByPlot needs for its three columns.
  Replace(sql, "{P}", pattern);
  // The condition starts with "and", so {A} has to follow an existing WHERE test. For an empty
  // text it vanishes, and no name is compared at all.
  Replace(sql, "{A}", text.empty() ? std::string() : "and actor.name like " + pattern);
  // The items join the list at once, which then grows once: the batch's
  // storage is the thread's, kept from the last listing.
  CKeptBatch batch;
  std::vector<std::shared_ptr<CFileItem>>& made = batch.Items();
  try
  {
    // Each row is read as it comes, its texts still the engine's: `make`
    // copies what its item keeps.
    ReadEachRow(sql, [&](dbiplus::Row& row) {
      // The lock is tested first because the rows of the plain query need not have a path:
      // SearchFolders passes column 2, while its plain rows have only columns 0 and 1. The check
      // comes before make, so no item is built for a row that is skipped.
      if (locked &&
          !services->isVideoPathUnlocked(row.at(static_cast<size_t>(pathColumn)).GetAsString()))
        return;
      if (auto item = make(row))
        made.push_back(std::move(item));
    });
    items.AddItems(made);
  }
  catch (...)
  {
    // The items made before the failure are kept, as they were listed.
    items.AddItems(made);
    // Nothing is thrown on, so a caller sees a failure only as a shorter list. The logged SQL has
    // its markers already filled in and thus contains the search text.
    CLog::Log(LOGERROR, "%s (%s) failed", name, sql.c_str());
  }
}

void CVideoDatabase::SearchFolders(const VideoFolderSearch& search, const std::string& text,
                                   CFileItemList& items)
{
  // Column 2 is the path in the locked queries of all the VideoFolderSearch constants. One that
  // selects its columns in another order would need a different number.
  Search(search.name, search.query, search.lockedQuery, text, 2, items,
         [&](dbiplus::Row& row) -> std::shared_ptr<CFileItem> {
           return MakeItem(row[1].TakeAsString(), Joined({search.prefix, row[0].GetAsInt(), "/"}),
                           true);
         });
}

void CVideoDatabase::GetMovieGenresByName(const std::string& text, CFileItemList& items)
{
  SearchFolders(MovieGenres, text, items);
}

void CVideoDatabase::GetTvShowGenresByName(const std::string& text, CFileItemList& items)
{
  SearchFolders(TvShowGenres, text, items);
}

void CVideoDatabase::GetMovieActorsByName(const std::string& text, CFileItemList& items)
{
  SearchFolders(MovieActors, text, items);
}

void CVideoDatabase::GetTvShowsActorsByName(const std::string& text, CFileItemList& items)
{
  SearchFolders(TvShowActors, text, items);
}

void CVideoDatabase::GetMusicVideoArtistsByName(const std::string& text, CFileItemList& items)
{
  SearchFolders(MusicVideoArtists, text, items);
}

void CVideoDatabase::GetMusicVideoGenresByName(const std::string& text, CFileItemList& items)
{
  SearchFolders(MusicVideoGenres, text, items);
}

void CVideoDatabase::GetMovieDirectorsByName(const std::string& text, CFileItemList& items)
{
  SearchFolders(MovieDirectors, text, items);
}

void CVideoDatabase::GetTvShowsDirectorsByName(const std::string& text, CFileItemList& items)
{
  SearchFolders(TvShowDirectors, text, items);
}

void CVideoDatabase::GetMusicVideoDirectorsByName(const std::string& text, CFileItemList& items)
{
  SearchFolders(MusicVideoDirectors, text, items);
}

void CVideoDatabase::GetMusicVideoAlbumsByName(const std::string& text, CFileItemList& items)
{
  // Selects the path at column 2 in any case, so the same query serves the locked and the unlocked
  // library.
  std::string query = "SELECT DISTINCT  musicvideo.c09,  musicvideo.idMVideo,  path.strPath FROM  "
                      "musicvideo JOIN files ON  files.idFile=musicvideo.idFile JOIN path ON  "
                      "path.idPath=files.idPath";
  // An empty text adds no condition, so videos without an album come back too; the row function
  // drops those.
  if (!text.empty())
    query += " WHERE musicvideo.c09 like {P}";
  Search("CVideoDatabase::GetMusicVideoAlbumsByName", query, query, text, 2, items,
         [&](dbiplus::Row& row) -> std::shared_ptr<CFileItem> {
           std::string album = row[0].TakeAsString();
           // A null item tells Search to leave the row out of the list.
           if (album.empty())
             return nullptr;
           // The id is that of a music video, so the item carries the album as its label but leads
           // to one title and is no folder.
           return MakeItem(std::move(album),
                           Joined({"videodb://musicvideos/titles/", row[1].GetAsInt()}), false);
         });
}

void CVideoDatabase::GetMusicVideosByAlbum(const std::string& text, CFileItemList& items)
{
  // The title takes column 2 here, which moves the path of the locked query to column 3, the
  // number passed below.
  Search("CVideoDatabase::GetMusicVideosByAlbum",
         "select musicvideo.idMVideo,musicvideo.c09,musicvideo.c00 from musicvideo where "
         "musicvideo.c09 like {P}",
         "SELECT musicvideo.idMVideo, musicvideo.c09,musicvideo.c00, path.strPath FROM musicvideo "
         "INNER JOIN files ON files.idFile=musicvideo.idFile INNER JOIN path ON "
         "path.idPath=files.idPath WHERE musicvideo.c09 LIKE {P}",
         text, 3, items, [&](const dbiplus::Row& row) -> std::shared_ptr<CFileItem> {
           // Handed to GetAsStringView, these have to outlive the views used in the Joined call,
           // so they are declared ahead of it.
           std::string album;
           std::string title;
           return MakeItem(
               Joined({row[1].GetAsStringView(album), " - ", row[2].GetAsStringView(title)}),
               Joined({"videodb://3/2/", row[0].GetAsInt()}), false);
         });
}

void CVideoDatabase::GetMoviesByName(const std::string& text, CFileItemList& items)
{
  // Read before the queries are built, since it decides whether they have a set column at all. The
  // row function tests the same value.
  const bool groupSets = CSettings::Get().GetBool(CSettings::SETTING_VIDEOLIBRARY_GROUPMOVIESETS);
  // The set id is read only where a set's movies open in their set.
  const std::string set = groupSets ? ", movie.idSet" : "";
  Search("CVideoDatabase::GetMoviesByName",
         "select movie.idMovie,movie.c00" + set + " from movie where movie.c00 like {P}",
         "SELECT movie.idMovie, movie.c00, path.strPath" + set +
             " FROM movie INNER JOIN files ON files.idFile=movie.idFile INNER JOIN path ON "
             "path.idPath=files.idPath WHERE movie.c00 LIKE {P}",
         text, 2, items, [&](dbiplus::Row& row) -> std::shared_ptr<CFileItem> {
           const int idMovie = row[0].GetAsInt();
           // Last in either query's row: which query ran is Search's own
           // reading of the lock. Most movies are in no set: a NULL, read as
           // 0 without parsing it.
           const dbiplus::FieldValue& idSetValue = row.back();
           // The setting is tested first because without a set column the last value is the title
           // or the path. A result of 0 stands for no set.
           const int idSet = groupSets && !idSetValue.IsNull() ? idSetValue.GetAsInt() : 0;
           std::string path = idSet > 0 ? Joined({"videodb://movies/sets/", idSet, "/", idMovie})
                                        : Joined({"videodb://movies/titles/", idMovie});
           return MakeItem(row[1].TakeAsString(), std::move(path), false);
         });
}

void CVideoDatabase::GetTvShowsByName(const std::string& text, CFileItemList& items)
{
  // In the locked query a show is joined to its folders through tvshowlinkpath, so the lock check
  // runs for each linked folder.
  Search("CVideoDatabase::GetTvShowsByName",
         "select tvshow.idShow,tvshow.c00 from tvshow where tvshow.c00 like {P}",
         "SELECT tvshow.idShow, tvshow.c00, path.strPath FROM tvshow INNER JOIN tvshowlinkpath ON "
         "tvshowlinkpath.idShow=tvshow.idShow INNER JOIN path ON "
         "path.idPath=tvshowlinkpath.idPath WHERE tvshow.c00 LIKE {P}",
         text, 2, items, [&](dbiplus::Row& row) -> std::shared_ptr<CFileItem> {
           const int idShow = row[0].GetAsInt();
           auto item = MakeItem(row[1].TakeAsString(),
                                Joined({"videodb://tvshows/titles/", idShow, "/"}), true);
           // Of the searches here, only this one also stores the database id in the item's video
           // tag.
           item->GetVideoInfoTag()->m_iDbId = idShow;
           return item;
         });
}

// Shared by the searches over episode titles and plots, which differ only in the column compared.
void CVideoDatabase::SearchEpisodes(const char* name, const char* column, const std::string& text,
                                    CFileItemList& items)
{
  // The column name goes into the SQL as it is, so it has to be a constant from the code, never a
  // text the user typed.
  const std::string condition = std::string("episode.") + column + " LIKE {P}";
  // The path is column 5 of EpisodesLockedSelect. The same condition is added to both queries, so
  // they match the same episodes.
  Search(name, EpisodesSelect + condition, EpisodesLockedSelect + condition, text, 5, items,
         [&](const dbiplus::Row& row) -> std::shared_ptr<CFileItem> {
           std::string title;
           std::string show;
           return MakeItem(
               Joined({row[1].GetAsStringView(title), " (", row[4].GetAsStringView(show), ")"}),
               Joined({"videodb://tvshows/titles/", row[3].GetAsInt(), "/", row[2].GetAsInt(), "/",
                       row[0].GetAsInt()}),
               false);
         });
}

void CVideoDatabase::GetEpisodesByName(const std::string& text, CFileItemList& items)
{
  SearchEpisodes("CVideoDatabase::GetEpisodesByName", "c00", text, items);
}

void CVideoDatabase::GetEpisodesByPlot(const std::string& text, CFileItemList& items)
{
  // Matches c01, but the item is still labelled with the title from c00.
  SearchEpisodes("CVideoDatabase::GetEpisodesByPlot", "c01", text, items);
}

void CVideoDatabase::GetMusicVideosByName(const std::string& text, CFileItemList& items)
{
  Search("CVideoDatabase::GetMusicVideosByName",
         "select musicvideo.idMVideo,musicvideo.c00 from musicvideo where musicvideo.c00 like {P}",
         "SELECT musicvideo.idMVideo, musicvideo.c00, path.strPath FROM musicvideo INNER JOIN "
         "files ON files.idFile=musicvideo.idFile INNER JOIN path ON path.idPath=files.idPath "
         "WHERE musicvideo.c00 LIKE {P}",
         text, 2, items, [&](dbiplus::Row& row) -> std::shared_ptr<CFileItem> {
           // Builds the same kind of path as GetMusicVideosByAlbum, so a video found by either
           // search gets the same path.
           return MakeItem(row[1].TakeAsString(), Joined({"videodb://3/2/", row[0].GetAsInt()}),
                           false);
         });
}

void CVideoDatabase::GetMoviesByPlot(const std::string& text, CFileItemList& items)
{
  // The three columns are tested with OR on one row, so a movie that matches in two of them is
  // still listed once.
  Search("CVideoDatabase::GetMoviesByPlot",
         "SELECT movie.idMovie, movie.c00 FROM movie WHERE (movie.c01 LIKE {P} OR movie.c02 LIKE "
         "{P} OR movie.c03 LIKE {P})",
         "select movie.idMovie, movie.c00, path.strPath FROM movie INNER JOIN files ON "
         "files.idFile=movie.idFile INNER JOIN path ON path.idPath=files.idPath WHERE "
         "(movie.c01 LIKE {P} OR movie.c02 LIKE {P} OR movie.c03 LIKE {P})",
         text, 2, items, [&](dbiplus::Row& row) -> std::shared_ptr<CFileItem> {
           // Leads to the plain title even for a movie in a set; the set grouping of
           // GetMoviesByName does not apply here.
           return MakeItem(row[1].TakeAsString(),
                           Joined({"videodb://movies/titles/", row[0].GetAsInt()}), false);
         });
}
