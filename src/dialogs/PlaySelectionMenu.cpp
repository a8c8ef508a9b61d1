#include "dialogs/PlaySelectionMenu.h"

#include "core/Log.h"
#include "dialogs/GUIDialogSelect.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/Settings.h"

bool CPlaySelectionMenu::ShowPlaySelection(CFileItem& item)
{
  // A resume point plays where it stopped, without asking.
  if (item.m_startOffset != 0)
    return true;
  if (CSettings::Get().GetInt(CSettings::SETTING_DISC_PLAYBACK) != 0)
    return true;

  const std::string path = item.GetPath();
  if (item.IsBDFile())
  {
    // For "/films/X/BDMV/index.bdmv" the parent is "/films/X/BDMV/"; without its slash the last
    // name reads "BDMV", and the folder above it becomes the disc's host name.
    std::string root = PathUtils::GetParentPath(path);
    PathUtils::RemoveSlashAtEnd(root);
    if (PathUtils::GetFileName(root) == "BDMV")
    {
      CURL url("bluray://");
      url.SetHostName(PathUtils::GetParentPath(root));
      url.SetFileName("root");
      return ShowPlaySelection(item, url.Get());
    }
  }
  if (item.IsDiscImage())
  {
    CURL udf("udf://");
    udf.SetHostName(path);
    udf.SetFileName("BDMV/index.bdmv");
    if (XFILE::CFile::Exists(udf.Get()))
    {
      // With the file name emptied, the udf URL means the image's root, which is nested as the
      // host of the bluray URL.
      udf.SetFileName("");
      CURL url("bluray://");
      url.SetHostName(udf.Get());
      url.SetFileName("root");
      return ShowPlaySelection(item, url.Get());
    }
  }
  return true;
}

bool CPlaySelectionMenu::ShowPlaySelection(CFileItem& item, const std::string& directory)
{
  CFileItemList items;
  if (!XFILE::CDirectory::GetDirectory(directory, items, "", 0, true))
  {
    CLog::Log(LOGERROR,
              "CGUIWindowVideoBase::ShowPlaySelection - Failed to get play directory for %s",
              CURL::GetRedacted(directory).c_str());
    // A disc that cannot be listed still plays, as the item it already was.
    return true;
  }
  if (items.IsEmpty())
  {
    CLog::Log(LOGERROR, "CGUIWindowVideoBase::ShowPlaySelection - Failed to get any items %s",
              CURL::GetRedacted(directory).c_str());
    return true;
  }

  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (dialog == nullptr)
    return true;
  while (true)
  {
    dialog->Reset();
    dialog->SetHeading(25006);
    dialog->SetItems(items);
    dialog->SetDetailedList(true);
    dialog->Open();

    if (dialog->GetSelectedIndex() < 0)
    {
      CLog::Log(LOGDEBUG, "CGUIWindowVideoBase::ShowPlaySelection - User aborted %s",
                CURL::GetRedacted(directory).c_str());
      return false;
    }
    const std::shared_ptr<CFileItem> chosen = dialog->GetSelectedFileItem();
    if (!chosen->m_bIsFolder)
    {
      // Taken before Reset, since the chosen title overwrites the path that the property has to
      // remember.
      const std::string original = item.GetPath();
      item.Reset();
      item = *chosen;
      item.SetProperty("original_listitem_url", original);
      return true;
    }
    items.Clear();
    if (!XFILE::CDirectory::GetDirectory(chosen->GetPath(), items, "", 0, true) || items.IsEmpty())
    {
      CLog::Log(LOGERROR, "CGUIWindowVideoBase::ShowPlaySelection - Failed to get any items %s",
                CURL::GetRedacted(chosen->GetPath()).c_str());
      return false;
    }
  }
}
