#pragma once

#include "filesystem/IFile.h"

#include <memory>
#include <string>

class CSFTPSession;
struct sftp_file_struct;

namespace XFILE
{

// Reads files of sftp:// and ssh:// URLs through the shared session of the
// URL's server and account. Read-only; one thread at a time. Failures of
// the server are errors (a negative read, a length of -1), never an early
// end of the file.
class CSFTPFile : public IFile
{
public:
  CSFTPFile();
  ~CSFTPFile() override;

  bool Open(const CURL& url) override;
  void Close() override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  bool Exists(const CURL& url) override;
  int Stat(struct stat* buffer) override;
  int Stat(const CURL& url, struct stat* buffer) override;
  int GetChunkSize() override { return 1; }
  // Seeking is possible; nothing else is answered.
  int IoControl(int request, void* param) override;

private:
  std::string m_file;
  std::shared_ptr<CSFTPSession> m_session;
  sftp_file_struct* m_sftp_handle = nullptr;
};

} // namespace XFILE
