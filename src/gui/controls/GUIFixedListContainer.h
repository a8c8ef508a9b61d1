#pragma once

#include "gui/controls/GUIBaseContainer.h"

// The skin's "fixedlist": the focus rests on one row of the view and the
// items scroll under it. The focus may drift a few rows around that row,
// and near the ends of the list it leaves it so that no empty rows show
// beyond the range; the offset is negative while the first item sits below
// the top. GUI thread, under the GUI lock.
class CGUIFixedListContainer : public CGUIBaseContainer
{
public:
  CGUIFixedListContainer(int parentID, int controlID, float posX, float posY, float width,
                         float height, int orientation, const CSmoothScroller& scroller,
                         int preloadItems, int fixedPosition, int cursorRange);
  CGUIFixedListContainer(const CGUIFixedListContainer& other) = default;
  CGUIFixedListContainer* Clone() const override { return new CGUIFixedListContainer(*this); }

  bool OnAction(const CAction& action) override;
  bool HasNextPage() const override;
  bool HasPreviousPage() const override;
  void Scroll(int amount) override;
  bool MoveDown(bool wrapAround) override;
  bool MoveUp(bool wrapAround) override;
  bool GetOffsetRange(int& minOffset, int& maxOffset) override;
  void ValidateOffset() override;
  void SelectItem(int item) override;
  bool SelectItemFromPoint(const CPoint& point) override;
  int GetCursorFromPoint(const CPoint& point, CPoint* itemPoint = nullptr) const override;
  int GetCurrentPage() const override;

  int GetFocusPosition() const { return m_focusPosition; }
  // The rows the focus may take: around the focus position, narrowed for a
  // list shorter than that range.
  void GetFocusRange(int& minCursor, int& maxCursor) const;

  // Shared with the wrapping list: page keys and analog steps of a row, and
  // the page of the focused item.
  static bool OnRowAction(CGUIBaseContainer& container, const CAction& action,
                          float& analogScrollCount);
  static int CurrentPageOf(const CGUIBaseContainer& container);

private:
  void ReportMove(bool forward) const;

  int m_focusPosition;
  int m_movementRange;
};
