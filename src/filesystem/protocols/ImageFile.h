#pragma once

#include "filesystem/File.h"
#include "filesystem/IFile.h"

namespace XFILE
{

// image://<encoded url>[/...]: an image as the texture cache knows it, read
// from the cache's local copy, which an open makes first when there is
// none. Existence and stat look only at what is cached (existence also at
// the wrapped file) and never cache. Read-only.
class CImageFile : public IFile
{
public:
  CImageFile();
  ~CImageFile() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;

private:
  CFile m_file;
};

} // namespace XFILE
