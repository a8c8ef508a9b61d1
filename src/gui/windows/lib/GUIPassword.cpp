/*
 * Decides whether the person at the screen, or a client, may pass a lock: the master lock, a
 * profile, a media source, a settings level or a window. Profile 0 holds the master lock, and
 * while it has none most other checks let everyone through. Screen prompts go through
 * VerifyPassword, whose three results the callers turn into retry counts, messages and stored
 * codes. Wrong codes are also counted per profile in m_tries under m_triesLock, which links the
 * screen's entries with the clients' tries in TryClientCode. Master users are let through without
 * a prompt in the master, profile and source checks.
 */
#include "gui/windows/lib/GUIPassword.h"

#include "application/lib/MessengerServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/util/Util.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "items/FileItem.h"
#include "items/MediaSource.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <algorithm>

CGUIPassword g_passwordManager;

namespace
{

const char* const SourceTypes[] = {"programs", "music", "video", "pictures", "files"};

std::string Localized(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

int MaxRetries()
{
  // 0 stands for no limit, and is also the answer until the settings are initialized.
  return CSettings::HasBeenInitialized() ? CSettings::Get().GetInt("masterlock.maxretries") : 0;
}

struct Profile
{
  ProfileLocks locks;
  std::string lastLogin;
  bool exists = false;
};

Profile GetProfile(int index)
{
  Profile profile;
  profile.exists = GetServices<GUIPasswordServices>()->getProfile(index, profile.locks,
                                                                  profile.lastLogin);
  return profile;
}

int CurrentProfileIndex()
{
  return GetServices<GUIPasswordServices>()->getCurrentProfileIndex();
}

// A correct code entered against an older stored form is kept in the
// current one.
void StoreProfileCode(int index, Profile profile, const std::string& code)
{
  // Writes only when the check handed back a different form of the code, so an ordinary unlock
  // does not touch the profile.
  if (!profile.exists || code == profile.locks.lockCode)
    return;
  profile.locks.lockCode = code;
  if (!GetServices<GUIPasswordServices>()->setProfileLocks(index, profile.locks))
    CLog::Log(LOGWARNING, "CGUIPassword: the code of profile %d could not be stored anew", index);
}

void ShowOK(const std::string& heading, const std::string& line1, const std::string& line2)
{
  GetServices<GUIPasswordServices>()->showOK(heading, line1, line2);
}

bool IsSettingsSubWindow(int id)
{
  // Relies on the window ids between these two being consecutive; an id added inside the range
  // becomes a settings window for the checks below.
  return id >= WindowScreenCalibration && id <= WindowSettingsMyPvr;
}

void SaveSources()
{
  CMediaSourceSettings& sources = CMediaSourceSettings::Get();
  if (!sources.Save(CMediaSourceSettings::GetSourcesFile()))
    CLog::Log(LOGERROR, "CGUIPassword: the sources file could not be saved");
}

void NotifySourcesChanged()
{
  CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateSources);
  CGUIWindowManager::GetInstance().SendThreadMessage(message);
}
} // namespace

// Returns 0 for a right code, 1 for a wrong one and -1 when no code was checked, as after a closed
// dialog. The code is passed by reference because a dialog may hand it back in another stored
// form; callers compare it with the old one and save the difference.
int CGUIPassword::VerifyPassword(int lockMode, std::string& code, const std::string& heading)
{
  if (lockMode < LockModeNumeric || lockMode > LockModeText)
    return 0;
  // Nothing to check against: opening it would let any entry through.
  if (code.empty())
  {
    CLog::Log(LOGWARNING, "CGUIPassword: a lock without a code stays closed");
    return -1;
  }
  const auto services = GetServices<GUIPasswordServices>();
  if (lockMode == LockModeNumeric)
    return services->verifyNumericPassword(code, heading);
  if (lockMode == LockModeGamepad)
    return services->verifyGamepadPassword(code, heading);
  // The keyboard's own value for a missing password is folded into -1, so callers have three
  // results to handle.
  const int result = CKeyboardDialogs::ShowAndVerifyPassword(code, heading, 0);
  return result == CKeyboardDialogs::PasswordNotSet ? -1 : result;
}

int CGUIPassword::MasterLockMode() const
{
  return GetProfile(0).locks.lockMode;
}

bool CGUIPassword::IsMasterLockUnlocked(bool prompt)
{
  bool cancelled = false;
  return IsMasterLockUnlocked(prompt, cancelled);
}

bool CGUIPassword::IsMasterLockUnlocked(bool prompt, bool& cancelled)
{
  cancelled = false;
  // -1 means not yet set; the limit is read on first use, when the settings are available.
  if (iMasterLockRetriesLeft == -1)
    iMasterLockRetriesLeft = MaxRetries();

  const Profile master = GetProfile(0);
  // Once the master code was given, the application thread is not asked again until EndSitting.
  // Calls from other threads go on to the checks below.
  const int mode = master.locks.lockMode;
  // The sitting is the screen's: a client's call that prompts still asks.
  if (m_masterCodeGiven && mode > LockModeNone &&
      GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread())
    return true;
  // Without a prompt the answer is simply no; neither the retry counter nor a dialog is touched.
  if (mode > LockModeNone && !bMasterUser && !prompt)
    return false;
  if (bMasterUser || mode == LockModeNone)
    return true;
  // 0 retries means no limit, as it does for sources.
  if (MaxRetries() != 0 && iMasterLockRetriesLeft == 0)
  {
    // With the counter at 0 this shows the locked-out message and leaves the counter there; no
    // code is asked for.
    UpdateMasterLockRetries(false);
    return false;
  }

  std::string code = master.locks.lockCode;
  const int result = VerifyPassword(mode, code, Localized(20075));
  // A closed dialog is no try, so only a right or a wrong code reaches the count shared with the
  // clients.
  if (result != -1)
    ScreenCodeEntered(0, result == 0);
  if (result == 1)
  {
    UpdateMasterLockRetries(false);
    // Here cancelled is set after a wrong code as well as after a closed dialog, so it does not
    // tell the two apart. In CheckLock it stands for -1 alone.
    cancelled = true;
    return false;
  }
  if (result == -1)
  {
    cancelled = true;
    return false;
  }
  // A right code does three things: it is stored again if its form changed, it refills the retries
  // and it opens the sitting.
  StoreProfileCode(0, master, code);
  iMasterLockRetriesLeft = MaxRetries();
  m_masterCodeGiven = true;
  return true;
}

void CGUIPassword::EndSitting()
{
  // The next prompting call on the application thread asks for the master code again, unless a
  // master user is active.
  m_masterCodeGiven = false;
}

void CGUIPassword::UpdateMasterLockRetries(bool reset)
{
  const int maxRetries = MaxRetries();
  if (reset)
  {
    iMasterLockRetriesLeft = maxRetries;
    return;
  }
  // With a limit of 3, the first wrong code leaves 2 and the second leaves 1, each with the number
  // shown; the third sets 0 and shows the locked-out message instead. Without a limit the counter
  // stays as it is and the message carries no number.
  if (maxRetries > 0)
  {
    if (iMasterLockRetriesLeft <= 1)
    {
      iMasterLockRetriesLeft = 0;
      ShowOK(Localized(12345), Localized(12346), "");
      return;
    }
    --iMasterLockRetriesLeft;
  }
  const std::string left = maxRetries > 0 && iMasterLockRetriesLeft > 0
                               ? TextUtils::Format("%d %s", iMasterLockRetriesLeft,
                                                   Localized(12343).c_str())
                               : std::string();
  ShowOK(Localized(20075), Localized(12345), left);
}

bool CGUIPassword::IsProfileLockUnlocked(int profile)
{
  bool cancelled = false;
  return IsProfileLockUnlocked(profile, cancelled, true);
}

bool CGUIPassword::IsProfileLockUnlocked(int profile, bool& cancelled, bool prompt)
{
  cancelled = false;
  if (bMasterUser)
    return true;
  // -1 means the current profile. Profile 0 is the master lock itself and takes that path, with
  // its sitting and its retry counter.
  const int index = profile == -1 ? CurrentProfileIndex() : profile;
  if (index == 0)
    return IsMasterLockUnlocked(prompt, cancelled);

  const Profile wanted = GetProfile(index);
  if (!wanted.exists)
    return false;
  // Without a prompt only a profile that has no lock counts as open.
  if (!prompt)
    return wanted.locks.lockMode == LockModeNone;

  const Profile master = GetProfile(0);
  // A profile with no login so far, where it or the master has no lock, first gets its settings
  // dialog and then counts as open.
  if (wanted.lastLogin.empty() &&
      (master.locks.lockMode == LockModeNone || wanted.locks.lockMode == LockModeNone))
  {
    GetServices<GUIPasswordServices>()->showProfileSettings(index);
    return true;
  }
  if (master.locks.lockMode == LockModeNone)
    return true;

  std::string updated;
  const bool unlocked = CheckLock(wanted.locks.lockMode, wanted.locks.lockCode, 20095, cancelled,
                                  &updated);
  // A wrong code is counted, a closed dialog is not; cancelled is what separates them when
  // unlocked is false.
  if (unlocked || !cancelled)
    ScreenCodeEntered(index, unlocked);
  if (unlocked && !updated.empty())
    StoreProfileCode(index, wanted, updated);
  return unlocked;
}

bool CGUIPassword::CheckLock(int lockMode, const std::string& code, int headingId)
{
  bool cancelled = false;
  return CheckLock(lockMode, code, headingId, cancelled);
}

bool CGUIPassword::CheckLock(int lockMode, const std::string& code, int headingId, bool& cancelled,
                             std::string* updatedCode)
{
  cancelled = false;
  if (updatedCode != nullptr)
    updatedCode->clear();
  // A code of "-" counts as no lock, whatever the mode says.
  if (lockMode == LockModeNone || code == "-")
    return true;
  if (bMasterUser || GetProfile(0).locks.lockMode == LockModeNone)
    return true;

  // Worked on as a copy, so that a code changed by the check can be told from the stored one and
  // handed out through updatedCode.
  std::string current = code;
  const int result = VerifyPassword(lockMode, current, Localized(static_cast<uint32_t>(headingId)));
  if (result == -1)
    cancelled = true;
  if (result == 0 && current != code && updatedCode != nullptr)
    *updatedCode = current;
  return result == 0;
}

// Asks again until the item is open, the dialog is closed or the tries are used up. Each result is
// kept both on the item and on the source of the same type and label, since the loop reads the
// item while the sources file is written from the sources.
bool CGUIPassword::IsItemUnlocked(CFileItem* item, const std::string& type)
{
  if (GetProfile(0).locks.lockMode == LockModeNone)
    return true;

  CMediaSourceSettings& sources = CMediaSourceSettings::Get();
  const std::string name = item->GetLabel();
  while (item->GetLockState() > CMediaSource::LockStateOpen)
  {
    const int maxRetries = MaxRetries();
    int result = 0;
    if (!bMasterUser)
    {
      // With a limit of 3, three wrong codes raise the count to 3 and the fourth round ends here
      // without asking. With a limit of 0 this test is skipped.
      if (maxRetries != 0 && item->GetBadPasswordCount() >= maxRetries)
      {
        ShowOK(Localized(12345), Localized(12346), "");
        return false;
      }
      std::string code = item->GetLockCode();
      result = VerifyPassword(item->GetLockMode(), code,
                              Localized(item->m_bIsFolder ? 12325 : 12348));
      if (result == 0 && code != item->GetLockCode())
      {
        // The new form is saved by the SaveSources call of the branch below, so it needs no save
        // of its own.
        item->SetLockCode(code);
        sources.UpdateSource(type, name, "lockcode", code);
      }
    }

    if (result == 0)
    {
      item->SetBadPasswordCount(0);
      // Ends the loop: the state is no longer above LockStateOpen, so the next test fails and the
      // method returns true.
      item->SetLockState(CMediaSource::LockStateOpen);
      LockSource(type, name, false);
      sources.UpdateSource(type, name, "badpwdcount", "0");
      SaveSources();
      continue;
    }
    if (result == 1)
    {
      if (maxRetries != 0)
        item->SetBadPasswordCount(item->GetBadPasswordCount() + 1);
      sources.UpdateSource(type, name, "badpwdcount",
                           TextUtils::Format("%i", item->GetBadPasswordCount()));
      // Saved after each wrong code rather than at the end, so the count is on file before the
      // next prompt.
      SaveSources();
      continue;
    }
    return false;
  }
  return true;
}

bool CGUIPassword::LockSource(const std::string& type, const std::string& name, bool lock)
{
  bool changed = false;
  if (MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type))
  {
    const auto found = std::find_if(sources->begin(), sources->end(),
                                    [&name](const CMediaSource& s) { return s.name == name; });
    // A source whose state is below LockStateOpen is left alone, and the method then returns
    // false. The windows are notified in either case.
    if (found != sources->end() && found->hasLock >= CMediaSource::LockStateOpen)
    {
      found->hasLock = lock ? CMediaSource::LockStateLocked : CMediaSource::LockStateOpen;
      changed = true;
    }
  }
  NotifySourcesChanged();
  return changed;
}

void CGUIPassword::LockSources(bool lock)
{
  for (const char* type : SourceTypes)
  {
    MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type);
    if (sources == nullptr)
      continue;
    for (CMediaSource& source : *sources)
    {
      // Sources without a lock mode keep their state; otherwise locking all would close sources
      // that have no code to open them with.
      if (source.lockMode != LockModeNone)
        source.hasLock = lock ? CMediaSource::LockStateLocked : CMediaSource::LockStateOpen;
    }
  }
  NotifySourcesChanged();
}

bool CGUIPassword::IsDatabasePathUnlocked(const std::string& path,
                                          std::vector<CMediaSource>& sources)
{
  if (GetProfile(0).locks.lockMode == LockModeNone)
    return true;
  bool isSourceName = false;
  const int index = CUtil::GetMatchingSource(path, sources, isSourceName);
  // A path that matches no source gives -1 and counts as locked. That test has to come first, as
  // it guards the index.
  return index > -1 && sources[index].hasLock < CMediaSource::LockStateLocked;
}

// The profile's settingsLevel is one above the first locked level: 0 locks nothing, 1 locks every
// level, and 3 locks levels 2 and up. With 3, a request for level 1 passes at once and one for
// level 2 goes on to the master lock.
bool CGUIPassword::CheckSettingLevelLock(int level, bool enforce)
{
  const auto services = GetServices<GUIPasswordServices>();
  const int locked = GetProfile(CurrentProfileIndex()).locks.settingsLevel;
  if (locked == 0)
    return true;
  const int shown = services->getSettingLevel();
  const int active = CGUIWindowManager::GetInstance().GetActiveWindow();
  // Someone already in the settings with a locked level showing is not asked again on each move
  // between settings windows.
  if (shown >= locked - 1 && (active == WindowSettings || IsSettingsSubWindow(active)))
    return true;
  if (locked == 1)
    return IsMasterLockUnlocked(true);
  if (level < locked - 1)
    return true;
  if (enforce)
    return IsMasterLockUnlocked(true);
  // Not enforced means no prompt: the shown level is lowered to the highest free one instead, so a
  // settingsLevel of 3 gives level 1. The value 1 has returned above, so the result is not
  // negative, and 3 is its upper bound.
  if (!IsMasterLockUnlocked(false))
    services->setSettingLevel(std::min(locked - 2, 3));
  return true;
}

bool CGUIPassword::CheckMenuLock(int windowId)
{
  const int active = CGUIWindowManager::GetInstance().GetActiveWindow();
  const ProfileLocks locks = GetProfile(CurrentProfileIndex()).locks;
  const auto ask = [this](bool locked) { return !locked || IsMasterLockUnlocked(true); };

  // Moving between settings windows is free. Entering one from elsewhere is judged as opening the
  // main settings window, so a direct jump meets the same lock.
  if (IsSettingsSubWindow(windowId) || windowId == WindowSkinSettings)
  {
    const bool fromSettings = active == WindowSettings || IsSettingsSubWindow(active) ||
                              active == WindowSkinSettings;
    if (fromSettings)
      return true;
    windowId = WindowSettings;
  }

  switch (windowId)
  {
    case WindowSettings:
      // As enforce is false, only a settingsLevel of 1 can refuse the window; higher ones open it
      // with the shown level lowered.
      return CheckSettingLevelLock(GetServices<GUIPasswordServices>()->getSettingLevel(), false);
    case WindowPrograms:
      return ask(locks.programs);
    case WindowPictures:
      return ask(locks.pictures);
    case WindowFileManager:
      return ask(locks.files);
    // Whoever opens them and from wherever; only a move within the same
    // library's windows asks nothing more.
    case WindowVideoFiles:
    case WindowVideoLibrary:
      return active == WindowVideoLibrary || active == WindowVideoFiles || ask(locks.video);
    case WindowMusicFiles:
    case WindowMusicLibrary:
      return active == WindowMusicLibrary || active == WindowMusicFiles || ask(locks.music);
    case WindowProfiles:
      return IsMasterLockUnlocked(true);
    case WindowAddonBrowser:
      return ask(locks.addonManager);
    default:
      return true;
  }
}

bool CGUIPassword::CheckStartUpLock()
{
  if (iMasterLockRetriesLeft == -1)
    iMasterLockRetriesLeft = MaxRetries();
  // At least one try is offered, even when the counter stands at 0.
  if (iMasterLockRetriesLeft == 0)
    iMasterLockRetriesLeft = 1;

  const Profile master = GetProfile(0);
  if (master.locks.lockMode == LockModeNone)
  {
    iMasterLockRetriesLeft = MaxRetries();
    return true;
  }

  std::string code = master.locks.lockCode;
  const int attempts = iMasterLockRetriesLeft;
  // A closed dialog uses up a try here, though it is not counted as a wrong code. With 3 attempts
  // the messages after each failure give 2, 1 and 0 left.
  for (int i = 1; i <= attempts; ++i)
  {
    const int result = VerifyPassword(master.locks.lockMode, code, Localized(20075));
    if (result != -1)
      ScreenCodeEntered(0, result == 0);
    if (result == 0)
    {
      StoreProfileCode(0, master, code);
      iMasterLockRetriesLeft = MaxRetries();
      return true;
    }
    ShowOK(Localized(12360), Localized(12367),
           TextUtils::Format("%i %s", attempts - i, Localized(12343).c_str()));
  }
  CLog::Log(LOGWARNING, "CGUIPassword: the start-up lock was not opened");
  return false;
}

bool CGUIPassword::EditMasterLock(bool details)
{
  const auto services = GetServices<GUIPasswordServices>();
  Profile master = GetProfile(0);
  if (!master.exists)
    return false;
  // Only someone who knows the master code may change or remove it.
  if (!IsMasterLockUnlocked(true))
    return false;
  // The dialog edits a copy, so a cancelled dialog leaves the stored locks untouched. While no
  // master lock is set, the check above passes at once, which is how a first one can be made.
  ProfileLocks edited = master.locks;
  if (!services->showLockSettings(edited, Localized(12360), true, details))
    return false;
  return services->setProfileLocks(0, edited);
}

void CGUIPassword::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  if (setting->GetId() == CSettings::SETTING_MASTERLOCK_LOCKCODE)
    EditMasterLock(true);
}

// Checks one client's code, with matches doing the comparison. One try runs at a time for all
// profiles together, and each wrong code makes the next try for that profile wait longer. The
// calling thread is blocked for that wait.
CGUIPassword::ClientCode CGUIPassword::TryClientCode(int profile,
                                                     const std::function<bool()>& matches)
{
  std::unique_lock<std::mutex> lock(m_triesLock);
  if (m_stopping)
    return ClientCode::Stopping;
  // Tries side by side would each wait their turn's time at once.
  if (m_clientTrying)
    return ClientCode::Busy;
  const int maxRetries = MaxRetries();
  // The count includes wrong codes typed at the screen, so both sources together reach the limit.
  if (maxRetries > 0 && m_tries[profile].wrong >= maxRetries)
    return ClientCode::LockedOut;

  // Set before the wait because wait_for releases the lock, and a second client coming in then
  // must find the flag and get Busy.
  m_clientTrying = true;
  // No wait for the first try, then one step more for each wrong client code: after 2 of them the
  // next try waits 2 steps. Screen mistakes do not lengthen it.
  const auto wait = clientWaitStep * m_tries[profile].wrongFromClients;
  // The predicate ends the wait early when StopClientTries is called, and sends a chance wake-up
  // back to waiting.
  m_triesWake.wait_for(lock, wait, [this] { return m_stopping; });
  if (m_stopping)
  {
    m_clientTrying = false;
    return ClientCode::Stopping;
  }
  // The check (a salted hash) takes its time without the lock.
  lock.unlock();
  const bool right = matches();
  lock.lock();
  m_clientTrying = false;

  // Looked up only now, after the lock is held again: ScreenCodeEntered may have erased the entry
  // during the check, and a reference taken earlier would then dangle.
  CodeTries& tries = m_tries[profile];
  if (right)
  {
    tries = CodeTries();
    return ClientCode::Opened;
  }
  ++tries.wrong;
  ++tries.wrongFromClients;
  CLog::Log(LOGWARNING, "CGUIPassword: a client gave a wrong code for profile %d (%d wrong)",
            profile, tries.wrong);
  return ClientCode::Wrong;
}

void CGUIPassword::ScreenCodeEntered(int profile, bool right)
{
  std::lock_guard<std::mutex> lock(m_triesLock);
  if (!right)
  {
    // Only the total goes up, which brings the clients' lock-out nearer but leaves
    // wrongFromClients, and so their wait, unchanged.
    ++m_tries[profile].wrong;
    return;
  }
  // The master code opens every lock, so it lifts every lock-out.
  if (profile == 0)
    m_tries.clear();
  else
    m_tries.erase(profile);
}

void CGUIPassword::StopClientTries()
{
  {
    std::lock_guard<std::mutex> lock(m_triesLock);
    // Set under the lock, so a waiting try cannot test the flag, miss the change and then sleep
    // through the notification. Later tries return Stopping at once.
    m_stopping = true;
  }
  m_triesWake.notify_all();
}
