#pragma once

// Key maps in a fresh tree behind the special roots, a translator of the
// test's own, commands in the registry and the captured log.

#include "commands/Builtins.h"
#include "core/Log.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "input/ButtonTranslator.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedBuiltins.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace inputtest
{

class CTestTranslator : public CButtonTranslator
{
public:
  CTestTranslator() = default;
};

// For its lifetime the command registry knows these names (lower case),
// each running with any parameters and doing nothing.
class CRegisteredCommands : public testsupport::CScopedBuiltins
{
public:
  explicit CRegisteredCommands(const std::set<std::string>& names)
      : CScopedBuiltins(Commands(names))
  {}

private:
  static BuiltinCommandMap Commands(const std::set<std::string>& names)
  {
    BuiltinCommandMap commands;
    for (const std::string& name : names)
      commands[name].execute = [](const std::vector<std::string>&) { return 0; };
    return commands;
  }
};

// special://vrin/ (with system/ below it), special://masterprofile/ and
// special://profile/ in a fresh folder.
class KeymapTreeTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    ASSERT_TRUE(m_root.IsValid());
    ASSERT_TRUE(m_log.IsOpen());
    for (const char* folder : {"vrin/system", "master", "profile"})
      std::filesystem::create_directories(m_root / folder);
    CSpecialPaths::SetVrinPath(m_root.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_root.Path("master") + "/");
    CSpecialPaths::SetProfilePath(m_root.Path("profile") + "/");
  }

  // A key map of the system folder ("vrin/system/keymaps/..."), the master
  // profile ("master/keymaps/...") or the profile ("profile/keymaps/...").
  std::string Write(const std::string& relative, const std::string& content)
  {
    return m_root.Write(relative, content);
  }
  void Remove(const std::string& relative) { std::filesystem::remove(m_root / relative); }

  testsupport::CTempFolder m_root{"pemtar-keymaps"};
  // At debug level, which a fresh log starts with.
  testsupport::CLogCapture m_log;
  CTestTranslator m_translator;
};

} // namespace inputtest
