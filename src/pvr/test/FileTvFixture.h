#pragma once

// The shipped File TV back-end under the running manager: the shipped
// settings loaded, the back-end installed over a folder of the test's.

#include "addons/AddonMgr.h"
#include "database/DatabaseManager.h"
#include "pvr/PVRManager.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/test/PVRClientFixture.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace pvrtest
{

class PVRFileTvTest : public PVRClientTest
{
protected:
  // Under ASSERT_NO_FATAL_FAILURE.
  void LoadShippedSettings()
  {
    namespace fs = std::filesystem;
    const fs::path system = fs::path(m_folders.Root("vrin")) / "system";
    fs::create_directories(system);
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings", system / "settings");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
  }

  // The back-end reading the source folder, the databases and the add-on
  // manager started; under ASSERT_NO_FATAL_FAILURE.
  void InstallFileTv(const std::filesystem::path& source)
  {
    namespace fs = std::filesystem;
    fs::copy(PEMTAR_FILETV_DIR, fs::path(m_folders.Root("home")) / "addons" / "pvr.pemtar.filetv",
             fs::copy_options::recursive);
    fs::create_directories(UserFolder("pvr.pemtar.filetv"));
    std::ofstream(UserFolder("pvr.pemtar.filetv") / "settings.xml")
        << "<settings><setting id=\"source\" value=\"" << source.string() << "\"/></settings>";
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  }

  // The manager and the guide stopped, the guide emptied and its check
  // interval back at the default.
  static void StopManagerAndGuide()
  {
    PVR::CPVRManager::GetInstance().Stop();
    EPG::CEpgContainer::GetInstance().Stop();
    EPG::CEpgContainer::GetInstance().Clear(false);
    CAdvancedSettings::GetInstance().epgUpdateCheckInterval = 300;
  }

  // After a derived TearDown has stopped what it ran.
  void TearDown() override
  {
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    PVRClientTest::TearDown();
  }
};

} // namespace pvrtest
