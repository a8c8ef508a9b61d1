/*
 * Runs the life of live TV: the manager thread loads clients, channel groups, timers and
 * recordings, then loops over queued jobs until a stop, a failed job or the loss of the last
 * client. Start makes a fresh model and begins that thread; Stop ends the threads before it
 * releases the model. The threads learn of a stop from the state, which has its own lock and is
 * changed before they are waited for. The start/stop lock is taken before the manager lock, which
 * is given up during such waits. Parts of the model can be null, so users take a reference and
 * check it.
 */
#include "pvr/PVRManager.h"

#include "addons/AddonMgr.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "application/lib/MessengerServices.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "pvr/PVRDatabase.h"
#include "pvr/PVRGUIInfo.h"
#include "pvr/PVRGUIServices.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/recordings/PVRRecordings.h"
#include "pvr/timers/PVRTimers.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace PVR
{

namespace
{

// Set at the end of the constructor and cleared in the destructor, so that Existing can answer
// without making the manager.
std::atomic<CPVRManager*> g_existing{nullptr};

// A failed load is tried again after a pause that doubles up to a minute;
// the user hears of it once a few have failed.
constexpr unsigned int FirstRetryPauseMs = 1000;
// The pauses run 1000, 2000, 4000, 8000, 16000 and 32000 ms; the next doubling, 64000, is cut to
// 60000 and stays there.
constexpr unsigned int LastRetryPauseMs = 60000;
constexpr int FailuresBeforeNotice = 3;

// Decides how a wait is done: the main thread waits in short slices and pumps messages between
// them, while other threads simply block.
bool OnApplicationThread()
{
  return GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread();
}

// The main thread, waiting on the PVR threads, carries out the messages
// they may be waiting for (a dialog to open) so they can see the stop.
void PumpMessages()
{
  MIVO::MESSAGING::CAppMessenger& messenger = MIVO::MESSAGING::CAppMessenger::Get();
  messenger.ProcessWindowMessages();
  messenger.ProcessMessages();
}

// Brings an asynchronous Start back in on a job worker, this time as the blocking call.
class CPVRManagerStartJob : public CJob
{
public:
  bool DoWork() override
  {
    CPVRManager::GetInstance().Start(false);
    return true;
  }
};

class CPVRSearchMissingChannelIconsJob : public CJob
{
public:
  const char* GetType() const override { return "pvr-search-missing-channel-icons"; }
  bool DoWork() override
  {
    // The reference keeps the groups alive through the search even if the model is released
    // meanwhile; null means there is no model now.
    const auto groups = CPVRManager::GetInstance().ChannelGroupsRef();
    if (groups != nullptr)
      groups->SearchMissingChannelIcons();
    return true;
  }
};

std::string Localized(int id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

} // namespace

CPVRManager& CPVRManager::GetInstance()
{
  // The add-on manager, which the clients detach from, must outlive it.
  ADDON::CAddonMgr::GetInstance();
  static CPVRManager manager;
  return manager;
}

// Null before the first GetInstance and again once the manager is destroyed; unlike GetInstance,
// it never creates one.
CPVRManager* CPVRManager::Existing()
{
  return g_existing.load();
}

void CPVRManager::AddToComponents(SettingsComponents& components)
{
  components.pvrManager = &GetInstance();
}

CPVRManager::CPVRManager() : CThread("PVRManager"), m_guiInfoBoard(CPVRGUIInfoBoard::Get())
{
  // Leaves the state at Stopped with an unloaded model in place, so the getters have objects to
  // return even before the first Start.
  ResetState();
  g_existing = this;
}

CPVRManager::~CPVRManager()
{
  Stop();
  g_existing = nullptr;
  // The list holds plain pointers that it owns, so what is still queued is deleted here without
  // being run.
  CScopedLock jobs(m_critSectionJobs);
  for (CJob* job : m_pendingUpdates)
    delete job;
  m_pendingUpdates.clear();
}

// ---- state ----

PVRManagerState CPVRManager::GetState() const
{
  CScopedLock lock(m_critSectionState);
  return m_managerState;
}

// The state is stored first, then the GUI info is offered to readers or withdrawn, and the
// observers are told last, with the state lock given up. Every state but Started withdraws the GUI
// info, so the board goes dead before StopGUIInfo ends its thread.
void CPVRManager::SetState(PVRManagerState state)
{
  {
    CScopedLock lock(m_critSectionState);
    m_managerState = state;
  }
  const std::shared_ptr<CPVRGUIInfo> guiInfo = state == PVRManagerState::Started ? GUIInfo()
                                                                                 : nullptr;
  m_startedGuiInfo.store(guiInfo);
  m_guiInfoBoard.SetLive(guiInfo != nullptr);
  // Sent for each change: two changes close together must not fold into
  // one notice, as the single changed mark would make them.
  if (!VrinCore::IsApplicationStopping())
    SendMessage(static_cast<ObservableMessage>(ObservableManagerState));
}

// While starting the answer is no; once started the clients decide; in the remaining states it is
// yes.
bool CPVRManager::RestartsOnAddonChange() const
{
  switch (GetState())
  {
    case PVRManagerState::Starting:
      return false;
    case PVRManagerState::Started:
    {
      const std::shared_ptr<CPVRClients> clients = ClientsRef();
      return clients != nullptr && clients->RestartsOnAddonChange();
    }
    default:
      return true;
  }
}

CPVRClients* CPVRManager::Clients() const
{
  CScopedLock lock(m_critSection);
  return m_addons.get();
}

CPVRChannelGroupsContainer* CPVRManager::ChannelGroups() const
{
  CScopedLock lock(m_critSection);
  return m_channelGroups.get();
}

// The reference keeps the clients alive after ReleaseModel has taken them out of the manager, so a
// caller can go on using them without the manager lock. The plain pointer from Clients gives no
// such hold.
std::shared_ptr<CPVRClients> CPVRManager::ClientsRef() const
{
  CScopedLock lock(m_critSection);
  return m_addons;
}

std::shared_ptr<CPVRChannelGroupsContainer> CPVRManager::ChannelGroupsRef() const
{
  CScopedLock lock(m_critSection);
  return m_channelGroups;
}

std::shared_ptr<CPVRDatabase> CPVRManager::Database() const
{
  CScopedLock lock(m_critSection);
  return m_database;
}

// ---- start and stop ----

void CPVRManager::Start(bool bAsync)
{
  // Only queues the work: the caller returns before anything has been stopped or started.
  if (bAsync)
  {
    CJobManager::GetInstance().AddJob(new CPVRManagerStartJob, nullptr, JobPriority::Low);
    return;
  }
  // LockStartStop returns with the lock held, and the guard adopts it so that it is released on
  // each way out. The lock is recursive because the Stop below takes it again on this thread.
  LockStartStop();
  std::lock_guard<std::recursive_mutex> startStop(m_startStop, std::adopt_lock);
  CScopedLock lock(m_critSection);
  Stop();
  // Read after the Stop, so a Start with the setting off still ends a running manager and leaves
  // it stopped.
  if (!CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED))
    return;
  // Its Cleanup sets the state to Stopped, so Starting can be set only after it.
  ResetState();
  SetState(PVRManagerState::Starting);
  if (m_database == nullptr)
    m_database = std::make_shared<CPVRDatabase>();
  // A failure here does not end the start: Load opens the database again on the manager's thread.
  m_database->Open();
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this);
  // The action listener of channel switching comes with live playback.
  StartThread();
}

// Returns with the start/stop lock held by the calling thread; the caller must adopt it. The main
// thread tries every 10 ms instead of blocking, because the holder may need a message carried out
// before it can finish.
void CPVRManager::LockStartStop()
{
  if (!OnApplicationThread())
  {
    m_startStop.lock();
    return;
  }
  // A starting worker may wait for the main thread meanwhile.
  while (!m_startStop.try_lock())
  {
    // The manager lock is given up for the round, since the holder of the start/stop lock may be
    // waiting for it.
    CScopedExit exit(m_critSection);
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// StopWorkerThreads leaves the state at Interrupted, so Starting is set again before the thread is
// created. Without that, LoadRetrying would find another state and Process would return at once.
bool CPVRManager::StartThread()
{
  StopWorkerThreads();
  CLog::Log(LOGNOTICE, "PVRManager - starting up");
  SetState(PVRManagerState::Starting);
  Create(false, 0);
  SetPriority(THREAD_PRIORITY_BELOW_NORMAL);
  return true;
}

// The callback waits up to the given number of milliseconds and tells whether the thread has
// ended. The main thread asks in slices of 20 ms with messages pumped in between; another thread
// asks once without a limit.
void CPVRManager::Join(const std::function<bool(unsigned)>& ended)
{
  const bool main = OnApplicationThread();
  // The thread may want the manager lock before it sees the stop.
  CScopedExit exit(m_critSection);
  while (!ended(main ? 20 : CEvent::Infinite))
    PumpMessages();
}

// The state changes before the event is set, so that a main loop woken from its wait already sees
// the stop.
void CPVRManager::StopWorkerThreads()
{
  SetState(PVRManagerState::Interrupted);
  m_triggerEvent.Set();
  // Called on the manager's own thread, this skips the wait, which could never end.
  if (CThread::GetCurrentThread() != static_cast<CThread*>(this))
  {
    StopThread(false);
    Join([this](unsigned ms) { return WaitForThreadExit(ms); });
  }
  // These come after the manager's thread has ended because Load, on that thread, is what starts
  // them; in the other order it could start one again behind the stop.
  StopGUIInfo();
  StopClientsThread();
}

void CPVRManager::StopGUIInfo()
{
  // The local reference keeps the GUI info alive while Join has given up the manager lock.
  const std::shared_ptr<CPVRGUIInfo> info = GUIInfo();
  if (info == nullptr)
    return;
  info->RequestStop();
  // Its steps take the manager lock, which the caller may hold.
  Join([&info](unsigned ms) { return info->WaitForStop(ms); });
  info->Stop();
}

void CPVRManager::StopClientsThread()
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  if (clients == nullptr)
    return;
  clients->RequestStop();
  Join([&clients](unsigned ms) { return clients->WaitForStop(ms); });
}

void CPVRManager::Stop()
{
  if (const PVRManagerState state = GetState();
      state == PVRManagerState::Stopping || state == PVRManagerState::Stopped)
    return;
  LockStartStop();
  std::lock_guard<std::recursive_mutex> startStop(m_startStop, std::adopt_lock);
  // Another thread may have finished a stop while this one waited for the start/stop lock, so the
  // state is read again.
  const PVRManagerState state = GetState();
  if (state == PVRManagerState::Stopping || state == PVRManagerState::Stopped)
    return;
  // The state goes from Stopping to Interrupted in StopWorkerThreads and to Stopped at the end of
  // Cleanup.
  SetState(PVRManagerState::Stopping);
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  // The guide's update pass reads the manager's channel groups, so it is stopped while they still
  // exist.
  EPG::CEpgContainer::GetInstance().Stop();
  CLog::Log(LOGNOTICE, "PVRManager - stopping");
  // Nothing plays live TV until live playback comes; then it is stopped
  // here first, with the manager lock given up while the player ends.
  StopWorkerThreads();
  SetWakeupCommand();
  // Runs the waiting stores on this thread while the database is still open. It also waits for a
  // store already under way on a job worker, since both take the queue's running lock.
  m_lastWatched.Flush();
  const std::shared_ptr<CPVRDatabase> database = Database();
  if (database != nullptr && database->IsOpen())
    database->Close();
  Cleanup();
}

// The state is set last, so Stopped is announced once the old model is gone.
void CPVRManager::Cleanup()
{
  ReleaseModel(true);
  HideProgressDialog();
  SetState(PVRManagerState::Stopped);
}

// With true, the database object and the text of the last failure go too, as for a stop or a fresh
// start. With false, as between retries, both stay: the database is opened again by the next Load,
// and StartFailure can still tell the reason during the pause.
void CPVRManager::ReleaseModel(bool database)
{
  std::shared_ptr<CPVRClients> clients;
  std::shared_ptr<CPVRChannelGroupsContainer> groups;
  std::shared_ptr<CPVRTimers> timers;
  std::shared_ptr<CPVRRecordings> recordings;
  std::shared_ptr<CPVRGUIInfo> guiInfo;
  {
    // The members are emptied in one locked step, so another thread finds either the whole model
    // or none of it.
    CScopedLock lock(m_critSection);
    guiInfo.swap(m_guiInfo);
    clients.swap(m_addons);
    groups.swap(m_channelGroups);
    timers.swap(m_timers);
    recordings.swap(m_recordings);
    if (database)
    {
      m_database.reset();
      m_loadFailure.clear();
    }
    m_outdatedAddons.clear();
    m_bEpgsCreated = false;
    m_triggerEvent.Set();
    // The jobs lock is taken inside the manager lock here; code that needs both must keep this
    // order or risk a deadlock.
    CScopedLock jobs(m_critSectionJobs);
    for (CJob* job : m_pendingUpdates)
      delete job;
    m_pendingUpdates.clear();
  }
  ResetPlayback();
  // Deleted outside the lock: the clients wait for their back-ends.
  guiInfo.reset();
  // Each reset drops just the manager's reference; an object still held by a running job or reader
  // lives until that is done. The GUI info, which reads from the others, goes first and the
  // clients go last.
  timers.reset();
  recordings.reset();
  groups.reset();
  clients.reset();
}

void CPVRManager::ResetState()
{
  CScopedLock lock(m_critSection);
  Cleanup();
  MakeModel();
}

void CPVRManager::MakeModel()
{
  CScopedLock lock(m_critSection);
  // With the application stopping the members stay null, which is one reason why users of the
  // model check for null.
  if (VrinCore::IsApplicationStopping())
    return;
  // Lets the clients ask whether the manager is still starting or running; the answer turns false
  // as soon as a stop sets Interrupted or Stopping.
  m_addons = std::make_shared<CPVRClients>([this] {
    const PVRManagerState state = GetState();
    return state == PVRManagerState::Starting || state == PVRManagerState::Started;
  });
  m_channelGroups = std::make_shared<CPVRChannelGroupsContainer>();
  m_timers = std::make_shared<CPVRTimers>();
  m_recordings = std::make_shared<CPVRRecordings>();
  m_guiInfo = std::make_shared<CPVRGUIInfo>(m_guiInfoBoard);
}

// ---- the thread ----

std::string CPVRManager::StartFailure() const
{
  CScopedLock lock(m_critSection);
  return m_loadFailure;
}

// Does one attempt, on the manager's thread, and returns true once everything is loaded and the
// GUI info runs. The failure text is set just for the database and the channel groups; a stop or a
// missing model returns false and leaves it as it was.
bool CPVRManager::Load(std::string& failure)
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  if (clients != nullptr)
    clients->Start();
  // Looks every 50 ms and has no time limit: the wait ends with the first client created or with a
  // change of state.
  while (GetState() == PVRManagerState::Starting && clients != nullptr &&
         !clients->AnyClientCreated())
    Sleep(50);
  if (GetState() != PVRManagerState::Starting || clients == nullptr || !clients->AnyClientCreated())
    return false;
  CLog::Log(LOGDEBUG, "PVRManager - %s - active clients found. continue to start",
            "PVR::CPVRManager::Load");

  // A store that could not be opened (locked, or not a database) may be
  // fine by the next attempt.
  const std::shared_ptr<CPVRDatabase> database = Database();
  if (database != nullptr && !database->IsOpen() && !database->Open())
  {
    // Made anew (or brought up to date) when its file went or failed.
    CDatabaseManager::GetInstance().UpdateDatabase(*database);
    database->Open();
  }
  // Reached after up to two attempts to open, one as the file stands and one after the database
  // manager has worked on it.
  if (database == nullptr || !database->IsOpen())
  {
    failure = Localized(19710);
    return false;
  }
  ShowProgressDialog(Localized(19236), 0);
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  if (groups == nullptr || !groups->Load())
  {
    failure = Localized(19711);
    HideProgressDialog();
    return false;
  }
  // The steps can be slow, so the state is checked between them. The progress dialog is left as it
  // is here, because the Stop that changed the state hides it in Cleanup.
  if (GetState() != PVRManagerState::Starting)
    return false;
  ShowProgressDialog(Localized(19237), 50);
  if (const std::shared_ptr<CPVRTimers> timers = TimersRef())
    timers->FetchFromClients();
  ShowProgressDialog(Localized(19238), 75);
  if (const std::shared_ptr<CPVRRecordings> recordings = RecordingsRef())
    recordings->Update();
  if (GetState() != PVRManagerState::Starting)
    return false;
  ShowProgressDialog(Localized(19239), 85);
  // Started last, since its passes read the clients, groups and timers loaded above.
  if (const std::shared_ptr<CPVRGUIInfo> info = GUIInfo())
    info->Start();
  HideProgressDialog();
  return true;
}

// Repeats Load until it succeeds or the state leaves Starting, and returns true only if the state
// is still Starting at the end. A stop that comes just after a successful Load therefore gives
// false too.
bool CPVRManager::LoadRetrying(const char* function)
{
  int failures = 0;
  unsigned int pause = FirstRetryPauseMs;
  std::string failure;
  while (!Load(failure) && GetState() == PVRManagerState::Starting)
  {
    CLog::Log(LOGERROR, "PVRManager - %s - failed to load PVR data, retrying", function);
    {
      CScopedLock lock(m_critSection);
      m_loadFailure = failure;
    }
    // Tested for equality, so the notice comes once per start: at the third failure, after pauses
    // of 1000 and 2000 ms.
    if (++failures == FailuresBeforeNotice)
    {
      CLog::Log(LOGERROR, "PVRManager - %s - live TV could not start: %s", function,
                failure.c_str());
      CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, Localized(19712), failure,
                                            10000);
    }
    // Load does not set the text on every failure, so an old reason must not carry over to the
    // next attempt.
    failure.clear();
    // Undoes what the failed Load may have started. Both threads must have ended before
    // ReleaseModel drops the objects they run on.
    StopGUIInfo();
    StopClientsThread();
    // The store is opened afresh: its file may have been replaced meanwhile.
    m_lastWatched.Flush();
    if (const std::shared_ptr<CPVRDatabase> database = Database();
        database != nullptr && database->IsOpen())
      database->Close();
    // A fresh model each time; a stop meanwhile ends the retries.
    ReleaseModel(false);
    // Checked before MakeModel, so that a stop finds the model already released and no new one is
    // made for it.
    if (GetState() != PVRManagerState::Starting)
      break;
    MakeModel();
    Sleep(pause);
    pause = std::min(pause * 2, LastRetryPauseMs);
  }
  const bool starting = GetState() == PVRManagerState::Starting;
  CScopedLock lock(m_critSection);
  m_loadFailure.clear();
  return starting;
}

// The thread's body: load, announce Started, then run the queued jobs in a loop. Ending the loop
// does not change the state, and the check after it relies on that to tell a stop from a loop that
// ended by itself.
void CPVRManager::Process()
{
  const char* function = "PVR::CPVRManager::Process";
  if (!LoadRetrying(function))
    return;

  // Comes before the guide starts, because QueueJob throws away what is queued in another state,
  // the guide's own job included.
  SetState(PVRManagerState::Started);
  // The windows observe the model only once it exists.
  GetServices<PVRGUIServices>()->attachObservers();
  CLog::Log(LOGDEBUG, "PVRManager - %s - entering main loop", function);
  // The guide's thread starts on a job worker once the model is there.
  EPG::CEpgContainer::GetInstance().Start(true);

  bool restart = false;
  while (!restart && GetState() == PVRManagerState::Started)
  {
    // Taken anew on each pass. With no client left the loop ends and a restart is asked for below.
    const std::shared_ptr<CPVRClients> clients = ClientsRef();
    if (clients == nullptr || !clients->AnyClientCreated())
      break;
    bool first = false;
    {
      // Read and cleared in one locked step, so the icon search and the return to the last channel
      // are not repeated on the next pass.
      CScopedLock lock(m_critSection);
      first = m_bFirstStart;
      m_bFirstStart = false;
    }
    if (first)
    {
      QueueIconSearch();
      ContinueLastChannel();
    }
    try
    {
      // An exception from a job also discards the jobs after it in the same batch: they belong to
      // a local list that is destroyed on the way out.
      RunQueuedJobs();
    }
    catch (...)
    {
      CLog::Log(LOGERROR,
                "PVRManager - %s - an error occured while trying to execute the last update job, "
                "trying to recover",
                function);
      restart = true;
    }
    if (!UpgradeOutdatedAddons())
    {
      CLog::Log(
          LOGERROR,
          "PVRManager - %s - could not load pvr data after upgrading. stopping the pvrmanager",
          function);
      continue;
    }
    // Up to a second, cut short when a job is queued or a stop sets the event. A stop whose event
    // was already reset by RunQueuedJobs is not missed, since its state was set first and is
    // tested here.
    if (!restart && GetState() == PVRManagerState::Started)
      m_triggerEvent.WaitMSec(1000);
  }
  // Still Started means that nobody asked for a stop: the clients are gone or a job failed.
  if (GetState() == PVRManagerState::Started)
  {
    CLog::Log(LOGNOTICE, "PVRManager - %s - no add-ons enabled anymore. restarting the pvrmanager",
              function);
    // The restart is posted instead of done here, because it has to stop and replace this very
    // thread.
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgPvrService, 1, -1);
  }
}

void CPVRManager::QueueIconSearch()
{
  QueueJob(new CPVRSearchMissingChannelIconsJob);
}

// Takes ownership of the job in every case: it is queued, or deleted when the manager is not
// started or a job of the same type already waits. Two calls of QueueTimersUpdate in a row thus
// leave one "pvr-update-timers" job. A job with an empty type is never merged.
void CPVRManager::QueueJob(CJob* job)
{
  CScopedLock lock(m_critSectionJobs);
  // Only the started manager's thread runs them.
  if (!IsStarted())
  {
    delete job;
    return;
  }
  const char* type = job->GetType();
  if (type != nullptr && *type != '\0')
  {
    // Jobs already running have left this list, so a request made during an update is queued and
    // runs after it.
    for (const CJob* pending : m_pendingUpdates)
    {
      if (std::strcmp(pending->GetType(), type) == 0)
      {
        delete job;
        return;
      }
    }
  }
  m_pendingUpdates.push_back(job);
  m_triggerEvent.Set();
}

// The batch is taken out under the jobs lock but run without it, so a job can queue another, which
// waits for the next pass.
void CPVRManager::RunQueuedJobs()
{
  std::vector<std::unique_ptr<CJob>> jobs;
  {
    CScopedLock lock(m_critSectionJobs);
    for (CJob* job : m_pendingUpdates)
      jobs.emplace_back(job);
    m_pendingUpdates.clear();
    // Reset under the lock that QueueJob holds when it sets the event: a job is either in this
    // batch or sets the event after the reset, so its wake-up is not lost.
    m_triggerEvent.Reset();
  }
  for (const std::unique_ptr<CJob>& job : jobs)
    job->DoWork();
}

// The first call gets a handle from the dialog and keeps it; later calls, such as those at 50, 75
// and 85 percent, update the same one. Without the dialog window nothing is shown and loading goes
// on.
void CPVRManager::ShowProgressDialog(const std::string& strText, int iProgress)
{
  CGUIDialogProgressBarHandle* handle = nullptr;
  {
    CScopedLock lock(m_critSection);
    handle = m_progressHandle;
  }
  if (handle == nullptr)
  {
    auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogExtendedProgressBar>(
        WindowDialogExtendedProgress);
    if (dialog == nullptr)
      return;
    // Opening waits for the main thread.
    {
      CScopedExit exit(m_critSection);
      handle = dialog->GetHandle(Localized(19235));
    }
    CScopedLock lock(m_critSection);
    m_progressHandle = handle;
  }
  handle->SetPercentage(static_cast<float>(iProgress));
  handle->SetText(strText);
}

void CPVRManager::HideProgressDialog()
{
  CScopedLock lock(m_critSection);
  if (m_progressHandle == nullptr)
    return;
  m_progressHandle->MarkFinished();
  // Forgotten once finished, so the next start asks the dialog for a new handle.
  m_progressHandle = nullptr;
}

// ---- the programme guide ----

namespace
{
class CPVREpgsCreateJob : public CJob
{
public:
  const char* GetType() const override { return "pvr-create-epgs"; }
  bool DoWork() override { return CPVRManager::GetInstance().CreateGuidesForChannels(); }
};
} // namespace

void CPVRManager::QueueCreateGuidesJob()
{
  // The guide may start after the manager stopped again; then nothing would
  // run the job.
  if (IsStarted())
    QueueJob(new CPVREpgsCreateJob);
}

// Does nothing once the guides are made. The second group is not tried when the first fails, and a
// failure leaves the flag false, so a later job goes through both again.
bool CPVRManager::CreateGuidesForChannels()
{
  std::shared_ptr<CPVRChannelGroupsContainer> groups;
  {
    CScopedLock lock(m_critSection);
    if (m_bEpgsCreated)
      return true;
    groups = m_channelGroups;
  }
  // Not under the manager lock: making a guide waits for a running update
  // pass, which reads the manager's groups.
  const bool result = groups != nullptr && groups->Get(true)->CreateGuidesForChannels() &&
                      groups->Get(false)->CreateGuidesForChannels();
  CScopedLock lock(m_critSection);
  m_bEpgsCreated = result;
  return result;
}

bool CPVRManager::GuidesCreated() const
{
  CScopedLock lock(m_critSection);
  return m_bEpgsCreated;
}

// ---- timers and recordings ----

namespace
{

// RunQueuedJobs ignores what a job returns, so a failed update is not repeated by the queue
// itself.
class CPVRTimersUpdateJob : public CJob
{
public:
  const char* GetType() const override { return "pvr-update-timers"; }
  bool DoWork() override
  {
    const auto timers = CPVRManager::GetInstance().TimersRef();
    return timers != nullptr && timers->Update();
  }
};

class CPVRRecordingsUpdateJob : public CJob
{
public:
  const char* GetType() const override { return "pvr-update-recordings"; }
  bool DoWork() override
  {
    if (const auto recordings = CPVRManager::GetInstance().RecordingsRef())
      recordings->Update();
    return true;
  }
};

} // namespace

CPVRTimers* CPVRManager::Timers() const
{
  CScopedLock lock(m_critSection);
  return m_timers.get();
}

CPVRRecordings* CPVRManager::Recordings() const
{
  CScopedLock lock(m_critSection);
  return m_recordings.get();
}

std::shared_ptr<CPVRTimers> CPVRManager::TimersRef() const
{
  CScopedLock lock(m_critSection);
  return m_timers;
}

std::shared_ptr<CPVRRecordings> CPVRManager::RecordingsRef() const
{
  CScopedLock lock(m_critSection);
  return m_recordings;
}

void CPVRManager::QueueTimersUpdate()
{
  // Saves making a job that would be refused; QueueJob checks again under its lock, since the
  // state can change in between.
  if (IsStarted())
    QueueJob(new CPVRTimersUpdateJob);
}

void CPVRManager::QueueRecordingsUpdate()
{
  if (IsStarted())
    QueueJob(new CPVRRecordingsUpdateJob);
}

// False when nothing plays, when there is no model, or when the channel's client has no timers.
bool CPVRManager::CanRecordOnPlayingChannel() const
{
  const std::shared_ptr<CPVRChannel> channel = GetCurrentChannel();
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  return channel != nullptr && clients != nullptr && clients->SupportsTimers(channel->ClientID());
}

bool CPVRManager::IsRecordingOnPlayingChannel() const
{
  const std::shared_ptr<CPVRChannel> channel = GetCurrentChannel();
  const std::shared_ptr<CPVRTimers> timers = TimersRef();
  return channel != nullptr && timers != nullptr && timers->IsRecordingOnChannel(*channel);
}

// Turning it on makes an instant timer; turning it off deletes the timers on the playing channel.
// The result tells whether that call worked, and the update is queued either way.
bool CPVRManager::SetRecordingOnPlayingChannel(bool on)
{
  const std::shared_ptr<CPVRChannel> channel = GetCurrentChannel();
  const std::shared_ptr<CPVRTimers> timers = TimersRef();
  if (channel == nullptr || timers == nullptr || !CanRecordOnPlayingChannel())
    return false;
  const bool done = on ? CPVRTimers::InstantTimer(channel) : timers->DeleteTimersOnChannel(channel);
  // The back-end reports the change with its next answer.
  QueueTimersUpdate();
  return done;
}

// ---- settings ----

void CPVRManager::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  if (setting->GetId() == CSettings::SETTING_PVRMANAGER_ENABLED)
  {
    // The new value is posted as 1 or 0; Process posts the same 1 when it wants a restart.
    const bool on = static_cast<const CSettingBool*>(setting)->GetValue();
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgPvrService, on ? 1 : 0,
                                                  -1);
  }
  // Asks just when the lock is being turned on and no PIN is stored yet; an existing PIN is kept.
  if (setting->GetId() == CSettings::SETTING_PVRPARENTAL_ENABLED &&
      static_cast<const CSettingBool*>(setting)->GetValue() &&
      CSettings::Get().GetString(CSettings::SETTING_PVRPARENTAL_PIN).empty())
    AskForNewParentalPin();
}

void CPVRManager::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  const std::string& id = setting->GetId();
  // Read once for all the branches: those that need the running model or its windows do nothing
  // when the manager is not started, while the reset below goes ahead in any state.
  const bool started = IsStarted();
  const auto openDialog = [](int window, const char* name) {
    auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialog>(window);
    if (dialog == nullptr)
    {
      CLog::Log(LOGWARNING, "PVRManager - %s - the %s dialog is missing",
                "PVR::CPVRManager::OnSettingAction", name);
      return;
    }
    dialog->Open("");
  };
  if (id == CSettings::SETTING_PVRMENU_SEARCHICONS)
  {
    if (started)
      QueueIconSearch();
  }
  else if (id == CSettings::SETTING_PVRMANAGER_CHANNELSCAN)
  {
    if (const auto clients = ClientsRef(); started && clients != nullptr)
      clients->StartChannelScan();
  }
  else if (id == CSettings::SETTING_PVRMANAGER_CHANNELMANAGER)
  {
    if (started)
      openDialog(WindowDialogPvrChannelManager, "channel manager");
  }
  else if (id == CSettings::SETTING_PVRMANAGER_GROUPMANAGER)
  {
    if (started)
      openDialog(WindowDialogPvrGroupManager, "group manager");
  }
  else if (id == CSettings::SETTING_PVRMANAGER_RESETDB || id == CSettings::SETTING_EPG_RESETEPG)
  {
    // Both resets share this branch: clearing just the guide skips the PIN, while the full reset
    // needs it before the question is even shown.
    const bool epgOnly = id == CSettings::SETTING_EPG_RESETEPG;
    if (!epgOnly && !VerifyParentalPin(Localized(19262)))
      return;
    // An answer other than yes, a cancelled dialog included, leaves the data untouched.
    if (MIVO::MESSAGING::HELPERS::ShowYesNoDialogText(CVariant(19098),
                                                      CVariant(epgOnly ? 19188 : 19186)) !=
        MIVO::MESSAGING::HELPERS::DialogResponse::YES)
      return;
    ResetDatabase(epgOnly);
  }
  else if (id == CSettings::SETTING_PVRCLIENT_MENUHOOK)
  {
    if (const auto clients = ClientsRef(); started && clients != nullptr)
      clients->RunMenuHook(CPVRClients::NoClient, PVR_MENUHOOK_SETTING, nullptr);
  }
}

} // namespace PVR
