#include "addons/windows/GUIViewStateAddonBrowser.h"

#include "addons/AddonMgr.h"
#include "core/LocalizedStringServices.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/AutoSwitch.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"

CGUIViewStateAddonBrowser::CGUIViewStateAddonBrowser(const CFileItemList& items)
    : CGUIViewState(items)
{
  if (items.IsVirtualDirectoryRoot())
  {
    AddSortMethod(SortByNone, 551, CItemLabelMasks("%F", "", "%L", ""));
    SetSortMethod(SortByNone);
  }
  else
  {
    AddSortMethod(SortByLabel, SortAttributeIgnoreFolders, 551,
                  CItemLabelMasks("%L", "%I", "%L", ""));
    SetSortMethod(SortByLabel);
  }
  SetViewAsControl(CAutoSwitch::GetView(items));
  SetSortOrder(SortOrderAscending);
  LoadViewState(items.GetPath(), WindowAddonBrowser);
}

MediaSourceList CGUIViewStateAddonBrowser::GetSources()
{
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  const auto localized = GetServices<LocalizedStringServices>();
  struct Entry
  {
    const char* path;
    uint32_t name;
    bool present;
  };
  const Entry entries[] = {
      {"addons://user/", 24998, true},
      {"addons://outdated/", 24043, manager.HasAvailableUpdates()},
      {"addons://repos/", 24033, manager.HasAddons(ADDON::ADDON_REPOSITORY, true)},
      {"addons://install/", 24041, true},
      {"addons://search/", 137, true},
      {"addons://manage/", 24992, true},
  };
  m_sources.clear();
  for (const Entry& entry : entries)
  {
    if (!entry.present)
      continue;
    CMediaSource source;
    source.path = entry.path;
    source.name = localized->getLocalizedString(entry.name);
    source.driveType = CMediaSource::DriveTypeLocal;
    m_sources.push_back(source);
  }
  return m_sources;
}

void CGUIViewStateAddonBrowser::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowAddonBrowser);
}
