#pragma once

#include "filesystem/IDirectory.h"

#include <string>

namespace XFILE
{

// pvr://: the root's three folders, and the channels, recordings and timers
// branches as the PVR services list them. Nothing while the PVR manager is
// not started.
class CPVRDirectory : public IDirectory
{
public:
  CPVRDirectory();
  ~CPVRDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Exists(const CURL& url) override;
  bool AllowAll() const override { return true; }
  // Channels, recordings and timers change behind any cache, and nothing is
  // listed once the manager stops: a listing is never stored.
  int GetCacheType(const CURL& /*url*/) const override { return LISTING_CACHE_NONE; }

  // Whether delete and rename are offered for the path: a recording.
  static bool IsWritablePath(const std::string& path);
  static bool HasRecordings();
  static bool HasDeletedRecordings();
};

} // namespace XFILE
