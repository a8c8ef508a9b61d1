#pragma once

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/binary/AddonDll.h"
#include "addons/test/AddonTestFolders.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace binarytest
{

using TestAddonBase =
    ADDON::CAddonDll<ADDON::DllAddon<ScreenSaver, SCR_PROPS>, ScreenSaver, SCR_PROPS>;

// The screensaver kind as far as these tests drive it: its props name the
// add-on's folders (real paths), set before each creation.
class CTestAddon : public TestAddonBase
{
public:
  using TestAddonBase::TestAddonBase;
  CTestAddon(const CTestAddon& other) : TestAddonBase(other) {}

  ADDON::AddonPtr Clone() const override { return std::make_shared<CTestAddon>(*this); }

  ADDON_STATUS Start()
  {
    m_path = CSpecialPaths::TranslatePath(Path());
    m_profile = CSpecialPaths::TranslatePath(Profile());
    m_name = Name();
    m_record = SCR_PROPS{};
    m_record.name = m_name.c_str();
    m_record.presets = m_path.c_str();
    m_record.profile = m_profile.c_str();
    SetProps(&m_record);
    return Create();
  }

private:
  SCR_PROPS m_record{};
  std::string m_path, m_profile, m_name;
};

inline std::string ReadText(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The special roots in a temporary folder (temp/ among them), the "Addons"
// database there, and the process's add-on manager over them. Add-ons are
// written to home/addons with a copy of a test library.
class BinaryAddonTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(m_folders.Root("home") + "temp");
    CSpecialPaths::SetTempPath(m_folders.Root("home") + "temp/");
    WireAddons();
    CDatabaseManager::GetInstance().Initialize(true);
  }

  void TearDown() override
  {
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
  }

  // An installed add-on of that kind whose folder holds a copy of the
  // library; the manager rescans. The add-on's folder in the return value.
  std::filesystem::path Install(const std::string& id, const std::string& library,
                                const std::string& point = "vrin.ui.screensaver",
                                const std::string& root = "home", bool copyLibrary = true)
  {
    const std::string file = std::filesystem::path(library).filename().string();
    const std::string folder = m_folders.AddAddon(
        root, id,
        addonstest::Descriptor(id,
                               "<extension point=\"" + point + "\" library_linux=\"" + file +
                                   "\"/>" + addonstest::AllPlatforms(),
                               "1.0.0"));
    if (copyLibrary)
      std::filesystem::copy_file(library, std::filesystem::path(folder) / file,
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(UserFolder(id));
    ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
    if (manager.IsInitialized())
      manager.FindAddons();
    else
      EXPECT_TRUE(manager.Init());
    return folder;
  }

  std::filesystem::path UserFolder(const std::string& id) const
  {
    return std::filesystem::path(m_folders.Root("profile")) / "addon_data" / id;
  }

  void Switches(const std::string& id, const std::string& text) const
  {
    std::ofstream(UserFolder(id) / "switch", std::ios::trunc) << text;
  }

  // The record the manager holds, as a kind's object of the test library.
  std::shared_ptr<CTestAddon> Make(const std::string& id) const
  {
    ADDON::AddonPtr installed;
    EXPECT_TRUE(
        ADDON::CAddonMgr::GetInstance().GetAddon(id, installed, ADDON::ADDON_UNKNOWN, false));
    if (!installed)
      return nullptr;
    return std::make_shared<CTestAddon>(installed->CopyProps());
  }

  std::filesystem::path Temp() const { return m_folders.Root("home") + "temp"; }

  addonstest::CAddonFolders m_folders;
  testsupport::CTempFolder m_databaseFolder{"pemtar-binaryaddons"};
  dbtest::CScopedDatabaseFolder m_databases{m_databaseFolder};
  testsupport::CLogCapture m_log;
};

} // namespace binarytest
