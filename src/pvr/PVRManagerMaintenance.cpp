// The manager's maintenance side: the skins' view through the GUI info, the
// update jobs the system's wake-up asks for, the wake-up command and whether
// the back-ends let the machine power down, and the recording margins.
#include "addons/repository/AddonInstaller.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogProgress.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "jobs/Job.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "pvr/PVRDatabase.h"
#include "pvr/PVRGUIInfo.h"
#include "pvr/PVRGUIServices.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimers.h"
#include "settings/Settings.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>

// RunShell hands this to posix_spawn, so the user's command runs with the environment of this
// process.
extern char** environ;

namespace PVR
{

namespace
{

// Shorthand for the message ids used below; those with placeholders are run through
// TextUtils::Format by the caller.
std::string Localized(int id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

// timegm reads the broken-down fields as UTC, where mktime would apply the machine's time zone and
// shift every comparison and wake-up by the offset. The argument must therefore be UTC already:
// 1970-01-02 00:00 gives 86400.
int64_t UnixSeconds(const CDateTime& utc)
{
  tm fields{};
  utc.GetAsTm(fields);
  return static_cast<int64_t>(timegm(&fields));
}

// Runs the user's command line through the shell; its exit code, or -1
// when it could not be started (errno then says why).
int RunShell(const std::string& text)
{
  // The argument vector of posix_spawn holds pointers to non-const char, so the shell path, the
  // flag and the command are local writable copies. They live until the call returns, which is as
  // long as the spawn needs them.
  char shell[] = "/bin/sh";
  char flag[] = "-c";
  std::string line = text;
  char* argv[] = {shell, flag, line.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, shell, nullptr, nullptr, argv, environ);
  // posix_spawn returns its error number instead of setting errno. It is stored there so that
  // SetWakeupCommand can log the reason after seeing -1.
  if (spawned != 0)
  {
    errno = spawned;
    return -1;
  }
  int status = 0;
  // Blocks until the command has ended, which also reaps the child so that no zombie stays behind.
  // A signal arriving during the wait gives EINTR and only repeats it; another error ends it.
  while (waitpid(pid, &status, 0) < 0)
  {
    if (errno != EINTR)
      return -1;
  }
  // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string CPVRManager::DueText(const CDateTime& when, const CDateTime& now)
{
  // A moment already past (a recording whose lead has begun) is due now,
  // not billions of minutes away.
  const int64_t seconds = UnixSeconds(when) - UnixSeconds(now);
  // The division drops the odd seconds: 119 seconds give 1 and so the "in a moment" text, 120 give
  // 2 and "in 2 minutes". Zero and negative differences become 0, which also keeps the cast to
  // unsigned below from wrapping.
  const int64_t minutes = seconds > 0 ? seconds / 60 : 0;
  return minutes > 1 ? TextUtils::Format(Localized(19694).c_str(), static_cast<unsigned>(minutes))
                     : Localized(19695);
}

// ---- the skins' view ----

std::shared_ptr<CPVRGUIInfo> CPVRManager::GUIInfo() const
{
  // The lock covers just the copying of the pointer. The caller's copy then keeps the object alive
  // without it, even if the manager drops its own.
  CScopedLock lock(m_critSection);
  return m_guiInfo;
}

bool CPVRManager::TextInfo(int info, std::string& text) const
{
  // Neither the manager's state nor its locks are consulted here; the board alone decides the
  // answer, so a skin drawing a frame does not wait for a manager that is loading or stopping.
  // BoolInfo and IntInfo work the same way.
  return m_guiInfoBoard.TextInfo(info, text);
}

bool CPVRManager::BoolInfo(int info) const
{
  return m_guiInfoBoard.BoolInfo(info);
}

int CPVRManager::IntInfo(int info) const
{
  return m_guiInfoBoard.IntInfo(info);
}

int CPVRManager::GetStartTime() const
{
  // One atomic load into a local: the test and the call see the same object, and it outlives the
  // call even if the manager stops in between. Reading the member twice could find it null the
  // second time. The other readers of m_startedGuiInfo below follow the same pattern.
  const std::shared_ptr<CPVRGUIInfo> guiInfo = m_startedGuiInfo.load();
  return guiInfo != nullptr ? guiInfo->GetStartTime() : 0;
}

int CPVRManager::GetTotalTime() const
{
  const std::shared_ptr<CPVRGUIInfo> guiInfo = m_startedGuiInfo.load();
  return guiInfo != nullptr ? guiInfo->GetDuration() : 0;
}

void CPVRManager::ShowInfoOverlay(int timeoutSeconds)
{
  if (const std::shared_ptr<CPVRGUIInfo> guiInfo = m_startedGuiInfo.load())
    guiInfo->ShowInfoOverlay(timeoutSeconds);
}

std::string CPVRManager::PlayingTvGroupName() const
{
  const std::shared_ptr<CPVRGUIInfo> guiInfo = m_startedGuiInfo.load();
  return guiInfo != nullptr ? guiInfo->PlayingTvGroupName() : std::string();
}

void CPVRManager::ClearPlayingGuideEntry()
{
  if (const std::shared_ptr<CPVRGUIInfo> guiInfo = m_startedGuiInfo.load())
    guiInfo->ClearPlayingBroadcast();
}

// ---- update jobs ----

namespace
{

// The channels (channelsOnly) or the groups and their members, fetched again.
class CPVRChannelGroupsUpdateJob : public CJob
{
public:
  explicit CPVRChannelGroupsUpdateJob(bool channelsOnly) : m_channelsOnly(channelsOnly) {}
  const char* GetType() const override
  {
    // The flag is part of the type, because at most one job of a type may wait. With a shared
    // name, a waiting channels update would swallow a groups update.
    return m_channelsOnly ? "pvr-update-channels" : "pvr-update-channelgroups";
  }
  bool DoWork() override
  {
    CPVRManager& manager = CPVRManager::GetInstance();
    // The groups are looked up when the job runs, not when it is queued, since the model may have
    // been taken down or replaced meanwhile. The shared reference keeps them alive until the work
    // is done.
    const auto groups = manager.ChannelGroupsRef();
    if (groups == nullptr || !groups->Update(m_channelsOnly))
      return false;
    // A channel a back-end added after the guides were made gets its own,
    // which the guide's next pass fills; before that the first making of
    // the guides takes it along.
    if (manager.GuidesCreated())
    {
      groups->Get(false)->CreateGuidesForChannels();
      groups->Get(true)->CreateGuidesForChannels();
    }
    return true;
  }

private:
  bool m_channelsOnly;
};

} // namespace

void CPVRManager::QueueChannelsUpdate()
{
  // The manager takes the job over, so it is not deleted here.
  QueueJob(new CPVRChannelGroupsUpdateJob(true));
}

void CPVRManager::QueueGroupsUpdate()
{
  QueueJob(new CPVRChannelGroupsUpdateJob(false));
}

bool CPVRManager::HasQueuedJob(const std::string& type) const
{
  // IsStarted takes the state lock inside this one, which is the permitted order: jobs lock first,
  // state lock last.
  CScopedLock lock(m_critSectionJobs);
  for (const CJob* job : m_pendingUpdates)
  {
    // Asked again for each job, so a manager that stops during the search answers false even if a
    // matching job still waits.
    if (!IsStarted())
      return false;
    const char* pending = job->GetType();
    // The null test comes first because comparing a std::string with a null char pointer is
    // undefined.
    if (pending != nullptr && type == pending)
      return true;
  }
  return false;
}

void CPVRManager::Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string&,
                           const std::string& message, const CVariant&)
{
  // The flag is a bit mask, hence the test with & rather than equality. The message is compared
  // exactly, so other system announcements pass by without effect.
  if (!IsStarted() || (flag & ANNOUNCEMENT::System) == 0 || message != "OnWake")
    return;
  QueueIconSearch();
  // This call acts at once on the announcing thread, while its neighbours only queue jobs for the
  // manager thread. Waking twice in a row does not pile up work, since a type that is already
  // waiting is not queued again.
  ContinueLastChannel();
  QueueGroupsUpdate();
  QueueChannelsUpdate();
  QueueRecordingsUpdate();
  QueueCreateGuidesJob();
  QueueTimersUpdate();
}

// ---- power ----

bool CPVRManager::SetWakeupCommand()
{
  // True only when the command ran and exited with 0. Switched off, no command, no timers or
  // nothing to wake up for all give false without running or logging anything. The call lasts as
  // long as the user's command does.
  const char* function = "PVR::CPVRManager::SetWakeupCommand";
  CSettings& settings = CSettings::Get();
  if (!settings.GetBool(CSettings::SETTING_PVRPOWERMANAGEMENT_ENABLED))
    return false;
  const std::string command = settings.GetString(
      CSettings::SETTING_PVRPOWERMANAGEMENT_SETWAKEUPCMD);
  const std::shared_ptr<CPVRTimers> timers = TimersRef();
  if (command.empty() || timers == nullptr)
    return false;
  const CDateTime wakeup = timers->NextWakeupTime();
  if (!wakeup.IsValid())
    return false;
  const std::string text = WakeupCommandLine(command, wakeup);
  const int code = RunShell(text);
  if (code == 0)
    return true;
  const int error = code < 0 ? errno : code;
  CLog::Log(LOGERROR, "%s - failed to execute wakeup command '%s': %s (%d)", function, text.c_str(),
            std::strerror(error), code);
  return false;
}

std::string CPVRManager::WakeupCommandLine(const std::string& command, const CDateTime& wakeup)
{
  // Only the number is added to the user's command, never a back-end's text.
  const long seconds = static_cast<int32_t>(UnixSeconds(wakeup));
  // For example the command "wake" and 1970-01-02 00:00 UTC give "wake 86400". The command stands
  // unquoted, so it may carry arguments of its own.
  return TextUtils::Format("%s %ld", command.c_str(), seconds);
}

bool CPVRManager::NextEventWithinIdleTime() const
{
  const std::shared_ptr<CPVRTimers> timers = TimersRef();
  if (timers == nullptr)
    return false;
  const CDateTime next = timers->NextWakeupTime();
  // Nothing to wake up for is never due.
  if (!next.IsValid())
    return false;
  // The setting counts minutes and the comparison below seconds; widening before the
  // multiplication keeps the product from overflowing an int.
  const int64_t idle = static_cast<int64_t>(CSettings::Get().GetInt(
                           CSettings::SETTING_PVRPOWERMANAGEMENT_BACKENDIDLETIME)) *
                       60;
  // With 15 minutes set the limit is 900: an event 900 seconds away counts, one 901 away does not.
  // An event already past gives a negative difference and counts too.
  return UnixSeconds(next) - UnixSeconds(CDateTime::GetCurrentUTCDateTime()) <= idle;
}

// Follows the item's timer tag to its client and from there to the host of the back-end. Whatever
// is missing on the way makes the event not local, so it does not hold up a power-down.
bool CPVRManager::IsLocalBackendEvent(const CFileItem& item) const
{
  if (!item.HasPVRTimerInfoTag())
    return false;
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  if (clients == nullptr)
    return false;
  const std::string host = clients->BackendHostOf(item.GetPVRTimerInfoTag()->ClientId());
  const auto network = NETWORK::GetNetwork();
  return !host.empty() && network != nullptr && network->IsLocalHost(host);
}

// Running recordings are looked at before coming events, so a recording in progress is the cause
// named to the user. With false, cause holds the timer, or null for the daily wake-up; with true
// it is left as the caller passed it.
bool CPVRManager::LocalBackendsIdle(std::shared_ptr<CPVRTimerInfoTag>& cause) const
{
  const std::shared_ptr<CPVRTimers> timers = TimersRef();
  if (timers == nullptr)
    return true;
  for (const std::shared_ptr<CFileItem>& item : timers->RecordingTimerItems())
  {
    if (IsLocalBackendEvent(*item))
    {
      cause = item->GetPVRTimerInfoTag();
      return false;
    }
  }
  if (NextEventWithinIdleTime())
  {
    const std::shared_ptr<CFileItem> item = timers->NextActiveTimerItem();
    if (item == nullptr)
    {
      // The next event is the daily wake-up.
      cause.reset();
      return false;
    }
    // A timer of a back-end on another machine falls through to true, since that one records
    // without this computer.
    if (IsLocalBackendEvent(*item))
    {
      cause = item->GetPVRTimerInfoTag();
      return false;
    }
  }
  return true;
}

bool CPVRManager::MayPowerDown(bool askUser, bool quitting)
{
  // Outside the started state no timers are consulted and nothing holds the machine up.
  if (!IsStarted())
    return true;
  std::shared_ptr<CPVRTimerInfoTag> cause;
  if (LocalBackendsIdle(cause))
    return true;
  if (!askUser)
    return false;

  CSettings& settings = CSettings::Get();
  const CDateTime now = CDateTime::GetCurrentUTCDateTime();
  std::string text;
  // Three questions are possible: a recording in progress, a timer due soon, or the daily wake-up
  // when there is no cause. Each has a second wording for quitting.
  if (cause != nullptr && cause->IsRecording())
  {
    text = TextUtils::Format(Localized(quitting ? 19701 : 19691).c_str(), cause->Title().c_str(),
                             cause->LinkedChannelName().c_str());
  }
  else if (cause != nullptr)
  {
    const int lead = static_cast<int>(cause->MarginStart()) -
                     settings.GetInt(CSettings::SETTING_PVRPOWERMANAGEMENT_PREWAKEUP);
    CDateTimeSpan span;
    span.SetDateTimeSpan(0, 0, lead, 0);
    const std::string due = DueText(cause->StartUtc() - span, now);
    text = TextUtils::Format(Localized(quitting ? 19702 : 19692).c_str(), cause->Title().c_str(),
                             cause->LinkedChannelName().c_str(), due.c_str());
  }
  else
  {
    // The setting is a clock time without a date: the moment due is the
    // one the timers worked out from it.
    const std::shared_ptr<CPVRTimers> timers = TimersRef();
    // The manager may have stopped since the check above, leaving no timers. The present moment
    // then stands in, which DueText words as "in a moment".
    const CDateTime daily = timers != nullptr ? timers->NextWakeupTime() : now;
    text = TextUtils::Format(Localized(quitting ? 19703 : 19693).c_str(),
                             DueText(daily, now).c_str());
  }
  // Only an explicit yes lets the power-down go on; whatever else the dialog returns refuses it.
  return MIVO::MESSAGING::HELPERS::ShowYesNoDialogText(CVariant(quitting ? 19700 : 19685),
                                                       CVariant(text), CVariant(222),
                                                       CVariant(quitting ? 13009 : 19696), 10000) ==
         MIVO::MESSAGING::HELPERS::DialogResponse::YES;
}

bool CPVRManager::ChannelScanRunning() const
{
  // Asks for the clients only while started, so a model that is still loading or being taken down
  // reports no scan.
  const std::shared_ptr<CPVRClients> clients = IsStarted() ? ClientsRef() : nullptr;
  return clients != nullptr && clients->ChannelScanRunning();
}

void CPVRManager::FillMarginTimeChoices(std::vector<std::pair<std::string, int>>& list)
{
  // Emptied first, so filling the same list again does not double the choices.
  list.clear();
  for (const int minutes : {0, 1, 3, 5, 10, 15, 20, 30, 60, 90, 120, 180})
    list.emplace_back(TextUtils::Format(Localized(14044).c_str(), minutes), minutes);
}

// ---- database reset ----

void CPVRManager::ResetDatabase(bool epgOnly)
{
  const char* function = "PVR::CPVRManager::ResetDatabase";
  CLog::Log(LOGNOTICE, "PVRManager - %s - clearing the PVR database", function);
  // The guide stops before its store is emptied further down, so that no update writes into it
  // meanwhile.
  EPG::CEpgContainer::GetInstance().Stop();

  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(
      WindowDialogProgress);
  // The dialog may be missing; the reset then runs all the same, just without showing progress.
  const auto progress = [dialog](int percent) {
    if (dialog == nullptr)
      return;
    dialog->SetPercentage(percent);
    dialog->Progress();
  };
  if (dialog != nullptr)
  {
    dialog->SetHeading(CVariant(313));
    dialog->SetLine(0, CVariant(19187));
    dialog->SetLine(1, CVariant(""));
    dialog->SetLine(2, CVariant(""));
    dialog->Open("");
    dialog->Progress();
  }

  // Nothing of the stores may be in use: a playing channel or recording is
  // stopped first.
  if (const std::shared_ptr<CPVRClients> clients = ClientsRef();
      clients != nullptr && clients->IsPlaying())
  {
    CLog::Log(LOGNOTICE, "PVRManager - %s - stopping playback", function);
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgMaskPlaylistPlayer + 0x0D);
  }
  progress(10);

  // Done before Stop, while the model's database may still be there. The pointer lives only inside
  // this if, so no extra reference is carried into Stop.
  if (const std::shared_ptr<CPVRDatabase> database = Database())
    database->ResetGuideIds();
  Stop();
  progress(20);

  // Asked for again because Stop may have released the database. When there is none, a new one is
  // made, so the stores can be emptied even if live TV was never started.
  std::shared_ptr<CPVRDatabase> database = Database();
  if (database == nullptr)
    database = std::make_shared<CPVRDatabase>();
  if (database->Open())
  {
    EPG::CEpgContainer::GetInstance().Reset();
    progress(30);
    if (!epgOnly)
    {
      // Groups go before channels because group members refer to channels.
      database->DeleteChannelGroups();
      progress(50);
      database->DeleteChannels();
      progress(70);
      // The player settings of channels and recordings go with them.
      CVideoDatabase videos;
      if (videos.Open())
      {
        videos.EraseVideoSettings("pvr://channels/");
        videos.EraseVideoSettings("pvr://recordings/");
        videos.Close();
      }
      progress(80);
      progress(90);
    }
    // Closed before the restart below, which opens the database for itself.
    database->Close();
  }
  CLog::Log(LOGNOTICE, "PVRManager - %s - %s database cleared", function,
            epgOnly ? "EPG" : "PVR and EPG");

  // With live TV switched off the manager stays stopped. Otherwise the old model is dropped first,
  // so that Start loads from the emptied stores and not from channels still in memory.
  if (CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED))
  {
    CLog::Log(LOGNOTICE, "PVRManager - %s - restarting the PVRManager", function);
    Cleanup();
    Start(false);
  }
  progress(100);
  // There is no early return above, so a dialog that was opened is closed on every path, also when
  // the database could not be opened.
  if (dialog != nullptr)
    dialog->Close(false, 0, true, true);
}

bool CPVRManager::PVRWindowShown()
{
  // The live-TV windows and dialogs, closing ones not counted.
  static constexpr int windows[] = {10615, 10617, 10616, 10618, 10619, 10620, 10622, 10621, 10623,
                                    10624, 10606, 10610, 10605, 10602, 10611, 10607, 10603, 10604};
  const CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  return std::any_of(std::begin(windows), std::end(windows),
                     [&manager](int id) { return manager.IsWindowActive(id); });
}

bool CPVRManager::MayReplaceAddon(const std::string& addonId) const
{
  if (!IsStarted())
    return true;
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  if (clients == nullptr || !clients->KnowsClient(addonId))
    return true;
  // This is not tied to the one add-on: once the id is a known client, any live playback or
  // live-TV window holds its replacement back.
  return !PVRWindowShown() && !IsPlaying();
}

void CPVRManager::FlagOutdated(const std::string& addonId)
{
  if (!IsStarted() || CSettings::Get().GetInt(CSettings::SETTING_GENERAL_ADDONUPDATES) != 0)
    return;
  // The list is filled from whichever thread refused the update and read by UpgradeOutdatedAddons
  // on the manager thread, hence the lock.
  CScopedLock lock(m_critSection);
  m_outdatedAddons.push_back(addonId);
}

// True covers three outcomes: nothing was waiting, the upgrade was put off, or live TV is running
// again. False means only that the reload did not succeed.
bool CPVRManager::UpgradeOutdatedAddons()
{
  const char* function = "PVR::CPVRManager::UpgradeOutdatedAddons";
  std::vector<std::string> outdated;
  {
    CScopedLock lock(m_critSection);
    if (m_outdatedAddons.empty())
      return true;
    // All or nothing: a single add-on still in use postpones the whole batch, since the restart
    // takes down every client. The list stays as it is for the next pass.
    for (const std::string& id : m_outdatedAddons)
      if (!MayReplaceAddon(id))
        return true;
    // The copy lets the installs below run without the manager lock, and it outlasts the teardown
    // of the manager's own data.
    outdated = m_outdatedAddons;
  }
  // A Start or Stop running now owns the manager: try again on a later
  // pass rather than restart under its feet.
  std::unique_lock<std::recursive_mutex> startStop(m_startStop, std::try_to_lock);
  // Trying instead of waiting also matters because a Stop holding this lock may itself be waiting
  // for the manager thread, which is the one running here.
  if (!startStop.owns_lock())
    return true;
  CLog::Log(LOGINFO, "PVR - upgrading outdated add-ons");
  // Leaving the started state comes first, so that callers asking IsStarted turn away before the
  // model goes. Then its users are stopped, namely the guide, the GUI info and the clients'
  // thread, and only after them is the model cleaned up.
  SetState(PVRManagerState::Interrupted);
  EPG::CEpgContainer::GetInstance().Stop();
  StopGUIInfo();
  StopClientsThread();
  Cleanup();

  // The clients are gone, so each install is free to replace its add-on.
  for (const std::string& id : outdated)
  {
    CLog::Log(LOGINFO, "PVR - updating add-on '%s'", id.c_str());
    // A failed install is only logged. The others still get their turn and live TV comes back in
    // any case.
    if (!CAddonInstaller::GetInstance().InstallLatest(id, false, false))
      CLog::Log(LOGERROR, "PVR - %s - could not update add-on '%s'", function, id.c_str());
  }

  CLog::Log(LOGINFO, "PVRManager - %s - restarting the PVR manager", function);
  {
    // Reset, new state and database change under one hold of the lock, so no other holder sees
    // them half done.
    CScopedLock lock(m_critSection);
    ResetState();
    SetState(PVRManagerState::Starting);
    if (m_database == nullptr)
      m_database = std::make_shared<CPVRDatabase>();
    m_database->Open();
  }
  // May take long, as it repeats after each failed load. It gives up only when the manager leaves
  // the starting state, and then Started must not be set.
  if (!LoadRetrying(function))
    return false;
  // Started is announced only once the model is loaded. The observers and the guide follow because
  // both work on the loaded channels and clients.
  SetState(PVRManagerState::Started);
  GetServices<PVRGUIServices>()->attachObservers();
  EPG::CEpgContainer::GetInstance().Start(true);
  CLog::Log(LOGDEBUG, "PVRManager - %s - restarted", function);
  return true;
}

} // namespace PVR
