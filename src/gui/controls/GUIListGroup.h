#pragma once

#include "gui/engine/GUIControlGroup.h"

// The controls of one item layout, and of groups nested in it. Each frame
// the layout hands it the item to show, which its children read their
// visibility and info from. GUI thread, under the GUI lock.
class CGUIListGroup : public CGUIControlGroup
{
public:
  CGUIListGroup(int parentID, int controlID, float posX, float posY, float width, float height);
  CGUIListGroup(const CGUIListGroup& other);
  ~CGUIListGroup() override;
  CGUIListGroup* Clone() const override { return new CGUIListGroup(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void UpdateVisibility(const CGUIListItem* item = nullptr) override;
  void SetInvalid() override;
  void ResetAnimation(AnimationType type) override;
  void UpdateInfo(const CGUIListItem* item = nullptr) override;
  // Controls a layout does not expect are kept, with a warning.
  void AddControl(CGUIControl* control, int position = -1) override;

  // Widens the children with ids 1 to 14; the one with id 1 shows only when
  // wider than 10.
  void GrowChildWidths(float difference);
  void SetState(bool selected, bool focused);
  // 0 is no sub-item.
  void SetFocusedSubItem(int subItem);
  int GetFocusedSubItem() const;
  bool MoveLeft();
  bool MoveRight();
  void SelectSubItemFromPoint(const CPoint& point);

protected:
  const CGUIListItem* m_item = nullptr;
};
