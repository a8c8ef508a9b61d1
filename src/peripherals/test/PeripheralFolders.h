/*
 * Gives each test a fresh temporary folder with a profile and an installation in it, and points
 * the special paths at them. The helpers read and write the same folders by real path, so they see
 * what the tested code sees. A fixture that overrides SetUp must call this one before it writes.
 */
#pragma once

#include "filesystem/protocols/SpecialProtocol.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// A profile with its peripheral_data folder and an installation folder for
// the mappings file, reached through the program's file system.
class PeripheralFolders : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    std::filesystem::create_directories(m_folder / "profile/peripheral_data");
    std::filesystem::create_directories(m_folder / "vrin/system");
    // The trailing slash is added here because Path is given the bare folder name.
    CSpecialPaths::SetProfilePath(m_folder.Path("profile") + "/");
    CSpecialPaths::SetMasterProfilePath(m_folder.Path("profile") + "/");
    CSpecialPaths::SetVrinPath(m_folder.Path("vrin") + "/");
  }

  std::string DataFile(const std::string& name) const
  {
    return m_folder.Path("profile/peripheral_data/" + name);
  }
  std::string ReadData(const std::string& name) const
  {
    return testsupport::ReadFile(m_folder / ("profile/peripheral_data/" + name));
  }
  void WriteData(const std::string& name, const std::string& text) const
  {
    m_folder.Write("profile/peripheral_data/" + name, text);
  }
  void WriteMappings(const std::string& text) const
  {
    m_folder.Write("vrin/system/peripherals.xml", text);
  }

  testsupport::CTempFolder m_folder{"pemtar-periph"};
};
