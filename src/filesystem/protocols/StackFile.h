#pragma once

#include "filesystem/IFile.h"

#include <string>
#include <vector>

namespace XFILE
{

// A stack:// path as one file for the checks made of a file: it exists when
// every part does, and its size is the sum of theirs. It is played by its
// parts, so it is not opened as one stream of bytes.
class CStackFile : public IFile
{
public:
  CStackFile() = default;
  ~CStackFile() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  // The first part's record with the parts' summed size and latest change.
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;

  // The parts of the stack that are not there, in stack order; every part
  // when the path holds none.
  static std::vector<std::string> MissingParts(const std::string& stackPath, bool useCache = true);
  // Gone only when no part is left: a part on disk still holds the film.
  static bool IsGone(const std::string& stackPath);
};

} // namespace XFILE
