/*
 * Answers a client's browse, search and update requests from the media libraries and serves the
 * files they list. A request's id is translated and checked, then listed, and Build turns each
 * item of the page into an object. URLs handed out are registered in a bounded key-to-path table,
 * and ServeFile resolves a requested key through that table. Library announcements raise container
 * update ids, which go to subscribers as events. The update ids, the file table and the disc cache
 * each have their own lock.
 */
#include "network/upnp/server/UPnPServer.h"

#include "commands/CallerRule.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/MD5.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/ServedFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/CancelScope.h"
#include "jobs/services/FileUtils.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/database/MusicDbNode.h"
#include "music/thumbs/MusicThumbLoader.h"
#include "network/upnp/UPnPSettings.h"
#include "network/upnp/server/UPnPObjects.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/thumbs/VideoThumbLoader.h"
#include "windows/GUIViewState.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

using ANNOUNCEMENT::AnnouncementFlag;

namespace UPNP
{
namespace
{
// Kept with its closing slash, the form TranslateObjectId returns and Build maps back to "0".
// Build's own test for the root uses the form without the slash.
constexpr const char* RootPath = "virtualpath://upnproot/";
constexpr const char* ServerLogger = "vrin.upnp.server";

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
  return TextUtils::StartsWithNoCase(text, prefix);
}

// Whoever browses or fetches from the media server, as the caller rule
// knows them.
CCaller UPnPClient()
{
  CCaller caller;
  caller.door = CallerDoor::UPnP;
  caller.name = "a UPnP client";
  return caller;
}

// Picks one loader for a whole list from the list's path, not from its items. A path that is
// neither a video nor a music one gives null, and its objects are then built without a loader.
std::unique_ptr<CThumbLoader> LoaderForList(const std::string& path)
{
  if (PathUtils::IsVideoDb(path) || StartsWithNoCase(path, "library://video/") ||
      StartsWithNoCase(path, "special://profile/playlists/video/"))
    return std::make_unique<CVideoThumbLoader>();
  if (PathUtils::IsMusicDb(path) || StartsWithNoCase(path, "special://profile/playlists/music/"))
    return std::make_unique<CMusicThumbLoader>();
  return nullptr;
}

// A setting of zero or less falls back to 200, so a page can't be empty merely because of the
// setting.
int PageCap()
{
  const int cap = CUPnPSettings::GetInstance().GetMaximumReturnedItems();
  return cap > 0 ? cap : 200;
}

// A song in a music library listing is a file named by its id and the
// extension of its file; -1 for any other name.
int SongIdOfFile(const std::string& path)
{
  std::string name = PathUtils::GetFileName(CURL(path).GetFileName());
  const bool hasExtension = !PathUtils::GetExtension(name).empty();
  PathUtils::RemoveExtension(name);
  // Nine digits at most keep the number within an int: 999999999 fits, while ten digits might not.
  // So "42.mp3" gives 42, and "42", "a42.mp3" and "1234567890.mp3" all give -1.
  if (!hasExtension || name.empty() || name.size() > 9 || !TextUtils::IsNaturalNumber(name))
    return -1;
  return std::atoi(name.c_str());
}

// The order the user chose for the listing in the video library window
// (video database listings) or for no window; none leaves it as listed.
void DefaultSortItems(CFileItemList& items)
{
  const std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(
      PathUtils::IsVideoDb(items.GetPath()) ? WindowVideoLibrary : -1, items));
  if (!state)
    return;
  const SortDescription sorting = state->GetSortMethod();
  if (sorting.sortBy != SortByNone)
    items.Sort(sorting);
}

// A listing that waits on a file server gives up after the shares' client
// time-out, or when the server stops: a client is told, and a quit waits
// for nothing. False, with a warning, when it failed.
bool ListWithinTheSharesTimeOut(const std::string& folder, CFileItemList& items,
                                const std::string& mask, const std::atomic<bool>& stopping)
{
  // At least one second is allowed, even when the setting is zero or negative. The deadline is on
  // the steady clock, so a change of the system time neither shortens nor stretches the wait.
  const int seconds = std::max(1, CAdvancedSettings::GetInstance().sambaClientTimeout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::atomic<bool> givenUp{false};
  bool listed = false;
  {
    // The callback folds both reasons to stop, the server's end and the deadline, into the one
    // flag the scope was given. The braces end the scope as soon as the listing returns, before
    // the flag is judged below.
    const CCancelScope scope(givenUp, [&] {
      if (stopping || std::chrono::steady_clock::now() >= deadline)
        givenUp = true;
    });
    listed = XFILE::CDirectory::GetDirectory(folder, items, mask);
  }
  // A listing that reports success after the flag was set still counts as failed, since it may
  // have been cut short. A caller must not show or cache what the list holds then.
  if (listed && !givenUp)
    return true;
  CLog::Log(LOGWARNING, "CUPnPServer: the listing of %s failed%s",
            CURL::GetRedacted(folder).c_str(),
            givenUp ? ": its source did not answer in time" : "");
  return false;
}

void AddFolder(CFileItemList& items, const std::string& path, const std::string& label)
{
  auto item = std::make_shared<CFileItem>(path, true);
  item->SetLabel(label);
  item->SetLabelPreformatted(true);
  items.Add(item);
}
} // namespace

CUPnPServer::CUPnPServer(const std::string& friendlyName, const std::string& uuid,
                         unsigned int port)
    : PLT_MediaServer(friendlyName, uuid, port)
{}

// The announcement manager was given a plain pointer to this object, so it must be taken back
// before the object goes. A server whose SetupServices never got that far has nothing to remove.
CUPnPServer::~CUPnPServer()
{
  if (m_registered)
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
}

std::string CUPnPServer::TranslateObjectId(const std::string& id)
{
  std::string translated = id;
  if (id == "0")
    translated = RootPath;
  else if (id == "15")
    translated = "library://video/";
  else if (id == "107")
    translated = "musicdb://artists/";
  else if (id == "7")
    translated = "musicdb://albums/";
  else if (id == "4")
    translated = "musicdb://songs/";
  CLog::Log(LOGDEBUG, "UPnP Translated id to '%s'", translated.c_str());
  return translated;
}

// Expects an id that has been through TranslateObjectId, since the rule judges paths and not short
// ids such as "0". The test for an empty id comes first, so the rule isn't asked about one.
bool CUPnPServer::ValidateObjectId(const std::string& id)
{
  // The remote-access rule also refuses a ".." step, plain or encoded.
  return !id.empty() && CFileUtils::RemoteAccessAllowed(id);
}

// Reads the quoted value that follows the first occurrence of a name. In upnp:artist = "Foo" the
// name upnp:artist gives Foo. With another operator, as in upnp:artist contains "Foo", the
// character after the blanks is neither an equals sign nor a quote, so the result is empty, the
// same as for a missing name or an unclosed quote.
std::string CUPnPServer::FindCriterionValue(const std::string& criteria, const std::string& name)
{
  size_t at = criteria.find(name);
  if (at == std::string::npos)
    return "";
  std::string rest = criteria.substr(at + name.size());
  size_t i = rest.find_first_not_of(" \t");
  if (i == std::string::npos)
    return "";
  // Skips the equals sign with the blanks around it, so the value is found with or without spaces.
  // Afterwards i is at the opening quote, or the text is refused.
  if (rest[i] == '=')
    i = rest.find_first_not_of("= \t", i);
  if (i == std::string::npos || rest[i] != '"')
    return "";
  const size_t end = rest.find('"', i + 1);
  if (end == std::string::npos)
    return "";
  return rest.substr(i + 1, end - i - 1);
}

int CUPnPServer::SetupServices()
{
  int result = PLT_MediaServer::SetupServices();
  if (result != NPT_SUCCESS)
    return result;
  PLT_Service* service = nullptr;
  if (FindServiceByType(ContentDirectoryType, service) != NPT_SUCCESS)
    return NPT_FAILURE;
  service->SetStateVariable("SearchCapabilities", "upnp:class");
  service->SetStateVariable(
      "SortCapabilities",
      "res@duration,res@size,res@bitrate,dc:date,dc:title,dc:size,upnp:album,upnp:artist,"
      "upnp:albumArtist,upnp:episodeNumber,upnp:genre,upnp:originalTrackNumber,upnp:rating,"
      "upnp:episodeCount,upnp:episodeSeason,vrin:rating,vrin:dateadded,vrin:votes");
  {
    // Gives the containers of both libraries their first update ids. The flag is raised before
    // each call because OnScanCompleted clears it at its end; with the flag down, each container
    // would send an event of its own. The calls below lock m_updateLock again on this thread, so
    // it has to be a recursive mutex.
    std::lock_guard lock(m_updateLock);
    m_scanning = true;
    OnScanCompleted(ANNOUNCEMENT::AudioLibrary);
    m_scanning = true;
    OnScanCompleted(ANNOUNCEMENT::VideoLibrary);
  }
  // Guards against adding this object twice when the services are set up again. The destructor
  // relies on the same flag.
  if (!m_registered)
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this);
    m_registered = true;
  }
  return NPT_SUCCESS;
}

std::vector<std::pair<PLT_DeviceHost::Icon, std::string>> CUPnPServer::InstalledIcons()
{
  // Only the icons the installation has: a listed one must be served.
  std::vector<std::pair<Icon, std::string>> icons;
  const std::string folder = CSpecialPaths::TranslatePath("special://vrin/media/");
  for (const int size : {256, 120, 48, 32, 16})
  {
    // The served address and the disc path are built from the same name, so they stay in step:
    // size 48 gives "/icon48x48.png" and the file icon48x48.png in the media folder.
    const std::string name = "icon" + std::to_string(size) + "x" + std::to_string(size) + ".png";
    const std::string path = PathUtils::AddFileToFolder(folder, name);
    if (XFILE::CFile::Exists(path))
      icons.emplace_back(Icon{"image/png", size, size, 8, "/" + name}, path);
  }
  return icons;
}

int CUPnPServer::SetupIcons()
{
  for (const auto& [icon, path] : InstalledIcons())
    AddIcon(icon, path);
  return NPT_SUCCESS;
}

// ---- browsing ----
std::unique_ptr<PLT_MediaObject> CUPnPServer::Build(const std::shared_ptr<CFileItem>& item,
                                                    const PLT_HttpRequestContext* request,
                                                    CThumbLoader* loader,
                                                    const std::string* parentId)
{
  // Completes the item first, with its tag from the database and a label where they are missing,
  // then asks whether the client may have the file, and then makes the object. Null means the
  // client gets no such object: BuildResponse skips the item and OnBrowseMetadata answers with
  // error 701. The item itself is changed on the way, so callers pass one they own.
  std::string path = item->GetPath();
  CLog::Log(LOGDEBUG, "Preparing upnp object for item '%s'", path.c_str());
  std::unique_ptr<PLT_MediaObject> object;
  // The root ends here, without a thumb loader, the file check or MakeMediaObject. It carries the
  // ids the ContentDirectory service reserves for it: "0" for the root and "-1" for its parent,
  // which doesn't exist.
  if (path == "virtualpath://upnproot")
  {
    PathUtils::RemoveSlashAtEnd(path);
    if (!TextUtils::StartsWith(path, "virtualpath://"))
      return nullptr;
    auto container = std::make_unique<PLT_MediaContainer>();
    container->classType = "object.container";
    container->title = item->GetLabel();
    container->objectId = "0";
    container->parentId = "-1";
    return container;
  }
  if (TextUtils::StartsWith(path, "musicdb://"))
  {
    if (path == "musicdb://")
    {
      item->SetLabel("Music Library");
      item->SetLabelPreformatted(true);
    }
    else
    {
      // An item made from a bare id, as OnBrowseMetadata makes it, has no tag, so the ids in its
      // path are used to read one. An item that brings its tag from a listing skips this, and with
      // it a database opening per item.
      if (!item->HasMusicInfoTag())
      {
        XFILE::MUSICDATABASEDIRECTORY::CMusicNodeQuery query;
        XFILE::MUSICDATABASEDIRECTORY::CDirectoryNode::GetPathQuery(path, query);
        // For a file the song's id comes from its name, and a name that isn't a song's sets it to
        // -1. A path ending in "42.mp3" is therefore song 42, even if the folders before it also
        // name an album or artist, because the song is tested first below.
        if (!item->m_bIsFolder)
          query.songId = SongIdOfFile(path);
        if (query.songId >= 0 || query.albumId >= 0 || query.artistId >= 0)
        {
          CMusicDatabase db;
          if (!db.Open())
            return nullptr;
          // The listing's own tag form, taken from a scratch item so the
          // item keeps its path and label.
          CFileItem scratch;
          CSong song;
          CAlbum album;
          CArtist artist;
          // Named by its id, an item the client's listings leave out is no
          // object.
          if (query.songId >= 0)
          {
            // The song is read before the check because MayReach also wants its file name, which
            // comes from the row. Albums and artists are checked by id alone, so there the check
            // comes before the reading.
            if (db.GetSong(query.songId, song))
            {
              if (!db.MayReach("song", query.songId, song.strFileName))
                return nullptr;
              scratch.GetMusicInfoTag()->SetSong(song);
            }
          }
          else if (query.albumId >= 0)
          {
            if (!db.MayReach("album", query.albumId))
              return nullptr;
            if (db.GetAlbum(query.albumId, album, false))
              CMusicDatabase::SetItemFromAlbum(scratch, path, album);
          }
          else if (!db.MayReach("artist", query.artistId))
            return nullptr;
          else if (db.GetArtist(query.artistId, artist))
            CMusicDatabase::SetItemFromArtist(scratch, path, artist);
          // The tag is copied just when the scratch item received one. A look-up that found no row
          // leaves the item untagged, and the object is then made from its path and label.
          if (scratch.HasMusicInfoTag())
            *item->GetMusicInfoTag() = *scratch.GetMusicInfoTag();
        }
      }
      std::string label;
      // A label the item already has is kept. BuildLabel derives one from the path for an item
      // that came as a bare id.
      if (item->GetLabel().empty() && XFILE::CMusicDatabaseDirectory::BuildLabel(path, label))
      {
        item->SetLabel(label);
        item->SetLabelPreformatted(true);
      }
    }
  }
  else if (TextUtils::StartsWith(path, "library://") || TextUtils::StartsWith(path, "videodb://"))
  {
    if (path == "library://video/")
    {
      item->SetLabel("Video Library");
      item->SetLabelPreformatted(true);
    }
    else
    {
      if (!item->HasVideoInfoTag())
      {
        XFILE::VIDEODATABASEDIRECTORY::CDbNodeQuery query;
        // A path that names none of the four kinds, such as a plain list of titles, stays untagged
        // and opens no database.
        if (XFILE::CVideoDatabaseDirectory::GetQueryParams(path, query) &&
            (query.movieId >= 0 || query.musicVideoId >= 0 || query.episodeId >= 0 ||
             query.tvShowId >= 0))
        {
          CVideoDatabase db;
          if (!db.Open())
            return nullptr;
          CVideoInfoTag tag;
          // The order decides when a path yields more than one id: an episode is tested before its
          // show, so a path with both is read as the episode.
          if (query.movieId >= 0)
            db.GetMovieInfo("", tag, query.movieId);
          else if (query.musicVideoId >= 0)
            db.GetMusicVideoInfo("", tag, query.musicVideoId);
          else if (query.episodeId >= 0)
            db.GetEpisodeInfo("", tag, query.episodeId);
          else
            db.GetTvShowInfo("", tag, query.tvShowId);
          if (tag.m_iDbId > 0 && !CVideoDatabase::MayReach(tag))
            return nullptr;
          *item->GetVideoInfoTag() = tag;
        }
      }
      if (item->HasVideoInfoTag())
      {
        CVideoInfoTag* tag = item->GetVideoInfoTag();
        // For shows and seasons the counts are properties of the item, while
        // FillObjectFromVideoTag is given just the tag. They are moved into the tag here, before
        // MakeMediaObject, or they would not reach that function.
        if (tag->m_type == "tvshow" || tag->m_type == "season")
        {
          tag->SetEpisode(static_cast<int>(item->GetProperty("totalepisodes").asInteger()));
          tag->m_playCount = static_cast<int>(item->GetProperty("watchedepisodes").asInteger());
        }
        // The tag's plain title replaces the label the listing gave the item. Without a title the
        // label stays, and an empty one is filled from the path below.
        if (!tag->m_strTitle.empty())
        {
          item->SetLabel(tag->m_strTitle);
          item->SetLabelPreformatted(true);
        }
      }
      if (item->GetLabel().empty())
      {
        std::string label;
        if (XFILE::CVideoDatabaseDirectory::GetLabel(path, label))
        {
          item->SetLabel(label);
          item->SetLabelPreformatted(true);
        }
      }
    }
  }
  std::string filePath = item->GetPath();
  // A library item is the file it names: one of a locked source is shared
  // with no one.
  std::string file = filePath;
  if (item->HasVideoInfoTag() && !item->GetVideoInfoTag()->m_strFileNameAndPath.empty())
    file = item->GetVideoInfoTag()->m_strFileNameAndPath;
  else if (item->HasMusicInfoTag() && !item->GetMusicInfoTag()->GetURL().empty())
    file = item->GetMusicInfoTag()->GetURL();
  if (!CCallerRule::MayPlay(UPnPClient(), file))
    return nullptr;
  // MakeMediaObject may rewrite filePath, a copy of the item's path; the item's own path isn't
  // touched through it, and the copy isn't read again here.
  object = MakeMediaObject(*item, filePath, loader, request, this, UPnPContentDirectory);
  if (!object)
    return nullptr;
  // A browse passes its container as the parent. A search passes null, since its hits lie in
  // different containers, and the object keeps the parent MakeMediaObject gave it.
  if (parentId)
    object->parentId = *parentId;
  // Undoes the first step of TranslateObjectId, so that a client sees the root under the same id
  // it asked for. For the root's children the parent passed in is the translated path, and it
  // becomes "0" here.
  if (object->objectId == RootPath)
    object->objectId = "0";
  if (object->parentId == RootPath)
    object->parentId = "0";
  return object;
}

// Drops items no client should see, cuts the requested page out of the rest and writes its objects
// as one DIDL document. Items are removed before the page is cut, so startingIndex counts
// positions in the cleaned list and stays comparable from one page to the next.
int CUPnPServer::BuildResponse(PLT_Action& action, CFileItemList& items, const std::string& filter,
                               uint32_t startingIndex, uint32_t requestedCount,
                               const PLT_HttpRequestContext& request, const std::string* parentId)
{
  CLog::Log(LOGDEBUG, "Building UPnP response with filter '%s', starting @ %d with %d requested",
            filter.c_str(), static_cast<int>(startingIndex), static_cast<int>(requestedCount));
  std::unique_ptr<CThumbLoader> loader = LoaderForList(items.GetPath());
  if (TextUtils::StartsWith(items.GetPath(), "library"))
  {
    // Runs from the end, because removing an item shifts those after it; going forward would skip
    // the neighbour of each removed one. The loop for links below does the same.
    for (int i = items.Size() - 1; i >= 0; --i)
    {
      const std::string& path = items[i]->GetPath();
      if (TextUtils::StartsWith(path, "addons") || TextUtils::EndsWith(path, "/addons.xml/"))
        items.Remove(i);
    }
  }
  // A link inside a shared folder that leads out of the shared places is
  // not listed: its target is no client's to see.
  for (int i = items.Size() - 1; i >= 0; --i)
  {
    if (CFileUtils::LeavesThroughLink(items[i]->GetPath()))
      items.Remove(i);
  }
  const uint64_t cap = static_cast<uint64_t>(PageCap());
  // A count of 0 asks for everything in a UPnP browse, and it gets one full page. With a cap of
  // 200, requests for 0 and for 500 both give at most 200 items, and a request for 50 gives 50.
  const uint64_t count = requestedCount != 0 && requestedCount <= cap ? requestedCount : cap;
  const uint64_t size = static_cast<uint64_t>(items.Size());
  // The sum is made in 64 bits: a start of 4294967295 plus 200 would wrap to 199 in 32 bits. A
  // start at or past the size leaves the loop without a turn and gives an empty page.
  const uint64_t end = std::min<uint64_t>(uint64_t{startingIndex} + count, size);
  int64_t total = static_cast<int64_t>(size);
  std::string didl;
  int returned = 0;
  for (uint64_t i = startingIndex; i < end; ++i)
  {
    std::unique_ptr<PLT_MediaObject> object = Build(items[static_cast<int>(i)], &request,
                                                    loader.get(), parentId);
    if (!object)
    {
      // An item without an object is taken off the total too. With ten items on one page and one
      // refused, the client is told 9 returned of 9, and doesn't ask again for a tenth.
      --total;
      continue;
    }
    std::string text;
    const int result = PLT_Didl::ToDidl(*object, filter, text);
    // One object that can't be written fails the whole answer, before any argument of the action
    // is set.
    if (result != NPT_SUCCESS)
      return result;
    didl += text;
    ++returned;
  }
  // The header and footer are added even when no object was written, so an empty page is still a
  // complete document.
  const std::string document = std::string(PLT_Didl::Header()) + didl + PLT_Didl::Footer();
  CLog::Log(LOGDEBUG, "Returning UPnP response with %d items out of %d total matches", returned,
            static_cast<int>(total));
  action.SetArgumentValue("Result", document);
  action.SetArgumentValue("NumberReturned", std::to_string(returned));
  action.SetArgumentValue("TotalMatches", std::to_string(total));
  action.SetArgumentValue("UpdateID", "0");
  return NPT_SUCCESS;
}

int CUPnPServer::OnBrowseMetadata(PLT_Action& action, const std::string& objectId,
                                  const std::string& filter, uint32_t, uint32_t, const std::string&,
                                  const PLT_HttpRequestContext& request)
{
  // The scope has a name so that it lasts until the method returns and covers the look-ups made in
  // Build. An unnamed temporary would end on this very line.
  const CCallerRule::CScope caller(UPnPClient());
  const std::string id = TranslateObjectId(objectId);
  CLog::Log(LOGINFO, "Received UPnP Browse Metadata request for object '%s'", objectId.c_str());
  // Tests the translated id, so a short id is judged by the path it stands for. 701 is the
  // ContentDirectory code for an object that doesn't exist.
  if (!ValidateObjectId(id))
  {
    action.SetError(701, "Incorrect ObjectID.");
    return NPT_FAILURE;
  }
  std::unique_ptr<PLT_MediaObject> object;
  if (TextUtils::StartsWith(id, "virtualpath://"))
  {
    std::string path = id;
    PathUtils::RemoveSlashAtEnd(path);
    if (path != "virtualpath://upnproot")
      return NPT_FAILURE;
    auto item = std::make_shared<CFileItem>(path + "/", true);
    item->SetLabel("Root");
    item->SetLabelPreformatted(true);
    // The root without its slash is what Build knows as the root.
    item->SetPath(path);
    object = Build(item, &request, nullptr, nullptr);
    if (object)
      object->parentId = "-1";
  }
  else
  {
    // Whether the id exists as a directory sets the folder flag, and Build depends on it: in the
    // music library a song's id is read from the name when the item is not a folder.
    auto item = std::make_shared<CFileItem>(id, XFILE::CDirectory::Exists(id));
    std::string parent;
    if (PathUtils::IsVideoDb(id) || PathUtils::IsMusicDb(id) ||
        StartsWithNoCase(id, "library://video/"))
    {
      if (!PathUtils::GetParentPath(id, parent))
        parent = "0";
    }
    else if (StartsWithNoCase(id, "special://musicplaylists/"))
      parent = "musicdb://";
    else if (StartsWithNoCase(id, "special://videoplaylists/") ||
             StartsWithNoCase(id, "sources://video/"))
      parent = "library://video/";
    else if (StartsWithNoCase(id, "special://profile/playlists/music/"))
      parent = "special://musicplaylists/";
    else if (StartsWithNoCase(id, "special://profile/playlists/video/"))
      parent = "special://videoplaylists/";
    else
      parent = "sources://video/";
    std::unique_ptr<CThumbLoader> loader;
    if (PathUtils::IsVideoDb(id))
      loader = std::make_unique<CVideoThumbLoader>();
    else if (PathUtils::IsMusicDb(id))
      loader = std::make_unique<CMusicThumbLoader>();
    object = Build(item, &request, loader.get(), parent.empty() ? nullptr : &parent);
  }
  if (!object)
  {
    NPT_LogManager::Log(ServerLogger, NPT_LOG_LEVEL_WARNING,
                        "CUPnPServer::OnBrowseMetadata - Object null (" + objectId + ")");
    action.SetError(701, "No Such Object.");
    return NPT_FAILURE;
  }
  std::string didl;
  const int result = PLT_Didl::ToDidl(*object, filter, didl);
  if (result != NPT_SUCCESS)
    return result;
  action.SetArgumentValue("Result", std::string(PLT_Didl::Header()) + didl + PLT_Didl::Footer());
  action.SetArgumentValue("NumberReturned", "1");
  action.SetArgumentValue("TotalMatches", "1");
  action.SetArgumentValue("UpdateID", "0");
  return NPT_SUCCESS;
}

// Lists a container from the disc cache or from its source, then leaves paging and writing to
// BuildResponse. OnSearchContainer also ends here for most searches, with the action still named
// "Search".
int CUPnPServer::OnBrowseDirectChildren(PLT_Action& action, const std::string& objectId,
                                        const std::string& filter, uint32_t startingIndex,
                                        uint32_t requestedCount, const std::string& sortCriteria,
                                        const PLT_HttpRequestContext& request)
{
  const CCallerRule::CScope caller(UPnPClient());
  const std::string id = TranslateObjectId(objectId);
  CLog::Log(LOGINFO,
            "UPnP: Received Browse DirectChildren request for object '%s', with sort criteria %s",
            objectId.c_str(), sortCriteria.c_str());
  if (!ValidateObjectId(id))
  {
    action.SetError(701, "Incorrect ObjectID.");
    return NPT_FAILURE;
  }
  CFileItemList items(id);
  bool cached = false;
  // A listing that leaves out what is locked is neither the screen's nor
  // kept for it: the disc cache is shared.
  const bool filtered = CCallerRule::FiltersLibraries(UPnPClient());
  if (!filtered)
  {
    // The lock is held for loading and again for saving, but not for the listing between them, so
    // a slow source doesn't keep other requests from the cache. Two clients may therefore list the
    // same folder at once.
    std::lock_guard lock(m_cacheLock);
    cached = items.Load();
  }
  if (!cached)
  {
    const auto started = std::chrono::steady_clock::now();
    // The root has no directory behind it; its two folders are added by hand and sorted by their
    // labels.
    if (TextUtils::StartsWith(id, "virtualpath://upnproot"))
    {
      AddFolder(items, "musicdb://", "Music Library");
      AddFolder(items, "library://video/", "Video Library");
      items.Sort(SortByLabel, SortOrderAscending);
    }
    else
    {
      const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
      // One mask for all kinds of media, with the extension lists joined by "|", so that a mixed
      // folder shows its pictures, videos, music and disc stubs together.
      const std::string mask = advanced.pictureExtensions + "|" + advanced.videoExtensions + "|" +
                               advanced.GetMusicExtensions() + "|" + advanced.discStubExtensions;
      if (!ListWithinTheSharesTimeOut(id, items, mask, Stopping()))
      {
        action.SetError(720, "Cannot process the request");
        return NPT_FAILURE;
      }
      // Sorted before it is saved, so a listing loaded from the cache later has its order already.
      DefaultSortItems(items);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    // A list that asks to be cached if slow is saved when listing and sorting took more than 1000
    // ms: 1200 ms is saved, 300 ms is not. A list marked for caching in any case is saved whatever
    // the time.
    if (!filtered &&
        (items.CacheToDiscAlways() || (items.CacheToDiscIfSlow() && took.count() > 1000)))
    {
      std::lock_guard lock(m_cacheLock);
      items.Save();
    }
  }
  // These folders are added after the cache was written, to fresh and cached lists alike. Added
  // earlier, they would be saved with the list and appear twice the next time.
  if (items.GetPath() == "musicdb://")
  {
    AddFolder(items, "special://musicplaylists/", Localized(136));
    CVideoDatabase db;
    // 3 is the same content number OnUpdateObject uses for music videos. Without any, or without a
    // database, the folder is left out and the rest of the list still goes to the client.
    if (db.Open() && db.HasContent(3))
      AddFolder(items, "library://video/musicvideos/", Localized(20389));
  }
  // The action's name tells a search that was turned into a browse from a real browse. The hits of
  // a search must not claim the listed container as their parent, so null is passed for them.
  const bool search = TextUtils::EqualsNoCase(action.GetName(), "Search");
  return BuildResponse(action, items, filter, startingIndex, requestedCount, request,
                       search ? nullptr : &id);
}

// Turns the search criteria into a library path and browses that; just the video and image
// searches build a list of their own. The class names are tested in order and the first match
// decides, and the container matters when it is in the music library. Criteria with no known class
// fail.
int CUPnPServer::OnSearchContainer(PLT_Action& action, const std::string& containerId,
                                   const std::string& searchCriteria, const std::string& filter,
                                   uint32_t startingIndex, uint32_t requestedCount,
                                   const std::string& sortCriteria,
                                   const PLT_HttpRequestContext& request)
{
  const CCallerRule::CScope caller(UPnPClient());
  CLog::Log(LOGDEBUG, "Received Search request for object '%s' with search '%s'",
            containerId.c_str(), searchCriteria.c_str());
  auto browse = [&](const std::string& id) {
    return OnBrowseDirectChildren(action, id, filter, startingIndex, requestedCount, sortCriteria,
                                  request);
  };
  const bool audio = searchCriteria.find("object.item.audioItem") != std::string::npos;
  if (TextUtils::StartsWith(containerId, "musicdb://"))
  {
    std::string id = containerId;
    if (audio)
    {
      PathUtils::AddSlashAtEnd(id);
      const std::vector<std::string> parts = TextUtils::Split(id.substr(10), "/");
      const int levels = std::max(0, static_cast<int>(parts.size()) - 1);
      if (TextUtils::StartsWith(id, "musicdb://genres/"))
      {
        if (levels == 1)
          id += "-1/-1/-1/";
        else if (levels == 2)
          id += "-1/-1/";
        else if (levels == 3)
          id += "-1/";
      }
      else if (TextUtils::StartsWith(id, "musicdb://artists/"))
      {
        if (levels == 1)
          id += "-1/-1/";
        else if (levels == 2)
          id += "-1/";
      }
      else if (TextUtils::StartsWith(id, "musicdb://albums/") && levels == 1)
        id += "-1/";
    }
    return browse(id);
  }
  auto artistOf = [&] {
    // Clients name the artist by different properties; the first one in this order with a value is
    // taken, and an empty result means none was given.
    for (const char* name : {"upnp:artist", "microsoft:artistPerformer",
                             "microsoft:artistAlbumArtist", "microsoft:authorComposer"})
    {
      const std::string value = FindCriterionValue(searchCriteria, name);
      if (!value.empty())
        return value;
    }
    return std::string();
  };
  // Patterns with fewer than three numbers ignore the arguments left over, which printf functions
  // allow. The longest pattern with three full-length ints stays well under 128 characters.
  auto format = [](const char* pattern, int a, int b = -1, int c = -1) {
    char text[128];
    std::snprintf(text, sizeof(text), pattern, a, b, c);
    return std::string(text);
  };
  if (audio || searchCriteria.find("object.container.album.musicAlbum") != std::string::npos)
  {
    const std::string genre = FindCriterionValue(searchCriteria, "upnp:genre");
    const std::string album = FindCriterionValue(searchCriteria, "upnp:album");
    const std::string artist = artistOf();
    CMusicDatabase db;
    const bool open = db.Open();
    const int genreId = open && !genre.empty() ? db.GetGenreByName(genre) : -1;
    const int artistId = open && !artist.empty() ? db.GetArtistByName(artist) : -1;
    const int albumId = open && !album.empty() ? db.GetAlbumByName(album) : -1;
    if (audio)
    {
      // Genre is tested first because a genre path has room for artist and album too, and an
      // artist path for the album. Testing the album first would lose the other criteria.
      if (!genre.empty())
        return browse(format("musicdb://genres/%i/%i/%i/", genreId, artistId, albumId));
      if (!artist.empty())
        return browse(format("musicdb://artists/%i/%i/", artistId, albumId));
      if (!album.empty())
        return browse(format("musicdb://albums/%i/", albumId));
      return browse("musicdb://songs/");
    }
    // An album search stops one level earlier than a song search, so that the path lists albums:
    // genre and artist, or the artist alone.
    if (!genre.empty())
      return browse(format("musicdb://genres/%i/%i/", genreId, artistId));
    if (!artist.empty())
      return browse(format("musicdb://artists/%i/", artistId));
    return browse("musicdb://albums/");
  }
  if (searchCriteria.find("object.container.person.musicArtist") != std::string::npos)
  {
    const std::string genre = FindCriterionValue(searchCriteria, "upnp:genre");
    if (!genre.empty())
    {
      CMusicDatabase db;
      const int genreId = db.Open() ? db.GetGenreByName(genre) : -1;
      return browse(format("musicdb://genres/%i/", genreId));
    }
    return browse("musicdb://artists/");
  }
  if (searchCriteria.find("object.container.genre.musicGenre") != std::string::npos)
    return browse("musicdb://genres/");
  if (searchCriteria.find("object.container.playlistContainer") != std::string::npos)
    return browse("special://musicplaylists/");
  if (searchCriteria.find("object.item.videoItem") != std::string::npos)
  {
    // Movies, episodes and music videos are joined in this order before the page is cut, so one
    // startingIndex runs across all three. With 30 movies, index 40 is the eleventh episode.
    CFileItemList items;
    CVideoDatabase db;
    CFileItemList part;
    if (!db.Open() ||
        !db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), part, SortRequest()))
    {
      action.SetError(800, "Internal Error");
      return NPT_SUCCESS;
    }
    items.Append(part);
    // The same list receives each query in turn and is cleared after it was appended, so that no
    // movie is appended again along with the episodes.
    part.Clear();
    if (!db.GetEpisodesByWhere("videodb://tvshows/titles/", CDatabase::Filter(), part, true,
                               SortRequest()))
    {
      action.SetError(800, "Internal Error");
      return NPT_SUCCESS;
    }
    items.Append(part);
    part.Clear();
    if (!db.GetMusicVideosByWhere("videodb://musicvideos/titles/", CDatabase::Filter(), part,
                                  SortRequest()))
    {
      action.SetError(800, "Internal Error");
      return NPT_SUCCESS;
    }
    items.Append(part);
    return BuildResponse(action, items, filter, startingIndex, requestedCount, request, nullptr);
  }
  // An image search is answered with an empty result and not with an error.
  if (searchCriteria.find("object.item.imageItem") != std::string::npos)
  {
    CFileItemList items;
    return BuildResponse(action, items, filter, startingIndex, requestedCount, request, nullptr);
  }
  return NPT_FAILURE;
}

// ---- updates ----
int CUPnPServer::OnUpdateObject(PLT_Action& action, const std::string& objectId,
                                std::map<std::string, std::string>& currentValues,
                                std::map<std::string, std::string>& newValues,
                                const PLT_HttpRequestContext& request)
{
  // Stores the resume position and play count a client sends for a movie, episode or music video,
  // then refreshes the screen. Eventing on the service is paused for the whole change, so each way
  // out has to resume it: failures through the fail lambda, success at the end.
  const CCallerRule::CScope caller(UPnPClient());
  const std::string path = CURL::Decode(objectId);
  CLog::Log(LOGINFO, "UPnP: OnUpdateObject: %s from %s", path.c_str(),
            request.remoteAddress.c_str());
  // The lambda holds these by reference, so a failure sets its code and text first and then calls
  // fail. A call without setting them reports the general 501.
  int code = 501;
  std::string text = "Internal error";
  PLT_Service* service = nullptr;
  bool paused = false;
  auto fail = [&] {
    CLog::Log(LOGERROR, "UPNP: OnUpdateObject failed with err %d:%s", code, text.c_str());
    action.SetError(code, text);
    // The flag tells whether the pause took hold. Until then service may still be null, so the
    // order of this test and the call matters.
    if (paused)
      service->PauseEventing(false);
    return NPT_FAILURE;
  };
  if (FindServiceByType(ContentDirectoryType, service) != NPT_SUCCESS ||
      service->PauseEventing() != NPT_SUCCESS)
    return fail();
  paused = true;

  if (PathUtils::IsVideoDb(path))
  {
    CVideoDatabase db;
    if (!db.Open())
      return fail();
    XFILE::VIDEODATABASEDIRECTORY::CDbNodeQuery query;
    XFILE::CVideoDatabaseDirectory::GetQueryParams(path, query);
    int id = -1;
    int content = 0;
    // The id and the content number are set as a pair, since the file look-up and the load below
    // choose the kind of item by that number. A path that names just a show leaves the id at -1
    // and ends as no such object.
    if (query.movieId >= 0)
    {
      id = query.movieId;
      content = 1;
    }
    else if (query.episodeId >= 0)
    {
      id = query.episodeId;
      content = 4;
    }
    else if (query.musicVideoId >= 0)
    {
      id = query.musicVideoId;
      content = 3;
    }
    if (id < 0)
    {
      code = 701;
      text = "No such object";
      return fail();
    }
    std::string file;
    db.GetFilePathById(id, file, content);
    // Used twice: now for the item as stored, and again after the changes so that the screen gets
    // the new values.
    auto load = [&](CVideoInfoTag& tag) {
      if (content == 1)
        db.GetMovieInfo(file, tag, id);
      else if (content == 4)
        db.GetEpisodeInfo(file, tag, id);
      else
        db.GetMusicVideoInfo(file, tag, id);
    };
    CVideoInfoTag tag;
    load(tag);
    // An item a client's listings leave out is not there for it.
    if (tag.m_iDbId > 0 && !CVideoDatabase::MayReach(tag))
    {
      code = 701;
      text = "No such object";
      return fail();
    }
    CFileItem updated;
    updated.SetFromVideoInfoTag(tag);
    CLog::Log(LOGINFO, "UPNP: Translated to %s", file.c_str());

    const std::string position = newValues["lastPlaybackPosition"];
    const std::string currentPosition = currentValues["lastPlaybackPosition"];
    const std::string count = newValues["playCount"];
    const std::string currentCount = currentValues["playCount"];
    bool refresh = false;
    bool positionChanged = false;
    // A change is judged against the old value the client sent, not against the database. An empty
    // new position leaves the bookmark alone, while "0" goes on and clears it.
    if (!position.empty() && position != currentPosition)
    {
      uint32_t seconds = 0;
      if (!ParseCount(position, seconds))
      {
        code = 402;
        text = "Invalid args";
        return fail();
      }
      // The client sends a position but no length, so the total is set 100 seconds beyond it:
      // position 600 is stored with a total of 700.
      if (seconds > 0)
      {
        CBookmark bookmark;
        bookmark.timeInSeconds = seconds;
        bookmark.totalTimeInSeconds = seconds + 100.0;
        db.AddBookMarkToFile(file, bookmark, CBookmark::RESUME);
      }
      else
        db.ClearBookMarksOfFile(db.GetFileId(file), CBookmark::RESUME);
      // With a play count in the same request this announcement is skipped. When it is made, this
      // server hears it as well: Announce reads the id and type and raises the update ids of the
      // containers that show the item.
      if (count.empty())
      {
        CVariant data;
        data["id"] = tag.m_iDbId;
        data["type"] = tag.m_type.Text();
        ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary,
                                                                   "vrin", "OnUpdate", data);
      }
      refresh = true;
      positionChanged = true;
    }
    if (!count.empty() && count != currentCount)
    {
      uint32_t plays = 0;
      // The count is parsed as unsigned but stored as int, so values above 2147483647 are refused
      // before the cast could change them. A position in the same request has been stored by then.
      if (!ParseCount(count, plays) || plays > static_cast<uint32_t>(INT32_MAX))
      {
        code = 402;
        text = "Invalid args";
        return fail();
      }
      db.SetPlayCount(updated, static_cast<int>(plays));
      refresh = true;
      positionChanged = true;
    }
    // Also set by a new play count, despite its name. The item is read again so that the message
    // below carries what the database now holds.
    if (positionChanged)
    {
      CVideoInfoTag again;
      load(again);
      updated.SetFromVideoInfoTag(again);
    }
    if (refresh)
    {
      // The cached listings go first, so that a window that reloads on the message doesn't read
      // the old values. The message gets a shared copy because updated ends with this block.
      CUtil::DeleteVideoDatabaseDirectoryCache();
      auto copy = std::make_shared<CFileItem>(updated);
      CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
      CGUIMessage message(GuiMsgNotifyAll, windows.GetActiveWindow(), 0, GuiMsgUpdateItem, 1, copy);
      windows.SendThreadMessage(message);
    }
  }
  else if (!PathUtils::IsMusicDb(path))
  {
    code = 701;
    text = "No such object";
    return fail();
  }
  // Cleared before the call, so that when resuming fails, fail reports it without trying to resume
  // a second time.
  paused = false;
  if (service->PauseEventing(false) != NPT_SUCCESS)
    return fail();
  return NPT_SUCCESS;
}

uint32_t CUPnPServer::GetUpdateId(const std::string& container) const
{
  std::lock_guard lock(m_updateLock);
  const auto found = m_updateIds.find(container);
  return found == m_updateIds.end() ? 0 : found->second.second;
}

// Each entry holds a flag for changes not yet sent and the update id. The first change of a
// container gives id 0, the next 1, and so on; the unsigned id wraps to 0 after 4294967295. The
// lock is taken again in PropagateUpdates.
void CUPnPServer::UpdateContainer(const std::string& path)
{
  std::lock_guard lock(m_updateLock);
  const auto found = m_updateIds.find(path);
  const uint32_t id = found == m_updateIds.end() ? 0 : found->second.second + 1;
  m_updateIds[path] = {true, id};
  PropagateUpdates();
}

void CUPnPServer::PropagateUpdates()
{
  std::lock_guard lock(m_updateLock);
  // Leaving here keeps the flags set, so changes made during a scan, or while announcing is off,
  // pile up and go out with the next event that is allowed.
  if (m_scanning || !CSettings::Get().GetBool(CSettings::SETTING_SERVICES_UPNPANNOUNCE))
    return;
  PLT_Service* service = nullptr;
  if (FindServiceByType(ContentDirectoryType, service) != NPT_SUCCESS)
  {
    CLog::Log(LOGERROR, "UPNP: Unable to propagate updates");
    return;
  }
  // Holds events back while both variables change, so that subscribers needn't get one without the
  // other. From here on each way out must resume eventing.
  service->PauseEventing();
  std::string value;
  if (service->GetStateVariableValue("ContainerUpdateIDs", value) != NPT_SUCCESS)
  {
    service->PauseEventing(false);
    CLog::Log(LOGERROR, "UPNP: Unable to propagate updates");
    return;
  }
  std::string buffer = value;
  if (!buffer.empty())
    buffer += ",";
  bool any = false;
  for (auto& [path, entry] : m_updateIds)
  {
    if (!entry.first)
      continue;
    buffer += path + "," + std::to_string(entry.second) + ",";
    entry.first = false;
    any = true;
  }
  if (any || !value.empty())
  {
    if (!buffer.empty())
      buffer.pop_back();
    // A client that drops its subscription at the server's first byebye
    // and subscribes again misses the event sent in between: its first
    // event carries every changed container instead.
    std::string all;
    for (const auto& [path, entry] : m_updateIds)
      all += path + "," + std::to_string(entry.second) + ",";
    if (!all.empty())
      all.pop_back();
    service->SetInitialStateVariable("ContainerUpdateIDs", all);
    // The system id is raised just when the container ids were set, since the second call isn't
    // made after the first has failed.
    if (service->SetStateVariable("ContainerUpdateIDs", buffer, true) != NPT_SUCCESS ||
        service->IncStateVariable("SystemUpdateID") != NPT_SUCCESS)
      CLog::Log(LOGERROR, "UPNP: Unable to propagate updates");
  }
  service->PauseEventing(false);
}

// Marks the containers a scan may have changed and ends the scan. It expects m_scanning to be true
// on entry: UpdateContainer then just collects, and the single PropagateUpdates at the end sends
// all of them in one event. A flag of neither library returns early and leaves the scan state as
// it was.
void CUPnPServer::OnScanCompleted(AnnouncementFlag flag)
{
  std::lock_guard lock(m_updateLock);
  if (flag == ANNOUNCEMENT::AudioLibrary)
  {
    for (const char* path :
         {"musicdb://genres/", "musicdb://artists/", "musicdb://albums/", "musicdb://songs/",
          "musicdb://recentlyaddedalbums/", "musicdb://years/", "musicdb://singles/"})
      UpdateContainer(path);
  }
  else if (flag == ANNOUNCEMENT::VideoLibrary)
  {
    for (const char* path :
         {"library://video/movies/titles.xml/", "library://video/tvshows/titles.xml/",
          "videodb://recentlyaddedmovies/", "videodb://recentlyaddedepisodes/"})
      UpdateContainer(path);
  }
  else
    return;
  m_scanning = false;
  PropagateUpdates();
}

// Handles library news from this program, and ignores other senders and messages. Without data the
// news is about a whole scan or clean-up; with data it is about one item, whose type decides which
// containers count as changed.
void CUPnPServer::Announce(AnnouncementFlag flag, const std::string& sender,
                           const std::string& message, const CVariant& data)
{
  if (sender != "vrin")
    return;
  if (message != "OnUpdate" && message != "OnRemove" && message != "OnScanStarted" &&
      message != "OnScanFinished" && message != "OnCleanStarted" && message != "OnCleanFinished")
    return;
  if (data.isNull())
  {
    std::lock_guard lock(m_updateLock);
    // While the flag is up, changes are recorded but not sent, so a long scan doesn't flood
    // subscribers with an event per item. The finishing message sends them together.
    if (message == "OnScanStarted" || message == "OnCleanStarted")
      m_scanning = true;
    else if (message == "OnScanFinished" || message == "OnCleanFinished")
      OnScanCompleted(flag);
    return;
  }
  // The id and type come either inside an "item" member or at the top level, the form
  // OnUpdateObject sends; both are read the same way from here on.
  const bool hasItem = data.isMember("item") && !data["item"].isNull();
  const CVariant& source = hasItem ? data["item"] : data;
  const int id = static_cast<int>(source["id"].asInteger());
  const std::string type = source["type"].asString();
  // Database look-ups before the lock: only the ids change under it.
  std::vector<std::string> containers;
  if (flag == ANNOUNCEMENT::VideoLibrary)
  {
    if (type == "episode")
    {
      CVideoDatabase db;
      if (!db.Open())
        return;
      const int show = db.GetTvShowForEpisode(id);
      const int season = db.GetSeasonForEpisode(id);
      char text[128];
      std::snprintf(text, sizeof(text), "videodb://tvshows/titles/%d/", show);
      containers.push_back(text);
      std::snprintf(text, sizeof(text), "videodb://tvshows/titles/%d/%d/?tvshowid=%d", show, season,
                    show);
      containers.push_back(text);
      containers.push_back("videodb://recentlyaddedepisodes/");
    }
    else if (type == "tvshow")
      containers = {"library://video/tvshows/titles.xml/", "videodb://recentlyaddedepisodes/"};
    else if (type == "movie")
      containers = {"library://video/movies/titles.xml/", "videodb://recentlyaddedmovies/"};
    else if (type == "musicvideo")
      containers = {"library://video/musicvideos/titles.xml/",
                    "videodb://recentlyaddedmusicvideos/"};
  }
  else if (flag == ANNOUNCEMENT::AudioLibrary && type == "album")
    containers = {"musicdb://albums/" + std::to_string(id), "musicdb://songs/",
                  "musicdb://recentlyaddedalbums/"};
  else if (flag == ANNOUNCEMENT::AudioLibrary && type == "song")
  {
    CMusicDatabase db;
    CAlbum album;
    // A song has no container of its own; its album is looked up, and the same three containers
    // are marked as for a changed album. If the album isn't found, nothing is marked.
    if (db.Open() && db.GetAlbumFromSong(id, album))
      containers = {"musicdb://albums/" + std::to_string(album.idAlbum), "musicdb://songs/",
                    "musicdb://recentlyaddedalbums/"};
  }
  std::lock_guard lock(m_updateLock);
  // Outside a scan each turn may send an event, as UpdateContainer propagates at once. A type that
  // matched nothing above leaves the list empty.
  for (const std::string& container : containers)
    UpdateContainer(container);
}

// ---- file serving ----
void CUPnPServer::StoreFile(const std::string& key, const std::string& value)
{
  // The table is a list of key and path, newest first, with a map from each key to its place in
  // the list. Storing a known key replaces its path and moves it to the front; splice moves the
  // node without breaking the iterator kept in the map.
  std::lock_guard lock(m_fileLock);
  const auto found = m_files.find(key);
  if (found != m_files.end())
  {
    found->second->second = value;
    m_fileOrder.splice(m_fileOrder.begin(), m_fileOrder, found->second);
    return;
  }
  m_fileOrder.emplace_front(key, value);
  m_files[key] = m_fileOrder.begin();
  while (m_files.size() > m_maxFiles)
  {
    // The map entry goes first because its key is read from the list's last node. The entry unused
    // for longest is dropped, and a client that still holds its URL gets a 404 until the file is
    // listed again.
    m_files.erase(m_fileOrder.back().first);
    m_fileOrder.pop_back();
  }
}

// A hit also moves the entry to the front, so a file being fetched outlives those that were merely
// listed. On a miss the value is left as it was.
bool CUPnPServer::FindFile(const std::string& key, std::string& value)
{
  std::lock_guard lock(m_fileLock);
  const auto found = m_files.find(key);
  if (found == m_files.end())
    return false;
  value = found->second->second;
  m_fileOrder.splice(m_fileOrder.begin(), m_fileOrder, found->second);
  return true;
}

std::string CUPnPServer::BuildSafeResourceUri(const std::string& rootUrl, const std::string& host,
                                              const std::string& path)
{
  // An image path carries the wrapped file's path in its host part, so the name is taken from
  // there; other paths give their own last part.
  const CURL url(path);
  const std::string name = url.IsProtocol("image") ? PathUtils::GetFileName(url.GetHostName())
                                                   : PathUtils::GetFileName(path);
  // The hash covers the whole path, so files of the same name in different folders get different
  // keys; the name after it shows clients the extension. The key is stored before the URL is
  // returned, as ServeFile answers 404 for a key it can't find.
  const std::string key = CMD5::GetMD5(path) + "/" + CURL::Encode(name);
  StoreFile(key, path);
  return PLT_HttpServer::SafeResourceUri(rootUrl, host, key);
}

// The key must be the one under which the video itself is stored, because ServeFile looks for the
// subtitle by that key. The prefix keeps both entries apart in the one table.
void CUPnPServer::AddSubtitleUri(const std::string& key, const std::string& subtitleUrl)
{
  StoreFile("subtitle://" + key, subtitleUrl);
}

int CUPnPServer::ServeFile(const PLT_HttpRequestContext& request, PLT_HttpResponse& response,
                           const std::string& key)
{
  std::string path;
  // Subtitle entries share the table but are not files to fetch by key, so their prefix is refused
  // before the look-up. NPT_SUCCESS here means that a response was prepared; the status tells the
  // client what happened.
  if (TextUtils::StartsWith(key, "subtitle://") || !FindFile(key, path))
  {
    CLog::Log(LOGDEBUG, "Received request to serve unknown md5 '%s'", key.c_str());
    response.status = 404;
    response.reason = "File Not Found";
    return NPT_SUCCESS;
  }
  CLog::Log(LOGDEBUG, "Received request to serve '%s' = '%s'", key.c_str(), path.c_str());
  // Whoever listed it, a file whose path leads through a link out of the
  // shared places, or lies in a source locked since, is not served.
  if (CFileUtils::LeavesThroughLink(path) || !CCallerRule::MayPlay(UPnPClient(), path))
  {
    CLog::Log(LOGDEBUG, "UPnP: not serving '%s': it lies outside the shared places",
              CURL::GetRedacted(path).c_str());
    response.status = 404;
    response.reason = "File Not Found";
    return NPT_SUCCESS;
  }
  const std::string rootUrl = "http://" + request.localAddress + ":" +
                              std::to_string(request.localPort) + "/";
  if (StartsWithNoCase(path, "stack://"))
  {
    const std::vector<std::string> parts = TextUtils::Split(path.substr(8), " , ");
    if (parts.empty() || (parts.size() == 1 && parts[0].empty()))
    {
      response.status = 404;
      response.reason = "File Not Found";
      return NPT_SUCCESS;
    }
    std::string body = "#EXTM3U\r\n";
    for (const std::string& part : parts)
    {
      // In an M3U playlist a length of -1 stands for an unknown duration.
      body += "#EXTINF:-1," + PathUtils::GetFileName(part) + "\r\n";
      body += BuildSafeResourceUri(rootUrl, request.localAddress, part) + "\r\n";
    }
    response.status = 200;
    response.contentType = "audio/x-mpegurl";
    response.body = body;
    response.SetHeader("Content-Disposition", "inline; filename=\"stack.m3u\"");
    return NPT_SUCCESS;
  }
  if (path.find("://") != std::string::npos)
    response.SetHeader("Content-Disposition",
                       "inline; filename=\"" + PathUtils::GetFileName(path) + "\"");
  if (request.HasHeader("getCaptionInfo.sec"))
  {
    std::string subtitle;
    // The subtitle address is sent when the client asked for it and one is known for this key; a
    // header already present in the response is kept.
    if (FindFile("subtitle://" + key, subtitle) && response.GetHeader("CaptionInfo.sec").empty())
      response.SetHeader("CaptionInfo.sec", subtitle);
  }
  // The file is opened and read on the kit's thread, later.
  response.unopenedStatus = [path] {
    // The path is captured by value because this runs after the method has returned, when the
    // local is gone. A source that stayed silent gives 504, so the client can tell it from a file
    // that isn't there.
    return XFILE::CServedFile::SourceDidNotAnswer("CUPnPServer", path) ? 504 : 404;
  };
  response.cut = [path](uint64_t at, bool readFailed) {
    XFILE::CServedFile::LogCut("CUPnPServer", path, at, readFailed);
  };
  return PLT_HttpServer::ServeFile(request, response, path);
}

// Both actions can reach ListWithinTheSharesTimeOut, which may use up the whole time-out before it
// returns.
bool CUPnPServer::ActionMayWait(const PLT_Action& action) const
{
  // Listings reach the sources; a file server that does not answer must
  // not hold the other clients.
  return action.GetName() == "Browse" || action.GetName() == "Search";
}
} // namespace UPNP
