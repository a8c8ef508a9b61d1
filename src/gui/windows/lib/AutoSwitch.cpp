/*
 * Picks a view for a file list from the active window and the share of thumbnails, files or tagged
 * items in it. GetView selects one rule per window and turns its answer into a view id. The rules
 * only read the list, and those that take a parent flag leave one entry out of their base when the
 * parent entry is shown.
 */
#include "gui/windows/lib/AutoSwitch.h"

#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/Settings.h"

#include <limits>

namespace
{
constexpr int ViewList = 0x10000;
constexpr int ViewBigIcons = 0x40000;
constexpr int ViewInfo = 0x90000;

bool HasThumb(const CFileItem& item)
{
  const auto& art = item.GetArt();
  const auto thumb = art.find("thumb");
  return thumb != art.end() && !thumb->second.empty();
}

int Folders(const CFileItemList& items)
{
  int folders = 0;
  for (int i = 0; i < items.Size(); ++i)
    folders += items.Get(i)->m_bIsFolder ? 1 : 0;
  return folders;
}

bool AnyThumb(const CFileItemList& items)
{
  for (int i = 0; i < items.Size(); ++i)
  {
    if (HasThumb(*items.Get(i)))
      return true;
  }
  return false;
}

// The items the rules count: the parent entry, when shown, is not one.
int Counted(const CFileItemList& items, bool hideParentDirItems)
{
  // Gives -1 for an empty list with the parent shown, so callers test for <= 0 before dividing.
  return items.Size() - (hideParentDirItems ? 0 : 1);
}
} // namespace

int CAutoSwitch::GetView(const CFileItemList& items)
{
  const int window = CGUIWindowManager::GetInstance().GetActiveWindow();
  // With settings not yet initialized the parent counts as hidden, and nothing is subtracted.
  const bool hideParent = !(
      CSettings::HasBeenInitialized() &&
      CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_SHOWPARENTDIRITEMS));
  bool thumbs = false;
  switch (window)
  {
    case WindowPrograms:
    case WindowVideoFiles:
      thumbs = ThumbShare(items, hideParent, 50);
      break;
    case WindowPictures:
      thumbs = FileShare(items);
      break;
    case WindowMusicFiles:
      thumbs = FolderThumbShare(items, hideParent, 50);
      break;
    default:
      return MetadataShare(items) > 0.25f ? ViewInfo : ViewList;
  }
  return thumbs ? ViewBigIcons : ViewList;
}

bool CAutoSwitch::AllFoldersAnyThumb(const CFileItemList& items)
{
  // An empty list passes the folder comparison as 0 == 0 but has no thumb, so the answer is false.
  return Folders(items) == items.Size() && AnyThumb(items);
}

bool CAutoSwitch::FoldersAnyThumb(const CFileItemList& items, bool hideParentDirItems)
{
  return Folders(items) > (hideParentDirItems ? 0 : 1) && AnyThumb(items);
}

bool CAutoSwitch::ThumbShare(const CFileItemList& items, bool hideParentDirItems, int percent)
{
  const int counted = Counted(items, hideParentDirItems);
  if (counted <= 0)
    return false;
  int thumbs = 0;
  for (int i = 0; i < items.Size(); ++i)
  {
    if (!HasThumb(*items.Get(i)))
      continue;
    ++thumbs;
    // With 9 counted items and 50 percent, 4 thumbs give 44.4 and 5 give 55.6, so the loop stops
    // at the fifth.
    if (static_cast<float>(thumbs) / static_cast<float>(counted) * 100.0f >=
        static_cast<float>(percent))
      return true;
  }
  return false;
}

bool CAutoSwitch::FileShare(const CFileItemList& items)
{
  if (items.Size() == 0)
    return false;
  const int files = items.Size() - Folders(items);
  // Strictly more than a quarter: 1 file among 4 items is not enough, 2 among 7 are. The parent
  // entry is part of the base here.
  return static_cast<float>(files) / static_cast<float>(items.Size()) > 0.25f;
}

bool CAutoSwitch::FolderThumbShare(const CFileItemList& items, bool hideParentDirItems, int percent)
{
  const int counted = Counted(items, hideParentDirItems);
  if (counted <= 0)
    return false;
  const int files = items.Size() - Folders(items);
  // With 8 counted items, 2 files still pass and 3 end the check.
  if (static_cast<float>(files) > 0.25f * static_cast<float>(counted))
    return false;
  // Continuing with 8 items and 2 files, 6 folders at 50 percent need 3 thumbs.
  const float needed = static_cast<float>(counted - files) * (static_cast<float>(percent) * 0.01f);
  int thumbs = 0;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItem& item = *items.Get(i);
    if (!item.m_bIsFolder || !HasThumb(item))
      continue;
    if (static_cast<float>(++thumbs) >= needed)
      return true;
  }
  return false;
}

float CAutoSwitch::MetadataShare(const CFileItemList& items)
{
  int count = 0;
  int total = items.Size();
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItem& item = *items.Get(i);
    if (item.HasMusicInfoTag() || item.HasVideoInfoTag() || item.HasPictureInfoTag() ||
        item.HasProperty("Addon.ID"))
      ++count;
    // Parent entries shrink the base: 5 entries with one parent leave 4, so 1 tagged item gives
    // 0.25, which GetView does not accept, and 2 give 0.5.
    if (item.IsParentFolder())
      --total;
  }
  // Nothing counted over nothing is no share at all.
  if (total == 0)
    return count > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  return static_cast<float>(count) / static_cast<float>(total);
}
