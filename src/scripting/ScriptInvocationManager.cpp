#include "scripting/ScriptInvocationManager.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<CScriptInvocationManager*> existing{nullptr};

std::string LowerExtension(const std::string& path)
{
  std::string extension = PathUtils::GetExtension(path);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}
} // namespace

CLanguageInvokerThread::CLanguageInvokerThread(std::shared_ptr<ILanguageInvoker> invoker,
                                               CScriptInvocationManager* manager, int scriptId,
                                               AddonRecordPtr addon, std::string script,
                                               std::vector<std::string> arguments)
    : CThread("LanguageInvoker"), m_invoker(std::move(invoker)), m_manager(manager),
      m_scriptId(scriptId), m_addon(std::move(addon)), m_script(std::move(script)),
      m_arguments(std::move(arguments))
{}

CLanguageInvokerThread::~CLanguageInvokerThread()
{
  if (m_invoker->GetState() <= InvokerState::Stopping)
    m_invoker->Stop(true);
  StopThread(true);
}

bool CLanguageInvokerThread::StopAndWait(unsigned milliseconds)
{
  if (m_invoker->GetState() <= InvokerState::Stopping)
    m_invoker->Stop(true);
  m_bStop = true;
  return WaitForThreadExit(milliseconds);
}

void CLanguageInvokerThread::OnStartup()
{
  m_invoker->SetId(m_scriptId);
  if (m_addon)
    m_invoker->SetAddon(m_addon);
}

void CLanguageInvokerThread::Process()
{
  try
  {
    m_invoker->Execute(m_script, m_arguments);
  }
  catch (...)
  {
    OnException();
  }
}

void CLanguageInvokerThread::OnExit()
{
  m_invoker->OnExecutionDone();
  if (m_manager)
    m_manager->OnScriptEnded(m_scriptId);
}

void CLanguageInvokerThread::OnException()
{
  m_invoker->OnExecutionFailed();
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
  CScriptInvocationManager* self = this;
  existing.compare_exchange_strong(self, nullptr);
}

void CScriptInvocationManager::AddLanguageHandler(ILanguageInvocationHandler* handler,
                                                  const std::string& extension)
{
  if (!handler || extension.empty())
    return;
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
  if (!XFILE::CFile::Exists(script, false))
  {
    CLog::Log(LOGERROR, "%s - Not executing non-existing script %s",
              "CScriptInvocationManager::ExecuteAsync", script.c_str());
    return -1;
  }
  CScopedLock lock(m_lock);
  const int id = m_nextId++;
  auto thread = std::make_unique<CLanguageInvokerThread>(std::move(invoker), this, id, addon,
                                                         script, arguments);
  CLanguageInvokerThread* started = thread.get();
  m_scripts[id] = {std::move(thread), script, false};
  m_scriptPaths[script] = id;
  started->Create();
  return id;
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
    invoker = it->second.thread->GetInvoker();
  }
  const bool result = invoker->Stop(true);
  if (wait)
  {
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
  return it != m_scripts.end() && !it->second.done && !it->second.thread->IsFinished();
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
  it->second.done = true;
  auto path = m_scriptPaths.find(it->second.script);
  if (path != m_scriptPaths.end() && path->second == scriptId)
    m_scriptPaths.erase(path);
}

void CScriptInvocationManager::ProcessFrame()
{
  std::vector<std::unique_ptr<CLanguageInvokerThread>> finished;
  std::vector<ILanguageInvocationHandler*> handlers;
  {
    CScopedLock lock(m_lock);
    for (auto it = m_scripts.begin(); it != m_scripts.end();)
    {
      if (it->second.done)
      {
        finished.push_back(std::move(it->second.thread));
        it = m_scripts.erase(it);
      }
      else
        ++it;
    }
    for (const auto& [extension, handler] : m_handlers)
      if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
  }
  // Their invokers go before the handlers look at what is left.
  finished.clear();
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
    scripts.swap(m_scripts);
    m_scriptPaths.clear();
    for (const auto& [extension, handler] : m_handlers)
      if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
    m_handlers.clear();
  }
  for (auto& [id, entry] : scripts)
  {
    if (!entry.thread->StopAndWait(ShutdownWaitMs))
    {
      // Waiting on would keep the program from ending; its thread and
      // invoker stay allocated.
      CLog::Log(LOGERROR, "CScriptInvocationManager: script %d (%s) did not stop, leaving it", id,
                entry.script.c_str());
      (void)entry.thread.release();
    }
  }
  scripts.clear();
  for (ILanguageInvocationHandler* handler : handlers)
    handler->Shutdown();
}
