/*
 * Installs the test back-end as a real add-on in temporary folders and gets its client through the
 * add-on manager, so tests use the same path as the program. Set-up puts the path of a switch file
 * in the environment; Client fills that file, writes the descriptor, copies the library and has
 * the manager look for it.
 */
#pragma once

#include "addons/AddonMgr.h"
#include "addons/binary/test/BinaryAddonFixture.h"
#include "gui/LocalizeStrings.h"
#include "pvr/PVRWiring.h"
#include "pvr/addons/PVRClient.h"
#include "testsupport/ShippedStrings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace pvrtest
{

using PVR::CPVRClient;

// The test back-end installed as an add-on, its switches in a file.

class PVRClientTest : public binarytest::BinaryAddonTest
{
protected:
  void SetUp() override
  {
    BinaryAddonTest::SetUp();
    WirePVR();
    CLocalizeStrings::GetApplicationStrings().LoadPoFile(testsupport::ShippedEnglishFile(), true);
    m_switchFile = Temp() / "pvr-switch";
    setenv("PEMTAR_TEST_PVR_SWITCH", m_switchFile.c_str(), 1);
  }

  void TearDown() override
  {
    unsetenv("PEMTAR_TEST_PVR_SWITCH");
    BinaryAddonTest::TearDown();
  }

  // The client the add-on manager makes for an installed back-end.
  std::shared_ptr<CPVRClient> Client(const std::string& id, const std::string& switches,
                                     const std::string& attributes = "",
                                     const std::string& library = "")
  {
    // One file serves every client of a test, so each new client replaces the switches of the one
    // before.
    std::ofstream(m_switchFile, std::ios::trunc) << switches;
    const std::string file = std::filesystem::path(PEMTAR_TEST_PVR_ADDON).filename().string();
    const std::string folder = m_folders.AddAddon(
        "home", id,
        addonstest::Descriptor(id,
                               "<extension point=\"vrin.pvrclient\" library_linux=\"" +
                                   (library.empty() ? file : library) + "\" " + attributes + "/>" +
                                   addonstest::AllPlatforms(),
                               "1.0.0"));
    // The copy keeps its real file name even when another library name was given for the
    // descriptor.
    std::filesystem::copy_file(PEMTAR_TEST_PVR_ADDON, std::filesystem::path(folder) / file,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(UserFolder(id));
    ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
    // The manager outlives a single call: the first client initializes it, later ones only need a
    // new search.
    if (manager.IsInitialized())
      manager.FindAddons();
    else
      EXPECT_TRUE(manager.Init());
    ADDON::AddonPtr addon;
    EXPECT_TRUE(manager.GetAddon(id, addon, ADDON::ADDON_PVRCLIENT, false)) << id;
    // The cast gives null when the add-on is not a PVR client.
    return std::dynamic_pointer_cast<CPVRClient>(addon);
  }

  std::filesystem::path m_switchFile;
  int m_next = 0;
  std::string NextId() { return "pvr.test" + std::to_string(m_next++); }
};

} // namespace pvrtest
