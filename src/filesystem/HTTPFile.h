#pragma once

#include "filesystem/CurlFile.h"
#include "paths/URL.h"

namespace XFILE
{

// The libcurl file, whose writing posts one JSON body to the URL given to
// OpenForWrite and answers the server's response code.
class CHTTPFile : public CCurlFile
{
public:
  CHTTPFile();
  ~CHTTPFile() override;

  bool OpenForWrite(const CURL& url, bool bOverWrite = false) override;
  // The response code of the post, or -1 (nothing opened for writing, a
  // second write, a body with a NUL byte, or a failed request).
  ssize_t Write(const void* lpBuf, size_t uiBufSize) override;

private:
  bool m_canWrite = false;
  CURL m_writeUrl;
};

} // namespace XFILE
