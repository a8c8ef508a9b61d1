#pragma once

// The client of other media servers on the shared control point: the
// servers found, synchronous browsing for the upnp:// folders, windows
// told when servers come and go or announce changed containers, and
// watched state and resume points written back with UpdateObject.

#include "compat/upnp/Didl.h"
#include "compat/upnp/UPnPKit.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CBookmark;
class CFileItem;

namespace UPNP
{
class CMediaBrowser : public PLT_CtrlPointListener
{
public:
  explicit CMediaBrowser(std::shared_ptr<PLT_CtrlPoint> ctrlPoint);
  ~CMediaBrowser() override;
  CMediaBrowser(const CMediaBrowser&) = delete;
  CMediaBrowser& operator=(const CMediaBrowser&) = delete;

  const std::shared_ptr<PLT_CtrlPoint>& GetCtrlPoint() const { return m_ctrlPoint; }

  // The media servers the control point knows, in UUID order.
  std::vector<PLT_DeviceDataReference> GetMediaServers() const;
  PLT_DeviceDataReference FindServer(const std::string& uuid) const;
  // The object's children (or its metadata), every page; false when the
  // server fails, goes or does not answer a page within the time-out.
  bool BrowseSync(const PLT_DeviceDataReference& server, const std::string& objectId, bool metadata,
                  PLT_MediaObjectListReference& objects);

  bool MarkWatched(const CFileItem& item, bool watched);
  bool SaveFileState(const CFileItem& item, const CBookmark& bookmark, bool updatePlayCount);
  bool InvokeUpdateObject(const std::string& path, const std::string& currentValue,
                          const std::string& newValue);

  // How long one Browse page may take.
  static std::chrono::milliseconds s_browseTimeout;
  // Changes of one path within this time are told once.
  static constexpr std::chrono::milliseconds RefreshInterval{500};

  void OnDeviceAdded(const PLT_DeviceDataReference& device) override;
  void OnDeviceRemoved(const PLT_DeviceDataReference& device) override;
  void OnEventNotify(const PLT_DeviceDataReference& device, const std::string& serviceType,
                     const std::string& variable, const std::string& value) override;
  // One changed container of a server.
  void OnContainerChanged(const PLT_DeviceDataReference& device, const std::string& containerId);

private:
  void QueueRefresh(const std::string& path);
  void RunRefreshes();

  std::shared_ptr<PLT_CtrlPoint> m_ctrlPoint;
  std::mutex m_refreshLock;
  std::condition_variable m_refreshWake;
  std::set<std::string> m_pendingPaths;
  bool m_stopping = false;
  std::thread m_refresher;
};

// The client of other media renderers: each one found is a player of the
// player selection while it is on the network.
class CMediaController : public PLT_CtrlPointListener
{
public:
  explicit CMediaController(std::shared_ptr<PLT_CtrlPoint> ctrlPoint);
  ~CMediaController() override;
  CMediaController(const CMediaController&) = delete;
  CMediaController& operator=(const CMediaController&) = delete;

  const std::shared_ptr<PLT_CtrlPoint>& GetCtrlPoint() const { return m_ctrlPoint; }
  std::vector<PLT_DeviceDataReference> GetRenderers() const;

  void OnDeviceAdded(const PLT_DeviceDataReference& device) override;
  void OnDeviceRemoved(const PLT_DeviceDataReference& device) override;

private:
  bool OnRendererAdded(const PLT_DeviceDataReference& device);
  void OnRendererRemoved(const PLT_DeviceDataReference& device);

  std::shared_ptr<PLT_CtrlPoint> m_ctrlPoint;
  mutable std::mutex m_lock;
  std::set<std::string> m_registered;
};

bool IsMediaServer(const PLT_DeviceData& device);
bool IsMediaRenderer(const PLT_DeviceData& device);
} // namespace UPNP
