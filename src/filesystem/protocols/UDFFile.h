#pragma once

#include "filesystem/IFile.h"

#include <memory>

class udf25;
struct UDFOpenFile;

namespace XFILE
{

// A file inside a UDF disc image (udf://<image, encoded>/<path>), read-only
// and seekable. Exists and Stat use readers of their own and leave an open
// file alone. One thread at a time.
class CUDFFile : public IFile
{
public:
  CUDFFile();
  ~CUDFFile() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  // The image's root is a folder; any entry found inside, folders too, is a
  // regular file of its data's length. A missing entry sets errno ENOENT.
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  // A target beyond the end leaves the position where it was.
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  // The image stays open until the object is destroyed.
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;

private:
  bool m_open = false;
  std::unique_ptr<udf25> m_reader;
  std::unique_ptr<UDFOpenFile> m_handle;
};

} // namespace XFILE
