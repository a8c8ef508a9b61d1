/*
 * Turns the options of a music library URL into SQL conditions and keeps items in hidden folders
 * out of listings. GetFilter appends the conditions of the listed type first, then the one from
 * HiddenItemsCondition, then those of smart playlists, which may also change the sorting.
 * HiddenItemsCondition works on whole lists by folder id, while MayReach decides on a single item
 * from the folders GetSongFolders finds for it. Both folder reads run on datasets of their own, so
 * they leave rows open in the main dataset alone.
 */
#include "commands/CallerRule.h"
#include "commands/CallerRuleServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "database/Dataset.h"
#include "items/DbUrl.h"
#include "jobs/services/FileUtilsServices.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseServices.h"
#include "settings/Settings.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

// Smart playlists in options come from callers and URLs; none of ours comes
// near this.
constexpr size_t MaxPlaylistText = 256 * 1024;

} // namespace

// Ids from the options are read as integers and printed back; texts only
// ever reach the SQL quoted by PrepareSQL. Texts used with LIKE stay
// patterns: callers filter by them on purpose.
bool CMusicDatabase::GetFilter(CDbUrl& url, Filter& filter, SortRequest& sorting)
{
  // A false return here leaves filter untouched, while one from the playlist steps below can come
  // after conditions were already appended.
  if (!url.IsValid())
    return false;
  const std::string type = url.GetType();
  const CUrlOptions::UrlOptions& options = url.GetOptions();

  const auto has = [&options](const char* name) { return options.find(name) != options.end(); };
  // absent serves twice: it is the result for a missing option and the fallback handed to
  // asInteger. With the default of -1, the tests for ids above 0 treat a missing option as not
  // given.
  const auto number = [&options](const char* name, int absent = -1) {
    const auto it = options.find(name);
    return it == options.end() ? absent : static_cast<int>(it->second.asInteger(absent));
  };
  // A missing option reads as false, so wherever "false" and "not given" differ, as with
  // compilation and singles, has() is asked first.
  const auto flag = [&options](const char* name) {
    const auto it = options.find(name);
    return it != options.end() && it->second.asBoolean();
  };
  const auto text = [&options](const char* name) {
    const auto it = options.find(name);
    return it == options.end() ? std::string() : it->second.asString();
  };

  // Artists get a single condition: artist, album, song and genre id are tried in that order and
  // the first above 0 wins. With artistid=5 and genreid=2 the set is just (5) and the genre plays
  // no part.
  if (type == "artists")
  {
    const int idArtist = number("artistid");
    int idGenre = number("genreid");
    // The name is looked up only when the id option is absent; a genreid of 0 still keeps the
    // genre name from being used. Albums follow the same rule below.
    if (!has("genreid") && has("genre"))
      idGenre = GetGenreByName(text("genre"));
    int idAlbum = number("albumid");
    if (!has("albumid") && has("album"))
      idAlbum = GetAlbumByName(text("album"));
    const int idSong = number("songid");
    const bool albumArtistsOnly = flag("albumartistsonly");

    // The bracket opened here is closed after the branches. Each branch has to supply the set that
    // follows IN, and a piece that adds an OR must end in another open IN for the next piece to
    // fill.
    std::string condition = "(artistview.idArtist IN ";
    if (idArtist > 0)
      condition += PrepareSQL("(%d)", idArtist);
    else if (idAlbum > 0)
      condition += PrepareSQL("(SELECT album_artist.idArtist FROM album_artist WHERE "
                              "album_artist.idAlbum = %i)",
                              idAlbum);
    else if (idSong > 0)
      condition += PrepareSQL(
          "(SELECT song_artist.idArtist FROM song_artist WHERE song_artist.idSong = %i)", idSong);
    else if (idGenre > 0)
    {
      // This piece ends in "OR idArtist IN ", which the album artist set below completes. For
      // genre 4 the result is the artists of its songs or the artists of its albums; with
      // albumArtistsOnly just the second set is left.
      if (!albumArtistsOnly)
        condition += PrepareSQL("(SELECT song_artist.idArtist FROM song_artist JOIN song_genre ON "
                                "song_artist.idSong = song_genre.idSong WHERE song_genre.idGenre "
                                "= %i) OR idArtist IN ",
                                idGenre);
      condition += PrepareSQL("(SELECT album_artist.idArtist FROM album_artist JOIN album_genre ON "
                              "album_artist.idAlbum = album_genre.idAlbum WHERE "
                              "album_genre.idGenre = %i)",
                              idGenre);
    }
    else
    {
      // Same pattern without an id: any artist credited on a song or an album is listed, or on an
      // album alone when albumArtistsOnly is set.
      if (!albumArtistsOnly)
        condition += "(SELECT song_artist.idArtist FROM song_artist) OR artistview.idArtist IN ";
      condition += "(SELECT album_artist.idArtist FROM album_artist)";
    }
    // The bracket must close before the "and": AND binds tighter than OR, so otherwise the name
    // tests would apply to the last set alone.
    condition += ") and artistview.strArtist != ''";
    if (!albumArtistsOnly)
      condition += PrepareSQL(
          " and artistview.strArtist <> '%s'",
          GetServices<LocalizedStringServices>()->getLocalizedString(340).c_str());
    filter.AppendWhere(condition);
  }
  else if (type == "albums")
  {
    // Unlike the artist ids, these options add up, each one present appending its own condition.
    // Presence is what counts, not the value, so year=0 asks for albumview.iYear = 0 instead of
    // being skipped.
    if (has("year"))
      filter.AppendWhere(PrepareSQL("albumview.iYear = %i", number("year")));
    // compilation=false is a filter too: it lists the albums that are no compilations, where
    // leaving the option out lists both kinds.
    if (has("compilation"))
      filter.AppendWhere(PrepareSQL("albumview.bCompilation = %i", flag("compilation") ? 1 : 0));
    if (has("genreid"))
      filter.AppendWhere(PrepareSQL("albumview.idAlbum IN (SELECT song.idAlbum FROM song JOIN "
                                    "song_genre ON song.idSong = song_genre.idSong WHERE "
                                    "song_genre.idGenre = %i)",
                                    number("genreid")));
    if (has("genre"))
      filter.AppendWhere(PrepareSQL(
          "albumview.idAlbum IN (SELECT song.idAlbum FROM song JOIN song_genre ON song.idSong = "
          "song_genre.idSong JOIN genre ON genre.idGenre = song_genre.idGenre WHERE "
          "genre.strGenre like '%s')",
          text("genre").c_str()));
    // artistid takes precedence over artist. Either one also skips the release type test at the
    // end of this chain, so a listing by artist is not narrowed to plain albums, while one without
    // an artist is unless show_singles is set.
    if (has("artistid"))
    {
      const int id = number("artistid");
      // An album matches when one of its songs credits the artist or when the album itself does,
      // so a guest on a single track brings in the whole album. The id is passed twice, once for
      // each placeholder.
      filter.AppendWhere(
          PrepareSQL("(EXISTS (   SELECT 1   FROM song   JOIN song_artist ON song.idSong = "
                     "song_artist.idSong   WHERE song.idAlbum = albumview.idAlbum  AND "
                     "song_artist.idArtist = %i ) OR EXISTS (   SELECT 1   FROM album_artist   "
                     "WHERE album_artist.idAlbum = albumview.idAlbum   AND "
                     "album_artist.idArtist = %i ))",
                     id, id));
    }
    else if (has("artist"))
    {
      const std::string name = text("artist");
      filter.AppendWhere(PrepareSQL(
          "albumview.idAlbum IN (SELECT song.idAlbum FROM song JOIN song_artist ON song.idSong = "
          "song_artist.idSong JOIN artist ON artist.idArtist = song_artist.idArtist WHERE "
          "artist.strArtist like '%s') OR albumview.idAlbum IN (SELECT album_artist.idAlbum FROM "
          "album_artist JOIN artist ON artist.idArtist = album_artist.idArtist WHERE "
          "artist.strArtist like '%s')",
          name.c_str(), name.c_str()));
    }
    else if (!flag("show_singles"))
      filter.AppendWhere(PrepareSQL("albumview.strReleaseType = '%s'",
                                    CAlbum::ReleaseTypeToString(CAlbum::Album).c_str()));
  }
  else if (type == "songs" || type == "singles")
  {
    // Three cases: singles=true keeps songs from releases of type single, singles=false puts "NOT
    // " before IN and keeps the others, and without the option both are listed.
    if (has("singles"))
      filter.AppendWhere(PrepareSQL(
          "songview.idAlbum %sIN (SELECT idAlbum FROM album WHERE strReleaseType = '%s')",
          flag("singles") ? "" : "NOT ", CAlbum::ReleaseTypeToString(CAlbum::Single).c_str()));
    if (has("year"))
      filter.AppendWhere(PrepareSQL("songview.iYear = %i", number("year")));
    if (has("compilation"))
      filter.AppendWhere(PrepareSQL("songview.bCompilation = %i", flag("compilation") ? 1 : 0));
    if (has("albumid"))
      filter.AppendWhere(PrepareSQL("songview.idAlbum = %i", number("albumid")));
    if (has("album"))
      filter.AppendWhere(PrepareSQL("songview.strAlbum like '%s'", text("album").c_str()));
    if (has("genreid"))
      filter.AppendWhere(PrepareSQL("songview.idSong IN (SELECT song_genre.idSong FROM song_genre "
                                    "WHERE song_genre.idGenre = %i)",
                                    number("genreid")));
    if (has("genre"))
      filter.AppendWhere(
          PrepareSQL("songview.idSong IN (SELECT song_genre.idSong FROM song_genre JOIN genre ON "
                     "genre.idGenre = song_genre.idGenre WHERE genre.strGenre like '%s')",
                     text("genre").c_str()));
    // A song also matches when only its album credits the artist. Here artistid and artist are
    // tested independently, so both can apply at once, unlike in the album branch.
    if (has("artistid"))
    {
      const int id = number("artistid");
      filter.AppendWhere(PrepareSQL(
          "songview.idSong IN (SELECT song_artist.idSong FROM song_artist WHERE "
          "song_artist.idArtist = %i) OR songview.idSong IN (SELECT song.idSong FROM song JOIN "
          "album_artist ON song.idAlbum=album_artist.idAlbum WHERE album_artist.idArtist = %i)",
          id, id));
    }
    if (has("artist"))
    {
      const std::string name = text("artist");
      filter.AppendWhere(PrepareSQL(
          "songview.idSong IN (SELECT song_artist.idSong FROM song_artist JOIN artist ON "
          "artist.idArtist = song_artist.idArtist WHERE artist.strArtist like '%s') OR "
          "songview.idSong IN (SELECT song.idSong FROM song JOIN album_artist ON "
          "song.idAlbum=album_artist.idAlbum JOIN artist ON artist.idArtist = "
          "album_artist.idArtist WHERE artist.strArtist like '%s')",
          name.c_str(), name.c_str()));
    }
  }

  // What the caller may not see counts in no total and takes no page.
  const char* const kinds[][2] = {{"artists", "artist"},
                                  {"albums", "album"},
                                  {"years", "album"},
                                  {"songs", "song"},
                                  {"genres", "genre"}};
  // A type matches at most one row of the table. Years are judged by their albums: they pass the
  // kind "album" together with albumview.idAlbum, so a year depends on which of its albums are
  // shown.
  for (const auto& [listed, kind] : kinds)
  {
    if (type != listed)
      continue;
    // The column has to belong to the view or table the listing selects from, because the
    // condition is appended to that query as text.
    const char* column = type == "artists"  ? "artistview.idArtist"
                         : type == "songs"  ? "songview.idSong"
                         : type == "genres" ? "genre.idGenre"
                                            : "albumview.idAlbum";
    filter.AppendWhere(HiddenItemsCondition(kind, column));
  }

  const auto services = GetServices<MusicDatabaseServices>();
  if (has("xsp"))
  {
    MusicPlaylistFilter playlist;
    const std::string json = text("xsp");
    // The size is tested first, so a text above 262144 bytes is never handed to the loader. A
    // playlist that cannot be used fails the whole listing; ignoring it would show more than was
    // asked for.
    if (json.size() > MaxPlaylistText || !services->loadSmartPlaylist(*this, json, playlist))
      return false;
    // The playlist applies when it is of the listed type or groups its results into that type: one
    // of songs grouped by albums fits an albums listing, unless the group is mixed. One that does
    // not fit is passed over without an error.
    if (playlist.type == type || (playlist.group == type && !playlist.groupMixed))
    {
      filter.AppendWhere(playlist.where);
      // A limit of 0 and an order of SortByNone mean "not set" and leave the caller's values in
      // place.
      if (playlist.limit != 0)
        sorting.limitEnd = static_cast<int>(playlist.limit);
      if (playlist.order != SortByNone)
        sorting.sortBy = playlist.order;
      // The direction has no "not set" case: whatever is not descending becomes ascending,
      // replacing the caller's direction.
      sorting.sortOrder = playlist.direction == SortOrderDescending ? SortOrderDescending
                                                                    : SortOrderAscending;
      if (CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING))
        sorting.sortAttributes = SortAttributeIgnoreArticle;
    }
  }
  // Only the condition of this playlist is used; its limit, order and grouping have no effect.
  if (has("filter"))
  {
    MusicPlaylistFilter playlist;
    const std::string json = text("filter");
    if (json.size() > MaxPlaylistText || !services->loadSmartPlaylist(*this, json, playlist))
      return false;
    // On a type mismatch the option is removed from the caller's own url object, so paths built
    // from it afterwards no longer carry a filter that was not applied.
    if (playlist.type == type)
      filter.AppendWhere(playlist.where);
    else
      url.RemoveOption("filter");
  }
  return true;
}

// Reads the path table, asks for each folder whether it is shown, and joins the ids of the hidden
// ones into a list such as "3,8" for a condition on idColumn. An empty result means that nothing
// has to be hidden. Media types other than song, album and artist are treated as genre.
std::string CMusicDatabase::HiddenItemsCondition(const std::string& mediaType,
                                                 const std::string& idColumn)
{
  const CCaller& caller = CCallerRule::Current();
  // Two sources of hiding exist and are never mixed: the rules for the current caller when these
  // filter libraries, otherwise the locked sources, and those only while m_hideLockedSources is
  // set.
  const bool forCaller = CCallerRule::FiltersLibraries(caller);
  const std::vector<std::string> locked =
      forCaller || !m_hideLockedSources ? std::vector<std::string>()
                                        : GetServices<FileUtilsServices>()->getLockedSourcePaths();
  // An empty locked list ends the work only when no caller rules apply; for a filtered caller the
  // list was left empty without being looked up and says nothing.
  if (m_connection == nullptr || (!forCaller && locked.empty()))
    return std::string();
  const auto showsFolder = [&](const std::string& folder) {
    return forCaller ? CCallerRule::ShowsLibraryFolder(caller, CallerLibrary::Music, folder)
                     : !GetServices<CallerRuleServices>()->isInLockedSource(folder);
  };
  std::string hidden;
  bool read = false;
  try
  {
    // A dataset of its own: a caller may be reading the main one.
    const std::unique_ptr<dbiplus::Dataset> folders = m_connection->CreateDataset();
    // A missing dataset and a failed query both leave read false, which leads to the same refusal
    // as an exception.
    read = folders && folders->Query("SELECT idPath, strPath FROM path");
    for (; read && !folders->IsEof(); folders->Next())
    {
      // The ids come out of the table as integers, so they can join the SQL text without quoting.
      if (!showsFolder(folders->FieldValueByIndex(1).GetAsString()))
        hidden += (hidden.empty() ? "" : ",") +
                  std::to_string(folders->FieldValueByIndex(0).GetAsInt());
    }
    if (read)
      folders->Close();
  }
  catch (...)
  {
    // An exception halfway leaves a partial list that would hide too few folders, so the whole
    // read counts as failed.
    read = false;
  }
  if (!read)
  {
    // Unread, no folder is known to be shown.
    CLog::Log(LOGERROR, "CMusicDatabase: the folders a client may see could not be read");
    // This matches no row, so a failed read gives an empty listing rather than an unfiltered one.
    return "1 = 0";
  }
  if (hidden.empty())
    return std::string();
  // A song row names one folder, so it is enough to exclude the songs whose folder is hidden.
  if (mediaType == "song")
    return idColumn + " NOT IN (SELECT song.idSong FROM song WHERE song.idPath IN (" + hidden +
           "))";
  // Albums, artists and genres may span folders and stay while at least one of their songs is in a
  // shown one. With "3,8" hidden, an album with songs in folders 3 and 5 is listed and one with
  // songs in 3 and 8 is not.
  const std::string shown = "song.idPath NOT IN (" + hidden + ")";
  if (mediaType == "album")
    return idColumn + " IN (SELECT song.idAlbum FROM song WHERE " + shown + ")";
  // An artist is shown through a song credit or through the credit of an album that has a shown
  // song.
  if (mediaType == "artist")
    return idColumn +
           " IN (SELECT song_artist.idArtist FROM song_artist JOIN song ON song.idSong = "
           "song_artist.idSong WHERE " +
           shown + ") OR " + idColumn +
           " IN (SELECT album_artist.idArtist FROM album_artist JOIN song ON song.idAlbum = "
           "album_artist.idAlbum WHERE " +
           shown + ")";
  return idColumn +
         " IN (SELECT song_genre.idGenre FROM song_genre JOIN song ON song.idSong = "
         "song_genre.idSong WHERE " +
         shown + ") OR " + idColumn +
         " IN (SELECT album_genre.idGenre FROM album_genre JOIN song ON song.idAlbum = "
         "album_genre.idAlbum WHERE " +
         shown + ")";
}

// Appends the distinct folders of the songs behind an item; what folders already holds is kept. A
// media type other than song, album or genre is read as artist. An exception can leave some
// folders appended although the result is false.
bool CMusicDatabase::GetSongFolders(const std::string& mediaType, int id,
                                    std::vector<std::string>& folders)
{
  if (m_connection == nullptr)
    return false;
  const char* songs = mediaType == "song"    ? "SELECT %i"
                      : mediaType == "album" ? "SELECT idSong FROM song WHERE idAlbum = %i"
                      : mediaType == "genre"
                          ? "SELECT idSong FROM song_genre WHERE idGenre = %i"
                          : "SELECT idSong FROM song_artist WHERE idArtist = %i UNION SELECT "
                            "song.idSong FROM album_artist JOIN song ON song.idAlbum = "
                            "album_artist.idAlbum WHERE album_artist.idArtist = %i";
  try
  {
    // The chosen query becomes the inner select. For song 12 it is simply "SELECT 12", so that all
    // kinds fit the same IN clause.
    const std::string sql = std::string("SELECT DISTINCT path.strPath FROM song JOIN path ON "
                                        "path.idPath = song.idPath WHERE song.idSong IN (") +
                            songs + ")";
    const std::unique_ptr<dbiplus::Dataset> dataset = m_connection->CreateDataset();
    // The id is given twice because the artist query has two placeholders; the other queries have
    // one and use just the first.
    if (!dataset || !dataset->Query(PrepareSQL(sql.c_str(), id, id)))
      return false;
    for (; !dataset->IsEof(); dataset->Next())
      folders.push_back(dataset->FieldValueByIndex(0).GetAsString());
    dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%s %i) failed", "CMusicDatabase::GetSongFolders", mediaType.c_str(),
              id);
  }
  return false;
}

// Decides for one item what HiddenItemsCondition decides for a list: the rule receives the folders
// of the item's songs, the file asked for and a label such as "album 12".
bool CMusicDatabase::MayReach(const std::string& mediaType, int id, const std::string& file)
{
  const CCaller& caller = CCallerRule::Current();
  // Nothing locked, nothing is hidden: the folders need not be read.
  if (!CCallerRule::FiltersLibraries(caller))
    return true;
  std::vector<std::string> folders;
  GetSongFolders(mediaType, id, folders);
  return CCallerRule::MayReachLibraryItem(caller, CallerLibrary::Music,
                                          mediaType + " " + std::to_string(id), folders, file);
}
