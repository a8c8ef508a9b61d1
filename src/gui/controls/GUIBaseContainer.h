#pragma once

#include "core/ElapsedTimer.h"
#include "gui/InfoBool.h"
#include "gui/SkinActionList.h"
#include "gui/SmoothScroller.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/IGUIContainer.h"

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CGUIListItem;
class IListProvider;
class TiXmlElement;

// The common part of the skin's item containers: items, the skin's layouts,
// the cursor inside the view and the first visible row, a smooth scroll
// between rows and an optional provider of the items. Only the rows in view
// and a cache around them carry layouts. GUI thread, under the GUI lock.
class CGUIBaseContainer : public IGUIContainer
{
public:
  using ItemPtr = std::shared_ptr<CGUIListItem>;

  CGUIBaseContainer(int parentID, int controlID, float posX, float posY, float width, float height,
                    int orientation, const CSmoothScroller& scroller, int preloadItems);
  CGUIBaseContainer& operator=(const CGUIBaseContainer&) = delete;
  ~CGUIBaseContainer() override;

  void DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  bool OnUp() override;
  bool OnDown() override;
  bool OnLeft() override;
  bool OnRight() override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  bool CanFocus() const override;
  void SetFocus(bool focus) override;
  // The provider's default item when it always takes the focus, then the
  // skin's focus actions; the unfocus actions on leaving.
  void OnFocus() override;
  void OnUnFocus() override;
  void UpdateVisibility(const CGUIListItem* item = nullptr) override;
  std::string GetDescription() const override;
  bool GetCondition(int condition, int data) const override;
  void SaveStates(std::vector<CControlState>& states) override;
  bool OnMouseOver(const CPoint& point) override;
  std::string GetLabel(int info) const override;
  ItemPtr GetListItem(int offset, unsigned int flags = 0) const override;

  virtual int GetRowCount() const { return static_cast<int>(m_items.size()); }
  virtual bool HasNextPage() const { return false; }
  virtual bool HasPreviousPage() const { return false; }
  virtual int GetSelectedItem() const { return ItemIndex(m_offset, m_cursor); }
  virtual void ProcessItem(float posX, float posY, ItemPtr& item, bool focused,
                           unsigned int currentTime, CDirtyRegionList& dirtyregions);
  virtual void RenderItem(float posX, float posY, CGUIListItem* item, bool focused);
  virtual void Scroll(int amount);
  virtual bool MoveDown(bool /*wrapAround*/) { return true; }
  virtual bool MoveUp(bool /*wrapAround*/) { return true; }
  virtual bool GetOffsetRange(int& minOffset, int& maxOffset);
  virtual void ValidateOffset() {}
  virtual int ItemIndex(int offset, int cursor) const { return offset + cursor; }
  virtual void UpdateLayout(bool refreshAllItems = false);
  virtual void SetPageControlRange();
  virtual void UpdatePageControl(int offset);
  virtual void CalculateLayout();
  virtual void SelectItem(int /*item*/) {}
  virtual bool SelectItemFromPoint(const CPoint& /*point*/) { return false; }
  virtual int GetCursorFromPoint(const CPoint& /*point*/, CPoint* /*itemPoint*/ = nullptr) const
  {
    return -1;
  }
  virtual void Reset();
  virtual size_t GetItemCount() const { return m_items.size(); }
  virtual int GetCurrentPage() const;
  virtual void SetCursor(int cursor) { m_cursor = cursor; }

  // Configuration from the skin, in the factory's order.
  void LoadLayouts(const TiXmlElement* element);
  // The provider of the element's "content", if any, replaces the one it
  // had and is told the container's default item when it names one.
  void LoadListProvider(const TiXmlElement* element, int defaultItem, bool defaultAlways);
  // Takes ownership; replaces (and deletes) any provider it had.
  void SetListProvider(std::unique_ptr<IListProvider> provider);
  // Asks the provider now rather than at the next frame.
  void RefreshFromProvider(bool force) { UpdateListProvider(force); }
  void SetPageControl(int id) { m_pageControl = id; }
  void SetRenderOffset(const CPoint& offset) { m_renderOffset = offset; }
  void SetClickActions(const CSkinActionList& actions) { m_clickActions = actions; }
  void SetFocusActions(const CSkinActionList& actions) { m_focusActions = actions; }
  void SetUnfocusActions(const CSkinActionList& actions) { m_unfocusActions = actions; }

  // The layouts of code-made containers; the first of each is chosen.
  void SetLayouts(std::vector<CGUIListItemLayout> layouts,
                  std::vector<CGUIListItemLayout> focusedLayouts);
  void AddItem(const ItemPtr& item)
  {
    m_items.push_back(item);
    ForgetLaidOut();
  }
  const std::vector<ItemPtr>& GetItems() const { return m_items; }
  CGUIListItemLayout* GetFocusedLayout() const;
  int GetOffset() const { return m_offset; }
  int GetCursor() const { return m_cursor; }
  int GetItemsPerPage() const { return m_itemsPerPage; }
  int GetOrientation() const { return m_orientation; }
  float GetScrollValue() const { return m_scroller.GetValue(); }

  // The one way to move the view: the offset clamped, the scroll animated
  // and reported.
  void ScrollToOffset(int offset);
  void SetOffset(int offset);
  void SetAutoScrolling(const TiXmlElement* element);
  // Runs the click actions or tells the window; true when handled.
  virtual bool OnClick(int actionID);

  // Jumps by initial letter. The index holds the first item of each run of
  // one upper-cased first character, rebuilt by every bind and provider
  // update.
  void BuildLetterIndex();
  const std::vector<std::pair<int, std::string>>& GetLetterIndex() const { return m_letterOffsets; }
  void JumpToNextLetter();
  void JumpToPreviousLetter();
  // Letters typed less than a second apart search together, from the
  // selected item (after it with skip), comparing whole characters.
  void JumpToTypedText(char32_t character, bool skip);
  // Keys 2 to 9 cycle through their letters among those the list has.
  void JumpByPhoneKey(int key);
  const std::string& GetTypedText() const { return m_match; }

protected:
  // Shares the items, copies the layouts and actions; the provider stays
  // with the container it belongs to.
  CGUIBaseContainer(const CGUIBaseContainer& other);
  void ChooseLayouts();
  void UpdateListProvider(bool forceRefresh = false);
  void UpdateScrollOffset(unsigned int currentTime);
  void UpdateAutoScrolling(unsigned int currentTime);
  // Wraps when the skin navigates to the container itself, or nowhere.
  bool WrapsFor(int actionID) const;
  // Left (forward false) or right: along a horizontal list, else into the
  // focused item's sub-items; out of the container when neither moves.
  bool OnSideways(int action, bool forward);
  // The moves along and across the list, with held-key acceleration.
  bool OnMoveAction(const CAction& action);
  std::pair<int, int> GetCacheCounts() const;
  void FreeItemLayouts(int keepStart, int keepEnd);
  // The items from index low to high may hold layouts; the rest do not.
  // Kept so that a frame frees layouts without walking every item.
  void NoteLaidOut(int index);
  void ForgetLaidOut();
  bool InsideLayout(const CGUIListItemLayout* layout, const CPoint& point) const;
  // Brings the offset and the scroller, unless it is moving, into 0 to
  // maxOffset; needs a layout.
  void ClampOffset(int maxOffset);
  float ItemSize() const { return m_layout != nullptr ? m_layout->Size(m_orientation) : 10.0f; }
  bool FirstIsParentFolder() const;

  CPoint m_renderOffset;
  float m_analogScrollCount = 0.0f;
  unsigned int m_lastHoldTime = 0;
  int m_orientation;
  int m_itemsPerPage = 10;
  std::vector<ItemPtr> m_items;
  ItemPtr m_lastItem;
  int m_pageControl = 0;
  std::vector<CGUIListItemLayout> m_layouts;
  std::vector<CGUIListItemLayout> m_focusedLayouts;
  CGUIListItemLayout* m_layout = nullptr;
  CGUIListItemLayout* m_focusedLayout = nullptr;
  CSmoothScroller m_scroller;
  std::unique_ptr<IListProvider> m_listProvider;
  bool m_wasReset = false;
  std::vector<std::pair<int, std::string>> m_letterOffsets;
  INFO::InfoPtr m_autoScrollCondition;
  int m_autoScrollMoveTime = 0;
  unsigned int m_autoScrollDelayTime = 0;
  bool m_autoScrollIsReversed = false;
  unsigned int m_lastRenderTime = 0;
  int m_cursor = 0;
  int m_offset = 0;
  int m_cacheItems;
  int m_laidOutLow = 0;
  int m_laidOutHigh = std::numeric_limits<int>::max();
  CElapsedTimer m_scrollTimer;
  CElapsedTimer m_lastScrollStartTimer;
  CElapsedTimer m_pageChangeTimer;
  CSkinActionList m_clickActions;
  CSkinActionList m_focusActions;
  CSkinActionList m_unfocusActions;
  CElapsedTimer m_matchTimer;
  bool m_matchTimerRunning = false;
  std::string m_match;
  float m_scrollItemsPerFrame = 0.0f;
  unsigned int m_scrollDuration;
  bool m_scrollTimerRunning = false;
  bool m_lastScrollStartRunning = false;
  bool m_pageChangeRunning = false;
};
