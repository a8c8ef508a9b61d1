#pragma once

#include "filesystem/IDirectory.h"

namespace XFILE
{

// The music (playlistmusic://) or video (playlistvideo://) play queue as a
// folder. The listing hands out the queue's own items.
class CPlaylistDirectory : public IDirectory
{
public:
  // Registers the class with the directory factory for both protocols.
  static void Register();

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool AllowAll() const override { return true; }
  // The queue changes under the listing: a stored copy would be stale, and
  // copying a long queue is dear.
  int GetCacheType(const CURL&) const override { return LISTING_CACHE_NONE; }
};

} // namespace XFILE
