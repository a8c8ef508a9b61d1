#pragma once

#include "settings/lib/ISettingCallback.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class CHTTPImageHandler;
class CHTTPImageTransformationHandler;
class CHTTPJsonRpcHandler;
class CHTTPPythonHandler;
class CHTTPVfsHandler;
class CHTTPWebinterfaceAddonsHandler;
class CHTTPWebinterfaceHandler;
class CWebServer;
struct SettingsComponents;

// Brings the network servers up and down as the "services." settings say,
// and refuses a setting change that a server cannot follow, telling the
// user. Owns the web server and its handlers; the other servers are reached
// through NetworkServicesServices. No lock of its own: each server guards
// itself. Start, Stop and the callbacks run on the caller's thread.
class CNetworkServices : public ISettingCallback
{
public:
  enum UPnPRole
  {
    UPnPClient = 0,
    UPnPController = 1,
    UPnPRenderer = 2,
    UPnPServer = 3,
  };

  static CNetworkServices& GetInstance();
  static void AddToComponents(SettingsComponents& components);

  // The network messages (ServicesUp 0, ServicesDown 1); others are ignored.
  static void NetworkMessage(int message);

  CNetworkServices(const CNetworkServices&) = delete;
  CNetworkServices& operator=(const CNetworkServices&) = delete;
  ~CNetworkServices() override;

  bool OnSettingChanging(const CSetting* setting) override;
  void OnSettingChanged(const CSetting* setting) override;
  bool OnSettingUpdate(CSetting*& setting, const char* oldSettingId,
                       const TiXmlNode* oldSettingNode) override;

  void Start();
  void Stop(bool wait);

  bool StartWebServer();
  bool IsWebServerRunning() const;
  bool StopWebServer();

  bool StartAirPlayServer();
  bool IsAirPlayServerRunning();
  bool StopAirPlayServer(bool wait);
  bool StartAirTunesServer();
  bool IsAirTunesServerRunning();
  bool StopAirTunesServer(bool wait);

  bool StartJSONRPCServer();
  bool IsJSONRPCServerRunning();
  bool StopJSONRPCServer(bool wait);

  bool StartEventServer();
  bool IsEventServerRunning();
  bool StopEventServer(bool wait, bool promptuser);
  bool RefreshEventServer();

  bool StartUPnPClient();
  bool StopUPnPClient();
  bool StartUPnPController();
  bool IsUPnPControllerRunning();
  bool StopUPnPController();
  bool StartUPnPRenderer();
  bool StopUPnPRenderer();
  bool StartUPnPServer();
  bool StopUPnPServer();

  bool StartRss();
  bool StopRss();

  bool StartZeroconf();
  bool IsZeroconfRunning();
  bool StopZeroconf();

  // The port the web server runs on; 0 when it does not.
  int WebServerPort() const { return m_webServerPort; }

private:
  CNetworkServices();

  // The servers whose stop waits for the requests being answered, any of
  // which may wait for the main thread (the one that changed a setting
  // does): their stops and restarts go on a thread of their own.
  enum Door
  {
    WebDoor,
    JsonRpcDoor,
    Doors,
  };
  // Stops the door's server and, with start, starts it again as the
  // settings say, on that thread. A change under way takes the latest wish
  // on its next round.
  void ChangeDoor(Door door, bool start);
  // A change of the door is asked for or under way.
  bool DoorChanging(Door door);
  void JoinDoorChanges();
  bool StartJsonRpcNow();

  std::unique_ptr<CWebServer> m_webserver;
  std::unique_ptr<CHTTPImageTransformationHandler> m_httpImageTransformationHandler;
  std::unique_ptr<CHTTPJsonRpcHandler> m_httpJsonRpcHandler;
  std::unique_ptr<CHTTPPythonHandler> m_httpPythonHandler;
  std::unique_ptr<CHTTPImageHandler> m_httpImageHandler;
  std::unique_ptr<CHTTPVfsHandler> m_httpVfsHandler;
  std::unique_ptr<CHTTPWebinterfaceAddonsHandler> m_httpWebinterfaceAddonsHandler;
  std::unique_ptr<CHTTPWebinterfaceHandler> m_httpWebinterfaceHandler;
  std::atomic<int> m_webServerPort{0};
  // Whether the running event server listens on every interface: it reads
  // the setting as it starts.
  std::atomic<bool> m_eventServerOnAll{false};
  // Start and stop of the web server, from the main thread or the changes.
  std::mutex m_webServerLock;
  std::mutex m_changeLock;
  std::thread m_change;
  bool m_changeRunning = false;
  // Per door: a change is asked for, whether it starts the server again,
  // and whether the round under way changes it.
  bool m_changeAsked[Doors] = {};
  bool m_changeStarts[Doors] = {};
  bool m_changing[Doors] = {};
};
