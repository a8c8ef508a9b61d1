#pragma once

// The settings read from the project's own definitions, behind special roots
// in a folder of the test's own, for the dialogs' tests (which already derive
// from the dialog fixture).

#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/Settings.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace videowindowstest
{

class CLoadedSettings
{
public:
  // special://masterprofile/ holds Thumbnails/ and, with the database
  // folder pointed there, the databases.
  void Load()
  {
    for (const char* dir : {"vrin/system", "master/Thumbnails", "profile", "home", "temp"})
      std::filesystem::create_directories(m_root.Path(dir));
    CSpecialPaths::SetVrinPath(m_root.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_root.Path("master") + "/");
    CSpecialPaths::SetProfilePath(m_root.Path("profile") + "/");
    CSpecialPaths::SetHomePath(m_root.Path("home") + "/");
    CSpecialPaths::SetTempPath(m_root.Path("temp") + "/");
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_root.Path("vrin/system/settings"));
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
  }

  ~CLoadedSettings()
  {
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
  }

  const testsupport::CTempFolder& Root() const { return m_root; }

private:
  testsupport::CTempFolder m_root{"pemtar-videowindows"};
};

} // namespace videowindowstest
