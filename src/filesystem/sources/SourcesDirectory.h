#pragma once

#include "filesystem/IDirectory.h"

#include <vector>

class CMediaSource;

namespace XFILE
{

// The "sources" protocol: sources://video/ and the like list the configured
// sources of one type, then the removable drives.
class CSourcesDirectory : public IDirectory
{
public:
  CSourcesDirectory() = default;
  ~CSourcesDirectory() override;

  // Registers the class with the directory factory for "sources".
  static void Register();

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Create(const CURL& url) override;
  bool Exists(const CURL& url) override;
  bool Remove(const CURL& url) override;
  bool AllowAll() const override { return true; }

  // One folder item a source, with its icon and lock overlay; always true.
  bool GetDirectory(const std::vector<CMediaSource>& sources, CFileItemList& items);
};

} // namespace XFILE
