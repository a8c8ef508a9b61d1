/*
 * Sets up the sorting and view defaults for a listing of events, then loads the state kept for its
 * path and window. The defaults come first so that LoadViewState has the last word; SaveViewState
 * uses the same path and window.
 */
#include "eventlog/GUIViewStateEventLog.h"

#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "windows/ViewState.h"

namespace
{
constexpr int ViewModeList = 0x10000;
}

CGUIViewStateEventLog::CGUIViewStateEventLog(const CFileItemList& items) : CGUIViewState(items)
{
  AddSortMethod(SortByDate, 552, CItemLabelMasks("%L", "%d", "%L", "%d"), SortAttributeNone,
                SortOrderDescending);
  AddSortMethod(SortByLabel, 551, CItemLabelMasks("%L", "%d", "%L", "%d"));
  SetSortMethod(SortByDate, SortOrderDescending);
  SetViewAsControl(ViewModeList);
  SetSortOrder(SortOrderDescending);
  LoadViewState(items.GetPath(), WindowEventLog);
}

void CGUIViewStateEventLog::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowEventLog);
}
