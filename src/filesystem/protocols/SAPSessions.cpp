#include "filesystem/protocols/SAPSessions.h"

#include "core/Log.h"
#include "core/SystemClock.h"
#include "filesystem/protocols/SAPServices.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SDP
{

// Returns the offset of the payload within the datagram, or -1 when the header is cut short or
// unsupported.
int parse_sap(const char* data, int length, sap_desc& desc)
{
  if (length < 4)
    return -1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  // A first byte of 0x24 reads as version 1 with msgtype 1, a deletion; 0x20 is the same version
  // with msgtype 0, an announcement.
  desc.version = (bytes[0] >> 5) & 0x7;
  desc.addrtype = (bytes[0] >> 4) & 0x1;
  desc.msgtype = (bytes[0] >> 2) & 0x1;
  desc.encrypted = (bytes[0] >> 1) & 0x1;
  desc.compressed = bytes[0] & 0x1;
  desc.authlen = bytes[1];
  desc.msgid = (bytes[2] << 8) | bytes[3];

  if (desc.addrtype == 1)
  {
    if (length >= 20)
      CLog::Log(LOGERROR, "%s - ipv6 addresses currently unsupported", "SDP::parse_sap");
    else
      CLog::Log(LOGERROR, "%s - too little data for origin address", "SDP::parse_sap");
    return -1;
  }
  if (length < 8)
  {
    CLog::Log(LOGERROR, "%s - too little data for origin address", "SDP::parse_sap");
    return -1;
  }
  // Four numbers of three digits, three dots and the zero fill exactly 16 bytes.
  char origin[16];
  snprintf(origin, sizeof(origin), "%u.%u.%u.%u", bytes[4], bytes[5], bytes[6], bytes[7]);
  desc.origin = origin;

  // The authentication data is counted in 32-bit words: an authlen of 2 puts the rest at 8 + 8 =
  // 16.
  const int candidate = 8 + 4 * desc.authlen;
  if (candidate > length)
    return -1;
  const char* rest = data + candidate;
  const int restLength = length - candidate;
  // The payload type is optional, so text that starts with the SDP version line is taken as SDP at
  // once.
  if (restLength >= 3 && strncmp(rest, "v=0", 3) == 0)
  {
    desc.payload_type = "application/sdp";
    return candidate;
  }
  const void* zero = memchr(rest, '\0', static_cast<size_t>(restLength));
  if (zero == nullptr)
    return -1;
  const int typeLength = static_cast<int>(static_cast<const char*>(zero) - rest);
  desc.payload_type.assign(rest, static_cast<size_t>(typeLength));
  // The zero lies inside the datagram, so the offset is at most length and the payload may be
  // empty.
  return candidate + typeLength + 1;
}

namespace
{

bool IsLineEnd(char c)
{
  return c == '\n' || c == '\r';
}

// Scans on from cursor for a line of the type; on a find the cursor moves
// past it and value holds the line's value.
bool ReadLine(const char*& cursor, const char* type, std::string& value)
{
  const size_t typeLength = strlen(type);
  const char* line = cursor;
  while (*line != '\0')
  {
    while (IsLineEnd(*line))
      ++line;
    if (*line == '\0')
      break;
    const char* end = line;
    while (*end != '\0' && !IsLineEnd(*end))
      ++end;
    const char* equals = static_cast<const char*>(
        memchr(line, '=', static_cast<size_t>(end - line)));
    if (equals != nullptr && static_cast<size_t>(equals - line) == typeLength &&
        strncmp(line, type, typeLength) == 0)
    {
      value.assign(equals + 1, end);
      // The cursor moves only on a find, so a missing optional line leaves it where it was.
      cursor = end;
      return true;
    }
    line = end;
  }
  return false;
}

} // namespace

// Returns the characters consumed, or 0 when a required line is missing. The lines must come in
// the order v, o, s, since each search starts where the last find ended.
int parse_sdp(const char* data, sdp_desc& desc)
{
  const char* cursor = data;
  desc = sdp_desc{};
  if (!ReadLine(cursor, "v", desc.version) || !ReadLine(cursor, "o", desc.origin) ||
      !ReadLine(cursor, "s", desc.name))
    return 0;
  ReadLine(cursor, "i", desc.info);
  return static_cast<int>(cursor - data);
}

bool parse_sdp_origin_valid(const std::string& origin)
{
  return !origin.empty();
}

} // namespace SDP

namespace
{

// A session's lifetime has run out once now passes its time-out, also
// across the 32-bit wrap of the clock.
bool Expired(uint32_t timeout, uint32_t now)
{
  // With a time-out of 0xFFFFFFF0 and now at 0x10 the difference is 32, so it has expired. This
  // holds while the two are less than 2^31 ms apart, about 24 days.
  return static_cast<int32_t>(now - timeout) > 0;
}

std::string SessionPath(const std::string& origin, const std::string& originLine, int32_t msgid)
{
  char hash[16];
  // A msgid of 6699 becomes "0x1a2b".
  snprintf(hash, sizeof(hash), "0x%x", static_cast<unsigned int>(msgid));
  return "sap://" + origin + "/" + originLine + "/" + hash + ".sdp";
}

} // namespace

CSAPSessions::CSAPSessions() : CThread("SAPSessions") {}

CSAPSessions::~CSAPSessions()
{
  StopThread(true);
}

CSAPSessions& CSAPSessions::Get()
{
  static CSAPSessions sessions;
  return sessions;
}

void CSAPSessions::StopThread(bool wait)
{
  // Set before the socket is shut down, so that the woken loop sees it and ends instead of polling
  // again.
  m_bStop = true;
  {
    std::lock_guard lock(m_socketLock);
    // An unconnected datagram socket answers ENOTCONN, and is woken all the same.
    if (m_socket >= 0 && shutdown(m_socket, SHUT_RDWR) != 0 && errno != ENOTCONN)
      CLog::Log(LOGERROR, "s - failed to shutdown socket");
  }
  CThread::StopThread(wait);
}

void CSAPSessions::Start()
{
  CScopedLock lock(m_CriticalSection);
  // Check and creation share one lock, so two callers cannot both start a thread.
  if (m_ThreadId == 0)
    Create(false, 0);
}

bool CSAPSessions::IsRunning() const
{
  CScopedLock lock(const_cast<CCriticalSection&>(m_CriticalSection));
  return m_ThreadId != 0;
}

// Takes no lock itself: the caller must hold m_section.
void CSAPSessions::PruneExpired()
{
  const uint32_t now = VrinThreads::SystemClockMillis();
  std::erase_if(m_sessions,
                [now](const CSession& session) { return Expired(session.timeout, now); });
}

bool CSAPSessions::ParseAnnounce(const char* data, int length)
{
  CScopedLock lock(m_section);

  SDP::sap_desc header;
  const int offset = SDP::parse_sap(data, length, header);
  if (offset < 0)
  {
    CLog::Log(LOGERROR, "%s - failed to parse sap announcment", "CSAPSessions::ParseAnnounce");
    return false;
  }
  if (header.payload_type != "application/sdp")
  {
    CLog::Log(LOGERROR, "%s - unknown payload type '%s'", "CSAPSessions::ParseAnnounce",
              header.payload_type.c_str());
    return false;
  }
  // The payload runs to the end of the datagram, which the caller ends with a zero.
  const std::string payload(data + offset, static_cast<size_t>(length - offset));
  SDP::sdp_desc desc;
  if (SDP::parse_sdp(payload.c_str(), desc) == 0)
  {
    CLog::Log(LOGERROR, "%s - failed to parse sdp [ --->\n%s\n<--- ]",
              "CSAPSessions::ParseAnnounce", payload.c_str());
    return false;
  }

  // Pruned before the search, so a session announced again after its time-out is added as new and
  // windows are told.
  PruneExpired();
  const uint32_t now = VrinThreads::SystemClockMillis();
  for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
  {
    // All three must match. A sender that changes its msgid or origin line gets a new entry, and
    // the old one stays until it is deleted or expires.
    if (it->origin != header.origin || it->msgid != header.msgid || it->origin_line != desc.origin)
      continue;
    if (header.msgtype == 1)
    {
      GetServices<SAPServices>()->notifyPathUpdated("sap://");
      m_sessions.erase(it);
      return true;
    }
    // A repeat only extends the lifetime; the stored payload stays and no window is told.
    it->timeout = now + SessionLifetimeMs;
    return true;
  }
  if (header.msgtype == 1)
    return true;

  if (!SDP::parse_sdp_origin_valid(desc.origin))
  {
    CLog::Log(LOGERROR, "%s - failed to parse origin '%s'", "CSAPSessions::ParseAnnounce",
              desc.origin.c_str());
    return false;
  }
  // Checked after the search, so known sessions are still refreshed when the list is full.
  if (m_sessions.size() >= MaxSessions)
  {
    CLog::Log(LOGERROR, "%s - session list full, announcement from %s dropped",
              "CSAPSessions::ParseAnnounce", header.origin.c_str());
    return false;
  }
  CSession session;
  session.origin = header.origin;
  session.msgid = header.msgid;
  session.timeout = now + SessionLifetimeMs;
  session.origin_line = desc.origin;
  session.payload_type = header.payload_type;
  session.payload = payload;
  session.path = SessionPath(session.origin, session.origin_line, session.msgid);
  m_sessions.push_back(std::move(session));
  GetServices<SAPServices>()->notifyPathUpdated("sap://");
  return true;
}

void CSAPSessions::Process()
{
  // Read once per run of the thread; later changes do not reach a running listener.
  const SAPListenerSettings settings = GetServices<SAPServices>()->getListenerSettings().value_or(
      SAPListenerSettings{});

  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return;
  {
    std::lock_guard lock(m_socketLock);
    m_socket = fd;
  }
  // The descriptor is closed and reset under the lock, so StopThread cannot shut down a number
  // that has since been given to another file.
  const auto closeSocket = [this] {
    std::lock_guard lock(m_socketLock);
    if (m_socket >= 0)
      close(m_socket);
    m_socket = -1;
  };
  // Should the datagram be gone after poll reports it, recv returns EAGAIN instead of blocking the
  // loop.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const int reuse = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(settings.port));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  // An empty address keeps INADDR_ANY; one that is no IPv4 address ends the thread just as a
  // failed bind does.
  if ((!settings.address.empty() &&
       inet_pton(AF_INET, settings.address.c_str(), &address.sin_addr) != 1) ||
      bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
  {
    CLog::Log(LOGERROR, "CSAPSessions::Process - failed to bind to SAP port");
    closeSocket();
    return;
  }
  for (const std::string& group : settings.groups)
  {
    ip_mreq request{};
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    // A malformed group is skipped and the others are still joined.
    if (inet_pton(AF_INET, group.c_str(), &request.imr_multiaddr) != 1)
      continue;
    setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request));
  }

  // The largest IPv4 datagram, and the zero put after it.
  std::vector<char> buffer(65508 + 1);
  while (!m_bStop)
  {
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, 5000);
    if (ready < 0)
    {
      if (errno == EINTR)
        continue;
      CLog::Log(LOGERROR, "%s - select returned error", "CSAPSessions::Process");
      break;
    }
    if (ready == 0 || m_bStop)
      continue;
    // One byte less than the buffer holds, which leaves room for the zero parse_sdp needs to stop
    // at.
    const ssize_t received = recv(fd, buffer.data(), 65508, 0);
    if (received < 0)
    {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        continue;
      CLog::Log(LOGERROR, "%s - recv returned error", "CSAPSessions::Process");
      break;
    }
    buffer[static_cast<size_t>(received)] = '\0';
    ParseAnnounce(buffer.data(), static_cast<int>(received));
  }
  closeSocket();
}
