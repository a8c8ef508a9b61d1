#pragma once

// Servers that stop answering: one whose kernel still takes connections
// while it never accepts them, and a film server that stops sending
// part-way with its connections held open.

#include "testsupport/LoopbackListener.h"
#include "testsupport/TempFolder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport
{

// A socket on 127.0.0.1 that listens and never accepts. It closes after
// hold, or with the object, so that a client still waiting gets an answer.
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

// A film server that stops sending part-way and keeps its connections open,
// as a server whose uplink died does: each request for the film is answered
// (ranges too) with the bytes before `stallAt` and those of the tail from
// `tailFrom` on, and a request that reaches the bytes between gets its
// answer up to `stallAt` and then nothing more, its connection held open
// until the server goes. stallAt 0 answers nothing at all, not even a head.
// The bytes go out at `rate` bytes a second (0: at once), as a stream does.
class CStallingFilmServer
{
public:
  CStallingFilmServer(std::string film, int64_t stallAt, int64_t tailFrom, int64_t rate = 0)
      : m_film(std::move(film)), m_stallAt(stallAt), m_tailFrom(tailFrom), m_rate(rate)
  {
    m_socket = ListenOnLoopback(m_port);
    if (m_socket >= 0)
      m_acceptor = std::thread([this] { Accept(); });
  }
  ~CStallingFilmServer()
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_changed.notify_all();
    if (m_socket >= 0)
      shutdown(m_socket, SHUT_RDWR);
    if (m_acceptor.joinable())
      m_acceptor.join();
    for (std::thread& connection : m_connections)
      connection.join();
    if (m_socket >= 0)
      close(m_socket);
  }

  CStallingFilmServer(const CStallingFilmServer&) = delete;
  CStallingFilmServer& operator=(const CStallingFilmServer&) = delete;

  bool Running() const { return m_socket >= 0; }
  // "http://127.0.0.1:PORT/" followed by name.
  std::string Url(const std::string& name) const
  {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name;
  }
  // Requests answered so far, and of them those now held without data.
  int Requests() const
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }
  int Held() const
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
  }
  // Waits until that many requests are held (true) or the limit passes.
  bool WaitForHeld(int count, std::chrono::milliseconds limit) const
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_held >= count; });
  }

private:
  void Accept()
  {
    while (true)
    {
      const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_done || client < 0)
      {
        if (client >= 0)
          close(client);
        return;
      }
      m_connections.emplace_back([this, client] { Serve(client); });
    }
  }

  void Serve(int client)
  {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos)
    {
      pollfd p{client, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0)
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_done)
          break;
        continue;
      }
      const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
      if (got <= 0)
        break;
      request.append(buffer, static_cast<size_t>(got));
    }
    if (request.find("\r\n\r\n") != std::string::npos && !Answer(client, request))
      Hold(client);
    close(client);
  }

  // False when the answer stopped short (or never began).
  bool Answer(int client, const std::string& request)
  {
    const std::string film = ReadFile(m_film);
    const int64_t size = static_cast<int64_t>(film.size());
    const size_t range = request.find("\nRange: bytes=");
    const int64_t from = range != std::string::npos
                             ? std::clamp<int64_t>(std::atoll(request.c_str() + range + 14), 0,
                                                   size)
                             : 0;
    const bool head = request.rfind("HEAD ", 0) == 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_requests;
    }
    if (m_stallAt == 0)
      return false;
    std::string answer = range != std::string::npos ? "HTTP/1.1 206 Partial Content\r\n"
                                                    : "HTTP/1.1 200 OK\r\n";
    answer += "Content-Type: video/x-matroska\r\nAccept-Ranges: bytes\r\nConnection: "
              "close\r\nContent-Length: " +
              std::to_string(size - from) + "\r\n";
    if (range != std::string::npos)
      answer += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(size - 1) +
                "/" + std::to_string(size) + "\r\n";
    answer += "\r\n";
    const int64_t end = head || from >= m_tailFrom ? size : std::max(from, m_stallAt);
    if (!SendAll(client, answer) || head)
      return true;
    // Paced from the answer's start, so that the average is the rate.
    const auto start = std::chrono::steady_clock::now();
    constexpr int64_t block = 16384;
    for (int64_t at = from; at < end; at += block)
    {
      const int64_t count = std::min(block, end - at);
      if (!SendAll(client, film.substr(static_cast<size_t>(at), static_cast<size_t>(count))))
        return true;
      if (m_rate > 0)
        std::this_thread::sleep_until(
            start + std::chrono::microseconds((at + count - from) * 1000000 / m_rate));
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_done)
        return true;
    }
    return end == size;
  }

  // Keeps the connection open, sending nothing, until the server goes or
  // the client closes it.
  void Hold(int client)
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_held;
    }
    m_changed.notify_all();
    while (true)
    {
      pollfd p{client, POLLIN, 0};
      const int ready = poll(&p, 1, 100);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_done)
          break;
      }
      char buffer[4096];
      if (ready > 0 && recv(client, buffer, sizeof(buffer), 0) <= 0)
        break;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_held;
  }

  // False when the client went.
  static bool SendAll(int client, const std::string& data)
  {
    size_t sent = 0;
    while (sent < data.size())
    {
      const ssize_t n = send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  const std::string m_film;
  const int64_t m_stallAt;
  const int64_t m_tailFrom;
  const int64_t m_rate;
  int m_socket = -1;
  int m_port = 0;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_done = false;
  int m_requests = 0;
  int m_held = 0;
  std::thread m_acceptor;
  std::vector<std::thread> m_connections;
};

} // namespace testsupport
