/*
 * Sets up, for each live-TV window, the sorts it offers, the one it starts with and the key its
 * view is stored under. A constructor adds its sort methods, picks the default among them and
 * loads the stored state last, so that a saved choice can replace the default. SaveViewState
 * writes with the same path and window id that the constructor loaded with; if the two differed, a
 * saved view would not be found again. Most windows use one fixed path, while recordings use the
 * path being listed.
 */
#include "pvr/windows/GUIViewStatePVR.h"

#include "items/FileItemList.h"
#include "pvr/timers/PVRTimers.h"
#include "settings/Settings.h"
#include "windows/ViewStateSettings.h"

namespace PVR
{

namespace
{

// Read when a view state is built, so a changed setting counts from the next one built.
SortAttribute IgnoreArticle()
{
  return CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING)
             ? SortAttributeIgnoreArticle
             : SortAttributeNone;
}

const CItemLabelMasks LabelSize("%L", "%I", "%L", "");
const CItemLabelMasks LabelDate("%L", "%J", "%L", "%J");

} // namespace

CGUIViewStateWindowPVRChannels::CGUIViewStateWindowPVRChannels(int windowId,
                                                               const CFileItemList& items)
    : CGUIViewStatePVR(windowId, items)
{
  AddSortMethod(SortByChannelNumber, 549, LabelSize, SortAttributeNone, SortOrderAscending);
  AddSortMethod(SortByLabel, 551, LabelSize, SortAttributeNone, SortOrderAscending);
  SetSortMethod(SortByChannelNumber);
  LoadViewState("pvr://channels/", m_windowId);
}

void CGUIViewStateWindowPVRChannels::SaveViewState()
{
  SaveViewToDb("pvr://channels/", m_windowId, CViewStateSettings::GetInstance().Get("pvrchannels"));
}

CGUIViewStateWindowPVRRecordings::CGUIViewStateWindowPVRRecordings(int windowId,
                                                                   const CFileItemList& items)
    : CGUIViewStatePVR(windowId, items)
{
  AddSortMethod(SortByLabel, 551, LabelSize, IgnoreArticle(), SortOrderAscending);
  AddSortMethod(SortByDate, 552, LabelDate);
  AddSortMethod(SortByTime, 180, CItemLabelMasks("%T", "%D", "", ""), SortAttributeNone,
                SortOrderAscending);
  AddSortMethod(SortByFile, 561, LabelSize);
  SetSortMethod(SortByDate);
  // Keyed by the listed path, so each recordings folder keeps its own view.
  LoadViewState(items.GetPath(), m_windowId);
}

bool CGUIViewStateWindowPVRRecordings::HideParentDirItems()
{
  const std::string& path = m_items.GetPath();
  return CGUIViewState::HideParentDirItems() || path == "pvr://recordings/active/" ||
         path == "pvr://recordings/deleted/";
}

void CGUIViewStateWindowPVRRecordings::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), m_windowId,
               CViewStateSettings::GetInstance().Get("pvrrecordings"));
}

CGUIViewStateWindowPVRGuide::CGUIViewStateWindowPVRGuide(int windowId, const CFileItemList& items)
    : CGUIViewStatePVR(windowId, items)
{
  // The guide adds no sort methods; only its stored view is loaded.
  LoadViewState("pvr://guide/", m_windowId);
}

void CGUIViewStateWindowPVRGuide::SaveViewState()
{
  SaveViewToDb("pvr://guide/", m_windowId, CViewStateSettings::GetInstance().Get("pvrguide"));
}

CGUIViewStateWindowPVRTimers::CGUIViewStateWindowPVRTimers(int windowId, const CFileItemList& items)
    : CGUIViewStatePVR(windowId, items)
{
  // Combining two plain enum values gives an integer, hence the cast back to the flag type.
  const auto attributes = static_cast<SortAttribute>(IgnoreArticle() | SortAttributeIgnoreFolders);
  AddSortMethod(SortByLabel, 551, LabelSize, attributes, SortOrderAscending);
  AddSortMethod(SortByDate, 552, LabelDate, attributes);
  SetSortMethod(SortByDate);
  LoadViewState("pvr://timers/", m_windowId);
}

bool CGUIViewStateWindowPVRTimers::HideParentDirItems()
{
  if (CGUIViewState::HideParentDirItems())
    return true;
  // Hidden only at the root of the timers. A path that is no valid timers location keeps the
  // entry, as does a location below the root.
  const CPVRTimersLocation location(m_items.GetPath());
  return location.IsValid() && location.IsRoot();
}

void CGUIViewStateWindowPVRTimers::SaveViewState()
{
  SaveViewToDb("pvr://timers/", m_windowId, CViewStateSettings::GetInstance().Get("pvrtimers"));
}

CGUIViewStateWindowPVRSearch::CGUIViewStateWindowPVRSearch(int windowId, const CFileItemList& items)
    : CGUIViewStatePVR(windowId, items)
{
  AddSortMethod(SortByLabel, 551, LabelSize, SortAttributeNone, SortOrderAscending);
  AddSortMethod(SortByDate, 552, LabelDate);
  SetSortMethod(SortByDate);
  LoadViewState("pvr://search/", m_windowId);
}

void CGUIViewStateWindowPVRSearch::SaveViewState()
{
  SaveViewToDb("pvr://search/", m_windowId, CViewStateSettings::GetInstance().Get("pvrsearch"));
}

} // namespace PVR
