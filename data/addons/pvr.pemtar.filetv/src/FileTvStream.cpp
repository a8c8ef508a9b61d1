#include "FileTvStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <limits>

namespace filetv
{

namespace
{

constexpr size_t PacketSize = 188;
// 27 MHz PCR, 33-bit base times 300 plus the extension.
constexpr double PcrHz = 27000000.0;
// A jump of more than this many seconds is a new clock, not a gap.
constexpr double MaxStep = 5.0;
// Seconds of broadcast a paced read may hold past the lead.
constexpr double ReadAhead = 0.02;

int64_t NowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

void CPcrClock::Reset()
{
  m_partialSize = 0;
  m_haveBase = false;
  m_base = m_last = 0;
  m_offset = m_seconds = 0;
  m_bytes = m_clockBytes = 0;
  m_bytesPerSecond = 0;
}

double CPcrClock::Reached() const
{
  if (m_bytesPerSecond <= 0)
    return m_seconds;
  return m_seconds + static_cast<double>(m_bytes - m_clockBytes) / m_bytesPerSecond;
}

void CPcrClock::StartAt(double seconds)
{
  Reset();
  m_offset = m_seconds = seconds;
}

void CPcrClock::Feed(const unsigned char* data, size_t size)
{
  FeedUntil(data, size, std::numeric_limits<double>::infinity());
}

size_t CPcrClock::FeedUntil(const unsigned char* data, size_t size, double until)
{
  const size_t total = size;
  if (m_partialSize > 0)
  {
    const size_t take = std::min(PacketSize - m_partialSize, size);
    std::memcpy(m_partial + m_partialSize, data, take);
    m_partialSize += take;
    data += take;
    size -= take;
    if (m_partialSize < PacketSize)
      return total;
    Packet(m_partial);
    m_partialSize = 0;
    if (Reached() > until)
      return total - size;
  }
  while (size >= PacketSize)
  {
    Packet(data);
    data += PacketSize;
    size -= PacketSize;
    if (Reached() > until)
      return total - size;
  }
  std::memcpy(m_partial, data, size);
  m_partialSize = size;
  return total;
}

void CPcrClock::Packet(const unsigned char* p)
{
  m_bytes += PacketSize;
  // Sync byte, an adaptation field of at least 7 bytes with the PCR flag.
  if (p[0] != 0x47 || (p[3] & 0x20) == 0 || p[4] < 7 || (p[5] & 0x10) == 0)
    return;
  const int64_t base = (static_cast<int64_t>(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) |
                       (p[9] << 1) | (p[10] >> 7);
  const int64_t extension = ((p[10] & 1) << 8) | p[11];
  const int64_t pcr = base * 300 + extension;
  if (!m_haveBase)
  {
    m_haveBase = true;
    m_base = m_last = pcr;
    m_clockBytes = m_bytes;
    return;
  }
  const double step = static_cast<double>(pcr - m_last) / PcrHz;
  if (step < 0 || step > MaxStep)
  {
    // A new clock: go on from the time reached.
    m_offset = m_seconds;
    m_base = pcr;
  }
  else if (step > 0)
    m_bytesPerSecond = static_cast<double>(m_bytes - m_clockBytes) / step;
  m_clockBytes = m_bytes;
  m_last = pcr;
  m_seconds = m_offset + static_cast<double>(pcr - m_base) / PcrHz;
}

bool CLiveStream::Open(const std::string& file, const Options& options)
{
  Interrupt();
  std::lock_guard<std::mutex> reader(m_readerLock);
  CloseLocked();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  std::lock_guard<std::mutex> lock(m_lock);
  m_fd = fd;
  m_options = options;
  m_clock.Reset();
  m_readerClock.Reset();
  m_startNs = NowNs();
  m_startTime = std::time(nullptr);
  m_sourcePosition = m_readerPosition = 0;
  m_paused = m_stop = m_timeshifting = false;
  m_hurryUntil = -1;
  m_bufferFrom = m_bufferSize = 0;
  m_bufferStartSeconds = 0;
  m_open = true;
  return true;
}

void CLiveStream::Hurry()
{
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_hurryUntil = m_clock.Reached() + 1.0;
  }
  m_wake.notify_all();
}

void CLiveStream::Interrupt()
{
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
}

void CLiveStream::Close()
{
  Interrupt();
  std::lock_guard<std::mutex> reader(m_readerLock);
  CloseLocked();
}

// The reader lock held, stopped: no read runs and none starts.
void CLiveStream::CloseLocked()
{
  if (m_buffering.joinable())
    m_buffering.join();
  std::lock_guard<std::mutex> lock(m_lock);
  m_open = false;
  if (m_bufferFd >= 0)
  {
    ::close(m_bufferFd);
    m_bufferFd = -1;
    ::unlink(m_options.bufferFile.c_str());
  }
  if (m_fd >= 0)
    ::close(m_fd);
  m_fd = -1;
  m_timeshifting = false;
}

// Sleeps until real time has reached the live side's clock, less the lead.
void CLiveStream::Pace()
{
  std::unique_lock<std::mutex> lock(m_lock);
  if (!m_options.paced)
    return;
  const double ahead = m_clock.Reached() - m_options.lead -
                       static_cast<double>(NowNs() - m_startNs) / 1e9;
  if (ahead > 0 && m_clock.Reached() > m_hurryUntil)
    m_wake.wait_for(lock, std::chrono::duration<double>(ahead),
                    [this] { return m_stop || m_clock.Reached() <= m_hurryUntil; });
}

// The live side: the reader while live, the buffering thread while time
// shifted; never both.
int32_t CLiveStream::ReadSource(unsigned char* buffer, uint32_t size)
{
  int64_t at = 0;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stop)
      return -1;
    at = m_sourcePosition;
  }
  ssize_t got = ::pread(m_fd, buffer, size, at);
  if (got <= 0)
    return got == 0 ? 0 : -1;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Unpaced (measurements only) the clock is not followed. Paced, a read
    // ends a moment past real time: the reader waits no longer than that
    // for its next chance to act (a player between reads sees its keys).
    if (m_options.paced)
      got = static_cast<ssize_t>(m_clock.FeedUntil(
          buffer, static_cast<size_t>(got),
          std::max(m_hurryUntil,
                   m_options.lead + ReadAhead + static_cast<double>(NowNs() - m_startNs) / 1e9)));
    m_sourcePosition = at + got;
  }
  Pace();
  return static_cast<int32_t>(got);
}

int32_t CLiveStream::Read(unsigned char* buffer, uint32_t size)
{
  std::lock_guard<std::mutex> reader(m_readerLock);
  return ReadLocked(buffer, size);
}

int32_t CLiveStream::ReadLocked(unsigned char* buffer, uint32_t size)
{
  std::unique_lock<std::mutex> lock(m_lock);
  if (m_fd < 0 || m_stop)
    return -1;
  if (!m_timeshifting)
  {
    lock.unlock();
    // Live, the reader is where the live side is: one clock for both.
    const int32_t got = ReadSource(buffer, size);
    lock.lock();
    m_readerPosition = m_sourcePosition;
    return got;
  }
  // Behind live: from the buffer, waiting for the live side when caught up.
  while (m_readerPosition >= m_bufferFrom + m_bufferSize && m_buffering.joinable() && !m_stop &&
         !m_bufferDone)
    m_wake.wait_for(lock, std::chrono::milliseconds(100));
  const int64_t available = m_bufferFrom + m_bufferSize - m_readerPosition;
  if (available <= 0)
  {
    // The buffer is spent and no longer grows: the live source again.
    m_timeshifting = false;
    lock.unlock();
    if (m_buffering.joinable())
      m_buffering.join();
    return ReadLocked(buffer, size);
  }
  const ssize_t got = ::pread(m_bufferFd, buffer,
                              static_cast<size_t>(std::min<int64_t>(available, size)),
                              m_readerPosition - m_bufferFrom);
  if (got <= 0)
    return got == 0 ? 0 : -1;
  m_readerPosition += got;
  m_readerClock.Feed(buffer, static_cast<size_t>(got));
  return static_cast<int32_t>(got);
}

void CLiveStream::Pause(bool paused)
{
  std::unique_lock<std::mutex> lock(m_lock);
  m_paused = paused;
  if (!paused || m_timeshifting || m_fd < 0 || m_options.bufferFile.empty() ||
      m_options.bufferSeconds <= 0)
    return;
  m_bufferFd = ::open(m_options.bufferFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (m_bufferFd < 0)
    return;
  m_timeshifting = true;
  m_bufferDone = false;
  m_bufferFrom = m_sourcePosition;
  m_bufferSize = 0;
  m_bufferStartSeconds = m_clock.Seconds();
  m_index.assign(1, {m_bufferStartSeconds, m_bufferFrom});
  m_readerClock = m_clock;
  m_buffering = std::thread([this] { Buffer(); });
}

// The live side while time-shifted: the source, paced, into the file until
// it holds its bound.
void CLiveStream::Buffer()
{
  unsigned char chunk[64 * 1024];
  for (;;)
  {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_stop || m_clock.Seconds() - m_bufferStartSeconds >= m_options.bufferSeconds)
        break;
      if (m_sourcePosition > m_index.back().second)
        m_index.emplace_back(m_clock.Seconds(), m_sourcePosition);
    }
    const int32_t got = ReadSource(chunk, sizeof(chunk));
    if (got <= 0 || ::pwrite(m_bufferFd, chunk, static_cast<size_t>(got), m_bufferSize) != got)
      break;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_bufferSize += got;
    }
    m_wake.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bufferDone = true;
  }
  m_wake.notify_all();
}

bool CLiveStream::SeekTime(double seconds, bool backwards, double& reached)
{
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_timeshifting || m_index.empty() || seconds > m_clock.Seconds())
    return false;
  const auto earlier = [](double time, const std::pair<double, int64_t>& entry) {
    return time < entry.first;
  };
  const auto later = [](const std::pair<double, int64_t>& entry, double time) {
    return entry.first < time;
  };
  auto at = m_index.end();
  if (backwards)
  {
    // The last point at or before the time.
    const auto next = std::upper_bound(m_index.begin(), m_index.end(), seconds, earlier);
    if (next != m_index.begin())
      at = std::prev(next);
  }
  else
    at = std::lower_bound(m_index.begin(), m_index.end(), seconds, later);
  if (at == m_index.end())
    return false;
  // Whole transport packets: the file's packets start at multiples of 188.
  const auto packet = static_cast<int64_t>(PacketSize);
  int64_t offset = at->second - at->second % packet;
  if (offset < m_bufferFrom)
    offset += packet;
  if (offset > m_bufferFrom + m_bufferSize)
    return false;
  m_readerPosition = offset;
  m_readerClock.StartAt(at->first);
  reached = at->first;
  m_wake.notify_all();
  return true;
}

bool CLiveStream::IsTimeshifting() const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_timeshifting;
}

time_t CLiveStream::PlayingTime() const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_startTime +
         static_cast<time_t>(m_timeshifting ? m_readerClock.Seconds() : m_clock.Seconds());
}

time_t CLiveStream::BufferStart() const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_startTime +
         static_cast<time_t>(m_timeshifting ? m_bufferStartSeconds : m_clock.Seconds());
}

time_t CLiveStream::BufferEnd() const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_startTime + static_cast<time_t>(m_clock.Seconds());
}

} // namespace filetv
