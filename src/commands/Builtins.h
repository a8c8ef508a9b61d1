#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One built-in command as a module registers it.
struct BuiltinCommand
{
  // The fewest parameters it runs with.
  size_t parameters = 0;
  // Answers 0 for success.
  std::function<int(const std::vector<std::string>& parameters)> execute;
  // Whether it touches windows and so runs on the GUI thread only.
  bool guiThread = false;
};

// Command names, lower-cased, to their commands.
using BuiltinCommandMap = std::map<std::string, BuiltinCommand>;

struct CCaller;

// The registry of built-in commands: texts like "ActivateWindow(Home)" that
// skins, key maps, media and remote callers run by name; which a client may
// run is the caller rule's (commands/CallerRule.h). Any thread.
class CBuiltins
{
public:
  static CBuiltins& GetInstance();

  // Adds a module's commands; names are lower-cased, and a name already
  // registered keeps its first command.
  void RegisterCommands(const BuiltinCommandMap& commands);
  // Takes a module's commands out again.
  void UnregisterCommands(const BuiltinCommandMap& commands);

  // The text names a registered command, whatever its parameters.
  bool IsKnownCommand(const std::string& text) const;
  // Registered, and the text gives at least as many parameters as it needs.
  bool HasCommand(const std::string& text) const;
  // The command powers the machine down or restarts it ("shutdown" only
  // while the shutdown state powers down, hibernates or suspends).
  bool IsPowerDownCommand(const std::string& text) const;
  // The command ends the program ("shutdown" only while the shutdown state
  // quits).
  bool IsQuitCommand(const std::string& text) const;
  // Whether the caller may run the text, by the caller rule; a refusal is
  // logged as the rule says.
  bool MayRun(const std::string& text, const CCaller& caller) const;

  // Runs the text for the thread's caller (CCallerRule::Current): the
  // command's result (0 for success), -1 for too few parameters, a command
  // the caller may not run, or an unknown command no one else took. A
  // command run from within another one runs for the same caller.
  int Execute(const std::string& text);
  // Runs the text for the caller given (an event-server remote, a JSON-RPC
  // client, or the program's own callers: key maps, skins, scripts).
  int Execute(const std::string& text, const CCaller& caller);
  // A caller's text as the log shows it: bounded, control characters blanked.
  static std::string Shown(std::string text);
  // Why the command running on this thread failed, in the words it showed
  // the user; Execute forgets it before each command, a caller that answers
  // a client with it takes it after.
  static void SayWhyFailed(std::string why);
  static std::string TakeWhyFailed();

private:
  CBuiltins() = default;

  bool Find(const std::string& text, std::string& name, std::vector<std::string>& parameters,
            BuiltinCommand& command) const;

  mutable std::mutex m_lock;
  BuiltinCommandMap m_commands;
};
