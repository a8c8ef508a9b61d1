/*
 * Shows a programme guide as a grid, one row per channel and one column per time block, and lets
 * the user move through it. UpdateItems turns a flat list of broadcasts into rows, ruler marks and
 * cells, where neighbouring blocks of one broadcast share an item. The cursor is kept relative to
 * the first row and block on the page, so an absolute place is the sum of both, and the selected
 * cell is looked up again whenever either part changes. Scrolling sets the target offset at once
 * while the pixel position follows frame by frame. Process places and updates what is visible,
 * then Render draws it with the same walks over ruler and cells.
 */
#include "pvr/windows/GUIEPGGridContainer.h"

#include "core/Log.h"
#include "core/NumberUtils.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "gui/AnimationTypes.h"
#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/windows/PVRGuideLinks.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace EPG
{

namespace
{

// Makes GetListItem count its offset from the row at the current scroll position instead of the
// cursor's row. The two differ while a scroll is still running.
constexpr unsigned int PositionFlag = 0x4000000;
// Makes GetListItem wrap an index that runs past either end instead of returning null.
constexpr unsigned int WrapFlag = 0x2000000;

// The broadcast of a cell's item, or null.
const std::shared_ptr<CEpgInfoTag>& TagOf(const CGUIEPGGridContainer::ItemPtr& item)
{
  // The function returns a reference, so the null case needs an empty pointer that outlives the
  // call.
  static const std::shared_ptr<CEpgInfoTag> none;
  return item != nullptr ? item->GetEPGInfoTag() : none;
}

// Reads the stored fields as UTC. timegm applies no time zone, where mktime would shift the result
// by the machine's own.
int64_t Seconds(const CDateTime& time)
{
  tm fields{};
  time.GetAsTm(fields);
  return static_cast<int64_t>(timegm(&fields));
}

// The way back from Seconds: takes UTC seconds and gives a local time for labels and the log.
CDateTime Local(int64_t utc)
{
  CDateTime local;
  local.SetFromUTCDateTime(static_cast<time_t>(utc));
  return local;
}

// An item can hold a normal and a focused layout copy at once, and either may be the next one
// shown, so both are marked.
void Invalidate(const std::vector<CGUIEPGGridContainer::ItemPtr>& items)
{
  for (const auto& item : items)
  {
    if (item->GetLayout() != nullptr)
      item->GetLayout()->SetInvalid();
    if (item->GetFocusedLayout() != nullptr)
      item->GetFocusedLayout()->SetInvalid();
  }
}

// Moves the cursor to an absolute index along one axis, scrolling a page only when it leaves it.
template<typename ScrollTo, typename Select>
void GoToIndex(int index, int first, int perPage, int count, ScrollTo scrollTo, Select select)
{
  // A negative index, such as a failed lookup, leaves the view as it is.
  if (index < 0)
    return;
  // From here d is the index relative to the page. With first 10 and perPage 8, index 12 gives 2,
  // which is on the page, so the cursor moves and nothing scrolls.
  const int d = index - first;
  if (d <= 0)
  {
    scrollTo(0);
    select(index);
  }
  else if (d < perPage)
    select(d);
  else if (index < count - perPage)
  {
    // The target becomes the last entry of the page. With first 10, perPage 8 and count 50, index
    // 30 scrolls to 23 and selects 7. The scroll comes first because the selection is resolved
    // against the new first index.
    scrollTo(index - perPage + 1);
    select(perPage - 1);
  }
  else
  {
    // Near the end the last full page is shown and the cursor takes the rest. With perPage 8 and
    // count 50, index 46 scrolls to 42 and selects 4.
    scrollTo(count - perPage);
    select(index + perPage - count);
  }
}

// Aims an axis at offset steps; a jump of more than range steps starts range steps away.
template<typename Axis>
void StartScroll(Axis& axis, int offset, float step, int range, int scrollTime)
{
  // Works in pixels. With step 50, range 2 and position 1000, offset 5 has its target at 250. That
  // is more than 100 away, so the position jumps to 350 and just the last 100 pixels are animated.
  const float target = static_cast<float>(offset) * step;
  if (axis.position - target > static_cast<float>(range) * step)
    axis.position = static_cast<float>(offset + range) * step;
  if (target - axis.position > static_cast<float>(range) * step)
    axis.position = static_cast<float>(offset - range) * step;
  // Pixels per unit of frame time, negative when moving back. The constructor keeps the scroll
  // time at 1 or more, so this does not divide by zero.
  axis.speed = (target - axis.position) / static_cast<float>(scrollTime);
}

// The first layout whose condition holds or that has none, else the first.
CGUIListItemLayout* Pick(std::vector<CGUIListItemLayout>& layouts)
{
  // The result points into the vector, so adding layouts later can leave it dangling. Layouts have
  // to be loaded before they are picked.
  for (CGUIListItemLayout& layout : layouts)
    if (layout.CheckCondition())
      return &layout;
  return layouts.empty() ? nullptr : &layouts.front();
}

// Finds the layout at the same index in the copied vector. A pointer copied as it is would still
// point into the other container. Null stays null.
CGUIListItemLayout* Remap(const CGUIListItemLayout* pointer,
                          const std::vector<CGUIListItemLayout>& from,
                          std::vector<CGUIListItemLayout>& to)
{
  if (pointer == nullptr || from.empty())
    return nullptr;
  const auto index = static_cast<size_t>(pointer - from.data());
  return index < to.size() ? &to[index] : nullptr;
}

} // namespace

// Preloading is limited to 0 to 2 entries, and a scroll time that is not positive becomes 1
// because StartScroll divides by it. The clock is a function pointer, so all uses of the current
// time in the grid go through m_now.
CGUIEPGGridContainer::CGUIEPGGridContainer(int parentID, int controlID, float posX, float posY,
                                           float width, float height, int scrollTime,
                                           int preloadItems, int timeBlocks, int rulerUnit,
                                           const CTextureInfo& progressTexture)
    : IGUIContainer(parentID, controlID, posX, posY, width, height), m_rulerUnit(rulerUnit),
      m_blocksPerPage(timeBlocks), m_channelCache(std::clamp(preloadItems, 0, 2)),
      m_programmeCache(std::clamp(preloadItems, 0, 2)),
      m_progressTexture(posX, posY, width, height, progressTexture),
      m_scrollTime(scrollTime > 0 ? scrollTime : 1), m_now(&NowUTC)
{
  ControlType = GuiContainerEpgGrid;
  // Either would divide by zero in the geometry and the ruler.
  if (m_blocksPerPage <= 0)
  {
    CLog::Log(LOGERROR, "CGUIEPGGridContainer - timeblocks %d refused, using %d", timeBlocks,
              DefaultTimeBlocks);
    m_blocksPerPage = DefaultTimeBlocks;
  }
  if (m_rulerUnit <= 0)
  {
    CLog::Log(LOGERROR, "CGUIEPGGridContainer - rulerunit %d refused, using %d", rulerUnit,
              DefaultRulerUnit);
    m_rulerUnit = DefaultRulerUnit;
  }
}

// The initialisers copy the model, the view state and the clock. The picked layouts and the
// selected cell are pointers into the other object's vectors, so the body finds their counterparts
// in this object's own copies.
CGUIEPGGridContainer::CGUIEPGGridContainer(const CGUIEPGGridContainer& other)
    : IGUIContainer(other), m_renderOffset(other.m_renderOffset), m_rowRanges(other.m_rowRanges),
      m_channelItems(other.m_channelItems), m_rulerItems(other.m_rulerItems),
      m_programmeItems(other.m_programmeItems), m_channelLayouts(other.m_channelLayouts),
      m_focusedChannelLayouts(other.m_focusedChannelLayouts),
      m_focusedProgrammeLayouts(other.m_focusedProgrammeLayouts),
      m_programmeLayouts(other.m_programmeLayouts), m_rulerLayouts(other.m_rulerLayouts),
      m_rulerUnit(other.m_rulerUnit), m_rows(other.m_rows), m_rowsPerPage(other.m_rowsPerPage),
      m_programmesPerPage(other.m_programmesPerPage), m_rowCursor(other.m_rowCursor),
      m_firstRow(other.m_firstRow), m_blocks(other.m_blocks),
      m_blocksPerPage(other.m_blocksPerPage), m_blockCursor(other.m_blockCursor),
      m_firstBlock(other.m_firstBlock), m_channelCache(other.m_channelCache),
      m_programmeCache(other.m_programmeCache), m_rulerPosX(other.m_rulerPosX),
      m_rulerPosY(other.m_rulerPosY), m_rulerHeight(other.m_rulerHeight),
      m_rulerWidth(other.m_rulerWidth), m_channelPosX(other.m_channelPosX),
      m_channelPosY(other.m_channelPosY), m_channelHeight(other.m_channelHeight),
      m_channelWidth(other.m_channelWidth), m_gridPosX(other.m_gridPosX),
      m_gridPosY(other.m_gridPosY), m_gridWidth(other.m_gridWidth),
      m_gridHeight(other.m_gridHeight), m_blockSize(other.m_blockSize),
      m_analogScrollCount(other.m_analogScrollCount), m_gridStart(other.m_gridStart),
      m_gridEnd(other.m_gridEnd), m_gridStartValid(other.m_gridStartValid),
      m_progressTexture(other.m_progressTexture), m_grid(other.m_grid),
      m_runStarts(other.m_runStarts), m_lastChannelItem(other.m_lastChannelItem),
      m_lastProgrammeItem(other.m_lastProgrammeItem), m_scrollTime(other.m_scrollTime),
      m_hScroll(other.m_hScroll), m_vScroll(other.m_vScroll), m_now(other.m_now)
{
  m_channelLayout = Remap(other.m_channelLayout, other.m_channelLayouts, m_channelLayouts);
  m_focusedChannelLayout = Remap(other.m_focusedChannelLayout, other.m_focusedChannelLayouts,
                                 m_focusedChannelLayouts);
  m_programmeLayout = Remap(other.m_programmeLayout, other.m_programmeLayouts, m_programmeLayouts);
  m_focusedProgrammeLayout = Remap(other.m_focusedProgrammeLayout, other.m_focusedProgrammeLayouts,
                                   m_focusedProgrammeLayouts);
  m_rulerLayout = Remap(other.m_rulerLayout, other.m_rulerLayouts, m_rulerLayouts);
  RefreshSelectedCell();
}

CGUIEPGGridContainer::~CGUIEPGGridContainer()
{
  ResetGrid();
}

// Sorts the child elements by name into five lists and skips unknown names. A list may hold
// several layouts, from which Pick chooses by condition, so their order in the XML matters. The
// true flag goes to the two focused kinds.
void CGUIEPGGridContainer::LoadLayouts(const TiXmlElement* element)
{
  if (element == nullptr)
    return;
  for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement())
  {
    const std::string name = child->Value();
    if (name == "channellayout")
      m_channelLayouts.emplace_back().LoadLayout(child, GetParentID(), false);
    else if (name == "focusedchannellayout")
      m_focusedChannelLayouts.emplace_back().LoadLayout(child, GetParentID(), true);
    else if (name == "focusedlayout")
      m_focusedProgrammeLayouts.emplace_back().LoadLayout(child, GetParentID(), true);
    else if (name == "itemlayout")
      m_programmeLayouts.emplace_back().LoadLayout(child, GetParentID(), false);
    else if (name == "rulerlayout")
      m_rulerLayouts.emplace_back().LoadLayout(child, GetParentID(), false);
  }
}

// --- model -----------------------------------------------------------------

CGUIEPGGridContainer::GridCell* CGUIEPGGridContainer::CellAt(int row, int block)
{
  // Rows are checked against the grid itself, blocks against MaxBlocks, the length each row is
  // allocated with. A block past m_blocks therefore still yields a cell, but one without an item.
  if (row < 0 || row >= static_cast<int>(m_grid.size()) || block < 0 || block >= MaxBlocks)
    return nullptr;
  return &m_grid[row][block];
}

const CGUIEPGGridContainer::GridCell* CGUIEPGGridContainer::Cell(int row, int block) const
{
  // The cast just reuses the range check above; the caller gets a const cell again.
  return const_cast<CGUIEPGGridContainer*>(this)->CellAt(row, block);
}

// Gives 0 while no row height is known, for example before a layout was picked, so callers need no
// check of their own against a division by zero.
int CGUIEPGGridContainer::RowsFor(float pixels, float rowHeight) const
{
  return rowHeight > 0.0f ? NumberUtils::RoundInt(pixels / rowHeight) : 0;
}

// The counterpart of RowsFor along the time axis: pixels to blocks, or 0 while the geometry has
// not been worked out.
int CGUIEPGGridContainer::BlocksFor(float pixels) const
{
  return m_blockSize > 0.0f ? NumberUtils::RoundInt(pixels / m_blockSize) : 0;
}

// Sets the range the next UpdateItems builds. If either end is invalid both are dropped, and
// UpdateItems then chooses a range around the current time. The grid already on screen is not
// rebuilt here.
void CGUIEPGGridContainer::SetStartEnd(const CDateTime& start, const CDateTime& end)
{
  // Down to the half hour; the stored UTC values are cut as they are.
  const auto cut = [](const CDateTime& time) {
    const int64_t seconds = Seconds(time);
    // Adding 1800 before the second remainder makes this round down for negative values too. For
    // -100 the first remainder is -100, the second 1700, and the result is -1800. A time of 10:47
    // becomes 10:30.
    return seconds - ((seconds % 1800) + 1800) % 1800;
  };
  const bool valid = start.IsValid() && end.IsValid();
  m_gridStart = valid ? cut(start) : 0;
  m_gridEnd = valid ? cut(end) : 0;
  m_gridStartValid = valid;
  CLog::Log(LOGDEBUG, "CGUIEPGGridContainer - %s - start=%s end=%s",
            "EPG::CGUIEPGGridContainer::SetStartEnd",
            valid ? Local(m_gridStart).GetAsLocalizedDateTime(false, true).c_str() : "",
            valid ? Local(m_gridEnd).GetAsLocalizedDateTime(false, true).c_str() : "");
}

// A broadcast fills several cells with the same item, so the check for empty properties skips the
// repeats. Properties go because items can outlive this grid, and BuildCells sets them anew. The
// cells go last, as they are the way to the items.
void CGUIEPGGridContainer::ClearGridCells()
{
  for (auto& row : m_grid)
    for (GridCell& cell : row)
      if (cell.item != nullptr && !cell.item->GetProperties().empty())
        cell.item->ClearProperties();
  m_grid.clear();
  m_runStarts.clear();
}

// Empties the model but keeps the cursor and the first row and block, so that UpdateItems can
// bring the user back to the same place. Called by UpdateItems before a rebuild and by the
// destructor.
void CGUIEPGGridContainer::ResetGrid()
{
  CScopedLock lock(m_critSection);
  // Layout copies go with the items the grid drops, so none outlives a list.
  for (auto& row : m_grid)
    for (GridCell& cell : row)
      if (cell.item != nullptr)
        cell.item->FreeMemory(true);
  ClearGridCells();
  for (auto* items : {&m_channelItems, &m_programmeItems, &m_rulerItems})
  {
    for (const auto& item : *items)
      item->FreeMemory(true);
    items->clear();
  }
  m_rowRanges.clear();
  // Points into the cells just dropped and would dangle.
  m_selectedCell = nullptr;
  m_lastChannelItem.reset();
  m_lastProgrammeItem.reset();
  m_rows = 0;
}

void CGUIEPGGridContainer::FreeAllLayouts()
{
  for (auto* items : {&m_channelItems, &m_programmeItems, &m_rulerItems})
    for (const auto& item : *items)
      item->FreeMemory(true);
}

// Evaluates the layout conditions anew. LoadLayouts must be done by then, as these pointers refer
// to elements of its vectors.
void CGUIEPGGridContainer::PickLayouts()
{
  m_channelLayout = Pick(m_channelLayouts);
  m_focusedChannelLayout = Pick(m_focusedChannelLayouts);
  m_programmeLayout = Pick(m_programmeLayouts);
  m_focusedProgrammeLayout = Pick(m_focusedProgrammeLayouts);
  m_rulerLayout = Pick(m_rulerLayouts);
}

// Derives positions and sizes from the picked layouts, and returns early when none of the five
// picks changed. If one of the five kinds has no layout, the old geometry stays. The block size is
// the grid width divided by the blocks per page: 1200 pixels and 40 blocks give 30 pixels.
void CGUIEPGGridContainer::ComputeGeometry()
{
  const CGUIListItemLayout* before[] = {m_channelLayout, m_focusedChannelLayout, m_programmeLayout,
                                        m_focusedProgrammeLayout, m_rulerLayout};
  PickLayouts();
  const CGUIListItemLayout* after[] = {m_channelLayout, m_focusedChannelLayout, m_programmeLayout,
                                       m_focusedProgrammeLayout, m_rulerLayout};
  bool changed = false;
  for (size_t i = 0; i < 5; ++i)
  {
    if (after[i] == nullptr)
      return;
    changed |= after[i] != before[i];
  }
  if (!changed)
    return;

  m_channelHeight = m_channelLayout->GetHeight();
  m_channelWidth = m_channelLayout->GetWidth();
  m_rulerHeight = m_rulerLayout->GetHeight();
  m_channelPosX = m_posX;
  // A channel column or ruler larger than the control leaves no grid.
  m_gridWidth = std::max(m_width - m_channelWidth, 0.0f);
  m_gridHeight = std::max(m_height - m_rulerHeight, 0.0f);
  m_gridPosX = m_posX + m_channelWidth;
  m_gridPosY = m_posY + m_rulerHeight;
  m_blockSize = m_gridWidth / static_cast<float>(m_blocksPerPage);
  m_rulerWidth = static_cast<float>(m_rulerUnit) * m_blockSize;
  m_channelPosY = m_posY + m_rulerHeight;
  m_rulerPosX = m_posX + m_channelWidth;
  m_rulerPosY = m_posY;
  m_rowsPerPage = std::max(RowsFor(m_gridHeight, m_channelHeight), 0);
  // One more than fits, as a page scrolled to a place between two blocks shows parts of both end
  // blocks.
  m_programmesPerPage = std::max(BlocksFor(m_gridWidth), 0) + 1;
  // Pixel positions depend on the new sizes, so they are set again from the row and block indices,
  // which stay valid.
  m_vScroll.position = static_cast<float>(m_firstRow) * m_programmeLayout->GetHeight();
  m_hScroll.position = static_cast<float>(m_firstBlock) * m_blockSize;
}

// Rebuilds the grid from a list of broadcasts. The list must be grouped by channel, since a row
// ends where the channel id changes, and ordered by start time within a channel, since BuildCells
// just walks forward. A null list leaves the grid untouched.
void CGUIEPGGridContainer::UpdateItems(const CFileItemList* items)
{
  if (items == nullptr)
    return;
  CScopedLock lock(m_critSection);
  // Held as a shared pointer because ResetGrid clears the selected cell and drops the items;
  // RestoreSelection looks for this broadcast in the new grid.
  const std::shared_ptr<CEpgInfoTag> previous = SelectedTag();
  ResetGrid();

  m_programmeItems.reserve(items->Size());
  for (int i = 0; i < items->Size(); ++i)
  {
    const ItemPtr& item = items->Get(i);
    // Entries without a broadcast or a channel could not be placed in a row.
    if (item != nullptr && item->HasEPGInfoTag() && item->GetEPGInfoTag()->HasPVRChannel())
      m_programmeItems.push_back(item);
  }

  // Splits the items into rows. Six items with channel ids 5, 5, 5, 7, 7, 9 give the ranges 0 to
  // 2, 3 to 4 and 5 to 5, and three channel items. Both ends of a range are inclusive.
  int lastChannel = 0;
  bool first = true;
  for (int i = 0; i < static_cast<int>(m_programmeItems.size()); ++i)
  {
    const auto channel = m_programmeItems[i]->GetEPGInfoTag()->ChannelTag();
    if (channel == nullptr)
      continue;
    const int id = channel->ChannelID();
    if (first || id != lastChannel)
    {
      m_rowRanges.emplace_back(i, i);
      auto row = std::make_shared<CFileItem>(channel->ChannelName());
      row->SetPath(channel->Path());
      row->SetPVRChannelInfoTag(channel);
      row->SetProperty("channelid", CVariant(static_cast<long long>(id)));
      row->SetProperty("path", CVariant(channel->Path()));
      row->SetArt("thumb", channel->IconPath());
      m_channelItems.push_back(row);
      lastChannel = id;
      first = false;
    }
    else
      m_rowRanges.back().second = i;
  }
  // Rows are allocated at full length at once, so that pointers to cells, such as the selected
  // one, stay valid until the next rebuild.
  m_grid.assign(m_channelItems.size(), std::vector<GridCell>(MaxBlocks));
  m_runStarts.assign(m_channelItems.size(), {});

  FreeAllLayouts();
  // Has to come before BuildCells, which multiplies by the block size and copies the channel
  // height into the cells.
  ComputeGeometry();

  // Without a usable range the grid starts half an hour before now and is one page long. The same
  // applies when both ends were cut to the same half hour.
  if (!m_gridStartValid || m_gridStart >= m_gridEnd)
  {
    m_gridStart = m_now() - 30 * 60;
    m_gridEnd = m_gridStart + static_cast<int64_t>(m_blocksPerPage) * BlockSeconds;
    m_gridStartValid = true;
  }
  BuildRuler();
  // Five minutes per block: a range of 24 hours is 86400 / 60 / 5 = 288 blocks. The limit keeps
  // block indices within the allocated rows, so a longer range is cut off at the end.
  m_blocks = static_cast<int>(std::min<int64_t>((m_gridEnd - m_gridStart) / 60 / 5, MaxBlocks));

  const auto started = std::chrono::steady_clock::now();
  BuildCells();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  CLog::Log(LOGDEBUG, "CGUIEPGGridContainer - %s completed successfully in %u ms",
            "EPG::CGUIEPGGridContainer::UpdateItems", static_cast<unsigned int>(took.count()));
  // Set before the selection is restored, as RowOfTag would find nothing with a row count of 0.
  m_rows = static_cast<int>(m_rowRanges.size());

  RestoreSelection(previous);
}

// Item 0 is the date label for the corner, and the time marks start at index 1. That is why the
// ruler code elsewhere adds 1 when it turns a block into an item index.
void CGUIEPGGridContainer::BuildRuler()
{
  auto date = std::make_shared<CFileItem>(Local(m_gridStart).GetAsLocalizedDate(true));
  date->SetProperty("DateLabel", CVariant(true));
  m_rulerItems.push_back(date);
  const int64_t step = static_cast<int64_t>(m_rulerUnit) * BlockSeconds;
  for (int64_t time = m_gridStart; time < m_gridEnd; time += step)
  {
    const CDateTime local = Local(time);
    auto item = std::make_shared<CFileItem>(local.GetAsLocalizedTime("", false));
    // The date is kept as second label so that ProcessTimeRuler can copy it into the corner when
    // this mark reaches the left edge.
    item->SetLabel2(local.GetAsLocalizedDate(true));
    m_rulerItems.push_back(item);
  }
}

// Fills the cells in two passes per row: first each block gets the broadcast running at its start,
// then equal neighbours are joined into runs. Needs the rows, the geometry, the grid range and the
// block count in place.
void CGUIEPGGridContainer::BuildCells()
{
  for (size_t row = 0; row < m_rowRanges.size() && row < m_grid.size(); ++row)
  {
    std::vector<GridCell>& cells = m_grid[row];
    const auto [firstItem, lastItem] = m_rowRanges[row];
    const int guide = m_programmeItems[firstItem]->GetEPGInfoTag()->GuideId();
    int64_t cursor = m_gridStart;
    int index = firstItem;
    for (int block = 0; block < m_blocks; ++block, cursor += BlockSeconds)
    {
      // The index moves forward only, which is enough for a row ordered by start time. A block
      // takes the broadcast that has begun by its start and not yet ended. One that runs from
      // 10:01 to 10:04 begins after the 10:00 block and is over at 10:05, so it gets no cell.
      while (index <= lastItem)
      {
        const auto& tag = m_programmeItems[index]->GetEPGInfoTag();
        if (tag->GuideId() != guide || tag->StartTime() > cursor || tag->StartTime() >= m_gridEnd)
          break;
        if (tag->EndTime() > cursor)
        {
          cells[block].item = m_programmeItems[index];
          break;
        }
        ++index;
      }
    }

    const auto channel = m_channelItems[row]->GetPVRChannelInfoTag();
    std::vector<int>& starts = m_runStarts[row];
    // Joins equal neighbours. For the blocks A, A, none, none, B the runs start at 0, 2 and 4 and
    // are 2, 2 and 1 blocks wide. A run is closed when the next block differs or the row ends.
    int length = 1;
    for (int block = 0; block < m_blocks; ++block)
    {
      const ItemPtr& item = cells[block].item;
      const bool last = block + 1 >= m_blocks;
      const ItemPtr& next = last ? nullptr : cells[block + 1].item;
      if (!last && next == item)
      {
        ++length;
        continue;
      }
      const int start = block - length + 1;
      if (item == nullptr)
      {
        // Time without a broadcast gets one item of its own, with a tag that knows just the
        // channel. The whole gap shares it, so it is selected, drawn and skipped like a programme.
        // It is not added to m_programmeItems.
        auto gap = std::make_shared<CEpgInfoTag>();
        gap->SetChannel(channel);
        auto gapItem = std::make_shared<CFileItem>();
        gapItem->SetEPGInfoTag(gap);
        for (int b = start; b <= block; ++b)
          cells[b].item = gapItem;
      }
      else
      {
        // Taken from the item with the last grid's cells: set again.
        item->SetProperty("GenreType", CVariant(item->GetEPGInfoTag()->GenreType()));
        PVR::SetTimerMarks(*item);
      }
      // Width and height go into the first cell of a run alone, so code that needs a size has to
      // find the run's start. originWidth stays as set here, while width shrinks when the left
      // edge of the page cuts the cell.
      GridCell& head = cells[start];
      head.originWidth = head.width = static_cast<float>(length) * m_blockSize;
      head.originHeight = head.height = m_channelHeight;
      starts.push_back(start);
      length = 1;
    }
  }
}

// Must follow each change to the cursor, the first row or block, or the cells, since the pointer
// is not updated by itself. A place outside the grid gives null, which the users of the pointer
// check for.
void CGUIEPGGridContainer::RefreshSelectedCell()
{
  const int row = m_firstRow + m_rowCursor;
  const int block = m_firstBlock + m_blockCursor;
  m_selectedCell = InRows(row) && InBlocks(block) ? CellAt(row, block) : nullptr;
}

// Tries to return to the broadcast selected before the rebuild. Tags are compared by pointer, so
// this works when the new list carries the same tag objects. If it fails, the cursor is brought
// into range and the view goes to the current time.
void CGUIEPGGridContainer::RestoreSelection(const std::shared_ptr<CEpgInfoTag>& previous)
{
  if (previous != nullptr)
  {
    RefreshSelectedCell();
    if (m_selectedCell != nullptr && TagOf(m_selectedCell->item) == previous)
      return;
    // Both lookups return places relative to the page, limited to 0 at its start. The first row or
    // block is added again before GoToRow and GoToBlock, which take absolute indices.
    const int row = RowOfTag(previous);
    if (row != -1)
    {
      const int block = BlockOfTag(previous, row);
      if (block != -1)
      {
        if (row == m_rowCursor && block == m_blockCursor)
        {
          RefreshSelectedCell();
          return;
        }
        if (block > 0 && block != m_blockCursor)
        {
          SetInvalid();
          GoToBlock(m_firstBlock + block);
        }
        if (row != m_rowCursor)
        {
          SetInvalid();
          GoToRow(m_firstRow + row);
        }
        // A 0 also stands for a start at or left of the page's edge, so it does not end the
        // search; the fallback below takes over.
        if (block > 0)
          return;
      }
    }
  }
  // The new grid may be smaller than the last one. Offset and cursor go back to 0 together, as one
  // without the other could still point outside.
  if (!InRows(m_firstRow + m_rowCursor))
    m_firstRow = m_rowCursor = 0;
  if (!InBlocks(m_firstBlock + m_blockCursor))
    m_firstBlock = m_blockCursor = 0;
  RefreshSelectedCell();
  if (m_selectedCell != nullptr && m_selectedCell->item != nullptr)
    SelectBlock(StartBlockOf(m_selectedCell->item, m_rowCursor));
  SetInvalid();
  JumpToNow();
}

// --- queries ---------------------------------------------------------------

std::string CGUIEPGGridContainer::GetLabel(int info) const
{
  // At least 1, as the row count per page is a divisor below and is 0 until the geometry is known.
  const int perPage = std::max(m_rowsPerPage, 1);
  switch (info)
  {
    case 359:
      return std::to_string(static_cast<unsigned int>(m_rows));
    case 369:
      return std::to_string(m_firstRow + m_rowCursor + 1);
    case 374:
      // Rounds up, so that a partly filled last page counts: 25 rows at 10 per page give (25 + 9)
      // / 10 = 3.
      return std::to_string(static_cast<unsigned int>((m_rows + perPage - 1) / perPage));
    case 375:
      // Counts pages from 1: row index 20 at 10 per page is on page 20 / 10 + 1 = 3.
      return std::to_string(static_cast<unsigned int>((m_firstRow + m_rowCursor) / perPage + 1));
    default:
      return std::string();
  }
}

// Returns a channel item, not a broadcast, counted from the cursor's row or, with PositionFlag,
// from the row at the scroll position. Null when there are no channels or the index is out of
// range without WrapFlag.
std::shared_ptr<CGUIListItem> CGUIEPGGridContainer::GetListItem(int offset,
                                                                unsigned int flags) const
{
  const int count = static_cast<int>(m_channelItems.size());
  if (count == 0)
    return nullptr;
  int index = m_firstRow + m_rowCursor + offset;
  if ((flags & PositionFlag) != 0)
    index = RowsFor(m_vScroll.position,
                    m_channelLayout != nullptr ? m_channelLayout->GetHeight() : 0.0f) +
            offset;
  if ((flags & WrapFlag) != 0)
  {
    // In C++ the remainder keeps the sign, so a negative one is lifted by the count. With 10
    // channels, index -3 becomes 7, and so does -13.
    index %= count;
    if (index < 0)
      index += count;
  }
  if (index < 0 || index >= count)
    return nullptr;
  return m_channelItems[index];
}

// An index into m_programmeItems, or -1 without a selection. A selected gap also gives -1, as its
// item belongs to the cells alone.
int CGUIEPGGridContainer::SelectedItemIndex() const
{
  if (m_grid.empty() || m_rows == 0 || m_selectedCell == nullptr ||
      !InRows(m_firstRow + m_rowCursor) || !InBlocks(m_firstBlock + m_blockCursor))
    return -1;
  const auto it = std::find(m_programmeItems.begin(), m_programmeItems.end(), m_selectedCell->item);
  return it != m_programmeItems.end() ? static_cast<int>(it - m_programmeItems.begin()) : -1;
}

std::string CGUIEPGGridContainer::GetDescription() const
{
  CScopedLock lock(m_critSection);
  const int index = SelectedItemIndex();
  return index >= 0 ? m_programmeItems[index]->GetLabel() : std::string();
}

std::shared_ptr<CEpgInfoTag> CGUIEPGGridContainer::SelectedTag() const
{
  return m_selectedCell != nullptr ? TagOf(m_selectedCell->item) : nullptr;
}

// Unlike SelectedItemIndex this also returns the item of a gap, whose tag holds no more than the
// channel.
CGUIEPGGridContainer::ItemPtr CGUIEPGGridContainer::SelectedGridItem() const
{
  if (m_grid.empty() || m_rows == 0 || m_selectedCell == nullptr ||
      !InRows(m_firstRow + m_rowCursor) || !InBlocks(m_firstBlock + m_blockCursor))
    return nullptr;
  return m_selectedCell->item;
}

std::shared_ptr<PVR::CPVRChannel> CGUIEPGGridContainer::ChannelAt(int index) const
{
  if (index < 0 || index >= static_cast<int>(m_channelItems.size()))
    return nullptr;
  return m_channelItems[index]->GetPVRChannelInfoTag();
}

// Takes the first row with this channel id and does nothing if there is none.
void CGUIEPGGridContainer::SelectChannel(const std::shared_ptr<PVR::CPVRChannel>& channel)
{
  if (channel == nullptr)
    return;
  for (size_t i = 0; i < m_channelItems.size(); ++i)
    if (m_channelItems[i]->GetProperty("channelid").asInteger() == channel->ChannelID())
    {
      GoToRow(static_cast<int>(i));
      return;
    }
}

// Searches from the end, so of several rows with the same path the last one is chosen, where
// SelectChannel takes the first.
void CGUIEPGGridContainer::SelectChannelByPath(const std::string& path)
{
  for (size_t i = m_channelItems.size(); i-- > 0;)
    if (m_channelItems[i]->GetProperty("path").asString() == path)
    {
      GoToRow(static_cast<int>(i));
      return;
    }
}

// Works from the width, not from the items, so a cell cut by the left edge counts with its visible
// blocks. It needs the first cell of a run, the one BuildCells gives a size.
int CGUIEPGGridContainer::CellSpan(const GridCell& cell) const
{
  return BlocksFor(cell.width);
}

// Where the item starts in a row given relative to the page, as blocks from the page's left edge.
// The result is negative when the start lies left of the page: start 7 with first block 10 gives
// -3, which SelectBlock turns into 0. An item that is not in the row gives the block after the
// last one.
int CGUIEPGGridContainer::StartBlockOf(const ItemPtr& item, int row) const
{
  if (item == nullptr)
    return 0;
  const int absolute = m_firstRow + row;
  int block = 0;
  if (InRows(absolute))
  {
    const std::vector<GridCell>& cells = m_grid[absolute];
    while (block < m_blocks && cells[block].item != item)
      ++block;
  }
  else
    block = m_blocks;
  return block - m_firstBlock;
}

// Like StartBlockOf but for a tag: -1 when the row does not hold it, and 0 for a start left of the
// page.
int CGUIEPGGridContainer::BlockOfTag(const std::shared_ptr<CEpgInfoTag>& tag, int row) const
{
  const int absolute = m_firstRow + row;
  if (tag == nullptr || !InRows(absolute))
    return -1;
  for (int block = 0; block < m_blocks; ++block)
    if (TagOf(m_grid[absolute][block].item) == tag)
      return std::max(block - m_firstBlock, 0);
  return -1;
}

// Matches the channel id, not the broadcast, so it can find a row that does not contain the tag
// itself; BlockOfTag decides that. A row above the page gives 0.
int CGUIEPGGridContainer::RowOfTag(const std::shared_ptr<CEpgInfoTag>& tag) const
{
  const auto channel = tag != nullptr ? tag->ChannelTag() : nullptr;
  if (channel == nullptr)
    return -1;
  for (int row = 0; row < m_rows && row < static_cast<int>(m_grid.size()); ++row)
    for (int block = 0; block < m_blocks; ++block)
    {
      const auto& other = TagOf(m_grid[row][block].item);
      const auto otherChannel = other != nullptr ? other->ChannelTag() : nullptr;
      if (otherChannel != nullptr && otherChannel->ChannelID() == channel->ChannelID())
        return std::max(row - m_firstRow, 0);
    }
  return -1;
}

// --- selection and scrolling -----------------------------------------------

void CGUIEPGGridContainer::SelectBlock(int block)
{
  // The cursor stays between 0 and the last block of the page, so this does not scroll. Callers
  // that need a block outside the page scroll first.
  CScopedLock lock(m_critSection);
  m_blockCursor = block < 0 ? 0 : std::min(block, m_blocksPerPage - 1);
  RefreshSelectedCell();
}

// Moves the cursor to a row of the page and, in it, to the start of a fitting programme. If there
// is no cell at that place, nothing changes. The lock is taken again in SelectBlock, so the
// section has to be re-entrant.
void CGUIEPGGridContainer::SelectRow(int row)
{
  CScopedLock lock(m_critSection);
  const int p = m_firstBlock + m_blockCursor;
  GridCell* cell = nullptr;
  const int span = m_selectedCell != nullptr ? CellSpan(*m_selectedCell) : 0;
  // At the very start of the grid, or when the selected programme reaches its end, the move goes
  // straight up or down; otherwise the closest cell is looked for.
  if (p == 0 || p + span == m_blocks)
  {
    const int absolute = m_firstRow + row;
    cell = InRows(absolute) && InBlocks(p) ? CellAt(absolute, p) : nullptr;
  }
  else
    cell = ClosestCellInRow(row);
  if (cell == nullptr)
    return;
  m_rowCursor = row;
  SelectBlock(StartBlockOf(cell->item, row));
}

// Chooses the programme in another row that best matches the selected one. With the page at block
// 0 and the cursor at 10, a programme on blocks 4 to 10 has its start 6 blocks to the left and its
// successor 1 to the right. If 1 is within NearBlocks, the successor wins; otherwise the start at
// 4 is taken.
CGUIEPGGridContainer::GridCell* CGUIEPGGridContainer::ClosestCellInRow(int row)
{
  const int absolute = m_firstRow + row;
  const int p = m_firstBlock + m_blockCursor;
  if (!InRows(absolute) || !InBlocks(p))
    return nullptr;
  GridCell* c = CellAt(absolute, p);
  const int s = StartBlockOf(c->item, row);
  const GridCell* head = CellAt(absolute, m_firstBlock + s);
  const int spanC = head != nullptr ? CellSpan(*head) : 0;
  const int spanSelected = m_selectedCell != nullptr ? CellSpan(*m_selectedCell) : 0;
  // Programmes that share their start or their end with the selected one are a match at once.
  if (s == m_blockCursor || s + spanC == m_blockCursor + spanSelected)
    return c;
  int left = 0;
  int right = 0;
  if (s > m_blockCursor)
  {
    right = s - m_blockCursor;
    left = m_blockCursor - s;
  }
  else
  {
    left = m_blockCursor - s;
    right = NextCellInRow(row) - m_blockCursor;
  }
  GridCell* chosen = nullptr;
  if (right <= NearBlocks && right <= left && m_blockCursor + right < m_blocksPerPage)
    chosen = CellAt(absolute, p + right);
  else
    chosen = CellAt(absolute, p - left);
  // The pointer difference gives the block index back. A choice beyond the filled blocks is given
  // up for the cell straight above or below.
  return chosen != nullptr && InBlocks(static_cast<int>(chosen - m_grid[absolute].data())) ? chosen
                                                                                           : c;
}

// Blocks from the page's edge to the first cell after the programme under the cursor. The search
// stops at the page's end, giving the block count of a page, and at the last block of the grid, so
// the result can still lie in the same programme.
int CGUIEPGGridContainer::NextCellInRow(int row) const
{
  const int absolute = m_firstRow + row;
  if (!InRows(absolute))
    return m_blockCursor;
  const std::vector<GridCell>& cells = m_grid[absolute];
  const int p = m_firstBlock + m_blockCursor;
  if (!InBlocks(p))
    return m_blockCursor;
  const ItemPtr& current = cells[p].item;
  int block = m_blockCursor;
  while (block < m_blocksPerPage && m_firstBlock + block < m_blocks - 1 &&
         cells[m_firstBlock + block].item == current)
    ++block;
  return block;
}

// Gives the last block of the previous programme, not its first, so callers pass its item to
// StartBlockOf. Gives 0 if the programme reaches the page's left edge.
int CGUIEPGGridContainer::PreviousCellInRow(int row) const
{
  const int absolute = m_firstRow + row;
  const int p = m_firstBlock + m_blockCursor;
  if (!InRows(absolute) || !InBlocks(p))
    return 0;
  const std::vector<GridCell>& cells = m_grid[absolute];
  const ItemPtr& current = cells[p].item;
  for (int block = m_blockCursor; block > 0; --block)
    if (cells[m_firstBlock + block - 1].item != current)
      return block - 1;
  return 0;
}

// Takes an absolute row and scrolls just when the page does not show it.
void CGUIEPGGridContainer::GoToRow(int row)
{
  GoToIndex(
      row, m_firstRow, m_rowsPerPage, m_rows, [this](int offset) { ScrollToRow(offset); },
      [this](int cursor) { SelectRow(cursor); });
}

void CGUIEPGGridContainer::GoToBlock(int block)
{
  GoToIndex(
      block, m_firstBlock, m_blocksPerPage, m_blocks, [this](int offset) { ScrollToBlock(offset); },
      [this](int cursor) { SelectBlock(cursor); });
}

// The first row jumps to the target at once, while the pixel position follows in AdvanceScroll.
// The cursor is relative, so the selection moves along with the page. The offset is not checked
// here; ClampOffsets corrects it in the next frame.
void CGUIEPGGridContainer::ScrollToRow(int offset)
{
  CScopedLock lock(m_critSection);
  const float h = m_programmeLayout != nullptr ? m_programmeLayout->GetHeight() : 0.0f;
  // A long jump animates no more than a quarter page of rows, and at least one.
  StartScroll(m_vScroll, offset, h, std::max(m_rowsPerPage / 4, 1), m_scrollTime);
  m_firstRow = offset;
  RefreshSelectedCell();
}

void CGUIEPGGridContainer::ScrollToBlock(int offset)
{
  CScopedLock lock(m_critSection);
  // Limits the offset to the last full page and then to 0. The order matters: with fewer blocks
  // than a page the first limit is negative, and the second brings it back to 0.
  offset = std::min(offset, m_blocks - m_blocksPerPage);
  if (offset <= 0)
    offset = 0;
  StartScroll(m_hScroll, offset, m_blockSize, std::max(m_blocksPerPage, 1), m_scrollTime);
  m_firstBlock = offset;
  RefreshSelectedCell();
}

// Scrolls by a number of rows, down or up, and stops at the last full page or the top. The lower
// bound is checked last because it must win when there are fewer rows than a page.
void CGUIEPGGridContainer::ScrollToRowClamped(int delta)
{
  int offset = m_firstRow + delta;
  if (offset > m_rows - m_rowsPerPage)
    offset = m_rows - m_rowsPerPage;
  if (offset < 0)
    offset = 0;
  ScrollToRow(offset);
}

// Keeps indices and pixel positions inside the grid after a rebuild, a drag or a change of
// geometry. The upper limit comes first: 3 rows on a page of 8 give a last row of -5, which the
// second check turns into 0.
void CGUIEPGGridContainer::ClampOffsets()
{
  CScopedLock lock(m_critSection);
  if (m_programmeLayout == nullptr)
    return;
  const int lastRow = m_rows - m_rowsPerPage;
  if (lastRow < m_firstRow || m_vScroll.position > static_cast<float>(lastRow) * m_channelHeight)
  {
    m_firstRow = lastRow;
    m_vScroll.position = static_cast<float>(lastRow) * m_channelHeight;
  }
  if (m_firstRow < 0 || m_vScroll.position < 0.0f)
  {
    m_firstRow = 0;
    m_vScroll.position = 0.0f;
  }
  const int lastBlock = m_blocks - m_blocksPerPage;
  if (lastBlock < m_firstBlock || m_hScroll.position > static_cast<float>(lastBlock) * m_blockSize)
  {
    m_firstBlock = lastBlock;
    m_hScroll.position = static_cast<float>(lastBlock) * m_blockSize;
  }
  if (m_firstBlock < 0 || m_hScroll.position < 0.0f)
  {
    m_firstBlock = 0;
    m_hScroll.position = 0.0f;
  }
  RefreshSelectedCell();
}

// Moves both axes by the time since the last frame and stops them exactly at their target.
void CGUIEPGGridContainer::AdvanceScroll(unsigned int now)
{
  if (m_programmeLayout == nullptr)
    return;
  const auto advance = [now](Scroll& scroll, float target) {
    // The unsigned difference read as int stays right when the millisecond counter wraps around.
    scroll.position += static_cast<float>(static_cast<int>(now - scroll.lastTime)) * scroll.speed;
    // Passing the target is judged by direction. Without this stop the position would run on for
    // as long as the speed is set.
    if ((scroll.speed < 0.0f && scroll.position < target) ||
        (scroll.speed > 0.0f && scroll.position > target))
    {
      scroll.position = target;
      scroll.speed = 0.0f;
    }
    // Updated at rest as well; otherwise the first frame of a new scroll would count the whole
    // idle time and jump to the end.
    scroll.lastTime = now;
  };
  advance(m_vScroll, static_cast<float>(m_firstRow) * m_programmeLayout->GetHeight());
  advance(m_hScroll, static_cast<float>(m_firstBlock) * m_blockSize);
}

// Scrolls so that the current time is half an hour from the left edge, then selects the programme
// running now in the cursor's row. Does nothing without a valid range.
void CGUIEPGGridContainer::JumpToNow()
{
  if (!m_gridStartValid)
    return;
  const int64_t now = m_now();
  // With now two hours after the start of the grid this is (120 - 30) / 5 = 18, so block 18
  // becomes the first. An early time gives a negative offset, which ScrollToBlock turns into 0.
  const int offset = static_cast<int>(((now - m_gridStart) / 60 - 30) / 5);
  ScrollToBlock(offset);
  const int row = m_firstRow + m_rowCursor;
  if (!InRows(row))
    return;
  // Repeats the limits of ScrollToBlock, so the loop looks at the blocks now on the page.
  const int first = std::max(std::min(offset, m_blocks - m_blocksPerPage), 0);
  for (int block = 0; block < m_blocksPerPage && InBlocks(first + block); ++block)
  {
    const auto& tag = TagOf(m_grid[row][first + block].item);
    if (tag != nullptr && tag->StartTime() <= now && now < tag->EndTime())
    {
      SelectBlock(block);
      return;
    }
  }
}

// Goes to the last filled block of the cursor's row. When the programme there is longer than a
// page, the page begins at its start so that the start can be seen.
void CGUIEPGGridContainer::JumpToEnd()
{
  int lastBlock = 0;
  int runStart = 0;
  const int row = m_firstRow + m_rowCursor;
  if (InRows(row))
  {
    const std::vector<GridCell>& cells = m_grid[row];
    for (int block = m_blocks - 1; block >= 0; --block)
      if (cells[block].item != nullptr)
      {
        lastBlock = block;
        runStart = block;
        while (runStart > 0 && cells[runStart - 1].item == cells[block].item)
          --runStart;
        break;
      }
  }
  int first = 0;
  if (lastBlock - runStart > m_blocksPerPage)
    first = runStart;
  else if (lastBlock > m_blocksPerPage)
    first = lastBlock - m_blocksPerPage;
  ScrollToBlock(first);
  SelectBlock(m_blocksPerPage - 1);
}

// --- navigation, actions and messages ----------------------------------------

bool CGUIEPGGridContainer::OnUp()
{
  // Moves within the page first, then scrolls by one row. On the first row the skin's own
  // navigation is asked, and if it leads nowhere else the cursor wraps to the last row.
  if (m_rowCursor > 0)
    SelectRow(m_rowCursor - 1);
  else if (m_firstRow > 0)
  {
    ScrollToRow(m_firstRow - 1);
    SelectRow(0);
  }
  else
  {
    const CSkinActionList actions = GetNavigateAction(ActionMoveUp);
    if (actions.GetNavigation() != GetID() && actions.HasActionsMeetingCondition())
      return CGUIControl::OnUp();
    // Scrolled first, so that the selection is taken from the last page.
    const int offset = std::max(m_rows - m_rowsPerPage, 0);
    // With 25 rows and 10 per page the offset is 15 and the cursor 9, which is row 24. With 4 rows
    // the offset is 0 and the cursor 3.
    ScrollToRow(offset);
    SelectRow(m_rows - offset - 1);
  }
  return true;
}

bool CGUIEPGGridContainer::OnDown()
{
  // The mirror of OnUp: on the page's last row the grid scrolls by one and the cursor stays at the
  // bottom. After the last channel it wraps to the first, unless the skin's navigation leads
  // elsewhere.
  if (m_firstRow + 1 + m_rowCursor < m_rows)
  {
    if (m_rowCursor + 1 < m_rowsPerPage)
      SelectRow(m_rowCursor + 1);
    else
    {
      ScrollToRow(m_firstRow + 1);
      SelectRow(m_rowsPerPage - 1);
    }
  }
  else
  {
    const CSkinActionList actions = GetNavigateAction(ActionMoveDown);
    if (actions.GetNavigation() != GetID() && actions.HasActionsMeetingCondition())
      return CGUIControl::OnDown();
    ScrollToRow(0);
    SelectRow(0);
  }
  return true;
}

bool CGUIEPGGridContainer::OnLeft()
{
  // Steps to the previous programme while the selected one is not the leftmost on the page. At the
  // left edge the grid scrolls by PageBlocks if that many blocks remain, and otherwise the base
  // class handles the key, for example to leave the control.
  const int row = m_firstRow + m_rowCursor;
  if (!m_grid.empty() && m_selectedCell != nullptr && InRows(row))
  {
    const GridCell* first = CellAt(row, m_firstBlock);
    if (first != nullptr && m_selectedCell->item != first->item)
    {
      const GridCell* previous = CellAt(row, m_firstBlock + PreviousCellInRow(m_rowCursor));
      if (previous != nullptr)
        SelectBlock(StartBlockOf(previous->item, m_rowCursor));
      return true;
    }
    if (m_blockCursor <= 0 && m_firstBlock != 0 && m_firstBlock - PageBlocks >= 0)
    {
      // A copy, because scrolling points the selected cell at another place. The same programme is
      // then selected again, now with its start nearer or in view.
      const ItemPtr selected = m_selectedCell->item;
      ScrollToBlock(m_firstBlock - PageBlocks);
      SelectBlock(StartBlockOf(selected, m_rowCursor));
      return true;
    }
  }
  return CGUIControl::OnLeft();
}

bool CGUIEPGGridContainer::OnRight()
{
  // The mirror of OnLeft: steps to the next programme until the selected one covers the last block
  // of the page, then scrolls while there is more to show.
  const int row = m_firstRow + m_rowCursor;
  if (!m_grid.empty() && m_selectedCell != nullptr && InRows(row))
  {
    const GridCell* last = CellAt(row, m_firstBlock + m_blocksPerPage - 1);
    if (last != nullptr && m_selectedCell->item != last->item)
    {
      const GridCell* next = CellAt(row, m_firstBlock + NextCellInRow(m_rowCursor));
      if (next != nullptr)
        SelectBlock(StartBlockOf(next->item, m_rowCursor));
      return true;
    }
    if (m_firstBlock != m_blocks - m_blocksPerPage && m_blocks > m_blocksPerPage &&
        m_firstBlock + PageBlocks <= m_blocks)
    {
      const ItemPtr selected = m_selectedCell->item;
      ScrollToBlock(m_firstBlock + PageBlocks);
      SelectBlock(StartBlockOf(selected, m_rowCursor));
      return true;
    }
  }
  return CGUIControl::OnRight();
}

bool CGUIEPGGridContainer::AnalogScroll(float amount, bool right, int step)
{
  // Squaring makes small deflections slow and drops the sign, so the direction comes as a separate
  // argument. An amount of 1 takes two steps and leaves about 0.2 for the next call; an amount of
  // 0.5 needs two calls for one step.
  m_analogScrollCount += amount * amount;
  if (m_analogScrollCount <= 0.4f)
    return false;
  while (m_analogScrollCount > 0.4f)
  {
    m_analogScrollCount -= 0.4f;
    if (!right)
    {
      // The cursor first travels to the middle of the page, then the grid moves beneath it. Once
      // the grid can go no further the cursor moves on to the edge.
      if (m_firstBlock < 1 || m_blockCursor > m_blocksPerPage / 2)
      {
        if (m_blockCursor > step)
          SelectBlock(m_blockCursor - step);
      }
      else
        ScrollToBlock(m_firstBlock - step);
    }
    else
    {
      if (m_firstBlock + m_blocksPerPage >= m_blocks || m_blockCursor < m_blocksPerPage / 2)
      {
        if (m_blockCursor < m_blocksPerPage - step &&
            m_blockCursor + m_firstBlock < m_blocks - step)
          SelectBlock(m_blockCursor + step);
      }
      else
        ScrollToBlock(m_firstBlock + step);
    }
  }
  return true;
}

// Plain moves go to the base class, paging and jumps are handled here, and other ids except 0 are
// sent to the window as a click.
bool CGUIEPGGridContainer::OnAction(const CAction& action)
{
  const int id = action.GetID();
  switch (id)
  {
    case ActionMoveLeft:
    case ActionMoveRight:
    case ActionMoveUp:
    case ActionMoveDown:
    case ActionNavBack:
      return CGUIControl::OnAction(action);
    case ActionPageUp:
      if (m_firstRow > 0)
        ScrollToRowClamped(-m_rowsPerPage);
      else
        SelectRow(0);
      return true;
    case ActionPageDown:
      // On the last page, or when the rows do not fill one, page down moves the cursor to the last
      // row instead of scrolling.
      if (m_firstRow == m_rows - m_rowsPerPage || m_rows < m_rowsPerPage)
        SelectRow(m_rows - m_firstRow - 1);
      else
        ScrollToRowClamped(m_rowsPerPage);
      return true;
    case ActionNextItem:
      ScrollToBlock(m_firstBlock + SkipBlocks);
      return true;
    case ActionPrevItem:
      ScrollToBlock(m_firstBlock - SkipBlocks);
      return true;
    case ActionNumber0:
      JumpToNow();
      return true;
    case ActionScrollUp:
    case ActionRed:
    case ActionGreen:
      // Red and blue move by half a page, the other actions by a quarter.
      return AnalogScroll(action.GetAmount(), false,
                          id == ActionRed ? m_blocksPerPage / 2 : m_blocksPerPage / 4);
    case ActionScrollDown:
    case ActionYellow:
    case ActionBlue:
      return AnalogScroll(action.GetAmount(), true,
                          id == ActionBlue ? m_blocksPerPage / 2 : m_blocksPerPage / 4);
    case 0:
      return false;
    default:
      return SendClick(id);
  }
}

// Gives the layout of the channel in the cursor's row, not that of the programme; SendClick asks
// it which sub-item has the focus.
CGUIListItemLayout* CGUIEPGGridContainer::CurrentFocusedLayout() const
{
  const int row = m_firstRow + m_rowCursor;
  if (row < 0 || row >= static_cast<int>(m_channelItems.size()))
    return nullptr;
  return m_channelItems[row]->GetFocusedLayout();
}

// Tells the parent window which action happened. For select and left click the focused sub-item
// goes along; for other actions it is 0.
bool CGUIEPGGridContainer::SendClick(int actionID)
{
  int subItem = 0;
  if (actionID == ActionSelectItem || actionID == ActionMouseLeftClick)
    if (const CGUIListItemLayout* layout = CurrentFocusedLayout())
      subItem = layout->GetFocusedSubItem();
  CGUIMessage message(GuiMsgClicked, GetID(), GetParentID(), actionID, subItem);
  return SendWindowMessage(message);
}

bool CGUIEPGGridContainer::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() == GetID())
  {
    switch (message.GetMessage())
    {
      case GuiMsgItemSelected:
        message.SetParam1(SelectedItemIndex());
        return true;
      case GuiMsgLabelBind:
        // The message has to carry a CFileItemList. The grid is rebuilt before the call returns,
        // and a null pointer changes nothing.
        UpdateItems(static_cast<const CFileItemList*>(message.GetPointer()));
        return true;
      // Marks the layouts and leaves the switch, so the base class sees the message as well.
      case GuiMsgRefreshList:
        Invalidate(m_channelItems);
        Invalidate(m_programmeItems);
        Invalidate(m_rulerItems);
        break;
      default:
        break;
    }
  }
  return CGUIControl::OnMessage(message);
}

void CGUIEPGGridContainer::SetFocus(bool focus)
{
  // ProcessListItem depends on the focus, so the cells must be worked out again when it changes.
  if (focus != HasFocus())
    SetInvalid();
  CGUIControl::SetFocus(focus);
}

// --- mouse -----------------------------------------------------------------

bool CGUIEPGGridContainer::SelectFromPoint(const CPoint& point, bool gridOnly)
{
  // Selects the cell at a point given relative to the grid's upper left corner. Returns false
  // without a change when there is no programme there. gridOnly refuses points over the channel
  // column; without it they count as the first block of the page.
  if (m_programmeLayout == nullptr || m_focusedProgrammeLayout == nullptr)
    return false;
  if (gridOnly && point.x < 0.0f)
    return false;
  int row = RowsFor(point.y, m_channelHeight);
  if (row > m_rowsPerPage)
    row = m_rowsPerPage - 1;
  if (row >= m_rows)
    row = m_rows - 1;
  int block = BlocksFor(point.x);
  if (block > m_blocksPerPage)
    block = m_blocksPerPage - 1;
  row = std::max(row, 0);
  block = std::max(block, 0);
  if (m_firstRow + row >= m_rows || m_firstBlock + block >= m_blocks)
    return false;
  const GridCell* cell = CellAt(m_firstRow + row, m_firstBlock + block);
  if (cell == nullptr || cell->item == nullptr)
    return false;
  // SelectRow moves the cursor to the start of a programme, so the block under the pointer has to
  // be set after it.
  SelectRow(row);
  SelectBlock(block);
  return true;
}

EventResult CGUIEPGGridContainer::OnMouseEvent(const CPoint& point,
                                               const CPointerEventRecord& event)
{
  // The handlers below expect points measured from the grid, not from the control.
  const CPoint local(point.x - m_gridPosX, point.y - (m_posY + m_rulerHeight));
  switch (event.m_id)
  {
    case 100:
      OnMouseClick(0, local);
      return EventResultHandled;
    case 101:
      OnMouseClick(1, local);
      return EventResultHandled;
    case 103:
      OnMouseDoubleClick(0, local);
      return EventResultHandled;
    case 104:
      OnMouseWheel(-1, local);
      return EventResultHandled;
    case 105:
      OnMouseWheel(1, local);
      return EventResultHandled;
    case 501:
    {
      CGUIMessage message(GuiMsgExclusiveMouse, GetID(), GetParentID());
      SendWindowMessage(message);
      return EventResultHandled;
    }
    case 504:
    {
      CScopedLock lock(m_critSection);
      // A drag moves the pixels directly, against the pointer's offset, so that the content
      // follows the pointer. The indices are then derived from the pixels, the reverse of normal
      // scrolling, and limited to the grid.
      m_hScroll.position -= event.m_offsetX;
      m_vScroll.position -= event.m_offsetY;
      m_firstRow = RowsFor(m_vScroll.position,
                           m_channelLayout != nullptr ? m_channelLayout->GetHeight() : 0.0f);
      m_firstBlock = BlocksFor(m_hScroll.position);
      ClampOffsets();
      return EventResultHandled;
    }
    case 599:
    {
      CGUIMessage message(GuiMsgExclusiveMouse, 0, GetParentID());
      SendWindowMessage(message);
      // After a drag the position can lie between two rows or blocks. Scrolling to the rounded
      // index lets the grid slide into line.
      ScrollToRow(RowsFor(m_vScroll.position,
                          m_channelLayout != nullptr ? m_channelLayout->GetHeight() : 0.0f));
      ScrollToBlock(BlocksFor(m_hScroll.position));
      return EventResultHandled;
    }
    default:
      return EventResultUnhandled;
  }
}

bool CGUIEPGGridContainer::OnMouseClick(int button, const CPoint& point)
{
  if (!SelectFromPoint(point, true))
    return false;
  SendClick(ActionMouseLeftClick + button);
  return true;
}

bool CGUIEPGGridContainer::OnMouseDoubleClick(int button, const CPoint& point)
{
  if (!SelectFromPoint(point, true))
    return false;
  SendClick(103 + button);
  return true;
}

bool CGUIEPGGridContainer::OnMouseWheel(char amount, const CPoint& /*point*/)
{
  // The wheel moves along the time axis, not through the channels.
  ScrollToBlock(m_firstBlock - amount);
  return true;
}

bool CGUIEPGGridContainer::OnMouseOver(const CPoint& point)
{
  // Moving the pointer selects what is under it, without a click.
  SelectFromPoint(CPoint(point.x - m_gridPosX, point.y - (m_posY + m_rulerHeight)), false);
  return CGUIControl::OnMouseOver(point);
}

// --- frame processing --------------------------------------------------------

void CGUIEPGGridContainer::AllocResources()
{
  CGUIControl::AllocResources();
  m_progressTexture.AllocResources();
}

void CGUIEPGGridContainer::FreeResources(bool immediately)
{
  m_progressTexture.FreeResources(immediately);
  CGUIControl::FreeResources(immediately);
}

// The order matters: offsets are limited and the geometry is brought up to date before the scroll
// advances, and the position is final before column, ruler and grid are placed. All three then
// agree on what is visible.
void CGUIEPGGridContainer::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  m_processedItems = 0;
  ClampOffsets();
  if (m_bInvalidated)
    ComputeGeometry();
  AdvanceScroll(currentTime);
  ProcessChannelColumn(currentTime, dirtyregions);
  ProcessTimeRuler(currentTime, dirtyregions);
  ProcessGrid(currentTime, dirtyregions);
  ProcessProgressTexture(currentTime);
  CGUIControl::Process(currentTime, dirtyregions);
}

// Splits the preload allowance by direction: ahead of the movement while scrolling, evenly on both
// sides at rest. At rest an allowance of 2 gives 1 and 1, and 1 gives 0 and 0.
void CGUIEPGGridContainer::CacheCounts(float speed, int cache, int& before, int& after) const
{
  if (speed > 0.0f)
  {
    before = 0;
    after = cache;
  }
  else if (speed < 0.0f)
  {
    before = cache;
    after = 0;
  }
  else
    before = after = cache / 2;
}

// Gives the item its own layout copy when it is first needed and updates the one to be shown.
// lastItem is the item that had the focus before and is replaced here. A negative resize keeps the
// layout's width.
void CGUIEPGGridContainer::ProcessListItem(float x, float y, const ItemPtr& item, ItemPtr& lastItem,
                                           bool focused, CGUIListItemLayout* normal,
                                           CGUIListItemLayout* focusedLayout,
                                           unsigned int currentTime, CDirtyRegionList& dirtyregions,
                                           float resize)
{
  // Returns before the origin is set, so that SetOrigin and RestoreOrigin stay paired.
  if (normal == nullptr || focusedLayout == nullptr)
    return;
  ++m_processedItems;
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetOrigin(x, y);
  if (m_bInvalidated)
  {
    if (item->GetLayout() != nullptr)
      item->GetLayout()->SetInvalid();
    if (item->GetFocusedLayout() != nullptr)
      item->GetFocusedLayout()->SetInvalid();
  }
  if (focused)
  {
    if (item->GetFocusedLayout() == nullptr)
      item->SetFocusedLayout(new CGUIListItemLayout(*focusedLayout));
    CGUIListItemLayout* layout = item->GetFocusedLayout();
    if (resize >= 0.0f)
      layout->SetWidth(resize);
    if (item != lastItem || !HasFocus())
      layout->SetFocusedSubItem(0);
    // The focus has moved to another item. Its layout takes over the focused sub-item of the last
    // one, or 1 if there was none, so that moving between cells keeps the place inside them.
    if (item != lastItem && HasFocus())
    {
      layout->GetGroup().ResetAnimation(AnimTypeUnfocus);
      int subItem = 1;
      if (lastItem != nullptr && lastItem->GetFocusedLayout() != nullptr)
        subItem = lastItem->GetFocusedLayout()->GetFocusedSubItem();
      layout->SetFocusedSubItem(subItem != 0 ? subItem : 1);
    }
    layout->Process(item.get(), m_parentID, currentTime, dirtyregions);
    lastItem = item;
  }
  else
  {
    if (item->GetLayout() == nullptr)
      item->SetLayout(new CGUIListItemLayout(*normal));
    if (resize >= 0.0f)
      item->GetLayout()->SetWidth(resize);
    CGUIListItemLayout* focusedCopy = item->GetFocusedLayout();
    if (focusedCopy != nullptr)
      focusedCopy->SetFocusedSubItem(0);
    // The focused layout is still processed after losing the focus, until its unfocus animation
    // has ended. RenderListItem makes the same choice.
    if (focusedCopy != nullptr && focusedCopy->GetGroup().IsAnimating(AnimTypeUnfocus))
      focusedCopy->Process(item.get(), m_parentID, currentTime, dirtyregions);
    else
      item->GetLayout()->Process(item.get(), m_parentID, currentTime, dirtyregions);
  }
  context.RestoreOrigin();
}

// Places the visible channels and drops the layout copies of those far from the page.
// ProcessListItem makes them again when they return.
void CGUIEPGGridContainer::ProcessChannelColumn(unsigned int currentTime,
                                                CDirtyRegionList& dirtyregions)
{
  if (m_channelLayout == nullptr || m_focusedChannelLayout == nullptr ||
      m_programmeLayout == nullptr)
    return;
  const float rowHeight = m_channelLayout->GetHeight();
  const int r0 = RowsFor(m_vScroll.position, m_programmeLayout->GetHeight());
  int before = 0;
  int after = 0;
  CacheCounts(m_vScroll.speed, m_channelCache, before, after);

  const int count = static_cast<int>(m_channelItems.size());
  if (count > m_rowsPerPage + before + after)
  {
    const int keepFrom = r0 - before;
    const int keepTo = r0 + m_rowsPerPage + after + 1;
    for (int i = 0; i < count; ++i)
      if (i < keepFrom || i > keepTo)
        m_channelItems[i]->FreeMemory();
  }

  const int selected = m_firstRow + m_rowCursor;
  const float x = m_channelPosX + m_renderOffset.x;
  float y = m_channelPosY + m_renderOffset.y + static_cast<float>(r0) * rowHeight -
            m_vScroll.position;
  // The focused row may differ in height. When it lies above the first visible row, that
  // difference shifts the rows after it.
  if (selected < r0)
    y += m_focusedChannelLayout->GetHeight() - rowHeight;
  for (int r = std::max(r0, 0);
       y < m_posY + m_height + static_cast<float>(after) * rowHeight && r < count; ++r)
  {
    const bool focused = r == selected;
    ProcessListItem(x, y, m_channelItems[r], m_lastChannelItem, focused, m_channelLayout,
                    m_focusedChannelLayout, currentTime, dirtyregions);
    y += focused ? m_focusedChannelLayout->GetHeight() : rowHeight;
  }
}

// Updates the date in the corner and the time marks beside it. Needs the date and at least one
// mark, hence the check for 2 items.
void CGUIEPGGridContainer::ProcessTimeRuler(unsigned int currentTime,
                                            CDirtyRegionList& dirtyregions)
{
  if (m_rulerLayout == nullptr || m_rulerItems.size() < 2 || m_gridStart == m_gridEnd ||
      m_blockSize <= 0.0f)
    return;
  const int b0 = BlocksFor(m_hScroll.position);
  const int count = static_cast<int>(m_rulerItems.size());
  // The mark at the left edge supplies the date. With a ruler unit of 6, first block 14 gives 14 /
  // 6 + 1 = 3. The limits keep the index off the date item itself and inside the list.
  const int dateSource = std::clamp(b0 / m_rulerUnit + 1, 1, count - 1);
  m_rulerItems[0]->SetLabel(m_rulerItems[dateSource]->GetLabel2());
  ItemPtr none;
  ProcessListItem(m_posX, m_posY, m_rulerItems[0], none, false, m_rulerLayout, m_rulerLayout,
                  currentTime, dirtyregions, m_channelWidth);

  int before = 0;
  int after = 0;
  CacheCounts(m_hScroll.speed, m_programmeCache, before, after);
  if (count > m_blocksPerPage + before + after)
  {
    const int keepFrom = b0 / m_rulerUnit - before + 1;
    const int keepTo = b0 / m_rulerUnit + m_blocksPerPage + after + 2;
    for (int i = 1; i < count; ++i)
      if (i < keepFrom || i > keepTo)
        m_rulerItems[i]->FreeMemory();
  }

  ForEachRulerItem(b0, after, [&](float x, float y, const ItemPtr& item) {
    ProcessListItem(x, y, item, none, false, m_rulerLayout, m_rulerLayout, currentTime,
                    dirtyregions, m_rulerWidth);
  });
}

// Walks the visible time marks for both processing and drawing, so that both use the same places.
// The ruler layout must not be null, which both callers check.
void CGUIEPGGridContainer::ForEachRulerItem(
    int b0, int after, const std::function<void(float, float, const ItemPtr&)>& visit) const
{
  const int count = static_cast<int>(m_rulerItems.size());
  const float y = m_rulerPosY + m_renderOffset.y;
  float x = m_rulerPosX + m_renderOffset.x + static_cast<float>(b0) * m_blockSize -
            m_hScroll.position;
  int block = b0;
  // Starts at the mark at or before the first block. With unit 6 and block 14 it goes back 2
  // blocks to 12 and the same distance to the left, so a partly hidden mark is still visited.
  if (block % m_rulerUnit != 0)
  {
    const int back = block % m_rulerUnit;
    block -= back;
    x -= static_cast<float>(back) * m_blockSize;
  }
  while (x < m_posX + m_width + static_cast<float>(after) * m_rulerLayout->GetWidth() &&
         block / m_rulerUnit + 1 < count)
  {
    visit(x, y, m_rulerItems[block / m_rulerUnit + 1]);
    x += m_rulerWidth;
    block += m_rulerUnit;
  }
}

// Drops the layout copies of programmes wholly outside the given blocks. It goes by runs, so a
// long programme that reaches into the range keeps its copy even if it starts far outside.
void CGUIEPGGridContainer::FreeProgrammeLayouts(int row, int keepFrom, int keepTo)
{
  CScopedLock lock(m_critSection);
  if (row < 0 || row >= static_cast<int>(m_runStarts.size()))
    return;
  const std::vector<int>& starts = m_runStarts[row];
  for (size_t i = 0; i < starts.size(); ++i)
  {
    const int first = starts[i];
    // A run ends just before the next one starts, and the last run ends with the grid.
    const int last = i + 1 < starts.size() ? starts[i + 1] - 1 : m_blocks - 1;
    if (last < keepFrom || first > keepTo)
      if (const GridCell* cell = CellAt(row, first); cell != nullptr && cell->item != nullptr)
        cell->item->FreeMemory();
  }
}

// Walks the programmes on the page for both ProcessGrid and RenderGrid. enterRow is called before
// the cells of a row; visit gets the place, the pixels cut off at the left edge and whether the
// programme is selected.
void CGUIEPGGridContainer::ForEachVisibleCell(
    int b0, int r0, int after, const std::function<void(int)>& enterRow,
    const std::function<void(GridCell&, float, float, float, bool)>& visit)
{
  const float originX = m_gridPosX + m_renderOffset.x + static_cast<float>(b0) * m_blockSize -
                        m_hScroll.position;
  float y = m_gridPosY + m_renderOffset.y + static_cast<float>(r0) * m_channelHeight -
            m_vScroll.position;
  const int selectedRow = m_firstRow + m_rowCursor;
  for (int row = std::max(r0, 0); y < m_gridPosY + m_gridHeight && InRows(row);
       ++row, y += m_channelHeight)
  {
    enterRow(row);
    int block = std::clamp(b0, 0, MaxBlocks - 1);
    float x = originX;
    std::vector<GridCell>& cells = m_grid[row];
    // The page may begin inside a programme. With 20 pixels per block, first block 10 and a
    // programme on blocks 7 to 12, the walk goes back to block 7 and 60 pixels to the left. The
    // cell is then reported at the edge with a cut of 60.
    if (block > 0 && cells[block - 1].item == cells[block].item)
    {
      int start = block;
      while (start > 0 && cells[start - 1].item == cells[block].item)
        --start;
      x -= static_cast<float>(block - start) * m_blockSize;
      block = start;
    }
    while (x < m_posX + m_width + static_cast<float>(after) * m_blockSize && InBlocks(block))
    {
      GridCell& cell = cells[block];
      if (cell.item == nullptr || !cell.item->HasEPGInfoTag())
        break;
      // Compares items, so a programme counts as selected whichever of its blocks the cursor is
      // on.
      const bool selected = row == selectedRow && m_selectedCell != nullptr &&
                            cell.item == m_selectedCell->item;
      const bool cut = x < originX;
      visit(cell, cut ? originX : x, y, cut ? originX - x : 0.0f, selected);
      // Advances by the full width, not the cut one, as x is the true start. At least one block is
      // taken, so the walk cannot stand still.
      x += cell.originWidth;
      block += std::max(BlocksFor(cell.originWidth), 1);
    }
  }
}

void CGUIEPGGridContainer::ProcessGrid(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_programmeLayout == nullptr || m_focusedProgrammeLayout == nullptr ||
      m_rulerItems.size() < 2 || m_gridStart == m_gridEnd || m_blockSize <= 0.0f)
    return;
  const int b0 = BlocksFor(m_hScroll.position);
  const int r0 = RowsFor(m_vScroll.position, m_programmeLayout->GetHeight());
  int before = 0;
  int after = 0;
  CacheCounts(m_hScroll.speed, m_programmeCache, before, after);
  ForEachVisibleCell(
      b0, r0, after,
      [&](int row) {
        // The range matches the page plus the preload allowance, so copies about to be shown are
        // kept.
        FreeProgrammeLayouts(row, b0 - before, b0 + m_programmesPerPage + after + 1);
      },
      [&](GridCell& cell, float x, float y, float cut, bool focused) {
        {
          CScopedLock lock(m_critSection);
          // A cut cell is narrowed so that its text starts at the visible edge. originWidth keeps
          // the full size, from which the next frame starts again.
          cell.width = cut > 0.0f ? cell.originWidth - cut : cell.originWidth;
        }
        ProcessListItem(x, y, cell.item, m_lastProgrammeItem, focused, m_programmeLayout,
                        m_focusedProgrammeLayout, currentTime, dirtyregions, cell.width);
      });
}

void CGUIEPGGridContainer::ProcessProgressTexture(unsigned int currentTime)
{
  m_progressTexture.SetPosition(m_rulerPosX + m_renderOffset.x, m_rulerPosY + m_renderOffset.y);
  const double elapsed = static_cast<double>(m_now() - m_gridStart);
  // Blocks elapsed times block width, less what has scrolled away. After 90 minutes, 18 blocks of
  // 20 pixels make 360; at a scroll position of 100 the width is 260. At 0 or less the current
  // time lies left of the page and the texture is hidden.
  const float width = static_cast<float>(elapsed * m_blockSize / BlockSeconds) - m_hScroll.position;
  const bool visible = m_gridStartValid && width > 0.0f;
  m_progressTexture.SetVisible(visible);
  if (visible)
  {
    const CRect& border = m_progressTexture.GetInfo().border;
    // Not narrower than both borders together, or they would overlap.
    m_progressTexture.SetWidth(std::max(width, border.x1 + border.x2));
    // Reaches down to the last row on the page, so it ends early when there are few channels.
    const float height = static_cast<float>(std::min(m_rowsPerPage, m_rows)) * m_channelHeight +
                         m_rulerHeight;
    m_progressTexture.SetHeight(std::max(height, border.y1 + border.y2));
  }
  m_progressTexture.Process(currentTime);
  // Nothing else redraws the ruler's free space or the rows' ends the box
  // leaves as it shrinks with a scroll or grows with the clock.
  const auto whole = [](float value) { return static_cast<int>(std::lround(value)); };
  const std::array<int, 4> box = visible
                                     ? std::array<int, 4>{whole(m_progressTexture.GetXPosition()),
                                                          whole(m_progressTexture.GetYPosition()),
                                                          whole(m_progressTexture.GetWidth()),
                                                          whole(m_progressTexture.GetHeight())}
                                     : std::array<int, 4>{};
  // Compared in whole pixels, so that a change too small to see does not cause a redraw.
  if (box != m_progressDrawn)
  {
    m_progressDrawn = box;
    MarkDirtyRegion();
  }
}

// --- rendering ---------------------------------------------------------------

void CGUIEPGGridContainer::DoRender()
{
  CGUIControl::DoRender();
}

// Later parts lie over earlier ones, so the progress texture is drawn across ruler and grid.
void CGUIEPGGridContainer::Render()
{
  RenderChannelColumn();
  RenderTimeRuler();
  RenderGrid();
  RenderProgressTexture();
}

// Draws the layout ProcessListItem has prepared and creates none, so an item that was not
// processed shows nothing.
void CGUIEPGGridContainer::RenderListItem(float x, float y, CGUIListItem* item, bool focused)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetOrigin(x, y);
  CGUIListItemLayout* focusedLayout = item->GetFocusedLayout();
  if (focused)
  {
    if (focusedLayout != nullptr)
      focusedLayout->Render();
  }
  else if (focusedLayout != nullptr && focusedLayout->GetGroup().IsAnimating(AnimTypeUnfocus))
    focusedLayout->Render();
  else if (item->GetLayout() != nullptr)
    item->GetLayout()->Render();
  context.RestoreOrigin();
}

// Repeats the placing of ProcessChannelColumn; a change to one must be made in the other, or items
// are drawn where they were not processed.
void CGUIEPGGridContainer::RenderChannelColumn()
{
  if (m_channelLayout == nullptr || m_focusedChannelLayout == nullptr ||
      m_programmeLayout == nullptr)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  const bool clipped = context.SetClipRegion(m_channelPosX, m_channelPosY, m_channelWidth,
                                             m_gridHeight);
  const float rowHeight = m_channelLayout->GetHeight();
  const int r0 = RowsFor(m_vScroll.position, m_programmeLayout->GetHeight());
  int before = 0;
  int after = 0;
  CacheCounts(m_vScroll.speed, m_channelCache, before, after);
  const int selected = m_firstRow + m_rowCursor;
  const int count = static_cast<int>(m_channelItems.size());
  const float x = m_channelPosX + m_renderOffset.x;
  float y = m_channelPosY + m_renderOffset.y + static_cast<float>(r0) * rowHeight -
            m_vScroll.position;
  if (selected < r0)
    y += m_focusedChannelLayout->GetHeight() - rowHeight;
  float focusedY = 0.0f;
  CGUIListItem* focusedItem = nullptr;
  for (int r = std::max(r0, 0);
       y < m_posY + m_height + static_cast<float>(after) * rowHeight && r < count; ++r)
  {
    // Set aside and drawn after the loop, so that a larger focused row covers its neighbours. The
    // place it takes up is still counted.
    if (r == selected)
    {
      focusedItem = m_channelItems[r].get();
      focusedY = y;
      y += m_focusedChannelLayout->GetHeight();
      continue;
    }
    RenderListItem(x, y, m_channelItems[r].get(), false);
    y += rowHeight;
  }
  if (focusedItem != nullptr)
    RenderListItem(x, focusedY, focusedItem, true);
  // Restored only if it was set, as otherwise a region belonging to a caller would be removed.
  if (clipped)
    context.RestoreClipRegion();
}

void CGUIEPGGridContainer::RenderTimeRuler()
{
  if (m_rulerLayout == nullptr || m_rulerItems.size() < 2 || m_gridStart == m_gridEnd ||
      m_blockSize <= 0.0f)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  bool clipped = context.SetClipRegion(m_posX, m_posY, m_width, m_height);
  RenderListItem(m_posX, m_posY, m_rulerItems[0].get(), false);
  if (clipped)
    context.RestoreClipRegion();

  // The marks get a clip region of their own, so that one scrolled partly out of view does not run
  // into the date in the corner.
  clipped = context.SetClipRegion(m_rulerPosX, m_rulerPosY, m_gridWidth, m_rulerHeight);
  int before = 0;
  int after = 0;
  CacheCounts(m_hScroll.speed, m_programmeCache, before, after);
  const int b0 = BlocksFor(m_hScroll.position);
  ForEachRulerItem(b0, after, [this](float x, float y, const ItemPtr& item) {
    RenderListItem(x, y, item.get(), false);
  });
  if (clipped)
    context.RestoreClipRegion();
}

void CGUIEPGGridContainer::RenderGrid()
{
  if (m_programmeLayout == nullptr || m_focusedProgrammeLayout == nullptr ||
      m_rulerItems.size() < 2 || m_gridStart == m_gridEnd || m_blockSize <= 0.0f)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  const bool clipped = context.SetClipRegion(m_gridPosX, m_gridPosY, m_gridWidth, m_gridHeight);
  const int b0 = BlocksFor(m_hScroll.position);
  const int r0 = RowsFor(m_vScroll.position, m_programmeLayout->GetHeight());
  int before = 0;
  int after = 0;
  CacheCounts(m_hScroll.speed, m_programmeCache, before, after);
  // The focused cell is drawn last, over its neighbours.
  CGUIListItem* focusedItem = nullptr;
  float focusedX = 0.0f;
  float focusedY = 0.0f;
  // Nothing is freed while drawing, so the row callback is empty.
  ForEachVisibleCell(
      b0, r0, after, [](int) {},
      [&](GridCell& cell, float x, float y, float, bool focused) {
        if (focused)
        {
          focusedItem = cell.item.get();
          focusedX = x;
          focusedY = y;
        }
        else
          RenderListItem(x, y, cell.item.get(), false);
      });
  if (focusedItem != nullptr)
    RenderListItem(focusedX, focusedY, focusedItem, true);
  if (clipped)
    context.RestoreClipRegion();
}

void CGUIEPGGridContainer::RenderProgressTexture()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  // Starts at the ruler and leaves out the channel column. The height is that of the whole
  // control, as the texture covers ruler and rows.
  const bool clipped = context.SetClipRegion(m_rulerPosX, m_rulerPosY, m_gridWidth, m_height);
  if (m_progressTexture.IsVisible())
  {
    m_progressTexture.SetDiffuseColor(m_diffuseColor);
    m_progressTexture.Render();
  }
  if (clipped)
    context.RestoreClipRegion();
}

} // namespace EPG
