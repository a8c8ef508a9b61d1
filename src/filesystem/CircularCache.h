#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "filesystem/CacheStrategy.h"

#include <cstdint>

namespace XFILE
{

// A window of the file in one fixed ring of front + back bytes: the front
// area holds data read ahead of the reader, the back area keeps data the
// reader has passed, so short seeks either way need no source. The byte of
// file position p lives at ring[p mod size]. One writer, one reader; every
// operation but Open and Close takes the ring's lock, and the waits give it up.
// Bytes are copied in and out with the lock released: the writer only touches
// room the reader cannot reach, and the reader only bytes the writer cannot
// overwrite before it has moved past them.
class CCircularCache : public CCacheStrategy
{
public:
  CCircularCache(uint32_t front, uint32_t back);
  ~CCircularCache() override;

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

  int64_t CachedEndAfterSeek(int64_t position) override;
  int64_t CachedEnd() override;
  bool HoldsPosition(int64_t position) override;

  CCacheStrategy* CloneEmpty() override;

  uint32_t GetSize() const { return m_size; }
  uint32_t GetBackSize() const { return m_size_back; }

private:
  uint32_t WriteLimit() const;
  int64_t Begin() const;

  int64_t m_beg = 0;
  int64_t m_end = 0;
  int64_t m_cur = 0;
  // The writer's open reservation at m_end.
  uint32_t m_reserved = 0;
  char* m_buf = nullptr;
  const uint32_t m_size;
  const uint32_t m_size_back;
  CCriticalSection m_sync;
  CEvent m_written;
};

} // namespace XFILE
