#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Thread.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Client of the IR receiver service on this machine: a thread connects and
// registers; after that the GUI thread polls the socket once per frame in
// Update and turns remote events into a pending button code.
class CRemoteControl : public CThread
{
public:
  static constexpr uint16_t DefaultPort = 24000;
  // Larger frames are not ours to read: the connection is dropped.
  static constexpr uint32_t MaxFrameLength = 64 * 1024;

  CRemoteControl();
  ~CRemoteControl() override;

  // Starts the connect thread unless connected, connecting or trying.
  void Initialize();
  // Ends the retry wait at once, joins the thread and closes.
  void Disconnect();
  // GUI thread, once per frame: handles at most one complete frame.
  void Update();
  void Close();

  // The pending button code, cleared by reading; 0 when none.
  uint16_t TakeButton();
  bool IsInitialized() const;
  // Whether Update has a socket to read: the GUI thread must then not sleep
  // long between frames.
  bool HasSocket() const;

  // Tries after the first: this many a short pause apart, then these a
  // long pause apart.
  static constexpr int FastRetries = 3;
  static constexpr int SlowRetries = 5;

  // The service's port and the pauses between attempts (tests shorten them).
  void SetPort(uint16_t port) { m_port = port; }
  void SetRetryIntervalMs(unsigned milliseconds) { m_retryMs = milliseconds; }
  void SetSlowRetryIntervalMs(unsigned milliseconds) { m_slowRetryMs = milliseconds; }
  // The attempts of the current or last connect thread.
  int Attempts() const { return m_attempts; }

protected:
  void Process() override;

private:
  struct Message
  {
    uint32_t type = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> data;
  };

  bool Connect(bool verbose);
  bool SendPacket(int socket, uint32_t type, uint32_t flags);
  bool WriteN(int socket, const uint8_t* buffer, size_t size);
  // Takes what the socket holds; false when the connection ended.
  bool Receive(int socket);
  bool ReadPacket(int socket, Message& message);
  void HandleRemoteEvent(const Message& message);
  void CloseLocked();

  uint16_t m_port = DefaultPort;
  unsigned m_retryMs = 5000;
  unsigned m_slowRetryMs = 60000;
  std::atomic<int> m_attempts{0};

  // The connect thread hands its socket and the connecting state over under
  // this lock; everything else runs on the GUI thread.
  mutable CCriticalSection m_lock;
  int m_socket = -1;
  bool m_connecting = false;
  bool m_initialized = false;

  uint16_t m_button = 0;
  // Bytes of a frame not yet complete, kept across Update calls.
  std::vector<uint8_t> m_received;
  CEvent m_wake;
};
