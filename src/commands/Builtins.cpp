#include "commands/Builtins.h"

#include "commands/BuiltinsServices.h"
#include "commands/CallerRule.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"

#include <utility>

namespace
{
std::string Lower(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

// Why the command running on this thread failed, as it said.
thread_local std::string whyFailed;
} // namespace

CBuiltins& CBuiltins::GetInstance()
{
  static CBuiltins instance;
  return instance;
}

void CBuiltins::RegisterCommands(const BuiltinCommandMap& commands)
{
  std::lock_guard lock(m_lock);
  for (const auto& [name, command] : commands)
    m_commands.emplace(Lower(name), command);
}

void CBuiltins::UnregisterCommands(const BuiltinCommandMap& commands)
{
  std::lock_guard lock(m_lock);
  for (const auto& entry : commands)
    m_commands.erase(Lower(entry.first));
}

bool CBuiltins::Find(const std::string& text, std::string& name,
                     std::vector<std::string>& parameters, BuiltinCommand& command) const
{
  CUtil::SplitExecFunction(text, name, parameters);
  name = Lower(name);
  std::lock_guard lock(m_lock);
  const auto it = m_commands.find(name);
  if (it == m_commands.end())
    return false;
  command = it->second;
  return true;
}

bool CBuiltins::IsKnownCommand(const std::string& text) const
{
  std::string name;
  std::vector<std::string> parameters;
  BuiltinCommand command;
  return Find(text, name, parameters, command);
}

bool CBuiltins::HasCommand(const std::string& text) const
{
  std::string name;
  std::vector<std::string> parameters;
  BuiltinCommand command;
  return Find(text, name, parameters, command) && parameters.size() >= command.parameters;
}

bool CBuiltins::IsPowerDownCommand(const std::string& text) const
{
  std::string name;
  std::vector<std::string> parameters;
  CUtil::SplitExecFunction(text, name, parameters);
  name = Lower(name);
  if (name == "reboot" || name == "restart" || name == "reset" || name == "powerdown" ||
      name == "hibernate" || name == "suspend")
    return true;
  if (name == "shutdown")
  {
    const int state = GetServices<BuiltinsServices>()->getShutdownState();
    return state >= 1 && state <= 3;
  }
  return false;
}

bool CBuiltins::IsQuitCommand(const std::string& text) const
{
  std::string name;
  std::vector<std::string> parameters;
  CUtil::SplitExecFunction(text, name, parameters);
  name = Lower(name);
  return name == "quit" ||
         (name == "shutdown" && GetServices<BuiltinsServices>()->getShutdownState() == 0);
}

bool CBuiltins::MayRun(const std::string& text, const CCaller& caller) const
{
  std::string name;
  std::vector<std::string> parameters;
  CUtil::SplitExecFunction(text, name, parameters);
  return CCallerRule::MayRun(caller, Lower(name), parameters);
}

std::string CBuiltins::Shown(std::string text)
{
  if (text.size() > 256)
    text = text.substr(0, 256) + "...";
  for (char& c : text)
  {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = ' ';
  }
  return text;
}

int CBuiltins::Execute(const std::string& text, const CCaller& caller)
{
  const CCallerRule::CScope scope(caller);
  return Execute(text);
}

void CBuiltins::SayWhyFailed(std::string why)
{
  whyFailed = std::move(why);
}

std::string CBuiltins::TakeWhyFailed()
{
  return std::exchange(whyFailed, std::string());
}

int CBuiltins::Execute(const std::string& text)
{
  whyFailed.clear();
  std::string name;
  std::vector<std::string> parameters;
  BuiltinCommand command;
  const auto services = GetServices<BuiltinsServices>();
  const bool found = Find(text, name, parameters, command);
  if (!CCallerRule::MayRun(CCallerRule::Current(), name, parameters))
    return -1;
  if (!found)
  {
    if (services->executeRemoteCommand(name, parameters))
      return 0;
    CLog::Log(LOGWARNING, "CBuiltins::Execute: unknown command: %s", name.c_str());
    return -1;
  }
  if (parameters.size() < command.parameters)
  {
    CLog::Log(LOGERROR, "%s called with invalid number of parameters (should be: %zu, is %zu)",
              name.c_str(), command.parameters, parameters.size());
    return -1;
  }
  if (command.guiThread)
  {
    if (const std::optional<int> result = services->runOnGuiThread(text, CCallerRule::Current()))
      return *result;
  }
  // The parameters as split: never joined into a new text, so a parameter
  // cannot add another parameter or command.
  return command.execute(parameters);
}
