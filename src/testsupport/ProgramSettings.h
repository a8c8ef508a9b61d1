#pragma once

// The program's own settings files linked under vrin/system of a test
// folder, with the profile folder beside them, and the settings loaded from
// them without components.

#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/Settings.h"
#include "testsupport/TempFolder.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace testsupport
{

// profile is the folder of the master profile, which is also the current one.
inline void LoadProgramSettings(CTempFolder& data, const std::string& profile)
{
  std::filesystem::create_directories(data / "vrin/system");
  std::filesystem::create_directories(data / profile);
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                            data / "vrin/system/settings");
  CSpecialPaths::SetVrinPath(data.Path("vrin") + "/");
  CSpecialPaths::SetMasterProfilePath(data.Path(profile) + "/");
  CSpecialPaths::SetProfilePath(data.Path(profile) + "/");
  CSettings::SetComponents({});
  ASSERT_TRUE(CSettings::Get().Initialize());
  CSettings::Get().SetLoaded();
}

} // namespace testsupport
