#pragma once

#include "core/CriticalSection.h"
#include "core/DateTime.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/IGUIContainer.h"
#include "rendering/gui/GUITextureD3D.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;
class CGUIListItem;
class TiXmlElement;

namespace PVR
{
class CPVRChannel;
}

namespace EPG
{

class CEpgInfoTag;

// The guide as a timeline: a channel column, a time ruler, one row of
// broadcasts per channel (each as wide as its duration) and a marker of
// the time elapsed since the grid start. The guide window binds a list of
// broadcast items grouped by channel and sorted by start; the control makes
// rows, cells and the ruler from it. Times are UTC seconds. GUI thread,
// under the GUI lock; the control's own lock guards rows, cells, cursors,
// offsets and scroll positions.
class CGUIEPGGridContainer : public IGUIContainer
{
public:
  using ItemPtr = std::shared_ptr<CFileItem>;

  // 5 minutes.
  static constexpr int BlockSeconds = 300;
  // 33 days; each row has room for this many cells.
  static constexpr int MaxBlocks = 9504;
  // A broadcast starting this near to the right wins a row change.
  static constexpr int NearBlocks = 5;
  static constexpr int PageBlocks = 12;
  static constexpr int SkipBlocks = 144;
  static constexpr int DefaultTimeBlocks = 36;
  static constexpr int DefaultRulerUnit = 12;

  struct GridCell
  {
    ItemPtr item;
    float originWidth = 0.0f;
    float originHeight = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
  };

  CGUIEPGGridContainer(int parentID, int controlID, float posX, float posY, float width,
                       float height, int scrollTime, int preloadItems, int timeBlocks,
                       int rulerUnit, const CTextureInfo& progressTexture);
  CGUIEPGGridContainer(const CGUIEPGGridContainer& other);
  ~CGUIEPGGridContainer() override;
  CGUIEPGGridContainer* Clone() const override { return new CGUIEPGGridContainer(*this); }

  void LoadLayouts(const TiXmlElement* element);
  void SetRenderOffset(const CPoint& offset) { m_renderOffset = offset; }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void DoRender() override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  bool OnUp() override;
  bool OnDown() override;
  bool OnLeft() override;
  bool OnRight() override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;
  void SetFocus(bool focus) override;
  std::string GetDescription() const override;
  bool OnMouseOver(const CPoint& point) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;

  std::string GetLabel(int info) const override;
  std::shared_ptr<CGUIListItem> GetListItem(int offset, unsigned int flags = 0) const override;

  virtual bool OnMouseClick(int button, const CPoint& point);
  virtual bool OnMouseDoubleClick(int button, const CPoint& point);
  virtual bool OnMouseWheel(char amount, const CPoint& point);
  virtual int SelectedItemIndex() const;

  void UpdateItems(const CFileItemList* items);
  void SetStartEnd(const CDateTime& start, const CDateTime& end);
  void ResetGrid();

  std::shared_ptr<CEpgInfoTag> SelectedTag() const;
  ItemPtr SelectedGridItem() const;
  std::shared_ptr<PVR::CPVRChannel> ChannelAt(int index) const;
  void SelectChannel(const std::shared_ptr<PVR::CPVRChannel>& channel);
  void SelectChannelByPath(const std::string& path);

  void SelectRow(int row);
  void SelectBlock(int block);
  void GoToRow(int row);
  void GoToBlock(int block);
  void ScrollToRow(int offset);
  void ScrollToBlock(int offset);
  void JumpToNow();
  void JumpToEnd();

  // The guide's notion of now; tests pin it.
  void SetClock(std::function<int64_t()> now) { m_now = std::move(now); }

  int Rows() const { return m_rows; }
  int RowsPerPage() const { return m_rowsPerPage; }
  int RowCursor() const { return m_rowCursor; }
  int FirstRow() const { return m_firstRow; }
  int Blocks() const { return m_blocks; }
  int BlocksPerPage() const { return m_blocksPerPage; }
  int BlockCursor() const { return m_blockCursor; }
  int FirstBlock() const { return m_firstBlock; }
  float BlockSize() const { return m_blockSize; }
  int64_t GridStart() const { return m_gridStart; }
  int64_t GridEnd() const { return m_gridEnd; }
  const std::vector<ItemPtr>& ChannelItems() const { return m_channelItems; }
  const std::vector<ItemPtr>& RulerItems() const { return m_rulerItems; }
  const std::vector<ItemPtr>& ProgrammeItems() const { return m_programmeItems; }
  // Null outside the grid's rows or a row's cells.
  const GridCell* Cell(int row, int block) const;
  const GridCell* SelectedCell() const { return m_selectedCell; }
  float ScrollPositionX() const { return m_hScroll.position; }
  float ScrollPositionY() const { return m_vScroll.position; }
  // Items processed in the last frame, over all four areas.
  int ProcessedItemCount() const { return m_processedItems; }
  const CGUITextureBase& ProgressTexture() const { return m_progressTexture; }

private:
  struct Scroll
  {
    unsigned int lastTime = 0;
    float speed = 0.0f;
    float position = 0.0f;
  };

  GridCell* CellAt(int row, int block);
  bool InRows(int row) const
  {
    return row >= 0 && row < m_rows && row < static_cast<int>(m_grid.size());
  }
  bool InBlocks(int block) const { return block >= 0 && block < m_blocks && block < MaxBlocks; }
  // Pixel to row or block counts; 0 while the sizes are not known.
  int RowsFor(float pixels, float rowHeight) const;
  int BlocksFor(float pixels) const;

  void ClearGridCells();
  void FreeAllLayouts();
  void PickLayouts();
  void ComputeGeometry();
  void BuildRuler();
  void BuildCells();
  void RestoreSelection(const std::shared_ptr<CEpgInfoTag>& previous);
  void RefreshSelectedCell();

  int CellSpan(const GridCell& cell) const;
  int StartBlockOf(const ItemPtr& item, int row) const;
  int BlockOfTag(const std::shared_ptr<CEpgInfoTag>& tag, int row) const;
  int RowOfTag(const std::shared_ptr<CEpgInfoTag>& tag) const;
  GridCell* ClosestCellInRow(int row);
  int NextCellInRow(int row) const;
  int PreviousCellInRow(int row) const;
  void ScrollToRowClamped(int delta);
  void ClampOffsets();
  void AdvanceScroll(unsigned int now);
  bool AnalogScroll(float amount, bool right, int step);
  bool SendClick(int actionID);
  bool SelectFromPoint(const CPoint& point, bool gridOnly);
  CGUIListItemLayout* CurrentFocusedLayout() const;

  void CacheCounts(float speed, int cache, int& before, int& after) const;
  void ProcessChannelColumn(unsigned int currentTime, CDirtyRegionList& dirtyregions);
  void ProcessTimeRuler(unsigned int currentTime, CDirtyRegionList& dirtyregions);
  void ProcessGrid(unsigned int currentTime, CDirtyRegionList& dirtyregions);
  void ProcessProgressTexture(unsigned int currentTime);
  void ProcessListItem(float x, float y, const ItemPtr& item, ItemPtr& lastItem, bool focused,
                       CGUIListItemLayout* normal, CGUIListItemLayout* focusedLayout,
                       unsigned int currentTime, CDirtyRegionList& dirtyregions,
                       float resize = -1.0f);
  void FreeProgrammeLayouts(int row, int keepFrom, int keepTo);
  void RenderChannelColumn();
  void RenderTimeRuler();
  void RenderGrid();
  void RenderProgressTexture();
  void RenderListItem(float x, float y, CGUIListItem* item, bool focused);
  // Visits the ruler's labels from block b0 across the width and after more, with their origins.
  void ForEachRulerItem(int b0, int after,
                        const std::function<void(float, float, const ItemPtr&)>& visit) const;
  // Visits the rows and the cells on screen from row r0 and block b0, a row from the start of
  // its broadcast under b0: each cell with its drawn origin, the width cut off left of the grid
  // and whether it is the selected one.
  void ForEachVisibleCell(int b0, int r0, int after, const std::function<void(int)>& enterRow,
                          const std::function<void(GridCell&, float, float, float, bool)>& visit);

  CPoint m_renderOffset;
  std::vector<std::pair<int, int>> m_rowRanges;
  std::vector<ItemPtr> m_channelItems;
  std::vector<ItemPtr> m_rulerItems;
  std::vector<ItemPtr> m_programmeItems;
  std::vector<CGUIListItemLayout> m_channelLayouts;
  std::vector<CGUIListItemLayout> m_focusedChannelLayouts;
  std::vector<CGUIListItemLayout> m_focusedProgrammeLayouts;
  std::vector<CGUIListItemLayout> m_programmeLayouts;
  std::vector<CGUIListItemLayout> m_rulerLayouts;
  CGUIListItemLayout* m_channelLayout = nullptr;
  CGUIListItemLayout* m_focusedChannelLayout = nullptr;
  CGUIListItemLayout* m_programmeLayout = nullptr;
  CGUIListItemLayout* m_focusedProgrammeLayout = nullptr;
  CGUIListItemLayout* m_rulerLayout = nullptr;

  int m_rulerUnit = DefaultRulerUnit;
  int m_rows = 0;
  int m_rowsPerPage = 0;
  int m_programmesPerPage = 0;
  int m_rowCursor = 0;
  int m_firstRow = 0;
  int m_blocks = 0;
  int m_blocksPerPage = DefaultTimeBlocks;
  int m_blockCursor = 0;
  int m_firstBlock = 0;
  int m_channelCache = 0;
  int m_programmeCache = 0;

  float m_rulerPosX = 0.0f;
  float m_rulerPosY = 0.0f;
  float m_rulerHeight = 0.0f;
  float m_rulerWidth = 0.0f;
  float m_channelPosX = 0.0f;
  float m_channelPosY = 0.0f;
  float m_channelHeight = 0.0f;
  float m_channelWidth = 0.0f;
  float m_gridPosX = 0.0f;
  float m_gridPosY = 0.0f;
  float m_gridWidth = 0.0f;
  float m_gridHeight = 0.0f;
  float m_blockSize = 0.0f;
  float m_analogScrollCount = 0.0f;

  int64_t m_gridStart = 0;
  int64_t m_gridEnd = 0;
  bool m_gridStartValid = false;

  CGUITextureD3D m_progressTexture;
  // The box of the progress texture as last drawn, in whole pixels; empty
  // while hidden. A change redraws the grid, so no part of an old box stays.
  std::array<int, 4> m_progressDrawn{};
  // One row of MaxBlocks cells per channel, and the first block of each run.
  std::vector<std::vector<GridCell>> m_grid;
  std::vector<std::vector<int>> m_runStarts;
  GridCell* m_selectedCell = nullptr;
  ItemPtr m_lastChannelItem;
  ItemPtr m_lastProgrammeItem;

  int m_scrollTime = 200;
  Scroll m_hScroll;
  Scroll m_vScroll;
  int m_processedItems = 0;
  std::function<int64_t()> m_now;

  mutable CCriticalSection m_critSection;
};

} // namespace EPG
