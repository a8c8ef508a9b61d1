#pragma once

// A server that stopped answering while its kernel still takes connections:
// a socket on 127.0.0.1 that listens and never accepts. It closes after
// hold, or with the object, so that a client still waiting gets an answer.

#include "testsupport/LoopbackListener.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsupport
{

class CStalledServer
{
public:
  explicit CStalledServer(std::chrono::milliseconds hold)
  {
    m_socket = ListenOnLoopback(m_port);
    m_closer = std::thread([this, hold] {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait_for(lock, hold, [this] { return m_done; });
      close(m_socket);
    });
  }
  ~CStalledServer()
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_wake.notify_one();
    m_closer.join();
  }

  CStalledServer(const CStalledServer&) = delete;
  CStalledServer& operator=(const CStalledServer&) = delete;

  // "http://127.0.0.1:PORT/".
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
  int m_socket = -1;
  int m_port = 0;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_done = false;
  std::thread m_closer;
};

} // namespace testsupport
