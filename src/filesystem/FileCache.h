#pragma once

#include "core/Event.h"
#include "core/Thread.h"
#include "filesystem/File.h"
#include "filesystem/IFile.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace XFILE
{

class CCacheStrategy;

// What IoCacheStatus fills.
struct CacheStatus
{
  // Bytes cached ahead of the read position.
  int64_t forward = 0;
  // The read rate the thread is held to, bytes per second (0: none).
  uint32_t maxrate = 0;
  // The measured fill rate, bytes per second.
  uint32_t currate = 0;
  // No room for another chunk at the last look.
  bool full = false;
};

// A read-ahead cache in front of a slow source: a "FileCache" thread copies
// the source (opened through a CFile of its own, uncached) into a cache
// strategy and the caller reads and seeks there; a seek outside the held
// data makes the thread restart the source. The thread keeps about
// "readbufferfactor" seconds of the read rate ahead (IoSetCacheRate, 0: as
// much as fits). Open, Read, Seek and Close are for one caller thread;
// GetPosition, GetLength and IoControl may run beside them.
class CFileCache : public IFile, public CThread
{
public:
  explicit CFileCache(uint32_t flags);
  ~CFileCache() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  int Stat(const CURL& url, struct stat* buffer) override;
  // -1 also for a failed source once the data cached before the failure is
  // read, and for a source that sent nothing for 10 s or while the reader's
  // job is cancelled; that source is then not read (nor reconnected) until
  // the next Read or Seek. After IoCancelRead (from any thread: a waiting
  // read returns within a tenth of a second) -1 at once until IoAllowRead.
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  // A failed seek answers -1 and keeps the position; so does a seek while
  // the read is cancelled.
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  int IoControl(int request, void* param) override;
  std::string GetContentCharset() override;
  std::string GetContent() override;

  void StopThread(bool bWait = true) override;

  // The strategy of the last open; null before the first.
  CCacheStrategy* GetStrategy() const { return m_pCache.get(); }

protected:
  void Process() override;
  void OnExit() override;

private:
  // How much the thread asks of the source in its next read.
  uint32_t NextReadSize(uint32_t previous) const;
  static bool GrowBuffer(std::vector<char>& buffer, size_t size);
  // Waits until the reader reaches readPosition; true when a seek came first
  // (the request stays set for the next pass).
  bool WaitForReader(CEventGroup& seekOrConsumed, int64_t readPosition);
  // The reader's side of WaitForReader.
  void WakeThread();
  // A reader told of a time-out is not read for: the source's read in flight
  // is cut and the source waits until the reader reads or seeks again.
  void HoldSource();
  void ReaderIsBack();
  // After a failed source read: true when it was cut by HoldSource and the
  // reader is back, false for a failure of the source or a stop.
  bool WaitWhileHeld();

  std::unique_ptr<CCacheStrategy> m_pCache;
  std::atomic<int> m_seekPossible{0};
  CFile m_source;
  std::string m_sourcePath;
  CEvent m_seekEvent;
  CEvent m_seekEnded;
  std::atomic<int64_t> m_nSeekResult{0};
  std::atomic<int64_t> m_seekPos{0};
  std::atomic<int64_t> m_readPos{0};
  std::atomic<int64_t> m_writePos{0};
  unsigned m_chunkSize = 0;
  std::atomic<uint32_t> m_writeRate{0};
  std::atomic<uint32_t> m_writeRateActual{0};
  std::atomic<bool> m_cacheFull{false};
  std::atomic<int64_t> m_fileSize{0};
  const uint32_t m_flags;
  CCriticalSection m_sync;
  // The thread has ended; no seek request reaches it any more.
  std::atomic<bool> m_threadEnded{true};
  // The source failed a read; its end is an error, not the end of the file.
  std::atomic<bool> m_sourceFailed{false};
  // The size of the consumer's last read.
  std::atomic<uint32_t> m_consumerBlock{0};
  // Set by the reader once its position reaches m_wakeAt (none: the largest
  // position), for the thread waiting on it.
  CEvent m_consumed;
  std::atomic<int64_t> m_wakeAt{std::numeric_limits<int64_t>::max()};
  // IoCancelRead came; reads and seeks fail until IoAllowRead.
  std::atomic<bool> m_readCancelled{false};
  // Guards the flags below and the source's IoCancelRead/IoAllowRead, which
  // may come from another thread only while the source is open.
  CCriticalSection m_holdSection;
  bool m_sourceOpen = false;
  bool m_readerGaveUp = false;
  bool m_sourceHeld = false;
  CEvent m_readerBack;
};

} // namespace XFILE
