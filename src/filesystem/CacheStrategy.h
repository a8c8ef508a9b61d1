#pragma once

#include "core/Event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace XFILE
{

// What the strategies' counting operations answer instead of a count.
struct CacheResult
{
  static constexpr int Ok = 0;
  static constexpr int Error = -1;
  // Nothing to read yet; input has not ended.
  static constexpr int WouldBlock = -2;
  // A wait for data ran out of time.
  static constexpr int TimedOut = -3;
};

// A byte store addressed by file position, between the file cache's thread
// (the one writer) and its caller (the one reader). Sizes are 32-bit,
// positions 64-bit file positions.
class CCacheStrategy
{
public:
  CCacheStrategy() = default;
  CCacheStrategy(const CCacheStrategy&) = delete;
  CCacheStrategy& operator=(const CCacheStrategy&) = delete;
  virtual ~CCacheStrategy() = default;

  // 0, or -1.
  virtual int Open() = 0;
  virtual void Close() = 0;

  // How much of a write of that size fits now.
  virtual uint32_t WriteRoom(uint32_t requested) = 0;
  // Bytes taken, or -1.
  virtual int WriteToCache(const char* buffer, uint32_t size) = 0;
  // Where the writer may put up to length bytes of the next data itself, so
  // that the source reads straight into the store; length is 0 while full.
  // Null from a store that keeps no memory of its own: use WriteToCache.
  // Nothing is visible to the reader before CommitWrite.
  virtual char* ReserveWrite(uint32_t requested, uint32_t& length)
  {
    (void)requested;
    length = 0;
    return nullptr;
  }
  // Publishes length bytes of the last reservation; bytes taken, or -1.
  virtual int CommitWrite(uint32_t length)
  {
    (void)length;
    return -1;
  }
  // Bytes read, 0 at the end of input, -2 while nothing is there yet, -1.
  virtual int ReadFromCache(char* buffer, uint32_t maximum) = 0;
  // Bytes readable once at least minimum are there, input ended or the time
  // is up; -3 when the time ran out with nothing to read. 0 ms never waits.
  virtual int64_t AwaitData(uint32_t minimum, uint32_t milliseconds) = 0;

  // The position, or -1.
  virtual int64_t Seek(int64_t position) = 0;
  // Restarts filling at a source position; true when the store was emptied.
  virtual bool Rebase(int64_t sourcePosition, bool clearAlways) = 0;

  virtual void MarkEndOfInput() { m_inputEnded = true; }
  virtual bool IsInputEnded() const { return m_inputEnded; }
  virtual void ClearInputEnded() { m_inputEnded = false; }

  // Where held data ends when filling restarts at position.
  virtual int64_t CachedEndAfterSeek(int64_t position) = 0;
  virtual int64_t CachedEnd() = 0;
  virtual bool HoldsPosition(int64_t position) = 0;

  // A new, closed strategy of the same kind and sizes; the caller owns it.
  virtual CCacheStrategy* CloneEmpty() = 0;

  // Set when a read has freed room; the writer waits on it while full.
  CEvent m_space;

protected:
  std::atomic<bool> m_inputEnded{false};
};

// Everything in a temporary file "special://temp/filecacheNNN.cache", which
// holds what is streamed and is therefore readable by its owner alone. The
// file lives from Open to Close.
class CSimpleFileCache : public CCacheStrategy
{
public:
  CSimpleFileCache();
  ~CSimpleFileCache() override;

  int Open() override;
  void Close() override;

  uint32_t WriteRoom(uint32_t requested) override;
  int WriteToCache(const char* buffer, uint32_t size) override;
  int ReadFromCache(char* buffer, uint32_t maximum) override;
  int64_t AwaitData(uint32_t minimum, uint32_t milliseconds) override;

  int64_t Seek(int64_t position) override;
  bool Rebase(int64_t sourcePosition, bool clearAlways) override;

  void MarkEndOfInput() override;

  int64_t CachedEndAfterSeek(int64_t position) override;
  int64_t CachedEnd() override;
  bool HoldsPosition(int64_t position) override;

  CCacheStrategy* CloneEmpty() override;

  // The real path of the open temporary file; empty while closed.
  const std::string& GetFileName() const { return m_filename; }

private:
  std::string m_filename;
  int m_writer = -1;
  int m_reader = -1;
  std::unique_ptr<CEvent> m_hDataAvailEvent;
  std::atomic<int64_t> m_nStartPosition{0};
  std::atomic<int64_t> m_nWritePosition{0};
  std::atomic<int64_t> m_nReadPosition{0};
};

// Two inner strategies, swapped when a reader jumps to what only the older
// one holds, so that a reader alternating between two places of one file
// (interleaved streams) keeps both.
class CDoubleCache : public CCacheStrategy
{
public:
  // Takes the strategy over.
  explicit CDoubleCache(CCacheStrategy* impl);
  ~CDoubleCache() override;

  int Open() override;
  void Close() override;

  uint32_t WriteRoom(uint32_t requested) override;
  int WriteToCache(const char* buffer, uint32_t size) override;
  char* ReserveWrite(uint32_t requested, uint32_t& length) override;
  int CommitWrite(uint32_t length) override;
  int ReadFromCache(char* buffer, uint32_t maximum) override;
  int64_t AwaitData(uint32_t minimum, uint32_t milliseconds) override;

  int64_t Seek(int64_t position) override;
  bool Rebase(int64_t sourcePosition, bool clearAlways) override;

  void MarkEndOfInput() override;
  bool IsInputEnded() const override;
  void ClearInputEnded() override;

  int64_t CachedEndAfterSeek(int64_t position) override;
  int64_t CachedEnd() override;
  bool HoldsPosition(int64_t position) override;

  CCacheStrategy* CloneEmpty() override;

private:
  std::unique_ptr<CCacheStrategy> m_pCache;
  std::unique_ptr<CCacheStrategy> m_pCacheOld;
};

} // namespace XFILE
