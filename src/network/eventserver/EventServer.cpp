#include "network/eventserver/EventServer.h"

#include "commands/Builtins.h"
#include "commands/CallerRule.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIAudioManager.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/manager/InputManagerServices.h"
#include "jobs/services/SysInfo.h"
#include "network/Socket.h"
#include "network/services/NetworkServicesServices.h"
#include "settings/Settings.h"

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

using namespace EVENTCLIENT;
using namespace EVENTPACKET;

namespace EVENTSERVER
{
namespace
{
constexpr const char* ZeroconfId = "servers.eventserver";
constexpr int ListenTimeoutMs = 1000;
} // namespace

CEventServer& CEventServer::GetInstance()
{
  static CEventServer server;
  return server;
}

CEventServer::CEventServer() : CThread("EventServer")
{
  m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CEventServer::~CEventServer()
{
  StopThread(true);
  if (m_wake >= 0)
    close(m_wake);
}

void CEventServer::StopThread(bool wait)
{
  m_bStop = true;
  if (m_wake >= 0)
  {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof(one));
  }
  CThread::StopThread(wait);
}

void CEventServer::StartServer()
{
  CScopedLock lock(m_lock);
  // A thread that is alive but not bound yet retries on its own.
  if (m_running || WaitForThreadExit(0) == false)
    return;
  m_port = CSettings::Get().GetInt(CSettings::SETTING_SERVICES_ESPORT);
  m_maxClients = CSettings::Get().GetInt(CSettings::SETTING_SERVICES_ESMAXCLIENTS);
  if (m_maxClients < 0)
  {
    CLog::Log(LOGERROR, "ES: Invalid maximum number of clients specified %d", m_maxClients);
    m_maxClients = 20;
  }
  Create(false);
}

void CEventServer::StopServer(bool wait)
{
  GetServices<NetworkServicesServices>()->removeService(ZeroconfId);
  StopThread(wait);
}

int CEventServer::GetNumberOfClients()
{
  CScopedLock lock(m_lock);
  return static_cast<int>(m_clients.size());
}

void CEventServer::RefreshSettings()
{
  CScopedLock lock(m_lock);
  m_refreshSettings = true;
}

void CEventServer::Process()
{
  while (!m_bStop)
  {
    ListenLoop();
    if (m_bStop)
      break;
    Sleep(1000);
  }
}

void CEventServer::ListenLoop()
{
  const bool all = CSettings::Get().GetBool(CSettings::SETTING_SERVICES_ESALLINTERFACES);
  const char* address = all ? "0.0.0.0" : "127.0.0.1";
  CLog::Log(LOGNOTICE, "ES: Starting UDP Event server on %s:%d", address, m_port);
  ReleaseResources();

  m_socket = std::make_unique<SOCKETS::CPosixUDPSocket>();
  m_buffer.assign(CEventPacket::MaxDatagram, 0);
  int range = CSettings::Get().GetInt(CSettings::SETTING_SERVICES_ESPORTRANGE);
  if (range < 1 || range > 100)
  {
    CLog::Log(LOGERROR, "ES: Invalid port range specified %d, defaulting to 10", range);
    range = 10;
  }
  if (!m_socket->Bind(SOCKETS::CAddress(address), m_port, range))
  {
    CLog::Log(LOGERROR, "ES: Could not listen on port %d", m_port);
    return;
  }
  GetServices<NetworkServicesServices>()->publishService(ZeroconfId, "_vrin-events._udp",
                                                         g_sysinfo.GetDeviceName(), m_port, {});

  // A stop asked for before this start is not this one's.
  uint64_t stale = 0;
  while (m_wake >= 0 && read(m_wake, &stale, sizeof(stale)) > 0)
  {}
  m_running = true;
  while (!m_bStop)
  {
    bool clients = false;
    {
      CScopedLock lock(m_lock);
      clients = !m_clients.empty();
    }
    // Only a client can fall silent: without one nothing is due.
    pollfd waits[2] = {{m_socket->GetSocket(), POLLIN, 0}, {m_wake, POLLIN, 0}};
    const int ready = poll(waits, m_wake >= 0 ? 2 : 1,
                           clients || m_wake < 0 ? ListenTimeoutMs : -1);
    if (ready < 0 && errno != EINTR)
    {
      CLog::Log(LOGERROR, "ES: Exception caught while listening for socket");
      break;
    }
    if (m_bStop)
      break;
    if (ready > 0 && (waits[0].revents & POLLIN) != 0)
    {
      SOCKETS::CAddress sender;
      const int length = m_socket->Read(sender, static_cast<int>(m_buffer.size()), m_buffer.data());
      if (length >= 0)
        HandleDatagram(sender.saddr, m_buffer.data(), length);
      else if (m_socket->LastReadTruncated())
        CLog::Log(LOGDEBUG, "ES: Received invalid packet");
    }
    ExpireClients();
  }
  CLog::Log(LOGNOTICE, "ES: UDP Event server stopped");
  m_running = false;
  ReleaseResources();
}

void CEventServer::HandleDatagram(const sockaddr_in& sender, const uint8_t* data, int length)
{
  CEventPacket packet;
  if (length < 0 || !packet.Parse(static_cast<size_t>(length), data))
  {
    CLog::Log(LOGDEBUG, "ES: Received invalid packet");
    return;
  }
  const uint32_t key = packet.ClientToken() != 0 ? packet.ClientToken()
                                                 : ntohl(sender.sin_addr.s_addr);

  CScopedLock lock(m_lock);
  auto client = m_clients.find(key);
  if (client == m_clients.end())
  {
    if (m_clients.size() >= static_cast<unsigned int>(m_maxClients))
    {
      CLog::Log(LOGWARNING, "ES: Cannot accept any more clients, maximum client count reached");
      return;
    }
    client = m_clients.emplace(key, std::make_unique<CEventClient>(sender)).first;
  }
  client->second->AddPacket(packet);
  // The main loop may sleep for long with nothing to draw; what the packet
  // brought (a button, the pointer, an action) is taken on its next pass.
  VrinThreads::CMainLoopWake::Wake();
}

void CEventServer::ExpireClients()
{
  CScopedLock lock(m_lock);
  const int64_t now = EventClock::Seconds();
  for (auto it = m_clients.begin(); it != m_clients.end();)
  {
    if (now - it->second->LastContact() > SilentSeconds)
    {
      CLog::Log(LOGNOTICE, "ES: Client %s from %s timed out", it->second->Name().c_str(),
                it->second->Address().c_str());
      it = m_clients.erase(it);
      continue;
    }
    if (m_refreshSettings)
      it->second->ReloadRepeatDelays();
    ++it;
  }
  m_refreshSettings = false;
}

bool CEventServer::RunPendingAction()
{
  QueuedAction action;
  {
    CScopedLock lock(m_lock);
    bool found = false;
    for (auto& [key, client] : m_clients)
    {
      if (client->TakeAction(action))
      {
        found = true;
        break;
      }
    }
    if (!found)
      return false;
  }
  int id = ActionBuiltinFunction;
  if (action.type != ActionBuiltin)
    CButtonTranslator::TranslateActionString(action.text, id);
  // A command runs for the remote that sent it, whichever way it came.
  if (id == ActionBuiltinFunction)
  {
    CBuiltins::GetInstance().Execute(action.text,
                                     CCaller{CallerDoor::EventServer, false, action.client});
    return true;
  }
  const CAction built(id, 1.0f, 0.0f, action.text);
  CGUIAudioManager::GetInstance().PlayActionSound(built);
  GetServices<InputManagerServices>()->onAction(built);
  return true;
}

uint32_t CEventServer::TakeButton(std::string& joystickName, bool& isAxis, float& amount)
{
  CScopedLock lock(m_lock);
  for (auto& [key, client] : m_clients)
  {
    const uint32_t code = client->TakeButton(joystickName, isAxis, amount);
    if (code != 0)
      return code;
  }
  return 0;
}

bool CEventServer::TakeMousePosition(float& x, float& y)
{
  CScopedLock lock(m_lock);
  const CGraphicContext& graphics = CGraphicContext::GetInstance();
  for (auto& [key, client] : m_clients)
  {
    if (client->TakeMousePosition(x, y, graphics.GetWidth(), graphics.GetHeight()))
      return true;
  }
  return false;
}

void CEventServer::ReleaseResources()
{
  if (m_socket)
    m_socket->Close();
  m_socket.reset();
  m_buffer.clear();
  CScopedLock lock(m_lock);
  m_clients.clear();
}

} // namespace EVENTSERVER
