/*
 * Answers short questions about the video library (the name for an id, whether some content
 * exists, a random or matching music video) and works out which scraper governs a folder. The name
 * look-ups build one condition and leave the reading to GetSingleValue. The scraper search reads
 * the folder's own row in the path table and, where that gives no content, climbs the parents
 * until one decides; GetContentForPath builds on its result. The other queries share m_dataset, so
 * a result must be read before the next query runs; GetTvShowForEpisode alone uses
 * m_insertDataset.
 */
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Matching ignores case. An empty or unlisted word, "unknown" included, becomes
// ScraperContentNone, which GetScraperForPath takes as a row that leaves the decision to the
// parents.
ScraperContent TranslateScraperContent(const std::string& word)
{
  std::string lower = word;
  TextUtils::ToLower(lower);
  if (lower == "movies")
    return ScraperContentMovies;
  if (lower == "tvshows")
    return ScraperContentTvShows;
  if (lower == "musicvideos")
    return ScraperContentMusicVideos;
  if (lower == "albums")
    return ScraperContentAlbums;
  if (lower == "artists")
    return ScraperContentArtists;
  return ScraperContentNone;
}

std::string TranslateScraperContent(ScraperContent content)
{
  switch (content)
  {
    case ScraperContentMovies:
      return "movies";
    case ScraperContentTvShows:
      return "tvshows";
    case ScraperContentMusicVideos:
      return "musicvideos";
    case ScraperContentAlbums:
      return "albums";
    case ScraperContentArtists:
      return "artists";
    case ScraperContentNone:
      return "unknown";
  }
  // Reached only for a value that is none of the enumerators above; the switch has no default.
  return std::string();
}

std::string CVideoDatabase::GetGenreById(int id)
{
  return GetSingleValue("genre", "name", PrepareSQL("genre_id=%i", id));
}

std::string CVideoDatabase::GetCountryById(int id)
{
  return GetSingleValue("country", "name", PrepareSQL("country_id=%i", id));
}

std::string CVideoDatabase::GetSetById(int id)
{
  return GetSingleValue("sets", "strSet", PrepareSQL("idSet=%i", id));
}

std::string CVideoDatabase::GetTagById(int id)
{
  return GetSingleValue("tag", "name", PrepareSQL("tag_id = %i", id));
}

std::string CVideoDatabase::GetPersonById(int id)
{
  return GetSingleValue("actor", "name", PrepareSQL("actor_id=%i", id));
}

std::string CVideoDatabase::GetStudioById(int id)
{
  return GetSingleValue("studio", "name", PrepareSQL("studio_id=%i", id));
}

std::string CVideoDatabase::GetTvShowTitleById(int id)
{
  return GetSingleValue("tvshow", PrepareSQL("c%02d", 0), PrepareSQL("idShow=%i", id));
}

// The id is that of a music video, not of an album: %02d makes 9 into c09, and the album text is
// read from that column of the video's row. GetMusicVideoAlbumsNav puts such video ids into its
// entries.
std::string CVideoDatabase::GetMusicVideoAlbumById(int id)
{
  return GetSingleValue("musicvideo", PrepareSQL("c%02d", 9), PrepareSQL("idMVideo=%i", id));
}

// Only a set with two or more movies counts, because HAVING drops groups of one. Two sets of one
// movie each give false; sets of one and three give true. A closed database or a failed query also
// reads as false.
bool CVideoDatabase::HasSets()
{
  if (!IsOpen())
    return false;
  try
  {
    m_dataset->Query("SELECT movie_view.idSet,COUNT(1) AS c FROM movie_view JOIN sets ON "
                     "sets.idSet = movie_view.idSet GROUP BY movie_view.idSet HAVING c>1");
    const bool found = m_dataset->GetRowCount() > 0;
    m_dataset->Close();
    return found;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::HasSets");
  }
  return false;
}

// contentType is 1 for movies, 2 for shows and 3 for music videos, the same numbers the listings
// take. False can mean an empty table as well as a closed database or a failure.
bool CVideoDatabase::HasContent(int contentType)
{
  if (!IsOpen())
    return false;
  try
  {
    std::string sql;
    if (contentType == 1)
      sql = "select count(1) from movie";
    else if (contentType == 2)
      sql = "select count(1) from tvshow";
    else if (contentType == 3)
      sql = "select count(1) from musicvideo";
    m_dataset->Query(sql);
    bool result = false;
    if (!m_dataset->IsEof())
      result = m_dataset->FieldValueByIndex(0).GetAsInt() > 0;
    m_dataset->Close();
    return result;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::HasContent");
  }
  return false;
}

// Runs on the second dataset, so a caller part way through the rows of m_dataset does not lose
// them. The failure values differ: -1 means that no episode has this id, 0 that the database was
// not open or the query threw.
int CVideoDatabase::GetTvShowForEpisode(int idEpisode)
{
  if (!IsOpenWithSecond())
    return 0;
  try
  {
    m_insertDataset->Query(PrepareSQL("select idShow from episode where idEpisode=%i", idEpisode));
    const int result = m_insertDataset->IsEof() ? -1
                                                : m_insertDataset->FieldValueByIndex(0).GetAsInt();
    m_insertDataset->Close();
    return result;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::GetTvShowForEpisode", idEpisode);
  }
  return 0;
}

int CVideoDatabase::GetSeasonForEpisode(int idEpisode)
{
  const std::string season = GetSingleValue("episode", PrepareSQL("c%0d", 12),
                                            PrepareSQL("idEpisode=%i", idEpisode));
  // An empty value must not reach atoi, which would turn it into 0 and make it look like season 0.
  return season.empty() ? -1 : std::atoi(season.c_str());
}

// The three shorter overloads supply throwaway variables for results their caller does not want;
// the search itself is in the overload that takes ownRow.
PathScraperPtr CVideoDatabase::GetScraperForPath(const std::string& path)
{
  ScanSettings settings;
  bool foundDirectly = false;
  return GetScraperForPath(path, settings, foundDirectly);
}

PathScraperPtr CVideoDatabase::GetScraperForPath(const std::string& path, ScanSettings& settings)
{
  bool foundDirectly = false;
  return GetScraperForPath(path, settings, foundDirectly);
}

PathScraperPtr CVideoDatabase::GetScraperForPath(const std::string& path, ScanSettings& settings,
                                                 bool& foundDirectly)
{
  OwnPathRow ownRow;
  return GetScraperForPath(path, settings, foundDirectly, ownRow);
}

// Takes the scraper from the folder's own row or the nearest deciding parent, then adapts the
// recursion and naming settings to the distance between them. Null means no usable scraper, an
// excluded folder or a failure; for an excluded folder settings.exclude is also set to true.
PathScraperPtr CVideoDatabase::GetScraperForPath(const std::string& path, ScanSettings& settings,
                                                 bool& foundDirectly, OwnPathRow& ownRow)
{
  foundDirectly = false;
  ownRow = OwnPathRow();
  if (path.empty() || !IsOpen())
    return nullptr;
  try
  {
    const auto services = GetServices<VideoDatabaseServices>();
    std::string folder = PathUtils::IsMultiPath(path)
                             ? XFILE::CMultiPathDirectory::GetFirstPath(path)
                             : path;
    folder = PathUtils::GetDirectory(folder);

    PathScraperPtr scraper;
    ScraperContent content = ScraperContentNone;
    bool haveRow = false;
    // The columns by their place in rowOfPath: the scanner asks for every
    // folder, and a look-up by name compares each column's name.
    enum Column
    {
      // The order must match the select list of rowOfPath, because field() passes these values as
      // column indexes: Content is 0 and Hash is 7. A new column has to go at the same place in
      // both.
      Content,
      Scraper,
      Recursive,
      FolderNames,
      Settings,
      NoUpdate,
      Exclude,
      Hash
    };
    const auto field = [this](Column column) -> const dbiplus::FieldValue& {
      return m_dataset->FieldValueByIndex(column);
    };
    const auto fillFrom = [&](const InheritedScraper& row) {
      scraper = std::make_shared<PathScraper>();
      scraper->addonId = row.addonId;
      scraper->content = row.content;
      scraper->pathSettings = row.pathSettings;
      settings.parentName = row.parentName;
      settings.recurse = row.recurse;
      settings.noUpdate = row.noUpdate;
    };
    // Copies the values out of the dataset, because an inherited answer can outlive its row: it
    // may be kept in m_inherited and used for later folders.
    const auto rowFound = [&](const std::string& id, ScraperContent kind) {
      InheritedScraper row;
      row.outcome = InheritedScraper::Outcome::Found;
      row.addonId = id;
      row.content = kind;
      row.pathSettings = field(Settings).GetAsString();
      row.parentName = field(FolderNames).GetAsBool();
      row.recurse = field(Recursive).GetAsInt();
      row.noUpdate = field(NoUpdate).GetAsBool();
      return row;
    };
    const auto fill = [&](const std::string& id, ScraperContent kind) {
      fillFrom(rowFound(id, kind));
    };

    // The folder's own row, found by its stored form in one read.
    static const std::string rowOfPath =
        "select path.strContent,path.strScraper,path.scanRecursive,path.useFolderNames,"
        "path.strSettings,path.noUpdate,path.exclude,path.strHash from path where strPath=?";
    const std::string stored = StoredPathOf(folder);
    m_dataset->QueryBound(rowOfPath, {stored});
    haveRow = !m_dataset->IsEof();
    // The caller gets the row's state and hash only if the path was looked up exactly as given.
    // For a multipath, or a path whose stored form differs, the row belongs to another spelling
    // and is not reported.
    if (stored == path)
    {
      ownRow.known = true;
      ownRow.found = haveRow;
      if (haveRow)
        ownRow.hash = field(Hash).GetAsString();
    }

    int level = 1;
    if (haveRow)
    {
      if (field(Exclude).GetAsBool())
      {
        settings.exclude = true;
        m_dataset->Close();
        return nullptr;
      }
      settings.exclude = false;
      content = TranslateScraperContent(field(Content).GetAsString());
      const std::string id = field(Scraper).GetAsString();
      // A row with content but no enabled scraper leaves scraper null, and as content is set the
      // parents are not searched either. A parent in that state is passed over by the walk below
      // instead.
      if (!id.empty() && services->isScraperEnabled(id))
        fill(id, content);
    }

    if (!haveRow || content == ScraperContentNone)
    {
      // Each step must shorten the path: a path whose parent comes back the
      // same (or as one seen before) would walk forever. Most walks end at
      // the first parent's kept answer, before anything is noted.
      std::vector<std::string> seen;
      std::string current = folder;
      std::string parent;
      // What the walk finds from the first parent up, kept for the
      // parent's other sub-folders.
      std::string firstParent;
      InheritedScraper inherited;
      bool known = false;
      while (PathUtils::GetParentPath(current, parent) && !parent.empty() && parent != folder &&
             std::find(seen.begin(), seen.end(), parent) == seen.end())
      {
        // The folder itself is level 1 and its parent level 2. With a scraper set on /media/tv/,
        // the folder /media/tv/Show/Season 1/ finds it at level 3.
        ++level;
        // Only the first parent serves as key: its direct sub-folders would all take the same walk
        // from there and end at the same level, so the answer, level included, holds for each of
        // them.
        if (level == 2 && m_keepInherited)
        {
          const auto kept = m_inherited.find(parent);
          if (kept != m_inherited.end())
          {
            inherited = kept->second;
            known = true;
            break;
          }
          firstParent = parent;
        }
        seen.push_back(parent);
        m_dataset->QueryBound(rowOfPath, {parent});
        if (!m_dataset->IsEof())
        {
          const std::string word = field(Content).GetAsString();
          if (field(Exclude).GetAsBool())
          {
            // An excluded parent excludes what lies below it, unless a nearer row has already
            // decided.
            inherited.outcome = InheritedScraper::Outcome::Excluded;
            break;
          }
          const ScraperContent found = TranslateScraperContent(word);
          const std::string id = field(Scraper).GetAsString();
          if (found != ScraperContentNone && services->isScraperEnabled(id))
          {
            inherited = rowFound(id, found);
            break;
          }
        }
        current = parent;
      }
      // A walk that found nothing is kept as well, which spares the sibling folders the same
      // climb. With keeping switched off firstParent stays empty and nothing is stored.
      if (!known)
      {
        inherited.level = level;
        if (!firstParent.empty())
          m_inherited[firstParent] = inherited;
      }
      // After a kept answer the local level is still 2, so the real distance has to come from the
      // stored one.
      level = inherited.level;
      if (inherited.outcome == InheritedScraper::Outcome::Excluded)
      {
        settings.exclude = true;
        scraper.reset();
      }
      else if (inherited.outcome == InheritedScraper::Outcome::Found)
      {
        fillFrom(inherited);
        settings.exclude = false;
      }
    }
    m_dataset->Close();

    if (!scraper)
      return nullptr;
    switch (scraper->content)
    {
      case ScraperContentTvShows:
        settings.recurse = 0;
        // A set flag stays true only on the scraper's own folder (level 1); an unset flag becomes
        // true exactly one level below it. With the scraper on /tv/ and the flag off, /tv/ gives
        // false, /tv/Show/ true and /tv/Show/Season 1/ false.
        settings.parentName = settings.parentName ? level == 1 : level == 2;
        settings.parentNameRoot = settings.parentName;
        break;
      case ScraperContentMovies:
      case ScraperContentMusicVideos:
        // The stored depth counts from the scraper's folder, so the levels already descended are
        // taken off: a depth of 3 found at level 3 leaves 3 - 2 = 1. The next line tests the
        // reduced depth and must stay after this one.
        settings.recurse = settings.recurse - (level - 1);
        settings.parentNameRoot = settings.parentName && (settings.recurse == 0 || level > 1);
        break;
      default:
        // Albums and artists end here, as does a row that names a scraper but no content when no
        // parent decided.
        return nullptr;
    }
    foundDirectly = level == 1;
    return scraper;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetScraperForPath");
  }
  return nullptr;
}

// Either call empties the store, so a run starts fresh and leaves nothing behind. The look-up uses
// a kept answer without reading the parent's row again, so path settings should not change while
// keeping is on.
void CVideoDatabase::KeepInheritedScrapers(bool keep)
{
  m_keepInherited = keep;
  m_inherited.clear();
}

// Movies and music videos are named by the scraper's content alone. For shows, any episode found
// gives "episodes"; without one, the scraper's own folder is "tvshows" and a folder below it
// "seasons". No scraper or an excluded path gives an empty string.
std::string CVideoDatabase::GetContentForPath(const std::string& path)
{
  ScanSettings settings;
  bool foundDirectly = false;
  const PathScraperPtr scraper = GetScraperForPath(path, settings, foundDirectly);
  if (!scraper)
    return std::string();
  if (scraper->content != ScraperContentTvShows)
    return TranslateScraperContent(scraper->content);

  // The scraper's own folder is matched exactly, since a prefix match would also count the
  // episodes in the show folders below it. Further down the prefix is wanted: episodes in
  // /tv/Show/Season 1/ count for /tv/Show/. The doubled %% leaves a single %, the LIKE wildcard.
  const std::string sql = "SELECT COUNT(*) FROM episode_view " +
                          (foundDirectly ? PrepareSQL("WHERE strPath = '%s'", path.c_str())
                                         : PrepareSQL("WHERE strPath LIKE '%s%%'", path.c_str()));
  bool episodes = false;
  try
  {
    m_dataset->Query(sql);
    if (!m_dataset->IsEof())
      episodes = m_dataset->FieldValueByIndex(0).GetAsInt() > 0;
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetContentForPath", path.c_str());
  }
  if (episodes)
    return "episodes";
  return foundDirectly ? "tvshows" : "seasons";
}

// where goes into the query as written and must not contain the word "where" itself. id is set to
// -1 before anything can fail, so a caller never sees an old value.
bool CVideoDatabase::GetRandomMusicVideo(CFileItem* item, int& id, const std::string& where)
{
  id = -1;
  if (!IsOpen() || item == nullptr)
    return false;
  std::string sql = "select * from musicvideo_view";
  if (!where.empty())
    sql += " where " + where;
  sql += PrepareSQL(" order by RANDOM() limit 1");
  try
  {
    CLog::Log(LOGDEBUG, "%s query = %s", "CVideoDatabase::GetRandomMusicVideo", sql.c_str());
    if (!m_dataset->Query(sql))
      return false;
    if (m_dataset->GetRowCount() != 1)
    {
      m_dataset->Close();
      return false;
    }
    const CVideoInfoTag tag = GetDetailsForMusicVideo(m_dataset->GetCurrentRow(), false);
    if (CVideoInfoTag* target = item->GetVideoInfoTag())
      *target = tag;
    item->SetPath("videodb://musicvideos/titles/" + std::to_string(tag.m_iDbId));
    id = m_dataset->FieldValueByName("idMVideo").GetAsInt();
    item->SetLabel(tag.m_strTitle);
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetRandomMusicVideo", sql.c_str());
  }
  return false;
}

// What the returned id means depends on the arguments: with an album or a title it is a music
// video's idMVideo, with the artist alone an actor_id. -1 stands for no match, a locked path, a
// closed database or a failure.
int CVideoDatabase::GetMatchingMusicVideo(const std::string& artist, const std::string& album,
                                          const std::string& title)
{
  if (!IsOpen())
    return -1;
  try
  {
    const auto services = GetServices<VideoDatabaseServices>();
    const bool locked = services->isLibraryLocked();
    std::string sql;
    if (!album.empty() || !title.empty())
    {
      // With the library locked the query also fetches path.strPath for the check below. The id
      // stays in the first column in each variant, because it is read by index.
      if (!locked)
        sql = PrepareSQL(
            "select musicvideo.idMVideo from musicvideo join actor_link on "
            "actor_link.media_id=musicvideo.idMVideo AND actor_link.media_type='musicvideo' join "
            "actor on actor.actor_id=actor_link.actor_id where musicvideo.c%02d like '%s' and "
            "musicvideo.c%02d like '%s' and actor.name like '%s'",
            9, album.c_str(), 0, title.c_str(), artist.c_str());
      else
        sql = PrepareSQL(
            "select musicvideo.idMVideo,path.strPath from actor inner join actor_link on "
            "actor_link.actor_id=actor.actor_id inner join musicvideo on "
            "actor_link.media_id=musicvideo.idMVideo inner join files on "
            "files.idFile=musicvideo.idFile inner join path on path.idPath=files.idPath where "
            "actor_link.media_type='musicvideo' and musicvideo.c%02d like '%s' and "
            "musicvideo.c%02d like '%s' and actor.name like '%s'",
            9, album.c_str(), 0, title.c_str(), artist.c_str());
    }
    else if (!locked)
      sql = PrepareSQL("SELECT DISTINCT actor.actor_id FROM actor INNER JOIN actor_link ON "
                       "actor_link.actor_id=actor.actor_id WHERE "
                       "actor_link.media_type='musicvideo' AND actor.name LIKE '%s'",
                       artist.c_str());
    else
      sql = PrepareSQL("SELECT DISTINCT actor.actor_id, path.strPath FROM actor INNER JOIN "
                       "actor_link ON actor_link.actor_id=actor.actor_id INNER JOIN musicvideo "
                       "ON actor_link.media_id=musicvideo.idMVideo INNER JOIN files ON "
                       "files.idFile=musicvideo.idFile INNER JOIN path ON "
                       "path.idPath=files.idPath WHERE actor_link.media_type='musicvideo' AND "
                       "actor.name like '%s'",
                       artist.c_str());
    m_dataset->Query(sql);
    if (m_dataset->IsEof())
      return -1;
    if (locked &&
        !services->isVideoPathUnlocked(m_dataset->FieldValueByName("path.strPath").GetAsString()))
    {
      m_dataset->Close();
      return -1;
    }
    const int id = m_dataset->FieldValueByIndex(0).GetAsInt();
    m_dataset->Close();
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetMatchingMusicVideo");
  }
  return -1;
}
