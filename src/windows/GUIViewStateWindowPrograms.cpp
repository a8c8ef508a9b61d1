/*
 * Sorts program listings by label and remembers view and sort in two places. The constructor
 * applies the "programs" default first and then the folder's own entry, so the folder wins.
 * SaveViewState writes both, which makes the latest choice the default for folders without an
 * entry.
 */
#include "windows/GUIViewStateWindowPrograms.h"

#include "core/LocalizedStringServices.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "windows/ViewState.h"
#include "windows/ViewStateSettings.h"

CGUIViewStateWindowPrograms::CGUIViewStateWindowPrograms(const CFileItemList& items)
    : CGUIViewState(items)
{
  const bool ignoreThe = CSettings::Get().GetBool(
      CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING);
  AddSortMethod(SortByLabel, ignoreThe ? SortAttributeIgnoreArticle : SortAttributeNone, 551,
                CItemLabelMasks("%K", "%I", "%L", ""));

  if (const CViewState* stored = CViewStateSettings::GetInstance().Get("programs"))
  {
    SetSortMethod(stored->m_sortDescription.sortBy, stored->m_sortDescription.sortOrder);
    SetViewAsControl(stored->m_viewMode);
    if (stored->m_sortDescription.sortOrder != SortOrderNone)
      SetSortOrder(stored->m_sortDescription.sortOrder);
  }
  LoadViewState(items.GetPath(), WindowPrograms);
}

std::string CGUIViewStateWindowPrograms::GetExtensions()
{
  return ".xbe|.cut";
}

MediaSourceList CGUIViewStateWindowPrograms::GetSources()
{
  // Appends to the shared m_sources, so it must run before the merge below.
  AddAddonsSource("executable", GetServices<LocalizedStringServices>()->getLocalizedString(1043),
                  "DefaultAddonProgram.png");
  // A local copy, so that merging the add-on source does not alter the configured list; null
  // leaves it empty.
  MediaSourceList sources;
  if (const MediaSourceList* programs = CMediaSourceSettings::Get().GetSources("programs"))
    sources = *programs;
  AddOrReplace(sources, m_sources);
  return sources;
}

void CGUIViewStateWindowPrograms::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowPrograms,
               CViewStateSettings::GetInstance().Get("programs"));
}
