#pragma once

#include "gui/SmoothScroller.h"
#include "gui/engine/GUIControlGroup.h"

#include <string>

// The skin's "grouplist": a group that stacks its visible children one
// after another with a gap, links their navigation so that the direction
// keys walk the stack, scrolls smoothly to keep the focused child in view
// and can drive a page control in pixels. Hidden children take no room but
// are still processed and drawn, so their animations run. GUI thread, under
// the GUI lock.
class CGUIControlGroupList : public CGUIControlGroup
{
public:
  // alignment: 1 right or bottom, 2 centre, 16 justify, 0 left or top.
  CGUIControlGroupList(int parentID, int controlID, float posX, float posY, float width,
                       float height, float itemGap, int pageControl, int orientation,
                       bool useControlPositions, uint32_t alignment,
                       const CSmoothScroller& scroller);
  CGUIControlGroupList(const CGUIControlGroupList& other) = default;
  CGUIControlGroupList* Clone() const override { return new CGUIControlGroupList(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  EventResult SendMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  void UnfocusFromPoint(const CPoint& point) override;
  bool OnMessage(CGUIMessage& message) override;
  float GetWidth() const override;
  float GetHeight() const override;
  bool GetCondition(int condition, int data) const override;
  void AddControl(CGUIControl* control, int position = -1) override;
  void ClearAll() override;

  // The length of the window along the stacking axis.
  virtual float Size() const;
  // The container infos "numitems", "currentitem" and "position".
  virtual std::string GetLabel(int info) const;

  void ScrollTo(float offset);
  bool IsFirstFocusableControl(const CGUIControl* control) const;
  bool IsLastFocusableControl(const CGUIControl* control) const;
  void SetMinSize(float minSize) { m_minSize = minSize; }
  float GetTotalSize() const;
  float GetScrollValue() const { return m_scroller.GetValue(); }
  float GetItemGap() const { return m_itemGap; }
  int GetFocusedPosition() const { return m_focusedPosition; }
  // 1 vertical, 0 horizontal.
  int GetOrientation() const { return m_orientation; }

private:
  // The room a visible child takes along the stacking axis, its own
  // position included.
  float Extent(const CGUIControl& control) const;
  float GetAlignOffset() const;
  void ValidateOffset();
  // The child's origin at stack position pos.
  CPoint Origin(float pos) const;
  bool IsWhollyVisible(float pos, float extent) const;

  float m_itemGap;
  int m_pageControl;
  int m_focusedPosition = 0;
  float m_totalSize = 0.0f;
  CSmoothScroller m_scroller;
  bool m_useControlPositions;
  int m_orientation;
  uint32_t m_alignment;
  float m_minSize = 0.0f;
};
