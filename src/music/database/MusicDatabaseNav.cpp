// The browsing levels of the library: genres, years, album types and labels
// read here; artists, albums and songs as id options handed to the
// where-queries, which read artists and albums by URL as well.

#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "database/SortUtils.h"
#include "items/DatabaseUtils.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaTypes.h"
#include "items/MusicDbUrl.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// The separator closes the path, never the options behind it; only a path
// with options is parsed for that.
std::string FolderPath(std::string folder)
{
  // The two branches differ because in a path with options the last character belongs to an
  // option, not to the folder. A plain "albums/7" becomes "albums/7/", "albums/7/" stays as it is,
  // and an empty string stays empty instead of turning into a bare slash.
  if (folder.find('?') != std::string::npos)
    PathUtils::AddSlashAtEnd(folder);
  else if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder;
}

// Works on a copy, so one base can serve for any number of segments without them piling up on each
// other.
std::string WithSegment(const CMusicDbUrl& base, const std::string& segment)
{
  CMusicDbUrl url(base);
  url.AppendPath(segment);
  return url.ToString();
}

// The paths of a listing's id folders: the base URL is built once and each
// id put into its text, where an id lands in the URL unchanged.
class CIdPaths
{
public:
  // Finds out where a segment lands by appending a marker byte and cutting the resulting text
  // around it. If the base prints as "a/?x=1" and the probe as "a/\x01/?x=1", the head is "a/" and
  // the tail "/?x=1", so that id 7 gives "a/7/?x=1".
  explicit CIdPaths(const CMusicDbUrl& base) : m_base(base)
  {
    const std::string probe = WithSegment(base, "\x01/");
    const size_t marker = probe.find('\x01');
    // The marker must show up exactly once. If it was encoded on the way, or the base already
    // contained such a byte, the cut would be ambiguous; m_split then stays false and Of() builds
    // each URL in full.
    if (marker == std::string::npos || probe.find('\x01', marker + 1) != std::string::npos)
      return;
    m_head = probe.substr(0, marker);
    m_tail = probe.substr(marker + 1);
    // A final check with a real id: head, "0" and tail must equal what the URL class itself
    // produces, otherwise the shortcut is not used.
    m_split = m_head + "0" + m_tail == WithSegment(base, "0/");
  }

  std::string Of(int id) const
  {
    const std::string number = std::to_string(id);
    // The check in the constructor used a digit only, which says nothing about how a minus sign is
    // written, so negative ids take the long way through the URL class.
    if (!m_split || id < 0)
      return WithSegment(m_base, number + "/");
    std::string path;
    path.reserve(m_head.size() + number.size() + m_tail.size());
    path.append(m_head).append(number).append(m_tail);
    return path;
  }

private:
  // A reference, not a copy: the URL given to the constructor has to outlive this object. The
  // listings keep both in the same function, with the URL declared first.
  const CMusicDbUrl& m_base;
  std::string m_head;
  std::string m_tail;
  bool m_split = false;
};

// One empty item that carries the count of a count-only listing.
void AddCountItem(CFileItemList& items, int64_t total)
{
  // The item has neither path nor label; callers read the number from its "total" property.
  auto item = std::make_shared<CFileItem>();
  item->SetProperty("total", CVariant(total));
  items.Add(item);
}

} // namespace

namespace
{

// The folder item of an album. The details are set first, so that a record
// passed as an rvalue can give its name to the tag, its last reader.
template<class Path, class Album>
void FillAlbumItem(CFileItem& item, Path&& path, Album&& album)
{
  // Reads the whole record, so it has to run before the two forwards further down, which may leave
  // the name and genre empty.
  CMusicDatabase::SetPropertiesFromAlbum(item, album);
  item.SetPath(FolderPath(std::forward<Path>(path)));
  item.m_bIsFolder = true;
  item.m_bIsAlbum = true;
  item.SetLabel(album.strAlbum);
  // Built once and used for the second label, for the album artist text and as the fallback for
  // the artist text.
  const std::string artistText = album.GetAlbumArtistString();
  item.SetLabel2(artistText);
  MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
  // For an rvalue record this hands over the string itself, for a const one it passes a plain
  // reference. The label above has already taken its copy; nothing below may read strAlbum again.
  tag.SetAlbum(std::forward<Album>(album).strAlbum);
  const std::vector<std::string> artists = album.GetAlbumArtist();
  tag.SetAlbumArtist(artists, true);
  tag.SetArtist(artists, true);
  // A listing's row has the artists' text but not their credits.
  if (tag.GetArtistString().empty())
    tag.SetArtistDesc(artistText);
  tag.SetAlbumArtistDesc(artistText);
  tag.SetMusicBrainzAlbumID(album.strMusicBrainzAlbumID);
  // The same handover as for the name: after this line the genre of an rvalue record must be taken
  // as gone. The fields read further down are not forwarded and are still whole.
  tag.SetGenre(std::forward<Album>(album).genre);
  tag.SetYear(album.iYear);
  // The tag takes the rating as a digit character. The clamp keeps it between '0' and '5': a
  // rating of 3 becomes '3', 9 becomes '5' and -1 becomes '0'.
  tag.SetRating(static_cast<char>('0' + std::clamp(album.iRating, 0, 5)));
  tag.SetCompilation(album.bCompilation);
  tag.SetPlayCount(album.iTimesPlayed);
  tag.SetLastPlayed(album.lastPlayed);
  tag.SetDateAdded(album.dateAdded);
  tag.SetAlbumReleaseType(album.releaseType);
  tag.SetDatabaseId(album.idAlbum, "album");
  tag.SetLoaded(true);
  if (!album.art.empty())
    item.SetArt(album.art);
}

} // namespace

// Leaves the record untouched, for callers that go on using it.
void CMusicDatabase::SetItemFromAlbum(CFileItem& item, const std::string& path, const CAlbum& album)
{
  FillAlbumItem(item, path, album);
}

// Consumes the record: its name and genre may be empty afterwards, while the path is only read.
void CMusicDatabase::SetItemFromAlbum(CFileItem& item, const std::string& path, CAlbum&& album)
{
  FillAlbumItem(item, path, std::move(album));
}

// Chosen when the path is a temporary as well, as in the album listing, so neither the path nor
// the record's texts need copying.
void CMusicDatabase::SetItemFromAlbum(CFileItem& item, std::string&& path, CAlbum&& album)
{
  FillAlbumItem(item, std::move(path), std::move(album));
}

// Sets path, label and tag only; the icon and the artist's further properties are added by
// GetArtistsByWhere after this call.
void CMusicDatabase::SetItemFromArtist(CFileItem& item, const std::string& path,
                                       const CArtist& artist)
{
  item.SetPath(FolderPath(path));
  item.m_bIsFolder = true;
  item.SetLabel(artist.strArtist);
  MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
  tag.SetArtist(artist.strArtist);
  tag.SetGenre(artist.genre);
  tag.SetMusicBrainzArtistID({artist.strMusicBrainzArtistID});
  tag.SetDatabaseId(artist.idArtist, "artist");
  tag.SetLoaded(true);
}

// Tries to let the database cut out the requested window. Returns false when that is not possible
// or not asked for, and then leaves clauses and total alone. Returns true when the window has been
// dealt with, either by a LIMIT added to clauses or by setting none, in which case the caller has
// nothing to query.
bool CMusicDatabase::SqlWindow(const Filter& filter, const SortRequest& sorting,
                               const std::string& countSql, std::string& clauses, int& total,
                               bool& none)
{
  none = false;
  // A LIMIT picks rows in the order the database delivers them, so it is only right if no sorting
  // follows; with a sort pending it would cut off the wrong rows. A limit already in the filter
  // takes precedence, and a window with neither bound above 0 is no window.
  if (!filter.limit.empty() || sorting.sortBy != SortByNone ||
      (sorting.limitStart <= 0 && sorting.limitEnd <= 0))
    return false;
  // A window that ends before it starts, or starts below 0, holds no rows;
  // a negative LIMIT is not SQL on every engine.
  if (sorting.limitStart < 0 || (sorting.limitEnd > 0 && sorting.limitEnd <= sorting.limitStart))
  {
    // For example, start 20 with end 10 or start -5 with end 10 end here. Start 20 with end 0 does
    // not, because an end of 0 means that no end was given.
    none = true;
    return true;
  }
  // The count has to run before the LIMIT is appended, since it is meant to cover the rows outside
  // the window too. With an empty countSql the caller's total is not changed.
  if (!countSql.empty())
    total = static_cast<int>(std::strtol(GetSingleValue(countSql + clauses).c_str(), nullptr, 10));
  clauses += DatabaseUtils::BuildLimitClause(sorting.limitEnd, sorting.limitStart);
  return true;
}

// Gives the rows in sorted order as pointers into the current result set. They are borrowed, so
// callers must finish with them before closing the dataset or running another query on it.
bool CMusicDatabase::SortedRows(const SortRequest& sorting, const std::string& mediaType,
                                std::vector<const dbiplus::Row*>& rows)
{
  std::vector<size_t> positions;
  if (!SortedRowPositions(sorting, mediaType, positions))
    return false;
  const auto& table = m_dataset->GetResultSet();
  rows.reserve(positions.size());
  for (const size_t position : positions)
    rows.push_back(table.rows[position].get());
  return true;
}

// Returns indexes instead of pointers, for callers that keep data per row or want to modify the
// rows. Like SortedRows, it works on whatever result the dataset holds at the moment, so the query
// must have run before.
bool CMusicDatabase::SortedRowPositions(const SortRequest& sorting, const std::string& mediaType,
                                        std::vector<size_t>& positions)
{
  const auto& table = m_dataset->GetResultSet();
  if (!SortUtils::SortedRowPositions(sorting, mediaType, *m_dataset, positions))
    return false;
  // Drops positions outside the table and those of null rows, so callers can index and dereference
  // without checking. The order of the rest is kept: with three filled rows, positions 2, 5, 0
  // become 2, 0.
  positions.erase(std::remove_if(positions.begin(), positions.end(),
                                 [&table](size_t position) {
                                   return position >= table.rows.size() || !table.rows[position];
                                 }),
                  positions.end());
  return true;
}

// Appends to items and does not clear them. An empty result or an empty window is a success that
// adds nothing; false means a closed database, an unusable URL or a failed query, sort or listing.
bool CMusicDatabase::GetArtistsByWhere(const std::string& baseDir, const Filter& filter,
                                       CFileItemList& items, const SortRequest& sortDescription,
                                       bool countOnly)
{
  if (!IsOpen())
    return false;
  const unsigned int started = VrinThreads::SystemClockMillis();
  try
  {
    // Stays -1 unless SqlWindow counts the rows; the maximum taken later then falls back to the
    // number of rows fetched.
    int total = -1;
    Filter extended = filter;
    CMusicDbUrl url;
    SortRequest sorting = sortDescription;
    if (!url.FromString(baseDir) || !GetFilter(url, extended, sorting))
      return false;
    if (!extended.where.empty())
    {
      // The query selects from artistview alone, so conditions on another view only resolve if
      // that view is joined in. The text of the where clause tells which one is needed.
      if (extended.where.find("songview") != std::string::npos)
      {
        extended.AddJoin("JOIN song_artist ON song_artist.idArtist = artistview.idArtist JOIN "
                         "songview ON songview.idSong = song_artist.idSong");
        // The join yields a row per matching song, so an artist with 12 such songs would be listed
        // 12 times without the grouping.
        extended.AddGroup("artistview.idArtist");
      }
      else if (extended.where.find("albumview") != std::string::npos)
      {
        extended.AddJoin("JOIN album_artist ON album_artist.idArtist = artistview.idArtist JOIN "
                         "albumview ON albumview.idAlbum = album_artist.idAlbum");
        extended.AddGroup("artistview.idArtist");
      }
    }
    if (countOnly)
    {
      // DISTINCT takes over the job of the grouping, which is cleared next: together with a GROUP
      // BY the database would return one count per artist instead of a single total.
      extended.fields = "COUNT(DISTINCT artistview.idArtist)";
      extended.group.clear();
      extended.order.clear();
    }
    std::string clauses;
    BuildSQL("", extended, clauses);
    bool none = false;
    // Receives the caller's own filter and sorting, not the copies that GetFilter may have
    // changed.
    SqlWindow(filter, sortDescription, PrepareSQL("SELECT %s FROM artistview ", "COUNT(1)"),
              clauses, total, none);
    if (none)
      return true;

    // With a join present, a bare star would also fetch the columns of the joined tables, so it is
    // narrowed to those of artistview.
    const std::string fields = extended.fields.empty() || extended.fields == "*" ? "artistview.*"
                                                                                 : extended.fields;
    // The clauses are appended after formatting and not passed through it, because a percent sign
    // in them, as in a LIKE pattern, would be read as a format specifier.
    const std::string sql = PrepareSQL("SELECT %s FROM artistview ", fields.c_str()) + clauses;
    CLog::Log(LOGDEBUG, "%s query: %s", "CMusicDatabase::GetArtistsByWhere", sql.c_str());
    if (!m_dataset->Query(sql))
      return false;
    const auto& table = m_dataset->GetResultSet();
    if (table.rows.empty())
    {
      m_dataset->Close();
      return true;
    }
    if (countOnly)
    {
      // A single row carries the count in its first column; with several rows their number is the
      // count. One row holding 42 gives 42, three rows give 3.
      const int64_t count = table.rows.size() == 1 ? (*table.rows[0])[0].GetAsInt64()
                                                   : table.rows.size();
      AddCountItem(items, count);
      m_dataset->Close();
      return true;
    }
    // With a window, total is the count taken before the cut: 10 rows fetched out of 250 report
    // 250. Without one it is -1, and 37 rows report 37.
    items.SetProperty("total", static_cast<int64_t>(std::max<int64_t>(total, table.rows.size())));

    std::vector<const dbiplus::Row*> sorted;
    if (!SortedRows(sortDescription, MediaTypeArtist, sorted))
    {
      m_dataset->Close();
      return false;
    }
    // The list may already hold items, so their number is added to the room needed.
    items.Reserve(items.Size() + sorted.size());
    try
    {
      // Built from the parsed URL, so options in baseDir are carried over into the path of each
      // artist folder.
      const CIdPaths paths(url);
      for (const dbiplus::Row* row : sorted)
      {
        const CArtist artist = GetArtistFromRow(*row, false);
        auto item = std::make_shared<CFileItem>();
        SetItemFromArtist(*item, paths.Of(artist.idArtist), artist);
        item->SetIconImage("DefaultArtist.png");
        SetPropertiesFromArtist(*item, artist);
        items.Add(item);
      }
    }
    catch (const std::exception&)
    {
      // Items added before the exception stay in the list; the log line reports the list's size at
      // that point.
      m_dataset->Close();
      CLog::Log(LOGERROR, "%s - out of memory getting listing (got %i)",
                "CMusicDatabase::GetArtistsByWhere", items.Size());
      return false;
    }
    m_dataset->Close();
    CLog::Log(LOGDEBUG, "%s - took %d ms", "CMusicDatabase::GetArtistsByWhere",
              static_cast<int>(VrinThreads::SystemClockMillis() - started));
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetArtistsByWhere");
  }
  return false;
}

// Follows the same course as the artist listing, but a count-only call still fetches the rows and
// takes the count from them or from the window's total.
bool CMusicDatabase::GetAlbumsByWhere(const std::string& baseDir, const Filter& filter,
                                      CFileItemList& items, const SortRequest& sortDescription,
                                      bool countOnly)
{
  if (!IsOpen())
    return false;
  const unsigned int started = VrinThreads::SystemClockMillis();
  try
  {
    int total = -1;
    Filter extended = filter;
    CMusicDbUrl url;
    SortRequest sorting = sortDescription;
    if (!url.FromString(baseDir) || !GetFilter(url, extended, sorting))
      return false;
    if (extended.where.find("songview") != std::string::npos)
    {
      // Needed as soon as a condition mentions songview. The grouping folds the row per song back
      // into one per album.
      extended.AddJoin("JOIN songview ON songview.idAlbum = albumview.idAlbum");
      extended.AddGroup("albumview.idAlbum");
    }
    std::string clauses;
    BuildSQL("", extended, clauses);
    bool none = false;
    SqlWindow(filter, sortDescription, PrepareSQL("SELECT %s FROM albumview ", "COUNT(1)"), clauses,
              total, none);
    if (none)
      return true;

    const std::string fields = extended.fields.empty() || extended.fields == "*" ? "albumview.*"
                                                                                 : extended.fields;
    const std::string sql = PrepareSQL("SELECT %s FROM albumview ", fields.c_str()) + clauses;
    CLog::Log(LOGDEBUG, "%s query: %s", "CMusicDatabase::GetAlbumsByWhere", sql.c_str());
    if (!m_dataset->Query(sql))
      return false;
    CLog::Log(LOGDEBUG, "%s - query took %i ms", "CMusicDatabase::GetAlbumsByWhere",
              static_cast<int>(VrinThreads::SystemClockMillis() - started));
    const auto& table = m_dataset->GetResultSet();
    if (table.rows.empty())
    {
      m_dataset->Close();
      return true;
    }
    // The larger of the two numbers serves both the list's property and the count item, so a
    // window of 20 rows out of 300 counts as 300.
    total = static_cast<int>(std::max<int64_t>(total, table.rows.size()));
    items.SetProperty("total", static_cast<int64_t>(total));
    if (countOnly)
    {
      AddCountItem(items, total);
      m_dataset->Close();
      return true;
    }

    // Positions and not pointers, because the loop below keeps a counter per row and empties rows
    // it no longer needs.
    std::vector<size_t> sorted;
    if (!SortedRowPositions(sortDescription, MediaTypeAlbum, sorted))
    {
      m_dataset->Close();
      return false;
    }
    items.Reserve(items.Size() + sorted.size());
    try
    {
      const CIdPaths paths(url);
      const std::string icon = "DefaultAlbumCover.png";
      // A row's texts are moved out at its last reading: rows are listed
      // once, but a sort may name one twice.
      std::vector<size_t> readings(table.rows.size(), 0);
      // The readings have to be counted in full before the first row is touched; only then is it
      // known which reading is the last.
      for (const size_t position : sorted)
        ++readings[position];
      for (const size_t position : sorted)
      {
        dbiplus::Row& row = *table.rows[position];
        // With the order 4, 1, 4 row 4 has two readings: the first leaves one to come and copies,
        // the second brings the counter to 0 and takes the texts. Row 1 is taken at once.
        CAlbum album = --readings[position] > 0 ? GetAlbumFromRow(row, true)
                                                : TakeAlbumFromRow(row, true);
        auto item = std::make_shared<CFileItem>();
        // Reading the id next to std::move is fine in either order of evaluation: the move is only
        // a cast here, and the record is not emptied until the function body runs.
        SetItemFromAlbum(*item, paths.Of(album.idAlbum), std::move(album));
        item->SetIconImage(icon);
        items.Add(std::move(item));
      }
    }
    catch (const std::exception&)
    {
      m_dataset->Close();
      CLog::Log(LOGERROR, "%s - out of memory getting listing (got %i)",
                "CMusicDatabase::GetAlbumsByWhere", items.Size());
      return false;
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s (%s) failed", "CMusicDatabase::GetAlbumsByWhere", filter.where.c_str());
  }
  return false;
}

// Fills plain records with their artist credits instead of list items. Unlike the item version it
// starts by clearing the output, and total remains -1 if the call fails before the count.
bool CMusicDatabase::GetAlbumsByWhere(const std::string& baseDir, const Filter& filter,
                                      VECALBUMS& albums, int& total,
                                      const SortRequest& sortDescription)
{
  albums.clear();
  total = -1;
  if (!IsOpen())
    return false;
  const unsigned int started = VrinThreads::SystemClockMillis();
  try
  {
    Filter extended = filter;
    CMusicDbUrl url;
    SortRequest sorting = sortDescription;
    if (!url.FromString(baseDir) || !GetFilter(url, extended, sorting))
      return false;
    if (extended.where.find("songview") != std::string::npos)
    {
      extended.AddJoin("JOIN songview ON songview.idAlbum = albumview.idAlbum");
      extended.AddGroup("albumview.idAlbum");
    }
    std::string clauses;
    BuildSQL("", extended, clauses);
    // Counted here, without the artist join and before any LIMIT, because that join repeats an
    // album for each of its artists. This is why SqlWindow below gets an empty count query and a
    // dummy total.
    total = static_cast<int>(std::strtol(
        GetSingleValue("SELECT COUNT(1) FROM albumview " + clauses).c_str(), nullptr, 10));
    int ignored = 0;
    bool none = false;
    const bool windowed = SqlWindow(filter, sortDescription, "", clauses, ignored, none);
    if (none)
      return true;
    // Room for the window if it has an end, such as 20 for rows 10 to 30, otherwise for the full
    // count. This is only a reservation; the vector still grows as needed.
    albums.reserve(windowed && sortDescription.limitEnd > sortDescription.limitStart
                       ? sortDescription.limitEnd - sortDescription.limitStart
                       : std::max(total, 0));

    // A LEFT JOIN, so that albums without an entry in albumartistview are still returned.
    const std::string sql = PrepareSQL("SELECT %s FROM albumview LEFT JOIN albumartistview on "
                                       "albumartistview.idalbum = albumview.idalbum ",
                                       "albumview.*, albumartistview.* ") +
                            clauses;
    CLog::Log(LOGDEBUG, "%s query: %s", "CMusicDatabase::GetAlbumsByWhere", sql.c_str());
    if (!m_dataset->Query(sql))
      return false;
    CLog::Log(LOGDEBUG, "%s - query took %i ms", "CMusicDatabase::GetAlbumsByWhere",
              static_cast<int>(VrinThreads::SystemClockMillis() - started));
    const auto& table = m_dataset->GetResultSet();
    if (table.rows.empty())
    {
      m_dataset->Close();
      return true;
    }
    std::vector<const dbiplus::Row*> sorted;
    if (!SortedRows(sortDescription, MediaTypeAlbum, sorted))
    {
      m_dataset->Close();
      return false;
    }
    // Rows of one album are merged by comparing each id with the one before, so they must be
    // adjacent. Ids 7, 7, 9 give two albums, the first with two credits; 7, 9, 7 would give three.
    int previous = -1;
    for (const dbiplus::Row* row : sorted)
    {
      const int id = (*row)[0].GetAsInt();
      // The check for an empty vector covers a first row whose id happens to be -1, the starting
      // value; without it back() would be called on an empty vector.
      if (id != previous || albums.empty())
        albums.push_back(GetAlbumFromRow(*row, false));
      previous = id;
      albums.back().artistCredits.push_back(GetArtistCreditFromRow(*row, 19));
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s (%s) failed", "CMusicDatabase::GetAlbumsByWhere", filter.where.c_str());
  }
  return false;
}

// Succeeds only if the song leads to exactly one album. In the other cases that return false
// before the assignment, the caller's album is left as it was.
bool CMusicDatabase::GetAlbumFromSong(int idSong, CAlbum& album)
{
  if (!IsOpen())
    return false;
  try
  {
    const std::string sql = PrepareSQL("select albumview.* from song join albumview on "
                                       "song.idAlbum = albumview.idAlbum where song.idSong='%i'",
                                       idSong);
    if (!m_dataset->Query(sql))
      return false;
    const auto& table = m_dataset->GetResultSet();
    if (table.rows.size() != 1)
    {
      m_dataset->Close();
      return false;
    }
    album = GetAlbumFromRow(*table.rows[0], true);
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetAlbumFromSong");
  }
  return false;
}

// Lists genres as folders whose path ends in the genre's id. An empty result counts as success and
// adds nothing.
bool CMusicDatabase::GetGenresNav(const std::string& baseDir, CFileItemList& items,
                                  const Filter& filter, bool countOnly)
{
  if (!IsOpen())
    return false;
  try
  {
    Filter extended = filter;
    CMusicDbUrl url;
    SortRequest sorting;
    if (!url.FromString(baseDir) || !GetFilter(url, extended, sorting))
      return false;
    if (!extended.where.empty())
    {
      // The test for artistview comes first because its chain of joins passes through songview, so
      // conditions on songs resolve there too. Testing songview first would leave an artist
      // condition without its table.
      if (extended.where.find("artistview") != std::string::npos)
        extended.AddJoin("JOIN song_genre ON song_genre.idGenre = genre.idGenre JOIN songview ON "
                         "songview.idSong = song_genre.idSong JOIN song_artist ON "
                         "song_artist.idSong = songview.idSong JOIN artistview ON "
                         "artistview.idArtist = song_artist.idArtist");
      else if (extended.where.find("songview") != std::string::npos)
        extended.AddJoin("JOIN song_genre ON song_genre.idGenre = genre.idGenre JOIN songview ON "
                         "songview.idSong = song_genre.idSong");
      else if (extended.where.find("albumview") != std::string::npos)
        extended.AddJoin("JOIN album_genre ON album_genre.idGenre = genre.idGenre JOIN albumview "
                         "ON albumview.idAlbum = album_genre.idAlbum");
      extended.AddGroup("genre.idGenre");
    }
    // Appended only after the joins were chosen: done earlier, it would make the where clause
    // non-empty, and even an unfiltered listing would get the grouping.
    extended.AppendWhere("genre.strGenre != ''");
    if (countOnly)
    {
      // A genre is repeated for each joined song or album, hence DISTINCT. The grouping and order
      // are dropped so that one number comes back.
      extended.fields = "COUNT(DISTINCT genre.idGenre)";
      extended.group.clear();
      extended.order.clear();
    }
    std::string clauses;
    BuildSQL("", extended, clauses);
    const std::string fields = !extended.fields.empty() && extended.fields != "*" ? extended.fields
                                                                                  : "genre.*";
    const std::string sql = PrepareSQL("SELECT %s FROM genre ", fields.c_str()) + clauses;
    CLog::Log(LOGDEBUG, "%s query: %s", "CMusicDatabase::GetGenresNav", sql.c_str());
    if (!m_dataset->Query(sql))
      return false;
    const auto& table = m_dataset->GetResultSet();
    if (table.rows.empty())
    {
      m_dataset->Close();
      return true;
    }
    if (countOnly)
    {
      AddCountItem(items,
                   table.rows.size() == 1 ? (*table.rows[0])[0].GetAsInt64() : table.rows.size());
      m_dataset->Close();
      return true;
    }
    // Declared after the count-only return, so the probing of the URL is spent only when folders
    // are really listed.
    const CIdPaths paths(url);
    for (; !m_dataset->IsEof(); m_dataset->Next())
    {
      const int id = m_dataset->FieldValueByName("genre.idGenre").GetAsInt();
      const std::string name = m_dataset->FieldValueByName("genre.strGenre").GetAsString();
      auto item = std::make_shared<CFileItem>(name);
      item->GetMusicInfoTag()->SetGenre(name);
      item->GetMusicInfoTag()->SetDatabaseId(id, "genre");
      item->SetPath(paths.Of(id));
      item->m_bIsFolder = true;
      items.Add(item);
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetGenresNav");
  }
  return false;
}

// Shows one folder per album year, with the year serving as both label and path segment.
bool CMusicDatabase::GetYearsNav(const std::string& baseDir, CFileItemList& items,
                                 const Filter& filter)
{
  if (!IsOpen())
    return false;
  try
  {
    Filter extended = filter;
    CMusicDbUrl url;
    SortRequest sorting;
    if (!url.FromString(baseDir) || !GetFilter(url, extended, sorting))
      return false;
    // Albums with year 0 would otherwise produce a folder named "0".
    extended.AppendWhere("albumview.iYear <> 0");
    std::string clauses;
    BuildSQL("", extended, clauses);
    // DISTINCT collapses the albums of a year into one row, so no grouping is added here.
    const std::string sql = "SELECT DISTINCT albumview.iYear FROM albumview " + clauses;
    CLog::Log(LOGDEBUG, "%s query: %s", "CMusicDatabase::GetYearsNav", sql.c_str());
    if (!m_dataset->Query(sql))
      return false;
    const CIdPaths paths(url);
    for (const auto& row : m_dataset->GetResultSet().rows)
    {
      const int year = (*row)[0].GetAsInt();
      auto item = std::make_shared<CFileItem>(std::to_string(year));
      item->GetMusicInfoTag()->SetYear(year);
      // The year takes the place of an id: 1984 ends up as the segment "1984/" in front of any
      // options.
      item->SetPath(paths.Of(year));
      item->m_bIsFolder = true;
      items.Add(item);
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetYearsNav");
  }
  return false;
}

// Lists the distinct non-empty values of one column as folders. Table and column names go into the
// SQL as they are, so they must be fixed names supplied by the code, as in the two callers below,
// never user input.
bool CMusicDatabase::GetCommonNav(const std::string& baseDir, const std::string& table,
                                  const std::string& labelField, CFileItemList& items,
                                  const Filter& filter, bool countOnly)
{
  if (!IsOpen() || table.empty() || labelField.empty())
    return false;
  try
  {
    Filter extended = filter;
    extended.AddGroup(labelField);
    extended.AppendWhere(labelField + " != ''");
    if (countOnly)
    {
      extended.fields = "COUNT(DISTINCT " + labelField + ")";
      extended.group.clear();
      extended.order.clear();
    }
    // The %s is kept open for the column list, which is settled only after the filter has been
    // completed.
    std::string sql = "SELECT %s FROM " + table + " ";
    CMusicDbUrl url;
    SortRequest sorting;
    if (!url.FromString(baseDir) || !GetFilter(url, extended, sorting))
      return false;
    std::string clauses;
    BuildSQL("", extended, clauses);
    const std::string fields = !extended.fields.empty() ? extended.fields : labelField;
    sql = PrepareSQL(sql.c_str(), fields.c_str()) + clauses;
    CLog::Log(LOGDEBUG, "%s query: %s", "CMusicDatabase::GetCommonNav", sql.c_str());
    if (!m_dataset->Query(sql))
      return false;
    const auto& rows = m_dataset->GetResultSet().rows;
    // Here an empty result returns false, unlike in the genre and year listings, so a caller
    // cannot tell it from a failure by the return value.
    if (rows.empty())
    {
      m_dataset->Close();
      return false;
    }
    if (countOnly)
    {
      AddCountItem(items, rows.size() == 1 ? (*rows[0])[0].GetAsInt64() : rows.size());
      m_dataset->Close();
      return true;
    }
    for (; !m_dataset->IsEof(); m_dataset->Next())
    {
      const std::string label = m_dataset->FieldValueByName(labelField).GetAsString();
      auto item = std::make_shared<CFileItem>(label);
      // The label itself is the path segment. As free text it may not land in the URL unchanged,
      // so each path goes through the URL class instead of CIdPaths.
      item->SetPath(WithSegment(url, label + "/"));
      item->m_bIsFolder = true;
      items.Add(item);
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetCommonNav");
  }
  return false;
}

// The folders are the distinct values of strType, and a folder's path carries the type's text, not
// an id.
bool CMusicDatabase::GetAlbumTypesNav(const std::string& baseDir, CFileItemList& items,
                                      const Filter& filter, bool countOnly)
{
  return GetCommonNav(baseDir, "albumview", "albumview.strType", items, filter, countOnly);
}

bool CMusicDatabase::GetMusicLabelsNav(const std::string& baseDir, CFileItemList& items,
                                       const Filter& filter, bool countOnly)
{
  return GetCommonNav(baseDir, "albumview", "albumview.strLabel", items, filter, countOnly);
}

// Turns the ids into URL options and leaves the query to GetArtistsByWhere, which reads them back
// from the URL.
bool CMusicDatabase::GetArtistsNav(const std::string& baseDir, CFileItemList& items,
                                   bool albumArtistsOnly, int idGenre, int idAlbum, int idSong,
                                   const Filter& filter, const SortRequest& sortDescription,
                                   bool countOnly)
{
  if (!IsOpen())
    return false;
  const unsigned int started = VrinThreads::SystemClockMillis();
  try
  {
    CMusicDbUrl url;
    if (!url.FromString(baseDir))
      return false;
    // Only one id is used, in the order genre, album, song: with idGenre 5 and idAlbum 9 just
    // genreid=5 is added. Ids of 0 or below mean no restriction.
    if (idGenre > 0)
      url.AddOption("genreid", idGenre);
    else if (idAlbum > 0)
      url.AddOption("albumid", idAlbum);
    else if (idSong > 0)
      url.AddOption("songid", idSong);
    // An option already present in the URL wins over the parameter, so a path that states its own
    // choice keeps it.
    if (!url.HasOption("albumartistsonly"))
      url.AddOption("albumartistsonly", albumArtistsOnly);
    const bool listed = GetArtistsByWhere(url.ToString(), filter, items, sortDescription,
                                          countOnly);
    CLog::Log(LOGDEBUG, "Time to retrieve artists from dataset = %i",
              static_cast<int>(VrinThreads::SystemClockMillis() - started));
    return listed;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetArtistsNav");
  }
  return false;
}

// Here genre and artist can restrict the list together, unlike in GetArtistsNav. Whether the
// database is open is checked in GetAlbumsByWhere.
bool CMusicDatabase::GetAlbumsNav(const std::string& baseDir, CFileItemList& items, int idGenre,
                                  int idArtist, const Filter& filter,
                                  const SortRequest& sortDescription, bool countOnly)
{
  CMusicDbUrl url;
  if (!url.FromString(baseDir))
    return false;
  if (idGenre > 0)
    url.AddOption("genreid", idGenre);
  if (idArtist > 0)
    url.AddOption("artistid", idArtist);
  return GetAlbumsByWhere(url.ToString(), filter, items, sortDescription, countOnly);
}

// Passes an empty filter and no sorting, so the restrictions come solely from the URL: the options
// in baseDir and the two added here.
bool CMusicDatabase::GetAlbumsByYear(const std::string& baseDir, CFileItemList& items, int year)
{
  CMusicDbUrl url;
  if (!url.FromString(baseDir))
    return false;
  url.AddOption("year", year);
  url.AddOption("show_singles", true);
  return GetAlbumsByWhere(url.ToString(), Filter(), items, SortRequest(), false);
}

// The three ids are independent, and each one above 0 adds its own option. There is no filter
// parameter; further conditions have to be in baseDir.
bool CMusicDatabase::GetSongsNav(const std::string& baseDir, CFileItemList& items, int idGenre,
                                 int idArtist, int idAlbum, const SortRequest& sortDescription)
{
  CMusicDbUrl url;
  if (!url.FromString(baseDir))
    return false;
  if (idAlbum > 0)
    url.AddOption("albumid", idAlbum);
  if (idGenre > 0)
    url.AddOption("genreid", idGenre);
  if (idArtist > 0)
    url.AddOption("artistid", idArtist);
  return GetSongsByWhere(url.ToString(), Filter(), items, sortDescription);
}

// The counterpart of GetAlbumsByYear for songs, without the show_singles option.
bool CMusicDatabase::GetSongsByYear(const std::string& baseDir, CFileItemList& items, int year)
{
  CMusicDbUrl url;
  if (!url.FromString(baseDir))
    return false;
  url.AddOption("year", year);
  return GetSongsByWhere(url.ToString(), Filter(), items, SortRequest());
}
