/*
 * Starts scripts on pooled threads, keeps track of them by id and path, and clears them away once
 * they end. ExecuteAsync picks an invoker by extension, records a CScriptRun and hands it to a
 * CScriptThread, which calls Run and then Finish; Finish reports back through OnScriptEnded, and
 * ProcessFrame later deletes the run. m_lock guards scripts, paths and handlers, m_threadsLock the
 * threads and their hand-over. Where both are held m_lock is taken first, so a script thread drops
 * m_threadsLock before it reports an end.
 */
#include "scripting/ScriptInvocationManager.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace
{
// Holds the first manager built; a later one leaves it as it is, and only the recorded one clears
// it as it is destroyed.
std::atomic<CScriptInvocationManager*> existing{nullptr};

std::string LowerExtension(const std::string& path)
{
  // Must give the lower-case form AddLanguageHandler stores, so that a script ending in .PY finds
  // the handler of .py. The lambda takes an unsigned char because tolower must not be given a
  // negative character.
  std::string extension = PathUtils::GetExtension(path);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}
} // namespace

CScriptRun::CScriptRun(std::shared_ptr<ILanguageInvoker> invoker, CScriptInvocationManager* manager,
                       int scriptId, AddonRecordPtr addon, std::string script,
                       std::vector<std::string> arguments)
    : m_invoker(std::move(invoker)), m_manager(manager), m_scriptId(scriptId),
      m_addon(std::move(addon)), m_script(std::move(script)), m_arguments(std::move(arguments))
{}

CScriptRun::~CScriptRun()
{
  // States up to Stopping are those of a run not yet over; a later one needs no stop.
  if (m_invoker->GetState() <= InvokerState::Stopping)
    m_invoker->Stop(true);
  // A run no thread took never gets m_ended set, so waiting for it would not end.
  if (m_taken)
    m_ended.Wait();
}

bool CScriptRun::StopAndWait(unsigned milliseconds)
{
  if (m_invoker->GetState() <= InvokerState::Stopping)
    m_invoker->Stop(true);
  // A run that was never taken counts as ended at once; otherwise the result is whether m_ended
  // came within the limit.
  return !m_taken || m_ended.WaitMSec(milliseconds);
}

void CScriptRun::Run()
{
  m_invoker->SetId(m_scriptId);
  if (m_addon)
    m_invoker->SetAddon(m_addon);
  try
  {
    m_invoker->Execute(m_script, m_arguments);
  }
  catch (...)
  {
    // The failure callback can throw too. It is caught so that the thread still reaches Finish,
    // without which nobody waiting on m_ended would go on.
    try
    {
      m_invoker->OnExecutionFailed();
    }
    catch (...)
    {
      CLog::Log(LOGERROR, "CScriptRun: script %d failed as it failed", m_scriptId);
    }
  }
}

void CScriptRun::Finish()
{
  // The catch covers both callbacks so that m_ended is set whatever they do; a destructor may be
  // waiting on it.
  try
  {
    m_invoker->OnExecutionDone();
    if (m_manager)
      m_manager->OnScriptEnded(m_scriptId);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "CScriptRun: script %d failed at its end", m_scriptId);
  }
  // The run may be deleted as soon as this is set.
  m_ended.Set();
}

void CScriptThread::Process()
{
  // Held except while the script runs and while its end is told: Run may last long, and Finish
  // takes the manager's m_lock.
  std::unique_lock<std::mutex> lock(m_manager.m_threadsLock);
  for (;;)
  {
    m_manager.m_threadsWake.wait(lock, [this] { return m_next || m_manager.m_closing; });
    // A run handed over just before closing is still run, as only an empty m_next ends the loop.
    if (!m_next)
      break;
    m_current = std::exchange(m_next, nullptr);
    lock.unlock();
    m_current->Run();
    lock.lock();
    // Waiting before the run's end is told: a caller that starts the next
    // script when told finds this thread.
    const bool stays = !m_manager.m_closing && !m_abandoned &&
                       m_manager.m_idleThreads.size() < CScriptInvocationManager::IdleThreadsKept;
    // Once listed, the thread may be given its next run while still inside Finish below; the wait
    // then sees m_next set and does not sleep. With four threads listed already, a fifth retires.
    if (stays)
      m_manager.m_idleThreads.push_back(this);
    else
      m_retired = true;
    // Cleared under the lock because EndThreads compares it. The local pointer serves for the last
    // call, after which the run may be gone.
    CScriptRun* ended = std::exchange(m_current, nullptr);
    lock.unlock();
    ended->Finish();
    if (!stays)
      return;
    lock.lock();
  }
  m_retired = true;
}

CScriptInvocationManager& CScriptInvocationManager::GetInstance()
{
  static CScriptInvocationManager instance;
  return instance;
}

CScriptInvocationManager* CScriptInvocationManager::Existing()
{
  return existing.load();
}

CScriptInvocationManager::CScriptInvocationManager()
{
  CScriptInvocationManager* none = nullptr;
  existing.compare_exchange_strong(none, this);
}

CScriptInvocationManager::~CScriptInvocationManager()
{
  // The runs wait for the threads running them.
  std::map<int, ScriptEntry> scripts;
  {
    // Swapped out first, as each run's destructor waits for a thread that needs m_lock in
    // OnScriptEnded; that call then finds no entry and returns.
    CScopedLock lock(m_lock);
    scripts.swap(m_scripts);
  }
  scripts.clear();
  EndThreads(true);
  CScriptInvocationManager* self = this;
  existing.compare_exchange_strong(self, nullptr);
}

void CScriptInvocationManager::AddLanguageHandler(ILanguageInvocationHandler* handler,
                                                  const std::string& extension)
{
  if (!handler || extension.empty())
    return;
  // "PY" becomes "py" and then ".py", the form the handlers are looked up by.
  std::string normalised = extension;
  std::transform(normalised.begin(), normalised.end(), normalised.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (normalised[0] != '.')
    normalised.insert(0, ".");
  CScopedLock lock(m_lock);
  m_handlers.emplace(normalised, handler);
}

std::shared_ptr<ILanguageInvoker>
CScriptInvocationManager::InvokerFor(const std::string& script) const
{
  ILanguageInvocationHandler* handler = nullptr;
  {
    CScopedLock lock(m_lock);
    auto it = m_handlers.find(LowerExtension(script));
    if (it == m_handlers.end())
      return nullptr;
    // Only the pointer is read under the lock, so NewInvoker runs without it.
    handler = it->second;
  }
  return handler->NewInvoker();
}

int CScriptInvocationManager::ExecuteAsync(const std::string& script, const AddonRecordPtr& addon,
                                           const std::vector<std::string>& arguments)
{
  if (script.empty())
    return -1;
  std::shared_ptr<ILanguageInvoker> invoker = InvokerFor(script);
  return ExecuteAsync(script, std::move(invoker), addon, arguments);
}

int CScriptInvocationManager::ExecuteAsync(const std::string& script,
                                           std::shared_ptr<ILanguageInvoker> invoker,
                                           const AddonRecordPtr& addon,
                                           const std::vector<std::string>& arguments)
{
  if (script.empty() || !invoker)
    return -1;
  // Asked before m_lock is taken, so slow storage holds up no other caller of the manager.
  if (!XFILE::CFile::Exists(script, false))
  {
    CLog::Log(LOGERROR, "%s - Not executing non-existing script %s",
              "CScriptInvocationManager::ExecuteAsync", script.c_str());
    return -1;
  }
  // Held until StartRun returns: a script that ends at once waits in OnScriptEnded, and
  // ProcessFrame cannot delete the run while StartRun still looks at it.
  CScopedLock lock(m_lock);
  // Ids begin at 0, so 0 is a valid script and failure needs a negative value.
  const int id = m_nextId++;
  auto run = std::make_unique<CScriptRun>(std::move(invoker), this, id, addon, script, arguments);
  CScriptRun* started = run.get();
  m_scripts[id] = {std::move(run), script, false};
  // A second run of the same path takes the name over: with runs 3 and 4, stopping by path reaches
  // 4, and 3 is reached by its id.
  m_scriptPaths[script] = id;
  StartRun(started);
  return id;
}

void CScriptInvocationManager::StartRun(CScriptRun* run)
{
  CScriptThread* created = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_threadsLock);
    CScriptThread* thread = nullptr;
    if (!m_idleThreads.empty())
    {
      thread = m_idleThreads.back();
      m_idleThreads.pop_back();
    }
    else
    {
      m_threads.push_back(std::make_unique<CScriptThread>(*this));
      thread = created = m_threads.back().get();
    }
    // Set before the thread can see the run, so that whoever deletes the run waits for the thread.
    run->Taken(true);
    thread->m_next = run;
  }
  // The threads share one condition; waking a single one might pick a thread with no m_next, which
  // would only sleep again.
  m_threadsWake.notify_all();
  if (created)
  {
    created->Create();
    // A thread that could not start ran nothing: the run must not wait for it.
    if (created->WaitForThreadExit(0) && !run->HasEnded())
      run->Taken(false);
  }
}

void CScriptInvocationManager::EndThreads(bool all, const std::vector<CScriptRun*>& stuck)
{
  // Filled under the lock and emptied after it: a thread's destructor waits for the thread, which
  // needs m_threadsLock to leave Process.
  std::vector<std::unique_ptr<CScriptThread>> ended;
  {
    std::lock_guard<std::mutex> lock(m_threadsLock);
    if (all)
    {
      m_closing = true;
      // No further run may go to a thread that is about to end.
      m_idleThreads.clear();
    }
    for (auto it = m_threads.begin(); it != m_threads.end();)
    {
      CScriptThread* thread = it->get();
      if (all && (std::find(stuck.begin(), stuck.end(), thread->m_current) != stuck.end() ||
                  std::find(stuck.begin(), stuck.end(), thread->m_next) != stuck.end()))
      {
        // Its script did not stop: joining it would keep the program from
        // ending.
        thread->m_abandoned = true;
        (void)it->release();
        it = m_threads.erase(it);
      }
      // One still telling of its run's end is left for a later frame: the
      // main thread waits for no script here.
      else if (all || (thread->m_retired && thread->WaitForThreadExit(0)))
      {
        ended.push_back(std::move(*it));
        it = m_threads.erase(it);
      }
      else
        ++it;
    }
  }
  m_threadsWake.notify_all();
  // Each one's destructor waits for its thread.
  ended.clear();
  if (all)
  {
    // Set back only after the joins, since a thread waking to false would go back to waiting.
    std::lock_guard<std::mutex> lock(m_threadsLock);
    m_closing = false;
  }
}

bool CScriptInvocationManager::Stop(int scriptId, bool wait)
{
  if (scriptId < 0)
    return false;
  std::shared_ptr<ILanguageInvoker> invoker;
  {
    CScopedLock lock(m_lock);
    auto it = m_scripts.find(scriptId);
    if (it == m_scripts.end() || it->second.done)
      return false;
    // The shared pointer keeps the invoker alive if ProcessFrame deletes the run meanwhile, and
    // lets it be stopped without the lock.
    invoker = it->second.run->GetInvoker();
  }
  const bool result = invoker->Stop(true);
  if (wait)
  {
    // A fresh event nobody sets serves as a 20 ms sleep. m_lock is free between the checks, so the
    // script can report its end.
    while (IsRunning(scriptId))
      CEvent().WaitMSec(20);
  }
  return result;
}

bool CScriptInvocationManager::Stop(const std::string& script, bool wait)
{
  int id = -1;
  {
    CScopedLock lock(m_lock);
    auto it = m_scriptPaths.find(script);
    if (it == m_scriptPaths.end())
      return false;
    id = it->second;
  }
  return Stop(id, wait);
}

void CScriptInvocationManager::StopAll(bool wait)
{
  // Ids are gathered first, as Stop takes m_lock itself; a script started after that is not in the
  // list.
  std::vector<int> ids;
  {
    CScopedLock lock(m_lock);
    for (const auto& [id, entry] : m_scripts)
      if (!entry.done)
        ids.push_back(id);
  }
  for (int id : ids)
    Stop(id, wait);
}

bool CScriptInvocationManager::IsRunning(int scriptId) const
{
  CScopedLock lock(m_lock);
  auto it = m_scripts.find(scriptId);
  // False as soon as the invoker is past Stopping, which can be before OnScriptEnded has marked
  // the entry.
  return it != m_scripts.end() && !it->second.done && !it->second.run->IsFinished();
}

bool CScriptInvocationManager::IsScriptRunning(const std::string& script) const
{
  int id = -1;
  {
    CScopedLock lock(m_lock);
    auto it = m_scriptPaths.find(script);
    if (it == m_scriptPaths.end())
      return false;
    id = it->second;
  }
  return IsRunning(id);
}

void CScriptInvocationManager::OnScriptEnded(int scriptId)
{
  CScopedLock lock(m_lock);
  auto it = m_scripts.find(scriptId);
  if (it == m_scripts.end())
    return;
  // Only marked here: this is called from the run's own Finish, and deleting the run would wait
  // for an m_ended that is set after this call.
  it->second.done = true;
  // The path stays when a newer run of the same script has taken it over.
  auto path = m_scriptPaths.find(it->second.script);
  if (path != m_scriptPaths.end() && path->second == scriptId)
    m_scriptPaths.erase(path);
}

void CScriptInvocationManager::ProcessFrame()
{
  std::vector<std::unique_ptr<CScriptRun>> finished;
  std::vector<ILanguageInvocationHandler*> handlers;
  {
    CScopedLock lock(m_lock);
    for (auto it = m_scripts.begin(); it != m_scripts.end();)
    {
      if (it->second.done)
      {
        finished.push_back(std::move(it->second.run));
        it = m_scripts.erase(it);
      }
      else
        ++it;
    }
    // A handler registered for two extensions is called once per frame.
    for (const auto& [extension, handler] : m_handlers)
      if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
  }
  // Their invokers go before the handlers look at what is left.
  finished.clear();
  EndThreads(false);
  for (ILanguageInvocationHandler* handler : handlers)
    handler->DoHousekeeping();
}

void CScriptInvocationManager::ShutdownAll()
{
  ProcessFrame();
  std::map<int, ScriptEntry> scripts;
  std::vector<ILanguageInvocationHandler*> handlers;
  {
    CScopedLock lock(m_lock);
    // From here IsRunning is false for these scripts, and OnScriptEnded finds no entry to mark.
    scripts.swap(m_scripts);
    m_scriptPaths.clear();
    for (const auto& [extension, handler] : m_handlers)
      if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
    // Without handlers a start by path alone fails with -1.
    m_handlers.clear();
  }
  std::vector<CScriptRun*> stuck;
  // The limit counts for each script in turn: two that do not stop take about 24 seconds together.
  for (auto& [id, entry] : scripts)
  {
    if (!entry.run->StopAndWait(ShutdownWaitMs))
    {
      // Waiting on would keep the program from ending; its thread and
      // invoker stay allocated.
      CLog::Log(LOGERROR, "CScriptInvocationManager: script %d (%s) did not stop, leaving it", id,
                entry.script.c_str());
      stuck.push_back(entry.run.release());
    }
  }
  scripts.clear();
  EndThreads(true, stuck);
  for (ILanguageInvocationHandler* handler : handlers)
    handler->Shutdown();
}
