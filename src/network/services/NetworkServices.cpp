/*
 * Starts and stops the program's network servers as the network comes and goes and as settings
 * change. NetworkMessage drives all of them through Start and Stop, while OnSettingChanging starts
 * or stops single ones and can refuse a change. Apart from the web server and the RSS manager, the
 * servers are reached through the slots of NetworkServicesServices. The web server and the
 * JSON-RPC server, the two "doors", are taken down on a worker thread that ChangeDoor feeds,
 * because their connections may be waiting for the thread that asks. m_changeLock guards the
 * requests to that worker, and m_webServerLock keeps web server starts and stops apart.
 */
#include "network/services/NetworkServices.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "core/Log.h"
#include "core/Observer.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/LocalizeStrings.h"
#include "jobs/services/RssManager.h"
#include "jobs/services/SysInfo.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "network/services/NetworkServicesServices.h"
#include "network/web/HTTPImageHandler.h"
#include "network/web/HTTPImageTransformationHandler.h"
#include "network/web/HTTPJsonRpcHandler.h"
#include "network/web/HTTPPythonHandler.h"
#include "network/web/HTTPVfsHandler.h"
#include "network/web/HTTPWebinterfaceHandler.h"
#include "network/web/WebServer.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <map>
#include <string>
#include <utility>

using namespace MIVO::MESSAGING;

namespace
{
// The question before the web server goes on without a password.
constexpr int WebServerWithoutPassword = 39760;

// An interface need not be connected to count; it is enough that the list has an entry.
bool HasNetworkInterface()
{
  const auto network = NETWORK::GetNetwork();
  return network != nullptr && !network->GetInterfaceList().empty();
}

bool Setting(const char* id)
{
  return CSettings::Get().GetBool(id);
}

std::string Text(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

// Only queues the notification. It is called from the worker in ChangeDoor as well as from Start,
// with the failed server's name as caption over one shared text.
void WarningToast(uint32_t caption)
{
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Warning, Text(caption), Text(33100),
                                        5000, true, 1000);
}

// The message comes once the change is refused and undone. Shown inside
// the change, its wait would hold a client's answer and run the main loop
// from within the change, where more changes (this one's undo among them)
// would come in.
bool Refuse(int heading, int text)
{
  // The ids are captured by value, since the work runs after this function has returned.
  AppMessage message(AppMsgCallback);
  message.work = [heading, text] {
    CGUIDialogOK::ShowAndGetInput(CVariant(heading), CVariant(text));
  };
  CAppMessenger::Get().PostMsg(message);
  // The constant false lets callers refuse in one expression, as in "return StartZeroconf() ||
  // Refuse(...)".
  return false;
}

std::string DeviceName()
{
  return g_sysinfo.GetDeviceName();
}
} // namespace

// Created on first use, which also registers the web handlers. C++ makes this initialisation safe
// against two threads arriving together.
CNetworkServices& CNetworkServices::GetInstance()
{
  static CNetworkServices services;
  return services;
}

// The component list gets a plain pointer; the static object stays the owner.
void CNetworkServices::AddToComponents(SettingsComponents& components)
{
  components.networkServices = &GetInstance();
}

CNetworkServices::CNetworkServices()
    : m_webserver(std::make_unique<CWebServer>()),
      m_httpImageTransformationHandler(std::make_unique<CHTTPImageTransformationHandler>()),
      m_httpJsonRpcHandler(std::make_unique<CHTTPJsonRpcHandler>()),
      m_httpPythonHandler(std::make_unique<CHTTPPythonHandler>()),
      m_httpImageHandler(std::make_unique<CHTTPImageHandler>()),
      m_httpVfsHandler(std::make_unique<CHTTPVfsHandler>()),
      m_httpWebinterfaceAddonsHandler(std::make_unique<CHTTPWebinterfaceAddonsHandler>()),
      m_httpWebinterfaceHandler(std::make_unique<CHTTPWebinterfaceHandler>())
{
  // Registration goes to the CWebServer class, not to m_webserver, and passes bare pointers.
  // Destroying the server object therefore does not end it, and the destructor has to take each
  // handler back while it still exists.
  CWebServer::RegisterRequestHandler(m_httpImageTransformationHandler.get());
  CWebServer::RegisterRequestHandler(m_httpJsonRpcHandler.get());
  CWebServer::RegisterRequestHandler(m_httpPythonHandler.get());
  CWebServer::RegisterRequestHandler(m_httpImageHandler.get());
  CWebServer::RegisterRequestHandler(m_httpVfsHandler.get());
  CWebServer::RegisterRequestHandler(m_httpWebinterfaceAddonsHandler.get());
  CWebServer::RegisterRequestHandler(m_httpWebinterfaceHandler.get());
}

CNetworkServices::~CNetworkServices()
{
  // The worker goes first: it uses this object and could start the web server again after the stop
  // below.
  JoinDoorChanges();
  // The connection threads use the handlers going below.
  if (m_webserver->IsStarted())
    m_webserver->Stop();
  // Before the members are destroyed, or the class would be left with pointers to dead handlers.
  CWebServer::UnregisterRequestHandler(m_httpImageTransformationHandler.get());
  CWebServer::UnregisterRequestHandler(m_httpJsonRpcHandler.get());
  CWebServer::UnregisterRequestHandler(m_httpPythonHandler.get());
  CWebServer::UnregisterRequestHandler(m_httpImageHandler.get());
  CWebServer::UnregisterRequestHandler(m_httpVfsHandler.get());
  CWebServer::UnregisterRequestHandler(m_httpWebinterfaceAddonsHandler.get());
  CWebServer::UnregisterRequestHandler(m_httpWebinterfaceHandler.get());
}

void CNetworkServices::NetworkMessage(int message)
{
  CNetworkServices& services = GetInstance();
  if (message == CNetwork::ServicesUp)
  {
    CLog::Log(LOGDEBUG, "%s - Starting network services", "CNetwork::NetworkMessage");
    services.Start();
    return;
  }
  // Messages other than the two for services up and down are ignored.
  if (message != CNetwork::ServicesDown)
    return;
  CLog::Log(LOGDEBUG, "%s - Signaling network services to stop", "CNetwork::NetworkMessage");
  // Stopping goes in two passes. The servers are first told to stop without waiting, so they can
  // wind down side by side; Stop(true) then waits for them and takes down the rest.
  const auto slots = GetServices<NetworkServicesServices>();
  if (slots->isEventServerRunning())
  {
    CLog::Log(LOGNOTICE, "ES: Stopping event server");
    slots->stopEventServer(false);
  }
  services.StopJSONRPCServer(false);
  services.StopAirPlayServer(false);
  if (services.IsAirTunesServerRunning())
    slots->stopAirTunesServer(false);
  CLog::Log(LOGDEBUG, "%s - Waiting for network services to stop", "CNetwork::NetworkMessage");
  services.Stop(true);
}

// Returning false refuses the change. The undo of a refused or declined change comes through here
// again with the old value, so a branch must be able to accept that too. The start methods look
// the settings up themselves and rely on the proposed value being in place already.
bool CNetworkServices::OnSettingChanging(const CSetting* setting)
{
  if (setting == nullptr)
    return false;
  const std::string& id = setting->GetId();
  // False for settings that are not boolean; the type is checked before the cast.
  const bool on = setting->GetType() == SettingTypeBool &&
                  static_cast<const CSettingBool*>(setting)->GetValue();

  if (id == CSettings::SETTING_SERVICES_WEBSERVER ||
      id == CSettings::SETTING_SERVICES_WEBSERVERPORT)
  {
    // Without a password anyone on the network may control the program:
    // switching the server on asks first. A "no" keeps it off.
    if (id == CSettings::SETTING_SERVICES_WEBSERVER && on && !IsWebServerRunning() &&
        CSettings::Get().GetString(CSettings::SETTING_SERVICES_WEBSERVERPASSWORD).empty() &&
        HELPERS::ShowYesNoDialogText(CVariant(39337), CVariant(WebServerWithoutPassword)) !=
            HELPERS::DialogResponse::YES)
      return false;
    // A server that runs, or is being changed, may be answering the very
    // request that asks for this.
    if (IsWebServerRunning() || DoorChanging(WebDoor))
    {
      // One call serves for on, off and a new port: the worker stops the server and starts it
      // again only if the setting is on by then. The change is accepted before the outcome is
      // known, so a failed start shows up as a toast instead of a refusal.
      ChangeDoor(WebDoor, true);
      return true;
    }
    // With the server switched off, a new port is just accepted; it is used at the next start.
    if (Setting(CSettings::SETTING_SERVICES_WEBSERVER) && !StartWebServer())
      return Refuse(33101, 33100);
    return true;
  }
  if (id == CSettings::SETTING_SERVICES_ESPORT)
  {
    const int port = static_cast<const CSettingInt*>(setting)->GetValue();
    if (port < 1 || port > 65535)
      return false;
    // Waits for the old server to end: StartEventServer leaves a running one alone, which would
    // keep the former port.
    if (!StopEventServer(true, false))
      return false;
    if (!StartEventServer())
      return Refuse(33102, 33100);
    return true;
  }
  if (id == CSettings::SETTING_SERVICES_ZEROCONF)
  {
    if (on)
      return StartZeroconf() || Refuse(34300, 34301);
    // Nothing to stop: so also the undo of a refused start, which must not
    // be refused in turn.
    if (!IsZeroconfRunning())
      return true;
    // Both receivers depend on being announced, so zeroconf cannot go while either runs.
    if (IsAirPlayServerRunning() || IsAirTunesServerRunning())
      return Refuse(1259, 34303);
    return StopZeroconf();
  }
  if (id == CSettings::SETTING_SERVICES_AIRPLAY)
  {
    if (!on)
    {
      // Both results are taken before they are combined; joined directly with &&, a failed first
      // stop would skip the second.
      const bool tunes = StopAirTunesServer(true);
      const bool play = StopAirPlayServer(true);
      return tunes && play;
    }
    if (!Setting(CSettings::SETTING_SERVICES_ZEROCONF))
      return Refuse(1273, 34302);
    // Senders find a receiver only by its announcement: with zeroconf on
    // but unable to run (no daemon), AirPlay is refused as zeroconf is.
    if (!StartZeroconf())
      return Refuse(34300, 34301);
    if (!StartAirTunesServer())
      return Refuse(1274, 33100);
    // Counts as success when video support is off, so AirPlay can be switched on for audio alone.
    if (!StartAirPlayServer())
      return Refuse(1273, 33100);
    return true;
  }
  if (id == CSettings::SETTING_SERVICES_AIRPLAYVIDEOSUPPORT)
  {
    // Only the video receiver stops; the audio one keeps running.
    if (!on)
      return StopAirPlayServer(true);
    if (!StartAirPlayServer())
      return Refuse(1273, 33100);
    return true;
  }
  if (id == CSettings::SETTING_SERVICES_AIRPLAYPASSWORD ||
      id == CSettings::SETTING_SERVICES_USEAIRPLAYPASSWORD)
  {
    if (!Setting(CSettings::SETTING_SERVICES_AIRPLAY))
      return false;
    // Both values are handed over together, whichever of the two settings changed.
    if (!GetServices<NetworkServicesServices>()->setAirPlayCredentials(
            Setting(CSettings::SETTING_SERVICES_USEAIRPLAYPASSWORD),
            CSettings::Get().GetString(CSettings::SETTING_SERVICES_AIRPLAYPASSWORD)))
      return false;
    // The audio receiver takes its password as it starts: restarted, it
    // asks senders for the new one at once rather than after the next start.
    if (IsAirTunesServerRunning())
    {
      // Waits for the stop, because StartAirTunesServer does nothing while the old receiver still
      // runs.
      StopAirTunesServer(true);
      StartAirTunesServer();
    }
    return true;
  }
  if (id == CSettings::SETTING_SERVICES_UPNPSERVER)
  {
    if (!on)
      return StopUPnPServer();
    if (!StartUPnPServer())
      return false;
    // Client and controller are restarted once the server is up. Their results are not looked at:
    // only the server decides whether the change stands.
    StopUPnPClient();
    StopUPnPController();
    StartUPnPClient();
    StartUPnPController();
    return true;
  }
  if (id == CSettings::SETTING_SERVICES_UPNPRENDERER)
    return on ? StartUPnPRenderer() : StopUPnPRenderer();
  if (id == CSettings::SETTING_SERVICES_UPNPCONTROLLER)
  {
    // Stopped in both cases, so switching on gives a fresh controller.
    StopUPnPController();
    return on ? StartUPnPController() : true;
  }
  if (id == CSettings::SETTING_SERVICES_ESENABLED)
  {
    // This one setting governs the event server and the JSON-RPC server together.
    if (on)
    {
      if (!StartEventServer())
        return Refuse(33102, 33100);
      if (!StartJSONRPCServer())
        return Refuse(33103, 33100);
      return true;
    }
    // The user may decline while clients are connected. That refuses the change before the
    // JSON-RPC server is touched, so both stay up.
    if (!StopEventServer(true, true))
      return false;
    return StopJSONRPCServer(false);
  }
  if (id == CSettings::SETTING_SERVICES_ESALLINTERFACES)
  {
    // With nothing listening the new value is simply kept for the next start.
    if (!Setting(CSettings::SETTING_SERVICES_ESENABLED))
      return true;
    // The undo of a change the user declined proposes what the server
    // still listens on: there is nothing to ask again, nor to restart.
    if (IsEventServerRunning() && on == m_eventServerOnAll)
      return true;
    // The address is chosen as the server starts, so a change needs a full stop and start, with
    // the user's consent if clients are connected.
    if (!StopEventServer(true, true))
      return false;
    if (!StartEventServer())
      return Refuse(33102, 33100);
    // A running door keeps the address it bound until it is bound again,
    // on the door's own thread: its readers may be answering requests that
    // wait for this one.
    if (IsJSONRPCServerRunning() || DoorChanging(JsonRpcDoor))
    {
      ChangeDoor(JsonRpcDoor, true);
      return true;
    }
    if (!StartJSONRPCServer())
      return Refuse(33103, 33100);
    return true;
  }
  if (id == CSettings::SETTING_SERVICES_ESINITIALDELAY ||
      id == CSettings::SETTING_SERVICES_ESCONTINUOUSDELAY)
  {
    if (Setting(CSettings::SETTING_SERVICES_ESENABLED))
      return RefreshEventServer();
    return true;
  }
  return true;
}

// Runs once a change stands, so it can no longer refuse; it only passes the consequences on.
void CNetworkServices::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  const std::string& id = setting->GetId();
  if (id == CSettings::SETTING_SERVICES_WEBSERVERUSERNAME ||
      id == CSettings::SETTING_SERVICES_WEBSERVERPASSWORD)
  {
    // Name and password go over as a pair, read afresh, so a change of one does not lose the
    // other. The server is not restarted for it.
    m_webserver->SetCredentials(
        CSettings::Get().GetString(CSettings::SETTING_SERVICES_WEBSERVERUSERNAME),
        CSettings::Get().GetString(CSettings::SETTING_SERVICES_WEBSERVERPASSWORD));
    return;
  }
  if (id == CSettings::SETTING_SMB_WINSSERVER || id == CSettings::SETTING_SMB_WORKGROUP)
  {
    if (HELPERS::ShowYesNoDialogText(CVariant(14038), CVariant(14039)) ==
        HELPERS::DialogResponse::YES)
    {
      // Saved before the restart is asked for, so that the new values are there when the program
      // comes up again.
      CSettings::Get().Save();
      CAppMessenger::Get().PostMsg(AppMsgRestartApplication);
    }
  }
}

bool CNetworkServices::OnSettingUpdate(CSetting*& setting, const char* /*oldSettingId*/,
                                       const TiXmlNode* /*oldSettingNode*/)
{
  if (setting == nullptr)
    return false;
  const std::string& id = setting->GetId();
  // The setting itself is not altered, only judged: the name "vrin" with a password set gives
  // true, the same name without one gives false.
  if (id == CSettings::SETTING_SERVICES_WEBSERVERUSERNAME)
  {
    const auto* name = static_cast<const CSettingString*>(setting);
    return name->GetValue() == "vrin" &&
           !CSettings::Get().GetString(CSettings::SETTING_SERVICES_WEBSERVERPASSWORD).empty();
  }
  if (id == CSettings::SETTING_SERVICES_WEBSERVERPORT)
    return Setting(CSettings::SETTING_SERVICES_WEBSERVER);
  return false;
}

void CNetworkServices::Start()
{
  // Comes first because servers started below announce themselves through it.
  StartZeroconf();
  // A stop still under way (the network went down a moment ago) starts it
  // again once done, as its next round.
  if (Setting(CSettings::SETTING_SERVICES_WEBSERVER))
  {
    if (DoorChanging(WebDoor))
      ChangeDoor(WebDoor, true);
    else if (!StartWebServer())
      WarningToast(33101);
  }
  // These starts return false also when they are merely switched off or not built in, so their
  // results cannot tell a failure and no warning is shown.
  StartUPnPClient();
  StartUPnPServer();
  StartUPnPController();
  StartUPnPRenderer();
  // A server this build does not have is not started, and not reported
  // as failing each time.
  const auto slots = GetServices<NetworkServicesServices>();
  if (Setting(CSettings::SETTING_SERVICES_ESENABLED) && slots->startEventServer.IsFilled() &&
      !StartEventServer())
    WarningToast(33102);
  if (Setting(CSettings::SETTING_SERVICES_ESENABLED) && slots->startJsonRpcServer.IsFilled() &&
      !StartJSONRPCServer())
    WarningToast(33103);
  // The results are left aside here as well: a receiver that is switched off also reports false.
  StartAirTunesServer();
  StartAirPlayServer();
  StartRss();
}

// Without wait this only signals the event, JSON-RPC and AirPlay servers. With wait, UPnP,
// zeroconf, the web server and RSS go down too.
void CNetworkServices::Stop(bool wait)
{
  const auto slots = GetServices<NetworkServicesServices>();
  if (wait)
  {
    slots->releaseUPnP(true);
    if (IsZeroconfRunning())
    {
      CLog::Log(LOGNOTICE, "stopping zeroconf publishing");
      slots->stopZeroconf();
    }
    // Never here: a request being answered may wait for this thread.
    ChangeDoor(WebDoor, false);
    StopRss();
  }
  // No question to the user here: the network is going, whether clients are connected or not.
  StopEventServer(wait, false);
  StopJSONRPCServer(wait);
  StopAirPlayServer(wait);
  if (IsAirTunesServerRunning())
    slots->stopAirTunesServer(wait);
  // At the program's end nothing waits for the main thread any more, and
  // the servers go before what their handlers use.
  if (wait && VrinCore::IsApplicationStopping())
    JoinDoorChanges();
}

void CNetworkServices::ChangeDoor(Door door, bool start)
{
  // The latest request for a door wins. A stop followed by a start, both before the worker looks,
  // becomes a single round that stops and then starts.
  std::lock_guard<std::mutex> lock(m_changeLock);
  m_changeAsked[door] = true;
  m_changeStarts[door] = start;
  // The running worker finds the request in its next round. It gives up only under this same lock
  // and only with no request left, so none is lost.
  if (m_changeRunning)
    return;
  // A finished worker still has to be joined, as assigning to a joinable std::thread ends the
  // program. Joining under the lock cannot hang: with m_changeRunning false, the old worker has no
  // further need of it.
  if (m_change.joinable())
    m_change.join();
  m_changeRunning = true;
  // Uses this object throughout, which is why the destructor joins it first.
  m_change = std::thread([this] {
    for (;;)
    {
      bool starts[Doors] = {};
      {
        std::lock_guard<std::mutex> round(m_changeLock);
        bool any = false;
        for (int d = 0; d < Doors; ++d)
        {
          // Moves the request from asked to in work. A request that arrives during the work sets
          // the flag again and so gets a round of its own.
          m_changing[d] = std::exchange(m_changeAsked[d], false);
          starts[d] = m_changeStarts[d];
          any = any || m_changing[d];
        }
        if (!any)
        {
          // Cleared under the lock that found nothing asked. Released in between, a new request
          // could see a worker running that is about to leave.
          m_changeRunning = false;
          return;
        }
      }
      // Read without the lock, which is fine on this thread: nobody else writes m_changing.
      if (m_changing[WebDoor])
      {
        StopWebServer();
        // The setting is read now rather than when the change was asked for, since it may have
        // been switched off since. StartWebServer would then return false and cause a needless
        // warning.
        if (starts[WebDoor] && Setting(CSettings::SETTING_SERVICES_WEBSERVER) && !StartWebServer())
          WarningToast(33101);
      }
      if (m_changing[JsonRpcDoor])
      {
        // With wait the server object goes too, one stopped before included:
        // a start would wait for its readers here.
        const auto slots = GetServices<NetworkServicesServices>();
        slots->stopJsonRpcServer(true);
        slots->removeService("servers.jsonrpc-tcp");
        // Must be StartJsonRpcNow: StartJSONRPCServer would see this door as still changing and
        // ask for another round, which would stop the server and ask again without end.
        if (starts[JsonRpcDoor] && Setting(CSettings::SETTING_SERVICES_ESENABLED) &&
            !StartJsonRpcNow())
          WarningToast(33103);
      }
    }
  });
}

bool CNetworkServices::DoorChanging(Door door)
{
  std::lock_guard<std::mutex> lock(m_changeLock);
  // True from the request until its round is done, so there is no gap between the two in which a
  // caller would turn to the server itself.
  return m_changeAsked[door] || (m_changeRunning && m_changing[door]);
}

void CNetworkServices::JoinDoorChanges()
{
  // The thread is moved out under the lock but joined without it, because the worker needs the
  // lock to finish its rounds. A second call finds nothing to join. The worker itself must not
  // call this.
  std::thread change;
  {
    std::lock_guard<std::mutex> lock(m_changeLock);
    change = std::move(m_change);
  }
  if (change.joinable())
    change.join();
}

bool CNetworkServices::StartWebServer()
{
  // A switched-off server also gives false, so callers that report failures check the setting
  // first.
  if (!HasNetworkInterface() || !Setting(CSettings::SETTING_SERVICES_WEBSERVER))
    return false;
  // The main thread and the worker may both get here; the check for a running server and the start
  // must not be split by the other.
  std::lock_guard<std::mutex> lock(m_webServerLock);
  const int port = CSettings::Get().GetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT);
  if (port < 1 || port > 65535)
  {
    CLog::Log(LOGERROR, "Cannot start Web Server on port %i", port);
    return false;
  }
  // A running server keeps its old port and still counts as success, so a new port needs a stop
  // first.
  if (IsWebServerRunning())
    return true;
  if (!m_webserver->Start(
          port, CSettings::Get().GetString(CSettings::SETTING_SERVICES_WEBSERVERUSERNAME),
          CSettings::Get().GetString(CSettings::SETTING_SERVICES_WEBSERVERPASSWORD)))
    return false;
  m_webServerPort = port;
  const auto slots = GetServices<NetworkServicesServices>();
  // Announced only after the start succeeded. Two names go out for one port: the web pages and
  // JSON-RPC over HTTP.
  slots->publishService("servers.webserver", "_http._tcp", DeviceName(), port, {});
  slots->publishService("servers.jsonrpc-http", "_vrin-jsonrpc-h._tcp", DeviceName(), port, {});
  return true;
}

bool CNetworkServices::IsWebServerRunning() const
{
  // Takes no lock: StartWebServer and StopWebServer call this while holding m_webServerLock, and a
  // std::mutex cannot be locked twice by one thread.
  return m_webserver->IsStarted();
}

bool CNetworkServices::StopWebServer()
{
  std::lock_guard<std::mutex> lock(m_webServerLock);
  if (!IsWebServerRunning())
    return true;
  // After a failed stop the port and the announcements stay, as the server may still be serving.
  if (!m_webserver->Stop() || IsWebServerRunning())
  {
    CLog::Log(LOGWARNING, "Webserver: Failed to stop.");
    return false;
  }
  m_webServerPort = 0;
  const auto slots = GetServices<NetworkServicesServices>();
  slots->removeService("servers.webserver");
  slots->removeService("servers.jsonrpc-http");
  return true;
}

bool CNetworkServices::StartAirPlayServer()
{
  // Success, not failure: without video support there is nothing to start, and switching AirPlay
  // on must not be refused for it.
  if (!Setting(CSettings::SETTING_SERVICES_AIRPLAYVIDEOSUPPORT))
    return true;
  if (!HasNetworkInterface() || !Setting(CSettings::SETTING_SERVICES_AIRPLAY))
    return false;
  if (IsAirPlayServerRunning())
    return true;
  const int port = CAdvancedSettings::GetInstance().airPlayPort;
  if (!GetServices<NetworkServicesServices>()->startAirPlayServer(
          port, Setting(CSettings::SETTING_SERVICES_USEAIRPLAYPASSWORD),
          CSettings::Get().GetString(CSettings::SETTING_SERVICES_AIRPLAYPASSWORD)))
    return false;

  // Stands in where no interface is connected; otherwise the first connected interface gives its
  // hardware address.
  std::string deviceId = "FF:FF:FF:FF:FF:F2";
  if (const auto network = NETWORK::GetNetwork())
  {
    if (const auto connected = network->GetFirstConnectedInterface())
      deviceId = connected->GetMacAddress();
  }
  const std::map<std::string, std::string> txt = {
      {"deviceid", deviceId}, {"model", "Vrin,1"}, {"srcvers", "101.28"}, {"features", "0x20F7"}};
  // Published after the start, so that senders do not find a receiver that is not there.
  GetServices<NetworkServicesServices>()->publishService("servers.airplay", "_airplay._tcp",
                                                         DeviceName(), port, txt);
  return true;
}

bool CNetworkServices::IsAirPlayServerRunning()
{
  return GetServices<NetworkServicesServices>()->isAirPlayServerRunning();
}

bool CNetworkServices::StopAirPlayServer(bool wait)
{
  if (!IsAirPlayServerRunning())
    return true;
  const auto slots = GetServices<NetworkServicesServices>();
  // The announcement is withdrawn only here, so stopping through the slot directly would leave it
  // standing.
  slots->stopAirPlayServer(wait);
  slots->removeService("servers.airplay");
  return true;
}

bool CNetworkServices::StartAirTunesServer()
{
  if (!HasNetworkInterface() || !Setting(CSettings::SETTING_SERVICES_AIRPLAY))
    return false;
  // A running receiver is left as it is, with the password it started with.
  if (IsAirTunesServerRunning())
    return true;
  if (!GetServices<NetworkServicesServices>()->startAirTunesServer(
          CAdvancedSettings::GetInstance().airTunesPort,
          Setting(CSettings::SETTING_SERVICES_USEAIRPLAYPASSWORD),
          CSettings::Get().GetString(CSettings::SETTING_SERVICES_AIRPLAYPASSWORD)))
  {
    CLog::Log(LOGERROR, "Failed to start AirTunes Server");
    return false;
  }
  return true;
}

bool CNetworkServices::IsAirTunesServerRunning()
{
  return GetServices<NetworkServicesServices>()->isAirTunesServerRunning();
}

bool CNetworkServices::StopAirTunesServer(bool wait)
{
  if (IsAirTunesServerRunning())
    GetServices<NetworkServicesServices>()->stopAirTunesServer(wait);
  return true;
}

// True means running or queued: while the door is changing, the start is merely asked for and its
// failure is reported later by the worker.
bool CNetworkServices::StartJSONRPCServer()
{
  if (!Setting(CSettings::SETTING_SERVICES_ESENABLED))
    return false;
  // A stop under way goes first: the start is its next round. Asked before
  // the server itself, which answers only once that stop is done.
  if (DoorChanging(JsonRpcDoor))
  {
    ChangeDoor(JsonRpcDoor, true);
    return true;
  }
  if (IsJSONRPCServerRunning())
    return true;
  return StartJsonRpcNow();
}

// The start itself, without a look at the door or at a running server. Its callers see to both:
// the worker has just stopped the old server, and StartJSONRPCServer has checked.
bool CNetworkServices::StartJsonRpcNow()
{
  const auto port = static_cast<int>(CAdvancedSettings::GetInstance().jsonTcpPort);
  const auto slots = GetServices<NetworkServicesServices>();
  if (!slots->startJsonRpcServer(port, Setting(CSettings::SETTING_SERVICES_ESALLINTERFACES)))
    return false;
  // The port comes from the advanced settings and is not checked here; the server is announced
  // only once it has started.
  slots->publishService("servers.jsonrpc-tcp", "_vrin-jsonrpc._tcp", DeviceName(), port, {});
  return true;
}

bool CNetworkServices::IsJSONRPCServerRunning()
{
  return GetServices<NetworkServicesServices>()->isJsonRpcServerRunning();
}

bool CNetworkServices::StopJSONRPCServer(bool /*wait*/)
{
  // Never on the caller's thread: its readers may be answering requests
  // that wait for the main thread. A stopped server is taken away there too.
  ChangeDoor(JsonRpcDoor, false);
  // Returns before the server has stopped. Until then DoorChanging tells that the door is still
  // busy.
  return true;
}

bool CNetworkServices::StartEventServer()
{
  const auto slots = GetServices<NetworkServicesServices>();
  // A build without the event server gives false as well, which is why Start checks the slot
  // before it warns.
  if (!Setting(CSettings::SETTING_SERVICES_ESENABLED) || !slots->startEventServer.IsFilled())
    return false;
  if (IsEventServerRunning())
    return true;
  const bool onAll = Setting(CSettings::SETTING_SERVICES_ESALLINTERFACES);
  if (!slots->startEventServer())
  {
    CLog::Log(LOGERROR, "ES: Out of memory");
    return false;
  }
  // Remembers what the running server was started with, and only if it did start.
  // OnSettingChanging compares this with a proposed value to recognise an undo.
  m_eventServerOnAll = onAll;
  return true;
}

bool CNetworkServices::IsEventServerRunning()
{
  return GetServices<NetworkServicesServices>()->isEventServerRunning();
}

// With promptuser, false means the user kept the server running. Nothing is asked when no client
// is connected.
bool CNetworkServices::StopEventServer(bool wait, bool promptuser)
{
  if (!IsEventServerRunning())
    return true;
  const auto slots = GetServices<NetworkServicesServices>();
  if (promptuser)
  {
    // Any reply but yes, a dismissed dialog included, keeps the server.
    if (slots->eventServerClients() > 0 &&
        HELPERS::ShowYesNoDialogText(CVariant(13140), CVariant(13141), CVariant(), CVariant(),
                                     10000) != HELPERS::DialogResponse::YES)
    {
      CLog::Log(LOGNOTICE, "ES: Not stopping event server");
      return false;
    }
    CLog::Log(LOGNOTICE, "ES: Stopping event server with confirmation");
    // A confirmed stop is waited for even if the caller did not ask, so that a start right after
    // it does not meet the old server.
    wait = true;
  }
  else if (!wait)
  {
    CLog::Log(LOGNOTICE, "ES: Stopping event server");
  }
  slots->stopEventServer(wait);
  return true;
}

bool CNetworkServices::RefreshEventServer()
{
  // Also false when the server is enabled but not running, and OnSettingChanging then refuses the
  // new delay.
  if (!Setting(CSettings::SETTING_SERVICES_ESENABLED) || !IsEventServerRunning())
    return false;
  GetServices<NetworkServicesServices>()->refreshEventServer();
  return true;
}

// The client has no setting of its own; it starts wherever UPnP is built in.
bool CNetworkServices::StartUPnPClient()
{
  if (!GetServices<NetworkServicesServices>()->startUPnP.IsFilled())
    return false;
  CLog::Log(LOGNOTICE, "starting upnp client");
  return GetServices<NetworkServicesServices>()->startUPnP(UPnPClient);
}

bool CNetworkServices::StopUPnPClient()
{
  const auto slots = GetServices<NetworkServicesServices>();
  if (slots->isUPnPRunning(UPnPClient))
  {
    CLog::Log(LOGNOTICE, "stopping upnp client");
    slots->stopUPnP(UPnPClient);
  }
  return true;
}

bool CNetworkServices::StartUPnPController()
{
  // Needs two settings: with the controller on but the UPnP server off, it does not start.
  if (!Setting(CSettings::SETTING_SERVICES_UPNPCONTROLLER) ||
      !Setting(CSettings::SETTING_SERVICES_UPNPSERVER) ||
      !GetServices<NetworkServicesServices>()->startUPnP.IsFilled())
    return false;
  CLog::Log(LOGNOTICE, "starting upnp controller");
  return GetServices<NetworkServicesServices>()->startUPnP(UPnPController);
}

bool CNetworkServices::IsUPnPControllerRunning()
{
  return GetServices<NetworkServicesServices>()->isUPnPRunning(UPnPController);
}

bool CNetworkServices::StopUPnPController()
{
  if (IsUPnPControllerRunning())
  {
    CLog::Log(LOGNOTICE, "stopping upnp controller");
    GetServices<NetworkServicesServices>()->stopUPnP(UPnPController);
  }
  return true;
}

bool CNetworkServices::StartUPnPRenderer()
{
  if (!Setting(CSettings::SETTING_SERVICES_UPNPRENDERER) ||
      !GetServices<NetworkServicesServices>()->startUPnP.IsFilled())
    return false;
  CLog::Log(LOGNOTICE, "starting upnp renderer");
  return GetServices<NetworkServicesServices>()->startUPnP(UPnPRenderer);
}

bool CNetworkServices::StopUPnPRenderer()
{
  // Unlike the client and controller, this does not ask whether the renderer runs; it only makes
  // sure that the build can stop one.
  if (!GetServices<NetworkServicesServices>()->stopUPnP.IsFilled())
    return true;
  CLog::Log(LOGNOTICE, "stopping upnp renderer");
  GetServices<NetworkServicesServices>()->stopUPnP(UPnPRenderer);
  return true;
}

bool CNetworkServices::StartUPnPServer()
{
  if (!Setting(CSettings::SETTING_SERVICES_UPNPSERVER) ||
      !GetServices<NetworkServicesServices>()->startUPnP.IsFilled())
    return false;
  CLog::Log(LOGNOTICE, "starting upnp server");
  return GetServices<NetworkServicesServices>()->startUPnP(UPnPServer);
}

bool CNetworkServices::StopUPnPServer()
{
  // The controller goes first, as it is only started where the server is switched on.
  StopUPnPController();
  if (!GetServices<NetworkServicesServices>()->stopUPnP.IsFilled())
    return true;
  CLog::Log(LOGNOTICE, "stopping upnp server");
  GetServices<NetworkServicesServices>()->stopUPnP(UPnPServer);
  return true;
}

bool CNetworkServices::StartRss()
{
  CRssManager& rss = CRssManager::GetInstance();
  // Checked first so that a repeated Start of the services does not start the manager twice.
  if (!rss.IsActive())
    rss.Start();
  return true;
}

bool CNetworkServices::StopRss()
{
  CRssManager& rss = CRssManager::GetInstance();
  if (rss.IsActive())
    rss.Stop();
  return true;
}

bool CNetworkServices::StartZeroconf()
{
  // False when switched off or not built in. OnSettingChanging turns that into a refusal, both for
  // zeroconf itself and for AirPlay, which relies on it.
  if (!Setting(CSettings::SETTING_SERVICES_ZEROCONF) ||
      !GetServices<NetworkServicesServices>()->startZeroconf.IsFilled())
    return false;
  if (IsZeroconfRunning())
    return true;
  CLog::Log(LOGNOTICE, "starting zeroconf publishing");
  return GetServices<NetworkServicesServices>()->startZeroconf();
}

bool CNetworkServices::IsZeroconfRunning()
{
  return GetServices<NetworkServicesServices>()->isZeroconfStarted();
}

bool CNetworkServices::StopZeroconf()
{
  // Calling this with nothing running is fine and reports success.
  if (IsZeroconfRunning())
  {
    CLog::Log(LOGNOTICE, "stopping zeroconf publishing");
    GetServices<NetworkServicesServices>()->stopZeroconf();
  }
  return true;
}
