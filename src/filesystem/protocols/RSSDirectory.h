#pragma once

#include "filesystem/IDirectory.h"

#include <chrono>
#include <functional>

class CDateTime;

namespace XFILE
{

// Lists an RSS 2.0 feed ("rss://" URLs, or a feed opened as a folder) as
// items, each with a playable path chosen among the item's media links.
// Understands the "media" and "itunes" namespaces and the extensions of a few
// outside services. A listing is kept for the feed's time to live. Safe on
// every thread.
class CRSSDirectory : public IFileDirectory
{
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Exists(const CURL& url) override;
  bool AllowAll() const override { return true; }
  bool ContainsFiles(const CURL& url) override;

  // The monotonic clock that times saved listings; null restores the real one.
  static void SetClock(Clock clock);
  // An RFC 822 date ("Sat, 07 Sep 2002 00:00:01 GMT", English names, any
  // zone) as local time; false leaves `date` alone.
  static bool ParsePubDate(const std::string& text, CDateTime& date);
};

} // namespace XFILE
