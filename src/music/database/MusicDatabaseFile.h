#pragma once

#include "filesystem/File.h"
#include "filesystem/IFile.h"

#include <string>

namespace XFILE
{

// "musicdb://…/<song id>.<ext>": the song's own file, opened read-only in
// its place. Only the file the library names for that song, and only when
// its extension is the one asked for; no writing.
class CMusicDatabaseFile : public IFile
{
public:
  CMusicDatabaseFile() = default;
  ~CMusicDatabaseFile() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;

  // The song's file path; "" when the name is no song id, the song is not
  // in the library, its file has another extension or the library does
  // not open.
  static std::string ResolveSongPath(const CURL& url);

private:
  CFile m_file;
};

} // namespace XFILE
