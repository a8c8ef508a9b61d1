#pragma once

#include "addons/AddonMgr.h"
#include "addons/binary/kinds/BinaryAddonKindsWiring.h"
#include "addons/binary/test/BinaryAddonFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kindstest
{

// The binary add-on folders of the loader's tests, with the kinds wired as
// the program wires them: the manager makes each kind's object.
class KindsTest : public binarytest::BinaryAddonTest
{
protected:
  void SetUp() override
  {
    BinaryAddonTest::SetUp();
    WireBinaryAddonKinds();
  }

  // An installed add-on at that extension point with a copy of the library
  // and further attributes on its extension element.
  std::filesystem::path InstallKind(const std::string& id, const std::string& library,
                                    const std::string& point, const std::string& attributes = "")
  {
    const std::string file = std::filesystem::path(library).filename().string();
    const std::string folder = m_folders.AddAddon(
        "home", id,
        addonstest::Descriptor(id, "<extension point=\"" + point + "\" library_linux=\"" + file +
                                       "\" " + attributes + "/>" + addonstest::AllPlatforms()));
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

  // A user's copy of the installed add-on, as the kinds' users make one.
  template<class T>
  std::shared_ptr<T> Copy(const std::string& id)
  {
    ADDON::AddonPtr installed;
    EXPECT_TRUE(ADDON::CAddonMgr::GetInstance().GetAddon(id, installed));
    auto kind = std::dynamic_pointer_cast<T>(installed);
    EXPECT_NE(nullptr, kind) << id << " is not made as its kind";
    return kind ? std::make_shared<T>(*kind) : nullptr;
  }

  std::vector<std::string> Lines(const std::filesystem::path& file) const
  {
    std::vector<std::string> lines;
    std::istringstream text(binarytest::ReadText(file));
    for (std::string line; std::getline(text, line);)
      lines.push_back(line);
    return lines;
  }
};

} // namespace kindstest
