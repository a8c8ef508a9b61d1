/*
 * Runs the audio DSP add-ons from a background thread and hands playback streams their processing
 * chains. The thread takes the installed add-ons from the add-on manager, registers them in the
 * DSP database for a numeric id, keeps a wrapper under that id and creates the wrappers that are
 * enabled but not ready. Activate opens the database and starts the thread, and chains can be made
 * only once the thread has marked the manager active. CreateDSPs then fills one of a fixed set of
 * slots, DestroyDSPs empties it, and the GUI queries read the slot that was filled last.
 * m_critSection covers the database, slots and mode lists, m_critUpdateSection the known add-ons
 * and the wrapper map.
 */
#include "audio/dsp/ActiveAEDSP.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/ActiveAEDSPProcess.h"
#include "audio/dsp/AudioDSPManagerServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <algorithm>

using namespace MIVO::MESSAGING;

namespace ActiveAE
{

namespace
{

constexpr int AddonTypeAudioDSP = 4;
constexpr uint32_t AppMsgMediaStopPlayback = AppMsgMaskPlaylistPlayer + 0x0D;

// What the wrapper reads of an installed add-on, from the add-on manager's record.
class CAddonRecordView : public IAudioDSPAddonRecord
{
public:
  explicit CAddonRecordView(AddonRecordPtr record) : m_record(std::move(record)) {}
  std::string ID() const override { return m_record->id; }
  std::string Name() const override { return m_record->name; }
  std::string Author() const override { return std::string(); }
  std::string Path() const override { return m_record->path; }
  std::string Profile() const override
  {
    return "special://profile/addon_data/" + m_record->id + "/";
  }
  std::string LibPath() const override { return m_record->libPath; }

private:
  // Dereferenced without a check, so it must not be null; RegisterAudioDSPAddon turns null away
  // before it builds a view.
  AddonRecordPtr m_record;
};

// Carries Activate(true) onto a job worker. It passes false, since true would only queue another
// job.
class CActiveAEDSPStartJob : public CJob
{
public:
  bool DoWork() override
  {
    CActiveAEDSP::GetInstance().Activate(false);
    return true;
  }
};

// The same pattern for TriggerModeUpdate(true): the worker calls back with false and does the
// database reads there.
class CActiveAEDSPModeUpdateJob : public CJob
{
public:
  bool DoWork() override
  {
    CActiveAEDSP::GetInstance().TriggerModeUpdate(false);
    return true;
  }
};

bool IsStopping()
{
  return VrinCore::IsApplicationStopping();
}

// A negative id means no text. It is tested before the cast, because -1 as uint32_t would become
// 4294967295 and be looked up as a real string.
std::string Localized(int id)
{
  return id < 0 ? std::string()
                : GetServices<LocalizedStringServices>()->getLocalizedString(
                      static_cast<uint32_t>(id));
}

// The stream type is an index into the string ids: 2 gives string 157, while -1 or 8 falls outside
// the eight entries and gives an empty label.
std::string StreamTypeLabel(int streamType)
{
  static constexpr int ids[] = {15004, 249, 157, 15016, 15005, 15006, 15007, 14061};
  if (streamType < 0 || streamType >= static_cast<int>(std::size(ids)))
    return Localized(-1);
  return Localized(ids[streamType]);
}

// Set by the constructor and cleared by the destructor, so that Created can answer from another
// thread without building the singleton.
std::atomic<CActiveAEDSP*> created{nullptr};

} // namespace

CActiveAEDSP* CActiveAEDSP::Created()
{
  return created.load();
}

CActiveAEDSP& CActiveAEDSP::GetInstance()
{
  // A function-local static: safe when first reached from two threads.
  static CActiveAEDSP instance;
  return instance;
}

CActiveAEDSP::CActiveAEDSP() : CThread("ActiveAEDSP")
{
  ResetState();
  // Published after ResetState, so whoever gets the pointer from Created finds the state already
  // set up.
  created = this;
}

CActiveAEDSP::~CActiveAEDSP()
{
  // Withdrawn before the shutdown starts, so Created stops handing out a manager that is being
  // torn down.
  created = nullptr;
  Deactivate();
  CLog::Log(LOGDEBUG, "ActiveAE DSP - destroyed");
}

// The direct form is a restart: it stops an earlier run, then opens the database and starts the
// thread if the setting is on. With the setting off, the call amounts to a Deactivate.
void CActiveAEDSP::Activate(bool async)
{
  if (async)
  {
    CJobManager::GetInstance().AddJob(new CActiveAEDSPStartJob(), nullptr, JobPriority::Low);
    return;
  }

  // Called before the control lock is taken. The thread needs that lock to register add-ons, so
  // waiting for its end with the lock held could block both.
  Deactivate();

  CScopedLock lock(m_critSection);
  CLog::Log(LOGNOTICE, "ActiveAE DSP - starting");
  if (CSettings::Get().GetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED))
  {
    // Takes m_critSection a second time on this thread, so the section has to stay re-entrant.
    ResetState();
    // The thread's registrations need an open database: without one RegisterAudioDSPAddon returns
    // -1, and UpdateAddons then disables the add-on.
    m_database.Open();
    Create(false, 0);
    // Covers the gap until Process sets m_isActive; Deactivate tests both flags to know whether
    // there is a thread to stop.
    m_threadStarted = true;
    SetPriority(THREAD_PRIORITY_BELOW_NORMAL);
  }
}

void CActiveAEDSP::Deactivate()
{
  // A thread that has not reached its loop yet is stopped too: starting a
  // second one over it would end the process.
  if (!m_isActive && !m_threadStarted)
    return;
  // Comes before the lock for the same reason as in Activate, and before the wrappers are
  // destroyed, so the thread cannot create one again behind the loop below.
  StopThread(true);
  m_threadStarted = false;

  CScopedLock lock(m_critSection);
  CLog::Log(LOGNOTICE, "ActiveAE DSP - stopping");
  {
    CScopedLock update(m_critUpdateSection);
    for (auto& [id, addon] : m_addonMap)
      addon->Destroy();
    // Drops only the manager's references. A caller that got a wrapper from GetAudioDSPAddon still
    // holds the object, but it has been destroyed as an add-on.
    m_addonMap.clear();
  }
  ResetState();
  if (m_database.IsOpen())
    m_database.Close();
}

void CActiveAEDSP::ResetState()
{
  CScopedLock lock(m_critSection);
  // Chains are shared with the engine through CreateDSPs, so emptying a slot does not end a chain
  // that the engine still holds.
  for (auto& slot : m_usedProcesses)
    slot.reset();
  m_isActive = false;
  m_usedProcessesCnt = 0;
  m_noAddonsNoticeShown = false;
  for (auto& modes : m_modes)
    modes.clear();
  m_scheduledUpdates.clear();
  // A start begins from the add-on manager's answer: an empty answer does
  // not replace the list, so a stale one would bring back removed add-ons.
  CScopedLock update(m_critUpdateSection);
  m_knownAddons.clear();
}

void CActiveAEDSP::Process()
{
  GetServices<AudioDSPManagerServices>()->registerWithAddonManager(*this);
  // Set before the first UpdateAddons, because the notices are shown only while the manager is
  // active.
  m_isActive = true;
  UpdateAddons();

  bool first = true;
  while (!IsStopping() && !m_bStop)
  {
    UpdateAndInitialiseAudioDSPAddons();
    // Modes are loaded once, after the first pass has registered the wrappers that the mode
    // loading looks up by id. The continue skips the wait, so the second pass follows at once and
    // later ones about a second apart.
    if (first)
    {
      first = false;
      if (EnabledAudioDSPAddonAmount() > 0)
        TriggerModeUpdate(false);
      else if (!m_noAddonsNoticeShown)
        ShowEnableAddonsNotice();
      continue;
    }
    // On the own thread a wait on the stop event, so a stop ends it.
    Sleep(1000);
  }
  m_isActive = false;
}

// If the dialog cannot be queued, the text goes to the log instead. There a 0 for line1 or line2
// stands for no line, as in ShowDialog(15048, 15049, 0, 0).
void CActiveAEDSP::ShowDialog(int heading, int line0, int line1, int line2)
{
  if (!GetServices<AudioDSPManagerServices>()->queueOkDialog(heading, line0, line1, line2))
    CLog::Log(LOGNOTICE, "ActiveAE DSP - notice: %s: %s %s %s", Localized(heading).c_str(),
              Localized(line0).c_str(), line1 ? Localized(line1).c_str() : "",
              line2 ? Localized(line2).c_str() : "");
}

void CActiveAEDSP::ShowEnableAddonsNotice()
{
  if (!m_isActive)
    return;
  ShowDialog(15048, 15049, 0, 0);
  GetServices<AudioDSPManagerServices>()->activateWindow(WindowAddonBrowser,
                                                         {"addons://disabled/mivo.adsp", "return"});
}

bool CActiveAEDSP::IsDisabled(const std::string& addonId)
{
  return GetServices<AddonServices>()->isDisabled(addonId);
}

// Runs on the manager's thread at its start and again from Notify when the installed set changes.
// The result says whether the add-on manager gave an answer, not whether the registrations worked.
bool CActiveAEDSP::UpdateAddons()
{
  const auto addons = GetServices<AddonServices>();
  AddonRecords list;
  const bool ok = addons->getAddons(AddonTypeAudioDSP, list, true);
  if (ok)
  {
    CScopedLock update(m_critUpdateSection);
    m_knownAddons = list;
  }
  // Starts from the known list and drops by one for each rejected add-on: with three known and all
  // three rejected it reaches 0 and leads to the notice below.
  size_t count;
  {
    CScopedLock update(m_critUpdateSection);
    count = m_knownAddons.size();
  }
  for (const AddonRecordPtr& addon : list)
  {
    if (RegisterAudioDSPAddon(addon) < 0)
    {
      addons->disableAddon(addon->id);
      --count;
    }
  }

  if ((!ok || count == 0) && !m_noAddonsNoticeShown)
  {
    // The setting is switched off only if there are no disabled add-ons either. If there are some,
    // the user can still enable one, and ShowEnableAddonsNotice points there.
    AddonRecords disabled;
    if (!addons->getAddons(AddonTypeAudioDSP, disabled, false) && m_isActive)
    {
      // Limits the notice to one per start; ResetState clears the flag again.
      m_noAddonsNoticeShown = true;
      ShowDialog(19273, 19274, 0, 0);
      CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED, false);
      CGUIMessage message(GuiMsgUpdate, WindowSettingsSystem, 0, 0, 0);
      CAppMessenger::Get().SendGUIMessage(message, WindowInvalid, false);
      CAppMessenger::Get().PostMsg(AppMsgSetAudioDspState, 0, -1);
    }
  }
  return ok;
}

// Brings each known add-on in line with its enabled state: enabled ones are registered and
// created, disabled ones stopped. Returns false only for an empty known list; true does not mean
// that every add-on could be created.
bool CActiveAEDSP::UpdateAndInitialiseAudioDSPAddons()
{
  constexpr const char* where = "ActiveAE::CActiveAEDSP::UpdateAndInitialiseAudioDSPAddons";
  // A copy, because the loop erases from m_knownAddons and because registering takes the control
  // lock, which must not be requested while the update lock is held.
  std::vector<AddonRecordPtr> known;
  {
    CScopedLock update(m_critUpdateSection);
    known = m_knownAddons;
  }
  if (known.empty())
    return false;

  std::vector<AddonRecordPtr> disable;
  for (const AddonRecordPtr& addon : known)
  {
    const bool disabled = IsDisabled(addon->id);
    int id = FindAudioDSPAddonId(addon);
    if (!disabled)
    {
      // Ready add-ons are passed over, so the repeated pass does little once everything runs.
      if (id > 0 && IsReadyAudioDSPAddon(addon))
        continue;
      bool failed = false;
      // Repeating a registration is harmless: the database returns the id it already has and the
      // existing wrapper stays in the map.
      id = RegisterAudioDSPAddon(addon);
      if (id < 0)
      {
        CLog::Log(LOGWARNING, "ActiveAE DSP - %s - failed to register add-on %s, disabling it",
                  where, addon->name.c_str());
        disable.push_back(addon);
        failed = true;
      }
      AE_DSP_ADDON wrapper;
      if (!failed)
      {
        // Only the pointer is fetched under the lock; Create then runs without it, so a slow
        // add-on does not hold up lookups in the map.
        CScopedLock update(m_critUpdateSection);
        const auto found = m_addonMap.find(id);
        if (found != m_addonMap.end())
          wrapper = found->second;
      }
      if (!failed && wrapper == nullptr)
      {
        CLog::Log(LOGWARNING, "ActiveAE DSP - %s - failed to find add-on %s, disabling it", where,
                  addon->name.c_str());
        disable.push_back(addon);
        failed = true;
      }
      // Asked a second time, since the add-on may have been disabled while it was being
      // registered.
      if (!failed && !IsDisabled(addon->id))
      {
        const int status = wrapper->Create(id);
        if (status != 0)
        {
          CLog::Log(LOGWARNING, "ActiveAE DSP - %s - failed to create add-on %s, status = %d",
                    where, addon->name.c_str(), status);
          // Only an add-on whose library is not loaded, or one that reports status 6, is disabled.
          // After another failure it stays known and enabled, so the next pass tries again as long
          // as it is not ready.
          if (!wrapper->DllLoaded() || status == 6)
          {
            CLog::Log(LOGWARNING,
                      "ActiveAE DSP - %s - failed to load the dll for add-on %s, disabling it",
                      where, addon->name.c_str());
            disable.push_back(addon);
            failed = true;
          }
        }
      }
      // Heading and text only: string 16029 is the disc's message here.
      if (failed && m_isActive)
        ShowDialog(24070, 24071, 0, 0);
    }
    else if (id > 0)
    {
      // Stopped before the update lock: it takes the control lock, which
      // comes first.
      StopAudioDSPAddon(addon, false);
      CScopedLock update(m_critUpdateSection);
      // Only the known list loses the add-on. Its wrapper stays in m_addonMap under the same id
      // and is used again if the add-on is enabled and registered later.
      m_knownAddons.erase(std::remove(m_knownAddons.begin(), m_knownAddons.end(), addon),
                          m_knownAddons.end());
    }
  }

  if (!disable.empty())
  {
    // Taking the rejected add-ons off the known list keeps the next pass from trying them and
    // showing the dialog again.
    CScopedLock update(m_critUpdateSection);
    for (const AddonRecordPtr& addon : disable)
    {
      GetServices<AddonServices>()->disableAddon(addon->id);
      m_knownAddons.erase(std::remove(m_knownAddons.begin(), m_knownAddons.end(), addon),
                          m_knownAddons.end());
    }
  }
  return true;
}

// Returns the database id that serves as key in m_addonMap, or -1 for a null or disabled add-on, a
// closed database or a failed insert.
int CActiveAEDSP::RegisterAudioDSPAddon(const AddonRecordPtr& addon)
{
  constexpr const char* where = "ActiveAE::CActiveAEDSP::RegisterAudioDSPAddon";
  if (addon == nullptr || IsDisabled(addon->id))
    return -1;
  CLog::Log(LOGDEBUG, "ActiveAE DSP - %s - registering add-on '%s'", where, addon->name.c_str());

  CScopedLock lock(m_critSection);
  if (!m_database.IsOpen())
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - %s - failed to get the database", where);
    return -1;
  }
  const CAddonRecordView view(addon);
  // Looked up before anything is inserted, so an add-on known from an earlier run keeps the id by
  // which stored modes refer to it.
  int id = m_database.GetAudioDSPAddonId(addon->id);
  if (id < 0)
    id = m_database.Persist(view);
  if (id < 0)
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - %s - can't add dsp addon '%s' to the database", where,
              addon->name.c_str());
    return -1;
  }

  CScopedLock update(m_critUpdateSection);
  // An existing wrapper is kept, because replacing it would make the manager lose sight of an
  // add-on that may be running.
  if (m_addonMap.find(id) == m_addonMap.end())
    m_addonMap[id] = std::make_shared<CActiveAEDSPAddon>(
        std::make_shared<const CAddonRecordView>(addon));
  return id;
}

bool CActiveAEDSP::StopAudioDSPAddon(const AddonRecordPtr& addon, bool restart)
{
  CScopedLock lock(m_critSection);
  AE_DSP_ADDON wrapper;
  // An unregistered add-on gives -1 here, which GetAudioDSPAddon refuses, so it ends in false just
  // like one that is not ready.
  if (!GetAudioDSPAddon(FindAudioDSPAddonId(addon), wrapper) || !wrapper->IsReady())
    return false;
  if (restart)
  {
    // Read before Destroy, so that Create gets the same id whatever Destroy leaves in the wrapper.
    const int clientId = wrapper->GetID();
    wrapper->Destroy();
    wrapper->Create(clientId);
  }
  else
  {
    wrapper->Destroy();
  }
  return true;
}

bool CActiveAEDSP::RequestRestart(const AddonRecordPtr& addon, bool /*datachanged*/)
{
  return StopAudioDSPAddon(addon, true);
}

bool CActiveAEDSP::RequestRemoval(const AddonRecordPtr& addon)
{
  return StopAudioDSPAddon(addon, false);
}

void CActiveAEDSP::Notify(const Observable& /*observable*/, const ObservableMessage msg)
{
  if (static_cast<int>(msg) == AddonsChangedMessage)
    UpdateAddons();
}

void CActiveAEDSP::ScheduleAddonUpdate(const std::string& addonId)
{
  CScopedLock lock(m_critSection);
  if (m_isActive && CSettings::Get().GetInt(CSettings::SETTING_GENERAL_ADDONUPDATES) == 0)
    m_scheduledUpdates.push_back(addonId);
}

void CActiveAEDSP::TriggerModeUpdate(bool async)
{
  if (async)
  {
    CJobManager::GetInstance().AddJob(new CActiveAEDSPModeUpdateJob(), nullptr, JobPriority::Low);
    return;
  }

  CLog::Log(LOGINFO, "ActiveAE DSP - %s - Update mode selections",
            "ActiveAE::CActiveAEDSP::TriggerModeUpdate");
  CScopedLock lock(m_critSection);
  if (!m_database.IsOpen())
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - failed to open the database");
    return;
  }
  // Yields null for an id without a wrapper. It takes the update lock while the control lock is
  // held, which is the permitted order.
  const auto addonById = [this](int addonId) {
    AE_DSP_ADDON addon;
    GetAudioDSPAddon(addonId, addon);
    return addon;
  };
  for (int type = 0; type < AE_DSP_MODE_TYPE_MAX; ++type)
  {
    // Emptied first, so nothing from the previous update stays in the list.
    m_modes[type].clear();
    m_database.GetModes(m_modes[type], type, addonById);
  }

  if (m_usedProcessesCnt > 0)
  {
    CLog::Log(LOGNOTICE, "ActiveAE DSP - restarting playback after disabled dsp system");
    // Released before the message goes out: restarting playback leads to DestroyDSPs and
    // CreateDSPs, which need this lock, possibly while this thread still waits for the message to
    // be handled.
    lock.Leave();
    CAppMessenger::Get().SendMsg(AppMsgPlaylistPlayerRestart);
  }
}

void CActiveAEDSP::ResetDatabase()
{
  CLog::Log(LOGNOTICE, "ActiveAE DSP - clearing the audio DSP database");
  if (m_isActive && m_usedProcessesCnt > 0)
  {
    CLog::Log(LOGNOTICE, "ActiveAE DSP - stopping playback");
    CAppMessenger::Get().PostMsg(AppMsgMediaStopPlayback);
  }

  // Ends the thread and closes the database, so the worker loop registers nothing while the tables
  // are being emptied.
  Deactivate();

  {
    CScopedLock lock(m_critSection);
    if (m_database.Open())
    {
      // Modes refer to add-ons by id, so they are removed before the add-ons. After a restart,
      // registration inserts the add-ons afresh.
      m_database.DeleteModes();
      m_database.DeleteActiveDSPSettings();
      m_database.DeleteAddons();
      m_database.Close();
    }
  }
  CLog::Log(LOGNOTICE, "ActiveAE DSP - database cleared");

  if (CSettings::Get().GetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED))
  {
    CLog::Log(LOGNOTICE, "ActiveAE DSP - restarting the audio DSP handler");
    // Activate opens the database itself; the database counts its opens, so
    // a second one here would keep it open after the next stop.
    ResetState();
    Activate(false);
  }
}

void CActiveAEDSP::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  const std::string& id = setting->GetId();
  if (id == CSettings::SETTING_AUDIOOUTPUT_DSPSETTINGS)
  {
    if (m_isActive)
      GetServices<AudioDSPManagerServices>()->activateWindow(WindowDialogAudioDspManager, {""});
  }
  else if (id == CSettings::SETTING_AUDIOOUTPUT_DSPRESETDB)
  {
    const HELPERS::DialogResponse answer = HELPERS::ShowYesNoDialogLines(
        CVariant(19098), CVariant(36440), CVariant(750), CVariant(""));
    // Any answer other than YES leaves the database as it is.
    if (answer == HELPERS::DialogResponse::YES)
      ResetDatabase();
  }
}

// With wasActive and a valid streamId the chain in that slot is set up again in place. Otherwise a
// new chain is made and its slot index written to streamId. process is assigned only for a new
// chain; on reuse the caller goes on with the pointer it has.
bool CActiveAEDSP::CreateDSPs(int& streamId, CActiveAEDSPProcessPtr& process,
                              const AEAudioFormat& input, const AEAudioFormat& output, bool upmix,
                              int quality, int matrixEncoding, int audioServiceType, int profile,
                              bool wasActive)
{
  constexpr const char* where = "ActiveAE::CActiveAEDSP::CreateDSPs";
  if (!m_isActive || m_usedProcessesCnt >= MaxProcesses)
    return false;

  CScopedLock lock(m_critSection);
  // Also makes the item's settings the current ones. Without a player the type is -1 and is passed
  // to the chain as it is.
  const int streamType = LoadCurrentAudioSettings();

  CActiveAEDSPProcessPtr chain;
  bool reused = false;
  if (wasActive && streamId >= 0 && streamId < MaxProcesses)
  {
    chain = m_usedProcesses[streamId];
    if (chain == nullptr)
    {
      CLog::Log(LOGERROR, "ActiveAE DSP - %s - can't find active processing class", where);
      return false;
    }
    reused = true;
  }
  else
  {
    // Ends at the first empty slot: with slots 0 and 2 taken, free becomes 1.
    int free = -1;
    for (int i = 0; i < MaxProcesses && free < 0; ++i)
      if (m_usedProcesses[i] == nullptr)
        free = i;
    if (free < 0)
    {
      CLog::Log(LOGERROR, "ActiveAE DSP - %s - can't find active processing class", where);
      return false;
    }
    chain = std::make_shared<CActiveAEDSPProcess>(static_cast<unsigned int>(free));
    streamId = free;
  }

  if (!chain->Create(input, output, upmix, quality, streamType, matrixEncoding, audioServiceType,
                     profile))
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - %s - Creation of processing class failed", where);
    return false;
  }
  // A reused chain is already counted. Counting it again would leave m_usedProcessesCnt above zero
  // after the last DestroyDSPs, and IsProcessing would stay true.
  if (!reused)
  {
    process = chain;
    m_activeProcessId = streamId;
    m_usedProcesses[streamId] = chain;
    ++m_usedProcessesCnt;
  }
  return true;
}

void CActiveAEDSP::DestroyDSPs(int streamId)
{
  CScopedLock lock(m_critSection);
  // An id that is out of range or already released changes nothing, so a repeated call cannot take
  // the unsigned counter below zero.
  if (streamId >= 0 && streamId < MaxProcesses && m_usedProcesses[streamId] != nullptr)
  {
    // Called explicitly, because the engine may still hold the chain and emptying the slot would
    // then not end it.
    m_usedProcesses[streamId]->ReleaseAddonStreams();
    m_usedProcesses[streamId].reset();
    --m_usedProcessesCnt;
  }
  // While other chains remain the id is left alone, even if its own slot was just emptied; that is
  // why the GUI queries also test the slot for null.
  if (m_usedProcessesCnt == 0)
    m_activeProcessId = -1;
}

CActiveAEDSPProcessPtr CActiveAEDSP::GetDSPProcess(int streamId)
{
  CScopedLock lock(m_critSection);
  if (streamId < 0 || streamId >= MaxProcesses)
    return nullptr;
  return m_usedProcesses[streamId];
}

int CActiveAEDSP::GetActiveStreamId()
{
  CScopedLock lock(m_critSection);
  return m_activeProcessId;
}

int CActiveAEDSP::LoadCurrentAudioSettings()
{
  CScopedLock lock(m_critSection);
  const auto services = GetServices<AudioDSPManagerServices>();
  if (!services->hasPlayer())
    return -1;
  const CFileItem item = services->getCurrentItem();
  // Starting from the defaults gives a value to whatever the database call does not fill in for
  // this item.
  CAudioSettings settings = CMediaSettings::Get().GetDefaultAudioSettings();
  m_database.GetActiveDSPSettings(item, settings);
  CMediaSettings::Get().SetCurrentAudioSettings(settings);
  return settings.masterStreamTypeSel;
}

// Returns a copy, so a caller can walk it while TriggerModeUpdate rebuilds the lists. A type out
// of range gives an empty list.
AE_DSP_MODELIST CActiveAEDSP::GetAvailableModes(int modeType)
{
  if (modeType < 0 || modeType >= AE_DSP_MODE_TYPE_MAX)
    return AE_DSP_MODELIST();
  CScopedLock lock(m_critSection);
  return m_modes[modeType];
}

// The map is keyed by database id, so finding an add-on by its text id means searching all
// wrappers.
int CActiveAEDSP::FindAudioDSPAddonId(const AddonRecordPtr& addon)
{
  if (addon == nullptr)
    return -1;
  CScopedLock update(m_critUpdateSection);
  for (const auto& [id, wrapper] : m_addonMap)
    if (wrapper->Record().ID() == addon->id)
      return id;
  return -1;
}

bool CActiveAEDSP::HasAudioDSPAddon(const std::string& addonId)
{
  CScopedLock update(m_critUpdateSection);
  for (const auto& [id, wrapper] : m_addonMap)
    if (wrapper->Record().ID() == addonId)
      return !IsDisabled(addonId);
  return false;
}

bool CActiveAEDSP::GetAudioDSPAddon(int addonId, AE_DSP_ADDON& addon)
{
  if (addonId < 0)
    return false;
  CScopedLock update(m_critUpdateSection);
  const auto found = m_addonMap.find(addonId);
  // The caller's pointer is left untouched on failure; the mode loading relies on this to get null
  // for an unknown id.
  if (found == m_addonMap.end())
    return false;
  addon = found->second;
  return true;
}

bool CActiveAEDSP::GetAudioDSPAddon(const std::string& addonId, AE_DSP_ADDON& addon)
{
  CScopedLock update(m_critUpdateSection);
  for (const auto& [id, wrapper] : m_addonMap)
    if (wrapper->Record().ID() == addonId)
    {
      addon = wrapper;
      return true;
    }
  return false;
}

// Only a ready add-on is asked for its name; otherwise the result is false and name keeps its old
// value.
bool CActiveAEDSP::GetAudioDSPAddonName(int addonId, std::string& name)
{
  AE_DSP_ADDON addon;
  if (!GetAudioDSPAddon(addonId, addon) || !addon->IsReady())
    return false;
  name = addon->GetAudioDSPName();
  return true;
}

bool CActiveAEDSP::IsReadyAudioDSPAddon(const AddonRecordPtr& addon)
{
  if (addon == nullptr)
    return false;
  AE_DSP_ADDON wrapper;
  return GetAudioDSPAddon(addon->id, wrapper) && wrapper->IsReady();
}

// Counts registered add-ons that are enabled, ready or not, so one whose creation failed without
// being disabled is included.
int CActiveAEDSP::EnabledAudioDSPAddonAmount()
{
  CScopedLock update(m_critUpdateSection);
  return static_cast<int>(
      std::count_if(m_addonMap.begin(), m_addonMap.end(), [this](const auto& entry) {
        return !IsDisabled(entry.second->Record().ID());
      }));
}

int CActiveAEDSP::GetEnabledAudioDSPAddons(AE_DSP_ADDONMAP& addons)
{
  int inserted = 0;
  CScopedLock update(m_critUpdateSection);
  for (const auto& [id, wrapper] : m_addonMap)
  {
    if (IsDisabled(wrapper->Record().ID()))
      continue;
    addons.emplace(wrapper->GetID(), wrapper);
    ++inserted;
  }
  return inserted;
}

bool CActiveAEDSP::HaveMenuHooks(int category)
{
  CScopedLock update(m_critUpdateSection);
  for (const auto& [id, wrapper] : m_addonMap)
  {
    if (!wrapper->IsReady())
      continue;
    if (wrapper->HasMenuEntries(category))
      return true;
    // For category 7 an add-on without a matching menu entry still counts if it has settings of
    // its own to open.
    if (category == 7)
    {
      const AddonRecordPtr record = GetServices<AddonServices>()->getAddon(wrapper->Record().ID(),
                                                                           0, true);
      if (record != nullptr && GetServices<AudioDSPManagerServices>()->addonHasSettings(record->id))
        return true;
    }
  }
  return false;
}

// Matching hooks are added behind whatever the vector already holds; true means at least one was
// added.
bool CActiveAEDSP::GetMenuHooks(int addonId, int category, std::vector<AEDSPMenuHook>& hooks)
{
  AE_DSP_ADDON addon;
  if (addonId < 0 || !GetAudioDSPAddon(addonId, addon) || !addon->IsReady() ||
      !addon->HasMenuEntries(category))
    return false;
  bool appended = false;
  CScopedLock update(m_critUpdateSection);
  for (const AEDSPMenuHook& hook : addon->GetMenuHooks())
  {
    // Category 0 matches every hook, other values only hooks of that category.
    if (category == 0 || hook.category == category)
    {
      hooks.push_back(hook);
      appended = true;
    }
  }
  return appended;
}

bool CActiveAEDSP::TranslateBoolInfo(int infoId)
{
  CScopedLock lock(m_critSection);
  if (!m_isActive || m_usedProcessesCnt == 0 || m_activeProcessId < 0 ||
      m_activeProcessId >= MaxProcesses || m_usedProcesses[m_activeProcessId] == nullptr)
    return false;
  // A plain reference is enough, because the lock is held until the return and keeps DestroyDSPs
  // from emptying the slot.
  CActiveAEDSPProcess& chain = *m_usedProcesses[m_activeProcessId];
  switch (infoId)
  {
    // Getting past the check above is already the answer: a chain is active.
    case 1300:
      return true;
    case 1301:
      return chain.HasInputResample();
    case 1302:
      return chain.HasPreProcess();
    case 1303:
      return chain.HasMasterProcess();
    case 1304:
      return chain.HasPostProcess();
    case 1305:
      return chain.HasOutputResample();
    case 1306:
      return chain.ActiveMasterMode() != nullptr;
    default:
      return false;
  }
}

bool CActiveAEDSP::TranslateCharInfo(int infoId, std::string& text)
{
  // Cleared first, so the early returns leave no text from an earlier query.
  text.clear();
  CScopedLock lock(m_critSection);
  if (!m_isActive || m_usedProcessesCnt == 0 || m_activeProcessId < 0 ||
      m_activeProcessId >= MaxProcesses || m_usedProcesses[m_activeProcessId] == nullptr)
    return false;
  CActiveAEDSPProcess& chain = *m_usedProcesses[m_activeProcessId];
  const CActiveAEDSPModePtr mode = chain.ActiveMasterMode();
  // Applies to every id below, so even the stream type labels are refused while the chain has no
  // active master mode.
  if (mode == nullptr)
    return false;
  switch (infoId)
  {
    case 1350:
      text = StreamTypeLabel(chain.StreamType());
      return true;
    case 1351:
      text = StreamTypeLabel(chain.DetectedStreamType());
      return true;
    case 1357:
    {
      const int modeId = mode->ModeID();
      // Ids below ModeIdStereoUpmix, apart from ModeIdPassover, belong to add-ons and take the
      // add-on's mode name. The passover mode and ids from ModeIdStereoUpmix upwards use the
      // application's own strings.
      if (modeId != CActiveAEDSPMode::ModeIdPassover &&
          modeId < CActiveAEDSPMode::ModeIdStereoUpmix)
      {
        // The add-on's own string table is not reachable yet: its mode name stands in.
        AE_DSP_ADDON addon;
        // If the add-on is no longer registered, text stays empty and the query still counts as
        // answered.
        if (GetAudioDSPAddon(mode->AddonID(), addon))
          text = mode->AddonModeName();
      }
      else
      {
        text = Localized(mode->ModeName());
      }
      return true;
    }
    case 1358:
      return chain.MasterModeInfoText(text);
    case 1359:
      text = mode->IconOwnModePath();
      return true;
    case 1360:
      text = mode->IconOverrideModePath();
      return true;
    default:
      return false;
  }
}

} // namespace ActiveAE
