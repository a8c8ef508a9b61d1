#pragma once

#include "filesystem/IFile.h"
#include "paths/URL.h"

#include <atomic>
#include <cstdint>
#include <string>

struct nfs_context;
struct nfsfh;

namespace XFILE
{

// nfs:// files through the process's NFS connection. The open handle keeps
// the context it was opened on, whichever export the connection serves
// later; a paused file gets keep-alive reads from the housekeeping pass.
// IoCancelRead may come from another thread: a call that waits on the
// server then fails at once, and so does every one until IoAllowRead.
class CNFSFile : public IFile
{
public:
  CNFSFile();
  ~CNFSFile() override;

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
  void Flush() override {}
  int Truncate(int64_t size) override;
  // The server's read size while open: the front object then buffers whole
  // server reads, where 64 KiB round trips cost most of the throughput.
  int GetChunkSize() override;
  bool CanSkipToNext() override { return false; }
  bool Delete(const CURL& url) override;
  // Within one export only: across exports the caller must copy.
  bool Rename(const CURL& url, const CURL& urlnew) override;
  bool SetHidden(const CURL& url, bool hidden) override;
  int IoControl(int request, void* param) override;

private:
  static bool IsValidFile(const std::string& fileName);
  // Forgets the handle's context after a failed open.
  void ForgetContext();

  CURL m_url;
  int64_t m_fileSize = 0;
  uint64_t m_readChunkSize = 0;
  nfsfh* m_pFileHandle = nullptr;
  nfs_context* m_pNfsContext = nullptr;
  std::string m_contextKey;
  std::atomic<bool> m_cancelled{false};
};

} // namespace XFILE
