#pragma once

#include "gui/controls/GUIBaseContainer.h"

// The skin's "wraplist": an endless list whose focus stays on one row while
// the items pass under it, the last followed again by the first. A list too
// short to fill the view gets copies of its items appended, which count for
// drawing but never as items of their own. GUI thread, under the GUI lock.
class CGUIWrappingListContainer : public CGUIBaseContainer
{
public:
  CGUIWrappingListContainer(int parentID, int controlID, float posX, float posY, float width,
                            float height, int orientation, const CSmoothScroller& scroller,
                            int preloadItems, int fixedPosition);
  CGUIWrappingListContainer(const CGUIWrappingListContainer& other) = default;
  CGUIWrappingListContainer* Clone() const override { return new CGUIWrappingListContainer(*this); }

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  int GetSelectedItem() const override;
  void Scroll(int amount) override;
  bool MoveDown(bool wrapAround) override;
  bool MoveUp(bool wrapAround) override;
  bool GetOffsetRange(int& minOffset, int& maxOffset) override;
  void ValidateOffset() override;
  int ItemIndex(int offset, int cursor) const override;
  void SetPageControlRange() override;
  void UpdatePageControl(int offset) override;
  void SelectItem(int item) override;
  bool SelectItemFromPoint(const CPoint& point) override;
  void Reset() override;
  size_t GetItemCount() const override;
  int GetCurrentPage() const override;

  int GetWrapCopies() const { return m_wrapCopies; }

private:
  void RemoveCopies();

  int m_wrapCopies = 0;
};
