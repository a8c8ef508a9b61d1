#pragma once

#include "filesystem/IFile.h"

namespace XFILE
{

// iso9660://<path>: a file of the data disc in the optical drive, read by
// handle through the process-wide reader. Read-only; at most 29 files are
// open at once.
class CISOFile : public IFile
{
public:
  CISOFile() = default;
  ~CISOFile() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  int Stat(const CURL& url, struct stat* buffer) override;
  // 0 at the end of the file.
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  // A position outside the file keeps the current one, which is returned.
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;

private:
  bool m_opened = false;
  int m_handle = -1;
};

} // namespace XFILE
