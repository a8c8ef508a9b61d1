#pragma once

#include "filesystem/File.h"
#include "filesystem/IFile.h"

#include <string>

namespace XFILE
{

// Base of alias protocols: every operation runs on the real path that
// TranslatePath gives, through the ordinary front object, so the real
// protocol's caching and redirects apply. A read-only subclass refuses every
// writing operation without passing it on.
class COverrideFile : public IFile
{
public:
  explicit COverrideFile(bool writable);
  ~COverrideFile() override;

  bool Open(const CURL& url) override;
  bool OpenForWrite(const CURL& url, bool bOverWrite = false) override;
  bool Exists(const CURL& url) override;
  int Stat(struct stat* buffer) override;
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  ssize_t Write(const void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  bool Delete(const CURL& url) override;
  bool Rename(const CURL& url, const CURL& urlnew) override;

protected:
  // The real path of an alias URL; empty when it cannot be translated. Called
  // afresh for every operation.
  virtual std::string TranslatePath(const CURL& url) = 0;

  CFile m_file;
  const bool m_writable;
};

} // namespace XFILE
