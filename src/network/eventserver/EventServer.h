#pragma once

#include "core/CriticalSection.h"
#include "core/Thread.h"
#include "network/eventserver/EventClient.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SOCKETS
{
class CUDPSocket;
}

namespace EVENTSERVER
{

// The UDP remote-control server: its thread reads datagrams, files them
// with the client that sent them, carries out complete messages and drops
// clients that fall silent. The input manager polls it on the main thread.
class CEventServer : public CThread
{
public:
  static constexpr int SilentSeconds = 60;

  static CEventServer& GetInstance();
  ~CEventServer() override;

  void StartServer();
  void StopServer(bool wait);
  // Ends the thread's wait for a datagram at once.
  void StopThread(bool wait = true) override;
  bool IsListening() const { return m_running; }
  int GetNumberOfClients();
  void RefreshSettings();

  // Carries out the next queued action of the first client that has one.
  bool RunPendingAction();
  uint32_t TakeButton(std::string& joystickName, bool& isAxis, float& amount);
  bool TakeMousePosition(float& x, float& y);

  // One datagram as the thread hands it over, carried out before the next
  // is read; tests call it directly.
  void HandleDatagram(const sockaddr_in& sender, const uint8_t* data, int length);
  void ExpireClients();

protected:
  void Process() override;

private:
  CEventServer();
  void ListenLoop();
  void ReleaseResources();

  std::map<uint32_t, std::unique_ptr<EVENTCLIENT::CEventClient>> m_clients;
  std::unique_ptr<SOCKETS::CUDPSocket> m_socket;
  int m_port = 0;
  int m_maxClients = 20;
  std::vector<uint8_t> m_buffer;
  std::atomic<bool> m_running{false};
  CCriticalSection m_lock;
  bool m_refreshSettings = false;
  // Readable once a stop is asked for: with no client to expire the thread
  // waits for a datagram or the stop, never for a time.
  int m_wake = -1;
};

} // namespace EVENTSERVER
