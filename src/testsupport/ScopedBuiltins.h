#pragma once

#include "commands/Builtins.h"

#include <utility>

namespace testsupport
{

// Built-in commands registered for the object's lifetime, so that a test
// sees what the code under test runs through the command registry. A name
// that is registered already keeps its command, so use names the binary
// registers nowhere else.
class CScopedBuiltins
{
public:
  explicit CScopedBuiltins(BuiltinCommandMap commands) : m_commands(std::move(commands))
  {
    CBuiltins::GetInstance().RegisterCommands(m_commands);
  }
  ~CScopedBuiltins() { CBuiltins::GetInstance().UnregisterCommands(m_commands); }
  CScopedBuiltins(const CScopedBuiltins&) = delete;
  CScopedBuiltins& operator=(const CScopedBuiltins&) = delete;

private:
  BuiltinCommandMap m_commands;
};

} // namespace testsupport
