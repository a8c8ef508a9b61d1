/*
 * Lets control points drive the local player over UPnP and publishes the player's state back to
 * them. Incoming actions become messages or callbacks for the main thread, while pushed URIs pass
 * Refused before they are stored or played. State flows the other way through Announce, on player
 * events, and UpdateState, which polls; both write service variables under m_stateLock and flush
 * them together. GetMetadata also records the current cover in m_publishedThumb, and the HTTP
 * handler serves that one path and no other. Close must release threads waiting in RunOnMainThread
 * before the main thread waits for them.
 */
#include "network/upnp/renderer/UPnPRenderer.h"

#include "application/lib/ApplicationMessenger.h"
#include "compat/upnp/Didl.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "network/upnp/UPnPFileItems.h"
#include "network/upnp/renderer/UPnPRendererServices.h"
#include "network/upnp/server/UPnPObjects.h"
#include "network/upnp/server/UPnPServer.h"
#include "paths/MimeTypes.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/windows/GUIWindowSlideShow.h"
#include "playlists/PlayListPlayer.h"
#include "settings/MediaSourceSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

using namespace MIVO::MESSAGING;

namespace UPNP
{
namespace
{
constexpr const char* Logger = "vrin.upnp.renderer";
constexpr uint32_t PlaylistPlayNext = AppMsgMaskPlaylistPlayer + 0x01;
constexpr uint32_t PlaylistPlayPrevious = AppMsgMaskPlaylistPlayer + 0x02;
constexpr uint32_t MediaStop = AppMsgMaskPlaylistPlayer + 0x0D;
constexpr int PlaylistMusic = 0;
constexpr int PlaylistVideo = 1;

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 127 become where char is signed.
std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The longest int64_t, the minimum with its sign, takes 20 characters, so 32 bytes cannot truncate
// it.
std::string Decimal(int64_t value)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
  return text;
}

// The player announcements carry the speed in their "player" object.
int64_t SpeedOf(const CVariant& data)
{
  // When there is no nested speed, the top-level one is read instead.
  if (data.isMember("player") && data["player"].isMember("speed"))
    return data["player"]["speed"].asInteger();
  return data["speed"].asInteger();
}

// The item a pushed URI plays as: always the URI itself, with the title
// and type the metadata gives (a document from the network, read within
// the reader's bounds). The URIs of its "vrin-get" resources go to
// localUris.
std::shared_ptr<CFileItem> ItemFromDidl(const std::string& meta, const std::string& uri,
                                        std::vector<std::string>& localUris)
{
  PLT_MediaObjectListReference objects;
  // Missing, unreadable or empty metadata is no error: the URI still gets an item, just without
  // title, art or type, and localUris is left as it was.
  if (meta.empty() || PLT_Didl::FromDidl(meta, objects) != NPT_SUCCESS || !objects ||
      objects->empty())
    return std::make_shared<CFileItem>(uri, false);
  const PLT_MediaObject& object = *objects->front();
  // The object's tags as a browsed item has them; what plays is the pushed
  // URI, the one that was checked, never a resource chosen from the list.
  std::shared_ptr<CFileItem> item = MakeFileItem(object);
  // MakeFileItem may have filled in a path from the metadata, so this must come after it. The
  // folder flag is cleared for the same reason: a pushed URI is played, not browsed.
  item->SetPath(uri);
  item->m_bIsFolder = false;
  // The label stays MakeFileItem's: the title drawn as written.
  if (!object.title.empty())
    item->SetLabelPreformatted(true);
  if (!object.albumArts.empty())
    item->SetArt("thumb", object.albumArts.front().uri);
  else if (!object.iconUri.empty())
    item->SetArt("thumb", object.iconUri);
  std::string mime;
  for (const PLT_MediaResource& resource : object.resources)
  {
    if (resource.protocolInfo.GetProtocol() == "vrin-get")
      localUris.push_back(resource.uri);
    // The first non-empty type is kept unless a later resource has exactly the pushed URI. With
    // resources A (video/mp4) and B (video/x-matroska), pushing B yields video/x-matroska, and
    // pushing a URI not in the list yields video/mp4.
    if (mime.empty() || resource.uri == uri)
      mime = resource.protocolInfo.GetContentType();
  }
  // A "*" is a wildcard and says nothing about the content, so it counts as no type. Only then
  // does the object's class decide, and only for images, subclasses such as
  // object.item.imageItem.photo included.
  if (!mime.empty() && mime != "*")
    item->SetMimeType(mime);
  else if (object.classType.rfind("object.item.imageItem", 0) == 0)
    item->SetMimeType("image/jpeg");
  return item;
}
} // namespace

CUPnPRenderer::CUPnPRenderer(const std::string& friendlyName, const std::string& uuid,
                             unsigned int port)
    : CUPnPRendererHost(friendlyName, uuid, port)
{
  // Must be the same path that ProcessHttpGetRequest compares with and GetMetadata writes into the
  // cover's URL.
  AddHttpPath("/thumb");
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this);
}

CUPnPRenderer::~CUPnPRenderer()
{
  // The announcer was registered as a raw pointer to this object, so it has to be withdrawn before
  // the object is gone.
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
}

// Logs and hands the code back unchanged, so a handler can report and return in one statement.
int CUPnPRenderer::Failed(const std::string& what, int result) const
{
  NPT_LogManager::Log(Logger, NPT_LOG_LEVEL_SEVERE,
                      what + " failed (" + std::to_string(result) + ")");
  return result;
}

// Null when the service is not found; callers test for it before use. The service is looked up
// each time and not cached.
PLT_Service* CUPnPRenderer::AVTransport() const
{
  PLT_Service* service = nullptr;
  FindServiceByType(AVTransportType, service);
  return service;
}

// A slideshow is recognised by its window being the active one, not by the player's state. The
// transport handlers ask this first, because pictures are controlled by window actions and not by
// player messages.
bool CUPnPRenderer::SlideshowActive() const
{
  return CGUIWindowManager::GetInstance().GetActiveWindow() == WindowSlideshow;
}

// After this no request is waited for. The flag and the list change under the same lock that
// RunOnMainThread uses to add itself, so a caller either finds m_closing set or is in the list and
// gets woken here.
void CUPnPRenderer::Close()
{
  std::lock_guard lock(m_sendLock);
  m_closing = true;
  for (const auto& waiting : m_waiting)
    waiting->Set();
}

// The work may run after this method has returned, when the wait times out or the renderer is
// closing. It must therefore own what it uses: capture by value or through a shared pointer, never
// references to the caller's locals.
void CUPnPRenderer::RunOnMainThread(std::function<void()> work)
{
  // Carried out on the main thread and waited for, except while the
  // renderer closes: the main thread then waits for the kit thread itself.
  struct Call
  {
    AppMessageCallback record;
    std::function<void()> work;
    std::shared_ptr<CEvent> done;
  };
  // Shared between the waiter, m_waiting and the queued call, so whichever finishes last frees it
  // and a late Set never touches a dead event.
  auto done = std::make_shared<CEvent>(true, false);
  bool wait = false;
  {
    std::lock_guard lock(m_sendLock);
    wait = !m_closing;
    if (wait)
      m_waiting.push_back(done);
  }
  // On the heap because the message carries a pointer to the record inside it. The callback takes
  // ownership through userptr and deletes the whole Call once the work is done.
  auto* call = new Call{{}, std::move(work), done};
  call->record.callback = [](void* data) {
    std::unique_ptr<Call> own(static_cast<Call*>(data));
    own->work();
    own->done->Set();
  };
  call->record.userptr = call;
  // m_sendLock is not held here or during the wait. If it were, Close could not get in to wake the
  // waiters.
  CAppMessenger::Get().PostMsg(AppMsgCallback, -1, -1, &call->record);
  if (!wait)
    return;
  // Close also sets this event, so a successful wait does not prove that the work has run. Callers
  // that need a result must cope with its absence, as SourceProtocols does.
  if (!done->WaitMSec(SendWaitMs))
    NPT_LogManager::Log(Logger, NPT_LOG_LEVEL_WARNING, "the main thread did not take a request");
  std::lock_guard lock(m_sendLock);
  // Each waiter removes its own entry, whether it was answered, woken by Close or timed out;
  // otherwise m_waiting would grow with each request.
  m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), done), m_waiting.end());
}

void CUPnPRenderer::Send(uint32_t message, int param1, void* payload)
{
  // On the main thread the send is carried out at once.
  RunOnMainThread(
      [message, param1, payload] { CAppMessenger::Get().SendMsg(message, param1, -1, payload); });
}

void CUPnPRenderer::SendPictureAction(int actionId, const char* name)
{
  // The action is handed over with the message and not touched here again.
  Send(AppMsgGuiAction, WindowSlideshow, new CAction(actionId, 1.0f, 0.0f, name));
}

// Expects a lower-case name; callers pass the protocol through Lower first. These protocols are
// the ones that need a matching media source before they may play.
bool CUPnPRenderer::IsShareProtocol(const std::string& protocol)
{
  static const char* const shares[] = {"smb", "nfs", "ftp", "ftps", "sftp", "dav", "davs"};
  return std::find_if(std::begin(shares), std::end(shares),
                      [&](const char* name) { return protocol == name; }) != std::end(shares);
}

bool CUPnPRenderer::IsPlayableUri(const std::string& uri,
                                  const std::vector<std::string>& sourceProtocols)
{
  static const char* const network[] = {"http", "https", "rtsp", "rtmp", "upnp"};
  if (uri.find("://") == std::string::npos)
    return false;
  const std::string protocol = Lower(CURL(uri).GetProtocol());
  if (IsShareProtocol(protocol))
    return std::find(sourceProtocols.begin(), sourceProtocols.end(), protocol) !=
           sourceProtocols.end();
  return std::find_if(std::begin(network), std::end(network),
                      [&](const char* name) { return protocol == name; }) != std::end(network);
}

// Returns each share protocol in use once, in lower case. If the main thread did not answer in
// time the list is normally still empty, and IsPlayableUri then turns shares down.
std::vector<std::string> CUPnPRenderer::SourceProtocols()
{
  // The sources are the GUI thread's; the list outlives a wait cut short.
  struct Result
  {
    std::mutex lock;
    std::vector<std::string> protocols;
  };
  auto result = std::make_shared<Result>();
  RunOnMainThread([result] {
    std::vector<std::string> protocols;
    for (const char* type : {"video", "music", "pictures", "files", "programs"})
    {
      const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type);
      // A source type may have no list at all; the others are still read.
      if (!sources)
        continue;
      for (const CMediaSource& source : *sources)
      {
        std::vector<std::string> paths = source.paths;
        // A source can span several paths, so its main path is checked together with the list;
        // duplicates are dropped below.
        paths.push_back(source.path);
        for (const std::string& path : paths)
        {
          const std::string protocol = Lower(CURL(path).GetProtocol());
          if (IsShareProtocol(protocol) &&
              std::find(protocols.begin(), protocols.end(), protocol) == protocols.end())
            protocols.push_back(protocol);
        }
      }
    }
    // The list is built privately and moved in under the lock in one step, so a caller whose wait
    // was cut short sees either nothing or the complete list.
    std::lock_guard lock(result->lock);
    result->protocols = std::move(protocols);
  });
  std::lock_guard lock(result->lock);
  return result->protocols;
}

std::string CUPnPRenderer::VolumeDB(int64_t volume)
{
  // Integer arithmetic that truncates toward zero: volume 1 gives 0, 50 gives 752640 / 100 = 7526,
  // 100 gives 15206, and 0 gives -153.
  return Decimal((volume * 15360 - 15360) / 100);
}

// Reads the leading number and ignores whatever follows it: " 12.5abc" gives 12.5 and "1e3" gives
// 1. Text without a leading number gives 0. The result is not limited to a range; OnSetVolume
// clamps it.
double CUPnPRenderer::ParseVolume(const std::string& text)
{
  // Plain decimal only: strtod would also take "nan", "inf" and hex, and a
  // NaN volume would pass the clamp.
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos)
    return 0;
  size_t end = i;
  if (text[end] == '+' || text[end] == '-')
    ++end;
  const size_t whole = end;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
    ++end;
  // Digits on both sides of the point are counted together, so ".5" and "5." are accepted while
  // "+", "-" and "." alone have a count of 0.
  size_t count = end - whole;
  if (end < text.size() && text[end] == '.')
  {
    const size_t fraction = ++end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
      ++end;
    count += end - fraction;
  }
  if (count == 0)
    return 0;
  return std::strtod(text.substr(i, end - i).c_str(), nullptr);
}

// Formats as hours, minutes and seconds: 3725 becomes 01:02:05. Negative input becomes 00:00:00,
// and 100 hours or more simply widen the first field.
std::string CUPnPRenderer::TimeText(int64_t seconds)
{
  if (seconds < 0)
    seconds = 0;
  char text[32];
  std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

// The base class creates the services, so it has to run before they can be looked up and given
// their first values. Any failure is returned to the caller and ends the setup.
int CUPnPRenderer::SetupServices()
{
  int result = CUPnPRendererHost::SetupServices();
  if (result != NPT_SUCCESS)
    return result;
  PLT_Service* connections = nullptr;
  result = FindServiceByType(ConnectionManagerType, connections);
  if (result != NPT_SUCCESS)
  {
    NPT_LogManager::Log(Logger, NPT_LOG_LEVEL_FATAL, "no ConnectionManager");
    return result;
  }
  connections->SetStateVariable("SinkProtocolInfo", SinkProtocolInfo());
  PLT_Service* transport = AVTransport();
  if (!transport)
  {
    NPT_LogManager::Log(Logger, NPT_LOG_LEVEL_FATAL, "no AVTransport");
    return NPT_FAILURE;
  }
  SetValue(*transport, "NextAVTransportURI", "");
  SetValue(*transport, "NextAVTransportURIMetaData", "");
  FlushChanges();
  return NPT_SUCCESS;
}

int CUPnPRenderer::SetupIcons()
{
  for (const auto& [icon, path] : CUPnPServer::InstalledIcons())
    AddIcon(icon, path);
  return NPT_SUCCESS;
}

void CUPnPRenderer::Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                             const std::string& message, const CVariant& data)
{
  // Announcements come from other senders too; only the program's own describe this player.
  if (sender != "vrin")
    return;
  std::lock_guard lock(m_stateLock);
  if (flag == ANNOUNCEMENT::Player)
  {
    PLT_Service* transport = AVTransport();
    if (!transport)
      return;
    if (message == "OnPlay")
    {
      std::string path;
      if (auto item = GetServices<UPnPRendererServices>()->playingItem())
        path = item->GetPath();
      SetValue(*transport, "AVTransportURI", path);
      SetValue(*transport, "CurrentTrackURI", path);
      std::string meta;
      // GetMetadata writes m_publishedThumb, which is why it is called with m_stateLock held. When
      // it fails, the previous metadata stays in place.
      if (GetMetadata(meta) == NPT_SUCCESS)
      {
        SetValue(*transport, "CurrentTrackMetaData", meta);
        SetValue(*transport, "AVTransportURIMetaData", meta);
      }
      SetValue(*transport, "TransportPlaySpeed", Decimal(SpeedOf(data)));
      SetValue(*transport, "TransportState", "PLAYING");
      // The track and its times with the state: a control point that reads
      // PLAYING must not read track 0 until the next periodic update.
      const UPnPRendererPlayerState player = GetServices<UPnPRendererServices>()->playerState();
      if (player.playing)
        SetPlayingTrack(*transport, player);
      // What was queued as next is either playing now or has been superseded, so the announced
      // next URI no longer applies.
      SetValue(*transport, "NextAVTransportURI", "");
      SetValue(*transport, "NextAVTransportURIMetaData", "");
    }
    else if (message == "OnPause")
    {
      SetValue(*transport, "TransportPlaySpeed", Decimal(SpeedOf(data)));
      SetValue(*transport, "TransportState", "PAUSED_PLAYBACK");
    }
    else if (message == "OnSpeedChanged")
    {
      SetValue(*transport, "TransportPlaySpeed", Decimal(SpeedOf(data)));
    }
  }
  else if (flag == ANNOUNCEMENT::Application && message == "OnVolumeChanged")
  {
    PLT_Service* rendering = nullptr;
    if (FindServiceByType(RenderingControlType, rendering) != NPT_SUCCESS)
      return;
    const int64_t volume = data["volume"].asInteger();
    SetValue(*rendering, "Volume", Decimal(volume));
    SetValue(*rendering, "VolumeDB", VolumeDB(volume));
    SetValue(*rendering, "Mute", data["muted"].asBoolean() ? "1" : "0");
  }
  FlushChanges();
}

// The player is always presented as a single track, number 1 of 1. Times are cut to whole seconds:
// 95400 ms becomes 00:01:35. A total of zero or less, as when the length is not known, is
// published as 00:00:00.
void CUPnPRenderer::SetPlayingTrack(PLT_Service& transport, const UPnPRendererPlayerState& player)
{
  SetValue(transport, "NumberOfTracks", "1");
  SetValue(transport, "CurrentTrack", "1");
  const std::string position = TimeText(player.timeMs / 1000);
  SetValue(transport, "RelativeTimePosition", position);
  SetValue(transport, "AbsoluteTimePosition", position);
  const std::string duration = player.totalTimeMs > 0 ? TimeText(player.totalTimeMs / 1000)
                                                      : "00:00:00";
  SetValue(transport, "CurrentTrackDuration", duration);
  SetValue(transport, "CurrentMediaDuration", duration);
}

// Polls the player and the slideshow and publishes one of three states. Playback comes before the
// slideshow, so music playing under pictures is reported as the track.
void CUPnPRenderer::UpdateState()
{
  std::lock_guard lock(m_stateLock);
  PLT_Service* transport = AVTransport();
  if (!transport)
    return;
  std::string state;
  GetValue(*transport, "TransportState", state);
  // PlayMedia has announced a start that the player does not show yet. Going on would publish
  // STOPPED over it.
  if (state == "TRANSITIONING")
    return;
  SetValue(*transport, "TransportStatus", "OK");
  const UPnPRendererPlayerState player = GetServices<UPnPRendererServices>()->playerState();
  if (player.playing)
  {
    // TransportState is not written here, because the player also counts as playing while paused;
    // Announce sets PLAYING and PAUSED_PLAYBACK.
    SetPlayingTrack(*transport, player);
  }
  else if (SlideshowActive())
  {
    SetValue(*transport, "TransportState", "PLAYING");
    std::string slidePath;
    auto* slideshow = CGUIWindowManager::GetInstance().GetWindow<CGUIWindowSlideShow>(
        WindowSlideshow);
    if (slideshow)
    {
      if (auto slide = slideshow->CurrentSlide())
        slidePath = CURL(slide->GetPath()).GetWithoutUserDetails();
    }
    SetValue(*transport, "AVTransportURI", slidePath);
    SetValue(*transport, "CurrentTrackURI", slidePath);
    SetValue(*transport, "TransportPlaySpeed", "1");
    if (slideshow)
    {
      SetValue(*transport, "NumberOfTracks", Decimal(slideshow->NumSlides()));
      // The slide index counts from 0 and CurrentTrack from 1, with 0 standing for no track, as in
      // the stopped case below.
      SetValue(*transport, "CurrentTrack", Decimal(slideshow->CurrentSlideIndex() + 1));
    }
    SetValue(*transport, "CurrentTrackMetaData", "");
    SetValue(*transport, "AVTransportURIMetaData", "");
  }
  else
  {
    // AVTransportURI and its metadata are deliberately not cleared here: OnSetAVTransportURI
    // stores them while nothing plays, and OnPlay reads them back later.
    SetValue(*transport, "TransportState", "STOPPED");
    SetValue(*transport, "TransportPlaySpeed", "1");
    SetValue(*transport, "NumberOfTracks", "0");
    SetValue(*transport, "CurrentTrack", "0");
    for (const char* name : {"RelativeTimePosition", "AbsoluteTimePosition", "CurrentTrackDuration",
                             "CurrentMediaDuration"})
      SetValue(*transport, name, "00:00:00");
    SetValue(*transport, "NextAVTransportURI", "");
    SetValue(*transport, "NextAVTransportURIMetaData", "");
  }
  FlushChanges();
}

// Builds a DIDL document for the playing item, or for an empty item when nothing plays. Call it
// with m_stateLock held, since it replaces m_publishedThumb. The text is filled in even when
// ToDidl fails, so check the result before using it.
int CUPnPRenderer::GetMetadata(std::string& meta)
{
  std::shared_ptr<CFileItem> playing = GetServices<UPnPRendererServices>()->playingItem();
  CFileItem item = playing ? *playing : CFileItem();
  std::string filePath;
  std::unique_ptr<PLT_MediaObject> object = MakeMediaObject(item, filePath, nullptr, nullptr,
                                                            nullptr, UPnPRenderer);
  if (!object)
    return NPT_FAILURE;

  const int coverInfo = object->classType == "object.item.audioItem.musicTrack"
                            ? GUIINFO::MUSICPLAYER_COVER
                            : GUIINFO::VIDEOPLAYER_COVER;
  // The players' covers are the playing item's own thumbnail when the info
  // manager has none; with neither there is nothing to publish.
  std::string source = CGUIInfoManager::GetInstance().GetImage(coverInfo, 0, nullptr);
  if (source.empty())
    source = item.GetArt("thumb");
  if (source.empty())
  {
    // An empty value makes the HTTP handler refuse every path, so the previous item's cover stops
    // being served.
    m_publishedThumb.clear();
  }
  else
  {
    const std::string cover = CImageUrlUtils::GetWrappedImageURL(source);
    std::string host;
    if (auto network = NETWORK::GetNetwork())
    {
      if (auto iface = network->GetFirstConnectedInterface())
        host = iface->GetCurrentIPAddress();
    }
    // Exactly the string that is encoded into the URL below. ProcessHttpGetRequest decodes the
    // query and compares the two, so both must come from the same value.
    m_publishedThumb = cover;
    PLT_AlbumArtRef art;
    art.uri = "http://" + host + ":" + std::to_string(GetPort()) +
              "/thumb?path=" + CURL::Encode(cover);
    art.dlnaProfile = PathUtils::HasExtension(item.GetArt("thumb"), ".png") ? "PNG_TN" : "JPEG_TN";
    object->albumArts.push_back(art);
  }

  std::string body;
  body.reserve(2048);
  const int result = PLT_Didl::ToDidl(*object, "*", body);
  meta = std::string(PLT_Didl::Header()) + body + PLT_Didl::Footer();
  return result;
}

// Starts the URI and publishes the new state without waiting for playback to begin. With an
// action, its answer is filled in from the service variables; OnPlay passes null because it has
// none to fill. Callers taking a URI from the network must have run Refused on it.
int CUPnPRenderer::PlayMedia(const std::string& uri, const std::string& meta, PLT_Action* action)
{
  PLT_Service* transport = AVTransport();
  if (!transport)
    return Failed("finding AVTransport", NPT_FAILURE);
  {
    std::lock_guard lock(m_stateLock);
    // Flushed before the item is built and posted, so control points see the change, and
    // UpdateState keeps its hands off in the meantime. The lock is dropped afterwards so that
    // parsing and posting do not hold it.
    SetValue(*transport, "TransportState", "TRANSITIONING");
    SetValue(*transport, "TransportStatus", "OK");
    FlushChanges();
  }
  std::vector<std::string> localUris;
  std::shared_ptr<CFileItem> item = ItemFromDidl(meta, uri, localUris);
  // Pictures are sent by path for the picture viewer; everything else goes to the player as a list
  // of one item.
  if (item->IsPicture())
  {
    CAppMessenger::Get().PostMsg(AppMsgShowPicture, -1, -1, nullptr, item->GetPath());
  }
  else
  {
    auto* list = new CFileItemList;
    list->Add(item);
    CAppMessenger::Get().PostMsg(AppMsgMediaPlay, -1, -1, list);
  }
  std::lock_guard lock(m_stateLock);
  SetValue(*transport, "TransportState", "PLAYING");
  SetValue(*transport, "TransportStatus", "OK");
  // Written before FillOutArguments, which takes the answer from these variables.
  SetValue(*transport, "AVTransportURI", uri);
  SetValue(*transport, "AVTransportURIMetaData", meta);
  SetValue(*transport, "NextAVTransportURI", "");
  SetValue(*transport, "NextAVTransportURIMetaData", "");
  FlushChanges();
  if (!action)
    return NPT_SUCCESS;
  const int result = FillOutArguments(*transport, *action);
  return result == NPT_SUCCESS ? result : Failed("filling the answer", result);
}

int CUPnPRenderer::OnNext(PLT_Action&)
{
  if (SlideshowActive())
    SendPictureAction(ActionNextPicture, "nextpicture");
  else
    Send(PlaylistPlayNext);
  return NPT_SUCCESS;
}

int CUPnPRenderer::OnPrevious(PLT_Action&)
{
  if (SlideshowActive())
    SendPictureAction(ActionPrevPicture, "previouspicture");
  else
    Send(PlaylistPlayPrevious);
  return NPT_SUCCESS;
}

int CUPnPRenderer::OnPause(PLT_Action&)
{
  if (SlideshowActive())
  {
    SendPictureAction(ActionNextPicture, "nextpicture");
    return NPT_SUCCESS;
  }
  const UPnPRendererPlayerState player = GetServices<UPnPRendererServices>()->playerState();
  // The same message pauses and resumes, so sending it to a paused player would start it again. A
  // second Pause is therefore answered with success and nothing is sent.
  if (!(player.playing && player.paused))
    Send(AppMsgMediaPause);
  return NPT_SUCCESS;
}

int CUPnPRenderer::OnStop(PLT_Action&)
{
  if (SlideshowActive())
    SendPictureAction(ActionNextPicture, "nextpicture");
  else
    Send(MediaStop);
  return NPT_SUCCESS;
}

// Has three cases: a paused player is resumed, a running player or slideshow is left alone, and an
// idle one starts the URI stored earlier by OnSetAVTransportURI.
int CUPnPRenderer::OnPlay(PLT_Action&)
{
  if (SlideshowActive())
    return NPT_SUCCESS;
  const UPnPRendererPlayerState player = GetServices<UPnPRendererServices>()->playerState();
  if (player.playing && player.paused)
  {
    Send(AppMsgMediaPause);
    return NPT_SUCCESS;
  }
  if (player.playing)
    return NPT_SUCCESS;
  PLT_Service* transport = AVTransport();
  if (!transport)
    return Failed("finding AVTransport", NPT_FAILURE);
  std::string uri;
  std::string meta;
  int result = GetValue(*transport, "AVTransportURI", uri);
  if (result != NPT_SUCCESS)
    return Failed("reading AVTransportURI", result);
  result = GetValue(*transport, "AVTransportURIMetaData", meta);
  if (result != NPT_SUCCESS)
    return Failed("reading AVTransportURIMetaData", result);
  PlayMedia(uri, meta, nullptr);
  return NPT_SUCCESS;
}

// Seeks only by relative time, and only while something plays. Other units are answered with
// success and change nothing.
int CUPnPRenderer::OnSeek(PLT_Action& action)
{
  if (!GetServices<UPnPRendererServices>()->playerState().playing)
    return InvalidState;
  if (!action.HasArgument("Unit") || !action.HasArgument("Target"))
    return Failed("reading the seek arguments", NPT_FAILURE);
  if (action.GetArgumentValue("Unit") != "REL_TIME")
    return NPT_SUCCESS;
  uint32_t seconds = 0;
  const int result = PLT_Didl::ParseTimeStamp(action.GetArgumentValue("Target"), seconds);
  if (result != NPT_SUCCESS)
    return Failed("reading the seek target", result);
  GetServices<UPnPRendererServices>()->seekTime(static_cast<double>(seconds));
  return NPT_SUCCESS;
}

// True means the action already carries its error and the caller must return without using the
// URI. The pushed URI and each "vrin-get" resource must all pass; a single unacceptable one
// rejects the whole request.
bool CUPnPRenderer::Refused(const std::string& uri, const std::string& meta, PLT_Action& action)
{
  // Any device on the network may push a URI: only network media play
  // (shares only of a protocol the user has sources on), never a file of
  // this machine or one of the program's own protocols.
  std::vector<std::string> candidates;
  ItemFromDidl(meta, uri, candidates);
  candidates.insert(candidates.begin(), uri);
  std::vector<std::string> sourceProtocols;
  bool sourcesRead = false;
  for (const std::string& candidate : candidates)
  {
    // Reading the sources means a trip to the main thread, so it happens only when a share turns
    // up, and at most once per request. An http URI never causes it.
    if (!sourcesRead && candidate.find("://") != std::string::npos &&
        IsShareProtocol(Lower(CURL(candidate).GetProtocol())))
    {
      sourceProtocols = SourceProtocols();
      sourcesRead = true;
    }
    if (!IsPlayableUri(candidate, sourceProtocols))
    {
      // The URI is logged without its user details, since a pushed share address may carry a
      // password.
      CLog::Log(LOGWARNING, "UPnP renderer: refused to play %s (not a network URI)",
                CURL(candidate).GetWithoutUserDetails(true).c_str());
      action.SetError(716, "Resource not found");
      return true;
    }
  }
  return false;
}

int CUPnPRenderer::OnSetAVTransportURI(PLT_Action& action)
{
  PLT_Service* transport = AVTransport();
  if (!transport)
    return Failed("finding AVTransport", NPT_FAILURE);
  if (!action.HasArgument("CurrentURI") || !action.HasArgument("CurrentURIMetaData"))
    return Failed("reading the URI arguments", NPT_FAILURE);
  const std::string uri = action.GetArgumentValue("CurrentURI");
  const std::string meta = action.GetArgumentValue("CurrentURIMetaData");
  if (Refused(uri, meta, action))
    return NPT_FAILURE;
  // While something is on screen or playing, the new URI replaces it immediately. Otherwise it is
  // only stored, with the state STOPPED, until OnPlay picks it up.
  if (GetServices<UPnPRendererServices>()->playerState().playing || SlideshowActive())
    return PlayMedia(uri, meta, &action);
  SetValue(*transport, "TransportState", "STOPPED");
  SetValue(*transport, "TransportStatus", "OK");
  SetValue(*transport, "TransportPlaySpeed", "1");
  SetValue(*transport, "AVTransportURI", uri);
  SetValue(*transport, "AVTransportURIMetaData", meta);
  SetValue(*transport, "NextAVTransportURI", "");
  SetValue(*transport, "NextAVTransportURIMetaData", "");
  const int result = FillOutArguments(*transport, action);
  return result == NPT_SUCCESS ? result : Failed("filling the answer", result);
}

// Replaces the playlist matching the item's kind with that one item. It works only during
// playback; with nothing playing it fails and leaves the playlist and the variables alone.
int CUPnPRenderer::OnSetNextAVTransportURI(PLT_Action& action)
{
  PLT_Service* transport = AVTransport();
  if (!transport)
    return Failed("finding AVTransport", NPT_FAILURE);
  if (!action.HasArgument("NextURI") || !action.HasArgument("NextURIMetaData"))
    return Failed("reading the next URI arguments", NPT_FAILURE);
  const std::string uri = action.GetArgumentValue("NextURI");
  const std::string meta = action.GetArgumentValue("NextURIMetaData");
  if (Refused(uri, meta, action))
    return NPT_FAILURE;
  // Needed only to satisfy ItemFromDidl; Refused has already checked these URIs.
  std::vector<std::string> localUris;
  std::shared_ptr<CFileItem> item = ItemFromDidl(meta, uri, localUris);
  if (!GetServices<UPnPRendererServices>()->playerState().playing)
    return NPT_FAILURE;
  const int playlist = item->IsVideo() ? PlaylistVideo : PlaylistMusic;
  // The playlist player is the GUI thread's.
  RunOnMainThread([playlist, item] {
    CScopedLock lock(CGraphicContext::GetInstance());
    PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
    player.ClearPlaylist(playlist);
    player.Add(playlist, item);
    player.SetCurrentSong(-1);
    player.SetCurrentPlaylist(playlist);
    CGUIMessage message(GuiMsgPlaylistChanged, 0, 0);
    CGUIWindowManager::GetInstance().SendThreadMessage(message);
  });
  SetValue(*transport, "NextAVTransportURI", uri);
  SetValue(*transport, "NextAVTransportURIMetaData", meta);
  const int result = FillOutArguments(*transport, action);
  return result == NPT_SUCCESS ? result : Failed("filling the answer", result);
}

int CUPnPRenderer::OnSetVolume(PLT_Action& action)
{
  if (!action.HasArgument("DesiredVolume"))
    return Failed("reading DesiredVolume", NPT_FAILURE);
  const double number = ParseVolume(action.GetArgumentValue("DesiredVolume"));
  // Values outside the range are brought to its ends and not rejected: "150" sets 100 and "-5"
  // sets 0.
  GetServices<UPnPRendererServices>()->setVolume(
      static_cast<float>(std::clamp(number, 0.0, 100.0)));
  return NPT_SUCCESS;
}

int CUPnPRenderer::OnSetMute(PLT_Action& action)
{
  if (!action.HasArgument("DesiredMute"))
    return Failed("reading DesiredMute", NPT_FAILURE);
  GetServices<UPnPRendererServices>()->setMuted(action.GetArgumentValue("DesiredMute") == "1");
  return NPT_SUCCESS;
}

// Serves the cover that GetMetadata published last. The path must match m_publishedThumb exactly,
// so an address from an earlier item stops working once the cover changes.
int CUPnPRenderer::ProcessHttpGetRequest(const PLT_HttpRequestContext& request,
                                         PLT_HttpResponse& response)
{
  if (request.path != "/thumb")
    return NoSuchItem;
  std::string field;
  bool found = false;
  size_t start = 0;
  // Walks the fields between "&" signs and takes the first that starts with "path=": "a=1&path=x"
  // gives "x". On the last field end is the query's size, so start goes one past it and the loop
  // ends.
  while (start <= request.query.size())
  {
    size_t end = request.query.find('&', start);
    if (end == std::string::npos)
      end = request.query.size();
    const std::string pair = request.query.substr(start, end - start);
    if (pair.rfind("path=", 0) == 0)
    {
      field = pair.substr(5);
      found = true;
      break;
    }
    start = end + 1;
  }
  if (!found || field.empty())
    return NoSuchItem;
  if (field.find("/..") != std::string::npos || field.find("\\..") != std::string::npos)
    return NPT_FAILURE;
  // Decoded once, undoing the one CURL::Encode in GetMetadata. Escapes inside a wrapped image path
  // survive this and are undone further down.
  const std::string path = CURL::Decode(field);
  {
    std::lock_guard lock(m_stateLock);
    // The empty check comes first so that no request can match while no cover is published.
    if (m_publishedThumb.empty() || path != m_publishedThumb)
      return NPT_FAILURE;
  }
  response.filePath = path;
  // A wrapped image path ("image://<escaped path>/") has its type inside.
  std::string named = path;
  if (named.rfind("image://", 0) == 0)
  {
    named = named.substr(8);
    if (!named.empty() && named.back() == '/')
      named.pop_back();
    named = CURL::Decode(named);
  }
  response.contentType = CMimeTypes::GetMimeType(PathUtils::GetExtension(named));
  return NPT_SUCCESS;
}
} // namespace UPNP
