#include "settings/windows/GUIDialogProfileSettings.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "platform/win32/MediaManager.h"
#include "profiles/ProfilesManager.h"
#include "settings/lib/Setting.h"
#include "settings/windows/GUIControlSettings.h"
#include "settings/windows/GUIDialogLockSettings.h"
#include "settings/windows/SettingsWindowsServices.h"

namespace
{
constexpr const char* SettingName = "profile.name";
constexpr const char* SettingImage = "profile.image";
constexpr const char* SettingDirectory = "profile.directory";
constexpr const char* SettingLocks = "profile.locks";
constexpr const char* SettingMedia = "profile.media";
constexpr const char* SettingMediaSources = "profile.mediasources";
constexpr const char* MasterFolder = "special://masterprofile/";
constexpr const char* ProfilesSource = "special://masterprofile/profiles/";
constexpr int ControlImage = 101;
constexpr int ControlName = 102;
constexpr int ControlDirectory = 103;
// Strict: every separator and reserved character becomes "_".
constexpr int LegalTypeStrict = 1;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Where a picture may be browsed for beyond the listed ones.
std::vector<CMediaSource> LocalDrives()
{
  std::vector<CMediaSource> drives;
  CMediaManager::GetInstance().GetLocalDrives(drives);
  return drives;
}

bool MasterHasLock()
{
  return CProfilesManager::GetInstance().GetMasterProfile().getLockMode() != 0;
}

// The file of the new profile, or none: asks whether to keep an existing
// copy, else (when offered) whether to copy the master's.
void OfferMasterFile(const std::string& directory, const std::string& file, int keepText,
                     int copyLine, bool offerCopy)
{
  const std::string target = PathUtils::AddFileToFolder(MasterFolder + directory, file);
  if (XFILE::CFile::Exists(target) &&
      CGUIDialogYesNo::ShowAndGetInput(CVariant{20058}, CVariant{keepText}))
    return;
  if (!offerCopy)
    return;
  bool cancelled = false;
  if (CGUIDialogYesNo::ShowAndGetInput(CVariant{20058}, CVariant{copyLine}, CVariant{""},
                                       CVariant{""}, cancelled, CVariant{20044}, CVariant{20064},
                                       0))
    XFILE::CFile::Copy(MasterFolder + file, target);
}
} // namespace

CGUIDialogProfileSettings::CGUIDialogProfileSettings()
    : CGUIDialogSettingsManualBase(WindowDialogProfileSettings, "ProfileSettings.xml")
{}

std::string CGUIDialogProfileSettings::MakeProfileFolder(const std::string& name)
{
  std::string legal = CUtil::MakeLegalFileName(name, LegalTypeStrict);
  // A name is one folder: no separators, no control characters, no "..".
  for (char& c : legal)
  {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '_';
  }
  if (legal.empty() || legal.find_first_not_of('.') == std::string::npos)
    legal = std::string(legal.size() + 1, '_');
  std::string folder = PathUtils::AddFileToFolder("profiles", legal);
  PathUtils::AddSlashAtEnd(folder);
  return folder;
}

bool CGUIDialogProfileSettings::ShowForProfile(unsigned int index, bool firstLogin)
{
  CProfilesManager& manager = CProfilesManager::GetInstance();
  if (firstLogin && index > manager.GetNumberOfProfiles())
    return false;
  auto* dialog = dynamic_cast<CGUIDialogProfileSettings*>(
      CGUIWindowManager::GetInstance().GetWindow(WindowDialogProfileSettings));
  if (dialog == nullptr)
    return false;

  dialog->m_needsSaving = false;
  dialog->m_isDefault = index == 0;
  dialog->m_showDetails = !firstLogin;

  if (const CProfile* profile = manager.GetProfile(index))
  {
    dialog->m_name = profile->getName();
    dialog->m_thumb = profile->getThumb();
    dialog->m_directory = profile->getDirectory();
    dialog->m_dbMode = (profile->canWriteDatabases() ? 0 : 1) + (profile->hasDatabases() ? 2 : 0);
    dialog->m_sourcesMode = (profile->canWriteSources() ? 0 : 1) + (profile->hasSources() ? 2 : 0);
    dialog->m_locks = profile->GetLocks();
  }
  else
  {
    dialog->m_name.clear();
    dialog->m_sourcesMode = 2;
    dialog->m_dbMode = 2;
    dialog->m_locks = CProfile::CLock();
    if (MasterHasLock() && !g_passwordManager.bMasterUser)
    {
      dialog->m_locks.addonManager = true;
      dialog->m_locks.files = true;
      dialog->m_locks.settings = 1;
    }
    dialog->m_directory.clear();
    dialog->m_thumb.clear();

    if (!CKeyboardDialogs::ShowAndGetInput(dialog->m_name, CVariant{20093}, false, false) ||
        dialog->m_name.empty())
      return false;

    const std::string made = MakeProfileFolder(dialog->m_name);
    XFILE::CDirectory::Create(MasterFolder + made);

    std::string chosen = made;
    if (GetProfilePath(chosen, false) && chosen.rfind(made, 0) != 0)
      XFILE::CDirectory::Remove(MasterFolder + made);
    dialog->m_directory = chosen;
    dialog->m_needsSaving = true;
  }

  dialog->Open();
  if (!dialog->m_needsSaving)
    return false;

  if (index >= manager.GetNumberOfProfiles())
  {
    if (dialog->m_name.empty() || dialog->m_directory.empty())
      return false;
    manager.AddProfile(CProfile(dialog->m_directory, dialog->m_name, manager.GetNextProfileId()));
    OfferMasterFile(dialog->m_directory, "guisettings.xml", 20104, 20048, true);
    OfferMasterFile(dialog->m_directory, "sources.xml", 20106, 20071,
                    (dialog->m_sourcesMode & 2) != 0);
  }

  CProfile* profile = manager.GetProfile(index);
  if (profile == nullptr)
    return false;
  profile->setName(dialog->m_name);
  profile->setDirectory(dialog->m_directory);
  profile->setThumb(dialog->m_thumb);
  profile->setWriteDatabases((dialog->m_dbMode & 1) == 0);
  profile->setWriteSources((dialog->m_sourcesMode & 1) == 0);
  profile->setDatabases((dialog->m_dbMode & 2) != 0);
  profile->setSources((dialog->m_sourcesMode & 2) != 0);
  profile->SetLocks(dialog->m_locks);
  manager.Save();
  return true;
}

bool CGUIDialogProfileSettings::GetProfilePath(std::string& directory, bool isDefault)
{
  CMediaSource source;
  source.FromNameAndPaths(Localized(13200), {ProfilesSource});
  MediaSourceList sources{source};

  std::string path = directory.empty() ? std::string(ProfilesSource)
                                       : PathUtils::AddFileToFolder(MasterFolder, directory);
  if (!CGUIDialogFileBrowser::ShowAndGetDirectory(sources, Localized(657), path, true))
    return false;

  directory = path;
  const std::string master = MasterFolder;
  if (!isDefault && directory.rfind(master, 0) == 0)
    directory.erase(0, master.size());
  return true;
}

void CGUIDialogProfileSettings::InitializeSettings()
{
  CGUIDialogSettingsManualBase::InitializeSettings();

  CSettingCategory* category = AddCategory("profilesettings");
  CSettingGroup* group = category != nullptr ? AddGroup(category) : nullptr;
  if (group == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogProfileSettings: unable to setup settings");
    return;
  }

  AddStringEdit(group, SettingName, 20093, m_name, false);
  AddActionButton(group, SettingImage, 20065);
  if (!m_isDefault && m_showDetails)
    AddActionButton(group, SettingDirectory, 20070);
  if (m_showDetails || (m_locks.mode == 0 && MasterHasLock()))
    AddActionButton(group, SettingLocks, 20066);

  if (m_isDefault || !m_showDetails)
    return;
  CSettingGroup* media = AddGroup(category);
  if (media == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogProfileSettings: unable to setup settings");
    return;
  }
  TranslatableIntegerSettingOptions entries = {{20062, 0}, {20063, 1}, {20061, 2}};
  if (MasterHasLock())
    entries.emplace_back(20107, 3);
  AddEntrySpinner(media, SettingMedia, 20060, m_dbMode, entries);
  AddEntrySpinner(media, SettingMediaSources, 20094, m_sourcesMode, entries);
}

void CGUIDialogProfileSettings::OnWindowLoaded()
{
  CGUIDialogSettingsManualBase::OnWindowLoaded();
  CGUIMessage message(GuiMsgGetFilename, GetID(), ControlImage);
  if (OnMessage(message))
    m_defaultImage = message.GetLabel();
}

void CGUIDialogProfileSettings::PrepareView()
{
  CGUIDialogSettingsManualBase::PrepareView();
  SetHeadingText(CVariant{m_showDetails ? 20067 : 20255});
  UpdateProfileName();
  UpdateProfileDirectory();
  UpdateProfileImage();
}

void CGUIDialogProfileSettings::UpdateProfileName()
{
  SetControlLabel(ControlName, CVariant{m_name});
}

void CGUIDialogProfileSettings::UpdateProfileDirectory()
{
  SetControlLabel(ControlDirectory, CVariant{m_directory});
}

void CGUIDialogProfileSettings::UpdateProfileImage()
{
  CGUIMessage message(GuiMsgSetFilename, GetID(), ControlImage);
  message.SetLabel(m_thumb.empty() ? m_defaultImage : m_thumb);
  OnMessage(message);
}

void CGUIDialogProfileSettings::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingChanged(setting);

  const std::string& id = setting->GetId();
  if (id == SettingName)
  {
    m_name = static_cast<const CSettingString*>(setting)->GetValue();
    UpdateProfileName();
  }
  else if (id == SettingMedia)
    m_dbMode = static_cast<const CSettingInt*>(setting)->GetValue();
  else if (id == SettingMediaSources)
    m_sourcesMode = static_cast<const CSettingInt*>(setting)->GetValue();
  m_needsSaving = true;
}

void CGUIDialogProfileSettings::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  const std::string& id = setting->GetId();

  if (id == SettingImage)
  {
    CFileItemList items;
    if (!m_thumb.empty())
    {
      auto current = std::make_shared<CFileItem>("thumb://Current", false);
      current->SetLabel(Localized(20016));
      current->SetArt("thumb", m_thumb);
      items.Add(current);
    }
    auto none = std::make_shared<CFileItem>("thumb://None", false);
    none->SetLabel(Localized(20018));
    none->SetArt("thumb", m_defaultImage);
    items.Add(none);

    std::string chosen;
    if (!CGUIDialogFileBrowser::ShowAndGetImage(items, LocalDrives(), Localized(1030), chosen,
                                                nullptr, 21371) ||
        TextUtils::EqualsNoCase(chosen, "thumb://Current"))
      return;
    m_needsSaving = true;
    m_thumb = TextUtils::EqualsNoCase(chosen, "thumb://None") ? "" : chosen;
    UpdateProfileImage();
  }
  else if (id == SettingDirectory)
  {
    if (!GetProfilePath(m_directory, m_isDefault))
      return;
    m_needsSaving = true;
    UpdateProfileDirectory();
  }
  else if (id == SettingLocks)
  {
    if (m_showDetails && !MasterHasLock() && !m_isDefault)
    {
      if (CGUIDialogYesNo::ShowAndGetInput(CVariant{20066}, CVariant{20118}))
        g_passwordManager.EditMasterLock(false);
      if (!MasterHasLock())
        return;
    }
    const bool conditional = m_showDetails && (!MasterHasLock() || m_isDefault);
    if (CGUIDialogLockSettings::ShowAndGetLock(m_locks, m_isDefault ? 12360 : 20068, conditional,
                                               m_showDetails))
      m_needsSaving = true;
  }
}
