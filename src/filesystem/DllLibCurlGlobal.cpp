#include "filesystem/DllLibCurlGlobal.h"

#include "core/Log.h"
#include "core/SystemClock.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>

// libcurl names its handle type CURL, as the URL record is named here.
#define CURL CURL_HANDLE
#include <curl/curl.h>
#undef CURL

namespace XCURL
{

namespace
{
constexpr unsigned int IdleLimitMs = 30000;

// Closing a session may wait on its server (an FTP session says goodbye and
// waits for the answer, up to the response time-out, from a server that
// hangs): sessions are closed on a thread of their own, so that neither
// the main thread's slow pass nor the exit waits for a close. Never
// destroyed: its thread may still wait on a server when the process ends.
class CSessionCloser
{
public:
  static CSessionCloser& Get()
  {
    static CSessionCloser* const closer = new CSessionCloser();
    return *closer;
  }

  void Close(CurlEasy* easy, CurlMulti* multi)
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.emplace_back(easy, multi);
      if (!m_started)
      {
        m_started = true;
        std::thread([this] { Run(); }).detach();
      }
    }
    m_wake.notify_one();
  }

  // Left as they are for the process's end, which closes their connections.
  void Leave(CurlEasy* easy, CurlMulti* multi)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_left.emplace_back(easy, multi);
  }

private:
  void Run()
  {
    pthread_setname_np(pthread_self(), "CurlCloser");
    while (true)
    {
      std::pair<CurlEasy*, CurlMulti*> session;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_queue.empty(); });
        session = m_queue.front();
        m_queue.pop_front();
      }
      if (session.second)
        curl_multi_cleanup(session.second);
      if (session.first)
        curl_easy_cleanup(session.first);
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::pair<CurlEasy*, CurlMulti*>> m_queue;
  std::deque<std::pair<CurlEasy*, CurlMulti*>> m_left;
  bool m_started = false;
};
} // namespace

int DllLibCurlGlobal::m_references = 0;

DllLibCurlGlobal g_curlInterface;

DllLibCurlGlobal::~DllLibCurlGlobal()
{
  // The handles go with the process, unclosed: a close may wait on its
  // server. libcurl is not cleaned up at exit either, since static objects
  // elsewhere may still hold sessions.
  for (SSession& session : m_sessions)
    CSessionCloser::Get().Leave(session.m_easy, session.m_multi);
}

bool DllLibCurlGlobal::Load()
{
  CScopedLock lock(m_critSection);
  if (m_references >= 1)
  {
    ++m_references;
    return true;
  }
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
  {
    CLog::Log(LOGERROR, "Error initializing libcurl");
    return false;
  }
  m_initialised = true;
  // One more than this use: the library stays when its first user goes.
  m_references = 2;
  return true;
}

void DllLibCurlGlobal::Unload()
{
  CScopedLock lock(m_critSection);
  if (m_references <= 0)
    return;
  if (--m_references == 0 && m_initialised)
  {
    curl_global_cleanup();
    m_initialised = false;
  }
}

bool DllLibCurlGlobal::IsLoaded()
{
  CScopedLock lock(m_critSection);
  return m_initialised;
}

int DllLibCurlGlobal::GetUseCount()
{
  CScopedLock lock(m_critSection);
  return m_references;
}

size_t DllLibCurlGlobal::GetSessionCount()
{
  CScopedLock lock(m_critSection);
  return m_sessions.size();
}

void DllLibCurlGlobal::easy_aquire(const char* protocol, const char* hostname,
                                   CurlEasy** easy_handle, CurlMulti** multi_handle)
{
  CScopedLock lock(m_critSection);
  for (SSession& session : m_sessions)
  {
    if (session.m_busy || session.m_protocol != protocol || session.m_hostname != hostname)
      continue;
    session.m_busy = true;
    if (easy_handle)
    {
      if (!session.m_easy)
        session.m_easy = curl_easy_init();
      *easy_handle = session.m_easy;
    }
    if (multi_handle)
    {
      if (!session.m_multi)
        session.m_multi = curl_multi_init();
      *multi_handle = session.m_multi;
    }
    return;
  }

  SSession session;
  session.m_protocol = protocol;
  session.m_hostname = hostname;
  session.m_busy = true;
  Load();
  if (easy_handle)
  {
    session.m_easy = curl_easy_init();
    *easy_handle = session.m_easy;
  }
  if (multi_handle)
  {
    session.m_multi = curl_multi_init();
    *multi_handle = session.m_multi;
  }
  m_sessions.push_back(session);
  CLog::Log(LOGINFO, "%s - Created session to %s://%s\n", "XCURL::DllLibCurlGlobal::easy_aquire",
            protocol, hostname);
}

void DllLibCurlGlobal::ReleaseSession(CurlEasy** easy_handle, CurlMulti** multi_handle)
{
  CScopedLock lock(m_critSection);
  CurlEasy* easy = nullptr;
  CurlMulti* multi = nullptr;
  if (easy_handle)
  {
    easy = *easy_handle;
    *easy_handle = nullptr;
  }
  if (multi_handle)
  {
    multi = *multi_handle;
    *multi_handle = nullptr;
  }
  for (SSession& session : m_sessions)
  {
    if (session.m_easy != easy || (multi && session.m_multi != multi))
      continue;
    // Back to libcurl's defaults; the connections stay for the next borrower.
    curl_easy_reset(session.m_easy);
    session.m_busy = false;
    session.m_idletimestamp = VrinThreads::SystemClockMillis();
    return;
  }
}

CurlEasy* DllLibCurlGlobal::easy_duphandle(CurlEasy* easy_handle)
{
  CScopedLock lock(m_critSection);
  for (const SSession& session : m_sessions)
  {
    if (session.m_easy != easy_handle)
      continue;
    SSession copy = session;
    copy.m_easy = curl_easy_duphandle(easy_handle);
    Load();
    m_sessions.push_back(copy);
    return copy.m_easy;
  }
  return curl_easy_duphandle(easy_handle);
}

void DllLibCurlGlobal::CheckIdle()
{
  CScopedLock lock(m_critSection);
  if (m_references == 0)
    return;
  const unsigned int now = VrinThreads::SystemClockMillis();
  for (auto it = m_sessions.begin(); it != m_sessions.end();)
  {
    if (it->m_busy || now - it->m_idletimestamp <= IdleLimitMs)
    {
      ++it;
      continue;
    }
    CLog::Log(LOGINFO, "%s - Closing session to %s://%s (easy=%p, multi=%p)\n",
              "XCURL::DllLibCurlGlobal::CheckIdle", it->m_protocol.c_str(), it->m_hostname.c_str(),
              it->m_easy, it->m_multi);
    CSessionCloser::Get().Close(it->m_easy, it->m_multi);
    it = m_sessions.erase(it);
    Unload();
  }
}

} // namespace XCURL
