#pragma once

// The settings read from the project's own definitions, behind special roots
// in a fresh folder, without components: for tests of code that reads
// settings rather than of the settings.

#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace testsupport
{

class LoadedSettingsTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    if (HasFatalFailure())
      return;
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
  }

  void TearDown() override
  {
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    SpecialRootsTest::TearDown();
  }
};

} // namespace testsupport
