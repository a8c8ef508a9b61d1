#pragma once

#include "filesystem/IFile.h"

#include <cstdint>
#include <string>

namespace XFILE
{

// sap://: the SDP text of a session that the SAP listener knows, as a
// read-only file. Open takes a copy, so a session dropped while the file is
// open goes on serving what it had; Delete drops the session.
class CSAPFile : public IFile
{
public:
  CSAPFile();
  ~CSAPFile() override;

  bool Open(const CURL& url) override;
  bool Exists(const CURL& url) override;
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  // Outside the text: -1, the position kept.
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override {}
  int64_t GetPosition() override;
  int64_t GetLength() override;
  bool Delete(const CURL& url) override;
  int IoControl(int request, void* param) override;

private:
  std::string m_text;
  int64_t m_position = 0;
  int m_len = 0;
};

} // namespace XFILE
