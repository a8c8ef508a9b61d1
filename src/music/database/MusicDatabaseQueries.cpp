/*
 * Lists songs for a base URL and a filter, either as plain song rows or as song rows joined with
 * their artists. The filter becomes SQL clauses, a window may cut the result in SQL, and the rows
 * are then made into items while they are stepped, or held, sorted and made into items afterwards.
 * The listings and the cue sheet query share m_dataset, so the sheets are read only once the
 * listing is done with it. An empty result counts as success, and a listing that breaks part way
 * still hands over the items it made.
 */
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "database/SortUtils.h"
#include "items/DatabaseUtils.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaTypes.h"
#include "items/MusicDbUrl.h"
#include "music/MusicInfoTag.h"
#include "music/database/CueSheetCache.h"
#include "music/database/MusicDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Collects the items aside and adds them in one batch after the walk, so a failing row still
// leaves the earlier ones listed. None means that no row came at all.
CMusicDatabase::SongRows CMusicDatabase::ListSongsAsRead(const std::string& sql,
                                                         const CMusicDbUrl& url, int total,
                                                         CFileItemList& items)
{
  std::vector<CFileItemPtr> made;
  // The total is -1 while no count is known, and a negative number cast to size_t would ask for a
  // huge block.
  if (total > 0)
    made.reserve(static_cast<size_t>(total));
  size_t read = 0;
  bool broken = false;
  // Kept for the whole listing: it holds the split base URL and the last folder and date, so
  // neighbouring rows that share them skip that work.
  CSongPaths paths(url);
  m_dataset->QueryEachRow(sql, [&](dbiplus::Row& row) {
    // Rows past a failed one still count towards the total.
    ++read;
    if (broken)
      return;
    try
    {
      auto item = std::make_shared<CFileItem>();
      TakeFileItemFromRow(row, *item, paths);
      // Positions start at 1: the size is taken before the item is added, so the first row gets 0
      // + 1.
      item->m_iprogramCount = static_cast<int>(made.size()) + 1;
      made.push_back(std::move(item));
    }
    catch (const std::exception&)
    {
      // The exception ends here rather than passing through the dataset's row walk; the remaining
      // rows are only counted.
      broken = true;
    }
  });
  if (read == 0)
    return SongRows::None;
  // With a window the count can exceed the rows read: 500 counted and 50 read gives 500. With no
  // count, -1 and 50 rows gives 50.
  items.SetProperty("total", std::max<int64_t>(total, static_cast<int64_t>(read)));
  items.AddItems(made);
  return broken ? SongRows::Broken : SongRows::Made;
}

// Works on a result held in the dataset, which the rows reference points into, so Close comes
// after the last use of it. Unsorted stands for a failed query as well as a failed sort; both
// leave the list without new items.
CMusicDatabase::SongRows CMusicDatabase::ListSongsSorted(const std::string& sql,
                                                         const CMusicDbUrl& url, int total,
                                                         const SortRequest& sortDescription,
                                                         CFileItemList& items)
{
  if (!m_dataset->Query(sql))
    return SongRows::Unsorted;
  const auto& rows = m_dataset->GetResultSet().rows;
  if (rows.empty())
  {
    m_dataset->Close();
    return SongRows::None;
  }
  items.SetProperty("total", static_cast<int64_t>(std::max<int64_t>(total, rows.size())));

  std::vector<size_t> sorted;
  if (!SortedRowPositions(sortDescription, MediaTypeSong, sorted))
  {
    m_dataset->Close();
    return SongRows::Unsorted;
  }
  // Items are made walking the rows in the order they were read, where
  // they lie one after another in memory, and listed in the sorted order.
  std::vector<int> rank(rows.size(), -1);
  // Turns the sorted positions round. For sorted = {2, 0, 1}, rank becomes {1, 2, 0}: row 0 goes
  // to place 1 and gets the program count 2.
  for (size_t i = 0; i < sorted.size(); ++i)
    rank[sorted[i]] = static_cast<int>(i);
  std::vector<CFileItemPtr> made(sorted.size());
  // Rows left out leave their places empty, which the batch skips.
  const auto addMade = [&items, &made] { items.AddItems(made); };
  CSongPaths paths(url);
  try
  {
    for (size_t r = 0; r < rows.size(); ++r)
    {
      // The sort may return fewer positions than there are rows; a row it left out still has -1
      // here.
      if (rank[r] < 0)
        continue;
      auto item = std::make_shared<CFileItem>();
      TakeFileItemFromRow(*rows[r], *item, paths);
      item->m_iprogramCount = rank[r] + 1;
      made[static_cast<size_t>(rank[r])] = std::move(item);
    }
    addMade();
  }
  catch (const std::exception&)
  {
    // Items are made in read order, so those finished before the failure can lie anywhere in the
    // sorted order, not just at its start. They keep the program counts of their sorted places.
    addMade();
    m_dataset->Close();
    return SongRows::Broken;
  }
  m_dataset->Close();
  return SongRows::Made;
}

// Appends the matching songs to items. False means a closed database, a URL or filter that could
// not be used, a failed query or sort, or a break before anything was listed.
bool CMusicDatabase::GetSongsByWhere(const std::string& baseDir, const Filter& filter,
                                     CFileItemList& items, const SortRequest& sortDescription)
{
  if (!IsOpen())
    return false;
  const unsigned int started = VrinThreads::SystemClockMillis();
  try
  {
    int total = -1;
    // The URL's conditions go into this copy; the window and the log lines below still see the
    // filter as the caller gave it.
    Filter extended = filter;
    CMusicDbUrl url;
    SortRequest sorting = sortDescription;
    if (!url.FromString(baseDir) || !GetFilter(url, extended, sorting))
      return false;
    // The album view is joined only when a condition names it. Grouping by song keeps one row a
    // song even if the join matches several.
    if (extended.where.find("albumview") != std::string::npos)
    {
      extended.AddJoin("JOIN albumview ON albumview.idAlbum = songview.idAlbum");
      extended.AddGroup("songview.idSong");
    }
    std::string clauses;
    // An empty base leaves just the clauses, so the same text can follow both the counting and the
    // listing SELECT.
    BuildSQL("", extended, clauses);

    bool none = false;
    // Has to run before the listing query is put together, because that query uses clauses and
    // total as they stand after this call.
    SqlWindow(filter, sortDescription, PrepareSQL("SELECT %s FROM songview ", "COUNT(1)"), clauses,
              total, none);
    if (none)
      return true;

    // Rows are read by column position, so a filter with its own fields must begin with the 23
    // columns of songview in view order. A shorter row makes the row reader throw and the listing
    // end as Broken.
    const std::string fields = extended.fields.empty() || extended.fields == "*" ? "songview.*"
                                                                                 : extended.fields;
    const std::string sql = PrepareSQL("SELECT %s FROM songview ", fields.c_str()) + clauses;
    CLog::Log(LOGDEBUG, "%s query = %s", "CMusicDatabase::GetSongsByWhere", sql.c_str());
    // Without a sort the rows are listed as read: each becomes its item as
    // it is stepped, so its texts are copied once.
    const SongRows read = sortDescription.sortBy == SortByNone
                              ? ListSongsAsRead(sql, url, total, items)
                              : ListSongsSorted(sql, url, total, sortDescription, items);
    if (read == SongRows::None)
      return true;
    if (read == SongRows::Unsorted)
      return false;
    // A partial listing counts as success if the list holds anything, and it skips the cue sheets.
    if (read == SongRows::Broken)
    {
      CLog::Log(LOGERROR, "%s: out of memory loading query: %s", "CMusicDatabase::GetSongsByWhere",
                filter.where.c_str());
      return items.Size() > 0;
    }

    // Cue tracks take their replay gain from the sheet of their file.
    // One read of the stored sheets, not a query a song: few files embed one.
    const std::map<std::string, std::string> stored = StoredCuesheets();
    CCueSheetCache sheets;
    for (int i = 0; !stored.empty() && i < items.Size(); ++i)
    {
      const auto item = items.Get(i);
      // The lookup compares whole text: the tag's URL must equal the stored folder and file name
      // put together.
      const auto sheet = stored.find(item->GetMusicInfoTag()->GetURL());
      if (sheet != stored.end())
        sheets.Load(sheet->second, item);
    }
    CLog::Log(LOGDEBUG, "%s(%s) - took %d ms", "CMusicDatabase::GetSongsByWhere",
              filter.where.c_str(), static_cast<int>(VrinThreads::SystemClockMillis() - started));
    return true;
  }
  catch (...)
  {
    // An exception can leave a result open, and the next query uses the same dataset.
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s(%s) failed", "CMusicDatabase::GetSongsByWhere", filter.where.c_str());
  }
  return false;
}

// Folds several rows into one item a song. For the ids 7, 7, 9 the first row makes an item, the
// second adds a credit, and the third hands both credits to song 7 before starting song 9.
CMusicDatabase::SongRows CMusicDatabase::ListFullSongsAsRead(const std::string& sql,
                                                             const CMusicDbUrl& url, int total,
                                                             CFileItemList& items)
{
  std::vector<CFileItemPtr> made;
  size_t read = 0;
  bool broken = false;
  int previous = -1;
  VECARTISTCREDITS credits;
  CSongPaths paths(url);
  // A song's rows, one per artist, follow one another.
  m_dataset->QueryEachRow(sql, [&](dbiplus::Row& row) {
    ++read;
    // Columns 0 to 22 are the song, 23 to 25 the artist's id, name and MusicBrainz id. A shorter
    // row is passed over but still counts as read.
    if (broken || row.size() < 26)
      return;
    try
    {
      const int idSong = row[0].GetAsInt();
      // Testing for an empty list first means that the start value of previous can not be mistaken
      // for a song's id.
      if (made.empty() || idSong != previous)
      {
        if (!made.empty())
          SetItemArtistCredits(credits, *made.back());
        credits.clear();
        auto item = std::make_shared<CFileItem>();
        TakeFileItemFromRow(row, *item, paths);
        item->m_iprogramCount = static_cast<int>(made.size()) + 1;
        made.push_back(std::move(item));
        previous = idSong;
      }
      CArtistCredit credit(row[24].GetAsString(), row[25].GetAsString(), "");
      credit.SetArtistId(row[23].GetAsInt());
      credits.push_back(credit);
    }
    catch (const std::exception&)
    {
      broken = true;
    }
  });
  if (read == 0)
    return SongRows::None;
  // No further id follows the last song, so its credits are set here. After a failure they may be
  // incomplete, or already cleared for a song that was not made, and are left alone.
  if (!broken && !made.empty())
    SetItemArtistCredits(credits, *made.back());
  items.SetProperty("total", static_cast<int64_t>(total));
  items.AddItems(made);
  return broken ? SongRows::Broken : SongRows::Made;
}

// Like GetSongsByWhere, but the items also carry their artist credits, which takes one row for
// each song and artist pair.
bool CMusicDatabase::GetSongsFullByWhere(const std::string& baseDir, const Filter& filter,
                                         CFileItemList& items, const SortRequest& sortDescription)
{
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
    if (extended.where.find("albumview") != std::string::npos)
    {
      extended.AddJoin("JOIN albumview ON albumview.idAlbum = songview.idAlbum");
      extended.AddGroup("songview.idSong");
    }
    std::string clauses;
    BuildSQL("", extended, clauses);
    const int total = static_cast<int>(std::strtol(
        GetSingleValue("SELECT COUNT(1) FROM songview " + clauses).c_str(), nullptr, 10));

    int ignored = 0;
    bool none = false;
    // The window goes into a copy, since the query without a sub-select needs the clauses uncut.
    std::string windowed = clauses;
    const bool inSql = SqlWindow(filter, sortDescription, "", windowed, ignored, none);
    if (none)
      return true;
    // The window counts songs, not song-artist rows: it cuts a sub-select.
    const std::string artists = "song_artist.idArtist AS idArtist, artist.strArtist AS strArtist, "
                                "artist.strMusicBrainzArtistID AS strMusicBrainzArtistID";
    // Ten joined rows of songs with two artists each would be only five songs, hence the inner
    // SELECT. Both forms yield the song's columns first and the three artist columns after them,
    // as the readers expect.
    const std::string sql =
        inSql ? "SELECT sv.*, " + artists + " FROM (SELECT songview.* FROM songview " + windowed +
                    ") AS sv LEFT JOIN song_artist on song_artist.idsong = sv.idsong LEFT JOIN "
                    "artist ON song_artist.idArtist = artist.idArtist "
              : "SELECT songview.*, " + artists +
                    " FROM songview LEFT JOIN song_artist on song_artist.idsong = "
                    "songview.idsong LEFT JOIN artist ON song_artist.idArtist = artist.idArtist " +
                    clauses;
    CLog::Log(LOGDEBUG, "%s query = %s", "CMusicDatabase::GetSongsFullByWhere", sql.c_str());
    if (sortDescription.sortBy == SortByNone)
    {
      const SongRows read = ListFullSongsAsRead(sql, url, total, items);
      if (read == SongRows::None)
        return true;
      if (read == SongRows::Broken)
      {
        CLog::Log(LOGERROR, "%s: out of memory loading query: %s",
                  "CMusicDatabase::GetSongsFullByWhere", filter.where.c_str());
        return items.Size() > 0;
      }
    }
    else
    {
      if (!m_dataset->Query(sql))
        return false;
      const auto& rows = m_dataset->GetResultSet().rows;
      if (rows.empty())
      {
        m_dataset->Close();
        return true;
      }
      items.SetProperty("total", static_cast<int64_t>(total));
      items.Reserve(items.Size() + std::max(total, 0));

      // These point into the dataset's rows, so the result stays open until the loop is through.
      std::vector<const dbiplus::Row*> sorted;
      if (!SortedRows(sortDescription, MediaTypeSong, sorted))
      {
        m_dataset->Close();
        return false;
      }
      int count = 0;
      int previous = -1;
      VECARTISTCREDITS credits;
      CFileItemPtr item;
      CSongPaths paths(url);
      try
      {
        for (const dbiplus::Row* sortedRow : sorted)
        {
          const dbiplus::Row& row = *sortedRow;
          if (row.size() < 26)
            continue;
          const int idSong = row[0].GetAsInt();
          // Relies on the sort keeping a song's rows together: the ids 7, 9, 7 would give three
          // items, two of them for song 7.
          if (item == nullptr || idSong != previous)
          {
            if (item != nullptr)
              SetItemArtistCredits(credits, *item);
            credits.clear();
            item = std::make_shared<CFileItem>();
            GetFileItemFromRow(row, *item, paths);
            item->m_iprogramCount = ++count;
            // Listed before its credits are known; they are set through the held pointer once the
            // song's rows end. After a failure the last item can therefore lack them.
            items.Add(item);
            previous = idSong;
          }
          CArtistCredit credit(row[24].GetAsString(), row[25].GetAsString(), "");
          credit.SetArtistId(row[23].GetAsInt());
          credits.push_back(credit);
        }
        if (item != nullptr)
          SetItemArtistCredits(credits, *item);
      }
      catch (const std::exception&)
      {
        m_dataset->Close();
        CLog::Log(LOGERROR, "%s: out of memory loading query: %s",
                  "CMusicDatabase::GetSongsFullByWhere", filter.where.c_str());
        return items.Size() > 0;
      }
      m_dataset->Close();
    }

    // Runs its own query on m_dataset, so the listing's result has to be closed by now.
    const std::map<std::string, std::string> stored = StoredCuesheets();
    CCueSheetCache sheets;
    for (int i = 0; !stored.empty() && i < items.Size(); ++i)
    {
      const auto listed = items.Get(i);
      const auto sheet = stored.find(listed->GetMusicInfoTag()->GetURL());
      if (sheet != stored.end())
        sheets.Load(sheet->second, listed);
    }
    CLog::Log(LOGDEBUG, "%s(%s) - took %d ms", "CMusicDatabase::GetSongsFullByWhere",
              filter.where.c_str(), static_cast<int>(VrinThreads::SystemClockMillis() - started));
    return true;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s(%s) failed", "CMusicDatabase::GetSongsFullByWhere",
              filter.where.c_str());
  }
  return false;
}

// Maps the folder joined with the file name to the sheet's text. A failed query gives an empty
// map, which the callers treat as no sheets; if two rows give the same key, the later one stays.
std::map<std::string, std::string> CMusicDatabase::StoredCuesheets()
{
  std::map<std::string, std::string> sheets;
  if (!m_dataset->Query("SELECT path.strPath, cue.strFileName, cue.strCuesheet FROM cue JOIN "
                        "path ON path.idPath = cue.idPath"))
    return sheets;
  for (const auto& row : m_dataset->GetResultSet().rows)
    sheets[(*row)[0].GetAsString() + (*row)[1].GetAsString()] = (*row)[2].GetAsString();
  m_dataset->Close();
  return sheets;
}
