#pragma once

// A stand-in for the web pinyin service on 127.0.0.1 and a free port, for
// the tests of the coding table and of the keyboard that drives it.

#include "testsupport/LoopbackListener.h"

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport
{

// The pinyin service's stand-in: answers each GET with what the handler
// gives for its target ("" closes the connection without an answer). A
// handler may hold its answer until the test opens the gate.
class CFakePinyinService
{
public:
  using Handler = std::function<std::string(const std::string& target)>;

  explicit CFakePinyinService(Handler handler) : m_handler(std::move(handler))
  {
    m_socket = ListenOnLoopback(m_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~CFakePinyinService()
  {
    m_stop = true;
    OpenGate();
    m_thread.join();
    close(m_socket);
  }

  std::string Url() const
  {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/py?input={code}&from={start}&to={end}";
  }
  std::vector<std::string> Targets()
  {
    std::lock_guard lock(m_lock);
    return m_targets;
  }
  void CloseGate()
  {
    std::lock_guard lock(m_lock);
    m_gateOpen = false;
  }
  void OpenGate()
  {
    std::lock_guard lock(m_lock);
    m_gateOpen = true;
    m_gate.notify_all();
  }
  // True once a request waits at the closed gate.
  bool Waiting()
  {
    std::lock_guard lock(m_lock);
    return m_waiting;
  }
  bool Answered()
  {
    std::lock_guard lock(m_lock);
    return m_answered;
  }

private:
  void Serve()
  {
    while (!m_stop)
    {
      pollfd poller{m_socket, POLLIN, 0};
      if (poll(&poller, 1, 20) <= 0)
        continue;
      const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0)
        continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos)
      {
        const ssize_t count = recv(client, buffer, sizeof(buffer), 0);
        if (count <= 0)
          break;
        request.append(buffer, static_cast<size_t>(count));
      }
      const size_t start = request.find(' ') + 1;
      const std::string target = request.substr(start, request.find(' ', start) - start);
      {
        std::unique_lock lock(m_lock);
        m_targets.push_back(target);
        m_answered = false;
        m_waiting = !m_gateOpen;
        m_gate.wait(lock, [this] { return m_gateOpen; });
        m_waiting = false;
        // Marked as the answer leaves: a client may have all of it before
        // this thread runs again.
        m_answered = true;
      }
      const std::string answer = m_handler(target);
      for (size_t sent = 0; sent < answer.size();)
      {
        const ssize_t count = send(client, answer.data() + sent, answer.size() - sent,
                                   MSG_NOSIGNAL);
        if (count <= 0)
          break;
        sent += static_cast<size_t>(count);
      }
      close(client);
    }
  }

  Handler m_handler;
  int m_socket = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_gate;
  bool m_gateOpen = true;
  bool m_waiting = false;
  bool m_answered = false;
  std::vector<std::string> m_targets;
};

inline std::string Http(const std::string& body, int status = 200)
{
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// An answer of n one-character entries, U+4E00 onwards.
inline std::string Entries(int n)
{
  std::string body = "{\"result\":[[";
  for (int i = 0; i < n; ++i)
  {
    char entry[64];
    snprintf(entry, sizeof(entry), "%s[\"\\u%04x\",2,{\"pinyin\":\"ni\"}]", i ? "," : "",
             0x4E00 + i);
    body += entry;
  }
  return body + "]]}";
}

} // namespace testsupport
