/*
 * Adds the chooser's state to a button: labels, an index that steps move and a second one to fall
 * back on. OnMessage fills them, the input methods change them and Process runs the counters.
 * Clone copies all of it, including whether the chooser is open.
 */
#pragma once

#include "gui/controls/GUIButtonControl.h"

#include <string>
#include <vector>

// The skin's "selectbutton": a button that opens an inline chooser. In
// select mode it shows one entry between two arrows; left and right step
// with wrap-around, select commits, up and down cancel, and 1.5 s without
// input commits by itself.
class CGUISelectButtonControl : public CGUIButtonControl
{
public:
  CGUISelectButtonControl(int parentID, int controlID, float posX, float posY, float width,
                          float height, const CTextureInfo& buttonFocus, const CTextureInfo& button,
                          const CTextStyle& labelInfo, const CTextureInfo& selectBackground,
                          const CTextureInfo& selectArrowLeft,
                          const CTextureInfo& selectArrowLeftFocus,
                          const CTextureInfo& selectArrowRight,
                          const CTextureInfo& selectArrowRightFocus);
  CGUISelectButtonControl(const CGUISelectButtonControl& other) = default;
  ~CGUISelectButtonControl() override = default;
  CGUISelectButtonControl* Clone() const override { return new CGUISelectButtonControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  bool OnLeft() override;
  bool OnRight() override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  void SetPosition(float posX, float posY) override;
  void SetInvalid() override;
  bool OnMouseOver(const CPoint& point) override;
  bool UpdateColors() override;

  bool IsInSelectMode() const { return m_bShowSelect; }
  // Can be -1, or a number set by message that is outside the list, so compare it with
  // GetItems().size() before using it as an index.
  int GetSelectedItem() const { return m_iCurrentItem; }
  const std::vector<std::string>& GetItems() const { return m_vecItems; }

protected:
  template<typename F>
  void ForEachTexture(F&& f)
  {
    for (CGUITextureBase* texture :
         {&m_imgBackground, &m_imgLeft, &m_imgLeftFocus, &m_imgRight, &m_imgRightFocus})
      f(*texture);
  }
  // Has to hold before m_vecItems is indexed with m_iCurrentItem, as neither a reset nor a
  // selection by message guarantees a usable index.
  bool ValidItem() const
  {
    return m_iCurrentItem >= 0 && m_iCurrentItem < static_cast<int>(m_vecItems.size());
  }

  bool m_bShowSelect = false;
  CGUITextureD3D m_imgBackground;
  CGUITextureD3D m_imgLeft;
  CGUITextureD3D m_imgLeftFocus;
  CGUITextureD3D m_imgRight;
  CGUITextureD3D m_imgRightFocus;
  std::vector<std::string> m_vecItems;
  // -1 stands for no entry, as in an empty list.
  int m_iCurrentItem = -1;
  int m_iDefaultItem = -1;
  // Passes since the last arrow step; one counter serves both directions.
  int m_iStartFrame = 0;
  bool m_bLeftSelected = false;
  bool m_bRightSelected = false;
  // Set by a step and cleared by Process some passes later, unlike the two flags above, which
  // follow the pointer.
  bool m_bMovedLeft = false;
  bool m_bMovedRight = false;
  // Frame time of the opening or the latest input; it has a meaning only in select mode.
  unsigned int m_ticks = 0;
};
