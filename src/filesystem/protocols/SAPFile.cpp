/*
 * Serves a session's SDP text as a seekable file in memory. Open, Exists, Stat and Delete find the
 * session by comparing the whole URL text with its path, under the session list's lock; Read and
 * Seek then work on the copy Open took and need no lock. Nothing here starts the listener or
 * prunes the list, so a session past its time-out is still found until a listing or a new
 * announcement removes it.
 */
#include "filesystem/protocols/SAPFile.h"

#include "filesystem/protocols/SAPSessions.h"
#include "paths/URL.h"

#include <algorithm>
#include <cstring>

namespace XFILE
{

CSAPFile::CSAPFile() = default;
CSAPFile::~CSAPFile() = default;

bool CSAPFile::Open(const CURL& url)
{
  const std::string path = url.Get();
  CSAPSessions& sessions = CSAPSessions::Get();
  {
    CScopedLock lock(sessions.m_section);
    const auto it = std::find_if(
        sessions.m_sessions.begin(), sessions.m_sessions.end(),
        [&path](const CSAPSessions::CSession& session) { return session.path == path; });
    if (it == sessions.m_sessions.end())
      return false;
    // The copy must be made before the lock goes, as the listener thread may erase the session
    // right after.
    m_text = it->payload;
  }
  m_len = static_cast<int>(m_text.size());
  m_position = 0;
  return !m_text.empty();
}

bool CSAPFile::Exists(const CURL& url)
{
  const std::string path = url.Get();
  CSAPSessions& sessions = CSAPSessions::Get();
  CScopedLock lock(sessions.m_section);
  return std::any_of(
      sessions.m_sessions.begin(), sessions.m_sessions.end(),
      [&path](const CSAPSessions::CSession& session) { return session.path == path; });
}

int CSAPFile::Stat(const CURL& url, struct stat* buffer)
{
  const std::string path = url.Get();
  // The bare root is a folder whether or not a session is known, so the list is not consulted.
  if (url.IsProtocol("sap") && url.GetHostName().empty() && url.GetFileName().empty())
  {
    memset(buffer, 0, sizeof(*buffer));
    buffer->st_mode = S_IFDIR;
    return 0;
  }

  CSAPSessions& sessions = CSAPSessions::Get();
  CScopedLock lock(sessions.m_section);
  for (const CSAPSessions::CSession& session : sessions.m_sessions)
  {
    if (session.path == path)
    {
      memset(buffer, 0, sizeof(*buffer));
      buffer->st_size = static_cast<off_t>(session.payload.size());
      buffer->st_mode = S_IFREG;
      return 0;
    }
  }
  return -1;
}

ssize_t CSAPFile::Read(void* lpBuf, size_t uiBufSize)
{
  const int64_t left = static_cast<int64_t>(m_text.size()) - m_position;
  // With 100 bytes of text, position 90 and a 64-byte buffer this gives 10, and the next call
  // gives 0 for the end.
  const size_t count = std::min(uiBufSize, static_cast<size_t>(std::max<int64_t>(left, 0)));
  if (count > 0)
    memcpy(lpBuf, m_text.data() + m_position, count);
  m_position += static_cast<int64_t>(count);
  return static_cast<ssize_t>(count);
}

int64_t CSAPFile::Seek(int64_t iFilePosition, int iWhence)
{
  int64_t base = 0;
  if (iWhence == SEEK_CUR)
    base = m_position;
  else if (iWhence == SEEK_END)
    base = static_cast<int64_t>(m_text.size());
  else if (iWhence != SEEK_SET)
    return -1;
  const int64_t target = base + iFilePosition;
  // The end itself is a valid target: in 100 bytes, SEEK_END with 0 gives 100, with 1 it gives -1.
  if (target < 0 || target > static_cast<int64_t>(m_text.size()))
    return -1;
  m_position = target;
  return m_position;
}

int64_t CSAPFile::GetPosition()
{
  return m_position;
}

int64_t CSAPFile::GetLength()
{
  return m_len;
}

bool CSAPFile::Delete(const CURL& url)
{
  const std::string path = url.Get();
  CSAPSessions& sessions = CSAPSessions::Get();
  CScopedLock lock(sessions.m_section);
  const auto it = std::find_if(
      sessions.m_sessions.begin(), sessions.m_sessions.end(),
      [&path](const CSAPSessions::CSession& session) { return session.path == path; });
  if (it == sessions.m_sessions.end())
    return false;
  // The listener is not told to ignore the session, so its next announcement adds it again.
  sessions.m_sessions.erase(it);
  return true;
}

int CSAPFile::IoControl(int request, void*)
{
  return request == IoSeekPossible ? 1 : -1;
}

} // namespace XFILE
