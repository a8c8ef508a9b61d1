/*
 * Asks logind which power actions are possible, passes requested ones to a worker thread, and
 * turns logind's sleep signal into power callbacks. A request goes through QueryStateChange into
 * the worker's m_state and is carried out in Process, so the caller does not wait for it. Signals
 * take the other way: DispatchPowerEvents processes the bus, OnPrepareForSleep sets a flag, and
 * the same function then reports it. It therefore has to be called regularly.
 */
#include "platform/win32/Win32PowerSyscall.h"

#include "core/Log.h"
#include "platform/win32/Win32Util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <systemd/sd-bus.h>

namespace
{

// Global because the signal handler is a plain function that gets no object. Repeated signals
// before a dispatch merge into one.
std::atomic<bool> g_suspendPending{false};
std::atomic<bool> g_resumePending{false};

// "yes" and "challenge" (allowed after authentication) count as possible.
bool AskLogind(sd_bus* bus, const char* method)
{
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  bool possible = false;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", method, &error, &reply, "") >= 0)
  {
    const char* answer = nullptr;
    // The answer points into the reply, so it is compared before the reply is released.
    if (sd_bus_message_read(reply, "s", &answer) >= 0 && answer)
      possible = std::string(answer) == "yes" || std::string(answer) == "challenge";
  }
  else
  {
    CLog::Log(LOGDEBUG, "CWin32PowerSyscall: %s failed: %s", method,
              error.message ? error.message : "unknown error");
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return possible;
}

// PrepareForSleep(true) before the machine sleeps, (false) after it woke.
int OnPrepareForSleep(sd_bus_message* message, void* /*userdata*/, sd_bus_error* /*error*/)
{
  int sleeping = 0;
  if (sd_bus_message_read(message, "b", &sleeping) < 0)
    return 0;
  if (sleeping)
    CWin32PowerSyscall::SetOnSuspend();
  else
    CWin32PowerSyscall::SetOnResume();
  return 0;
}

// A file that is missing or cannot be read gives an empty line.
std::string ReadLine(const std::filesystem::path& file)
{
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

} // namespace

CWin32PowerStateWorker::CWin32PowerStateWorker(PowerAction action)
    : CThread("CWin32PowerStateWorker"), m_action(action)
{}

CWin32PowerStateWorker::~CWin32PowerStateWorker()
{
  StopThread(true);
}

bool CWin32PowerStateWorker::QueryStateChange(int state)
{
  if (!m_running)
    return false;
  // The exchange stores the request and shows what was there. A second suspend while the first is
  // pending or running returns false; a different request replaces one not yet taken.
  if (m_state.exchange(state) == state)
    return false;
  m_queryEvent.Set();
  return true;
}

void CWin32PowerStateWorker::Process()
{
  CEventGroup events{&m_queryEvent, &m_StopEvent};
  while (!m_bStop)
  {
    if (events.Wait() != &m_queryEvent || m_bStop)
      continue;

    // Reset before reading, so that a request made while the action runs
    // sets the event again and is carried out next, not lost.
    m_queryEvent.Reset();
    int state = m_state.load();
    // A request may be stored before the load above but set the event after the reset. It has then
    // already run, and the extra wake-up finds nothing to do.
    if (state == IPowerSyscall::POWERSTATE_NONE)
      continue;
    if (m_action)
      m_action(state);
    // Clears the state only if it is still the one just run. If a reboot was requested during a
    // suspend, the reboot stays and the event it set starts the next pass.
    m_state.compare_exchange_strong(state, IPowerSyscall::POWERSTATE_NONE);
  }
}

std::unique_ptr<CWin32PowerSyscall> CWin32PowerSyscall::Create()
{
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0)
  {
    CLog::Log(LOGINFO, "CWin32PowerSyscall: no system bus, power actions unavailable");
    return nullptr;
  }
  Capabilities capabilities;
  capabilities.powerdown = AskLogind(bus, "CanPowerOff");
  capabilities.suspend = AskLogind(bus, "CanSuspend");
  capabilities.hibernate = AskLogind(bus, "CanHibernate");
  capabilities.reboot = AskLogind(bus, "CanReboot");

  auto syscall = std::make_unique<CWin32PowerSyscall>(&CWIN32Util::PerformPowerAction,
                                                      capabilities);
  if (sd_bus_match_signal(bus, &syscall->m_sleepSignal, "org.freedesktop.login1",
                          "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                          "PrepareForSleep", &OnPrepareForSleep, nullptr) < 0)
  {
    CLog::Log(LOGWARNING, "CWin32PowerSyscall: cannot follow the sleep signal");
    // Without the signal the bus has no further use; power actions still work through the worker.
    sd_bus_flush_close_unref(bus);
    return syscall;
  }
  // From here the syscall owns the bus and releases it in its destructor.
  syscall->m_bus = bus;
  return syscall;
}

CWin32PowerSyscall::CWin32PowerSyscall(CWin32PowerStateWorker::PowerAction action,
                                       const Capabilities& capabilities,
                                       std::string powerSupplyFolder)
    : m_worker(action), m_capabilities(capabilities),
      m_powerSupplyFolder(std::move(powerSupplyFolder))
{
  m_worker.Create();
  // Requests are refused until the worker runs; do not hand out a syscall
  // that would refuse the first one.
  m_worker.WaitStarted();
}

CWin32PowerSyscall::~CWin32PowerSyscall()
{
  // The worker stops first, so no action runs during the teardown; the signal's slot goes before
  // the bus it belongs to.
  m_worker.StopThread(true);
  sd_bus_slot_unref(m_sleepSignal);
  sd_bus_flush_close_unref(m_bus);
}

// True means that the worker took the request, not that the action succeeded; the same holds for
// the three methods below.
bool CWin32PowerSyscall::Powerdown()
{
  return m_worker.QueryStateChange(POWERSTATE_SHUTDOWN);
}

bool CWin32PowerSyscall::Suspend()
{
  return m_worker.QueryStateChange(POWERSTATE_SUSPEND);
}

bool CWin32PowerSyscall::Hibernate()
{
  return m_worker.QueryStateChange(POWERSTATE_HIBERNATE);
}

bool CWin32PowerSyscall::Reboot()
{
  return m_worker.QueryStateChange(POWERSTATE_REBOOT);
}

// The first supply of type "Battery" decides. The result is 0 when there is none or its capacity
// cannot be used.
int CWin32PowerSyscall::BatteryLevel()
{
  std::error_code ec;
  std::filesystem::directory_iterator it(m_powerSupplyFolder, ec);
  if (ec)
    return 0;
  for (const auto& entry : it)
  {
    if (ReadLine(entry.path() / "type") != "Battery")
      continue;
    const std::string capacity = ReadLine(entry.path() / "capacity");
    char* end = nullptr;
    const long percent = std::strtol(capacity.c_str(), &end, 10);
    // An empty or non-numeric text leaves end at the start: "87" gives 87, while "" and "120" give
    // 0.
    if (end == capacity.c_str() || percent < 0 || percent > 100)
      return 0;
    return static_cast<int>(percent);
  }
  return 0;
}

bool CWin32PowerSyscall::DispatchPowerEvents(IPowerEventsCallback* callback)
{
  if (!callback)
    return false;
  // Takes in the signals that arrived since the last frame, without waiting.
  for (int i = 0; m_bus && i < 64 && sd_bus_process(m_bus, nullptr) > 0; ++i)
  {}
  // One event is reported per call, sleep first: if both flags are set, OnWake follows on the next
  // call.
  if (g_suspendPending)
  {
    callback->OnSleep();
    // Cleared after the callback, so IsSuspending still returns true while OnSleep runs.
    g_suspendPending = false;
    return true;
  }
  if (g_resumePending)
  {
    callback->OnWake();
    g_resumePending = false;
    return true;
  }
  return false;
}

void CWin32PowerSyscall::SetOnSuspend()
{
  g_suspendPending = true;
}

void CWin32PowerSyscall::SetOnResume()
{
  g_resumePending = true;
}

bool CWin32PowerSyscall::IsSuspending()
{
  return g_suspendPending;
}
