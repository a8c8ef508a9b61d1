/*
 * Scrolls the text of a feed set through one line. Process attaches the control to a reader of the
 * feed manager when it has none, then advances the scroll position; Render draws the text and
 * stores the position in the reader. The reader delivers new text through OnTickerUpdate and
 * announces its end through OnReaderRelease. These calls share the reader pointer, the text and
 * the scroll state with the frame methods, so m_criticalSection guards them.
 */
#include "gui/controls/GUIRSSControl.h"

#include "core/TextUtils.h"
#include "jobs/services/RssManager.h"
#include "jobs/services/RssReader.h"
#include "rendering/gui/GUIFont.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>

namespace
{

// Without a font the blanks between feeds are counted at this width.
constexpr float DefaultSpaceWidth = 15.0f;

// The sign carries the direction: a scrollSpeed of 60 gives 0.06, and -0.06 for right-to-left
// text.
float SpeedOf(const CTextStyle& style, bool rtl)
{
  const float speed = static_cast<float>(style.scrollSpeed) * 0.001f;
  return rtl ? -speed : speed;
}

} // namespace

CGUIRSSControl::CGUIRSSControl(int parentID, int controlID, float posX, float posY, float width,
                               float height, const CTextStyle& labelInfo,
                               const CInfoColor& channelColor, const CInfoColor& headlineColor,
                               const std::string& tags)
    : CGUIControl(parentID, controlID, posX, posY, width, height), m_strRSSTags(tags),
      m_label(labelInfo), m_channelColor(channelColor), m_headlineColor(headlineColor),
      m_scrollInfo(SpeedOf(labelInfo, false), 0, 0.0f)
{
  ControlType = GuiControlRss;
}

// The reader, the text and the lock are not shared with the source: the copy starts without a
// reader and asks for its own in its first enabled Process.
CGUIRSSControl::CGUIRSSControl(const CGUIRSSControl& from)
    : CGUIControl(from), m_strRSSTags(from.m_strRSSTags), m_label(from.m_label),
      m_channelColor(from.m_channelColor), m_headlineColor(from.m_headlineColor), m_rtl(from.m_rtl),
      m_scrollInfo(from.m_scrollInfo), m_stopped(from.m_stopped)
{
  ControlType = GuiControlRss;
}

CGUIRSSControl::~CGUIRSSControl()
{
  // The reader is not owned here, so it is detached rather than deleted; otherwise it would keep a
  // pointer to a destroyed observer.
  CScopedLock lock(m_criticalSection);
  if (m_pReader)
    m_pReader->SetObserver(nullptr);
  m_pReader = nullptr;
}

bool CGUIRSSControl::IsEnabled()
{
  // Tickers run while the feed manager is active and the setting allows.
  const CRssManager* feeds = CRssManager::GetCreatedInstance();
  return feeds != nullptr && feeds->IsActive() && CSettings::HasBeenInitialized() &&
         CSettings::Get().GetBool(CSettings::SETTING_LOOKANDFEEL_ENABLERSSFEEDS);
}

void CGUIRSSControl::OnFocus()
{
  m_stopped = true;
}

void CGUIRSSControl::OnUnFocus()
{
  m_stopped = false;
}

bool CGUIRSSControl::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  for (CInfoColor* color :
       {&m_label.textColor, &m_label.shadowColor, &m_label.selectedColor, &m_label.disabledColor,
        &m_label.focusedColor, &m_label.invalidColor, &m_headlineColor, &m_channelColor})
    changed |= color->Update();
  return changed;
}

void CGUIRSSControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (!IsEnabled())
  {
    CGUIControl::Process(currentTime, dirtyregions);
    return;
  }

  CRssManager& feeds = CRssManager::GetInstance();
  bool dirty = false;
  {
    CScopedLock lock(m_criticalSection);
    // True in the first enabled frame and again after OnReaderRelease. If the manager hands out no
    // reader, the next frame tries again.
    if (!m_pReader)
    {
      const RssUrls sets = feeds.GetUrlSets();
      if (const auto set = sets.find(m_urlset); set != sets.end())
      {
        // The direction has to be known before the speed is computed and before the reader is
        // configured. An unknown set id leaves the URLs and the direction as they were.
        m_rtl = set->second.rtl;
        m_vecUrls = set->second.url;
        m_vecIntervals = set->second.interval;
        m_scrollInfo.speed = SpeedOf(m_label, m_rtl);
      }
      dirty = true;

      CRssReader* reader = nullptr;
      if (feeds.AcquireReader(GetID(), GetParentID(), this, reader))
      {
        // The window was shown before: the ticker goes on where it stood.
        m_pReader = reader;
        m_scrollInfo.position = static_cast<float>(reader->m_savedScrollPosition);
      }
      else if (reader)
      {
        m_pReader = reader;
        if (!m_strRSSTags.empty())
        {
          for (const std::string& tag : TextUtils::Split(m_strRSSTags, ","))
            reader->AddTag(tag);
        }
        // A font without a blank width would divide by zero.
        const float spaceWidth = m_label.font ? std::max(m_label.font->GetCharWidth(L' '), 1.0f)
                                              : DefaultSpaceWidth;
        // Enough blanks to fill half the control, plus one: a width of 600 and a blank of 10 give
        // 300 / 10 + 1 = 31.
        const int spaces = static_cast<int>(m_width * 0.5f / spaceWidth) + 1;
        reader->Configure(this, m_vecUrls, m_vecIntervals, spaces, m_rtl);
      }
    }

    // Read and cleared under the lock that OnTickerUpdate sets it under, so an update arriving
    // between the two steps is not lost.
    dirty |= m_dirty;
    m_dirty = false;

    if (m_label.font)
    {
      // Stopped, the ticker stands still but keeps its direction, so that
      // a right-to-left text is drawn where it stood.
      m_scrollInfo.speed = SpeedOf(m_label, m_rtl);
      if (!m_stopped && m_label.font->UpdateScrollPosition(m_feed, m_scrollInfo))
        dirty = true;
    }
  }
  if (dirty)
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIRSSControl::Render()
{
  if (!IsEnabled())
    return;

  // Held while drawing, since OnTickerUpdate may replace the text from another thread.
  CScopedLock lock(m_criticalSection);
  if (m_label.font)
  {
    const ColorTable colors = {m_label.textColor, m_headlineColor, m_channelColor};
    m_label.font->DrawScrollingText(m_posX, m_posY, colors, m_label.shadowColor, m_feed, 0, m_width,
                                    m_scrollInfo);
  }
  if (m_pReader)
  {
    // Each frame drawn with a reader also gives it the chance to queue feeds, so an undrawn ticker
    // does not ask for new ones from here.
    m_pReader->QueueDueFeeds();
    // Saved for a later control that gets this reader again. A negative position is raised to 0
    // first, because converting a negative float to unsigned is undefined; 123.7 is stored as 123.
    m_pReader->m_savedScrollPosition = static_cast<unsigned int>(
        std::max(m_scrollInfo.position, 0.0f));
  }
  CGUIControl::Render();
}

CRect CGUIRSSControl::CalcRenderRegion() const
{
  // With a font the region is one text line high, whatever height the control was given.
  if (m_label.font)
    return CRect(m_posX, m_posY, m_posX + m_width, m_posY + m_label.font->GetTextHeight(1));
  return CGUIControl::CalcRenderRegion();
}

void CGUIRSSControl::OnTickerUpdate(const RssTicker& ticker)
{
  CScopedLock lock(m_criticalSection);
  m_feed = ticker;
  // Measured again for the new text; the position stays.
  m_scrollInfo.widthsValid = false;
  m_dirty = true;
}

// The pointer must not be used after this call. With it cleared, the next enabled Process acquires
// a reader again.
void CGUIRSSControl::OnReaderRelease()
{
  CScopedLock lock(m_criticalSection);
  m_pReader = nullptr;
}
