/*
 * Owns the life of the UPnP kit in the program: one instance, made on first request, starts the
 * kit and then hosts a media server, a media renderer, a browsing client and a renderer controller
 * as they are switched on. Devices are built from stored settings and handed to the kit, and their
 * UUIDs are written back for the next start. Client and controller share one control point,
 * created by whichever starts first and removed with whichever stops last. Kit log records reach
 * the program's log through a static handler.
 */
#include "network/upnp/UPnP.h"

#include "compat/upnp/UPnPKit.h"
#include "core/Log.h"
#include "jobs/services/SysInfo.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "network/upnp/MediaBrowser.h"
#include "network/upnp/UPnPRendererHost.h"
#include "network/upnp/UPnPServices.h"
#include "network/upnp/UPnPSettings.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <atomic>
#include <thread>
#include <vector>

namespace UPNP
{
namespace
{
std::atomic<CUPnP*> g_instance{nullptr};

constexpr int UPnPLogComponent = 0x2000;
constexpr const char* MakerURL = "https://pemtar.example.org/";

// Kit levels fall into bands by their lower bound: 650 maps to LOGERROR, 400 to LOGNOTICE, and
// anything below 300 to LOGDEBUG.
int ProgramLevelOf(int kitLevel)
{
  if (kitLevel >= 700)
    return LOGFATAL;
  if (kitLevel >= 600)
    return LOGERROR;
  if (kitLevel >= 500)
    return LOGWARNING;
  if (kitLevel >= 400)
    return LOGNOTICE;
  if (kitLevel >= 300)
    return LOGINFO;
  return LOGDEBUG;
}

void Describe(PLT_DeviceHost& device, const std::string& description, const std::string& url)
{
  device.m_PresentationURL = url;
  device.m_ModelName = "Mivo";
  device.m_ModelNumber = CSysInfo::GetVersion();
  device.m_ModelDescription = description;
  device.m_Manufacturer = "Vrin Foundation";
  device.m_ManufacturerURL = MakerURL;
  device.m_ModelURL = MakerURL;
}
} // namespace

CUPnP* CUPnP::GetInstance()
{
  CUPnP* instance = g_instance.load();
  if (!instance)
  {
    instance = new CUPnP();
    g_instance.store(instance);
  }
  return instance;
}

bool CUPnP::IsInstantiated()
{
  return g_instance.load() != nullptr;
}

void CUPnP::ReleaseInstance(bool wait)
{
  // The pointer is cleared before destruction begins, so IsInstantiated already answers false
  // while the old instance is still shutting down.
  CUPnP* instance = g_instance.exchange(nullptr);
  if (!instance)
    return;
  if (wait)
  {
    delete instance;
    return;
  }
  // The cleaner: a later GetInstance builds a fresh instance meanwhile.
  std::thread([instance] {
    pthread_setname_np(pthread_self(), "UPnPCleaner");
    delete instance;
  }).detach();
}

void CUPnP::LogRecord(const NPT_LogRecord& record)
{
  const CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  if (!settings.extraLogEnabled || !(settings.extraLogLevels & UPnPLogComponent))
    return;
  CLog::Log(ProgramLevelOf(record.m_Level), "Platinum [%s]: %s", record.m_LoggerName.c_str(),
            record.m_Message.c_str());
}

std::string CUPnP::SettingsFile()
{
  return PathUtils::AddFileToFolder("special://masterprofile/", "upnpserver.xml");
}

CUPnP::CUPnP()
{
  // Logging is set up before PLT_UPnP is built, so that records from its construction can already
  // reach LogRecord. The handler is static and needs no instance.
  NPT_LogManager::Configure("plist:.level=FINE;.handlers=CustomHandler;");
  NPT_LogManager::SetCustomHandler(&CUPnP::LogRecord);
  m_UPnP = std::make_unique<PLT_UPnP>();

  if (auto network = NETWORK::GetNetwork())
  {
    if (auto iface = network->GetFirstConnectedInterface())
      m_IP = iface->GetCurrentIPAddress();
  }
  std::vector<std::string> addresses;
  // The kit's first address wins over that of the connected interface, which serves as a fallback;
  // localhost is used when neither gives one.
  if (PLT_UPnP::GetIPAddresses(addresses) == NPT_SUCCESS && !addresses.empty())
    m_IP = addresses.front();
  else if (m_IP.empty())
    m_IP = "localhost";

  m_UPnP->Start();
}

CUPnP::~CUPnP()
{
  // The renderer is closed and the kit stopped before anything is taken apart. The three Stop
  // calls still go through m_UPnP to remove their control point or device, so it must be reset
  // after them.
  if (m_rendererHolder)
    m_rendererHolder->Close();
  m_UPnP->Stop();
  StopClient();
  StopController();
  StopServer();
  m_UPnP.reset();
  m_rendererHolder.reset();
}

// Read when a device is created, so a device already running keeps the port that was set at that
// time.
std::string CUPnP::PresentationURL() const
{
  return "http://" + m_IP + ":" +
         std::to_string(CSettings::Get().GetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT)) + "/";
}

std::shared_ptr<PLT_DeviceHost> CUPnP::CreateServer(int port)
{
  const std::string uuid = CUPnPSettings::GetInstance().GetServerUUID();
  auto device = GetServices<UPnPServices>()->createServer(g_sysinfo.GetDeviceName(), uuid,
                                                          static_cast<unsigned int>(port));
  if (device)
    Describe(*device, "Mivo - Media Server", PresentationURL());
  return device;
}

std::shared_ptr<CUPnPRendererHost> CUPnP::CreateRenderer(int port)
{
  const std::string uuid = CUPnPSettings::GetInstance().GetRendererUUID();
  auto device = GetServices<UPnPServices>()->createRenderer(g_sysinfo.GetDeviceName(), uuid,
                                                            static_cast<unsigned int>(port));
  if (device)
    Describe(*device, "Mivo - Media Renderer", PresentationURL());
  return device;
}

bool CUPnP::StartServer()
{
  if (m_serverHolder)
    return false;
  CUPnPSettings& settings = CUPnPSettings::GetInstance();
  const std::string file = SettingsFile();
  // Loading must come before CreateServer, which takes the UUID from these settings.
  settings.Load(file);

  // A port that does not suit the kit (negative, too large) is not tried
  // again: the kit chooses one only after a configured port failed.
  const int configured = settings.GetServerPort();
  m_serverHolder = CreateServer(configured < 0 || configured > 65535 ? 0 : configured);
  if (!m_serverHolder)
    return false;
  int result = configured < 0 || configured > 65535 ? NPT_FAILURE
                                                    : m_UPnP->AddDevice(m_serverHolder);
  if (result != NPT_SUCCESS)
  {
    if (configured > 0)
      m_serverHolder = CreateServer(0);
    if (!m_serverHolder)
      return false;
    result = configured < 0 ? NPT_FAILURE : m_UPnP->AddDevice(m_serverHolder);
  }
  if (result == NPT_SUCCESS)
  {
    // The port is stored only where the setting is 0. If a configured 5000 fails and a port chosen
    // by the kit works, 5000 stays in the settings and is tried first at the next start.
    if (settings.GetServerPort() == 0)
      settings.SetServerPort(static_cast<int>(m_serverHolder->GetPort()));
    // A limit of zero or less becomes 200, and a positive one is raised to at least 30: 0 gives
    // 200, 10 gives 30, and 500 stays 500.
    int cap = 200;
    if (settings.GetMaximumReturnedItems() > 0)
      cap = std::max(30, settings.GetMaximumReturnedItems());
    settings.SetMaximumReturnedItems(cap);
  }
  // Taken from the device itself, so the identity it ended up with is the one the next start asks
  // for.
  settings.SetServerUUID(m_serverHolder->GetUUID());
  // A device that is not on the network is no start, whatever the save did.
  const bool saved = settings.Save(file);
  return result == NPT_SUCCESS && saved;
}

void CUPnP::StopServer()
{
  if (!m_serverHolder)
    return;
  m_UPnP->RemoveDevice(m_serverHolder);
  m_serverHolder.reset();
}

bool CUPnP::StartRenderer()
{
  if (m_rendererHolder)
    return false;
  CUPnPSettings& settings = CUPnPSettings::GetInstance();
  const std::string file = SettingsFile();
  settings.Load(file);

  const int configured = settings.GetRendererPort();
  const bool usable = configured >= 0 && configured <= 65535;
  m_rendererHolder = CreateRenderer(usable ? configured : 0);
  if (!m_rendererHolder)
    return false;
  // A port outside 0 to 65535 skips this attempt and goes on to a device built with port 0. A
  // configured 0 that fails is not tried a second time.
  int result = usable ? m_UPnP->AddDevice(m_rendererHolder) : NPT_FAILURE;
  if (result != NPT_SUCCESS && configured != 0)
  {
    m_rendererHolder = CreateRenderer(0);
    if (!m_rendererHolder)
      return false;
    result = m_UPnP->AddDevice(m_rendererHolder);
  }
  if (result == NPT_SUCCESS && settings.GetRendererPort() == 0)
    settings.SetRendererPort(static_cast<int>(m_rendererHolder->GetPort()));
  settings.SetRendererUUID(m_rendererHolder->GetUUID());
  const bool saved = settings.Save(file);
  return result == NPT_SUCCESS && saved;
}

void CUPnP::UpdateRendererState()
{
  // Never creates the instance: only a running renderer is updated.
  const CUPnP* instance = g_instance.load();
  if (!instance)
    return;
  // The local shared_ptr keeps the renderer alive through UpdateState even if the holder is reset
  // during the call.
  if (const std::shared_ptr<CUPnPRendererHost> renderer = instance->m_rendererHolder)
    renderer->UpdateState();
}

void CUPnP::StopRenderer()
{
  if (!m_rendererHolder)
    return;
  // Close comes while the device is still registered with the kit, and the holder is reset last
  // because RemoveDevice needs it.
  m_rendererHolder->Close();
  m_UPnP->RemoveDevice(m_rendererHolder);
  m_rendererHolder.reset();
}

// Does nothing when the control point exists, so StartClient and StartController can both call it
// without knowing about each other.
void CUPnP::CreateControlPoint()
{
  if (m_ctrlPointHolder)
    return;
  m_ctrlPointHolder = std::make_shared<PLT_CtrlPoint>();
  m_UPnP->AddCtrlPoint(m_ctrlPointHolder);
}

void CUPnP::DestroyControlPoint()
{
  if (!m_ctrlPointHolder)
    return;
  m_UPnP->RemoveCtrlPoint(m_ctrlPointHolder);
  m_ctrlPointHolder.reset();
}

void CUPnP::StartClient()
{
  if (m_mediaBrowser)
    return;
  CreateControlPoint();
  m_mediaBrowser = std::make_unique<CMediaBrowser>(m_ctrlPointHolder);
}

void CUPnP::StopClient()
{
  if (!m_mediaBrowser)
    return;
  // The browser goes first because its destructor still unregisters from the control point. With
  // the controller running, the control point stays, and StopController removes it later.
  m_mediaBrowser.reset();
  if (!m_mediaController)
    DestroyControlPoint();
}

void CUPnP::StartController()
{
  if (m_mediaController)
    return;
  CreateControlPoint();
  m_mediaController = std::make_unique<CMediaController>(m_ctrlPointHolder);
}

void CUPnP::StopController()
{
  if (!m_mediaController)
    return;
  m_mediaController.reset();
  if (!m_mediaBrowser)
    DestroyControlPoint();
}

} // namespace UPNP
