/*
 * Runs a small line-based server on a Unix socket inside a test, with one thread accepting
 * connections and one reader thread per connection. A client's "init" line is answered with one
 * "set key value" line per stored state entry and then "ready"; each finished line, "init"
 * included, is kept for Lines, Count and WaitFor. Set prepares the state before an instance
 * connects, while SendToAdapter also reaches one that is already running. One mutex guards state,
 * lines, clients and readers, and a condition variable wakes waiters after each new line.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The test's end of the stand-in libcec: every instance the program makes
// connects here, takes the state set for it, and reports its calls.
class CCecStandInServer
{
public:
  explicit CCecStandInServer(const std::string& socketPath) : m_path(socketPath)
  {
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", m_path.c_str());
    // bind fails on a path that already exists, so a socket file left by an earlier run has to go
    // first.
    unlink(m_path.c_str());
    m_ok = bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
           listen(m_listener, 8) == 0;
    setenv("PEMTAR_CEC_STANDIN_SOCKET", m_path.c_str(), 1);
    // Started in the body, not the initialiser list: Accept locks m_lock, which is declared after
    // m_acceptor and would not be constructed yet.
    m_acceptor = std::thread([this] { Accept(); });
  }

  ~CCecStandInServer()
  {
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR);
    close(m_listener);
    // Once the acceptor has ended, no further client or reader can be added, so the lists below
    // are final.
    m_acceptor.join();
    std::vector<std::thread> readers;
    {
      std::lock_guard lock(m_lock);
      for (int client : m_clients)
        shutdown(client, SHUT_RDWR);
      // The readers are joined outside the lock because Read takes it too; joining while holding
      // it could deadlock.
      readers.swap(m_readers);
    }
    for (auto& reader : readers)
      reader.join();
    // Closed after the joins, so no reader still uses a descriptor whose number could be given out
    // again.
    for (int client : m_clients)
      close(client);
    unsetenv("PEMTAR_CEC_STANDIN_SOCKET");
    unlink(m_path.c_str());
  }

  bool IsValid() const { return m_ok; }

  // State every later instance starts with ("version", "open", "audio",
  // "power", "language", "active", "adapters", "initialise", "accept").
  void Set(const std::string& key, const std::string& value)
  {
    std::lock_guard lock(m_lock);
    m_state[key] = value;
  }

  // A line to the newest instance that opened the adapter's port, and the
  // state kept for the ones still to come.
  void SendToAdapter(const std::string& line)
  {
    int client = -1;
    {
      std::lock_guard lock(m_lock);
      client = m_adapterClient;
      if (line.rfind("set ", 0) == 0)
      {
        // For "set power on" the blank is at 9, giving key "power" and value "on"; a value may
        // hold further blanks.
        const size_t blank = line.find(' ', 4);
        m_state[line.substr(4, blank - 4)] = line.substr(blank + 1);
      }
    }
    if (client >= 0)
      Write(client, line);
  }

  std::vector<std::string> Lines() const
  {
    std::lock_guard lock(m_lock);
    return m_lines;
  }

  size_t Count(const std::string& prefix) const
  {
    std::lock_guard lock(m_lock);
    return static_cast<size_t>(
        std::count_if(m_lines.begin(), m_lines.end(),
                      [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
  }

  // Until `count` lines start with prefix; false on time-out.
  bool WaitFor(const std::string& prefix, size_t count = 1, int timeoutMs = 20000) const
  {
    // Lines from before the call count too, so waiting for a second "init" needs a count of 2.
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      return static_cast<size_t>(
                 std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
                   return line.rfind(prefix, 0) == 0;
                 })) >= count;
    });
  }

  // Every line the adapter's instance got before this one was handled.
  bool Sync()
  {
    // A fresh number per call keeps an older answer from ending this wait. With no adapter open
    // nothing is sent, and the result is false after the time-out.
    const std::string token = std::to_string(++m_syncs);
    SendToAdapter("sync " + token);
    return WaitFor("synced " + token);
  }

private:
  static void Write(int client, const std::string& line)
  {
    const std::string text = line + "\n";
    size_t sent = 0;
    while (sent < text.size())
    {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
      // would end the test's process.
      const ssize_t n = send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0)
        return;
      sent += static_cast<size_t>(n);
    }
  }

  void Accept()
  {
    while (!m_stopping)
    {
      const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0)
        return;
      std::lock_guard lock(m_lock);
      m_clients.push_back(client);
      m_readers.emplace_back([this, client] { Read(client); });
    }
  }

  void Read(int client)
  {
    std::string line;
    char c = 0;
    while (recv(client, &c, 1, 0) == 1)
    {
      if (c != '\n')
      {
        line += c;
        continue;
      }
      if (line.rfind("init", 0) == 0)
      {
        std::map<std::string, std::string> state;
        {
          std::lock_guard lock(m_lock);
          // Copied so that the lock is not held while sending.
          state = m_state;
        }
        for (const auto& [key, value] : state)
          Write(client, "set " + key + " " + value);
        Write(client, "ready");
      }
      {
        std::lock_guard lock(m_lock);
        // Set under the same lock as the line is stored, so a test that has seen "call Open " can
        // send to that instance at once.
        if (line.rfind("call Open ", 0) == 0)
          m_adapterClient = client;
        m_lines.push_back(line);
      }
      m_changed.notify_all();
      line.clear();
    }
  }

  std::string m_path;
  int m_listener = -1;
  bool m_ok = false;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_syncs{0};
  std::thread m_acceptor;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  std::vector<int> m_clients;
  std::vector<std::thread> m_readers;
  std::map<std::string, std::string> m_state;
  std::vector<std::string> m_lines;
  int m_adapterClient = -1;
};
