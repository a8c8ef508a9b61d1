/*
 * Lists a smart playlist by turning it into a library URL and querying that URL. The URL overload
 * loads the playlist and passes it to the static overload, which also serves callers holding a
 * playlist in memory. That one works out the sorting, adds virtual folders, then queries the video
 * or music library by type, appending to one item list. The "mixed" type passes through both the
 * music and the music video blocks. Labels, sort properties and numbering are applied last, over
 * the combined list, and the result reports the library query and not the virtual folders.
 */
#include "playlists/smart/SmartPlaylistDirectory.h"

#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/File.h"
#include "filesystem/FileDirectoryFactory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/VideoDbUrl.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlaylistServices.h"
#include "settings/Settings.h"
#include "video/database/VideoDatabase.h"

#include <memory>
#include <vector>

namespace XFILE
{
namespace
{

bool IgnoreArticles()
{
  return CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING);
}

// Stores the playlist as JSON in the option, or drops the option when there
// is nothing to say. False when the playlist cannot be written as JSON.
bool SetPlaylistOption(CDbUrl& url, const CSmartPlaylist& playlist, const std::string& option,
                       bool filter)
{
  std::string json;
  // An empty playlist skips the save, so json stays empty and the branch below removes an option
  // the URL may already carry.
  if (!playlist.IsEmpty(filter) && !playlist.SaveAsJson(json, !filter))
    return false;
  if (json.empty())
    url.RemoveOption(option);
  else
    url.AddOption(option, json); // percent-encoded with the other options
  return true;
}

// As SetPlaylistOption, for a library URL without a parser of its own here.
bool SetPlaylistOption(CURL& url, const CSmartPlaylist& playlist, const std::string& option,
                       bool filter)
{
  std::string json;
  if (!playlist.IsEmpty(filter) && !playlist.SaveAsJson(json, !filter))
    return false;
  if (json.empty())
    url.RemoveOption(option);
  else
    url.SetOption(option, json);
  return true;
}

// Runs the query for one video type. The filter passed to the database is empty because the
// conditions travel in the options of url. A grouped query ignores type, as the path already names
// the group; ungrouped, any type other than the three tested is listed as music videos.
bool QueryVideos(CVideoDatabase& db, const std::string& type, bool grouped, const std::string& url,
                 const SortRequest& sorting, CFileItemList& items)
{
  if (grouped)
    return GetServices<SmartPlaylistServices>()->getVideoGroups(db, url, sorting, items);
  const CDatabase::Filter none;
  if (type == "movies")
    return db.GetMoviesByWhere(url, none, items, sorting);
  if (type == "tvshows")
    return db.GetTvShowsByWhere(url, none, items, sorting);
  if (type == "episodes")
    return db.GetEpisodesByWhere(url, none, items, true, sorting);
  return db.GetMusicVideosByWhere(url, none, items, sorting);
}

} // namespace

void CSmartPlaylistDirectory::Register()
{
  CDirectoryFactory::Register(DirectoryImplementation::SmartPlaylist,
                              []() -> IDirectory* { return new CSmartPlaylistDirectory(); });
}

bool CSmartPlaylistDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  CSmartPlaylist playlist;
  if (!playlist.Load(url))
    return false;
  const bool listed = GetDirectory(playlist, items);
  if (listed)
    items.SetProperty("library.smartplaylist", true);
  return listed;
}

bool CSmartPlaylistDirectory::GetDirectory(const CSmartPlaylist& playlist, CFileItemList& items,
                                           const std::string& baseFolder, bool filter)
{
  const bool ignoreArticles = IgnoreArticles();
  SortRequest sorting;
  // A limit of 25 gives limitEnd 25; a limit of 0 or below gives -1.
  sorting.limitEnd = playlist.GetLimit() > 0 ? playlist.GetLimit() : -1;
  sorting.sortBy = playlist.GetOrder();
  // Any direction other than descending, an unset one included, is queried as ascending.
  sorting.sortOrder = playlist.GetOrderDirection() == SortOrderDescending ? SortOrderDescending
                                                                          : SortOrderAscending;
  sorting.sortAttributes = playlist.GetOrderAttributes();
  if (ignoreArticles)
    sorting.sortAttributes = static_cast<SortAttribute>(sorting.sortAttributes |
                                                        SortAttributeIgnoreArticle);
  items.SetSortIgnoreFolders((sorting.sortAttributes & SortAttributeIgnoreFolders) != 0);

  const std::string option = filter ? "filter" : "xsp";
  // A copy, since the music video part may rename the group before it is reported in the item
  // properties.
  std::string group = playlist.GetGroup();
  // The query returns group folders only for a real group name. "none" in any case, or a group
  // marked as mixed, lists single titles instead.
  const bool grouped = !group.empty() && !TextUtils::EqualsNoCase(group, "none") &&
                       !playlist.IsGroupMixed();

  std::vector<std::string> folders;
  playlist.GetVirtualFolders(folders);
  for (const std::string& folder : folders)
  {
    // The folder is opened only as a test: one that no file directory accepts is left out, and the
    // opened object is dropped at the end of each pass.
    auto item = std::make_shared<CFileItem>(folder, true);
    const std::unique_ptr<IFileDirectory> opened(
        CFileDirectoryFactory::Create(CURL(folder), item.get()));
    if (opened)
    {
      item->m_specialSort = SortSpecialOnTop;
      items.Add(item);
    }
  }

  const std::string& type = playlist.GetType();
  bool videoResult = false;
  bool musicResult = false;
  bool musicVideoResult = false;

  if (type == "movies" || type == "tvshows" || type == "episodes")
  {
    CVideoDatabase db;
    if (db.Open())
    {
      CVideoDbUrl videoUrl;
      std::string base = baseFolder;
      if (base.empty())
      {
        base = type == "movies" ? "videodb://movies/" : "videodb://tvshows/";
        base += grouped ? group : std::string("titles");
        base += "/";
        if (type == "episodes")
          base += "-1/-1/";
      }
      if (!videoUrl.FromString(base) || !SetPlaylistOption(videoUrl, playlist, option, filter))
      {
        db.Close();
        return false;
      }
      videoResult = QueryVideos(db, type, grouped, videoUrl.ToString(), sorting, items);
      db.Close();
      // Episodes of a listing of its own sit below the show and season levels.
      if (baseFolder.empty() && type == "episodes" && !grouped)
        videoUrl.AppendPath("-1/-1/");
      items.SetProperty("path.db", videoUrl.ToString());
    }
  }
  else if (type == "artists" || type == "albums" || type == "songs" || type == "mixed" ||
           type.empty())
  {
    const auto services = GetServices<SmartPlaylistServices>();
    // The music library opens only where it is built.
    if (services->getMusicItems.IsFilled())
    {
      CSmartPlaylist songs(playlist);
      if (type == "mixed" || type.empty())
        songs.SetType("songs");
      std::string base = baseFolder;
      if (base.empty())
        base = "musicdb://" + (grouped ? group : songs.GetType()) + "/";
      CURL musicUrl(base);
      // A caller's folder can be any URL, so one outside the music library ends the listing here
      // with false.
      if (!musicUrl.IsProtocol("musicdb") || !SetPlaylistOption(musicUrl, songs, option, filter))
        return false;
      musicResult = services->getMusicItems(musicUrl.Get(), sorting, items);
      items.SetProperty("path.db", musicUrl.Get());
    }
  }

  // Not an else branch: "mixed" has already been through the music block and now adds its music
  // videos.
  if (type == "musicvideos" || type == "mixed")
  {
    CVideoDatabase db;
    if (db.Open())
    {
      CSmartPlaylist clips(playlist);
      if (type == "mixed")
        clips.SetType("musicvideos");
      std::string base = baseFolder;
      if (base.empty())
        base = "videodb://musicvideos/" + (grouped ? group : std::string("titles")) + "/";
      CVideoDbUrl videoUrl;
      if (!videoUrl.FromString(base))
      {
        db.Close();
        return false;
      }
      // Music videos name their artists as actors.
      if (grouped && group == "artists")
      {
        // base was built before this swap, so the path still says "artists" while the stored
        // playlist, the content and "group.by" all say "actors".
        group = "actors";
        clips.SetGroup(group);
      }
      if (!SetPlaylistOption(videoUrl, clips, option, filter))
      {
        db.Close();
        return false;
      }
      // Queried into a list of its own, so the size test below sees only what was there before.
      // The list's path is set only when nothing preceded the videos, but "path.db" is replaced
      // either way, so a mixed listing ends up with the video URL.
      CFileItemList found;
      musicVideoResult = QueryVideos(db, "musicvideos", grouped, videoUrl.ToString(), sorting,
                                     found);
      db.Close();
      if (items.Size() == 0)
        items.SetPath(videoUrl.ToString());
      items.Append(found);
      items.SetProperty("path.db", videoUrl.ToString());
    }
  }

  items.SetLabel(playlist.GetName());
  items.SetContent(grouped ? group : type);
  items.SetProperty("sort.order", static_cast<int>(playlist.GetOrder()));
  items.SetProperty("sort.ascending", playlist.GetOrderDirection() == SortOrderAscending);
  if (!playlist.GetGroup().empty())
  {
    items.SetProperty("group.by", group);
    items.SetProperty("group.mixed", playlist.IsGroupMixed());
  }
  // Naming any group, even "none", re-sorts the whole list by label, virtual folders and both
  // libraries' items together, in place of the order the query returned.
  if (items.Size() > 1 && !playlist.GetGroup().empty())
    items.Sort(SortByLabel, SortOrderAscending,
               ignoreArticles ? SortAttributeIgnoreArticle : SortAttributeNone);
  // Numbered after the sort, so the values 0, 1, 2 and so on follow the final order.
  for (int i = 0; i < items.Size(); ++i)
    items[i]->m_iprogramCount = i;

  // A mixed listing succeeds when either library answered, so a music library that is not
  // available does not hide the music videos.
  if (type == "mixed")
    return musicResult || musicVideoResult;
  if (type == "musicvideos")
    return musicVideoResult;
  if (type == "movies" || type == "tvshows" || type == "episodes")
    return videoResult;
  return musicResult;
}

std::string CSmartPlaylistDirectory::GetPlaylistByName(const std::string& name,
                                                       const std::string& playlistType)
{
  // Two passes, so a stored name anywhere in the folder wins over a matching file name. The second
  // pass also finds files that do not load or carry no name, but compares case exactly.
  CFileItemList list;
  const std::string folder = CSmartPlaylist::IsMusicType(playlistType)
                                 ? "special://musicplaylists/"
                                 : "special://videoplaylists/";
  if (!CDirectory::GetDirectory(folder, list, ".xsp", 0))
    return "";
  for (int i = 0; i < list.Size(); ++i)
  {
    CSmartPlaylist playlist;
    if (playlist.Load(list[i]->GetPath()) && !playlist.GetName().empty() &&
        TextUtils::EqualsNoCase(playlist.GetName(), name))
      return list[i]->GetPath();
  }
  for (int i = 0; i < list.Size(); ++i)
  {
    if (PathUtils::GetFileName(list[i]->GetPath()) == name)
      return list[i]->GetPath();
  }
  return "";
}

bool CSmartPlaylistDirectory::Remove(const CURL& url)
{
  return CFile::Delete(url);
}

} // namespace XFILE
