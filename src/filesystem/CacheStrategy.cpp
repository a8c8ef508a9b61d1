/*
 * Buffers a source in a temporary file that one side appends to and the other reads from. The
 * start position is the place in the source of the file's first byte; the read and write positions
 * count from there, and the difference between them is what can be read. Writing and ending the
 * input signal an event on which AwaitData sleeps. The double cache forwards to a current store
 * and keeps the previous one, so that Rebase can return to data already fetched by swapping the
 * two.
 */
#include "filesystem/CacheStrategy.h"

#include "core/Deadline.h"
#include "core/Log.h"
#include "paths/PathServices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace XFILE
{

namespace
{
// Upper limit for a single read or write call; the loops below go on until the whole size is done.
constexpr uint32_t MaxTransfer = 0x7FFFFFFF;
constexpr int MaxCacheFiles = 999;
// Beyond the written end by more than this, a seek does not wait for data.
constexpr int64_t SeekWaitLimit = 500000;

// The first of filecache000.cache to filecache999.cache not present in the
// temporary folder, created there for its owner alone; O_EXCL counts a name
// that another process takes at the same moment as present. Empty path: every
// name is taken; -1 with a path: that one could not be created.
int CreateCacheFile(std::string& path)
{
  path.clear();
  for (int i = 0; i <= MaxCacheFiles; ++i)
  {
    char name[64];
    std::snprintf(name, sizeof(name), "special://temp/filecache%03d.cache", i);
    const std::string candidate = ::GetServices<PathServices>()->translatePath(name);
    const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Only a name already taken is worth another try. Any other error ends the search, and the
    // path tells the caller which file failed.
    if (fd >= 0 || errno != EEXIST)
    {
      path = candidate;
      return fd;
    }
  }
  return -1;
}
} // namespace

// ---- simple file cache ----

CSimpleFileCache::CSimpleFileCache() = default;

CSimpleFileCache::~CSimpleFileCache()
{
  Close();
}

int CSimpleFileCache::Open()
{
  // Drops the file and descriptors of an earlier Open, which would otherwise be lost.
  Close();
  m_hDataAvailEvent = std::make_unique<CEvent>();

  std::string path;
  const int fd = CreateCacheFile(path);
  if (path.empty())
  {
    CLog::Log(LOGERROR, "%s - Unable to generate a new filename", "XFILE::CSimpleFileCache::Open");
    Close();
    return CacheResult::Error;
  }
  if (fd < 0)
  {
    CLog::LogFunction(LOGERROR, "XFILE::CSimpleFileCache::Open",
                      "failed to create file \"%s\" for writing", path.c_str());
    Close();
    return CacheResult::Error;
  }
  // Set only once the file has been created, so that Close never deletes a file this object did
  // not make.
  m_filename = path;
  m_writer = fd;
  m_reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (m_reader < 0)
  {
    CLog::LogFunction(LOGERROR, "XFILE::CSimpleFileCache::Open",
                      "failed to open file \"%s\" for reading", m_filename.c_str());
    Close();
    return CacheResult::Error;
  }
  return CacheResult::Ok;
}

// Can be called repeatedly: the descriptors go back to -1 and the name becomes empty, so a second
// call finds nothing to do.
void CSimpleFileCache::Close()
{
  m_hDataAvailEvent.reset();
  if (m_writer >= 0)
    close(m_writer);
  if (m_reader >= 0)
    close(m_reader);
  m_writer = -1;
  m_reader = -1;
  if (!m_filename.empty() && unlink(m_filename.c_str()) != 0)
    CLog::LogFunction(LOGWARNING, "XFILE::CSimpleFileCache::Close",
                      "failed to delete temporary file \"%s\"", m_filename.c_str());
  m_filename.clear();
}

uint32_t CSimpleFileCache::WriteRoom(uint32_t requested)
{
  // The file has no fixed capacity, so whatever is asked for is granted.
  return requested;
}

int CSimpleFileCache::WriteToCache(const char* buffer, uint32_t size)
{
  uint32_t written = 0;
  while (written < size)
  {
    const uint32_t step = std::min(size - written, MaxTransfer);
    // Writes at an explicit offset, so the file's own position plays no part.
    const ssize_t n = pwrite(m_writer, buffer + written, step, m_nWritePosition.load());
    if (n < 1)
    {
      CLog::LogFunction(LOGERROR, "XFILE::CSimpleFileCache::WriteToCache",
                        "failed to write to file");
      return CacheResult::Error;
    }
    written += static_cast<uint32_t>(n);
    // Moved only after the bytes are in the file: a reader goes by this position and must not get
    // ahead of the data. Parts written before a failure stay counted.
    m_nWritePosition += n;
  }
  if (m_hDataAvailEvent)
    m_hDataAvailEvent->Set();
  return static_cast<int>(written);
}

int CSimpleFileCache::ReadFromCache(char* buffer, uint32_t maximum)
{
  const int64_t available = m_nWritePosition - m_nReadPosition;
  // Zero tells the reader that the input is over, WouldBlock that more may still come.
  if (available <= 0)
    return IsInputEnded() ? 0 : CacheResult::WouldBlock;

  // The smaller value is chosen in 64 bits before narrowing: with 5 GiB available and a maximum of
  // 1000 the result is 1000, not a cut-off remainder.
  const uint32_t wanted = static_cast<uint32_t>(std::min<int64_t>(maximum, available));
  uint32_t done = 0;
  while (done < wanted)
  {
    const uint32_t step = std::min(wanted - done, MaxTransfer);
    const ssize_t n = pread(m_reader, buffer + done, step, m_nReadPosition.load());
    if (n == 0)
      break;
    if (n < 0)
    {
      CLog::LogFunction(LOGERROR, "XFILE::CSimpleFileCache::ReadFromCache",
                        "failed to read from file");
      return CacheResult::Error;
    }
    done += static_cast<uint32_t>(n);
    m_nReadPosition += n;
  }
  // Signalled only when the read position has really moved.
  if (done > 0)
    m_space.Set();
  return static_cast<int>(done);
}

int64_t CSimpleFileCache::AwaitData(uint32_t minimum, uint32_t milliseconds)
{
  // With no time to wait this merely reports what is there. Once the input has ended the result
  // may be less than the minimum, so callers must compare it.
  if (milliseconds == 0 || IsInputEnded())
    return m_nWritePosition - m_nReadPosition;

  // One deadline for all rounds: if the first of 5000 milliseconds' waiting ends after 3000 with
  // too little data, 2000 remain.
  const CDeadline deadline(milliseconds);
  while (!IsInputEnded())
  {
    const int64_t available = m_nWritePosition - m_nReadPosition;
    if (available >= static_cast<int64_t>(minimum))
      return available;
    if (!m_hDataAvailEvent || !m_hDataAvailEvent->WaitMSec(deadline.MillisLeft()))
      return CacheResult::TimedOut;
  }
  return m_nWritePosition - m_nReadPosition;
}

int64_t CSimpleFileCache::Seek(int64_t position)
{
  // From a place in the source to an offset in the file: with a start of 1000, position 1200 is
  // offset 200.
  const int64_t target = position - m_nStartPosition;
  if (target < 0)
  {
    CLog::Log(LOGDEBUG, "CSimpleFileCache::Seek, request seek before start of cache.");
    return CacheResult::Error;
  }

  // Negative or zero when the target is already written. Up to 500000 bytes ahead is waited for,
  // for at most five seconds; one byte more fails at once. The wait counts from the read position:
  // reading at 100 with a target of 700 needs 600 bytes.
  const int64_t ahead = target - m_nWritePosition;
  if (ahead > SeekWaitLimit ||
      (ahead > 0 &&
       AwaitData(static_cast<uint32_t>(target - m_nReadPosition), 5000) == CacheResult::TimedOut))
  {
    CLog::Log(LOGDEBUG, "CSimpleFileCache::Seek - Attempt to seek past read data");
    return CacheResult::Error;
  }
  // A wait that ended with the input may still leave the target unwritten.
  if (target > m_nWritePosition)
  {
    CLog::Log(LOGDEBUG, "CSimpleFileCache::Seek - Attempt to seek past read data");
    return CacheResult::Error;
  }

  m_nReadPosition = target;
  m_space.Set();
  return position;
}

// Moves the store to another place in the source. False means the data was kept and only the
// reader moved; true means it starts empty at the new position.
bool CSimpleFileCache::Rebase(int64_t sourcePosition, bool clearAlways)
{
  if (!clearAlways && HoldsPosition(sourcePosition))
  {
    m_nReadPosition = sourcePosition - m_nStartPosition;
    return false;
  }
  // Earlier data in the file is overwritten as the writer goes on.
  m_nStartPosition = sourcePosition;
  m_nWritePosition = 0;
  m_nReadPosition = 0;
  return true;
}

void CSimpleFileCache::MarkEndOfInput()
{
  m_inputEnded = true;
  if (m_hDataAvailEvent)
    m_hDataAvailEvent->Set();
}

int64_t CSimpleFileCache::CachedEndAfterSeek(int64_t position)
{
  // With a start of 1000 and 500 bytes written, position 1200 gives 1500, while 2000 is not held
  // and gives 2000 itself.
  const int64_t end = m_nStartPosition + m_nWritePosition;
  return position >= m_nStartPosition && position <= end ? end : position;
}

int64_t CSimpleFileCache::CachedEnd()
{
  return m_nStartPosition + m_nWritePosition;
}

bool CSimpleFileCache::HoldsPosition(int64_t position)
{
  // The end itself counts as held: a reader may stand there, where the next byte will arrive.
  return position >= m_nStartPosition && position <= m_nStartPosition + m_nWritePosition;
}

CCacheStrategy* CSimpleFileCache::CloneEmpty()
{
  // Not opened yet, and the caller's to delete.
  return new CSimpleFileCache();
}

// ---- double cache ----

CDoubleCache::CDoubleCache(CCacheStrategy* impl) : m_pCache(impl) {}

CDoubleCache::~CDoubleCache() = default;

int CDoubleCache::Open()
{
  return m_pCache->Open();
}

void CDoubleCache::Close()
{
  // The current store object is kept so that Open can use it again; the old one is destroyed.
  m_pCache->Close();
  m_pCacheOld.reset();
}

uint32_t CDoubleCache::WriteRoom(uint32_t requested)
{
  return m_pCache->WriteRoom(requested);
}

int CDoubleCache::WriteToCache(const char* buffer, uint32_t size)
{
  return m_pCache->WriteToCache(buffer, size);
}

char* CDoubleCache::ReserveWrite(uint32_t requested, uint32_t& length)
{
  return m_pCache->ReserveWrite(requested, length);
}

int CDoubleCache::CommitWrite(uint32_t length)
{
  return m_pCache->CommitWrite(length);
}

int CDoubleCache::ReadFromCache(char* buffer, uint32_t maximum)
{
  return m_pCache->ReadFromCache(buffer, maximum);
}

int64_t CDoubleCache::AwaitData(uint32_t minimum, uint32_t milliseconds)
{
  return m_pCache->AwaitData(minimum, milliseconds);
}

int64_t CDoubleCache::Seek(int64_t position)
{
  // What only the old store holds is the thread's to swap in (Rebase).
  if (!m_pCache->HoldsPosition(position) && m_pCacheOld && m_pCacheOld->HoldsPosition(position))
    return CacheResult::Error;
  return m_pCache->Seek(position);
}

bool CDoubleCache::Rebase(int64_t sourcePosition, bool clearAlways)
{
  // Stays with the current store unless the old one holds the position and reaches further. If the
  // current ends at 500 and the old at 900, position 400 goes to the old one, which leaves less to
  // fetch again.
  if (!clearAlways && m_pCache->HoldsPosition(sourcePosition) &&
      (!m_pCacheOld || !m_pCacheOld->HoldsPosition(sourcePosition) ||
       m_pCache->CachedEnd() >= m_pCacheOld->CachedEnd()))
    return m_pCache->Rebase(sourcePosition, false);

  // The second store is made at the first move that needs it. If it cannot be opened, the cache
  // works on with one store, and the move is done there.
  if (!m_pCacheOld)
  {
    std::unique_ptr<CCacheStrategy> fresh(m_pCache->CloneEmpty());
    if (fresh->Open() != CacheResult::Ok)
      return m_pCache->Rebase(sourcePosition, clearAlways);
    const bool emptied = fresh->Rebase(sourcePosition, clearAlways);
    // The order matters: the current store must be put away before the fresh one takes its place,
    // or its data would be destroyed.
    m_pCacheOld = std::move(m_pCache);
    m_pCache = std::move(fresh);
    return emptied;
  }

  // Keeps its data if it holds the position and is emptied otherwise. After the swap, the store
  // just left is the one to return to.
  const bool emptied = m_pCacheOld->Rebase(sourcePosition, clearAlways);
  std::swap(m_pCache, m_pCacheOld);
  return emptied;
}

void CDoubleCache::MarkEndOfInput()
{
  m_pCache->MarkEndOfInput();
}

bool CDoubleCache::IsInputEnded() const
{
  return m_pCache->IsInputEnded();
}

void CDoubleCache::ClearInputEnded()
{
  m_pCache->ClearInputEnded();
}

int64_t CDoubleCache::CachedEndAfterSeek(int64_t position)
{
  // A store that does not hold the position answers with the position itself, so the larger value
  // is right: 400 from one and 900 from the other give 900.
  int64_t end = m_pCache->CachedEndAfterSeek(position);
  if (m_pCacheOld)
    end = std::max(end, m_pCacheOld->CachedEndAfterSeek(position));
  return end;
}

int64_t CDoubleCache::CachedEnd()
{
  return m_pCache->CachedEnd();
}

bool CDoubleCache::HoldsPosition(int64_t position)
{
  return m_pCache->HoldsPosition(position) || (m_pCacheOld && m_pCacheOld->HoldsPosition(position));
}

CCacheStrategy* CDoubleCache::CloneEmpty()
{
  // Clones only the current store; the new pair gets its second one when Rebase needs it.
  return new CDoubleCache(m_pCache->CloneEmpty());
}

} // namespace XFILE
