#pragma once

#include "core/CriticalSection.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/ISettingsHandler.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CRssReader;
class IRssObserver;

// One configured set of feeds; the interval at a position belongs to the URL
// at the same position.
struct RssUrlSet
{
  bool rtl = false;
  std::vector<int> interval; // minutes
  std::vector<std::string> url;
};

using RssUrls = std::map<int, RssUrlSet>;

// The owner of the news-ticker configuration: the feed sets of
// "RssFeeds.xml", the readers of the ticker controls (one per control of a
// window), and whether tickers may run at all. A settings handler (the feeds
// load with the settings) and the callback of "lookandfeel.rssedit".
class CRssManager : public ISettingCallback, public ISettingsHandler
{
public:
  static CRssManager& GetInstance();
  // The process's manager once GetInstance made it, else null; never makes it.
  static CRssManager* GetCreatedInstance();

  // The process has one (GetInstance); tests make their own.
  CRssManager();
  ~CRssManager() override;

  void OnSettingsLoaded() override;
  void OnSettingsUnloaded() override;
  void OnSettingAction(const CSetting* setting) override;

  void Start();
  // Destroys every reader: must be called without the GUI lock.
  void Stop();
  bool Load();
  bool Reload();
  bool IsActive() const;

  // True with the existing reader of the control, now feeding `observer`;
  // false with a new reader that the caller configures and starts.
  bool AcquireReader(int controlId, int windowId, IRssObserver* observer, CRssReader*& reader);
  RssUrls GetUrlSets() const;

private:
  struct RssReaderEntry
  {
    int controlId = 0;
    int windowId = 0;
    std::unique_ptr<CRssReader> reader;
  };

  std::vector<RssReaderEntry> m_readers;
  RssUrls m_urlSets;
  bool m_active = false;
  mutable CCriticalSection m_lock;
};
