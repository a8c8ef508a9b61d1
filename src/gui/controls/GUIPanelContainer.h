#pragma once

#include "gui/controls/GUIBaseContainer.h"

// The skin's "panel": items in a grid of equal cells. A vertical panel
// fills each row from the left and scrolls by rows; a horizontal one fills
// each column from the top and scrolls by columns. The offset counts rows
// (columns), the cursor cells inside the view. GUI thread, under the GUI
// lock.
class CGUIPanelContainer : public CGUIBaseContainer
{
public:
  CGUIPanelContainer(int parentID, int controlID, float posX, float posY, float width, float height,
                     int orientation, const CSmoothScroller& scroller, int preloadItems);
  CGUIPanelContainer(const CGUIPanelContainer& other) = default;
  CGUIPanelContainer* Clone() const override { return new CGUIPanelContainer(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  bool OnUp() override;
  bool OnDown() override;
  bool OnLeft() override;
  bool OnRight() override;
  bool OnMessage(CGUIMessage& message) override;
  bool GetCondition(int condition, int data) const override;
  std::string GetLabel(int info) const override;
  int GetRowCount() const override;
  bool HasNextPage() const override;
  bool HasPreviousPage() const override;
  void Scroll(int amount) override;
  bool MoveDown(bool wrapAround) override;
  bool MoveUp(bool wrapAround) override;
  void ValidateOffset() override;
  int ItemIndex(int offset, int cursor) const override;
  void CalculateLayout() override;
  void SelectItem(int item) override;
  bool SelectItemFromPoint(const CPoint& point) override;
  int GetCursorFromPoint(const CPoint& point, CPoint* itemPoint = nullptr) const override;
  void SetCursor(int cursor) override;

  virtual bool MoveLeft(bool wrapAround);
  virtual bool MoveRight(bool wrapAround);

  int GetCellsPerRow() const { return m_cellsPerRow; }

private:
  void ReportMove(bool forward) const;
  // The direction's move, or navigation out of the panel when it fails.
  bool OnDirection(int actionID, bool (CGUIPanelContainer::*move)(bool));
  // The focused cell's line across and along the scroll direction.
  int FocusedRow() const;
  int FocusedColumn() const;
  // Calls visit(x, y, index) for each cell from the first cached row to the
  // far edge plus the cache after.
  template<class Visit>
  void WalkCells(Visit visit) const;

  int m_cellsPerRow = 1;
};
