#include "profiles/ProfilesManager.h"

#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "core/XmlHelpers.h"
#include "database/DatabaseManager.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/manager/InputManager.h"
#include "items/FileItem.h"
#include "jobs/services/FileUtils.h"
#include "paths/PathUtils.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "profiles/ProfilesServices.h"
#include "settings/Settings.h"
#include "settings/SkinSettings.h"

#include <atomic>
#include <filesystem>
#include <memory>

#include <tinyxml.h>
#include <unistd.h>

namespace
{
constexpr const char* ProfilesFile = "special://masterprofile/profiles.xml";
constexpr const char* MasterProfileFolder = "special://masterprofile/";
constexpr const char* PlaylistsDefault = "special://profile/playlists/";
// profiles.xml names the lock codes.
constexpr mode_t ProfilesFileMode = 0600;

// Null until GetInstance has run once, so Created can answer without constructing the manager.
std::atomic<CProfilesManager*> g_created{nullptr};

// The getters return references, so their fallback has to outlive the call; a local object would
// leave the reference dangling.
const CProfile& EmptyProfile()
{
  static const CProfile empty;
  return empty;
}

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

bool IsGuiThread()
{
  return GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread();
}
} // namespace

CProfilesManager::CProfilesManager() = default;

CProfilesManager::~CProfilesManager() = default;

CProfilesManager& CProfilesManager::GetInstance()
{
  static CProfilesManager manager;
  g_created.store(&manager);
  return manager;
}

CProfilesManager* CProfilesManager::Created()
{
  return g_created.load();
}

bool CProfilesManager::Load()
{
  return Load(ProfilesFile);
}

bool CProfilesManager::Load(const std::string& file)
{
  // The lock must be recursive: AddProfile, SetCurrentProfileId and Save take it again while it is
  // held here.
  CScopedLock lock(m_critical);
  m_profiles.clear();
  // Turns false only for a file that exists but cannot be used. A missing file is a normal first
  // start and returns true with just the master profile.
  bool result = true;
  bool clearCodes = false;
  int lastLoaded = 0;

  // A save still on its way to the disk is read as it will be there.
  XFILE::CAtomicFileWriter::WaitForCommits(file);
  if (XFILE::CFile::Exists(file))
  {
    CVRINTinyXML document;
    if (!document.LoadFile(file))
    {
      CLog::Log(LOGERROR, "CProfilesManager: error loading %s, Line %d\n%s", file.c_str(),
                document.ErrorRow(), document.ErrorDesc());
      result = false;
    }
    else if (const TiXmlElement* root = document.RootElement();
             root == nullptr || !TextUtils::EqualsNoCase(root->ValueStr(), "profiles"))
    {
      CLog::Log(LOGERROR, "CProfilesManager: error loading %s, no <profiles> node", file.c_str());
      result = false;
    }
    else
    {
      // Kept in a local variable for now, since its range can be checked only once the profiles
      // have been read.
      XmlHelpers::GetInt(root, "lastloaded", lastLoaded);
      XmlHelpers::GetBoolean(root, "useloginscreen", m_usingLoginScreen);
      XmlHelpers::GetInt(root, "autologin", m_autoLoginProfile);
      // Read before the profiles because one without an id takes this number. With 3 stored, such
      // a profile gets 3 and AddProfile moves the counter to 4.
      XmlHelpers::GetInt(root, "nextIdProfile", m_nextProfileId);

      const std::string defaultDirectory = XFILE::CDirectory::Exists("special://home/userdata")
                                               ? "special://home/userdata"
                                               : "special://vrin/userdata";
      for (const TiXmlElement* element = root->FirstChildElement("profile"); element != nullptr;
           element = element->NextSiblingElement("profile"))
      {
        CProfile profile(defaultDirectory, "", -1);
        // profile.Load stands left of || so that it runs for every element. The other way round,
        // the first clear code would short-circuit the rest and leave those profiles unread.
        clearCodes = profile.Load(element, m_nextProfileId) || clearCodes;
        AddProfile(profile);
      }
    }
  }

  // The next save writes the master profile alone over the file; the
  // profiles it held stay beside it for the user.
  if (!result)
  {
    const std::string aside = XFILE::CAtomicFileWriter::SetAside(file);
    if (!aside.empty())
      CLog::Log(LOGWARNING, "CProfilesManager: kept the unreadable profiles file as %s",
                aside.c_str());
  }

  // Added as any other, so the next new profile takes an id of its own.
  if (m_profiles.empty())
    AddProfile(CProfile(MasterProfileFolder, "Master user", 0));

  // The sign is tested before the cast, which would turn -1 into a huge index. With three
  // profiles, a stored 5 or -1 gives 0.
  m_lastUsedProfile = lastLoaded >= 0 && static_cast<size_t>(lastLoaded) < m_profiles.size()
                          ? static_cast<size_t>(lastLoaded)
                          : 0;
  // Three choices follow, each overriding the one before: last used, automatic login, login
  // screen. With lastloaded 2, autologin 1 and the login screen on, the current profile ends as 0
  // while m_lastUsedProfile stays 2.
  SetCurrentProfileId(m_lastUsedProfile);

  // -1 stands for no automatic login, and an index that no longer fits the list falls back to it.
  if (m_autoLoginProfile < -1 || m_autoLoginProfile >= static_cast<int>(m_profiles.size()))
    m_autoLoginProfile = -1;
  else if (m_autoLoginProfile >= 0)
    SetCurrentProfileId(static_cast<size_t>(m_autoLoginProfile));

  if (m_usingLoginScreen)
    SetCurrentProfileId(0);

  // The profiles go back to the same file they came from, which need not be the default one.
  if (clearCodes && result)
  {
    // The codes were read in clear; the file keeps them hashed from now on.
    if (!Save(file))
      CLog::Log(LOGWARNING, "CProfilesManager: %s still holds lock codes in clear", file.c_str());
  }
  return result;
}

bool CProfilesManager::Save() const
{
  return Save(ProfilesFile);
}

bool CProfilesManager::Save(const std::string& file) const
{
  CScopedLock lock(m_critical);
  CVRINTinyXML document;
  TiXmlElement rootElement("profiles");
  TiXmlNode* root = document.InsertEndChild(rootElement);
  if (root == nullptr)
    return false;

  // This is a position in the list, not a profile id, which is why Load has to check it against
  // the number of profiles.
  XmlHelpers::SetInt(root, "lastloaded", static_cast<int>(m_currentProfile));
  XmlHelpers::SetBoolean(root, "useloginscreen", m_usingLoginScreen);
  XmlHelpers::SetInt(root, "autologin", m_autoLoginProfile);
  XmlHelpers::SetInt(root, "nextIdProfile", m_nextProfileId);
  for (const CProfile& profile : m_profiles)
    profile.Save(root);

  return XFILE::CAtomicFileWriter::WriteXmlFile(file, document, ProfilesFileMode,
                                                XFILE::CAtomicFileWriter::ExistingMode::Replace);
}

void CProfilesManager::Clear()
{
  CScopedLock lock(m_critical);
  m_usingLoginScreen = false;
  m_profileLoadedForLogin = false;
  m_settingsFailed = false;
  m_lastUsedProfile = 0;
  m_nextProfileId = 0;
  // Must come before the list is emptied: the profile path is built from the master's folder, and
  // without entry 0 GetMasterProfile would log an error and yield an empty folder.
  SetCurrentProfileId(0);
  m_profiles.clear();
}

void CProfilesManager::OnSettingsLoaded()
{
  CSettings& settings = CSettings::Get();
  std::string path = settings.GetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH);
  // The literal "set default" and an empty value both mean that no folder was chosen yet. The
  // default is written back to the setting, so later readers see a real path.
  if (path == "set default" || path.empty())
  {
    path = PlaylistsDefault;
    settings.SetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH, path);
  }
  XFILE::CDirectory::Create(path);
  for (const char* kind : {"music", "video", "mixed"})
    XFILE::CDirectory::Create(PathUtils::AddFileToFolder(path, kind));

  // A profile's own file may hold older copies of the master's two lock
  // settings; they follow the master at start-up as after a switch.
  if (m_currentProfile != 0)
    LoadMasterLockSettings();
}

void CProfilesManager::OnSettingsSaved() const
{
  Save();
}

void CProfilesManager::OnSettingsCleared()
{
  Clear();
}

// A check made ahead of a switch, without changing any profile. It writes to reason only when it
// returns false.
bool CProfilesManager::CanLoadSettings(size_t index, std::string& reason) const
{
  std::string folder;
  {
    // The lock covers just the look-up and ends with this block, so a slow disk below does not
    // hold up other users of the manager.
    CScopedLock lock(m_critical);
    if (index >= m_profiles.size())
    {
      reason = "There is no such profile";
      return false;
    }
    folder = index == 0 ? GetUserDataFolder()
                        : PathUtils::AddFileToFolder(GetUserDataFolder(),
                                                     m_profiles[index].getDirectory());
  }
  const std::filesystem::path local = CSpecialPaths::TranslatePath(folder);
  // Only local folders are looked at; the load itself decides on others.
  if (local.string().find("://") != std::string::npos)
    return true;
  // With an error_code the file system calls return false for a missing or unreadable path instead
  // of throwing.
  std::error_code error;
  const std::filesystem::path file = local / "guisettings.xml";
  // The first test that applies names the reason. A folder without write access still passes if it
  // has a readable guisettings.xml, as the settings can be read; without that file there is
  // nothing to read and no place to write.
  if (!std::filesystem::is_directory(local, error))
    reason = "The profile's folder is missing";
  else if (std::filesystem::is_directory(file, error))
    reason = "The profile's settings file is a folder";
  else if (access(local.c_str(), W_OK) != 0 &&
           (!std::filesystem::is_regular_file(file, error) || access(file.c_str(), R_OK) != 0))
    reason = "The profile's settings can be neither read nor written";
  else
    return true;
  return false;
}

bool CProfilesManager::LoadProfile(size_t index)
{
  CScopedLock lock(m_critical);
  if (index >= m_profiles.size())
    return false;
  // Asking for the current profile succeeds at once and reloads nothing; m_profileLoadedForLogin
  // keeps its value as well.
  if (index == m_currentProfile)
    return true;

  // Skipped when the master was loaded only for the login screen or the last settings load failed.
  // It has to run before Unload and the change of index, while the profile being left is still the
  // current one.
  if (!m_profileLoadedForLogin && !m_settingsFailed)
  {
    if (auto skin = CSkinSettings::GetInstance().CurrentSkin())
      skin->SaveSettings();
  }

  CSettings& settings = CSettings::Get();
  settings.Unload();

  SetCurrentProfileId(index);
  m_profileLoadedForLogin = false;

  if (!settings.Load())
  {
    CLog::Log(LOGFATAL, "CProfilesManager: unable to load settings for profile \"%s\"",
              m_profiles.at(index).getName().c_str());
    // The new index stays current after a failure. The flag keeps the next switch from saving skin
    // settings on top of a load that did not work.
    m_settingsFailed = true;
    return false;
  }
  m_settingsFailed = false;
  settings.SetLoaded();

  // Comes before the databases are initialised, so that their folder exists by then.
  CreateProfileFolders();

  CDatabaseManager::GetInstance().Initialize();
  CButtonTranslator::GetInstance().Load();

  CInputManager::GetInstance().Mouse().SetEnabled(settings.GetBool("input.enablemouse"));
  if (auto* winSystem = CWinSystemWin32DX::GetCreatedInstance())
    winSystem->ShowOSMouse(false);

  if (CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance())
    info->ResetCache();

  // Runs after the profile's own settings are loaded, since it overrides two of them with the
  // master's values. The master needs no such step.
  if (index != 0)
    LoadMasterLockSettings();

  GetServices<ProfilesServices>()->clearPasswords();

  NotifyWindowsReset();

  CUtil::DeleteDirectoryCache();
  XFILE::CDirectoryCache::GetInstance().Clear();
  return true;
}

// Applies the master's retry limit and start-up lock to the current settings. If the master's file
// cannot be read, it returns early and the profile's own two values stay in force.
void CProfilesManager::LoadMasterLockSettings()
{
  const std::string file = PathUtils::AddFileToFolder(GetMasterProfile().getDirectory(),
                                                      "guisettings.xml");
  XFILE::CAtomicFileWriter::WaitForCommits(file);
  // The master's whole settings file is read only when it changed since the
  // last switch: of it, only its master-lock values are taken.
  const std::string local = CSpecialPaths::TranslatePath(file);
  std::error_code error;
  const auto stamp = std::filesystem::last_write_time(local, error);
  const auto size = error ? 0 : std::filesystem::file_size(local, error);
  // The kept section is reused only if path, time stamp and size all match and a section was
  // stored. A file whose stamp or size cannot be read is loaded again on each call.
  if (error || local != m_masterLockFile || stamp != m_masterLockStamp ||
      size != m_masterLockSize || m_masterLockSettings == nullptr)
  {
    // Dropped before reading, so a failed read leaves no old values behind and the next call tries
    // again.
    m_masterLockSettings.reset();
    CVRINTinyXML document;
    if (!document.LoadFile(file) || document.RootElement() == nullptr)
      return;
    // InsertEndChild copies the section, so the small tree outlives the document. The root keeps
    // its name, and a file without a masterlock section leaves just an empty root.
    auto kept = std::make_unique<TiXmlElement>(document.RootElement()->ValueStr());
    if (const TiXmlElement* section = document.RootElement()->FirstChildElement("masterlock"))
      kept->InsertEndChild(*section);
    m_masterLockSettings = std::move(kept);
    // After an error the stamp and size mean nothing; an empty name matches no real path and
    // forces a new read next time.
    m_masterLockFile = error ? "" : local;
    m_masterLockStamp = stamp;
    m_masterLockSize = size;
  }
  CSettings& settings = CSettings::Get();
  // Done on a reuse as well, because the switch has just replaced both values with those of the
  // new profile.
  settings.LoadSetting(m_masterLockSettings.get(), CSettings::SETTING_MASTERLOCK_MAXRETRIES);
  settings.LoadSetting(m_masterLockSettings.get(), CSettings::SETTING_MASTERLOCK_STARTUPLOCK);
}

void CProfilesManager::NotifyWindowsReset()
{
  CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgResetFolders);
  // A synchronous send from another thread while the manager's lock is held
  // would wait for the GUI thread, which may itself wait for this lock.
  if (IsGuiThread())
    CGUIWindowManager::GetInstance().SendMessage(message);
  else
    CGUIWindowManager::GetInstance().SendThreadMessage(message);
}

void CProfilesManager::LoadMasterProfileForLogin()
{
  CScopedLock lock(m_critical);
  // Noted before the switch, so the login screen can still tell who was last in.
  m_lastUsedProfile = m_currentProfile;
  if (m_currentProfile != 0)
  {
    // The flag is set after this call because LoadProfile clears it.
    LoadProfile(0);
    m_profileLoadedForLogin = true;
  }
}

// Joins a profile's folder to the master's, or returns an empty string if the result could leave
// the master's folder or be that folder itself. "profiles/kids" is accepted; "profiles/../..",
// "/tmp" and "./" are not.
std::string CProfilesManager::ConfinedProfileFolder(const std::string& masterFolder,
                                                    const std::string& directory)
{
  // Refuses absolute paths, addresses with a protocol and any colon, which also covers drive
  // letters.
  if (directory.empty() || directory.front() == '/' || directory.front() == '\\' ||
      directory.find("://") != std::string::npos || directory.find(':') != std::string::npos)
    return "";
  bool hasName = false;
  size_t start = 0;
  // Walks the parts between slashes of either kind. For "a/b" the parts are "a" and "b", and start
  // then becomes 4, past the size of 3. A trailing slash only adds an empty part.
  while (start <= directory.size())
  {
    size_t end = directory.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = directory.size();
    const std::string part = directory.substr(start, end - start);
    // Compares the whole part, so a name such as "a..b" is allowed.
    if (part == "..")
      return "";
    if (!part.empty() && part != ".")
      hasName = true;
    start = end + 1;
  }
  // A path made of dots and slashes alone means the master's own folder, which DeleteProfile would
  // then remove with everything in it.
  if (!hasName)
    return "";
  return PathUtils::AddFileToFolder(masterFolder, directory);
}

bool CProfilesManager::DeleteProfile(size_t index)
{
  CScopedLock lock(m_critical);
  // Points into m_profiles and is invalid once the entry is erased, so the directory is copied out
  // before that.
  const CProfile* profile = GetProfile(index);
  if (profile == nullptr)
    return false;
  // Without the dialog nobody can confirm, so nothing is deleted.
  if (CGUIWindowManager::GetInstance().GetWindow(WindowDialogYesNo) == nullptr)
    return false;

  const std::string line = TextUtils::Format(Localized(13201).c_str(), profile->getName().c_str());
  bool cancelled = false;
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant{13200}, CVariant{line}, CVariant{""}, CVariant{""},
                                        cancelled))
    return false;

  if (static_cast<int>(index) == m_autoLoginProfile)
    m_autoLoginProfile = 0;

  const std::string directory = profile->getDirectory();
  m_profiles.erase(m_profiles.begin() + static_cast<std::ptrdiff_t>(index));

  // The index is compared after the erase but still refers to the old positions. If the current
  // profile was deleted, the master takes over; if an earlier one was, the current index drops by
  // one, for example from 3 to 2 when entry 1 goes.
  if (index == m_currentProfile)
  {
    LoadProfile(0);
    CSettings::Get().Save();
  }
  else if (index < m_currentProfile)
  {
    // The current profile moved down with the list.
    SetCurrentProfileId(m_currentProfile - 1);
  }

  const std::string folder = ConfinedProfileFolder(GetMasterProfile().getDirectory(), directory);
  // Only the folder is kept in this case; the profile is already off the list and the save below
  // makes that permanent.
  if (folder.empty())
  {
    CLog::Log(LOGERROR,
              "CProfilesManager: the folder \"%s\" of a deleted profile lies outside "
              "the profiles and is kept",
              directory.c_str());
  }
  else
  {
    std::string path = folder;
    PathUtils::AddSlashAtEnd(path);
    auto item = std::make_shared<CFileItem>(path, true);
    item->SetLabel(folder);
    item->Select(true);
    CFileUtils::DeleteItem(item);
  }
  return Save();
}

void CProfilesManager::CreateProfileFolders()
{
  CScopedLock lock(m_critical);
  // A local folder that is there already needs no trip through the file
  // system's protocols; a switch runs this every time.
  const auto create = [](const std::string& folder) {
    const std::string local = CSpecialPaths::TranslatePath(folder);
    std::error_code error;
    if (local.find("://") == std::string::npos && std::filesystem::is_directory(local, error))
      return;
    XFILE::CDirectory::Create(folder);
  };
  // Parents come before their children: Database before CDDB, then Thumbnails before Video, and
  // Video before Bookmarks.
  create(GetDatabaseFolder());
  create(GetCDDBFolder());
  create(GetLibraryFolder());
  const std::string thumbnails = GetThumbnailsFolder();
  create(thumbnails);
  create(GetVideoThumbFolder());
  create(GetBookmarksThumbFolder());
  // Makes the sixteen subfolders "0" to "f" inside the thumbnails folder.
  for (unsigned long hex = 0; hex < 16; ++hex)
    create(PathUtils::AddFileToFolder(thumbnails, TextUtils::Format("%lx", hex)));
  // These two always belong to the current profile, even when it shares the master's databases and
  // thumbnails through FolderFor.
  create("special://profile/addon_data");
  create("special://profile/keymaps");
}

// The reference stays usable after the lock is released only as long as the list does not change;
// adding or deleting a profile can invalidate it.
const CProfile& CProfilesManager::GetMasterProfile() const
{
  CScopedLock lock(m_critical);
  if (!m_profiles.empty())
    return m_profiles[0];
  CLog::Log(LOGERROR, "%s: master profile doesn't exist", "CProfilesManager::GetMasterProfile");
  return EmptyProfile();
}

const CProfile& CProfilesManager::GetCurrentProfile() const
{
  CScopedLock lock(m_critical);
  if (m_currentProfile < m_profiles.size())
    return m_profiles[m_currentProfile];
  CLog::Log(LOGERROR,
            "CProfilesManager: current profile index (%u) is outside of the valid "
            "range (%zu)",
            static_cast<unsigned>(m_currentProfile), m_profiles.size());
  return EmptyProfile();
}

// Returns a pointer into the list, or null past its end. Hold m_critical for as long as it is
// used, since AddProfile and DeleteProfile can move the entries.
const CProfile* CProfilesManager::GetProfile(size_t index) const
{
  CScopedLock lock(m_critical);
  return index < m_profiles.size() ? &m_profiles[index] : nullptr;
}

CProfile* CProfilesManager::GetProfile(size_t index)
{
  CScopedLock lock(m_critical);
  return index < m_profiles.size() ? &m_profiles[index] : nullptr;
}

size_t CProfilesManager::GetNumberOfProfiles() const
{
  CScopedLock lock(m_critical);
  return m_profiles.size();
}

// Ignores letter case. If two profiles share a name the first one wins, and -1 means none was
// found.
int CProfilesManager::GetProfileIndex(const std::string& name) const
{
  CScopedLock lock(m_critical);
  for (size_t i = 0; i < m_profiles.size(); ++i)
  {
    if (TextUtils::EqualsNoCase(m_profiles[i].getName(), name))
      return static_cast<int>(i);
  }
  return -1;
}

// Leaves name untouched when the index is out of range.
bool CProfilesManager::GetProfileName(size_t index, std::string& name) const
{
  CScopedLock lock(m_critical);
  const CProfile* profile = GetProfile(index);
  if (profile == nullptr)
    return false;
  name = profile->getName();
  return true;
}

void CProfilesManager::AddProfile(const CProfile& profile)
{
  CScopedLock lock(m_critical);
  // Keeps the counter above each id added: with the counter at 2, a profile with id 5 moves it to
  // 6, while one with id 1 leaves it alone.
  if (profile.getId() >= m_nextProfileId)
    m_nextProfileId = profile.getId() + 1;
  m_profiles.push_back(profile);
}

// Changes the date in memory only; the caller has to save it.
void CProfilesManager::UpdateCurrentProfileDate()
{
  CScopedLock lock(m_critical);
  if (m_currentProfile < m_profiles.size())
    m_profiles[m_currentProfile].setDate();
}

void CProfilesManager::DateStartWithoutLogin()
{
  CScopedLock lock(m_critical);
  UpdateCurrentProfileDate();
  // The existence test comes first, so a start without a profiles.xml does not create one here.
  if (XFILE::CFile::Exists(ProfilesFile) && !Save())
    CLog::Log(LOGWARNING, "CProfilesManager: the profile's start could not be dated in the file");
}

// The locks pass through CProfile::SetLocks, which makes mode and code agree. False can also mean
// that only the save failed, in which case the new locks already apply in memory.
bool CProfilesManager::SetProfileLocks(size_t index, const CProfile::CLock& locks)
{
  CScopedLock lock(m_critical);
  CProfile* profile = GetProfile(index);
  if (profile == nullptr)
    return false;
  profile->SetLocks(locks);
  return Save();
}

size_t CProfilesManager::GetCurrentProfileIndex() const
{
  CScopedLock lock(m_critical);
  return m_currentProfile;
}

size_t CProfilesManager::GetLastUsedProfileIndex() const
{
  CScopedLock lock(m_critical);
  return m_lastUsedProfile;
}

int CProfilesManager::GetNextProfileId() const
{
  CScopedLock lock(m_critical);
  return m_nextProfileId;
}

bool CProfilesManager::UsingLoginScreen() const
{
  CScopedLock lock(m_critical);
  return m_usingLoginScreen;
}

// Takes effect in memory and reaches the file with the next Save.
void CProfilesManager::ToggleLoginScreen()
{
  CScopedLock lock(m_critical);
  m_usingLoginScreen = !m_usingLoginScreen;
}

int CProfilesManager::GetAutoLoginProfileId() const
{
  CScopedLock lock(m_critical);
  return m_autoLoginProfile;
}

// The index is stored unchecked; Load resets it to -1 if it does not fit the list it reads.
void CProfilesManager::SetAutoLoginProfileId(int index)
{
  CScopedLock lock(m_critical);
  m_autoLoginProfile = index;
}

bool CProfilesManager::IsProfileLoadedForLogin() const
{
  CScopedLock lock(m_critical);
  return m_profileLoadedForLogin;
}

std::string CProfilesManager::GetUserDataFolder() const
{
  return GetMasterProfile().getDirectory();
}

std::string CProfilesManager::GetProfileUserDataFolder() const
{
  CScopedLock lock(m_critical);
  // The master's directory is already the full base path; joining it to itself would double it.
  // Another profile's directory is relative: "profiles/kids" ends up below the master's folder.
  if (m_currentProfile == 0)
    return GetUserDataFolder();
  return PathUtils::AddFileToFolder(GetUserDataFolder(), GetCurrentProfile().getDirectory());
}

std::string CProfilesManager::FolderFor(const std::string& name) const
{
  CScopedLock lock(m_critical);
  // A profile without databases of its own shares the master's, along with the thumbnails and
  // library folders that are built here too.
  const std::string base = GetCurrentProfile().hasDatabases() ? GetProfileUserDataFolder()
                                                              : GetUserDataFolder();
  return PathUtils::AddFileToFolder(base, name);
}

std::string CProfilesManager::GetDatabaseFolder() const
{
  return FolderFor("Database");
}

std::string CProfilesManager::GetCDDBFolder() const
{
  return PathUtils::AddFileToFolder(GetDatabaseFolder(), "CDDB");
}

std::string CProfilesManager::GetThumbnailsFolder() const
{
  return FolderFor("Thumbnails");
}

std::string CProfilesManager::GetVideoThumbFolder() const
{
  return PathUtils::AddFileToFolder(GetThumbnailsFolder(), "Video");
}

std::string CProfilesManager::GetBookmarksThumbFolder() const
{
  return PathUtils::AddFileToFolder(GetVideoThumbFolder(), "Bookmarks");
}

std::string CProfilesManager::GetLibraryFolder() const
{
  return FolderFor("library");
}

// Follows the current index, so a switch must set that index before the settings are loaded or
// saved.
std::string CProfilesManager::GetSettingsFile() const
{
  CScopedLock lock(m_critical);
  return m_currentProfile != 0 ? "special://profile/guisettings.xml"
                               : "special://masterprofile/guisettings.xml";
}

std::string CProfilesManager::GetUserDataItem(const std::string& item) const
{
  const std::string path = "special://profile/" + item;
  const bool isFolder = !item.empty() && item.back() == '/';
  if ((isFolder && !XFILE::CDirectory::Exists(path)) || !XFILE::CFile::Exists(path))
    return "special://masterprofile/" + item;
  return path;
}

void CProfilesManager::SetCurrentProfileId(size_t index)
{
  CScopedLock lock(m_critical);
  // Set before the path is built, because GetProfileUserDataFolder reads it. The index is not
  // checked here: callers must pass one that fits the list, or 0.
  m_currentProfile = index;
  CSpecialPaths::SetProfilePath(GetProfileUserDataFolder());
}
