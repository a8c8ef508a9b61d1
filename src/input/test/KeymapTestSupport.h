#pragma once

// Key maps in a fresh tree behind the special roots, a translator of the
// test's own, a stand-in command registry and the captured log.

#include "core/Log.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "input/ButtonTranslator.h"
#include "input/ButtonTranslatorServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace inputtest
{

class CTestTranslator : public CButtonTranslator
{
public:
  CTestTranslator() = default;
};

// The command names (lower case) that the stand-in registry knows; a text
// names a command when the part before "(" is one of them.
inline ButtonTranslatorServices RegistryKnowing(std::set<std::string> commands)
{
  ButtonTranslatorServices services;
  services.hasBuiltinCommand = [commands](const std::string& text) {
    return commands.count(text.substr(0, text.find('('))) > 0;
  };
  return services;
}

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
