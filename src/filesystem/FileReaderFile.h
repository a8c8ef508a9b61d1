/*
 * Presents a URL wrapped in another protocol as an ordinary IFile by forwarding to one inner
 * CFile.
 */
#pragma once

#include "filesystem/File.h"
#include "filesystem/IFile.h"

namespace XFILE
{

// "filereader://<url>": reads <url> through the file cache.
class CFileReaderFile : public IFile
{
public:
  CFileReaderFile();
  ~CFileReaderFile() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;

  // The URL behind "filereader://".
  static std::string InnerPath(const CURL& url);

private:
  // Held by value, so the inner file's state lives and dies with this object.
  CFile m_reader;
};

} // namespace XFILE
