#pragma once

#include "core/CriticalSection.h"
#include "gui/InfoColor.h"
#include "gui/TextStyle.h"
#include "gui/controls/GUILabel.h"
#include "gui/engine/GUIControl.h"
#include "jobs/services/RssReader.h"

#include <string>
#include <vector>

// The skin's "rss": a one-line ticker scrolling the coloured text of a
// feed set, which the feed manager's reader fetches on its own thread and
// hands over as this control's observer. Focus stops it.
class CGUIRSSControl : public CGUIControl, public IRssObserver
{
public:
  CGUIRSSControl(int parentID, int controlID, float posX, float posY, float width, float height,
                 const CTextStyle& labelInfo, const CInfoColor& channelColor,
                 const CInfoColor& headlineColor, const std::string& tags);
  CGUIRSSControl(const CGUIRSSControl& from);
  ~CGUIRSSControl() override;
  CGUIRSSControl* Clone() const override { return new CGUIRSSControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  void OnFocus() override;
  void OnUnFocus() override;
  bool CanFocus() const override { return true; }
  CRect CalcRenderRegion() const override;
  bool UpdateColors() override;

  // On the reader's thread under the GUI lock, or on the GUI thread.
  void OnTickerUpdate(const RssTicker& ticker) override;
  void OnReaderRelease() override;

  void SetUrlSet(int urlset) { m_urlset = urlset; }
  int GetUrlSet() const { return m_urlset; }
  const CScrollState& GetScrollState() const { return m_scrollInfo; }

protected:
  // Whether the ticker may run; the rest of a frame is skipped when not.
  static bool IsEnabled();

  CCriticalSection m_criticalSection;
  CRssReader* m_pReader = nullptr;
  RssTicker m_feed;
  std::string m_strRSSTags;
  CTextStyle m_label;
  CInfoColor m_channelColor;
  CInfoColor m_headlineColor;
  std::vector<std::string> m_vecUrls;
  std::vector<int> m_vecIntervals;
  bool m_rtl = false;
  CScrollState m_scrollInfo;
  bool m_dirty = true;
  bool m_stopped = false;
  int m_urlset = 1;
};
