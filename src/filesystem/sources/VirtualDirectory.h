#pragma once

#include "filesystem/IDirectory.h"

#include <string>
#include <vector>

class CMediaSource;

namespace XFILE
{

// The top level of a browsing window: its owner's sources (plus the
// removable drives) as folder items; every deeper path is listed as usual.
class CVirtualDirectory : public IDirectory
{
public:
  CVirtualDirectory();
  ~CVirtualDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool GetDirectory(const CURL& url, CFileItemList& items, bool useFileDirectories);

  void SetSources(const std::vector<CMediaSource>& sources);
  // The sources as shown: the owner's, the removable drives, optical drives
  // with their disc's state; drives without a disc left out.
  void GetSources(std::vector<CMediaSource>& sources) const;

  // Whether the path is a source's own path (trailing separators ignored,
  // case counts); sources null: the sources as shown.
  bool IsSource(const std::string& path, const std::vector<CMediaSource>* sources = nullptr,
                std::string* name = nullptr) const;
  bool IsInSource(const std::string& path) const;

  void SetAddRemovableDrives(bool add) { m_addRemovableDrives = add; }
  // Whether a listing on the GUI thread may run as a background job behind
  // the busy dialog, so that a slow or stalled server can be cancelled.
  void SetAllowThreads(bool allow) { m_allowThreads = allow; }

private:
  std::vector<CMediaSource> m_sources;
  bool m_addRemovableDrives = true;
  bool m_allowThreads = true;
};

} // namespace XFILE
