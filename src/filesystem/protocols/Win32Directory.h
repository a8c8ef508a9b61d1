#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// Lists, creates, tests and removes local folders: paths without a protocol
// and "file://" URLs. Entries whose names begin with '.' are marked with the
// item property "file:hidden" rather than dropped; the listing front object
// decides by the caller's flags. Dates and sizes come from one stat per entry
// relative to the open folder; the order is the file system's.
class CWin32Directory : public IDirectory
{
public:
  CWin32Directory() = default;
  ~CWin32Directory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool GetEntries(const CURL& url, std::vector<CDirectoryEntry>& entries) override;
  // Only the last component; an existing folder counts as created.
  bool Create(const CURL& url) override;
  bool Exists(const CURL& url) override;
  // Only empty folders; a folder that is not there counts as removed.
  bool Remove(const CURL& url) override;
};

} // namespace XFILE
