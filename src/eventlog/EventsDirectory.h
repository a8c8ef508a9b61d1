#pragma once

#include "filesystem/IDirectory.h"

#include <memory>

class CFileItem;
class IEvent;

namespace XFILE
{

// events://: the current profile's event log as a listing, newest first,
// of the levels the event log view shows.
class CEventsDirectory : public IDirectory
{
public:
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Create(const CURL&) override { return true; }
  bool Exists(const CURL&) override { return true; }
  bool AllowAll() const override { return true; }
  int GetCacheType(const CURL&) const override { return LISTING_CACHE_NONE; }

  static std::shared_ptr<CFileItem> EventToItem(const IEvent& event);
};

} // namespace XFILE
