#include "filesystem/FileCache.h"

#include "core/Log.h"
#include "core/SystemClock.h"
#include "filesystem/CacheStrategy.h"
#include "filesystem/CircularCache.h"
#include "filesystem/FileCacheServices.h"
#include "jobs/CancelScope.h"
#include "jobs/Job.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace XFILE
{

namespace
{
constexpr unsigned MinimumChunk = 65536;
constexpr uint32_t DefaultReadRate = 1048576;
constexpr size_t MaxReadSize = 0x7FFFFFFF;
constexpr uint32_t DataWait = 10000;
// A reader's wait for data is cut into these, so that a reader whose job has
// been cancelled stops waiting soon.
constexpr uint32_t DataWaitSlice = 100;
// The longest the thread waits for the reader before it looks again.
constexpr unsigned ReaderWait = 100;
// The most the thread reads from the source at once, for a consumer of large
// blocks, and how many of the consumer's blocks that may span.
constexpr uint64_t MaximumChunk = 4 * 1024 * 1024;
constexpr uint64_t ReadAheadBlocks = 32;

// Bytes readable once at least minimum are there, input ended, DataWait ran
// out, the read was cancelled (IoCancelRead) or the reader's job was
// (CacheResult::TimedOut for the last three).
int64_t AwaitData(CCacheStrategy& cache, uint32_t minimum, const std::atomic<bool>& cancelled)
{
  for (uint32_t waited = 0;; waited += DataWaitSlice)
  {
    if (cancelled)
      return CacheResult::TimedOut;
    const int64_t r = cache.AwaitData(minimum, std::min(DataWaitSlice, DataWait - waited));
    if (r != CacheResult::TimedOut || waited + DataWaitSlice >= DataWait || cancelled ||
        CJob::CancelledOnThisThread())
      return r;
    CCancelScope::StillWaiting();
  }
}

// The fill rate over the time the thread was not waiting for room.
class CRateMeter
{
public:
  CRateMeter() : m_stamp(Now()) {}

  void Reset(int64_t position, bool clear = true)
  {
    m_stamp = Now();
    m_position = position;
    if (clear)
    {
      m_size = 0;
      m_time = 0;
    }
  }

  uint32_t Rate(int64_t position, uint32_t bias = 0)
  {
    const uint32_t now = Now();
    m_size += position - m_position;
    m_time += now - m_stamp;
    m_position = position;
    m_stamp = now;
    if (m_time == 0)
      return 0;
    return static_cast<uint32_t>(m_size / static_cast<int64_t>(m_time + bias) * 1000);
  }

  void Pause() { m_pause = Now(); }
  void Resume()
  {
    m_stamp += Now() - m_pause;
    m_pause = 0;
  }

private:
  static uint32_t Now() { return VrinThreads::SystemClockMillis(); }

  uint32_t m_stamp;
  int64_t m_position = 0;
  uint32_t m_pause = 0;
  uint32_t m_time = 0;
  int64_t m_size = 0;
};
} // namespace

CFileCache::CFileCache(uint32_t flags) : CThread("FileCache"), m_flags(flags) {}

CFileCache::~CFileCache()
{
  Close();
}

void CFileCache::StopThread(bool bWait)
{
  m_bStop = true;
  // Wakes a thread that throttles or waits at the end of the input.
  m_seekEvent.Set();
  {
    // A read in flight (a reconnect among it) is aborted, not awaited.
    CScopedLock lock(m_holdSection);
    m_source.IoControl(IoCancelRead, nullptr);
  }
  CThread::StopThread(bWait);
}

bool CFileCache::Open(const CURL& url)
{
  Close();
  CScopedLock lock(m_sync);

  CLog::Log(LOGDEBUG, "CFileCache::Open - opening <%s> using cache", url.GetFileName().c_str());

  m_sourcePath = url.Get();
  if (!m_source.Open(CURL(m_sourcePath),
                     FILE_OPEN_SINGLE_READ | FILE_OPEN_NO_BUFFER | FILE_OPEN_NO_CACHE))
  {
    CLog::Log(LOGERROR, "%s - failed to open source <%s>", "XFILE::CFileCache::Open",
              url.GetRedacted().c_str());
    Close();
    return false;
  }

  m_source.IoControl(IoSetCache, this);
  m_seekPossible = m_source.IoControl(IoSeekPossible, nullptr);
  m_chunkSize = static_cast<unsigned>(
      CFile::GetChunkSize(m_source.GetChunkSize(), static_cast<int>(MinimumChunk)));
  m_fileSize = m_source.GetLength();

  if (!m_pCache)
  {
    const auto services = ::GetServices<FileCacheServices>();
    const uint32_t memory = services->getCacheMemBufferSize();
    if (memory == 0)
    {
      m_pCache = std::make_unique<CSimpleFileCache>();
    }
    else
    {
      const int64_t fileSize = m_fileSize;
      uint32_t total = memory;
      if (fileSize > 0 && fileSize < memory && !(m_flags & FILE_OPEN_AUDIO_VIDEO))
        total = static_cast<uint32_t>(fileSize);
      uint32_t back = total / 4;
      uint32_t front = total - back;
      if (m_flags & FILE_OPEN_MULTI_STREAM)
      {
        back /= 2;
        front /= 2;
      }
      m_pCache = std::make_unique<CCircularCache>(front, back);
    }
    if (m_flags & FILE_OPEN_MULTI_STREAM)
      m_pCache = std::make_unique<CDoubleCache>(m_pCache.release());
  }

  if (m_pCache->Open() != CacheResult::Ok)
  {
    CLog::Log(LOGERROR, "CFileCache::Open - failed to open cache");
    Close();
    return false;
  }

  m_readPos = 0;
  m_writePos = 0;
  m_writeRate = DefaultReadRate;
  m_writeRateActual = 0;
  m_cacheFull = false;
  m_sourceFailed = false;
  m_consumerBlock = 0;
  m_seekEvent.Reset();
  m_seekEnded.Reset();
  {
    CScopedLock hold(m_holdSection);
    m_readerGaveUp = false;
    m_sourceHeld = false;
  }
  m_threadEnded = false;
  m_readCancelled = false;
  {
    CScopedLock hold(m_holdSection);
    m_sourceOpen = true;
  }
  CThread::Create(false);
  return true;
}

void CFileCache::Process()
{
  if (!m_pCache)
  {
    CLog::Log(LOGERROR, "CFileCache::Process - sanity failed. no cache strategy");
    return;
  }
  // Only for a strategy that keeps no memory of its own (the source reads
  // straight into a ring); grows with the consumer's blocks.
  std::vector<char> buffer;
  if (!GrowBuffer(buffer, m_chunkSize))
    return;

  CRateMeter average;
  CRateMeter limiter;
  bool filledToEnd = false;
  const float factor = ::GetServices<FileCacheServices>()->getReadBufferFactor();
  // A thread waiting for the reader (throttled or full) goes on as soon as
  // the reader has taken enough, not after a fixed pause, so that a fast
  // reader never drains the cache; the reader wakes it only once.
  CEventGroup seekOrConsumed{&m_seekEvent, &m_consumed};
  uint32_t readSize = 0;

  while (!m_bStop)
  {
    m_fileSize = m_source.GetLength();

    // Signaled and Reset consume the request; a wait of 0 ms would sleep for
    // the timer slack on every pass. Reset only what was seen: a request set
    // between the two would be lost, and its seeker would wait for ever.
    const bool seekRequested = m_seekEvent.Signaled();
    if (seekRequested)
    {
      m_seekEvent.Reset();
      const int64_t end = m_pCache->CachedEndAfterSeek(m_seekPos);
      filledToEnd = end == m_fileSize;
      bool sourceThere = true;
      if (!filledToEnd)
      {
        m_nSeekResult = m_source.Seek(end, SEEK_SET);
        if (m_nSeekResult != end)
        {
          CLog::Log(LOGERROR, "CFileCache::Process - Error %d seeking. Seek returned %lld", errno,
                    static_cast<long long>(m_nSeekResult.load()));
          m_seekPossible = m_source.IoControl(IoSeekPossible, nullptr);
          sourceThere = false;
        }
      }
      if (sourceThere)
      {
        const bool emptied = m_pCache->Rebase(m_seekPos, false);
        m_readPos = m_seekPos.load();
        m_writePos = m_pCache->CachedEnd();
        average.Reset(m_writePos, emptied);
        limiter.Reset(m_writePos);
        m_cacheFull = m_pCache->WriteRoom(m_chunkSize) == 0;
        m_nSeekResult = m_seekPos.load();
        readSize = 0;
      }
      m_seekEnded.Set();
      if (!sourceThere)
        continue;
    }

    bool seekWaits = false;
    while (m_writeRate != 0 && !m_bStop)
    {
      const float limit = static_cast<float>(m_writeRate) * factor;
      if (limit > static_cast<float>(m_writePos - m_readPos))
      {
        limiter.Reset(m_writePos);
        break;
      }
      if (limit > static_cast<float>(limiter.Rate(m_writePos)))
        break;
      // Woken once the data ahead is below the limit again.
      const int64_t below = m_writePos - static_cast<int64_t>(limit) + 1;
      if (m_readPos >= below)
        break;
      // A seeker waits for the seek step, not for one more read.
      seekWaits = WaitForReader(seekOrConsumed, below);
      if (seekWaits)
        break;
    }
    if (seekWaits)
      continue;

    readSize = NextReadSize(readSize);
    uint32_t wanted = readSize;
    if (m_writeRate != 0)
    {
      // A large read stays within the throttle's limit, one chunk at least.
      const int64_t allowed = static_cast<int64_t>(static_cast<float>(m_writeRate) * factor) -
                              (m_writePos - m_readPos);
      const int64_t chunks = std::max<int64_t>(1, allowed / m_chunkSize);
      wanted = static_cast<uint32_t>(std::min<int64_t>(wanted, chunks * m_chunkSize));
    }
    uint32_t room = 0;
    char* direct = nullptr;
    // At the known end the read finds nothing; a reservation would only hide
    // history from the reader meanwhile.
    const bool atEnd = m_fileSize > 0 && m_writePos >= m_fileSize;
    if (!filledToEnd && !atEnd)
      direct = m_pCache->ReserveWrite(wanted, room);
    if (!direct)
      room = m_pCache->WriteRoom(atEnd ? m_chunkSize : wanted);
    m_cacheFull = room == 0;
    if (m_cacheFull && !filledToEnd)
    {
      // Until the reader has taken a read's worth, or half of what it can.
      const int64_t ahead = m_writePos - m_readPos;
      average.Pause();
      WaitForReader(seekOrConsumed,
                    m_readPos + std::clamp<int64_t>(ahead / 2, 1, static_cast<int64_t>(wanted)));
      average.Resume();
      continue;
    }
    if (!direct && !GrowBuffer(buffer, room))
      break;

    ssize_t count = 0;
    if (!filledToEnd)
      count = m_source.Read(direct ? direct : buffer.data(), room);
    if (count == 0)
    {
      if (direct)
        m_pCache->CommitWrite(0);
      CLog::Log(LOGINFO, "CFileCache::Process - Hit eof.");
      m_pCache->MarkEndOfInput();
      CEventGroup seekOrStop{&m_seekEvent, &m_StopEvent};
      if (seekOrStop.Wait() != &m_seekEvent)
        break;
      m_pCache->ClearInputEnded();
      m_seekEvent.Set();
      continue;
    }
    if (count < 0 && WaitWhileHeld())
    {
      if (direct)
        m_pCache->CommitWrite(0);
      continue;
    }
    if (count < 0)
    {
      m_sourceFailed = true;
      m_bStop = true;
    }

    int64_t total = 0;
    if (direct)
    {
      total = std::max<ssize_t>(count, 0);
      if (m_pCache->CommitWrite(static_cast<uint32_t>(total)) < 0)
      {
        CLog::Log(LOGERROR, "CFileCache::Process - error writing to cache");
        m_bStop = true;
        total = 0;
      }
    }
    while (!direct && !m_bStop && total < count)
    {
      const int n = m_pCache->WriteToCache(buffer.data() + total,
                                           static_cast<uint32_t>(count - total));
      if (n < 0)
      {
        CLog::Log(LOGERROR, "CFileCache::Process - error writing to cache");
        m_bStop = true;
        break;
      }
      if (n == 0)
      {
        average.Pause();
        m_pCache->m_space.WaitMSec(5);
        average.Resume();
      }
      total += n;
      if (m_seekEvent.Signaled())
        break;
    }

    m_writePos += total;
    m_writeRateActual = average.Rate(m_writePos, 1000);
  }
}

uint32_t CFileCache::NextReadSize(uint32_t previous) const
{
  // Whole chunks, at first as many as the consumer's block spans; doubled on
  // every read after that while the consumer asks for large blocks, so that
  // a restart still delivers its first bytes soon.
  const uint64_t chunk = m_chunkSize;
  const uint64_t block = std::min<uint64_t>(m_consumerBlock, MaximumChunk);
  const uint64_t first = std::max<uint64_t>(1, (block + chunk - 1) / chunk) * chunk;
  const uint64_t limit = std::max(first, std::min<uint64_t>(block * ReadAheadBlocks, MaximumChunk) /
                                             chunk * chunk);
  if (previous < first)
    return static_cast<uint32_t>(first);
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{previous} * 2, limit));
}

bool CFileCache::WaitForReader(CEventGroup& seekOrConsumed, int64_t readPosition)
{
  m_wakeAt = readPosition;
  bool seek = false;
  if (m_readPos < readPosition)
  {
    seek = seekOrConsumed.Wait(ReaderWait) == &m_seekEvent;
    // For the seek step of the next pass.
    if (seek)
      m_seekEvent.Set();
  }
  m_wakeAt = std::numeric_limits<int64_t>::max();
  return seek;
}

void CFileCache::HoldSource()
{
  CScopedLock lock(m_holdSection);
  if (!m_sourceOpen)
    return;
  m_readerGaveUp = true;
  if (!m_sourceHeld)
    m_sourceHeld = m_source.IoControl(IoCancelRead, nullptr) == 0;
}

void CFileCache::ReaderIsBack()
{
  CScopedLock lock(m_holdSection);
  if (!m_readerGaveUp)
    return;
  m_readerGaveUp = false;
  m_readerBack.Set();
}

bool CFileCache::WaitWhileHeld()
{
  CEventGroup backOrStop{&m_readerBack, &m_StopEvent};
  while (!m_bStop)
  {
    {
      CScopedLock lock(m_holdSection);
      if (!m_sourceHeld)
        return false;
      if (!m_readerGaveUp)
      {
        m_sourceHeld = false;
        m_source.IoControl(IoAllowRead, nullptr);
        return true;
      }
    }
    backOrStop.Wait(ReaderWait);
  }
  return false;
}

bool CFileCache::GrowBuffer(std::vector<char>& buffer, size_t size)
{
  if (buffer.size() >= size)
    return true;
  try
  {
    buffer.resize(size);
    return true;
  }
  catch (const std::bad_alloc&)
  {
    CLog::Log(LOGERROR, "%s - failed to allocate read buffer", "XFILE::CFileCache::Process");
    return false;
  }
}

void CFileCache::OnExit()
{
  m_bStop = true;
  m_threadEnded = true;
  // A blocked reader and a waiting seeker both return.
  if (m_pCache)
    m_pCache->MarkEndOfInput();
  m_seekEnded.Set();
}

bool CFileCache::Exists(const CURL& url)
{
  return CFile::Exists(url.Get(), true);
}

int CFileCache::Stat(const CURL& url, struct stat* buffer)
{
  return CFile::Stat(url.Get(), buffer);
}

ssize_t CFileCache::Read(void* lpBuf, size_t uiBufSize)
{
  CScopedLock lock(m_sync);
  if (!m_pCache)
  {
    CLog::Log(LOGERROR, "%s - sanity failed. no cache strategy!", "XFILE::CFileCache::Read");
    return -1;
  }
  if (m_readCancelled)
    return -1;
  const uint32_t size = static_cast<uint32_t>(std::min(uiBufSize, MaxReadSize));
  m_consumerBlock = size;
  ReaderIsBack();

  int64_t n = 0;
  while (true)
  {
    n = m_pCache->ReadFromCache(static_cast<char*>(lpBuf), size);
    if (n > 0)
    {
      m_readPos += n;
      WakeThread();
      return static_cast<ssize_t>(n);
    }
    if (n != CacheResult::WouldBlock)
      break;
    const int64_t r = AwaitData(*m_pCache, 1, m_readCancelled);
    if (r > 0)
      continue;
    n = r;
    break;
  }

  if (n == CacheResult::TimedOut)
  {
    if (m_readCancelled)
      CLog::Log(LOGDEBUG, "%s - the read was cancelled", "XFILE::CFileCache::Read");
    else if (CJob::CancelledOnThisThread())
      CLog::Log(LOGDEBUG, "%s - the reader's job was cancelled", "XFILE::CFileCache::Read");
    else
      CLog::Log(LOGWARNING, "%s - timeout waiting for data", "XFILE::CFileCache::Read");
    HoldSource();
    return -1;
  }
  if (n == 0)
  {
    // The cached bytes are read; a failed source is not a complete file.
    if (m_sourceFailed)
    {
      CLog::Log(LOGERROR, "%s - the source failed at %lld", "XFILE::CFileCache::Read",
                static_cast<long long>(m_readPos.load()));
      return -1;
    }
    return 0;
  }
  CLog::Log(LOGERROR, "%s - cache strategy returned unknown error code %d",
            "XFILE::CFileCache::Read", static_cast<int>(n));
  return -1;
}

int64_t CFileCache::Seek(int64_t iFilePosition, int iWhence)
{
  CScopedLock lock(m_sync);
  if (!m_pCache)
  {
    CLog::Log(LOGERROR, "%s - sanity failed. no cache strategy!", "XFILE::CFileCache::Seek");
    return -1;
  }

  int64_t target = 0;
  switch (iWhence)
  {
    case SEEK_SET:
      target = iFilePosition;
      break;
    case SEEK_CUR:
      target = m_readPos + iFilePosition;
      break;
    case SEEK_END:
      target = m_fileSize + iFilePosition;
      break;
    default:
      return -1;
  }

  if (m_readCancelled)
    return -1;
  ReaderIsBack();
  if (target == m_readPos)
    return m_readPos;

  const int64_t inCache = m_pCache->Seek(target);
  if (inCache == target)
  {
    m_readPos = target;
    WakeThread();
    return target;
  }
  if (m_seekPossible == 0)
    return inCache;
  if (m_threadEnded)
    return -1;

  const int64_t restart = std::max<int64_t>(0, m_fileSize - m_chunkSize);
  m_seekPos = std::min(target, restart);
  m_seekEnded.Reset();
  m_seekEvent.Set();
  bool ended = false;
  while (!(ended = m_seekEnded.WaitMSec(100)))
  {
    if (m_threadEnded || m_readCancelled || CJob::CancelledOnThisThread())
      break;
    CCancelScope::StillWaiting();
  }
  // Given up while the thread still works on it: where the source stands
  // is unknown.
  if (!ended && !m_threadEnded)
    return -1;
  if (m_threadEnded && m_nSeekResult != m_seekPos)
  {
    CLog::Log(LOGWARNING, "%s - seek to %lld failed.", "XFILE::CFileCache::Seek",
              static_cast<long long>(m_seekPos.load()));
    return -1;
  }
  // The source could not go there: the strategy and the position stay.
  if (m_nSeekResult != m_seekPos)
    return -1;

  if (m_seekPos < target)
  {
    CLog::Log(LOGDEBUG, "%s - waiting for position %lld.", "XFILE::CFileCache::Seek",
              static_cast<long long>(target));
    const int64_t needed = target - m_seekPos;
    const int64_t r = AwaitData(*m_pCache, static_cast<uint32_t>(needed), m_readCancelled);
    if (r < needed)
    {
      CLog::Log(LOGWARNING, "%s - failed to get remaining data", "XFILE::CFileCache::Seek");
      return -1;
    }
    if (m_pCache->Seek(target) != target)
      return -1;
  }

  m_readPos = target;
  m_seekEvent.Reset();
  return target;
}

void CFileCache::Close()
{
  StopThread(true);
  {
    CScopedLock hold(m_holdSection);
    m_sourceOpen = false;
  }

  CScopedLock lock(m_sync);
  if (m_pCache)
    m_pCache->Close();
  m_source.Close();
}

void CFileCache::WakeThread()
{
  // Paired with the thread's store of the wake position before it looks at
  // the read position: one of the two sees the other's.
  int64_t wakeAt = m_wakeAt;
  if (m_readPos >= wakeAt &&
      m_wakeAt.compare_exchange_strong(wakeAt, std::numeric_limits<int64_t>::max()))
    m_consumed.Set();
}

int64_t CFileCache::GetPosition()
{
  return m_readPos;
}

int64_t CFileCache::GetLength()
{
  return m_fileSize;
}

int CFileCache::IoControl(int request, void* param)
{
  switch (request)
  {
    case IoSeekPossible:
      return m_seekPossible;
    case IoCacheStatus:
    {
      if (!m_pCache || !param)
        return -1;
      CacheStatus* status = static_cast<CacheStatus*>(param);
      status->forward = m_pCache->AwaitData(0, 0);
      status->maxrate = m_writeRate;
      status->currate = m_writeRateActual;
      status->full = m_cacheFull;
      return 0;
    }
    case IoSetCacheRate:
      if (!param)
        return -1;
      m_writeRate = *static_cast<uint32_t*>(param);
      return 0;
    case IoCancelRead:
      // The reader gives up its wait; the source's read in flight is cut,
      // as for a reader that timed out.
      m_readCancelled = true;
      HoldSource();
      return 0;
    case IoAllowRead:
      m_readCancelled = false;
      return 0;
    default:
      return -1;
  }
}

std::string CFileCache::GetContentCharset()
{
  return m_source.GetContentCharset();
}

std::string CFileCache::GetContent()
{
  return m_source.GetContent();
}

} // namespace XFILE
