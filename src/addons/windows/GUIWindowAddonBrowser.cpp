#include "addons/windows/GUIWindowAddonBrowser.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/AddonRecords.h"
#include "addons/AddonsServices.h"
#include "addons/repository/AddonInstaller.h"
#include "addons/repository/RepositoryUpdater.h"
#include "addons/windows/GUIDialogAddonInfo.h"
#include "addons/windows/GUIDialogAddonSettings.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/addons/AddonsDirectory.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "windows/GUIViewState.h"

#include <algorithm>
#include <map>

namespace
{

constexpr int ControlAutoUpdate = 5;
constexpr int ControlNotifications = 6;
constexpr int ControlForeignFilter = 7;
constexpr int ControlBrokenFilter = 8;
constexpr int ControlCheckForUpdates = 9;

constexpr unsigned int ButtonInfo = 48;
constexpr unsigned int ButtonSettings = 7;
constexpr unsigned int ButtonCheckRepository = 109;

constexpr const char* DownloadingPath = "addons://downloading/";

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

std::string AddonId(const CFileItem& item)
{
  return item.GetProperty("Addon.ID").asString();
}

bool ShowInfo(const std::shared_ptr<CFileItem>& item)
{
  return CGUIDialogAddonInfo::ShowForItem(item);
}

} // namespace

CGUIWindowAddonBrowser::CGUIWindowAddonBrowser()
    : CGUIMediaWindow(WindowAddonBrowser, "AddonBrowser.xml")
{}

CGUIWindowAddonBrowser::~CGUIWindowAddonBrowser() = default;

void CGUIWindowAddonBrowser::SendToSelf(int message, int control, int param1)
{
  CGUIMessage msg(message, GetID(), control, param1);
  OnMessage(msg);
}

bool CGUIWindowAddonBrowser::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      m_rootDir.SetAddRemovableDrives(false);
      if (m_vecItems->GetPath() == "?" && message.GetStringParam(0).empty())
        m_vecItems->SetPath("");
      ShowRepositoryUpdateTime();
      break;
    }
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      CSettings& settings = CSettings::Get();
      if (sender == ControlAutoUpdate)
      {
        const int mode = settings.GetInt(CSettings::SETTING_GENERAL_ADDONUPDATES);
        settings.SetInt(CSettings::SETTING_GENERAL_ADDONUPDATES, (mode + 1) % 3);
        UpdateButtons();
        return true;
      }
      if (sender == ControlNotifications)
      {
        settings.ToggleBool(CSettings::SETTING_GENERAL_ADDONNOTIFICATIONS);
        settings.Save();
        return true;
      }
      if (sender == ControlForeignFilter || sender == ControlBrokenFilter)
      {
        settings.ToggleBool(sender == ControlForeignFilter
                                ? CSettings::SETTING_GENERAL_ADDONFOREIGNFILTER
                                : CSettings::SETTING_GENERAL_ADDONBROKENFILTER);
        settings.Save();
        Refresh();
        return true;
      }
      if (sender == ControlCheckForUpdates)
      {
        ADDON::CRepositoryUpdater::GetInstance().CheckForUpdates(true);
        return true;
      }
      if (m_viewControl.HasControl(sender) && message.GetParam1() == ActionShowInfo)
      {
        const int index = m_viewControl.GetSelectedItem();
        if (index < 0 || index >= m_vecItems->Size() || AddonId(*m_vecItems->Get(index)).empty())
          return false;
        return ShowInfo(m_vecItems->Get(index));
      }
      break;
    }
    case GuiMsgNotifyAll:
    {
      if (!IsActive())
        break;
      if (message.GetParam1() == GuiMsgUpdateItem && message.GetNumStringParams() == 1)
      {
        for (int i = 0; i < m_vecItems->Size(); ++i)
        {
          if (AddonId(*m_vecItems->Get(i)) == message.GetStringParam(0))
          {
            ShowInstallProgress(*m_vecItems->Get(i));
            return true;
          }
        }
      }
      else if (message.GetParam1() == GuiMsgUpdate)
      {
        ShowRepositoryUpdateTime();
      }
      break;
    }
    default:
      break;
  }
  return CGUIMediaWindow::OnMessage(message);
}

void CGUIWindowAddonBrowser::ShowRepositoryUpdateTime()
{
  const CDateTime last = ADDON::CRepositoryUpdater::GetInstance().LastUpdated();
  SetProperty("Updated", CVariant(last.IsValid() ? last.GetAsLocalizedDateTime(false, true)
                                                 : Localized(21337)));
}

bool CGUIWindowAddonBrowser::OnClick(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return CGUIMediaWindow::OnClick(index);
  const std::shared_ptr<CFileItem> item = m_vecItems->Get(index);
  if (item->GetPath() == "addons://install/")
  {
    // A locked profile neither browses for a package nor installs one.
    if (!g_passwordManager.CheckMenuLock(WindowAddonBrowser))
      return true;
    MediaSourceList sources;
    if (const MediaSourceList* files = CMediaSourceSettings::Get().GetSources("files"))
      sources = *files;
    CMediaManager::GetInstance().GetLocalDrives(sources);
    CMediaManager::GetInstance().GetNetworkLocations(sources);
    std::string path = m_lastPackage;
    if (CGUIDialogFileBrowser::ShowAndGetFile(sources, "*.zip", Localized(24041), path))
    {
      m_lastPackage = path;
      CAddonInstaller::GetInstance().InstallFromArchive(path);
    }
    return true;
  }
  if (!item->m_bIsFolder)
  {
    if (item->HasProperty("Addon.Downloading"))
    {
      bool cancelled = false;
      if (CGUIDialogYesNo::ShowAndGetInput(CVariant{24000}, item->GetProperty("Addon.Name"),
                                           CVariant{24066}, CVariant{""}, cancelled) &&
          CAddonInstaller::GetInstance().CancelInstall(AddonId(*item)))
        Refresh();
      return true;
    }
    ShowInfo(item);
    return true;
  }
  if (item->GetPath() == "addons://search/")
    return Update(item->GetPath());
  return CGUIMediaWindow::OnClick(index);
}

void CGUIWindowAddonBrowser::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  const std::shared_ptr<CFileItem> item = m_vecItems->Get(index);
  const std::string id = AddonId(*item);
  if (!id.empty())
  {
    buttons.Add(ButtonInfo, 24003);
    ADDON::AddonPtr addon;
    if (ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_UNKNOWN, false) &&
        addon->HasSettings())
      buttons.Add(ButtonSettings, 24020);
    if (ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_REPOSITORY, true))
      buttons.Add(ButtonCheckRepository, 24034);
  }
  CContextMenuManager::Get().AddVisibleItems(item, buttons);
}

bool CGUIWindowAddonBrowser::OnContextButton(int index, int button)
{
  if (index < 0 || index >= m_vecItems->Size())
    return CGUIMediaWindow::OnContextButton(index, button);
  const std::shared_ptr<CFileItem> item = m_vecItems->Get(index);
  const std::string id = AddonId(*item);
  if (id.empty())
    return CGUIMediaWindow::OnContextButton(index, button);
  if (button == static_cast<int>(ButtonInfo))
    return ShowInfo(item);
  if (button == static_cast<int>(ButtonCheckRepository))
  {
    ADDON::AddonPtr addon;
    if (ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_REPOSITORY, true))
    {
      if (auto repository = std::dynamic_pointer_cast<ADDON::CRepository>(addon))
        ADDON::CRepositoryUpdater::GetInstance().CheckForUpdates(repository, true);
    }
  }
  if (button == static_cast<int>(ButtonSettings))
  {
    ADDON::AddonPtr addon;
    if (ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_UNKNOWN, false))
      return CGUIDialogAddonSettings::ShowAndGetInput(addon, true);
  }
  return CGUIMediaWindow::OnContextButton(index, button);
}

void CGUIWindowAddonBrowser::UpdateButtons()
{
  CSettings& settings = CSettings::Get();
  const CGUIControl* autoUpdate = GetControl(ControlAutoUpdate);
  const int mode = settings.GetInt(CSettings::SETTING_GENERAL_ADDONUPDATES);
  if (autoUpdate != nullptr && autoUpdate->GetControlType() == GuiControlButton)
  {
    const auto* setting = dynamic_cast<const CSettingInt*>(
        settings.GetSetting(CSettings::SETTING_GENERAL_ADDONUPDATES));
    if (setting != nullptr)
    {
      for (const auto& [label, value] : setting->GetTranslatableOptions())
      {
        if (value != mode)
          continue;
        CGUIMessage msg(GuiMsgLabelSet, GetID(), ControlAutoUpdate);
        msg.SetLabel(Localized(static_cast<uint32_t>(label)));
        OnMessage(msg);
        break;
      }
    }
  }
  else
  {
    SendToSelf(mode == 0 ? GuiMsgSetSelected : GuiMsgSetDeselected, ControlAutoUpdate);
  }
  const std::pair<int, const char*> toggles[] = {
      {ControlNotifications, CSettings::SETTING_GENERAL_ADDONNOTIFICATIONS},
      {ControlForeignFilter, CSettings::SETTING_GENERAL_ADDONFOREIGNFILTER},
      {ControlBrokenFilter, CSettings::SETTING_GENERAL_ADDONBROKENFILTER},
  };
  for (const auto& [control, id] : toggles)
    SendToSelf(settings.GetBool(id) ? GuiMsgSetSelected : GuiMsgSetDeselected, control);
  SendToSelf(GuiMsgEnabled, ControlCheckForUpdates);
  const bool repositoryListing = XFILE::CAddonsDirectory::IsRepositoryPath(
      CURL(m_vecItems->GetPath()));
  for (int control : {ControlForeignFilter, ControlBrokenFilter})
    SendToSelf(repositoryListing ? GuiMsgEnabled : GuiMsgDisabled, control);
  CGUIMediaWindow::UpdateButtons();
}

bool CGUIWindowAddonBrowser::IsForeignLanguage(const std::string& languages,
                                               const std::string& locale)
{
  if (languages.empty())
    return false;
  const std::string language = locale.substr(0, locale.find_first_of("_@."));
  std::string shortForm = locale.substr(0, locale.find_first_of("@."));
  for (const std::string& piece : TextUtils::Split(languages, " "))
  {
    if (piece == "en" || piece == language || piece == shortForm)
      return false;
    if (piece == "no" && shortForm == "nb_NO")
      return false;
  }
  return true;
}

void CGUIWindowAddonBrowser::ShowInstallProgress(CFileItem& item)
{
  if (item.m_bIsFolder)
    return;
  unsigned int progress = 0;
  if (CAddonInstaller::GetInstance().GetJobProgress(AddonId(item), progress))
  {
    item.SetProperty("Addon.Status",
                     CVariant(TextUtils::Format(Localized(24042).c_str(), progress)));
    item.SetProperty("Addon.Downloading", CVariant(true));
  }
  else
  {
    item.ClearProperty("Addon.Downloading");
  }
  // Names and statuses come from the network: shown as they are.
  item.SetLabel2(item.GetProperty("Addon.Status").asString());
  item.SetLabelPreformatted(true);
}

bool CGUIWindowAddonBrowser::GetDirectory(const std::string& path, CFileItemList& items)
{
  bool result = false;
  if (path == DownloadingPath)
  {
    ADDON::VECADDONS queued;
    CAddonInstaller::GetInstance().GetQueuedAddons(queued);
    AddonRecords records;
    for (const ADDON::AddonPtr& addon : queued)
      records.push_back(AddonRecordOf(addon));
    XFILE::CAddonsDirectory::ListAddons(CURL(path), records, items, Localized(24067));
    items.SetPath(path);
    if (m_guiState && !m_guiState->HideParentDirItems())
    {
      auto parent = std::make_shared<CFileItem>("..");
      parent->SetPath(m_history.GetParentPath());
      parent->m_bIsFolder = true;
      parent->m_bIsShareOrDrive = false;
      items.AddFront(parent, 0);
    }
    result = true;
  }
  else
  {
    result = CGUIMediaWindow::GetDirectory(path, items);
    if (result && XFILE::CAddonsDirectory::IsRepositoryPath(CURL(path)))
    {
      CSettings& settings = CSettings::Get();
      if (settings.GetBool(CSettings::SETTING_GENERAL_ADDONFOREIGNFILTER))
      {
        const std::string locale = GetServices<AddonsServices>()->getCurrentLocale();
        for (int i = 0; i < items.Size();)
        {
          if (items[i]->HasProperty("Addon.Language") &&
              IsForeignLanguage(items[i]->GetProperty("Addon.Language").asString(), locale))
            items.Remove(i);
          else
            ++i;
        }
      }
      if (settings.GetBool(CSettings::SETTING_GENERAL_ADDONBROKENFILTER))
      {
        for (int i = items.Size() - 1; i >= 0; --i)
        {
          if (items[i]->GetProperty("Addon.Broken").empty())
            continue;
          ADDON::AddonPtr installed;
          if (!ADDON::CAddonMgr::GetInstance().GetAddon(AddonId(*items[i]), installed,
                                                        ADDON::ADDON_UNKNOWN, true))
            items.Remove(i);
        }
      }
    }
  }
  if (path.empty() && CAddonInstaller::GetInstance().HasAnyJobs())
  {
    auto downloading = std::make_shared<CFileItem>(DownloadingPath, true);
    downloading->SetLabel(Localized(24067));
    downloading->SetLabelPreformatted(true);
    downloading->SetIconImage("DefaultNetwork.png");
    items.Add(downloading);
  }
  for (int i = 0; i < items.Size(); ++i)
    ShowInstallProgress(*items[i]);
  return result;
}

std::string CGUIWindowAddonBrowser::GetStartFolder(const std::string& dir)
{
  if (dir.rfind("addons://", 0) == 0)
    return dir;
  return CGUIMediaWindow::GetStartFolder(dir);
}

int CGUIWindowAddonBrowser::ChooseAddons(ADDON::TYPE type, std::string& addonId, bool showNone,
                                         bool showDetails, bool showInstalled, bool showInstallable,
                                         bool showMore)
{
  return ChooseAddons(std::vector<ADDON::TYPE>{type}, addonId, showNone, showDetails, showInstalled,
                      showInstallable, showMore);
}

int CGUIWindowAddonBrowser::ChooseAddons(const std::vector<ADDON::TYPE>& types,
                                         std::string& addonId, bool showNone, bool showDetails,
                                         bool showInstalled, bool showInstallable, bool showMore)
{
  std::vector<std::string> ids;
  if (!addonId.empty())
    ids.push_back(addonId);
  const int answer = ChooseAddons(types, ids, showNone, showDetails, false, showInstalled,
                                  showInstallable, showMore);
  addonId = ids.empty() ? std::string() : ids.front();
  return answer;
}

int CGUIWindowAddonBrowser::ChooseAddons(const std::vector<ADDON::TYPE>& types,
                                         std::vector<std::string>& addonIds, bool showNone,
                                         bool showDetails, bool multipleSelection,
                                         bool showInstalled, bool showInstallable, bool showMore)
{
  if (!showInstalled && !showInstallable)
    return 0;
  if (showInstallable)
    showMore = false;
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (dialog == nullptr)
    return 0;
  std::vector<ADDON::TYPE> validTypes;
  for (ADDON::TYPE type : types)
    if (type != ADDON::ADDON_UNKNOWN)
      validTypes.push_back(type);
  if (validTypes.empty())
    return 0;

  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  AddonRecords records;
  if (showInstalled)
  {
    for (ADDON::TYPE type : validTypes)
    {
      const char* content = type == ADDON::ADDON_AUDIO        ? "audio"
                            : type == ADDON::ADDON_EXECUTABLE ? "executable"
                            : type == ADDON::ADDON_IMAGE      ? "image"
                            : type == ADDON::ADDON_VIDEO      ? "video"
                                                              : nullptr;
      if (content != nullptr)
      {
        XFILE::CAddonsDirectory::FindContentProviders(content, records);
        continue;
      }
      ADDON::VECADDONS installed;
      manager.GetAddons(type, installed, true);
      for (const ADDON::AddonPtr& addon : installed)
        records.push_back(AddonRecordOf(addon));
    }
  }
  // Offered add-ons by id, installed on choosing.
  std::map<std::string, ADDON::AddonPtr> installable;
  if (showInstallable || showMore)
  {
    CAddonDatabase database;
    ADDON::VECADDONS offered;
    if (database.Open() && database.GetAddons(offered))
    {
      bool kept = false;
      for (const ADDON::AddonPtr& addon : offered)
      {
        const bool ofType = std::any_of(validTypes.begin(), validTypes.end(),
                                        [&addon](ADDON::TYPE type) { return addon->IsType(type); });
        if (!ofType || manager.IsAddonDisabled(addon->ID()) ||
            manager.IsAddonInstalled(addon->ID()) || !manager.CanAddonBeInstalled(addon))
          continue;
        kept = true;
        if (showInstallable)
        {
          records.push_back(AddonRecordOf(addon));
          installable.emplace(addon->ID(), addon);
        }
      }
      if (!showInstallable)
        showMore = kept;
    }
  }
  if (records.empty() && !showNone)
    return 0;

  CFileItemList items;
  const auto setter = XFILE::CAddonsDirectory::ListingPropertySetter();
  for (const AddonRecordPtr& record : records)
  {
    if (record == nullptr || items.Contains(record->id))
      continue;
    if (auto item = XFILE::CAddonsDirectory::MakeAddonItem(record, record->id, false, &setter))
    {
      item->SetPath(record->id);
      items.Add(item);
    }
  }
  if (items.IsEmpty() && !showNone)
    return 0;

  std::vector<std::string> names;
  for (ADDON::TYPE type : validTypes)
    names.push_back(ADDON::TranslateType(type, true));
  dialog->SetHeading(CVariant(TextUtils::Join(names, ", ")));
  dialog->Reset();
  dialog->SetDetailedList(showDetails);
  if (multipleSelection)
  {
    showNone = false;
    showMore = false;
    dialog->EnableButton(true, 186);
  }
  else if (showMore)
    dialog->EnableButton(true, 21452);
  if (showNone)
  {
    auto none = std::make_shared<CFileItem>("", false);
    none->SetLabel(Localized(231));
    none->SetLabel2(Localized(24040));
    none->SetIconImage("DefaultAddonNone.png");
    none->m_specialSort = SortSpecialOnTop;
    items.Add(none);
  }
  items.Sort(SortByLabel, SortOrderAscending);
  std::vector<int> selected;
  for (int i = 0; i < items.Size(); ++i)
    if (std::find(addonIds.begin(), addonIds.end(), items[i]->GetPath()) != addonIds.end())
      selected.push_back(i);
  dialog->SetItems(items);
  dialog->SetSelected(selected);
  dialog->SetMultiSelection(multipleSelection);
  dialog->Open();

  if (showMore && dialog->IsButtonPressed())
    return ChooseAddons(types, addonIds, showNone, showDetails, multipleSelection, false, true,
                        false);
  if (!dialog->IsConfirmed())
    return 0;

  addonIds.clear();
  for (int index : dialog->GetSelectedIndices())
  {
    if (index < 0 || index >= items.Size())
      continue;
    const std::string id = items[index]->GetPath();
    const auto offered = installable.find(id);
    if (showInstallable && offered != installable.end())
    {
      if (!manager.IsAddonInstalled(id))
      {
        ADDON::AddonPtr installed;
        if (!CAddonInstaller::GetInstance().InstallWithPrompt(id, installed, false))
          continue;
      }
      if (manager.IsAddonDisabled(id))
        manager.EnableAddon(id);
    }
    addonIds.push_back(id);
  }
  return 1;
}
