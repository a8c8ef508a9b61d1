#pragma once

#include "filesystem/IFile.h"
#include "filesystem/protocols/SMBClient.h"

#include <atomic>
#include <cstdint>

namespace XFILE
{

// Files on smb:// shares, through the process's SMB client. Open, open for
// writing, the existence test, status by URL, delete, rename and set-hidden
// first try with the connections that exist; when the error leaves room for
// a login, they connect with the user's credentials (never prompting) and
// try once more. Reading and writing go straight to the client without a
// buffer of their own, at most 2 GiB - 1 a call. One thread at a time, but
// IoCancelRead and IoAllowRead may come from another: a call that waits on
// the server then fails at once, and so does every one until IoAllowRead.
class CWin32SMBFile : public IFile
{
public:
  CWin32SMBFile();
  ~CWin32SMBFile() override;

  // Fails (logged) while another file is open; refuses folders.
  bool Open(const CURL& url) override;
  // New files whose names begin with '.' are made hidden. Without overwrite
  // an existing file is written from its start, over its old bytes.
  bool OpenForWrite(const CURL& url, bool bOverWrite = false) override;
  bool Exists(const CURL& url) override;
  int Stat(struct stat* statData) override;
  // Device numbers are 0.
  int Stat(const CURL& url, struct stat* statData) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  ssize_t Write(const void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  // -1 when the server cannot tell.
  int64_t GetLength() override;
  int Truncate(int64_t toSize) override;
  // Each read is a round trip to the server: large ones keep it busy.
  int GetChunkSize() override { return ReadChunk; }
  bool Delete(const CURL& url) override;
  // Never replaces an existing file; only within one server.
  bool Rename(const CURL& urlCurrentName, const CURL& urlNewName) override;
  bool SetHidden(const CURL& url, bool hidden) override;
  int IoControl(int request, void* param) override;

  // The error number of the last path operation; EINVAL before the first
  // call reaches the server, 0 when closed.
  uint32_t GetLastSMBError() const { return m_lastSMBFileErr; }

  // Connects a copy of url through a directory object, without prompting.
  static bool ConnectAndAuthenticate(const CURL& url);
  // The directory's list plus EINVAL, which stands for a URL the client
  // could not take.
  static bool MayNeedLogin(int error);

private:
  static constexpr int ReadChunk = 1024 * 1024;

  // Runs operation (which answers 0 or an error number) and, when a login
  // may help, once more after connecting; the last error is recorded.
  template<typename Operation>
  int WithLoginRetry(const CURL& url, Operation operation);
  // Keeps an opened handle as the file's; a folder is closed and refused.
  bool TakeHandle(SMBFileHandle handle, bool allowWrite);

  SMBFileHandle m_handle;
  std::atomic<bool> m_cancelled{false};
  int64_t m_position = -1;
  bool m_allowWrite = false;
  uint32_t m_lastSMBFileErr = 0;
};

} // namespace XFILE
