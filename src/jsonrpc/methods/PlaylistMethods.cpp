#include "jsonrpc/methods/PlaylistMethods.h"

#include "core/Variant.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jsonrpc/methods/ItemResultFiller.h"
#include "jsonrpc/methods/MainThreadCalls.h"
#include "music/database/MusicDatabase.h"
#include "pictures/PictureInfoTag.h"
#include "pictures/windows/GUIWindowSlideShow.h"
#include "playlists/PartyModeManager.h"
#include "video/database/VideoDatabase.h"

#include <iterator>
#include <memory>
#include <vector>

namespace JSONRPC
{

using MIVO::MESSAGING::CAppMessenger;

namespace
{

constexpr int PicturePlaylist = 2;

int PlaylistId(const CVariant& parameterObject)
{
  return static_cast<int>(parameterObject["playlistid"].asInteger());
}

bool IsQueue(int playlist)
{
  return playlist == 0 || playlist == 1;
}

void SendPartyModeUpdate()
{
  OnMainThread([] { CPartyModeManager::GetInstance().SendUpdateMessage(); });
}

// A copy of every entry of the queue, made on the main thread.
void CopyQueue(int playlist, CFileItemList& items)
{
  CAppMessenger::Get().SendMsg(MsgPlaylistGetItems, playlist, -1, &items);
}

} // namespace

CallStatus PlaylistMethods::GetPlaylists(const std::string& /*method*/,
                                         ITransportLayer* /*transport*/, IClient* /*client*/,
                                         const CVariant& /*parameterObject*/, CVariant& result)
{
  result = CVariant(CVariant::VariantTypeArray);
  for (int id = 0; id <= PicturePlaylist; ++id)
  {
    CVariant playlist(CVariant::VariantTypeObject);
    playlist["playlistid"] = id;
    CVariant type;
    ReadPlaylistProperty(id, "type", type);
    playlist["type"] = type;
    result.push_back(playlist);
  }
  return Success;
}

CallStatus PlaylistMethods::ReadPlaylistProperty(int playlist, const std::string& name,
                                                 CVariant& value)
{
  if (name == "type")
  {
    static const char* const types[] = {"audio", "video", "picture"};
    value = playlist >= 0 && playlist <= PicturePlaylist ? types[playlist] : "unknown";
    return Success;
  }
  if (name == "size")
  {
    int size = 0;
    if (IsQueue(playlist))
    {
      CFileItemList items;
      CopyQueue(playlist, items);
      size = items.Size();
    }
    else if (playlist == PicturePlaylist)
      WithSlideshow([&size](CGUIWindowSlideShow& slideshow) { size = slideshow.NumSlides(); });
    value = size;
    return Success;
  }
  return InvalidParams;
}

CallStatus PlaylistMethods::GetProperties(const std::string& /*method*/,
                                          ITransportLayer* /*transport*/, IClient* /*client*/,
                                          const CVariant& parameterObject, CVariant& result)
{
  const int playlist = PlaylistId(parameterObject);
  result = CVariant(CVariant::VariantTypeObject);
  const CVariant& names = parameterObject["properties"];
  for (auto it = names.arrayBegin(); it != names.arrayEnd(); ++it)
  {
    CVariant value;
    if (const CallStatus status = ReadPlaylistProperty(playlist, it->asString(), value);
        status != Success)
      return status;
    result[it->asString()] = value;
  }
  return Success;
}

CallStatus PlaylistMethods::GetItems(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                     IClient* /*client*/, const CVariant& parameterObject,
                                     CVariant& result)
{
  const int playlist = PlaylistId(parameterObject);
  CFileItemList items;
  if (IsQueue(playlist))
    CopyQueue(playlist, items);
  else if (playlist == PicturePlaylist)
    WithSlideshow([&items](CGUIWindowSlideShow& slideshow) { slideshow.CopySlides(items); });
  CItemResultFiller::FillItemListResult("id", true, "items", items, parameterObject, result,
                                        items.Size(), true);
  // An empty playlist still answers its (empty) list of items.
  if (!result.isMember("items"))
    result["items"] = CVariant(CVariant::VariantTypeArray);
  return Success;
}

bool PlaylistMethods::MediaMatchesPlaylist(int playlist, const CVariant& element)
{
  if (!IsObject(element) || !element.isMember("media"))
    return true;
  const std::string media = element["media"].asString();
  if (media == "files")
    return true;
  return (media == "music" && playlist == 0) || (media == "video" && playlist == 1) ||
         ((media == "video" || media == "pictures") && playlist == PicturePlaylist);
}

bool PlaylistMethods::ItemsForPlaylist(int playlist, const CVariant& item, CFileItemList& items)
{
  static const char* const media[] = {"music", "video", "pictures"};
  bool any = false;
  // Gathered first and added under one lock: an append per element grows
  // the list to the exact size each time, moving every item again.
  std::vector<std::shared_ptr<CFileItem>> gathered;
  // Each library opens once for the whole request, not once per element.
  CMusicDatabase music;
  CVideoDatabase video;
  music.Open();
  video.Open();
  CItemResultFiller::CGathering gathering{music, video, {}};
  // Each element on a list of its own: the gathering looks for doubles in
  // the list it is given, which would make a long request quadratic. One
  // list, emptied after each element, serves them all.
  CFileItemList found;
  const auto collect = [&](const CVariant& element) {
    if (!MediaMatchesPlaylist(playlist, element))
      return;
    // Only a folder's listing reads the media: a file or library element
    // is gathered as it came.
    if (IsObject(element) && element.isMember("directory") && playlist >= 0 &&
        playlist <= PicturePlaylist)
    {
      CVariant folder = element;
      folder["media"] = media[playlist];
      if (!CItemResultFiller::CollectParameterItems(folder, found, gathering))
        return;
    }
    else if (!CItemResultFiller::CollectParameterItems(element, found, gathering))
      return; // nothing found: the list is still empty
    any = true;
    for (int i = 0; i < found.Size(); ++i)
      gathered.push_back(found.Get(i));
    found.ClearItems();
  };
  if (item.isArray())
    for (auto it = item.arrayBegin(); it != item.arrayEnd(); ++it)
      collect(*it);
  else
    collect(item);
  items.AddItems(gathered);
  return any;
}

CallStatus PlaylistMethods::Add(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                IClient* /*client*/, const CVariant& parameterObject,
                                CVariant& result)
{
  int playlist = PlaylistId(parameterObject);
  if (playlist == PicturePlaylist && !WithSlideshow([](CGUIWindowSlideShow&) {}))
    return FailedToExecuteMethod;
  if (playlist < 0 || playlist > PicturePlaylist)
    playlist = -1;
  auto gathered = std::make_unique<CFileItemList>();
  CFileItemList& items = *gathered;
  if (!ItemsForPlaylist(playlist, parameterObject["item"], items) || playlist == -1)
    return InvalidParams;

  if (IsQueue(playlist))
  {
    // The items were made for this request and nothing here keeps them:
    // the list itself goes to the queue.
    CAppMessenger::Get().SendMsg(MsgPlaylistAdd, playlist, -1, gathered.release());
  }
  else
  {
    // Read here, added on the main thread with the rest of the slide list.
    std::vector<std::shared_ptr<CFileItem>> readable;
    for (int i = 0; i < items.Size(); ++i)
    {
      CPictureInfoTag tag;
      if (!tag.Load(items.Get(i)->GetPath()))
        continue;
      if (CPictureInfoTag* own = items.Get(i)->GetPictureInfoTag())
        *own = tag;
      readable.push_back(items.Get(i));
    }
    // Nothing added is not an answer of "OK".
    if (readable.empty())
    {
      result["method"] = "Playlist.Add";
      result["message"] = "None of the items is a picture whose details could be read";
      return InvalidParams;
    }
    WithSlideshow([&readable](CGUIWindowSlideShow& slideshow) {
      for (const auto& item : readable)
        slideshow.Add(item.get());
    });
  }
  SendPartyModeUpdate();
  return Acknowledged;
}

CallStatus PlaylistMethods::Insert(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                   IClient* /*client*/, const CVariant& parameterObject,
                                   CVariant& /*result*/)
{
  const int playlist = PlaylistId(parameterObject);
  if (playlist == PicturePlaylist)
    return FailedToExecuteMethod;
  auto items = std::make_unique<CFileItemList>();
  if (!ItemsForPlaylist(playlist, parameterObject["item"], *items))
    return InvalidParams;
  CAppMessenger::Get().SendMsg(MsgPlaylistInsert, playlist,
                               static_cast<int>(parameterObject["position"].asInteger()),
                               items.release());
  SendPartyModeUpdate();
  return Acknowledged;
}

CallStatus PlaylistMethods::Remove(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                   IClient* /*client*/, const CVariant& parameterObject,
                                   CVariant& /*result*/)
{
  const int playlist = PlaylistId(parameterObject);
  if (playlist == PicturePlaylist)
    return FailedToExecuteMethod;
  const int position = static_cast<int>(parameterObject["position"].asInteger());
  const QueueState queue = ReadQueue();
  if (queue.currentPlaylist == playlist && queue.currentSong == position)
    return InvalidParams;
  CAppMessenger::Get().SendMsg(MsgPlaylistRemove, playlist, position);
  SendPartyModeUpdate();
  return Acknowledged;
}

CallStatus PlaylistMethods::Clear(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                  IClient* /*client*/, const CVariant& parameterObject,
                                  CVariant& /*result*/)
{
  const int playlist = PlaylistId(parameterObject);
  if (IsQueue(playlist))
    CAppMessenger::Get().SendMsg(MsgPlaylistClear, playlist);
  else if (playlist == PicturePlaylist)
  {
    const bool found = WithSlideshow([](CGUIWindowSlideShow& slideshow) {
      slideshow.OnAction(CAction(ActionStop));
      slideshow.Reset();
    });
    if (!found)
      return FailedToExecuteMethod;
  }
  SendPartyModeUpdate();
  return Acknowledged;
}

CallStatus PlaylistMethods::Swap(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                 IClient* /*client*/, const CVariant& parameterObject,
                                 CVariant& /*result*/)
{
  const int playlist = PlaylistId(parameterObject);
  if (playlist == PicturePlaylist)
    return FailedToExecuteMethod;
  auto* positions = new std::vector<int>{
      static_cast<int>(parameterObject["position1"].asInteger()),
      static_cast<int>(parameterObject["position2"].asInteger())};
  CAppMessenger::Get().SendMsg(MsgPlaylistSwap, playlist, -1, positions);
  SendPartyModeUpdate();
  return Acknowledged;
}

} // namespace JSONRPC
