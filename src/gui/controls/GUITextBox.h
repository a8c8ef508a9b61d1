#pragma once

#include "gui/InfoBool.h"
#include "gui/InfoLabelText.h"
#include "gui/TextStyle.h"
#include "gui/engine/GUIControl.h"
#include "gui/lib/TransformMatrix.h"
#include "rendering/gui/GUITextLayout.h"

#include <memory>
#include <string>

class CAnimation;
class TiXmlElement;

// The skin's "textbox": word-wrapped text shown a page at a time inside a
// clip, scrolled smoothly line by line when its page control asks, and
// optionally by itself after a delay, returning to the top with a fade once
// the end is shown. Never takes focus. GUI thread, under the GUI lock.
class CGUITextBox : public CGUIControl, public CGUITextLayout
{
public:
  CGUITextBox(int parentID, int controlID, float posX, float posY, float width, float height,
              const CTextStyle& labelInfo, int scrollTime = 200);
  CGUITextBox(const CGUITextBox& from);
  ~CGUITextBox() override;
  CGUITextBox* Clone() const override { return new CGUITextBox(*this); }

  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnMessage(CGUIMessage& message) override;
  bool CanFocus() const override { return false; }
  float GetHeight() const override { return m_renderHeight; }
  void UpdateVisibility(const CGUIListItem* item = nullptr) override;
  std::string GetDescription() const override;
  void UpdateInfo(const CGUIListItem* item = nullptr) override;
  bool GetCondition(int condition, int data) const override;
  bool UpdateColors() override;
  // The container infos "numpages" and "currentpage".
  virtual std::string GetLabel(int info) const;

  void SetInfo(const CInfoLabelText& info) { m_info = info; }
  void SetPageControl(int pageControl) { m_pageControl = pageControl; }
  void SetMinHeight(float minHeight);
  // The "autoscroll" child of the control element; nothing without one.
  void SetAutoScrolling(const TiXmlElement* node);
  void SetAutoScrolling(int delay, int time, int repeatTime, const std::string& condition = "");
  void ResetAutoScrolling();
  // Starts a smooth scroll that puts the line first on the page.
  void ScrollToOffset(int offset);

  unsigned int GetNumPages() const;
  unsigned int GetCurrentPage() const;
  unsigned int GetOffset() const { return m_offset; }
  float GetScrollOffset() const { return m_scrollOffset; }
  unsigned int GetItemsPerPage() const { return m_itemsPerPage; }
  float GetItemHeight() const { return m_itemHeight; }

private:
  void UpdatePageControl();
  void ResetScroll();

  float m_minHeight = 0.0f;
  float m_renderHeight;
  unsigned int m_offset = 0;
  float m_scrollOffset = 0.0f;
  float m_scrollSpeed = 0.0f;
  int m_scrollTime;
  unsigned int m_itemsPerPage = 10;
  float m_itemHeight = 10.0f;
  unsigned int m_lastRenderTime = 0;
  CTextStyle m_style;
  TransformMatrix m_cachedTextMatrix;
  INFO::InfoPtr m_autoScrollCondition;
  int m_autoScrollTime = 0;
  int m_autoScrollDelay = 3000;
  unsigned int m_autoScrollDelayTime = 0;
  std::unique_ptr<CAnimation> m_autoScrollRepeatAnim;
  int m_pageControl = 0;
  CInfoLabelText m_info;
};
