/*
 * Keeps a TCP connection to an infrared receiver service on this machine and turns its remote
 * events into button codes. Initialize starts a worker thread that tries to connect, sends the
 * registration and hands the non-blocking socket over under m_lock, then ends. From there Update
 * reads and handles one message per call, and the registration's answer decides whether the
 * connection counts as initialized. TakeButton collects the code of the latest remote event.
 * Frames are a big-endian length followed by little-endian type and flags and then the data.
 */
#include "input/manager/RemoteControl.h"

#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "input/ButtonTranslator.h"
#include "input/lib/HiddenEntry.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace
{
constexpr uint32_t MsgRegisterClient = 1;
constexpr uint32_t MsgUnregisterClient = 2;
constexpr uint32_t MsgError = 7;
constexpr uint32_t MsgServerShutdown = 8;
constexpr uint32_t MsgRemoteEvent = 11;
constexpr uint32_t MsgAvailableReceivers = 17;
constexpr uint32_t MsgActiveReceivers = 19;
constexpr uint32_t MsgDetectedReceivers = 21;

constexpr uint32_t FlagRequest = 1;
constexpr uint32_t FlagSuccess = 8;
constexpr uint32_t FlagForceNotRespond = 1024;

uint32_t ReadLE32(const uint8_t* bytes)
{
  // Built byte by byte, so neither the host's byte order nor the alignment of the buffer matters.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t ReadBE32(const uint8_t* bytes)
{
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

void PutLE32(std::vector<uint8_t>& out, uint32_t value)
{
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutBE32(std::vector<uint8_t>& out, uint32_t value)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

std::string AsText(const std::vector<uint8_t>& data)
{
  // The data has no terminating zero, so the text is made from the range.
  return std::string(data.begin(), data.end());
}
} // namespace

CRemoteControl::CRemoteControl() : CThread("RemoteControl"), m_wake(false, false) {}

CRemoteControl::~CRemoteControl()
{
  Disconnect();
}

void CRemoteControl::Initialize()
{
  {
    CScopedLock lock(m_lock);
    if (m_connecting || m_initialized)
      return;
  }
  // Asked with a wait of zero, so the caller is not held up while an earlier worker is still
  // retrying; that one simply goes on.
  if (!WaitForThreadExit(0))
    return;
  Create(false, 0);
}

void CRemoteControl::Disconnect()
{
  // The worker has to end before Close, or it could hand over a new socket after the old state was
  // cleared.
  m_wake.Set();
  StopThread(true);
  Close();
}

uint16_t CRemoteControl::TakeButton()
{
  // Each code is delivered once and 0 means none. A second event arriving before this call
  // replaces the first.
  return std::exchange(m_button, 0);
}

bool CRemoteControl::IsInitialized() const
{
  CScopedLock lock(m_lock);
  return m_initialized;
}

bool CRemoteControl::HasSocket() const
{
  CScopedLock lock(m_lock);
  // True from the handover on, so before the service has confirmed the registration; IsInitialized
  // waits for that answer.
  return m_socket >= 0;
}

void CRemoteControl::Process()
{
  CEventGroup events{&m_wake, &m_StopEvent};
  // A service started with the program answers within the first few
  // tries; after those, a try a minute keeps an idle program asleep where
  // no receiver runs, over the same five minutes.
  for (int attempt = 0; !m_bStop && attempt <= FastRetries + SlowRetries; ++attempt)
  {
    m_attempts = attempt + 1;
    // Success ends the thread. A connection lost later is not retried here but needs a new
    // Initialize. Only the first try logs its details, to keep the retries from filling the log.
    if (Connect(attempt == 0))
      return;
    if (attempt == 0)
      CLog::Log(LOGINFO,
                "CRemoteControl::Process - failed to connect to irss, will keep retrying "
                "every %d seconds, then every minute",
                5);
    if (attempt == FastRetries + SlowRetries)
      break;
    // m_wake merely cuts the pause short and leads to the next try, while the stop event ends the
    // loop.
    if (events.Wait(attempt < FastRetries ? m_retryMs : m_slowRetryMs) == &m_StopEvent)
      break;
  }
}

bool CRemoteControl::Connect(bool verbose)
{
  // Only the loopback address: a name of this machine may resolve to a LAN
  // address on which any host could pose as the receiver service.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // Both flags keep getaddrinfo from looking up any name.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  const std::string service = std::to_string(m_port);
  addrinfo* result = nullptr;
  const int error = getaddrinfo("127.0.0.1", service.c_str(), &hints, &result);
  if (error != 0)
  {
    if (verbose)
      CLog::Log(LOGDEBUG, "CRemoteControl::Connect - getaddrinfo failed: %s", gai_strerror(error));
    return false;
  }

  int socketFd = -1;
  for (addrinfo* address = result; address && socketFd < 0; address = address->ai_next)
  {
    char host[NI_MAXHOST] = "[unknown]";
    char port[NI_MAXSERV] = "[unknown]";
    if (getnameinfo(address->ai_addr, address->ai_addrlen, host, sizeof(host), port, sizeof(port),
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    {
      std::strcpy(host, "[unknown]");
      std::strcpy(port, "[unknown]");
    }
    if (verbose)
      CLog::Log(LOGDEBUG, "CRemoteControl::Connect - connecting to: %s:%s ...", host, port);
    // Close-on-exec keeps programs started from here from inheriting the connection.
    const int candidate = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC,
                                 address->ai_protocol);
    if (candidate < 0)
      continue;
    if (connect(candidate, address->ai_addr, address->ai_addrlen) == 0)
      socketFd = candidate;
    else
      close(candidate);
  }
  freeaddrinfo(result);

  if (socketFd < 0)
  {
    if (verbose)
      CLog::Log(LOGDEBUG, "CRemoteControl::Connect - failed to connect");
    Close();
    return false;
  }

  // Made non-blocking only after connect, which would otherwise return before the connection
  // stands and be taken for a failure. Update relies on it, since its reads must not wait for the
  // service.
  const int flags = fcntl(socketFd, F_GETFL, 0);
  if (flags < 0 || fcntl(socketFd, F_SETFL, flags | O_NONBLOCK) < 0)
  {
    if (verbose)
      CLog::Log(LOGERROR, "IRServerSuite: failed to set socket to non-blocking.");
    close(socketFd);
    return false;
  }

  // On a send error WriteN has already closed the socket. Closing it again here could hit a
  // descriptor another thread has just been given.
  if (!SendPacket(socketFd, MsgRegisterClient, FlagRequest))
  {
    if (verbose)
      CLog::Log(LOGERROR, "IRServerSuite: failed to send RegisterClient packet.");
    return false;
  }

  // Handed over only now, complete: Update ignores the socket until then.
  CScopedLock lock(m_lock);
  m_socket = socketFd;
  m_connecting = true;
  m_received.clear();
  // An idle GUI thread starts reading the socket now.
  VrinThreads::CMainLoopWake::Wake();
  return true;
}

void CRemoteControl::Close()
{
  CScopedLock lock(m_lock);
  CloseLocked();
}

void CRemoteControl::CloseLocked()
{
  // The caller holds m_lock.
  m_connecting = false;
  if (m_socket < 0)
    return;
  if (m_initialized)
  {
    // Cleared before sending: if the send fails, WriteN calls back into this method, which must
    // not try to unregister again. WriteN also takes m_lock again there, so the lock has to be
    // recursive.
    m_initialized = false;
    SendPacket(m_socket, MsgUnregisterClient, FlagRequest | FlagForceNotRespond);
  }
  // Checked a second time because a failed send above has already closed the socket and set it to
  // -1.
  if (m_socket >= 0)
  {
    shutdown(m_socket, SHUT_RDWR);
    close(m_socket);
    m_socket = -1;
  }
  // Half a frame of this connection must not be joined to the first bytes of the next.
  m_received.clear();
}

bool CRemoteControl::SendPacket(int socket, uint32_t type, uint32_t flags)
{
  std::vector<uint8_t> body;
  PutLE32(body, type);
  PutLE32(body, flags);
  std::vector<uint8_t> frame;
  // The length counts type and flags but not itself: a registration goes out as 00 00 00 08, 01 00
  // 00 00, 01 00 00 00.
  PutBE32(frame, static_cast<uint32_t>(body.size()));
  frame.insert(frame.end(), body.begin(), body.end());
  return WriteN(socket, frame.data(), frame.size());
}

bool CRemoteControl::WriteN(int socket, const uint8_t* buffer, size_t size)
{
  size_t left = size;
  while (left > 0)
  {
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return instead of a
    // SIGPIPE that would end the program.
    const ssize_t sent = send(socket, buffer + (size - left), left, MSG_NOSIGNAL);
    if (sent < 0)
    {
      if (errno == EINTR)
        continue;
      CLog::Log(LOGERROR, "%s, IRServerSuite send error %d (%d bytes)", "CRemoteControl::WriteN",
                errno, static_cast<int>(left));
      // The socket is ours alone until it is handed over.
      CScopedLock lock(m_lock);
      // A socket already handed over is closed through the shared state, with m_initialized
      // cleared first so that no unregister packet goes to a broken connection.
      if (socket == m_socket)
      {
        m_initialized = false;
        CloseLocked();
      }
      else
      {
        close(socket);
      }
      return false;
    }
    if (sent == 0)
      break;
    left -= static_cast<size_t>(sent);
  }
  return left == 0;
}

bool CRemoteControl::Receive(int socket)
{
  uint8_t chunk[4096];
  // Reads until nothing is waiting or the buffer holds more than one largest frame. It can
  // overshoot by at most one chunk; the rest stays in the socket for the next call.
  while (m_received.size() <= MaxFrameLength + 4)
  {
    const ssize_t got = recv(socket, chunk, sizeof(chunk), 0);
    if (got > 0)
    {
      m_received.insert(m_received.end(), chunk, chunk + got);
      continue;
    }
    if (got == 0)
    {
      CLog::Log(LOGDEBUG, "%s, IRServerSuite socket closed by server", "CRemoteControl::ReadN");
      return false;
    }
    if (errno == EINTR)
      continue;
    // Nothing more for now, which is the normal end of a read; false is kept for a connection that
    // has ended.
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return true;
    bool connecting = false;
    {
      CScopedLock lock(m_lock);
      connecting = m_connecting;
    }
    if (!connecting)
      CLog::Log(LOGERROR, "%s, IRServerSuite recv error %d", "CRemoteControl::ReadN", errno);
    return false;
  }
  return true;
}

bool CRemoteControl::ReadPacket(int socket, Message& message)
{
  const bool open = Receive(socket);
  // A frame may arrive in pieces: it is handled once all of it is here.
  bool have = false;
  while (!have && m_received.size() >= 4)
  {
    const uint32_t length = ReadBE32(m_received.data());
    // With a length like this the start of the next frame can't be found, so the connection is
    // given up.
    if (length > MaxFrameLength)
    {
      CLog::Log(LOGERROR, "IRServerSuite: invalid packet received (size: %u).", length);
      Close();
      return false;
    }
    // The loop condition guarantees at least 4 bytes, so the subtraction can't wrap.
    if (m_received.size() - 4 < length)
      break;
    // Type and flags alone take 8 bytes. A shorter frame is skipped, and the loop looks at the one
    // behind it.
    if (length < 8)
    {
      CLog::Log(LOGERROR, "IRServerSuite: invalid packet received (size: %u).", length);
    }
    else
    {
      message.type = ReadLE32(m_received.data() + 4);
      message.flags = ReadLE32(m_received.data() + 8);
      // A length of 11 means 15 bytes in the buffer: 4 of length, 8 of type and flags and data
      // from 12 to 15, 3 bytes.
      message.data.assign(m_received.begin() + 12, m_received.begin() + 4 + length);
      have = true;
    }
    m_received.erase(m_received.begin(), m_received.begin() + 4 + length);
  }
  if (!open)
  {
    // Whatever came complete before the end is still handled.
    Close();
  }
  return have;
}

void CRemoteControl::Update()
{
  int socket = -1;
  {
    // The lock covers only the copy of the socket, so reading and handling a message don't hold up
    // other threads.
    CScopedLock lock(m_lock);
    if (!(m_initialized || m_connecting) || m_socket < 0)
      return;
    socket = m_socket;
  }

  Message message;
  if (!ReadPacket(socket, message))
    return;

  switch (message.type)
  {
    case MsgRegisterClient:
    {
      bool success = false;
      {
        CScopedLock lock(m_lock);
        // The answer ends the connecting phase whether it brings success or not.
        m_connecting = false;
        success = (message.flags & FlagSuccess) != 0;
        if (success)
          m_initialized = true;
      }
      if (success)
      {
        for (uint32_t request : {MsgDetectedReceivers, MsgAvailableReceivers, MsgActiveReceivers})
        {
          if (!SendPacket(socket, request, FlagRequest))
          {
            CLog::Log(LOGERROR, "IRServerSuite: failed to send AvailableReceivers packet.");
            // The failed send has closed the connection in WriteN, so the remaining requests would
            // be pointless.
            break;
          }
        }
      }
      else
      {
        Close();
        CLog::Log(LOGERROR, "IRServerSuite: failed to register VRIN as a client.");
      }
      break;
    }
    case MsgError:
      CLog::Log(LOGERROR, "IRServerSuite: we got an error message.");
      break;
    case MsgServerShutdown:
      Close();
      break;
    case MsgRemoteEvent:
      HandleRemoteEvent(message);
      break;
    case MsgAvailableReceivers:
      if (!message.data.empty())
        CLog::Log(LOGINFO, "IRServerSuite: Available receivers: %s", AsText(message.data).c_str());
      break;
    case MsgActiveReceivers:
      if (!message.data.empty())
        CLog::Log(LOGINFO, "IRServerSuite: Active receivers: %s", AsText(message.data).c_str());
      break;
    case MsgDetectedReceivers:
      if (!message.data.empty())
        CLog::Log(LOGINFO, "IRServerSuite: Detected receivers: %s", AsText(message.data).c_str());
      break;
    default:
      break;
  }
}

void CRemoteControl::HandleRemoteEvent(const Message& message)
{
  const std::vector<uint8_t>& data = message.data;
  const size_t size = data.size();
  if (size == 0)
  {
    CLog::Log(LOGERROR, "IRServerSuite: no data in remote message.");
    return;
  }

  std::string device;
  std::string keyCode;
  // Up to 8 bytes can't hold two length fields and any text, so the whole data is the key code of
  // a fixed device.
  if (size <= 8)
  {
    device = "Microsoft MCE";
    keyCode = AsText(data);
  }
  else
  {
    const auto invalid = [size] {
      CLog::Log(LOGERROR, "IRServerSuite: invalid data in remote message (size: %u).",
                static_cast<unsigned>(size));
    };
    // Lengths are compared against what remains, so no sum can wrap.
    const uint32_t deviceLength = ReadLE32(data.data());
    // More than 8 bytes are here, so neither subtraction wraps. Leaving 8 bytes free keeps the
    // second length field inside the data.
    if (deviceLength > size - 4 || deviceLength > size - 8)
      return invalid();
    const uint32_t keyLength = ReadLE32(data.data() + 4 + deviceLength);
    // With 20 bytes and a device name of 5, the key length is read at offset 9 and may be at most
    // 20 - 8 - 5 = 7; the key then fills bytes 13 to 19.
    if (keyLength > size - 8 - deviceLength)
      return invalid();
    device.assign(data.begin() + 4, data.begin() + 4 + deviceLength);
    keyCode.assign(data.begin() + 8 + deviceLength, data.begin() + 8 + deviceLength + keyLength);
  }

  m_button = static_cast<uint16_t>(
      CButtonTranslator::GetInstance().TranslateDeviceRemoteString(device, keyCode));
  // The device may be logged, the key code not, as it would reveal what is being entered.
  if (CHiddenEntry::Active())
    CLog::Log(LOGDEBUG, "IRServerSuite, RemoteEvent: %s, a key of a hidden entry", device.c_str());
  else
    CLog::Log(LOGDEBUG, "IRServerSuite, RemoteEvent: %s %s", device.c_str(), keyCode.c_str());
}
