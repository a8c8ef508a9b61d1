#pragma once

#include "filesystem/IFile.h"

#include <cstdint>
#include <string>

namespace XFILE
{

// Local files: paths without a protocol and "file://" URLs of this machine.
// Reads and writes go straight to the kernel (pread/pwrite at a cached
// position) without a buffer of their own; the front object and the file
// cache buffer above. A file is "hidden" when its name begins with '.'.
// One thread at a time.
class CWin32File : public IFile
{
public:
  CWin32File();
  // The SMB variant: records the error number of each path operation.
  explicit CWin32File(bool asSmbFile);
  ~CWin32File() override;

  // Fails (logged) while another file is open; refuses folders.
  bool Open(const CURL& url) override;
  // Without overwrite an existing file is written from its start, over its old bytes.
  bool OpenForWrite(const CURL& url, bool bOverWrite = false) override;
  bool Exists(const CURL& url) override;
  int Stat(struct stat* statData) override;
  int Stat(const CURL& url, struct stat* statData) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  ssize_t Write(const void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Flush() override;
  // The position stays where it was.
  int Truncate(int64_t toSize) override;
  bool Delete(const CURL& url) override;
  // Never replaces an existing file; across file systems the file is copied and deleted.
  bool Rename(const CURL& urlCurrentName, const CURL& urlNewName) override;
  // Only a name's leading dot hides a file here: true when the name already
  // matches the request, false when it would have to change.
  bool SetHidden(const CURL& url, bool hidden) override;

  // SMB mode: the error number of the last path operation, 0 when closed.
  uint32_t GetLastSMBError() const { return m_lastSMBFileErr; }

  // The kernel's path for a URL: a path without a protocol, or a "file://" URL
  // without host (or "localhost") by its file part, with runs of separators
  // collapsed, "." dropped and ".." resolved against the previous component.
  // Empty for every other URL.
  static std::string ToLocalPath(const CURL& url);

private:
  std::string PathOf(const CURL& url);
  void RecordError(int error);
  // Keeps an opened descriptor as the file's; a folder is closed and refused.
  bool TakeDescriptor(int fd, const std::string& path, bool allowWrite);

  int m_hFile = -1;
  int64_t m_filePos = -1;
  bool m_allowWrite = false;
  std::string m_filepath;
  const bool m_smbFile = false;
  uint32_t m_lastSMBFileErr = 0;
};

} // namespace XFILE
