#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

class CRssReader;
class IRssObserver;
struct RssUrlSet;

// What the news ticker asks of the feed manager and of its reader (both in
// jobs/services). Called on the GUI
// thread under the GUI lock and the ticker's own lock; the reader is the
// manager's, never the ticker's.
struct GUIRSSControlServices
{
  // Filled by: gui/controls (WireGuiControls).
  // The feed manager: whether tickers run at all, that is the setting
  // "lookandfeel.enablerssfeeds" is on and the manager is active. Empty:
  // false, no ticker draws or asks for a reader.
  CServiceSlot<bool()> isTickerEnabled;
  // Filled by: gui/controls (WireGuiControls).
  // The feed manager: the feed set of that id; false when it has none.
  // Empty: false.
  CServiceSlot<bool(int setId, RssUrlSet& set)> getUrlSet;
  // Filled by: gui/controls (WireGuiControls).
  // The feed manager (CRssManager::AcquireReader): true with the existing
  // reader of (control, window), now feeding the observer; false with a new
  // one for the ticker to configure. Empty: false and no reader, so the
  // ticker stays empty.
  CServiceSlot<bool(int controlId, int windowId, IRssObserver* observer, CRssReader*& reader)>
      acquireReader;
  // Filled by: gui/controls (WireGuiControls).
  // The reader: one more RSS tag whose text it shows. Empty: nothing.
  CServiceSlot<void(CRssReader* reader, const std::string& tag)> addTag;
  // Filled by: gui/controls (WireGuiControls).
  // The reader: starts fetching the URLs for the observer, with that many
  // blanks between feeds. Empty: nothing.
  CServiceSlot<void(CRssReader* reader, IRssObserver* observer,
                    const std::vector<std::string>& urls, const std::vector<int>& intervals,
                    int spacesBetweenFeeds, bool rtl)>
      configureReader;
  // Filled by: gui/controls (WireGuiControls).
  // The reader: queues again every feed whose interval has passed. Empty:
  // nothing.
  CServiceSlot<void(CRssReader* reader)> checkForUpdates;
  // Filled by: gui/controls (WireGuiControls).
  // The reader: the scroll position a re-attaching ticker resumes at, and
  // storing it. Empty: 0, nothing stored.
  CServiceSlot<float(CRssReader* reader)> getSavedScrollPosition;
  // Filled by: gui/controls (WireGuiControls).
  CServiceSlot<void(CRssReader* reader, float position)> setSavedScrollPosition;
  // Filled by: gui/controls (WireGuiControls).
  // The reader: the observer it feeds from now on (none when the ticker
  // goes). Empty: nothing.
  CServiceSlot<void(CRssReader* reader, IRssObserver* observer)> setObserver;
};
