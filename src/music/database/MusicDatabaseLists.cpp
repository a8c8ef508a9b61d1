// The fixed lists of the library (top 100, recently played and added,
// compilations, singles, a random song, ids and counts of a filter), the
// listing by item-type word, the search, and the commit that tells the GUI
// whether the library holds songs.

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrl.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Longer texts name nothing in a library and only slow the LIKE scans.
constexpr size_t MaxSearchText = 256;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// An explicit limit wins, then a setting above 0, then 25. The sign is tested before the cast
// because a setting of -1 would otherwise become 4294967295 as a 32-bit unsigned value and lift
// the limit.
unsigned int RecentlyAddedLimit(unsigned int limit)
{
  if (limit != 0)
    return limit;
  const int setting = CAdvancedSettings::GetInstance().musicLibraryRecentlyAddedItems;
  return setting > 0 ? static_cast<unsigned int>(setting) : 25u;
}

// An empty base path leaves the URL invalid, so items get the songs' own
// files; a base path that does not parse fails the listing.
bool ParseBase(const std::string& baseDir, CMusicDbUrl& url)
{
  return baseDir.empty() || url.FromString(baseDir);
}

} // namespace

// Catches nothing itself: the callers run it inside their try blocks and close the dataset there
// when something throws. A false result means the query failed; a query without rows is a success
// that adds no items.
bool CMusicDatabase::ReadSongList(const std::string& sql, const CMusicDbUrl& url,
                                  CFileItemList& items, bool reserve)
{
  if (!m_dataset->Query(sql))
    return false;
  ReadSongRows(url, items, reserve);
  return true;
}

// Expects a query that has already run on m_dataset and closes it at the end, so callers must take
// whatever else they need from the rows beforehand.
void CMusicDatabase::ReadSongRows(const CMusicDbUrl& url, CFileItemList& items, bool reserve)
{
  const auto& rows = m_dataset->GetResultSet().rows;
  // Items are appended to what the list already holds, so the reservation counts both.
  if (reserve)
    items.Reserve(items.Size() + rows.size());
  CSongPaths paths(url);
  // Each row is read once, in place, before the dataset closes.
  for (const auto& row : rows)
  {
    auto item = std::make_shared<CFileItem>();
    TakeFileItemFromRow(*row, *item, paths);
    items.Add(std::move(item));
  }
  m_dataset->Close();
}

// One item per song of rows that carry one song artist each from column 23.
bool CMusicDatabase::ReadSongArtistList(const std::string& sql, const CMusicDbUrl& url,
                                        CFileItemList& items)
{
  // Rows of one song must arrive next to each other, since only a change of id starts a new item.
  // Ids 7, 7, 9 give two items, the first with two credits and the second with one; 7, 9, 7 would
  // give three.
  if (!m_dataset->Query(sql))
    return false;
  int previous = -1;
  VECARTISTCREDITS credits;
  CFileItemPtr item;
  CSongPaths paths(url);
  for (const auto& row : m_dataset->GetResultSet().rows)
  {
    const int idSong = (*row)[0].GetAsInt();
    // The null test makes the first row start an item even if its id equals the starting value of
    // -1.
    if (idSong != previous || item == nullptr)
    {
      // The credits of a song are complete only when the next id turns up, so they are stored on
      // the old item before the list is cleared for the new one.
      if (item != nullptr)
        SetItemArtistCredits(credits, *item);
      credits.clear();
      item = std::make_shared<CFileItem>();
      // The same row is read once more below for its artist credit, unlike the rows in
      // ReadSongRows, which are read a single time.
      GetFileItemFromRow(*row, *item, paths);
      items.Add(item);
      previous = idSong;
    }
    credits.push_back(GetArtistCreditFromRow(*row, 23));
  }
  // No later id follows the last song, so its credits are stored here. item is still null when the
  // query gave no rows.
  if (item != nullptr)
    SetItemArtistCredits(credits, *item);
  m_dataset->Close();
  return true;
}

// Groups adjacent rows by album id as ReadSongArtistList does by song, but adds each credit
// directly to the last album, so nothing is left to store after the loop.
bool CMusicDatabase::ReadAlbumList(const std::string& sql, VECALBUMS& albums)
{
  if (!m_dataset->Query(sql))
    return false;
  int previous = -1;
  for (const auto& row : m_dataset->GetResultSet().rows)
  {
    const int id = (*row)[0].GetAsInt();
    // The test for an empty vector covers a first row with id -1; without it back() below would be
    // called on an empty vector, which is undefined.
    if (id != previous || albums.empty())
      albums.push_back(GetAlbumFromRow(*row, false));
    previous = id;
    // The artist columns are read from 19 on, after those of albumview. The queries must therefore
    // select albumview.* first, and a change to the number of its columns has to be matched here.
    albums.back().artistCredits.push_back(GetArtistCreditFromRow(*row, 19));
  }
  m_dataset->Close();
  return true;
}

bool CMusicDatabase::GetTop100(const std::string& baseDir, CFileItemList& items)
{
  if (!IsOpen())
    return false;
  CMusicDbUrl url;
  if (!ParseBase(baseDir, url))
    return false;
  try
  {
    // Songs that were never played are left out, so a young library can give fewer than 100 items.
    const std::string sql =
        "select * from songview where iTimesPlayed>0 order by iTimesPlayed desc limit 100";
    CLog::Log(LOGDEBUG, "%s query: %s", "CMusicDatabase::GetTop100", sql.c_str());
    return ReadSongList(sql, url, items, true);
  }
  catch (...)
  {
    // An exception skips the Close inside the reading helper, so it is done here; otherwise the
    // dataset would stay open for the next query.
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetTop100");
  }
  return false;
}

bool CMusicDatabase::GetTop100AlbumSongs(const std::string& baseDir, CFileItemList& items)
{
  if (!IsOpen())
    return false;
  CMusicDbUrl url;
  if (!ParseBase(baseDir, url))
    return false;
  try
  {
    // The limit counts albums, not songs: the inner select adds up the plays per album, so songs
    // played 3, 0 and 5 times make 8. The outer select then lists all songs of the 100 leading
    // albums, unplayed ones included. songview.* stands first because the rows are read as songs.
    const std::string sql =
        "SELECT songview.*, albumview.* FROM songview JOIN albumview ON (songview.idAlbum = "
        "albumview.idAlbum) JOIN (SELECT song.idAlbum, SUM(song.iTimesPlayed) AS iTimesPlayedSum "
        "FROM song WHERE song.iTimesPlayed > 0 GROUP BY idAlbum ORDER BY iTimesPlayedSum DESC "
        "LIMIT 100) AS _albumlimit ON (songview.idAlbum = _albumlimit.idAlbum) ORDER BY "
        "_albumlimit.iTimesPlayedSum DESC";
    CLog::Log(LOGDEBUG, "GetTop100AlbumSongs() query: %s", sql.c_str());
    return ReadSongList(sql, url, items, true);
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetTop100AlbumSongs");
  }
  return false;
}

bool CMusicDatabase::GetRecentlyPlayedAlbumSongs(const std::string& baseDir, CFileItemList& items)
{
  if (!IsOpen())
    return false;
  CMusicDbUrl url;
  if (!ParseBase(baseDir, url))
    return false;
  try
  {
    // The limit picks albums before their songs and artists are joined, so the number of items is
    // usually larger. Passing 0 means the setting, or 25 without one. The LEFT JOIN keeps songs
    // that have no artist row.
    const std::string sql = PrepareSQL(
        "SELECT songview.*, songartistview.* FROM (SELECT idAlbum FROM albumview WHERE "
        "albumview.lastplayed IS NOT NULL ORDER BY albumview.lastplayed DESC LIMIT %u) as "
        "playedalbums JOIN songview ON songview.idAlbum = playedalbums.idAlbum LEFT JOIN "
        "songartistview ON songview.idSong = songartistview.idSong ",
        RecentlyAddedLimit(0));
    CLog::Log(LOGDEBUG, "GetRecentlyPlayedAlbumSongs() query: %s", sql.c_str());
    return ReadSongArtistList(sql, url, items);
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetRecentlyPlayedAlbumSongs");
  }
  return false;
}

bool CMusicDatabase::GetRecentlyAddedAlbumSongs(const std::string& baseDir, CFileItemList& items,
                                                unsigned int limit)
{
  if (!IsOpen())
    return false;
  CMusicDbUrl url;
  if (!ParseBase(baseDir, url))
    return false;
  try
  {
    // "Recent" goes by the highest idAlbum, not by a date. The limit again counts albums, and
    // sorting by iOrder last puts the credits of a song in their stored order. The plain JOIN
    // leaves out songs without an artist row.
    const std::string sql = PrepareSQL(
        "SELECT songview.*, songartistview.* FROM (SELECT idAlbum FROM album ORDER BY idAlbum "
        "DESC LIMIT %u) AS recentalbums JOIN songview ON songview.idAlbum = recentalbums.idAlbum "
        "JOIN songartistview ON songview.idSong = songartistview.idSong ORDER BY "
        "songview.idAlbum desc, songview.itrack, songartistview.iOrder ",
        RecentlyAddedLimit(limit));
    CLog::Log(LOGDEBUG, "GetRecentlyAddedAlbumSongs() query: %s", sql.c_str());
    return ReadSongArtistList(sql, url, items);
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetRecentlyAddedAlbumSongs");
  }
  return false;
}

bool CMusicDatabase::GetTop100Albums(VECALBUMS& albums)
{
  // Cleared before the open check, so a false result never leaves albums from an earlier call in
  // the vector. The two recent album lists do the same.
  albums.clear();
  if (!IsOpen())
    return false;
  try
  {
    // The 100 albums are chosen in the inner select, before the artists are joined. An album with
    // three artists gives three rows but takes one place of the hundred. Albums with an empty name
    // are left out.
    const std::string sql =
        "SELECT albumview.*, albumartistview.* FROM albumview LEFT JOIN albumartistview ON "
        "albumview.idAlbum = albumartistview.idAlbum WHERE albumartistview.idAlbum in (SELECT "
        "albumview.idAlbum FROM albumview WHERE albumview.strAlbum != '' AND "
        "albumview.iTimesPlayed>0 ORDER BY albumview.iTimesPlayed DESC LIMIT 100) ORDER BY "
        "albumview.iTimesPlayed DESC, albumartistview.iOrder";
    CLog::Log(LOGDEBUG, "%s query: %s", "CMusicDatabase::GetTop100Albums", sql.c_str());
    return ReadAlbumList(sql, albums);
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetTop100Albums");
  }
  return false;
}

bool CMusicDatabase::GetRecentlyPlayedAlbums(VECALBUMS& albums)
{
  albums.clear();
  if (!IsOpen())
    return false;
  try
  {
    // This list has a fixed length of 25 albums and, unlike GetRecentlyPlayedAlbumSongs, does not
    // follow the setting.
    const std::string sql = PrepareSQL(
        "SELECT albumview.*, albumartistview.* FROM (SELECT idAlbum FROM albumview WHERE "
        "albumview.lastplayed IS NOT NULL ORDER BY albumview.lastplayed DESC LIMIT %u) as "
        "playedalbums JOIN albumview ON albumview.idAlbum = playedalbums.idAlbum LEFT JOIN "
        "albumartistview ON albumview.idAlbum = albumartistview.idAlbum ORDER BY "
        "albumview.lastplayed DESC, albumartistview.iorder ",
        25u);
    CLog::Log(LOGDEBUG, "%s query: %s", "CMusicDatabase::GetRecentlyPlayedAlbums", sql.c_str());
    return ReadAlbumList(sql, albums);
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetRecentlyPlayedAlbums");
  }
  return false;
}

bool CMusicDatabase::GetRecentlyAddedAlbums(VECALBUMS& albums, unsigned int limit)
{
  albums.clear();
  if (!IsOpen())
    return false;
  try
  {
    // Albums with an empty name are dropped before the limit applies, so they take no place in it.
    // GetRecentlyAddedAlbumSongs has no such test, and the two lists can therefore cover different
    // albums.
    const std::string sql = PrepareSQL(
        "SELECT albumview.*, albumartistview.* FROM (SELECT idAlbum FROM album WHERE strAlbum != "
        "'' ORDER BY idAlbum DESC LIMIT %u) AS recentalbums JOIN albumview ON albumview.idAlbum "
        "= recentalbums.idAlbum LEFT JOIN albumartistview ON albumview.idAlbum = "
        "albumartistview.idAlbum ORDER BY albumview.idAlbum desc, albumartistview.iOrder ",
        RecentlyAddedLimit(limit));
    CLog::Log(LOGDEBUG, "%s query: %s", "CMusicDatabase::GetRecentlyAddedAlbums", sql.c_str());
    return ReadAlbumList(sql, albums);
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetRecentlyAddedAlbums");
  }
  return false;
}

bool CMusicDatabase::ListCompilationAlbums(const std::string& baseDir, CFileItemList& items)
{
  CMusicDbUrl url;
  if (!url.FromString(baseDir))
    return false;
  // GetFilter turns this option into "albumview.bCompilation = 1", which is why the Filter passed
  // along can stay empty.
  url.AddOption("compilation", true);
  return GetAlbumsByWhere(url.ToString(), Filter(), items, SortRequest(), false);
}

bool CMusicDatabase::ListCompilationSongs(const std::string& baseDir, CFileItemList& items)
{
  CMusicDbUrl url;
  if (!url.FromString(baseDir))
    return false;
  // For songs the same option becomes "songview.bCompilation = 1".
  url.AddOption("compilation", true);
  return GetSongsByWhere(url.ToString(), Filter(), items, SortRequest());
}

int CMusicDatabase::CountCompilationAlbums()
{
  const std::string count = GetSingleValue("album", "count(idAlbum)", "bCompilation = 1");
  // The value arrives as text, and an empty one stands for no answer. It counts as 0, so a failed
  // read cannot be told from a library without compilations.
  return count.empty() ? 0 : static_cast<int>(std::strtol(count.c_str(), nullptr, 10));
}

int CMusicDatabase::CountSingles()
{
  Filter filter;
  // Counts songs, not releases: a single with three tracks adds 3. The condition is the one
  // GetFilter builds for singles=true, and both must change together if the count is to match the
  // listing.
  filter.where = PrepareSQL(
      "songview.idAlbum IN (SELECT idAlbum FROM album WHERE strReleaseType = '%s')",
      CAlbum::ReleaseTypeToString(CAlbum::Single).c_str());
  return GetSongsCount(filter);
}

bool CMusicDatabase::GetRandomSong(CFileItem* item, int& idSong, const Filter& filter)
{
  // Set before any check, so a caller that ignores the result of an early failure finds -1 and not
  // an old id.
  idSong = -1;
  if (!IsOpen() || item == nullptr)
    return false;
  try
  {
    // Callers may narrow the columns through filter.fields, but the row must still hold what
    // GetFileItemFromRow reads and songview.idSong.
    std::string sql = PrepareSQL("select %s from songview ",
                                 !filter.fields.empty() ? filter.fields.c_str() : "*");
    // The filter is const, so the random order and the limit go into a copy. The limit of "1"
    // replaces one set by the caller, while the caller's conditions stay.
    Filter extended = filter;
    extended.AddOrder(PrepareSQL("RANDOM()"));
    extended.limit = "1";
    if (!BuildSQL(sql, extended, sql))
      return false;
    CLog::Log(LOGDEBUG, "%s query = %s", "CMusicDatabase::GetRandomSong", sql.c_str());
    if (!m_dataset->Query(sql))
      return false;
    // A filter that matches nothing gives no row, and the reads below need a current one.
    if (m_dataset->GetResultSet().rows.size() != 1)
    {
      m_dataset->Close();
      return false;
    }
    // The empty URL gives the item the path of the song's own file. Both reads use the dataset's
    // current row and must come before Close.
    GetFileItemFromRow(*item, CMusicDbUrl());
    idSong = m_dataset->FieldValueByName("songview.idSong").GetAsInt();
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s(%s) failed", "CMusicDatabase::GetRandomSong", filter.where.c_str());
  }
  return false;
}

int CMusicDatabase::GetSongIDs(const Filter& filter, std::vector<std::pair<int, int>>& songIDs)
{
  if (!IsOpen())
    return 0;
  try
  {
    std::string sql;
    if (!BuildSQL("select idSong from songview ", filter, sql) || !m_dataset->Query(sql))
      return 0;
    // Cleared only after the query succeeded, so on an earlier failure the caller's vector keeps
    // its old content although 0 is returned.
    songIDs.clear();
    const auto& rows = m_dataset->GetResultSet().rows;
    songIDs.reserve(rows.size());
    // Each pair holds the constant 1 and then the song id, so ids 7 and 9 become (1, 7) and (1,
    // 9).
    for (const auto& row : rows)
      songIDs.emplace_back(1, (*row)[0].GetAsInt());
    m_dataset->Close();
    return static_cast<int>(songIDs.size());
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s(%s) failed", "CMusicDatabase::GetSongIDs", filter.where.c_str());
  }
  return 0;
}

// A result of 0 stands for no match as well as for a closed database or a failed query; callers
// cannot tell these apart. The filter's conditions must fit songview, the view counted here.
int CMusicDatabase::GetSongsCount(const Filter& filter)
{
  if (!IsOpen())
    return 0;
  try
  {
    std::string sql;
    if (!BuildSQL("select count(idSong) as NumSongs from songview ", filter, sql) ||
        !m_dataset->Query(sql))
      return 0;
    if (m_dataset->GetResultSet().rows.empty())
    {
      m_dataset->Close();
      return 0;
    }
    const int count = m_dataset->FieldValueByName("NumSongs").GetAsInt();
    m_dataset->Close();
    return count;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s(%s) failed", "CMusicDatabase::GetSongsCount", filter.where.c_str());
  }
  return 0;
}

bool CMusicDatabase::CommitTransaction()
{
  // While commits are held, true is returned although nothing was committed, so callers must not
  // take it as proof that their changes are stored. No announcement goes out either.
  if (m_holdCommits)
    return true;
  if (!CDatabase::CommitTransaction())
    return false;
  // Only whether the library lists a song matters: its first row answers,
  // where a count read every song after each album a scan stored.
  const bool songs = !GetSingleValue("SELECT idSong FROM songview LIMIT 1").empty();
  // Comes after the commit, so the flag reflects what was just stored: adding the first song turns
  // it on and removing the last one turns it off.
  GetServices<MusicDatabaseServices>()->setLibraryFlag(0, songs);
  // A transaction the server undid stored nothing to tell of.
  if (TransactionLost())
    m_keptAnnouncements.clear();
  else
    SendKeptAnnouncements();
  return true;
}

bool CMusicDatabase::ListItemsOfType(const std::string& baseDir, const std::string& itemType,
                                     CFileItemList& items, const Filter& filter,
                                     const SortRequest& sortDescription)
{
  // Item types are compared without regard to case, and an unknown one returns false with items
  // unchanged. Genres and years do not receive sortDescription, so a caller's sorting has no
  // effect on them here.
  if (TextUtils::EqualsNoCase(itemType, "genres"))
    return GetGenresNav(baseDir, items, filter, false);
  if (TextUtils::EqualsNoCase(itemType, "years"))
    return GetYearsNav(baseDir, items, filter);
  if (TextUtils::EqualsNoCase(itemType, "artists"))
    return GetArtistsNav(
        baseDir, items,
        !CSettings::Get().GetBool(CSettings::SETTING_MUSICLIBRARY_SHOWCOMPILATIONARTISTS), -1, -1,
        -1, filter, sortDescription, false);
  if (TextUtils::EqualsNoCase(itemType, "albums"))
    return GetAlbumsByWhere(baseDir, filter, items, sortDescription, false);
  if (TextUtils::EqualsNoCase(itemType, "songs"))
    return GetSongsByWhere(baseDir, filter, items, sortDescription);
  return false;
}

// Takes the item type from the path itself, so baseDir must parse. The full path is still handed
// on, because its options take part in the listing.
bool CMusicDatabase::ListItemsOfType(const std::string& baseDir, CFileItemList& items,
                                     const Filter& filter, const SortRequest& sortDescription)
{
  CMusicDbUrl url;
  if (!url.FromString(baseDir))
    return false;
  return ListItemsOfType(baseDir, url.GetType(), items, filter, sortDescription);
}

std::string CMusicDatabase::GetItemNameById(const std::string& itemType, int id)
{
  if (TextUtils::EqualsNoCase(itemType, "genres"))
    return GetGenreNameById(id);
  // A year is its own id, so 1999 becomes "1999" without a query, whether or not the library holds
  // anything from that year. Types without a name lookup, songs among them, give an empty string.
  if (TextUtils::EqualsNoCase(itemType, "years"))
    return std::to_string(id);
  if (TextUtils::EqualsNoCase(itemType, "artists"))
    return GetArtistNameById(id);
  if (TextUtils::EqualsNoCase(itemType, "albums"))
    return GetAlbumNameById(id);
  return std::string();
}

// Runs the three searches one after the other into the same list, so artists come first, then
// albums, then songs. Their results are ignored because some return false merely for finding
// nothing; a search without any hit still returns true.
bool CMusicDatabase::Search(const std::string& search, CFileItemList& items)
{
  unsigned int time = VrinThreads::SystemClockMillis();
  SearchArtists(search, items);
  CLog::Log(LOGDEBUG, "%s Artist search in %i ms", "CMusicDatabase::Search",
            static_cast<int>(VrinThreads::SystemClockMillis() - time));
  time = VrinThreads::SystemClockMillis();
  SearchAlbums(search, items);
  CLog::Log(LOGDEBUG, "%s Album search in %i ms", "CMusicDatabase::Search",
            static_cast<int>(VrinThreads::SystemClockMillis() - time));
  time = VrinThreads::SystemClockMillis();
  SearchSongs(search, items);
  CLog::Log(LOGDEBUG, "%s Songs search in %i ms", "CMusicDatabase::Search",
            static_cast<int>(VrinThreads::SystemClockMillis() - time));
  return true;
}

// Returns false when nothing matches as well as on failure, and adds no items in either of these
// cases unless an exception interrupts the loop.
bool CMusicDatabase::SearchArtists(const std::string& searchText, CFileItemList& items)
{
  if (!IsOpen())
    return false;
  try
  {
    // A longer text is cut, not refused: the search goes on with its first 256 bytes.
    const std::string search = searchText.substr(0, MaxSearchText);
    const std::string various = Localized(340);
    // Texts under 3 bytes match only at the start of a name; longer ones also match after a space.
    // "be" finds "Beatles" but not "The Beatles", while "bea" finds both. Each %% becomes a single
    // % in the SQL. The artist named by string 340 is never among the hits.
    const std::string sql =
        search.size() < 3
            ? PrepareSQL("select * from artist where strArtist like '%s%%' and strArtist <> '%s' ",
                         search.c_str(), various.c_str())
            : PrepareSQL("select * from artist where (strArtist like '%s%%' or strArtist like "
                         "'%% %s%%') and strArtist <> '%s' ",
                         search.c_str(), search.c_str(), various.c_str());
    if (!m_dataset->Query(sql))
      return false;
    const auto& rows = m_dataset->GetResultSet().rows;
    if (rows.empty())
    {
      m_dataset->Close();
      return false;
    }
    const std::string word = Localized(557);
    for (const auto& row : rows)
    {
      const int id = (*row)[0].GetAsInt();
      const std::string name = (*row)[1].GetAsString();
      auto item = std::make_shared<CFileItem>("musicdb://artists/" + std::to_string(id) + "/",
                                              true);
      item->SetLabel("[" + word + "] " + name);
      // The "A " here and the "B " in SearchAlbums put artists ahead of albums when the hits are
      // sorted by title; the label shown keeps the plain name after its bracketed word.
      item->GetMusicInfoTag()->SetTitle("A " + name);
      item->GetMusicInfoTag()->SetDatabaseId(id, "artist");
      items.Add(item);
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::SearchArtists");
  }
  return false;
}

bool CMusicDatabase::SearchAlbums(const std::string& searchText, CFileItemList& items)
{
  if (!IsOpen())
    return false;
  try
  {
    const std::string search = searchText.substr(0, MaxSearchText);
    // The same rule for short texts as in SearchArtists, applied to the album name.
    const std::string sql =
        search.size() < 3
            ? PrepareSQL("select * from albumview where strAlbum like '%s%%'", search.c_str())
            : PrepareSQL("select * from albumview where strAlbum like '%s%%' or strAlbum like "
                         "'%% %s%%'",
                         search.c_str(), search.c_str());
    if (!m_dataset->Query(sql))
      return false;
    const std::string word = Localized(558);
    // With no rows the loop is skipped and the result is still true, where SearchArtists and
    // SearchSongs return false.
    for (const auto& row : m_dataset->GetResultSet().rows)
    {
      const CAlbum album = GetAlbumFromRow(*row, false);
      auto item = std::make_shared<CFileItem>();
      SetItemFromAlbum(*item, "musicdb://albums/" + std::to_string(album.idAlbum) + "/", album);
      // Label and title are set after SetItemFromAlbum, so these values stand whatever that call
      // put there.
      item->SetLabel("[" + word + "] " + album.strAlbum);
      item->GetMusicInfoTag()->SetTitle("B " + album.strAlbum);
      items.Add(item);
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::SearchAlbums");
  }
  return false;
}

bool CMusicDatabase::SearchSongs(const std::string& searchText, CFileItemList& items)
{
  if (!IsOpen())
    return false;
  try
  {
    // The fixed base gives the hits library paths under songs; an empty URL would give them the
    // paths of their files, as in GetRandomSong.
    CMusicDbUrl url;
    if (!url.FromString("musicdb://songs/"))
      return false;
    const std::string search = searchText.substr(0, MaxSearchText);
    // Songs are the only one of the three searches with a cap: the SQL stops at 1000 rows, with no
    // order that says which ones are kept.
    const std::string sql =
        search.size() < 3
            ? PrepareSQL("select * from songview where strTitle like '%s%%' limit 1000",
                         search.c_str())
            : PrepareSQL("select * from songview where strTitle like '%s%%' or strTitle like "
                         "'%% %s%%' limit 1000",
                         search.c_str(), search.c_str());
    if (!m_dataset->Query(sql))
      return false;
    // ReadSongRows does not report how many rows it read, so the empty case has to be caught
    // before it is called.
    if (m_dataset->GetResultSet().rows.empty())
    {
      m_dataset->Close();
      return false;
    }
    ReadSongRows(url, items, false);
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::SearchSongs");
  }
  return false;
}
