/*
 * Builds the lists a user browses in the video library, such as genres, people, years, albums and
 * sets. GetItems picks the builder from a content number and an item word; the builder shapes a
 * query for that content, runs it and turns the rows into folder items with their own paths. Rows
 * are read from m_dataset by column position, so select lists and indexes must change together.
 * While the library is locked, the genre, people, year and album queries also fetch file paths,
 * and only rows with an unlocked path are used. GetItemById goes the other way, from an id in such
 * a path to its label.
 */
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/VideoDbUrl.h"
#include "settings/Settings.h"
#include "video/MovieSetGrouping.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <map>
#include <new>
#include <string>

namespace
{

// The view joined to a link table for a content kind, and what it counts.
struct NavView
{
  const char* view;
  // The column of the view that media_id in the link table refers to.
  const char* idColumn;
  // The media_type to ask for in the link table. Ids of different media can coincide, so the join
  // needs this as well as the id.
  const char* mediaType;
  bool counted; // count(1), count(files.playCount), or files.playCount when locked
};

// Maps a content number to its view. On false the view is left unset and the caller must stop.
// Episodes (4) are offered only to the people lists, so a genre list for episodes is refused.
bool ViewOf(int content, bool people, bool locked, NavView& view)
{
  switch (content)
  {
    case 1:
      view = {"movie", "idMovie", "movie", true};
      return true;
    // Only the view's name depends on the lock; id column and media type stay those of the show.
    // For tags the locked join thus reads tag_link.media_id = episode_view.idShow with media_type
    // 'tvshow'.
    case 2:
      // Locked, shows are reached through their episodes' files.
      view = {locked ? "episode" : "tvshow", "idShow", "tvshow", false};
      return true;
    case 3:
      view = {"musicvideo", "idMVideo", "musicvideo", true};
      return true;
    case 4:
      if (!people)
        return false;
      view = {"episode", "idEpisode", "episode", true};
      return true;
    default:
      return false;
  }
}

// The view already joins each item's file; its playCount column is the
// file's, so the ordinary listing counts it without joining files again.
std::string CountFields(const NavView& view, bool locked)
{
  // Shows get no count columns, so callers must test counted before they read any.
  if (!view.counted)
    return std::string();
  if (locked)
    return "files.playCount";
  // count(column) skips NULLs while count(1) takes each row, so equal numbers mean that every item
  // of the group has a play count. Three movies with play counts 1, NULL and 2 give 3 and 2, and
  // the entry is marked unwatched.
  return std::string("count(1), count(") + view.view + "_view.playCount)";
}

std::string EntryPath(const CVideoDbUrl& base, int id)
{
  CVideoDbUrl url(base);
  url.AppendPath(std::to_string(id) + "/");
  return url.ToString();
}

// The entry paths of one listing differ only in the id: the text around it
// is found once from two probes, instead of copying and writing the URL for
// every row. A URL whose probes do not differ in the id alone is written
// in full each time.
class CEntryPaths
{
public:
  // If the probes are "x/0/?a=1" and "x/1/?a=1", they first differ at the id, which leaves "x/"
  // before it and "/?a=1" after it; id 25 then gives "x/25/?a=1".
  explicit CEntryPaths(const CVideoDbUrl& base) : m_base(base)
  {
    const std::string zero = EntryPath(base, 0);
    const std::string one = EntryPath(base, 1);
    if (zero.size() != one.size())
      return;
    size_t at = 0;
    while (at < zero.size() && zero[at] == one[at])
      ++at;
    // The difference must be one whole path segment, and the text after it must agree. The length
    // test comes first because at has run to the end of the string when both probes are equal.
    if (at + 2 > zero.size() || zero.compare(at, 2, "0/") != 0 ||
        zero.compare(at + 1, std::string::npos, one, at + 1, std::string::npos) != 0)
      return;
    m_before = zero.substr(0, at);
    m_after = zero.substr(at + 1);
    m_split = true;
  }

  std::string Of(int id) const
  {
    if (!m_split)
      return EntryPath(m_base, id);
    std::string path;
    // An int takes at most 11 characters with its sign, so 12 leaves room for it without a second
    // allocation.
    path.reserve(m_before.size() + 12 + m_after.size());
    path += m_before;
    path += std::to_string(id);
    path += m_after;
    return path;
  }

private:
  // Held by reference, so the URL must outlive this object and must not be a temporary. The
  // builders here declare the URL before the CEntryPaths that uses it.
  const CVideoDbUrl& m_base;
  std::string m_before;
  std::string m_after; // "/" and the options
  bool m_split = false;
};

// A count travels as a single item without a label; the number is in its "total" property.
void AddCountItem(CFileItemList& items, int value)
{
  auto item = std::make_shared<CFileItem>();
  item->SetProperty("total", value);
  items.Add(item);
}

bool IsLocked()
{
  return GetServices<VideoDatabaseServices>()->isLibraryLocked();
}

bool IsUnlocked(const std::string& path)
{
  return GetServices<VideoDatabaseServices>()->isVideoPathUnlocked(path);
}

} // namespace

// Replaces the first %s of the query by the filter's fields, or by * if there are none, so a query
// must arrive with that marker still in it. url receives the URL from which the entry paths are
// made. False covers a failure to build as well as to run; on success the rows stay in m_dataset
// for the caller to read and close.
bool CVideoDatabase::RunNavQuery(const std::string& basePath, const std::string& query,
                                 const Filter& filter, CVideoDbUrl& url, int& rows)
{
  std::string sql = query;
  const std::string fields = filter.fields.empty() ? std::string("*") : filter.fields;
  const size_t at = sql.find("%s");
  if (at != std::string::npos)
    sql.replace(at, 2, fields);
  if (!BuildSQL(basePath, sql, filter, sql, url))
    return false;
  rows = RunQuery(sql);
  return rows >= 0;
}

// A lone row is read as the result of an aggregate: one row holding 42 gives 42. Any other number
// of rows is itself the count. The dataset is closed here, so nothing can be read from it
// afterwards.
int CVideoDatabase::CountOf(int rows)
{
  const auto& result = m_dataset->GetResultSet().rows;
  const int count = rows == 1 && !result.empty() && result[0] ? (*result[0])[0].GetAsInt() : rows;
  m_dataset->Close();
  return count;
}

// kind is put into the SQL as a name and must follow one pattern throughout: "genre" stands for
// the table genre, its column genre_id and the link table genre_link. With countOnly the list
// receives one count item instead of the entries.
bool CVideoDatabase::GetNavCommon(const std::string& basePath, CFileItemList& items,
                                  const char* kind, int content, const Filter& filter,
                                  bool countOnly)
{
  if (!IsOpen())
    return false;
  try
  {
    const bool locked = IsLocked();
    NavView view;
    if (!ViewOf(content, false, locked, view))
      return false;
    Filter f = filter;
    f.fields.clear();
    // The %s stays outside PrepareSQL, which would take it for a placeholder of its own;
    // RunNavQuery fills it later.
    const std::string query = "SELECT %s " + PrepareSQL("FROM %s ", kind);
    f.AddJoin(PrepareSQL("JOIN %s_link ON %s.%s_id = %s_link.%s_id", kind, kind, kind, kind, kind));
    f.AddJoin(
        PrepareSQL("JOIN %s_view ON %s_link.media_id = %s_view.%s AND %s_link.media_type='%s'",
                   view.view, kind, view.view, view.idColumn, kind, view.mediaType));
    if (countOnly)
    {
      // The joins yield one row for each linked item, so without DISTINCT a genre with ten movies
      // would count ten times. A caller's grouping is dropped because it would split the total
      // into one number per group.
      f.AddField(PrepareSQL("COUNT(DISTINCT %s.%s_id)", kind, kind));
      f.group.clear();
      f.order.clear();
    }
    else if (!locked)
    {
      f.AddField(PrepareSQL("%s.%s_id, %s.name", kind, kind, kind));
      f.AddField(CountFields(view, false));
      f.AddGroup(PrepareSQL("%s.%s_id", kind, kind));
    }
    else
    {
      // Not grouped here, because each item's path has to be checked before its value may be
      // listed. Column 3 holds the play count of one file, where the unlocked query has a count
      // over the group.
      f.AddField(PrepareSQL("%s.%s_id, %s.name, path.strPath", kind, kind, kind));
      f.AddField(CountFields(view, true));
      f.AddJoin(PrepareSQL("JOIN files ON files.idFile = %s_view.idFile", view.view));
      f.AddJoin("JOIN path ON path.idPath = files.idPath");
      if (content == 2 && TextUtils::EqualsNoCase(kind, "tag"))
        f.AddJoin(PrepareSQL("JOIN tvshow_view ON tvshow_view.idShow = tag_link.media_id AND "
                             "tag_link.media_type='tvshow'"));
    }

    CVideoDbUrl url;
    int rows = 0;
    if (!RunNavQuery(basePath, query, f, url, rows))
      return false;
    if (rows == 0)
    {
      if (countOnly)
        AddCountItem(items, 0);
      return true;
    }
    if (countOnly)
    {
      AddCountItem(items, CountOf(rows));
      return true;
    }

    const CEntryPaths paths(url);
    auto makeItem = [&](int id, const std::string& name) {
      auto item = std::make_shared<CFileItem>(name);
      CVideoInfoTag* tag = item->GetVideoInfoTag();
      tag->m_iDbId = id;
      tag->m_type = kind;
      item->SetPath(paths.Of(id));
      item->m_bIsFolder = true;
      return item;
    };
    const auto& result = m_dataset->GetResultSet().rows;
    if (!locked)
    {
      for (const auto& row : result)
      {
        auto item = makeItem((*row)[0].GetAsInt(), (*row)[1].GetAsString());
        item->SetLabelPreformatted(true);
        if (view.counted)
          item->GetVideoInfoTag()->m_playCount = (*row)[3].GetAsInt() == (*row)[2].GetAsInt() ? 1
                                                                                              : 0;
        items.Add(item);
      }
    }
    else
    {
      // The first unlocked row of an id decides. Locked rows leave the id open for a later one:
      // rows for id 5 that are locked, unlocked and unlocked give one entry with the second row's
      // play count. The map also puts the entries in order of id, whatever order the query had.
      std::map<int, std::pair<std::string, int>> kept;
      for (const auto& row : result)
      {
        const int id = (*row)[0].GetAsInt();
        if (kept.count(id) != 0 || !IsUnlocked((*row)[2].GetAsString()))
          continue;
        kept[id] = {(*row)[1].GetAsString(), view.counted ? (*row)[3].GetAsInt() : 0};
      }
      for (const auto& [id, entry] : kept)
      {
        auto item = makeItem(id, entry.first);
        if (view.counted)
          item->GetVideoInfoTag()->m_playCount = entry.second;
        // Ids are unique in the map, so this can only meet entries that the caller's list held
        // before.
        if (items.Contains(item->GetPath()))
          continue;
        item->SetLabelPreformatted(true);
        items.Add(item);
      }
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetNavCommon");
  }
  return false;
}

// Works like GetNavCommon, but the names come from the one actor table and kind only selects the
// link table: "director" joins director_link on the same actor_id. Someone who both acts and
// directs therefore has one id in both lists. Unlike there, episodes (4) are accepted.
bool CVideoDatabase::GetPeopleNav(const std::string& basePath, CFileItemList& items,
                                  const char* kind, int content, const Filter& filter,
                                  bool countOnly)
{
  if (!IsOpen())
    return false;
  const bool locked = IsLocked();
  NavView view;
  if (!ViewOf(content, true, locked, view))
    return false;
  // Only the rows' conversion may run out of memory; a failed query or a
  // bad row is a failure, never a partial success.
  CVideoDbUrl url;
  int rows = 0;
  try
  {
    Filter f = filter;
    f.fields.clear();
    f.AddJoin(PrepareSQL("JOIN %s_link ON actor.actor_id = %s_link.actor_id", kind, kind));
    f.AddJoin(
        PrepareSQL("JOIN %s_view ON %s_link.media_id = %s_view.%s AND %s_link.media_type='%s'",
                   view.view, kind, view.view, view.idColumn, kind, view.mediaType));
    if (locked)
      f.AddJoin(PrepareSQL("JOIN files ON files.idFile = %s_view.idFile", view.view));
    if (countOnly)
    {
      f.AddField("COUNT(1)");
      f.group.clear();
      f.order.clear();
    }
    else if (!locked)
    {
      // The art column moves the later ones up by one compared with GetNavCommon: the two counts
      // are columns 3 and 4 here, and in the locked query 3 is the path and 4 the play count.
      f.AddField("actor.actor_id, actor.name, actor.art_urls");
      f.AddField(CountFields(view, false));
      f.AddGroup("actor.actor_id");
    }
    else
    {
      f.AddField("actor.actor_id, actor.name, actor.art_urls, path.strPath");
      f.AddField(CountFields(view, true));
      f.AddJoin("JOIN path ON path.idPath = files.idPath");
    }
    if (!RunNavQuery(basePath, "SELECT %s FROM actor ", f, url, rows))
      return false;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetPeopleNav");
    return false;
  }
  if (rows == 0)
  {
    if (countOnly)
      AddCountItem(items, 0);
    return true;
  }
  if (countOnly)
  {
    AddCountItem(items, CountOf(rows));
    return true;
  }

  try
  {
    const CEntryPaths paths(url);
    auto makeItem = [&](int id, const std::string& name, const std::string& thumbs) {
      auto item = std::make_shared<CFileItem>(name);
      item->SetPath(paths.Of(id));
      item->m_bIsFolder = true;
      CVideoInfoTag* tag = item->GetVideoInfoTag();
      if (!thumbs.empty())
        tag->EditPictureURL().ParseString(thumbs);
      tag->m_iDbId = id;
      tag->m_type = kind;
      if (content == 3)
        tag->EditArtist().push_back(name);
      return item;
    };
    const auto& result = m_dataset->GetResultSet().rows;
    if (!locked)
    {
      for (const auto& row : result)
      {
        auto item = makeItem((*row)[0].GetAsInt(), (*row)[1].GetAsString(),
                             (*row)[2].GetAsString());
        if (view.counted)
          item->GetVideoInfoTag()->m_playCount = (*row)[4].GetAsInt() == (*row)[3].GetAsInt() ? 1
                                                                                              : 0;
        items.Add(item);
      }
    }
    else
    {
      struct Person
      {
        std::string name;
        std::string thumbs;
        int playCount;
      };
      // The same rule as in GetNavCommon: the first unlocked row of a person supplies name,
      // pictures and play count, and the entries come out in order of id.
      std::map<int, Person> kept;
      for (const auto& row : result)
      {
        const int id = (*row)[0].GetAsInt();
        if (kept.count(id) != 0 || !IsUnlocked((*row)[3].GetAsString()))
          continue;
        kept[id] = {(*row)[1].GetAsString(), (*row)[2].GetAsString(),
                    view.counted ? (*row)[4].GetAsInt() : 0};
      }
      for (const auto& [id, person] : kept)
      {
        auto item = makeItem(id, person.name, person.thumbs);
        if (view.counted)
          item->GetVideoInfoTag()->m_playCount = person.playCount;
        items.Add(item);
      }
    }
    m_dataset->Close();
    return true;
  }
  catch (const std::bad_alloc&)
  {
    // Entries made before memory ran out stay in the list, and the call still succeeds if the list
    // holds at least one. Any other exception in this block gives false.
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s: out of memory - retrieved %i items", "CVideoDatabase::GetPeopleNav",
              items.Size());
    return items.Size() > 0;
  }
  catch (...)
  {
    m_dataset->Close();
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetPeopleNav");
  }
  return false;
}

bool CVideoDatabase::GetActorsNav(const std::string& basePath, CFileItemList& items, int content,
                                  const Filter& filter, bool countOnly)
{
  if (!GetPeopleNav(basePath, items, "actor", content, filter, countOnly))
    return false;
  if (!countOnly)
  {
    // Runs over the whole list, so items that the caller had put there before get the icon too. A
    // count item is left without one.
    for (int i = 0; i < items.Size(); ++i)
      items.Get(i)->SetIconImage(content == 3 ? "DefaultArtist.png" : "DefaultActor.png");
  }
  return true;
}

// A year has no table or id of its own, so the year itself is the number in the entry's path, and
// GetItemById returns it unchanged. Movies (1) and music videos (3) read it from column c07, shows
// (2) from the date text in c05. Other content numbers give false.
bool CVideoDatabase::GetYearsNav(const std::string& basePath, CFileItemList& items, int content,
                                 const Filter& filter)
{
  if (!IsOpen())
    return false;
  try
  {
    const bool locked = IsLocked();
    Filter f = filter;
    std::string query;
    if (content == 1 || content == 3)
    {
      const char* view = content == 1 ? "movie_view" : "musicvideo_view";
      if (!locked)
      {
        query = PrepareSQL("select %s.c%02d, count(1), count(files.playCount) from %s ", view, 7,
                           view);
        f.AddJoin(PrepareSQL("join files on files.idFile = %s.idFile", view));
        f.AddGroup(PrepareSQL("%s.c%02d", view, 7));
      }
      else
      {
        query = PrepareSQL("select %s.c%02d, path.strPath, files.playCount from %s ", view, 7,
                           view);
        f.AddJoin(PrepareSQL("join files on files.idFile = %s.idFile join path on files.idPath = "
                             "path.idPath",
                             view));
      }
    }
    else if (content == 2)
    {
      if (!locked)
      {
        query = PrepareSQL("select distinct tvshow_view.c%02d from tvshow_view", 5);
        f.AddGroup(PrepareSQL("tvshow_view.c%02d", 5));
      }
      else
      {
        query = PrepareSQL("select tvshow_view.c%02d, path.strPath from tvshow_view ", 5);
        // A show is tied to file paths only through its episodes here, so a show without episodes
        // does not appear while the library is locked.
        f.AddJoin("join episode_view on episode_view.idShow = tvshow_view.idShow join files on "
                  "files.idFile = episode_view.idFile join path on files.idPath = path.idPath");
      }
    }
    else
      return false;

    CVideoDbUrl url;
    std::string sql;
    // BuildSQL is called directly because these queries already name their columns and have no %s
    // for RunNavQuery to fill.
    if (!BuildSQL(basePath, query, f, sql, url))
      return false;
    const int rows = RunQuery(sql);
    if (rows < 0)
      return false;
    if (rows == 0)
      return true;

    auto yearOf = [content](const dbiplus::Row& row) {
      if (content == 2)
      {
        CDateTime date;
        // Text that does not parse as a date gives 0, which the loops below treat as no year and
        // leave out.
        return date.SetFromDateString(row[0].GetAsString()) ? date.GetYear() : 0;
      }
      return row[0].GetAsInt();
    };
    const CEntryPaths paths(url);
    auto makeItem = [&](int year, const std::string& label) {
      auto item = std::make_shared<CFileItem>(label);
      item->SetPath(paths.Of(year));
      item->m_bIsFolder = true;
      return item;
    };
    const auto& result = m_dataset->GetResultSet().rows;
    if (!locked)
    {
      for (const auto& row : result)
      {
        const int year = yearOf(*row);
        if (year == 0)
          continue;
        auto item = makeItem(year, content == 2 ? std::to_string(year) : (*row)[0].GetAsString());
        if (content != 2)
          item->GetVideoInfoTag()->m_playCount = (*row)[2].GetAsInt() == (*row)[1].GetAsInt() ? 1
                                                                                              : 0;
        // Shows are grouped by the full date text, so dates in January and September 2008 give two
        // rows with the same path. Only the first becomes an entry.
        if (!items.Contains(item->GetPath()))
          items.Add(item);
      }
    }
    else
    {
      // The first unlocked row of a year supplies its play count. Year 0 may enter the map and is
      // dropped when the items are made.
      std::map<int, int> kept;
      for (const auto& row : result)
      {
        const int year = yearOf(*row);
        if (kept.count(year) != 0 || !IsUnlocked((*row)[1].GetAsString()))
          continue;
        kept[year] = content == 2 ? 0 : (*row)[2].GetAsInt();
      }
      for (const auto& [year, playCount] : kept)
      {
        if (year == 0)
          continue;
        auto item = makeItem(year, std::to_string(year));
        if (content != 2)
          item->GetVideoInfoTag()->m_playCount = playCount;
        items.Add(item);
      }
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetYearsNav");
  }
  return false;
}

// There is no album table: music videos are grouped by the album text in column c09, and an
// entry's path carries the id of a video from the group. GetMusicVideoAlbumById reads the album
// back from that video's row.
bool CVideoDatabase::GetMusicVideoAlbumsNav(const std::string& basePath, CFileItemList& items,
                                            const Filter& filter, bool countOnly)
{
  if (!IsOpen())
    return false;
  try
  {
    CVideoDbUrl url;
    if (!url.FromString(basePath))
      return false;
    const bool locked = IsLocked();
    Filter f = filter;
    f.fields.clear();
    f.AddField(PrepareSQL("musicvideo_view.c%02d, musicvideo_view.idMVideo, actor.name", 9));
    f.AddJoin(PrepareSQL("JOIN actor_link ON actor_link.media_id=musicvideo_view.idMVideo AND "
                         "actor_link.media_type='musicvideo'"));
    f.AddJoin(PrepareSQL("JOIN actor ON actor.actor_id = actor_link.actor_id"));
    if (locked)
    {
      // Appended after the other fields, so the path becomes column 3 and the first three columns
      // are the same with and without the lock.
      f.fields += ", path.strPath";
      f.AddJoin("join files on files.idFile = musicvideo_view.idFile join path on path.idPath = "
                "files.idPath");
    }
    f.AddGroup(PrepareSQL("musicvideo_view.c%02d", 9));
    // Must come after the steps above, because it overwrites the fields and the grouping they have
    // set; only their joins remain in the count query.
    if (countOnly)
    {
      f.fields = "COUNT(1)";
      f.group.clear();
      f.order.clear();
    }
    int rows = 0;
    CVideoDbUrl built;
    if (!RunNavQuery(url.ToString(), "select %s from musicvideo_view ", f, built, rows))
      return false;
    if (rows == 0)
    {
      if (countOnly)
        AddCountItem(items, 0);
      return true;
    }
    if (countOnly)
    {
      AddCountItem(items, CountOf(rows));
      return true;
    }

    const CEntryPaths paths(built);
    // Videos without an album text get no entry, and a path already in the list is not added
    // again.
    auto add = [&](const std::string& album, int id, const std::string& artist) {
      if (album.empty())
        return;
      auto item = std::make_shared<CFileItem>(album);
      item->SetPath(paths.Of(id));
      item->m_bIsFolder = true;
      item->SetLabelPreformatted(true);
      if (items.Contains(item->GetPath()))
        return;
      item->GetVideoInfoTag()->EditArtist().push_back(artist);
      items.Add(item);
    };
    const auto& result = m_dataset->GetResultSet().rows;
    if (!locked)
    {
      for (const auto& row : result)
        add((*row)[0].GetAsString(), (*row)[1].GetAsInt(), (*row)[2].GetAsString());
    }
    else
    {
      // Keyed by the video id, since that is what the entry's path is made of. The album text is
      // only the label.
      std::map<int, std::pair<std::string, std::string>> kept;
      for (const auto& row : result)
      {
        const int id = (*row)[1].GetAsInt();
        if (kept.count(id) != 0 || !IsUnlocked((*row)[3].GetAsString()))
          continue;
        kept[id] = {(*row)[0].GetAsString(), (*row)[2].GetAsString()};
      }
      for (const auto& [id, entry] : kept)
        add(entry.first, id, entry.second);
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetMusicVideoAlbumsNav");
  }
  return false;
}

// The three overloads narrow a request step by step: the URL gives the media and item words, the
// media word gives the content number, and the last overload picks the builder.
bool CVideoDatabase::GetItems(const std::string& basePath, CFileItemList& items,
                              const Filter& filter, const SortRequest& sorting)
{
  CVideoDbUrl url;
  if (!url.FromString(basePath))
    return false;
  return GetItems(basePath, url.GetType(), url.GetItemType(), items, filter, sorting);
}

bool CVideoDatabase::GetItems(const std::string& basePath, const std::string& mediaType,
                              const std::string& itemType, CFileItemList& items,
                              const Filter& filter, const SortRequest& sorting)
{
  // Under "tvshows" the item word decides as well: "episodes" gives 4, anything else 2. A request
  // for the actors of "tvshows" therefore lists those linked to shows, not to episodes.
  int content;
  if (TextUtils::EqualsNoCase(mediaType.c_str(), "movies"))
    content = 1;
  else if (TextUtils::EqualsNoCase(mediaType.c_str(), "tvshows"))
    content = TextUtils::EqualsNoCase(itemType.c_str(), "episodes") ? 4 : 2;
  else if (TextUtils::EqualsNoCase(mediaType.c_str(), "musicvideos"))
    content = 3;
  else
    return false;
  return GetItems(basePath, content, itemType, items, filter, sorting);
}

// Item words match without regard to case, and a pair that does not fit, such as "albums" with
// movies, falls through to false. Genres, people, years and the like are passed on without a
// content test, because their builders refuse numbers they cannot list. The sorting reaches only
// the movie, show, music video and episode listings.
bool CVideoDatabase::GetItems(const std::string& basePath, int content, const std::string& itemType,
                              CFileItemList& items, const Filter& filter,
                              const SortRequest& sorting)
{
  auto is = [&itemType](const char* word) {
    return TextUtils::EqualsNoCase(itemType.c_str(), word);
  };
  // Content 5 can only come from a caller that passes the number itself; the overload that
  // translates words yields 1 to 4.
  if (is("movies") && (content == 1 || content == 5))
    return GetMoviesByWhere(basePath, filter, items, sorting);
  if (is("tvshows") && content == 2)
    return GetTvShowsByWhere(basePath, filter, items, sorting);
  if (is("musicvideos") && content == 3)
    return GetMusicVideosByWhere(basePath, filter, items, sorting);
  if (is("episodes") && content == 4)
    return GetEpisodesByWhere(basePath, filter, items, true, sorting);
  if (is("seasons") && content == 2)
    return GetSeasonsNav(basePath, items, -1, -1, -1, -1, -1, true);
  if (is("genres"))
    return GetNavCommon(basePath, items, "genre", content, filter);
  if (is("years"))
    return GetYearsNav(basePath, items, content, filter);
  if (is("actors"))
    return GetActorsNav(basePath, items, content, filter);
  if (is("directors"))
    return GetPeopleNav(basePath, items, "director", content, filter);
  if (is("writers"))
    return GetPeopleNav(basePath, items, "writer", content, filter);
  if (is("studios"))
    return GetNavCommon(basePath, items, "studio", content, filter);
  if (is("countries"))
    return GetNavCommon(basePath, items, "country", content, filter);
  if (is("tags"))
    return GetNavCommon(basePath, items, "tag", content, filter);
  if (is("artists") && content == 3)
    return GetActorsNav(basePath, items, 3, filter);
  if (is("albums") && content == 3)
    return GetMusicVideoAlbumsNav(basePath, items, filter);
  // The setting is inverted on the way: with grouping of single-item sets switched on,
  // ignoreSingleMovieSets is false and a set of one movie is listed as a set.
  if (is("sets") && content == 1)
    return GetSetsByWhere(
        basePath, filter, items,
        !CSettings::Get().GetBool(CSettings::SETTING_VIDEOLIBRARY_GROUPSINGLEITEMSETS));
  return false;
}

// Lists sets by fetching their movies and grouping those. The work is done in local lists and the
// caller's items are replaced at the end, so a failed query or grouping leaves them as they were.
bool CVideoDatabase::GetSetsByWhere(const std::string& basePath, const Filter& filter,
                                    CFileItemList& items, bool ignoreSingleMovieSets)
{
  if (!IsOpen())
    return false;
  try
  {
    CVideoDbUrl url;
    if (!url.FromString(basePath))
      return false;
    Filter sets = filter;
    // An inner join, so movies without a set drop out before the grouping.
    sets.join += " JOIN sets ON movie_view.idSet = sets.idSet";
    // The set id is added as the last sort key and a caller's own order keeps priority: "a"
    // becomes "a,sets.idSet", and an empty order becomes "sets.idSet" without a leading comma.
    if (!sets.order.empty())
      sets.order += ",";
    sets.order += "sets.idSet";
    CFileItemList movies;
    if (!GetMoviesByWhere(basePath, sets, movies, SortRequest()))
      return false;
    CFileItemList grouped;
    // Every movie here has a set, so what stays ungrouped is a single
    // movie kept as itself.
    if (!MovieSetGrouping::GroupWithUngrouped(basePath, movies, grouped,
                                              ignoreSingleMovieSets
                                                  ? MovieSetGrouping::AttributeIgnoreSingleItems
                                                  : MovieSetGrouping::AttributeNone))
      return false;
    items.ClearItems();
    items.Append(grouped);
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetSetsByWhere");
  }
  return false;
}

// Turns the number from an entry's path back into a label. Actors, directors and artists share the
// actor table and so resolve alike, a year is its own label, and an album is found through a music
// video's id. A word not listed here gives an empty string.
std::string CVideoDatabase::GetItemById(const std::string& itemType, int id)
{
  auto is = [&itemType](const char* word) {
    return TextUtils::EqualsNoCase(itemType.c_str(), word);
  };
  if (is("genres"))
    return GetGenreById(id);
  if (is("years"))
    return std::to_string(id);
  if (is("actors") || is("directors") || is("artists"))
    return GetPersonById(id);
  if (is("studios"))
    return GetStudioById(id);
  if (is("sets"))
    return GetSetById(id);
  if (is("countries"))
    return GetCountryById(id);
  if (is("tags"))
    return GetTagById(id);
  if (is("albums"))
    return GetMusicVideoAlbumById(id);
  return std::string();
}
