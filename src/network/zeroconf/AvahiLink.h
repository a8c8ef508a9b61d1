#pragma once

#include <atomic>
#include <string>

struct AvahiClient;
struct AvahiThreadedPoll;

// One connection to the Avahi daemon: the client on its own threaded poll.
// Library callbacks run on the poll thread with the poll lock held; every
// other thread takes the lock (CPollLock) around a library call. The owner
// serialises Open and Close.
class CAvahiLink
{
public:
  CAvahiLink() = default;
  ~CAvahiLink() { Close(); }
  CAvahiLink(const CAvahiLink&) = delete;
  CAvahiLink& operator=(const CAvahiLink&) = delete;

  // False, with the library's error text, when no daemon answers.
  bool Open(std::string& error);
  // Frees the client and everything made on it; no callback runs after.
  void Close();
  bool IsOpen() const { return m_client != nullptr; }
  // Open and the daemon still there.
  bool IsUsable() const { return m_client != nullptr && !m_failed; }
  // The last Open failed only because no daemon runs: a normal set-up, not a fault.
  bool DaemonMissing() const { return m_daemonMissing; }
  AvahiClient* Client() const { return m_client; }
  AvahiThreadedPoll* Poll() const { return m_poll; }
  std::string Version() const;

private:
  static void ClientCallback(AvahiClient* client, int state, void* userdata);

  AvahiThreadedPoll* m_poll = nullptr;
  AvahiClient* m_client = nullptr;
  std::atomic<bool> m_failed{false};
  bool m_daemonMissing = false;
};

class CPollLock
{
public:
  explicit CPollLock(const CAvahiLink& link);
  ~CPollLock();
  CPollLock(const CPollLock&) = delete;
  CPollLock& operator=(const CPollLock&) = delete;

private:
  AvahiThreadedPoll* m_poll;
};

// Hands a function to the main thread through the application messenger,
// once until the main thread has run it: results collected meanwhile are
// taken in the same pass.
class CMainThreadPump
{
public:
  explicit CMainThreadPump(void (*pump)());
  void Post();

private:
  static void Run(void* self);

  void (*m_pump)();
  std::atomic<bool> m_posted{false};
  struct Record;
  Record* m_record;
};
