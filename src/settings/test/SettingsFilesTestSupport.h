#pragma once

// Shared by the tests of the settings files: a temporary folder behind the
// special roots, and a captured log.

#include "core/Log.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/Settings.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace settingstest
{

// special://vrin/, special://masterprofile/, special://profile/, special://home/
// and special://temp/ in a fresh folder, removed with its contents.
class SpecialRootsTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pemtar-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp"})
      std::filesystem::create_directories(m_root / dir);
    CSpecialPaths::SetVrinPath(Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(Path("master") + "/");
    CSpecialPaths::SetProfilePath(Path("profile") + "/");
    CSpecialPaths::SetHomePath(Path("home") + "/");
    CSpecialPaths::SetTempPath(Path("temp") + "/");
  }

  void TearDown() override
  {
    CLog::Close();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

  std::string Write(const std::string& relative, const std::string& content) const
  {
    const std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path.string();
  }

  std::string Read(const std::string& relative) const
  {
    std::ifstream in(m_root / relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // The log goes to a file in the folder until LogText closes it.
  void CaptureLog()
  {
    CLog::Close();
    std::filesystem::create_directories(m_root / "log");
    CLog::Init(Path("log") + "/");
  }
  std::string LogText()
  {
    CLog::Close();
    return Read("log/pemtar.log");
  }

private:
  std::filesystem::path m_root;
};

// The application settings from the shipped definitions, initialised and
// not loaded yet.
class ShippedSettingsTest : public SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
  }
  void TearDown() override
  {
    CSettings::Get().Uninitialize();
    SpecialRootsTest::TearDown();
  }
};

} // namespace settingstest
