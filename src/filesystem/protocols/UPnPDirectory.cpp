/*
 * Lists media servers and their containers as folders, and sends file access on to the resource a
 * server offers. A listing splits the path into server UUID and object id, waits for the server,
 * browses the children, filters them by the file mask and picks the content type from the
 * commonest class. Opening, checking or stating an item resolves its metadata and then throws a
 * redirect carrying the loader for the real path. All network work goes through the service slots,
 * so calls can block while a server is awaited.
 */
#include "filesystem/protocols/UPnPDirectory.h"

#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "filesystem/FileFactory.h"
#include "filesystem/protocols/UPnPDirectoryServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <map>
#include <sys/stat.h>

namespace XFILE
{
namespace
{
constexpr const char* Root = "upnp://";

struct ContentEntry
{
  const char* prefix;
  const char* content;
};

// The first matching prefix wins, so the longer prefixes must stand before the shorter ones they
// extend. "object.item.videoItem.musicVideoClip" gives "musicvideos"; with "object.item.videoItem"
// ahead of it, it would give "movies".
constexpr ContentEntry ContentTable[] = {
    {"object.item.videoItem.videoBroadcast", "episodes"},
    {"object.item.videoItem.musicVideoClip", "musicvideos"},
    {"object.item.videoItem", "movies"},
    {"object.item.audioItem.musicTrack", "songs"},
    {"object.item.audioItem", "songs"},
    {"object.item.imageItem.photo", "photos"},
    {"object.item.imageItem", "photos"},
    {"object.container.album.videoAlbum", "tvshows"},
    {"object.container.album.musicAlbum", "albums"},
    {"object.container.album.photoAlbum", "photos"},
    {"object.container.album", "albums"},
    {"object.container.person", "artists"},
};

auto Services()
{
  return GetServices<UPnPDirectoryServices>();
}

// "upnp://" is written back as "upnp:///" by the URL.
bool IsRoot(const CURL& url)
{
  return url.GetHostName().empty() && url.GetFileName().empty();
}

// The text after "upnp://" up to the next "/", and what follows it with
// its trailing slashes removed, decoded once.
void SplitPath(const std::string& text, std::string& uuid, std::string& objectId)
{
  const std::string rest = text.substr(7);
  const size_t slash = rest.find('/');
  uuid = rest.substr(0, slash);
  objectId = slash == std::string::npos ? "" : rest.substr(slash + 1);
  // Stripping comes before decoding, so an encoded slash that ends the id survives: "a%2F/"
  // becomes "a/".
  while (!objectId.empty() && objectId.back() == '/')
    objectId.pop_back();
  if (!objectId.empty())
    objectId = CURL::Decode(objectId);
}
} // namespace

std::string CUPnPDirectory::EncodeObjectId(const std::string& id)
{
  std::string encoded = CURL::Encode(id);
  // A piece of dots alone would climb out of the server's path.
  if (!encoded.empty() && encoded.find_first_not_of('.') == std::string::npos)
    TextUtils::Replace(encoded, ".", "%2e");
  return encoded;
}

std::string CUPnPDirectory::ContentOfClass(const std::string& classType)
{
  for (const ContentEntry& entry : ContentTable)
  {
    if (TextUtils::StartsWithNoCase(classType, entry.prefix))
      return entry.content;
  }
  return "unknown";
}

bool CUPnPDirectory::IsObjectPath(const std::string& path)
{
  const CURL url(path);
  return url.IsProtocol("upnp") && !url.GetHostName().empty() && !url.GetFileName().empty();
}

std::string CUPnPDirectory::GetServerDisplayName(const CURL& url)
{
  if (url.GetProtocol() != "upnp")
    return "";
  // Answered before any server is looked up, because the root names none and the lookup may wait
  // for seconds.
  if (IsRoot(url))
    return "UPnP Media Servers (Auto-Discover)";
  const auto server = Services()->waitForServer(url.GetHostName());
  return server ? server->friendlyName : "";
}

bool CUPnPDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  items.SetCacheToDisc(CFileItemList::CacheType::Never);
  std::string text = url.Get();
  if (!TextUtils::StartsWithNoCase(text, Root))
    return false;

  if (IsRoot(url))
  {
    for (const UPnPServerEntry& server : Services()->listServers())
    {
      auto item = std::make_shared<CFileItem>(server.friendlyName);
      item->SetPath(std::string(Root) + server.uuid + "/");
      item->m_bIsFolder = true;
      item->SetArt("thumb", server.iconUrl);
      items.Add(item);
    }
    return true;
  }

  if (text.back() != '/')
    text += '/';
  std::string uuid;
  std::string objectId;
  SplitPath(text, uuid, objectId);
  const auto server = Services()->waitForServer(uuid);
  if (!server)
    return false;
  // A path with a UUID alone means the server's top container, which has the id "0" in UPnP.
  if (objectId.empty())
    objectId = "0";

  std::string mask = m_strFileMask;
  while (!mask.empty() && mask.front() == '/')
    mask.erase(0, 1);
  // One extension stands for each kind, and an empty mask asks for all three. A mask of
  // ".mp3|.wma" wants audio only. A mask with none of the three drops video, audio and image items
  // alike, yet keeps containers, even empty ones.
  const bool video = mask.empty() || mask.find(".wmv") != std::string::npos;
  const bool audio = mask.empty() || mask.find(".wma") != std::string::npos;
  const bool images = mask.empty() || mask.find(".jpg") != std::string::npos;

  // The server's top folder is named by the server (the display title of
  // its path), whichever container stands in for it below.
  const bool topFolder = objectId == "0";
  std::string friendlyName = server->friendlyName;
  TextUtils::ToLower(friendlyName);
  // On these servers the top folder is replaced by container 1, 2 or 3 when exactly one kind is
  // wanted. With two or three kinds wanted the id stays "0" and the filter below does the sorting
  // out.
  if (objectId == "0" && (friendlyName.find("windows media connect") != std::string::npos ||
                          server->modelName == "Windows Media Player Sharing"))
  {
    if (audio && !video && !images)
      objectId = "1";
    else if (video && !audio && !images)
      objectId = "2";
    else if (images && !audio && !video)
      objectId = "3";
  }

  std::vector<UPnPListedObject> objects;
  if (!Services()->browseChildren(uuid, objectId, objects))
    return false;

  std::map<std::string, int> classes;
  for (UPnPListedObject& object : objects)
  {
    const std::string& cls = object.classType;
    if ((!video && TextUtils::StartsWithNoCase(cls, "object.item.videoitem")) ||
        (!audio && TextUtils::StartsWithNoCase(cls, "object.item.audioitem")) ||
        (!images && TextUtils::StartsWithNoCase(cls, "object.item.imageitem")))
      continue;
    // Only a reported count of 0 hides a container; -1 means the count is unknown, and the
    // container stays.
    if (TextUtils::StartsWithNoCase(cls, "object.container") && object.childCount == 0 &&
        (video || audio || images))
      continue;
    // Counted by exact class and before the item check, so an object without an item still weighs
    // in the choice of content.
    ++classes[cls];
    if (!object.item)
      continue;
    // The path is built from the server and the object's id alone, not from the folder being
    // listed, so it stays one level deep however far down the user has browsed.
    const std::string path = std::string(Root) + uuid + "/" + EncodeObjectId(object.id) + "/";
    object.item->SetPath(path);
    // The path the server knows the item by, for the states written back.
    object.item->SetProperty("original_listitem_url", path);
    items.Add(object.item);
  }

  std::string dominant;
  int most = 0;
  // Two "object.container.person" and two "object.item.audioItem" objects give the first as
  // dominant, and so the content "artists".
  for (const auto& [cls, count] : classes)
  {
    // The map is in ascending order: the first of equal counts stays.
    if (count > most)
    {
      dominant = cls;
      most = count;
    }
  }
  // A folder's path holds its object id, which names nothing a user knows:
  // the listing carries the folder's own title.
  if (!topFolder)
  {
    // A missing or empty title leaves the label alone and does not fail the listing.
    if (const auto title = Services()->objectTitle(uuid, objectId); title && !title->empty())
      items.SetLabel(*title);
  }

  const std::string content = dominant.empty() ? "unknown" : ContentOfClass(dominant);
  items.SetContent(content);
  // Also reached by an empty listing, since no class was counted.
  if (content == "unknown")
  {
    items.AddSortMethod(SortByNone, 571, CItemLabelMasks("%L", "%I", "%L", ""));
    items.AddSortMethod(SortByLabel, SortAttributeIgnoreFolders, 551,
                        CItemLabelMasks("%L", "%I", "%L", ""));
    items.AddSortMethod(SortBySize, 553, CItemLabelMasks("%L", "%I", "%L", "%I"));
    items.AddSortMethod(SortByDate, 552, CItemLabelMasks("%L", "%J", "%L", "%J"));
  }
  return true;
}

bool CUPnPDirectory::GetResource(const CURL& url, CFileItem& item)
{
  if (url.GetProtocol() != "upnp")
    return false;
  const std::string uuid = url.GetHostName();
  std::string objectId = url.GetFileName();
  while (!objectId.empty() && objectId.back() == '/')
    objectId.pop_back();
  objectId = CURL::Decode(objectId);
  // The server is only checked for presence here; the wait also starts the client when needed,
  // before the object is resolved.
  if (!Services()->waitForServer(uuid))
  {
    CLog::Log(LOGERROR, "CUPnPDirectory::GetResource - unable to find uuid %s", uuid.c_str());
    return false;
  }
  return Services()->resolveObject(uuid, objectId, item);
}

// Returns false when the object cannot be resolved or no loader exists for its path; otherwise it
// throws and never returns true. Success therefore reaches callers of Open, Exists and Stat only
// as a CRedirectException, which owns both the new file object and the URL to use with it.
bool CUPnPFile::Redirect(const CURL& url)
{
  CFileItem item;
  if (!CUPnPDirectory::GetResource(url, item))
    return false;
  std::unique_ptr<IFile> implementation(CFileFactory::CreateLoader(item.GetPath()));
  if (!implementation)
    return false;
  throw CRedirectException(std::move(implementation), std::make_unique<CURL>(item.GetPath()));
}

bool CUPnPFile::Open(const CURL& url)
{
  return Redirect(url);
}

bool CUPnPFile::Exists(const CURL& url)
{
  return Redirect(url);
}

// The buffer is left unfilled; the file named by the redirect has to supply the status.
int CUPnPFile::Stat(const CURL& url, struct stat*)
{
  return Redirect(url) ? 0 : -1;
}
} // namespace XFILE
