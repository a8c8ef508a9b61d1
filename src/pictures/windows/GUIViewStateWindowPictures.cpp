/*
 * Chooses the sort methods, view and file extensions for picture listings, and the sources shown
 * at the root. The constructor offers the methods, applies the stored "pictures" defaults and then
 * loads what was kept for the listed path. Saving writes the view under that same path and window,
 * together with those defaults.
 */
#include "pictures/windows/GUIViewStateWindowPictures.h"

#include "core/LocalizedStringServices.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/AutoSwitch.h"
#include "items/FileItemList.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "windows/ViewState.h"
#include "windows/ViewStateSettings.h"

namespace
{
constexpr int ViewModeList = 0x10000;
constexpr int ViewModeAuto = 0xB0000;
} // namespace

CGUIViewStateWindowPictures::CGUIViewStateWindowPictures(const CFileItemList& items)
    : CGUIViewState(items)
{
  // The root lists sources, which have no size or date to sort by, so label and drive type are
  // offered.
  if (items.IsVirtualDirectoryRoot())
  {
    AddSortMethod(SortByLabel, 551, CItemLabelMasks());
    AddSortMethod(SortByDriveType, 564, CItemLabelMasks());
    SetSortMethod(SortByLabel);
    SetViewAsControl(ViewModeList);
    SetSortOrder(SortOrderAscending);
  }
  else
  {
    AddSortMethod(SortByLabel, 551, CItemLabelMasks("%L", "%I", "%L", ""));
    AddSortMethod(SortBySize, 553, CItemLabelMasks("%L", "%I", "%L", "%I"));
    AddSortMethod(SortByDate, 552, CItemLabelMasks("%L", "%J", "%L", "%J"));
    AddSortMethod(SortByDateTaken, 577, CItemLabelMasks("%L", "%t", "%L", "%J"));
    AddSortMethod(SortByFile, 561, CItemLabelMasks("%L", "%I", "%L", ""));

    if (const CViewState* stored = CViewStateSettings::GetInstance().Get("pictures"))
    {
      SetSortMethod(stored->m_sortDescription.sortBy, stored->m_sortDescription.sortOrder);
      int viewMode = stored->m_viewMode;
      // Automatic mode is settled here from the listed items, because the view control needs an
      // actual view.
      if (viewMode == ViewModeAuto)
        viewMode = CAutoSwitch::GetView(items);
      SetViewAsControl(viewMode);
      // A stored order of none is not applied as an order of its own.
      if (stored->m_sortDescription.sortOrder != SortOrderNone)
        SetSortOrder(stored->m_sortDescription.sortOrder);
    }
  }
  // Comes last, so that a view saved for this path can replace the defaults set above.
  LoadViewState(items.GetPath(), WindowPictures);
}

std::string CGUIViewStateWindowPictures::Extensions()
{
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  std::string extensions = advanced.pictureExtensions;
  // The lists are joined with "|": ".jpg|.png" and ".mp4" become ".jpg|.png|.mp4".
  if (CSettings::Get().GetBool(CSettings::SETTING_PICTURES_SHOWVIDEOS))
    extensions += "|" + advanced.videoExtensions;
  return extensions;
}

MediaSourceList CGUIViewStateWindowPictures::GetSources()
{
  // The configured sources are copied, so merging others in leaves the settings untouched; a null
  // result gives an empty start.
  MediaSourceList sources;
  if (const MediaSourceList* pictures = CMediaSourceSettings::Get().GetSources("pictures"))
    sources = *pictures;
  AddAddonsSource("image", GetServices<LocalizedStringServices>()->getLocalizedString(1039),
                  "DefaultAddonPicture.png");
  AddOrReplace(sources, m_sources);
  return sources;
}

void CGUIViewStateWindowPictures::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowPictures,
               CViewStateSettings::GetInstance().Get("pictures"));
}
