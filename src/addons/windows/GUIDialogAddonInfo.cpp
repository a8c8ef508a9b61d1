/*
 * Shows one add-on and carries out what its buttons ask: install, uninstall, enable, launch,
 * choose a version, toggle updates, read the change log. AssignItem loads the state the rest works
 * on: m_localAddon is the installed add-on, m_addon the database's record, and either may be null.
 * RefreshControls turns that state into enabled buttons and labels, so it has to follow each
 * AssignItem while the dialog is open. Clicks arrive in OnMessage and go to one method each. The
 * change log is fetched by a job whose result returns through OnJobComplete.
 */
#include "addons/windows/GUIDialogAddonInfo.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/AddonType.h"
#include "addons/AddonVersion.h"
#include "addons/DescriptorIndexer.h"
#include "addons/repository/AddonInstaller.h"
#include "addons/repository/AddonUnInstallJob.h"
#include "addons/windows/GUIDialogAddonSettings.h"
#include "audio/dsp/ActiveAEDSP.h"
#include "commands/Builtins.h"
#include "core/AutoBuffer.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/MD5.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogTextViewer.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/JobManager.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/Settings.h"

#include <algorithm>
#include <vector>

namespace
{

// Button ids that messages are sent to and clicks come from. None is 0, which FirstHarmlessControl
// uses for "no control".
constexpr int ControlInstall = 6;
constexpr int ControlEnable = 7;
constexpr int ControlUpdate = 8;
constexpr int ControlSettings = 9;
constexpr int ControlChangelog = 10;
constexpr int ControlLaunch = 12;
constexpr int ControlAutoUpdate = 13;

// Takes the place of a repository id in a version offer when the package is already on disk.
constexpr const char* LocalCache = "special_local_cache";
constexpr const char* PackageFolder = "special://home/addons/packages/";

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Reads in pieces of 64 KiB, so a large package does not have to fit in memory. A file that cannot
// be opened or read gives an empty string; ChooseVersion skips empty stored hashes, so such a file
// cannot match.
std::string FileMD5(const std::string& path)
{
  XFILE::CFile file;
  if (!file.Open(path))
    return "";
  CMD5 md5;
  std::vector<char> buffer(64 * 1024);
  ssize_t read = 0;
  while ((read = file.Read(buffer.data(), buffer.size())) > 0)
    md5.Append(buffer.data(), static_cast<size_t>(read));
  return read < 0 ? "" : md5.GetDigest();
}

// Fetches an add-on's change log into its file under special://temp/; no
// more than the dialog will read is fetched.
class CChangelogJob : public CJob
{
public:
  CChangelogJob(std::string url, std::string target)
      : m_url(std::move(url)), m_target(std::move(target))
  {}
  const char* GetType() const override { return "changelog"; }
  bool DoWork() override
  {
    XFILE::CFile source;
    if (!source.Open(m_url))
      return false;
    std::string text;
    std::vector<char> buffer(64 * 1024);
    ssize_t read = 0;
    // The size is tested before each read, so the text can overshoot the limit by up to one
    // buffer; the resize below cuts it back.
    while (text.size() < CGUIDialogAddonInfo::MaxChangelogBytes &&
           (read = source.Read(buffer.data(), buffer.size())) > 0)
      text.append(buffer.data(), static_cast<size_t>(read));
    if (read < 0)
      return false;
    if (text.size() > CGUIDialogAddonInfo::MaxChangelogBytes)
      text.resize(CGUIDialogAddonInfo::MaxChangelogBytes);
    // Opened only once the whole text has been read, so a failed fetch leaves an earlier change
    // log file as it was.
    XFILE::CFile target;
    if (!target.OpenForWrite(m_target, true))
      return false;
    // A short write counts as failure too, not just an error.
    return target.Write(text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

private:
  std::string m_url;
  std::string m_target;
};

} // namespace

// The item is created here, so m_item is not null even before the first ShowForItem; AssignItem
// later replaces its content, not the pointer.
CGUIDialogAddonInfo::CGUIDialogAddonInfo()
    : CGUIDialog(WindowDialogAddonInfo, "DialogAddonInfo.xml"),
      m_item(std::make_shared<CFileItem>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogAddonInfo::~CGUIDialogAddonInfo() = default;

bool CGUIDialogAddonInfo::ShowForItem(const std::shared_ptr<CFileItem>& item)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogAddonInfo>(
      WindowDialogAddonInfo);
  if (dialog == nullptr || item == nullptr)
    return false;
  // Filled before it opens, because OnInitWindow builds the buttons from the item and the add-ons
  // found for it.
  if (!dialog->AssignItem(item))
    return false;
  dialog->Open();
  return true;
}

std::shared_ptr<CFileItem> CGUIDialogAddonInfo::GetCurrentListItem(int)
{
  return m_item;
}

std::string CGUIDialogAddonInfo::ChangelogFile(const std::string& addonId)
{
  if (!ADDON::CDescriptorIndexer::IsSafeId(addonId))
    return "";
  return "special://temp/" + addonId + "-changelog.txt";
}

bool CGUIDialogAddonInfo::AssignItem(const std::shared_ptr<CFileItem>& item)
{
  // The item may be the dialog's own, re-read after a change.
  const CFileItem copy = *item;
  *m_item = copy;
  m_localAddon.reset();
  m_addon.reset();
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  const std::string id = m_item->GetProperty("Addon.ID").asString();
  // Two answers from one call: the result is taken as enabled, the pointer as installed. A
  // disabled add-on is thus expected to give false with m_localAddon set.
  const bool enabled = manager.GetAddon(id, m_localAddon, ADDON::ADDON_UNKNOWN, true);
  m_item->SetProperty("Addon.Enabled", enabled ? "true" : "false");
  m_item->SetProperty("Addon.Installed", m_localAddon != nullptr ? "true" : "false");

  CAddonDatabase database;
  // If the database does not open, m_addon stays null and the dialog works from the installed
  // add-on alone.
  if (database.Open())
    database.GetAddon(id, m_addon);

  if (ADDON::TranslateType(m_item->GetProperty("Addon.intType").asString()) ==
      ADDON::ADDON_REPOSITORY)
  {
    ADDON::VECADDONS listed;
    // The database's record is preferred; the installed one serves when there is none. With
    // neither, the list stays empty and the counts come out as 0.
    const ADDON::AddonPtr repository = m_addon != nullptr ? m_addon : m_localAddon;
    CAddonDatabase content;
    if (repository != nullptr && content.Open())
      content.GetRepositoryContent(repository->ID(), listed);
    int total = 0;
    // Depends on the order of the TYPE enumeration: a type outside this range gets no count and is
    // missing from the total. With 3 skins and 2 scripts in range, Repo.Addons is 5.
    for (int type = ADDON::ADDON_VISUALIZATION; type <= ADDON::ADDON_SCRIPT_MODULE; ++type)
    {
      const int count = static_cast<int>(
          std::count_if(listed.begin(), listed.end(), [type](const ADDON::AddonPtr& addon) {
            return addon->Type() == static_cast<ADDON::TYPE>(type);
          }));
      m_item->SetProperty("Repo." + ADDON::TranslateType(static_cast<ADDON::TYPE>(type)), count);
      total += count;
    }
    m_item->SetProperty("Repo.Addons", total);
  }
  return true;
}

void CGUIDialogAddonInfo::OnInitWindow()
{
  // Has to come before FirstHarmlessControl, which chooses by whether a control can take the
  // focus.
  RefreshControls();
  CGUIDialog::OnInitWindow();
  m_changelog = false;
  // The focus the dialog last closed with may have been another add-on's
  // uninstall: every opening starts on the first harmless action.
  if (const int first = FirstHarmlessControl(); first != 0)
    SendMessage(GuiMsgSetfocus, first);
}

int CGUIDialogAddonInfo::FirstHarmlessControl() const
{
  // The enable button counts while it enables, the install button while
  // it installs: disabling and uninstalling are never the first stop.
  const bool enabled = m_item->GetProperty("Addon.Enabled").asBoolean();
  // The order is the order of preference, and 0 marks an entry that does not count. For an
  // installed, enabled add-on the candidates are launch, settings, change log, update and
  // auto-update; the enable and install buttons drop out because they would disable and uninstall.
  const int harmless[] = {ControlLaunch,    enabled ? 0 : ControlEnable,
                          ControlSettings,  m_localAddon == nullptr ? ControlInstall : 0,
                          ControlChangelog, ControlUpdate,
                          ControlAutoUpdate};
  for (const int control : harmless)
  {
    const CGUIControl* found = control != 0 ? GetControl(control) : nullptr;
    if (found != nullptr && found->CanFocus())
      return control;
  }
  // Nothing suitable: OnInitWindow then sends no focus message.
  return 0;
}

// Lists the types LaunchAddon hands to SetDefault instead of running. RefreshControls uses the
// same answer for the launch button's label and state, so a type added here changes both.
bool CGUIDialogAddonInfo::IsDefaultSelectable() const
{
  if (m_localAddon == nullptr)
    return false;
  switch (m_localAddon->Type())
  {
    case ADDON::ADDON_SKIN:
    case ADDON::ADDON_SCREENSAVER:
    case ADDON::ADDON_VISUALIZATION:
    case ADDON::ADDON_SCRIPT_WEATHER:
    case ADDON::ADDON_RESOURCE_LANGUAGE:
    case ADDON::ADDON_RESOURCE_UISOUNDS:
      return true;
    default:
      return false;
  }
}

void CGUIDialogAddonInfo::RefreshControls()
{
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  const bool installed = m_localAddon != nullptr;
  // Implies installed, which is what lets the launch expression below use m_localAddon without
  // another check.
  const bool enabled = installed && m_item->GetProperty("Addon.Enabled").asBoolean();
  const bool canDisable = installed && manager.CanAddonBeDisabled(m_localAddon->ID());
  // An add-on marked broken cannot be installed, but the mark does not keep an installed one from
  // being removed.
  const bool canInstall = !installed && m_item->GetProperty("Addon.Broken").empty();
  const ADDON::AddonPtr& shown = installed ? m_localAddon : m_addon;
  const bool repository = shown != nullptr && shown->Type() == ADDON::ADDON_REPOSITORY;
  const bool autoUpdates = CSettings::Get().GetInt(CSettings::SETTING_GENERAL_ADDONUPDATES) == 0;
  const bool defaultSelectable = IsDefaultSelectable();

  const auto enable = [this](int control, bool on) {
    SendMessage(on ? GuiMsgEnabled : GuiMsgDisabled, control);
  };
  const auto label = [this](int control, int id) {
    CGUIMessage message(GuiMsgLabelSet, GetID(), control);
    message.SetLabel(Localized(static_cast<uint32_t>(id)));
    OnMessage(message);
  };
  // One button for two actions: canDisable needs an installed add-on and canInstall a missing one,
  // so at most one of them is true. The label follows the same split.
  enable(ControlInstall, canDisable || canInstall);
  label(ControlInstall, installed ? 24037 : 24038);
  enable(ControlEnable, canDisable);
  label(ControlEnable, enabled ? 24021 : 24022);
  enable(ControlUpdate, installed);

  bool blacklisted = false;
  if (installed)
    blacklisted = manager.IsBlacklisted(m_localAddon->ID());
  enable(ControlAutoUpdate, installed && autoUpdates);
  // The mark means "updates by itself": it is set when automatic updates are on and the add-on is
  // not on the blacklist. ToggleAutoUpdate translates it back the same way.
  SendMessage(installed && autoUpdates && !blacklisted ? GuiMsgSetSelected : GuiMsgSetDeselected,
              ControlAutoUpdate);
  label(ControlAutoUpdate, 21340);

  const bool isPlugin = installed && m_localAddon->Type() == ADDON::ADDON_PLUGIN;
  const bool isScript = installed && m_localAddon->Type() == ADDON::ADDON_SCRIPT;
  // Plugins and scripts can be launched whenever enabled. A type that can be made the default also
  // must not be in use: the skin now showing gets a disabled button.
  enable(ControlLaunch,
         enabled && (isPlugin || isScript || (defaultSelectable && !m_localAddon->IsInUse())));
  label(ControlLaunch, defaultSelectable ? 21480 : (isPlugin ? 21478 : 21479));
  enable(ControlSettings, installed && m_localAddon->HasSettings());
  enable(ControlChangelog, !repository);
}

// True means the user has been told and the caller must do nothing more. For a DSP add-on it is
// enough that the engine is processing at all; a skin has to be in use itself. With nothing
// installed it is false, so an install goes ahead.
bool CGUIDialogAddonInfo::RefusedWhileInUse()
{
  if (m_localAddon == nullptr)
    return false;
  if (m_localAddon->Type() == ADDON::ADDON_ADSP &&
      ActiveAE::CActiveAEDSP::GetInstance().IsProcessing())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(24137), CVariant(""), CVariant(24138), CVariant(""));
    return true;
  }
  if (m_localAddon->Type() == ADDON::ADDON_SKIN && m_localAddon->IsInUse())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(24000), CVariant(""), CVariant(24139), CVariant(""));
    return true;
  }
  return false;
}

bool CGUIDialogAddonInfo::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
    {
      // Takes the id and clears it in one step, so a job is cancelled at most once even if
      // OnJobComplete resets the id at the same time.
      const unsigned int job = m_jobid.exchange(0);
      if (job != 0)
        CJobManager::GetInstance().CancelJob(job);
      break;
    }
    case GuiMsgNotifyAll:
      // Another part of the program may have enabled or disabled the add-on
      // shown (live TV disables a back-end that has no settings yet).
      if (message.GetParam1() == GuiMsgUpdate && IsActive() && m_item != nullptr)
      {
        // Passing the dialog's own item re-reads the add-on by its id; the buttons are then
        // rebuilt from the result.
        AssignItem(m_item);
        RefreshControls();
      }
      break;
    case GuiMsgClicked:
    {
      switch (message.GetSenderId())
      {
        case ControlUpdate:
          ChooseVersion();
          return true;
        case ControlInstall:
          if (RefusedWhileInUse())
            return true;
          // Decides by the same pointer as the label does, so the button does what it says.
          if (m_localAddon != nullptr)
            StartUninstall();
          else
            StartInstall();
          return true;
        case ControlLaunch:
          LaunchAddon();
          return true;
        case ControlEnable:
          // Asks for the opposite of the state last read into the item.
          if (!RefusedWhileInUse())
            SwitchEnabled(!m_item->GetProperty("Addon.Enabled").asBoolean());
          return true;
        case ControlSettings:
          CGUIDialogAddonSettings::ShowAndGetInput(m_localAddon, true);
          return true;
        case ControlAutoUpdate:
          ToggleAutoUpdate();
          return true;
        case ControlChangelog:
          ShowChangelog();
          return true;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  // Closing and update notices are handled above and still reach the base class; a click on a
  // known button does not.
  return CGUIDialog::OnMessage(message);
}

bool CGUIDialogAddonInfo::OnAction(const CAction& action)
{
  if (action.GetID() == ActionShowInfo)
  {
    Close();
    return true;
  }
  return CGUIDialog::OnAction(action);
}

// Collects versions from the repositories and from packages on disk, lets the user pick one and
// installs it, newer or older. Up to the choice it changes nothing, so each early return leaves
// the add-on as it is.
void CGUIDialogAddonInfo::ChooseVersion()
{
  if (m_localAddon == nullptr)
    return;
  CAddonDatabase database;
  if (!database.Open())
    return;
  std::vector<CAddonDatabase::VersionOffer> versions;
  if (!database.GetAvailableVersions(m_localAddon->ID(), versions))
    return;

  CFileItemList packages;
  XFILE::CDirectory::GetDirectory(PackageFolder, packages, ".zip", XFILE::LIST_NO_FILE_FOLDERS);
  for (int i = 0; i < packages.Size(); ++i)
  {
    // Keyed as the installer stored it when it fetched the package.
    const std::string name = PathUtils::GetFileName(packages[i]->GetPath());
    const std::string package = PathUtils::AddFileToFolder(PackageFolder, name);
    std::string id, version;
    // The name is split into id and version, and packages of other add-ons are dropped: for
    // plugin.a, plugin.a-1.2.0.zip is kept as version 1.2.0.
    if (!ADDON::AddonVersion::SplitFileName(id, version, name) || id != m_localAddon->ID())
      continue;
    std::string hash;
    // A package is offered only if the database knows its hash and the file still has it, so one
    // that was cut short or altered does not appear.
    if (!database.GetPackageHash(id, package, hash) || hash.empty())
      continue;
    if (FileMD5(package) == hash)
      versions.emplace_back(ADDON::AddonVersion(version), LocalCache);
  }
  if (versions.empty())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(21341), CVariant(21342));
    return;
  }

  auto* select = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (select == nullptr)
    return;
  select->Reset();
  select->SetHeading(CVariant(21338));
  select->SetDetailedList(true);
  // Newest first. The sort is stable and cached packages were added last, so for equal versions
  // the repository's offer stays above the copy on disk.
  std::stable_sort(versions.begin(), versions.end(),
                   [](const auto& a, const auto& b) { return b.first < a.first; });
  // Mirrors the rows of the dialog. Offers whose repository cannot be fetched are skipped below,
  // so a row number fits this list and not versions: if the first of two offers is skipped, row 0
  // is the second one.
  std::vector<CAddonDatabase::VersionOffer> listed;
  for (const auto& [version, repositoryId] : versions)
  {
    CFileItem item(TextUtils::Format(Localized(21339).c_str(), version.asString().c_str()));
    if (repositoryId == LocalCache)
    {
      item.SetProperty("Addon.Summary", Localized(24095));
      item.SetIconImage("DefaultAddonRepository.png");
    }
    else
    {
      ADDON::AddonPtr repository;
      if (!ADDON::CAddonMgr::GetInstance().GetAddon(repositoryId, repository,
                                                    ADDON::ADDON_REPOSITORY, true))
        continue;
      item.SetProperty("Addon.Summary", repository->Name());
      item.SetIconImage(repository->Icon());
    }
    const int index = select->Add(item);
    if (version == m_localAddon->Version())
      select->SetSelected(index);
    listed.emplace_back(version, repositoryId);
  }
  select->Open();
  const int chosen = select->GetSelectedIndex();
  // Dismissing the dialog or choosing nothing ends here, and the index is checked before it is
  // used on listed.
  if (!select->IsConfirmed() || chosen < 0 || chosen >= static_cast<int>(listed.size()))
    return;
  Close();
  const auto& [version, repositoryId] = listed[chosen];
  // Going back to an older version also puts the add-on on the update blacklist, as otherwise an
  // automatic update could undo the choice: picking 1.5 over an installed 2.0 does this, picking
  // 2.1 does not.
  if (version < m_localAddon->Version())
    ADDON::CAddonMgr::GetInstance().AddToUpdateBlacklist(m_localAddon->ID());
  // An offer holds a version and its source but no file name, so the path of a cached package is
  // put together again from id and version.
  if (repositoryId == LocalCache)
    CAddonInstaller::GetInstance().InstallFromArchive(
        TextUtils::Format("special://home/addons/packages/%s-%s.zip", m_localAddon->ID().c_str(),
                          version.asString().c_str()));
  else
    CAddonInstaller::GetInstance().InstallVersion(m_localAddon->ID(), version, repositoryId);
}

// The button's own mark decides: 1 means selected, so the add-on comes off the blacklist;
// otherwise it goes on. If the query is not answered, nothing changes.
void CGUIDialogAddonInfo::ToggleAutoUpdate()
{
  if (m_localAddon == nullptr)
    return;
  CGUIMessage query(GuiMsgIsSelected, GetID(), ControlAutoUpdate);
  if (!OnMessage(query))
    return;
  if (query.GetParam1() == 1)
    ADDON::CAddonMgr::GetInstance().RemoveFromUpdateBlacklist(m_localAddon->ID());
  else
    ADDON::CAddonMgr::GetInstance().AddToUpdateBlacklist(m_localAddon->ID());
}

// Needs the menu lock to be passed and a database record to take the id from.
void CGUIDialogAddonInfo::StartInstall()
{
  if (!g_passwordManager.CheckMenuLock(WindowAddonBrowser) || m_addon == nullptr)
    return;
  CAddonInstaller::GetInstance().InstallLatest(m_addon->ID(), true, false);
  Close();
}

void CGUIDialogAddonInfo::StartUninstall()
{
  // The checks run from left to right: the lock comes before the dependents, so their names are
  // shown only to someone who passed it.
  if (m_localAddon == nullptr || !g_passwordManager.CheckMenuLock(WindowAddonBrowser) ||
      WarnAboutDependents(24037, 24047))
    return;
  // Names the add-on and says what stays: its settings outlive it.
  if (!CGUIDialogYesNo::ShowAndGetInput(
          CVariant{m_localAddon->Name()},
          CVariant{TextUtils::Format(Localized(39881).c_str(), m_localAddon->Name().c_str())}))
    return;
  // The job holds the add-on itself and reports to the installer, not to this dialog. Closing the
  // dialog cancels only the job in m_jobid, so the removal goes on.
  CJobManager::GetInstance().AddJob(new CAddonUnInstallJob(m_localAddon),
                                    &CAddonInstaller::GetInstance(), JobPriority::Low);
  Close();
}

void CGUIDialogAddonInfo::SwitchEnabled(bool enable)
{
  if (m_localAddon == nullptr || !g_passwordManager.CheckMenuLock(WindowAddonBrowser))
    return;
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  if (enable)
  {
    // A live-TV back-end is of use only with live TV on: enabling it while
    // live TV is off switches both on, once the user agrees.
    const bool liveTvOff = m_localAddon->Type() == ADDON::ADDON_PVRCLIENT &&
                           !CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED);
    if (liveTvOff &&
        !CGUIDialogYesNo::ShowAndGetInput(
            CVariant{m_localAddon->Name()},
            CVariant{TextUtils::Format(Localized(19347).c_str(), m_localAddon->Name().c_str())}))
      return;
    // What it cannot run without is asked for at once, not after a refusal.
    if (!m_localAddon->MissingSetting().empty() &&
        (!CGUIDialogAddonSettings::ShowAndGetInput(m_localAddon, true) ||
         !m_localAddon->MissingSetting().empty()))
    {
      RefreshControls();
      return;
    }
    manager.EnableAddon(m_localAddon->ID());
    // Live TV switched on with it: its channels are what the user came for.
    if (liveTvOff && CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED))
    {
      Close();
      CGUIWindowManager::GetInstance().ActivateWindow(WindowTvChannels);
      return;
    }
  }
  else
  {
    // Only disabling asks about dependents; enabling cannot take anything away from them.
    if (WarnAboutDependents(24075, 24091))
      return;
    manager.DisableAddon(m_localAddon->ID());
  }
  // Addon.Enabled is written by AssignItem alone, so it has to run before RefreshControls or the
  // button would keep its old label.
  AssignItem(m_item);
  RefreshControls();
  // Tells the other windows. This dialog handles the same notice by re-reading its item and sends
  // no further one, so it does not loop.
  CGUIMessage update(GuiMsgNotifyAll, 0, 0, GuiMsgUpdate);
  CGUIWindowManager::GetInstance().SendMessage(update);
}

void CGUIDialogAddonInfo::LaunchAddon()
{
  if (m_localAddon == nullptr)
    return;
  Close();
  const ADDON::TYPE type = m_localAddon->Type();
  // Runnable types go through the built-in command, for example RunAddon(plugin.a); the others
  // become the default of their type. A type that is neither does nothing beyond closing the
  // dialog.
  if (type == ADDON::ADDON_PLUGIN || type == ADDON::ADDON_SCRIPT)
    CBuiltins::GetInstance().Execute("RunAddon(" + m_localAddon->ID() + ")");
  else if (IsDefaultSelectable())
    ADDON::CAddonMgr::GetInstance().SetDefault(type, m_localAddon->ID());
}

// Returns true when at least one add-on needs this one; the user has then seen the names and the
// caller must stop. Heading and last line are string ids, so uninstalling and disabling share the
// check.
bool CGUIDialogAddonInfo::WarnAboutDependents(int heading, int line)
{
  if (m_localAddon == nullptr)
    return false;
  ADDON::VECADDONS addons;
  ADDON::CAddonMgr::GetInstance().GetAllAddons(addons, true);
  std::vector<std::string> names;
  for (const ADDON::AddonPtr& addon : addons)
  {
    const ADDON::ADDONDEPS& deps = addon->GetDeps();
    const auto dependency = deps.find(m_localAddon->ID());
    // A dependency whose flag is set does not hold anything back; only those without it are named.
    if (dependency != deps.end() && !dependency->second.second)
      names.push_back(addon->Name());
  }
  if (names.empty())
    return false;
  CGUIDialogOK::ShowAndGetInput(
      CVariant(heading),
      CVariant(TextUtils::Format(Localized(24046).c_str(), m_localAddon->Name().c_str())),
      CVariant(TextUtils::Join(names, ", ")), CVariant(line));
  return true;
}

void CGUIDialogAddonInfo::ShowChangelog()
{
  auto* viewer = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogTextViewer>(
      WindowDialogTextViewer);
  if (viewer == nullptr)
    return;
  const ADDON::AddonPtr& named = m_addon != nullptr ? m_addon : m_localAddon;
  viewer->SetHeading(Localized(24054) + " - " + (named != nullptr ? named->Name() : ""));
  // Filled by an earlier fetch, so opening the change log again for the same item needs no second
  // job.
  const std::string changelog = m_item->GetProperty("Addon.Changelog").asString();
  if (changelog.empty())
  {
    viewer->SetText(Localized(13413));
    // An installed add-on with no update waiting shows its own change log; otherwise the
    // database's record supplies that of the version on offer.
    const bool fromInstalled = m_localAddon != nullptr &&
                               !m_item->GetProperty("Addon.UpdateAvail").asBoolean();
    const ADDON::AddonPtr& source = fromInstalled ? m_localAddon : m_addon;
    const std::string target = source != nullptr ? ChangelogFile(source->ID()) : std::string();
    // Without a source, an address or a usable file name no job is started, and the viewer keeps
    // the placeholder text.
    if (source != nullptr && !source->ChangeLog().empty() && !target.empty())
      m_jobid = CJobManager::GetInstance().AddJob(new CChangelogJob(source->ChangeLog(), target),
                                                  this, JobPriority::Low);
  }
  else
  {
    viewer->SetText(changelog);
  }
  // True just while the viewer is open, since Open returns when it is closed. OnJobComplete drops
  // a result that arrives while it is false.
  m_changelog = true;
  viewer->Open();
  m_changelog = false;
}

void CGUIDialogAddonInfo::OnJobComplete(unsigned int, bool success, CJob* job)
{
  if (!m_changelog)
    return;
  auto* viewer = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogTextViewer>(
      WindowDialogTextViewer);
  m_jobid = 0;
  if (viewer == nullptr)
    return;
  std::string text;
  if (success)
  {
    // Chooses the add-on by the rule ShowChangelog used for the target, so the file read is the
    // one the job wrote: the database's record if nothing is installed or an update is waiting,
    // otherwise the installed one.
    const std::string file = ChangelogFile(
        m_addon != nullptr &&
                (m_localAddon == nullptr || m_item->GetProperty("Addon.UpdateAvail").asBoolean())
            ? m_addon->ID()
            : (m_localAddon != nullptr ? m_localAddon->ID() : std::string()));
    XFILE::CFile reader;
    CAutoBuffer buffer;
    const ssize_t read = file.empty() ? 0 : reader.LoadFile(CURL(file), buffer, MaxChangelogBytes);
    if (read > 0)
      text.assign(buffer.get(), static_cast<size_t>(read));
  }
  (void)job;
  {
    // The viewer and the item are changed under the graphics lock because this runs as a job's
    // callback; the file was read before, so drawing does not wait for the disk.
    CScopedLock lock(CGraphicContext::GetInstance());
    if (!success)
      viewer->SetText(Localized(195));
    else if (!text.empty())
    {
      // Kept in the item for the next time the change log is opened. A fetch that succeeded but
      // gave no text stores nothing and leaves the placeholder standing.
      m_item->SetProperty("Addon.Changelog", text);
      viewer->SetText(text);
    }
  }
  CGUIMessage update(GuiMsgNotifyAll, WindowDialogTextViewer, 0, GuiMsgUpdate);
  // Sent as a thread message, unlike the notice in SwitchEnabled, which comes from a click.
  CGUIWindowManager::GetInstance().SendThreadMessage(update);
}
