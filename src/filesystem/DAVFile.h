#pragma once

#include "filesystem/CurlFile.h"

namespace XFILE
{

// A WebDAV resource (dav:// over http, davs:// over https): reads, writes and
// stat are the libcurl file's; deleting and renaming run DELETE and MOVE, and
// Execute runs whatever method the object is set up for, checking each member
// of a multi-status answer.
class CDAVFile : public CCurlFile
{
public:
  CDAVFile();
  ~CDAVFile() override;

  // The custom request with its headers and body; false on an HTTP error, on
  // no answer, and when a member of a 207 answer failed (its code is then the
  // last response code). Close the object afterwards.
  virtual bool Execute(const CURL& url);

  bool Delete(const CURL& url) override;
  // Never replaces an existing resource: a taken new name fails the rename.
  bool Rename(const CURL& url, const CURL& urlnew) override;

  // Of the last Execute; 0 before one.
  virtual int GetLastResponseCode() { return m_lastResponseCode; }

private:
  int m_lastResponseCode = 0;
};

} // namespace XFILE
