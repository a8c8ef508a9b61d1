/*
 * Runs the embedded Python runtime and passes the application's events to scripts.
 * PrepareForScript counts a script and starts the runtime if needed, ReleaseScript counts it out,
 * and DoHousekeeping stops the runtime after ten idle seconds unless m_keepRuntime is set. Player
 * events, settings changes, announcements and abort requests go to the registered listeners and
 * monitors, and are dropped while no runtime is up. m_lock guards the count, m_scriptsLock the
 * list of scripts, and m_runtimeLock keeps a start and a finalisation from overlapping.
 */
#include "scripting/VNPython.h"

#include "core/JsonWriter.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "filesystem/File.h"
#include "scripting/AddonPythonInvoker.h"
#include "settings/AdvancedSettings.h"

#include "scripting/PythonApi.h"

#include <filesystem>

namespace
{
// Debian's prefix: the standard library, lib-dynload and dist-packages
// under it are the ones the python3.11 packages install.
constexpr const wchar_t* PythonHome = L"/usr";
constexpr const char* PythonStdlib = "/usr/lib/python3.11";

std::atomic<VNPython*> existing{nullptr};

// An extension module of lib-dynload, whatever its ABI suffix.
bool HasExtension(const std::string& folder, const std::string& module)
{
  // With an error code a folder that cannot be opened gives an empty loop, so the module counts as
  // missing.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
  {
    const std::string name = entry.path().filename().string();
    // "_ssl.cpython-311-x86_64-linux-gnu.so" matches "_ssl"; the dot after the name keeps out a
    // module that merely starts with it, such as "_ssl_extra.so".
    if (name.rfind(module + ".", 0) == 0 && name.size() > 3 &&
        name.compare(name.size() - 3, 3, ".so") == 0)
      return true;
  }
  return false;
}

// The first runtime file that is missing, or empty when all are there.
std::string MissingRuntimeFile()
{
  const std::string landmark = std::string(PythonStdlib) + "/os.py";
  if (!XFILE::CFile::Exists(landmark, true))
    return landmark;
  const std::string dynload = std::string(PythonStdlib) + "/lib-dynload";
  // The path returned is for the log; the real file may carry an ABI suffix after the module's
  // name.
  for (const char* module : {"_ssl", "_bz2"})
    if (!HasExtension(dynload, module))
      return dynload + "/" + module + ".so";
  return {};
}
} // namespace

VNPython& VNPython::Get()
{
  static VNPython instance;
  return instance;
}

VNPython* VNPython::Existing()
{
  return existing.load();
}

VNPython::VNPython()
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this);
  existing = this;
}

VNPython::~VNPython()
{
  // Cleared first, so that Existing no longer hands out an engine being destroyed.
  existing = nullptr;
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
}

void VNPython::SetClock(std::function<unsigned()> clock)
{
  CScopedLock lock(m_lock);
  m_clock = std::move(clock);
}

unsigned VNPython::Now() const
{
  // A clock set by SetClock replaces the system's, so the idle time can be driven from outside.
  return m_clock ? m_clock() : VrinThreads::SystemClockMillis();
}

bool VNPython::PrepareForScript(ILanguageInvoker* invoker)
{
  if (!invoker)
    return false;
  CLog::Log(LOGINFO, "initializing python engine.");
  CScopedLock lock(m_lock);
  // Counted before the start and even when it fails; ReleaseScript takes it off again. A count
  // above 0 keeps DoHousekeeping from stopping the runtime.
  ++m_scriptCount;
  if (!m_initialized)
  {
    // After a failure m_initialized stays false, so the next script checks the files and tries
    // again.
    const std::string missing = MissingRuntimeFile();
    if (missing.empty())
      m_initialized = StartRuntime();
    else
    {
      CLog::Log(LOGERROR, "Python: Cannot find '%s'", missing.c_str());
      CLog::Log(LOGERROR, "Python: Missing files, unable to execute script");
    }
  }
  return m_initialized;
}

bool VNPython::StartRuntime()
{
  // PrepareForScript holds m_lock here, so the order is m_lock, then m_runtimeLock.
  std::lock_guard<std::mutex> runtime(m_runtimeLock);
  // Isolated from the caller's environment (PYTHONPATH, PYTHONHOME, the user
  // site); the process keeps its own signal handling and locale, and its
  // paths are UTF-8 whatever the locale says.
  PyPreConfig preConfig;
  PyPreConfig_InitIsolatedConfig(&preConfig);
  preConfig.utf8_mode = 1;
  preConfig.configure_locale = 0;
  PyStatus status = Py_PreInitialize(&preConfig);
  if (PyStatus_Exception(status))
  {
    CLog::Log(LOGERROR, "Python: cannot start the runtime: %s",
              status.err_msg ? status.err_msg : "");
    return false;
  }
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.install_signal_handlers = 0;
  config.configure_c_stdio = 0;
  config.parse_argv = 0;
  // As PYTHONOPTIMIZE=1 would.
  config.optimization_level = 1;
  // A failure to set the home skips the initialisation. Both ways pass PyConfig_Clear, which frees
  // the strings the configuration owns.
  status = PyConfig_SetString(&config, &config.home, PythonHome);
  if (!PyStatus_Exception(status))
    status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  if (PyStatus_Exception(status))
  {
    CLog::Log(LOGERROR, "Python: cannot start the runtime: %s",
              status.err_msg ? status.err_msg : "");
    return false;
  }
  // Initialisation leaves this thread holding the GIL. It is given up here, as otherwise no script
  // thread could take it; StopRuntime restores the saved state.
  m_mainThreadState = PyEval_SaveThread();
  if (!m_mainThreadState)
    CLog::Log(LOGERROR, "Python threadstate is NULL.");
  return true;
}

void VNPython::StopRuntime()
{
  if (!m_initialized)
    return;
  CLog::Log(LOGINFO, "Python, unloading python shared library because no scripts are running "
                     "anymore");
  // Both members are reset before m_lock is let go, so a script arriving meanwhile sees no runtime
  // and goes to StartRuntime.
  m_initialized = false;
  PyThreadState* mainThreadState = m_mainThreadState;
  m_mainThreadState = nullptr;
  // Never wait for the GIL under the manager lock.
  CScopedExit unlocked(m_lock);
  // Declared after the scoped exit, so it is released before m_lock is taken back. The other order
  // could deadlock with PrepareForScript, which holds m_lock while it waits for m_runtimeLock.
  std::lock_guard<std::mutex> runtime(m_runtimeLock);
  // Py_FinalizeEx has to be called with the GIL held, which this thread gave up at the start.
  if (mainThreadState)
    PyEval_RestoreThread(mainThreadState);
  Py_FinalizeEx();
}

void VNPython::TrackScript(ILanguageInvoker* invoker)
{
  if (!invoker || !m_initialized)
    return;
  CScopedLock lock(m_scriptsLock);
  m_scripts.push_back({invoker->GetId(), false, invoker});
}

void VNPython::MarkScriptDone(ILanguageInvoker* invoker)
{
  if (!invoker)
    return;
  // Entries are found by id and only marked; DoHousekeeping erases them.
  CScopedLock lock(m_scriptsLock);
  for (ScriptEntry& entry : m_scripts)
  {
    if (entry.id != invoker->GetId())
      continue;
    if (entry.invoker && entry.invoker->IsStopping())
      CLog::Log(LOGINFO, "Python script interrupted by user");
    else
      CLog::Log(LOGINFO, "Python script stopped");
    entry.done = true;
  }
}

void VNPython::ReleaseScript(ILanguageInvoker* /*invoker*/)
{
  CScopedLock lock(m_lock);
  if (m_scriptCount > 0)
    --m_scriptCount;
  else
    CLog::Log(LOGERROR, "Python script counter attempted to become negative");
  // Each release restarts the idle time, so it counts from the last one.
  m_endTime = Now();
}

void VNPython::SignalGlobalEvent()
{
  m_globalEvent.Set();
}

void VNPython::DoHousekeeping()
{
  if (!m_initialized)
    return;
  {
    // Let go before m_lock is taken, so the two are not held together here.
    CScopedLock lock(m_scriptsLock);
    m_scripts.erase(std::remove_if(m_scripts.begin(), m_scripts.end(),
                                   [](const ScriptEntry& entry) { return entry.done; }),
                    m_scripts.end());
  }
  CScopedLock lock(m_lock);
  // With the last release at 50000 the runtime stays at 60000 and goes at 60001. The unsigned
  // subtraction also holds when the clock wraps: with 32 bits, from 4294967000 to 5000 is 5296.
  if (m_scriptCount == 0 && !m_keepRuntime && Now() - m_endTime > 10000)
    StopRuntime();
}

void VNPython::Shutdown()
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  if (m_initialized)
  {
    CScopedLock lock(m_scriptsLock);
    m_scripts.clear();
  }
}

std::shared_ptr<ILanguageInvoker> VNPython::NewInvoker()
{
  return std::make_shared<CAddonPythonInvoker>(this);
}

void VNPython::RelayAbortRequest(ILanguageInvoker* invoker)
{
  if (!invoker || !m_initialized)
    return;
  // An add-on's stop reaches all of its monitors; a plain script's only its
  // own, never every other script's.
  const std::string addonId = invoker->GetAddon() ? invoker->GetAddon()->id : std::string();
  const auto* python = dynamic_cast<const CPythonInvoker*>(invoker);
  // Null for an invoker that is not a Python one; the filter then matches no monitor of a plain
  // script, not even one whose own interpreter is null.
  const void* interpreter = python != nullptr ? python->Interpreter() : nullptr;
  m_monitors.ForEach(
      [&](IScriptMonitor* monitor) {
        if (!addonId.empty())
          return monitor->AddonId() == addonId;
        return interpreter != nullptr && monitor->Interpreter() == interpreter;
      },
      [](IScriptMonitor* monitor) { monitor->NotifyAbortRequested(); });
}

void VNPython::OnPlayerEvent(const std::string& callback, int arg1, int arg2)
{
  if (!m_initialized)
    return;
  m_players.ForEach(
      nullptr, [&](IScriptPlayerListener* player) { player->OnPlayerEvent(callback, arg1, arg2); });
}

void VNPython::OnAddonSettingsSaved(const std::string& addonId)
{
  if (!m_initialized)
    return;
  m_monitors.ForEach([&](IScriptMonitor* monitor) { return monitor->AddonId() == addonId; },
                     [](IScriptMonitor* monitor) { monitor->NotifySettingsChanged(); });
}

void VNPython::Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                        const std::string& message, const CVariant& data)
{
  // Written once and shared by the notifications to all monitors below.
  const std::string json = CJsonWriter::Write(data,
                                              CAdvancedSettings::GetInstance().jsonOutputCompact);
  if (!m_initialized)
    return;
  const auto all = [](IScriptMonitor*) { return true; };
  // Stays empty for a message without a callback of its own, which then reaches the monitors as a
  // notification only.
  std::function<void(IScriptMonitor*)> deliver;
  if (flag & (ANNOUNCEMENT::VideoLibrary | ANNOUNCEMENT::AudioLibrary))
  {
    // An announcement carrying both library flags counts as video.
    const std::string library = (flag & ANNOUNCEMENT::VideoLibrary) ? "video" : "music";
    if (message == "OnScanStarted")
      deliver = [library](IScriptMonitor* m) {
        // A scan's start and its end are each told through two callbacks, so a monitor may handle
        // either.
        m->NotifyScanStarted(library);
        m->NotifyDatabaseScanStarted(library);
      };
    else if (message == "OnScanFinished")
      deliver = [library](IScriptMonitor* m) {
        m->NotifyScanFinished(library);
        m->NotifyDatabaseUpdated(library);
      };
    else if (message == "OnCleanStarted")
      deliver = [library](IScriptMonitor* m) { m->NotifyCleanStarted(library); };
    else if (message == "OnCleanFinished")
      deliver = [library](IScriptMonitor* m) { m->NotifyCleanFinished(library); };
  }
  else if (flag & ANNOUNCEMENT::GUI)
  {
    if (message == "OnScreensaverActivated")
      deliver = [](IScriptMonitor* m) { m->NotifyScreensaverActivated(); };
    else if (message == "OnScreensaverDeactivated")
      deliver = [](IScriptMonitor* m) { m->NotifyScreensaverDeactivated(); };
    else if (message == "OnDPMSActivated")
      deliver = [](IScriptMonitor* m) { m->NotifyDPMSActivated(); };
    else if (message == "OnDPMSDeactivated")
      deliver = [](IScriptMonitor* m) { m->NotifyDPMSDeactivated(); };
  }
  if (deliver)
    m_monitors.ForEach(all, deliver);
  // The notification goes out for a message with its own callback as well: a finished scan makes
  // three calls to each monitor.
  const std::string method = std::string(ANNOUNCEMENT::AnnouncementFlagToString(flag)) + "." +
                             message;
  m_monitors.ForEach(all, [&](IScriptMonitor* m) { m->NotifyNotification(sender, method, json); });
}

bool VNPython::WaitOnEvent(CEvent& event, unsigned milliseconds)
{
  // SignalGlobalEvent ends this wait early too. True does not tell which of the two events was
  // set; false means the time ran out.
  CEventGroup group{&event, &m_globalEvent};
  if (!group.Wait(milliseconds))
    return false;
  // Reset so that the next wait does not end at once on the same signal.
  m_globalEvent.Reset();
  return true;
}
