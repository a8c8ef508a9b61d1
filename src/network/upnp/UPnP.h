#pragma once

// The process-wide UPnP service: the kit's context, the media server and
// renderer devices, the control point the client (media browser) and the
// controller share, the address the devices advertise. Start and stop come
// from one thread at a time (the network services); the kit calls back on
// its own thread.

#include <memory>
#include <string>

class PLT_UPnP;
class PLT_CtrlPoint;
class PLT_DeviceHost;
struct NPT_LogRecord;

namespace UPNP
{
class CMediaBrowser;
class CMediaController;
class CUPnPRendererHost;

class CUPnP
{
public:
  static CUPnP* GetInstance();
  static bool IsInstantiated();
  // With wait the instance is destroyed here, else on a thread of its own.
  static void ReleaseInstance(bool wait);

  bool StartServer();
  void StopServer();
  bool StartRenderer();
  void StopRenderer();
  // The running renderer's state from what plays; the main thread's slow pass.
  static void UpdateRendererState();
  void StartClient();
  void StopClient();
  bool IsClientStarted() const { return m_mediaBrowser != nullptr; }
  void StartController();
  void StopController();
  bool IsControllerStarted() const { return m_mediaController != nullptr; }

  bool IsServerStarted() const { return m_serverHolder != nullptr; }
  PLT_DeviceHost* GetServer() const { return m_serverHolder.get(); }
  bool IsRendererStarted() const { return m_rendererHolder != nullptr; }
  bool HasControlPoint() const { return m_ctrlPointHolder != nullptr; }
  const std::string& GetIPAddress() const { return m_IP; }
  CMediaBrowser* GetMediaBrowser() const { return m_mediaBrowser.get(); }
  CMediaController* GetMediaController() const { return m_mediaController.get(); }

  // The kit's records in the program's log (only with the UPnP component on).
  static void LogRecord(const NPT_LogRecord& record);
  // The file upnpserver.xml is kept in.
  static std::string SettingsFile();

  ~CUPnP();

private:
  CUPnP();
  CUPnP(const CUPnP&) = delete;
  CUPnP& operator=(const CUPnP&) = delete;

  void CreateControlPoint();
  void DestroyControlPoint();
  std::shared_ptr<PLT_DeviceHost> CreateServer(int port);
  std::shared_ptr<CUPnPRendererHost> CreateRenderer(int port);
  std::string PresentationURL() const;

  std::unique_ptr<CMediaBrowser> m_mediaBrowser;
  std::unique_ptr<CMediaController> m_mediaController;
  std::string m_IP;
  std::unique_ptr<PLT_UPnP> m_UPnP;
  std::shared_ptr<PLT_DeviceHost> m_serverHolder;
  std::shared_ptr<CUPnPRendererHost> m_rendererHolder;
  std::shared_ptr<PLT_CtrlPoint> m_ctrlPointHolder;
};

// The client and the controller: MediaBrowser.h.
} // namespace UPNP
