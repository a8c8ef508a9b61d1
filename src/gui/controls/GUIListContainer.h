#pragma once

#include "gui/controls/GUIBaseContainer.h"

class CTextStyle;
class CTextureInfo;

// The skin's plain scrolling list: the focus moves freely inside the view,
// which scrolls only when the focus would leave it. GUI thread, under the
// GUI lock.
class CGUIListContainer : public CGUIBaseContainer
{
public:
  CGUIListContainer(int parentID, int controlID, float posX, float posY, float width, float height,
                    int orientation, const CSmoothScroller& scroller, int preloadItems);
  // The list of the scripting interface: default layouts of rows as tall as
  // the texture and the spacing, and a height of whole rows.
  CGUIListContainer(int parentID, int controlID, float posX, float posY, float width, float height,
                    const CTextStyle& labelInfo, const CTextStyle& labelInfo2,
                    const CTextureInfo& textureButton, const CTextureInfo& textureButtonFocus,
                    float textureHeight, float itemWidth, float itemHeight,
                    float spaceBetweenItems);
  CGUIListContainer(const CGUIListContainer& other) = default;
  CGUIListContainer* Clone() const override { return new CGUIListContainer(*this); }

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  bool HasNextPage() const override;
  bool HasPreviousPage() const override;
  void Scroll(int amount) override;
  bool MoveDown(bool wrapAround) override;
  bool MoveUp(bool wrapAround) override;
  void ValidateOffset() override;
  void SelectItem(int item) override;
  bool SelectItemFromPoint(const CPoint& point) override;
  int GetCursorFromPoint(const CPoint& point, CPoint* itemPoint = nullptr) const override;
  void SetCursor(int cursor) override;

private:
  void RecordMove(bool forward);
};
