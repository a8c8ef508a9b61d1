#include "network/upnp/MediaBrowser.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/selection/PlayerCoreFactory.h"
#include "video/Bookmark.h"
#include "video/VideoInfoTag.h"

#include <future>
#include <pthread.h>

namespace UPNP
{
namespace
{
constexpr const char* ContentDirectory = "urn:schemas-upnp-org:service:ContentDirectory:1";

// Called from the refresh thread and from the device callbacks, so the message goes through
// SendThreadMessage instead of touching a window directly.
void NotifyPath(const std::string& path)
{
  CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdatePath);
  message.SetStringParam(path);
  CGUIWindowManager::GetInstance().SendThreadMessage(message);
}

// Two fields of a Browse answer.
struct Page
{
  int result = NPT_FAILURE;
  std::string didl;
  uint32_t returned = 0;
  uint32_t total = 0;
};
} // namespace

// The limit holds for one page, not for the whole listing: a container that arrives in ten pages
// can hold the caller for up to 200 seconds at this default.
std::chrono::milliseconds CMediaBrowser::s_browseTimeout{20000};

// The prefix ends at the colon before the version, so MediaServer:1 and MediaServer:4 both match.
bool IsMediaServer(const PLT_DeviceData& device)
{
  return TextUtils::StartsWith(device.type, "urn:schemas-upnp-org:device:MediaServer:");
}

bool IsMediaRenderer(const PLT_DeviceData& device)
{
  return TextUtils::StartsWith(device.type, "urn:schemas-upnp-org:device:MediaRenderer:");
}

CMediaBrowser::CMediaBrowser(std::shared_ptr<PLT_CtrlPoint> ctrlPoint)
    : m_ctrlPoint(std::move(ctrlPoint))
{
  // The worker starts in the body, when the lock, the condition and the pending set it uses are
  // already built.
  m_refresher = std::thread([this] { RunRefreshes(); });
  pthread_setname_np(m_refresher.native_handle(), "UPnPBrowser");
  // Listening begins before the known devices are walked, so a server reported between the two
  // steps still gets its subscription through OnDeviceAdded.
  m_ctrlPoint->AddListener(this);
  for (const PLT_DeviceDataReference& device : m_ctrlPoint->GetDevices())
  {
    if (IsMediaServer(*device))
      m_ctrlPoint->Subscribe(device->uuid, ContentDirectory, "ContainerUpdateIDs");
  }
}

CMediaBrowser::~CMediaBrowser()
{
  m_ctrlPoint->RemoveListener(this);
  {
    // The flag changes under the lock so that the worker cannot test it, find it false and then
    // miss the wake-up while going to sleep, which would leave join waiting. Paths still pending
    // are dropped.
    std::lock_guard lock(m_refreshLock);
    m_stopping = true;
  }
  m_refreshWake.notify_all();
  m_refresher.join();
}

std::vector<PLT_DeviceDataReference> CMediaBrowser::GetMediaServers() const
{
  std::vector<PLT_DeviceDataReference> servers;
  for (const PLT_DeviceDataReference& device : m_ctrlPoint->GetDevices())
  {
    if (IsMediaServer(*device))
      servers.push_back(device);
  }
  return servers;
}

PLT_DeviceDataReference CMediaBrowser::FindServer(const std::string& uuid) const
{
  PLT_DeviceDataReference device = m_ctrlPoint->FindDevice(uuid);
  return device && IsMediaServer(*device) ? device : nullptr;
}

bool CMediaBrowser::BrowseSync(const PLT_DeviceDataReference& server, const std::string& objectId,
                               bool metadata, PLT_MediaObjectListReference& objects)
{
  // The caller's list is replaced at once, so after a false return it holds the pages read so far
  // and not its earlier content.
  objects = std::make_shared<PLT_MediaObjectList>();
  uint32_t index = 0;
  for (;;)
  {
    // The callback shares ownership of the promise because it can run after this function has
    // given up on the page; a promise on the stack would be gone by then.
    auto answer = std::make_shared<std::promise<Page>>();
    std::future<Page> page = answer->get_future();
    const int sent = m_ctrlPoint->InvokeAction(
        server->uuid, ContentDirectory, "Browse",
        {{"ObjectID", objectId},
         {"BrowseFlag", metadata ? "BrowseMetadata" : "BrowseDirectChildren"},
         {"Filter", "*"},
         {"StartingIndex", std::to_string(index)},
         {"RequestedCount", "0"},
         {"SortCriteria", ""}},
        {"Result", "NumberReturned", "TotalMatches"},
        [answer](int result, const std::map<std::string, std::string>& outputs) {
          Page value;
          value.result = result;
          if (result == NPT_SUCCESS)
          {
            value.didl = outputs.at("Result");
            PLT_Didl::ParseUnsigned(outputs.at("NumberReturned"), value.returned);
            PLT_Didl::ParseUnsigned(outputs.at("TotalMatches"), value.total);
          }
          answer->set_value(std::move(value));
        });
    if (sent != NPT_SUCCESS)
      return false;
    if (page.wait_for(s_browseTimeout) != std::future_status::ready)
    {
      CLog::Log(LOGERROR, "UPNP: Browse of %s on %s timed out", objectId.c_str(),
                server->friendlyName.c_str());
      return false;
    }
    Page value = page.get();
    if (value.result != NPT_SUCCESS)
      return false;
    PLT_MediaObjectListReference part;
    // An empty Result counts as a page without objects, while text that does not parse fails the
    // whole browse.
    if (!value.didl.empty() && PLT_Didl::FromDidl(value.didl, part) != NPT_SUCCESS)
      return false;
    const size_t got = part ? part->size() : 0;
    if (part)
    {
      for (auto& object : *part)
        objects->push_back(std::move(object));
    }
    // The index advances by the objects parsed, not by NumberReturned. With a total of 250 and
    // pages of 100, requests start at 0, 100 and 200, and the third page brings the index to 250
    // and ends the loop. MaxObjects is tested after a page is added, so the list can exceed it.
    index += static_cast<uint32_t>(got);
    // Pages until the total, while the server hands out any; metadata is
    // one object.
    if (metadata || got == 0 || value.returned == 0 || index >= value.total ||
        objects->size() >= PLT_Didl::MaxObjects)
      break;
  }
  return true;
}

namespace
{
// The list of servers, also as a window holds it: its URL writes
// "upnp://" back as "upnp:///".
void NotifyServersChanged()
{
  NotifyPath("upnp://");
  NotifyPath(CURL("upnp://").Get());
}
} // namespace

void CMediaBrowser::OnDeviceAdded(const PLT_DeviceDataReference& device)
{
  if (!IsMediaServer(*device))
    return;
  m_ctrlPoint->Subscribe(device->uuid, ContentDirectory, "ContainerUpdateIDs");
  NotifyServersChanged();
}

void CMediaBrowser::OnDeviceRemoved(const PLT_DeviceDataReference& device)
{
  if (IsMediaServer(*device))
    NotifyServersChanged();
}

void CMediaBrowser::OnEventNotify(const PLT_DeviceDataReference& device, const std::string&,
                                  const std::string& variable, const std::string& value)
{
  if (variable != "ContainerUpdateIDs")
    return;
  // Pairs of container id and update id.
  const std::vector<std::string> fields = TextUtils::Split(value, ",");
  // Container ids sit at the even positions: "0,5,12,7" reports containers 0 and 12.
  for (size_t i = 0; i < fields.size(); i += 2)
    OnContainerChanged(device, fields[i]);
}

void CMediaBrowser::OnContainerChanged(const PLT_DeviceDataReference& device,
                                       const std::string& containerId)
{
  std::string path = "upnp://" + device->uuid + "/";
  if (containerId != "0")
  {
    std::string id = CURL::Encode(containerId);
    PathUtils::AddSlashAtEnd(id);
    path += id;
  }
  CLog::Log(LOGDEBUG, "UPNP: notfified container update %s", path.c_str());
  QueueRefresh(path);
}

void CMediaBrowser::QueueRefresh(const std::string& path)
{
  {
    std::lock_guard lock(m_refreshLock);
    // A path already waiting goes out once.
    m_pendingPaths.insert(path);
  }
  m_refreshWake.notify_all();
}

void CMediaBrowser::RunRefreshes()
{
  std::unique_lock lock(m_refreshLock);
  while (!m_stopping)
  {
    m_refreshWake.wait(lock, [this] { return m_stopping || !m_pendingPaths.empty(); });
    if (m_stopping)
      break;
    // Taking the whole set and unlocking lets QueueRefresh carry on while the windows are told.
    std::set<std::string> paths;
    paths.swap(m_pendingPaths);
    lock.unlock();
    for (const std::string& path : paths)
      NotifyPath(path);
    // The pause that follows ends early only for m_stopping, so new paths collect meanwhile. A
    // path that changes at 0, 100 and 200 ms goes out at once and then one more time, about 500 ms
    // later.
    lock.lock();
    // A server sending changes without pause is told to the windows at
    // this pace.
    m_refreshWake.wait_for(lock, RefreshInterval, [this] { return m_stopping; });
  }
}

bool CMediaBrowser::MarkWatched(const CFileItem& item, bool watched)
{
  if (watched)
  {
    // SaveFileState reads the address from original_listitem_url, so the property is set on a copy
    // and the caller's item stays as it is. Passing a default bookmark also writes the resume
    // point back when it differs from that bookmark's time.
    CFileItem copy(item);
    copy.SetProperty("original_listitem_url", item.GetPath());
    return SaveFileState(copy, CBookmark(), true);
  }
  return InvokeUpdateObject(item.GetPath(), "<upnp:playCount>1</upnp:playCount>",
                            "<upnp:playCount>0</upnp:playCount>");
}

// Both strings are comma-separated lists whose entries pair up by position, as UpdateObject
// requires. Going from 120 to 300 seconds with updatePlayCount set puts position 120 and count 0
// in current, and position 300 and count 1 in next.
bool CMediaBrowser::SaveFileState(const CFileItem& item, const CBookmark& bookmark,
                                  bool updatePlayCount)
{
  const std::string path = item.GetProperty("original_listitem_url").asString();
  if (!item.HasVideoInfoTag() || path.empty())
    return false;
  const CVideoInfoTag& tag = *item.GetVideoInfoTag();
  std::string current;
  std::string next;
  if (tag.GetResumePoint().timeInSeconds != bookmark.timeInSeconds)
  {
    CLog::Log(LOGDEBUG, "UPNP: Updating resume point for item %s", path.c_str());
    const long was = static_cast<long>(tag.GetResumePoint().timeInSeconds);
    const long now = bookmark.timeInSeconds < 0 ? 0 : static_cast<long>(bookmark.timeInSeconds);
    current = "<upnp:lastPlaybackPosition>" + std::to_string(was) + "</upnp:lastPlaybackPosition>";
    next = "<upnp:lastPlaybackPosition>" + std::to_string(now) + "</upnp:lastPlaybackPosition>";
  }
  if (updatePlayCount)
  {
    CLog::Log(LOGDEBUG, "UPNP: Marking video item %s as watched", path.c_str());
    if (!current.empty())
      current += ",";
    if (!next.empty())
      next += ",";
    current += "<upnp:playCount>0</upnp:playCount>";
    next += "<upnp:playCount>1</upnp:playCount>";
  }
  return InvokeUpdateObject(path, current, next);
}

// The host part of the path names the server and the file part the object. An unknown server fails
// without a request. No callback is passed, so true reflects what InvokeAction returned and not a
// later answer from the server.
bool CMediaBrowser::InvokeUpdateObject(const std::string& path, const std::string& currentValue,
                                       const std::string& newValue)
{
  CLog::Log(LOGDEBUG, "UPNP: attempting to invoke UpdateObject for %s", path.c_str());
  const CURL url(path);
  const PLT_DeviceDataReference server = FindServer(url.GetHostName());
  int result = NPT_FAILURE;
  if (server)
  {
    std::string objectId = url.GetFileName();
    result = m_ctrlPoint->InvokeAction(
        server->uuid, ContentDirectory, "UpdateObject",
        {{"ObjectID", objectId}, {"CurrentTagValue", currentValue}, {"NewTagValue", newValue}}, {},
        nullptr);
    if (result != NPT_SUCCESS)
      NPT_LogManager::Log("vrin.upnp", NPT_LOG_LEVEL_SEVERE,
                          "NPT_CHECK failed, result=" + std::to_string(result) +
                              " (NPT_FAILURE) [CreateAction]");
  }
  if (result != NPT_SUCCESS)
  {
    CLog::Log(LOGINFO, "UPNP: invoking UpdateObject failed");
    return false;
  }
  CLog::Log(LOGDEBUG, "UPNP: invoked UpdateObject successfully");
  return true;
}

CMediaController::CMediaController(std::shared_ptr<PLT_CtrlPoint> ctrlPoint)
    : m_ctrlPoint(std::move(ctrlPoint))
{
  m_ctrlPoint->AddListener(this);
  // Renderers found earlier are replayed through OnDeviceAdded, which inside a constructor
  // resolves to this class's own override.
  for (const PLT_DeviceDataReference& device : m_ctrlPoint->GetDevices())
    OnDeviceAdded(device);
}

CMediaController::~CMediaController()
{
  m_ctrlPoint->RemoveListener(this);
  std::lock_guard lock(m_lock);
  for (const std::string& uuid : m_registered)
    CPlayerCoreFactory::GetInstance().OnPlayerRemoved(uuid);
  m_registered.clear();
}

std::vector<PLT_DeviceDataReference> CMediaController::GetRenderers() const
{
  std::vector<PLT_DeviceDataReference> renderers;
  for (const PLT_DeviceDataReference& device : m_ctrlPoint->GetDevices())
  {
    if (IsMediaRenderer(*device))
      renderers.push_back(device);
  }
  return renderers;
}

void CMediaController::OnDeviceAdded(const PLT_DeviceDataReference& device)
{
  if (IsMediaRenderer(*device))
    OnRendererAdded(device);
}

void CMediaController::OnDeviceRemoved(const PLT_DeviceDataReference& device)
{
  if (IsMediaRenderer(*device))
    OnRendererRemoved(device);
}

// An empty UUID is refused because the UUID is the key in both the player factory and
// m_registered. The set keeps one entry even when a renderer is reported twice.
bool CMediaController::OnRendererAdded(const PLT_DeviceDataReference& device)
{
  if (device->uuid.empty())
    return false;
  CPlayerCoreFactory::GetInstance().OnPlayerDiscovered(device->uuid, device->friendlyName);
  std::lock_guard lock(m_lock);
  m_registered.insert(device->uuid);
  return true;
}

void CMediaController::OnRendererRemoved(const PLT_DeviceDataReference& device)
{
  if (device->uuid.empty())
    return;
  CPlayerCoreFactory::GetInstance().OnPlayerRemoved(device->uuid);
  std::lock_guard lock(m_lock);
  m_registered.erase(device->uuid);
}
} // namespace UPNP
