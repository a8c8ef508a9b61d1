// The clean-up: songs whose files are gone, then what nothing refers to any
// more; and whether a folder lies inside the scanned library.
#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/Observer.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/MediaSourceSettings.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{

constexpr int CleanupBatch = 1000;

// SUBSTR counts characters, not bytes, on both engines.
int Utf8Length(const std::string& text)
{
  // Bytes of the form 10xxxxxx only continue a character, so each other byte counts as one:
  // "Björk" has six bytes and gives 5. With the byte length, SUBSTR would take one character too
  // many and could miss a match.
  int count = 0;
  for (const unsigned char c : text)
    if ((c & 0xC0) != 0x80)
      ++count;
  return count;
}

// Builds the text that follows IN: the ids 3, 7 and 12 give "(3,7,12)". No ids give "()", so the
// callers here test for an empty list first.
std::string IdList(const std::vector<int>& ids)
{
  std::string list = "(";
  for (size_t i = 0; i < ids.size(); ++i)
  {
    if (i > 0)
      list += ',';
    list += std::to_string(ids[i]);
  }
  return list + ")";
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// The place a missing file's absence is judged against: the music source
// that holds it, else the host of a network path. A file is known to be
// gone only when its folder, or a folder above it up to that root, can be
// listed: an NFS or SMB server that is down would otherwise empty its part
// of the library.
std::string SourceRootOf(const std::string& file)
{
  std::string best;
  if (const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources("music"))
  {
    for (const CMediaSource& source : *sources)
    {
      std::vector<std::string> paths = source.paths;
      if (paths.empty())
        paths.push_back(source.path);
      for (std::string path : paths)
      {
        // The closing slash keeps the source "/music" from claiming "/music2/a.mp3".
        if (!PathUtils::HasSlashAtEnd(path))
          PathUtils::AddSlashAtEnd(path);
        // The longest match wins: with sources "/music/" and "/music/live/", a file in the second
        // is judged by "/music/live/", whatever their order.
        if (StartsWith(file, path) && path.size() > best.size())
          best = path;
      }
    }
  }
  if (!best.empty())
    return best;
  const CURL url(file);
  const std::string protocol = url.GetProtocol();
  // An empty root means there is nothing to reach: Reachable then answers true, and a missing
  // local file counts as gone.
  if (protocol.empty() || protocol == "file" || !PathUtils::IsRemote(file))
    return std::string();
  CURL root(url);
  root.SetFileName("");
  root.SetOptions("");
  return root.Get();
}

// Remembers for each folder whether it, or a folder above it within the root, could be listed, so
// many missing songs in one folder cost one climb. CleanupSongsFromPaths makes a new object for
// each call, so a server that comes back is asked again with the next page.
class CReachableRoots
{
public:
  // False, with one warning a root, when neither the file's folder nor one
  // above it up to its root can be listed.
  bool Reachable(const std::string& file)
  {
    const std::string root = SourceRootOf(file);
    if (root.empty())
      return true;
    std::vector<std::string> tried;
    bool reachable = false;
    // Climbs from the file's folder to the root. For "/music/abba/cd1/a.mp3" with cd1 deleted but
    // "/music/abba/" present, the second step succeeds and the song may go. If none of the three
    // folders can be listed, it stays.
    for (std::string folder = PathUtils::GetDirectory(file);
         !folder.empty() && StartsWith(folder, root);)
    {
      const auto known = m_folders.find(folder);
      if (known != m_folders.end())
      {
        reachable = known->second;
        break;
      }
      tried.push_back(folder);
      if (XFILE::CDirectory::Exists(folder, false))
      {
        reachable = true;
        break;
      }
      const std::string parent = PathUtils::GetParentPath(folder);
      if (folder == root || parent == folder)
        break;
      folder = parent;
    }
    // The outcome is stored for each folder passed on the way, deleted ones included, so their
    // other songs are judged by the nearest folder that answered.
    for (const std::string& folder : tried)
      m_folders[folder] = reachable;
    if (!reachable && m_warned.insert(root).second)
      CLog::Log(LOGWARNING,
                "CMusicDatabase::CleanupSongs: source '%s' cannot be reached - keeping its songs",
                CURL::GetRedacted(root).c_str());
    return reachable;
  }

private:
  std::map<std::string, bool> m_folders;
  std::set<std::string> m_warned;
};

// A failed step must not leave its table behind: the next clean-up on the
// same connection would fail creating it.
void DropTemporary(dbiplus::Dataset& dataset, const char* table)
{
  // Errors are swallowed because this runs in the catch blocks of the steps, which still have to
  // return false to their caller.
  try
  {
    dataset.Exec(std::string("DROP TABLE IF EXISTS ") + table);
  }
  catch (...)
  {}
}

void AnnounceClean(const char* message)
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::AudioLibrary, "vrin",
                                                             message);
}

} // namespace

// Runs the steps in order and returns a code: 315 when the database is closed, the failed step's
// own code, or 317 or 332 after the commit, depending on Compress. Both ways out after
// OnCleanStarted announce OnCleanFinished, so a listener is not left waiting when a step fails.
int CMusicDatabase::Cleanup(bool showProgress)
{
  if (!IsOpen())
    return 315;

  const unsigned int started = VrinThreads::SystemClockMillis();
  CLog::Log(LOGNOTICE, "%s: Starting musicdatabase cleanup ..", "CMusicDatabase::Cleanup");
  AnnounceClean("OnCleanStarted");

  const auto services = GetServices<MusicDatabaseServices>();
  const bool dialog = showProgress && services->openCleanupProgress();

  struct Step
  {
    bool (CMusicDatabase::*run)();
    int failure;
    int line;
    int percentage;
  };
  // The order matters: the album and path steps keep what a song row still refers to, so songs
  // have to go first, and the artist and genre steps read the links of songs and albums. The
  // commit is a step like the others, so its failure also rolls back and returns its code, 329.
  const Step steps[] = {
      {&CMusicDatabase::CleanupSongs, 319, 326, 20},
      {&CMusicDatabase::CleanupAlbums, 327, 324, 40},
      {&CMusicDatabase::CleanupPaths, 325, 320, 60},
      {&CMusicDatabase::CleanupArtists, 321, 322, 80},
      {&CMusicDatabase::CleanupGenres, 323, 328, 90},
      {&CMusicDatabase::CommitTransaction, 329, 331, 100},
  };
  // One transaction over the steps: the commit step has one to end, and a
  // failed step leaves the library as it was.
  BeginTransaction();
  for (const Step& step : steps)
  {
    if (!(this->*step.run)())
    {
      RollbackTransaction();
      if (dialog)
        services->closeCleanupProgress();
      AnnounceClean("OnCleanFinished");
      return step.failure;
    }
    if (dialog)
      services->stepCleanupProgress(step.line, step.percentage);
  }
  if (dialog)
    services->closeCleanupProgress();

  const unsigned int elapsed = VrinThreads::SystemClockMillis() - started;
  CLog::Log(LOGNOTICE, "%s: Cleaning musicdatabase done. Operation took %s",
            "CMusicDatabase::Cleanup",
            TextUtils::SecondsToTimeString(static_cast<long>(elapsed / 1000)).c_str());
  AnnounceClean("OnCleanFinished");
  // Compressing comes after the commit, so 332 means that the deletions stand and only this last
  // stage failed.
  return Compress(false) ? 317 : 332;
}

bool CMusicDatabase::CleanupSongs()
{
  try
  {
    // Pages follow the last id read, not an offset: the songs a page deletes
    // would otherwise shift the next page past as many unchecked songs.
    for (int last = -1;;)
    {
      // With 2500 songs the pages hold 1000, 1000 and 500 ids, and a fourth, empty one ends the
      // loop. Starting from -1 lets an id of 0 in too.
      const std::string sql = PrepareSQL(
          "select song.idSong from song where song.idSong > %i order by song.idSong limit %i", last,
          CleanupBatch);
      if (!m_dataset->Query(sql))
        return false;
      if (m_dataset->GetRowCount() == 0)
      {
        m_dataset->Close();
        return true;
      }
      std::vector<int> ids;
      // The ids are copied and the dataset closed first, because CleanupSongsFromPaths runs its
      // own queries on the same m_dataset.
      while (!m_dataset->IsEof())
      {
        ids.push_back(m_dataset->FieldValueByName("idSong").GetAsInt());
        m_dataset->Next();
      }
      m_dataset->Close();
      // A quit ends the clean between pages; the caller undoes it.
      if (VrinCore::IsApplicationStopping())
        return false;
      last = ids.back();
      const std::string list = IdList(ids);
      CLog::Log(LOGDEBUG, "Checking songs from song ID list: %s", list.c_str());
      if (!CleanupSongsFromPaths(list))
        return false;
    }
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception in CMusicDatabase::CleanupSongs()");
  }
  return false;
}

bool CMusicDatabase::CleanupSongsFromPaths(const std::string& ids)
{
  // The list goes into the statement unquoted: anything but an id list is
  // refused rather than run.
  if (ids.size() < 2 || ids.front() != '(' || ids.back() != ')' ||
      ids.find_first_not_of("0123456789,", 1) != ids.size() - 1)
    return false;
  try
  {
    if (!IsOpen())
      return false;
    if (!m_dataset->Query(
            "select * from song join path on song.idPath = path.idPath where song.idSong in " +
            ids))
      return false;
    if (m_dataset->GetRowCount() == 0)
    {
      m_dataset->Close();
      return true;
    }
    CReachableRoots roots;
    std::vector<int> gone;
    while (!m_dataset->IsEof())
    {
      std::string file = PathUtils::AddFileToFolder(
          m_dataset->FieldValueByName("strPath").GetAsString(),
          m_dataset->FieldValueByName("strFileName").GetAsString());
      // A track inside a container file is stored as if the container were a folder:
      // "/m/game.nsf/game-1.nsfstream" is checked as "/m/game.nsf", the file that is on disk.
      if (PathUtils::HasExtension(file, ".oggstream|.nsfstream"))
      {
        file = PathUtils::GetDirectory(file);
        PathUtils::RemoveSlashAtEnd(file);
      }
      if (!XFILE::CFile::Exists(file, false) && roots.Reachable(file))
        gone.push_back(m_dataset->FieldValueByName("idSong").GetAsInt());
      m_dataset->Next();
    }
    m_dataset->Close();
    if (!gone.empty())
    {
      m_dataset->Exec("delete from song where idSong in " + IdList(gone));
      m_dataset->Close();
    }
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception in CMusicDatabase::CleanupSongsFromPaths()");
  }
  return false;
}

bool CMusicDatabase::CleanupAlbums()
{
  try
  {
    if (!m_dataset->Query(
            "select * from album where album.idAlbum not in (select idAlbum from song)"))
      return false;
    if (m_dataset->GetRowCount() == 0)
    {
      m_dataset->Close();
      return true;
    }
    std::vector<int> ids;
    while (!m_dataset->IsEof())
    {
      ids.push_back(m_dataset->FieldValueByName("idAlbum").GetAsInt());
      m_dataset->Next();
    }
    m_dataset->Close();
    m_dataset->Exec("delete from album where idAlbum in " + IdList(ids));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception in CMusicDatabase::CleanupAlbums()");
  }
  return false;
}

// A path row without songs stays as long as a folder below it has some: with songs in
// "/music/abba/", the row "/music/" stays and an unused "/music/old/" goes. The paths in use are
// copied to songpaths first, and each unused path is then looked for as the start of one of them.
bool CMusicDatabase::CleanupPaths()
{
  try
  {
    m_dataset->Exec("CREATE TEMPORARY TABLE songpaths (idPath integer, strPath varchar(512))\n");
    m_dataset->Exec("INSERT INTO songpaths select idPath,strPath from path where idPath in "
                    "(select idPath from song)\n");
    if (!m_dataset->Query("select * from path where idPath not in (select idPath from song)"))
    {
      // A query can also fail by returning false, which bypasses the catch block, so the table has
      // to be dropped here as well.
      m_dataset->Exec("drop table songpaths");
      return false;
    }
    std::vector<std::pair<int, std::string>> candidates;
    while (!m_dataset->IsEof())
    {
      candidates.emplace_back(m_dataset->FieldValueByName("idPath").GetAsInt(),
                              m_dataset->FieldValueByName("strPath").GetAsString());
      m_dataset->Next();
    }
    m_dataset->Close();

    std::unique_ptr<dbiplus::Dataset> second = m_connection->CreateDataset();
    std::vector<int> ids;
    for (const auto& [id, path] : candidates)
    {
      const std::string sql = PrepareSQL(
          "select count(idPath) from songpaths where SUBSTR(strPath,1,%i)='%s'", Utf8Length(path),
          path.c_str());
      // Only a query that succeeds and counts 0 condemns the path; in any other case the row is
      // kept.
      if (second->Query(sql) && second->GetRowCount() == 1 &&
          second->FieldValueByIndex(0).GetAsInt() == 0)
        ids.push_back(id);
      second->Close();
    }
    if (!ids.empty())
    {
      std::string list = IdList(ids);
      m_dataset->Exec("DELETE FROM path WHERE idPath IN " + list);
    }
    m_dataset->Exec("drop table songpaths");
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception in CMusicDatabase::CleanupPaths() or was aborted");
    DropTemporary(*m_dataset, "songpaths");
  }
  return false;
}

// An artist stays if either link table names it. Ids may repeat in the temporary table, which
// makes no difference to NOT IN.
bool CMusicDatabase::CleanupArtists()
{
  try
  {
    m_dataset->Exec("CREATE TEMPORARY TABLE tmp_delartists (idArtist integer)");
    m_dataset->Exec("INSERT INTO tmp_delartists select idArtist from song_artist");
    m_dataset->Exec("INSERT INTO tmp_delartists select idArtist from album_artist");
    m_dataset->Exec("delete from artist where idArtist not in (select idArtist from "
                    "tmp_delartists)");
    m_dataset->Exec("DROP TABLE tmp_delartists");
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception in CMusicDatabase::CleanupArtists() or was aborted");
    DropTemporary(*m_dataset, "tmp_delartists");
  }
  return false;
}

bool CMusicDatabase::CleanupGenres()
{
  try
  {
    m_dataset->Exec("delete from genre where idGenre not in (select idGenre from song_genre) and"
                    " idGenre not in (select idGenre from album_genre)");
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception in CMusicDatabase::CleanupGenres() or was aborted");
  }
  return false;
}

// Songs and paths are left alone, and no transaction is opened here, so grouping or undoing these
// deletes is up to the caller. Albums go before the artists and genres, whose steps look at album
// links.
bool CMusicDatabase::CleanupOrphans()
{
  if (!IsOpen())
    return false;
  return CleanupAlbums() && CleanupArtists() && CleanupGenres();
}

// True when a stored path begins with the given one, thus for a library folder or a parent of one:
// with only "/music/abba/" stored, "/music/" gives true and "/music/abba/cd1/" gives false.
bool CMusicDatabase::IsInLibraryFolder(const std::string& path)
{
  if (!IsOpen())
    return false;
  const std::string sql = PrepareSQL(
      "select idPath from path where SUBSTR(strPath,1,%i)='%s' LIMIT 1", Utf8Length(path),
      path.c_str());
  return !GetSingleValue(sql).empty();
}
