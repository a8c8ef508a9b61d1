#pragma once

#include "core/CriticalSection.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/PipesManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XFILE
{

// "pipe://N/": one end of a named in-memory pipe. OpenForWrite creates the
// pipe (a name in use is refused), Open joins it as a reader; either end
// reads and writes the same stream. Nothing moves the position.
class CPipeFile : public IFile, public IPipeListener
{
public:
  CPipeFile();
  ~CPipeFile() override;

  bool Open(const CURL& url) override;
  bool OpenForWrite(const CURL& url, bool bOverWrite = false) override;
  bool Exists(const CURL& url) override;
  // Size: what the writer announced with SetLength, -1 before.
  int Stat(struct stat* buffer) override;
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  // A single write larger than the pipe's ring fails.
  ssize_t Write(const void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  // Discards what is buffered; pushes nothing.
  void Flush() override;
  int Truncate(int64_t size) override;
  bool Delete(const CURL& url) override;
  bool Rename(const CURL& url, const CURL& urlnew) override;
  bool SetHidden(const CURL& url, bool hidden) override;
  int IoControl(int request, void* param) override;
  std::string GetContentCharset() override;

  void SetLength(int64_t len);
  int64_t AvailableToRead();
  void SetEndOfData();
  void SetOpenThreshold(int threshold);
  // Empty without a pipe.
  std::string GetName();

  void AddListener(IPipeListener* listener);
  void RemoveListener(IPipeListener* listener);

  void OnOverflow() override;
  void OnUnderflow() override;

private:
  int64_t m_pos = 0;
  int64_t m_length = -1;
  Pipe* m_pipe = nullptr;
  bool m_reading = false;
  CCriticalSection m_lock;
  std::vector<IPipeListener*> m_listeners;
};

} // namespace XFILE
