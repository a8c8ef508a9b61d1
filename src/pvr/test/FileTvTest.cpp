// File TV, the back-end the program ships, loaded as the add-on manager
// makes it: its settings reach it, and it answers its names, capabilities,
// channel count and timer types.
#include "addons/AddonMgr.h"
#include "addons/binary/test/BinaryAddonFixture.h"
#include "pvr/PVRWiring.h"
#include "pvr/addons/PVRClient.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

class FileTvTest : public binarytest::BinaryAddonTest
{
protected:
  void SetUp() override
  {
    BinaryAddonTest::SetUp();
    WirePVR();
  }

  // The assembled add-on in the user's add-on folder, its source setting
  // saved as the settings dialog saves it.
  std::shared_ptr<PVR::CPVRClient> Installed(const std::string& source)
  {
    const std::filesystem::path folder = std::filesystem::path(m_folders.Root("home")) / "addons" /
                                         "pvr.pemtar.filetv";
    std::filesystem::copy(PEMTAR_FILETV_DIR, folder, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(UserFolder("pvr.pemtar.filetv"));
    std::ofstream(UserFolder("pvr.pemtar.filetv") / "settings.xml")
        << "<settings><setting id=\"source\" value=\"" << source << "\"/></settings>";
    ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
    EXPECT_TRUE(manager.Init());
    ADDON::AddonPtr addon;
    EXPECT_TRUE(manager.GetAddon("pvr.pemtar.filetv", addon, ADDON::ADDON_PVRCLIENT, false));
    return std::dynamic_pointer_cast<PVR::CPVRClient>(addon);
  }
};

TEST_F(FileTvTest, TheBackEndReadsItsSourceAndOffersItsTypes)
{
  const std::filesystem::path source = Temp() / "tv";
  std::filesystem::create_directories(source);
  std::ofstream(source / "lineup.xml")
      << "<lineup><channel id=\"a\" number=\"1\"/><channel id=\"b\" number=\"2\"/>"
         "<channel id=\"r\" number=\"3\" radio=\"true\"/></lineup>";

  auto client = Installed(source.string());
  ASSERT_NE(nullptr, client);
  EXPECT_EQ("_pemtartv._tcp", client->ZeroconfType());
  EXPECT_EQ("host", client->ZeroconfAddressSetting());
  EXPECT_EQ("port", client->ZeroconfPortSetting());
  ASSERT_EQ(ADDON_STATUS_OK, client->Create(1)) << m_log.TakeText();
  ASSERT_TRUE(client->IsReady());
  EXPECT_EQ("Pemtar File TV:" + source.string(), client->GetFriendlyName());
  EXPECT_EQ("0.1.0", client->GetBackendVersion());
  EXPECT_EQ("", client->GetBackendHostname());
  EXPECT_TRUE(client->GetAddonCapabilities().bSupportsEPG);
  EXPECT_TRUE(client->GetAddonCapabilities().bSupportsRadio);
  EXPECT_FALSE(client->GetAddonCapabilities().bHandlesInputStream);
  EXPECT_EQ(3, client->GetChannelsAmount());

  struct Type
  {
    unsigned int id;
    bool manual, repeating, readOnly;
    size_t priorities, duplicates;
  };
  const Type expected[] = {{1, true, false, false, 3, 0},
                           {2, false, false, false, 3, 0},
                           {3, true, true, false, 3, 0},
                           {4, false, true, false, 3, 2},
                           {5, false, false, true, 0, 0}};
  const auto& types = client->GetTimerTypes();
  ASSERT_EQ(std::size(expected), types.size());
  for (size_t i = 0; i < types.size(); ++i)
  {
    EXPECT_EQ(expected[i].id, types[i]->GetTypeId());
    EXPECT_EQ(expected[i].manual, types[i]->IsManual()) << i;
    EXPECT_EQ(expected[i].repeating, types[i]->IsRepeating()) << i;
    EXPECT_EQ(expected[i].readOnly, types[i]->IsReadOnly()) << i;
    PVR::CPVRTimerType::Values values;
    types[i]->GetPriorityValues(values);
    EXPECT_EQ(expected[i].priorities, values.size()) << i;
    values.clear();
    types[i]->GetPreventDuplicateEpisodesValues(values);
    EXPECT_EQ(expected[i].duplicates, values.size()) << i;
  }
  PVR::CPVRTimerType::Values lifetimes;
  types[0]->GetLifetimeValues(lifetimes);
  const PVR::CPVRTimerType::Values days = {{"7", 7}, {"30", 30}, {"365", 365}};
  EXPECT_EQ(days, lifetimes);
  EXPECT_EQ(30, types[0]->GetLifetimeDefault());
}

TEST_F(FileTvTest, AnAddressSourceNamesItsHost)
{
  auto client = Installed("http://127.0.0.1:8089/");
  ASSERT_EQ(ADDON_STATUS_OK, client->Create(1));
  EXPECT_EQ("127.0.0.1", client->GetBackendHostname());
  EXPECT_EQ("Pemtar File TV:http://127.0.0.1:8089", client->GetFriendlyName());
}

TEST_F(FileTvTest, AsShippedItWaitsForTheUserToEnableIt)
{
  std::filesystem::copy(PEMTAR_FILETV_DIR,
                        std::filesystem::path(m_folders.Root("vrin")) / "addons" /
                            "pvr.pemtar.filetv",
                        std::filesystem::copy_options::recursive);
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  ASSERT_TRUE(manager.Init());
  EXPECT_TRUE(manager.IsAddonDisabled("pvr.pemtar.filetv"));
  ADDON::AddonPtr addon;
  EXPECT_FALSE(manager.GetAddon("pvr.pemtar.filetv", addon, ADDON::ADDON_PVRCLIENT, true));
  ASSERT_TRUE(manager.GetAddon("pvr.pemtar.filetv", addon, ADDON::ADDON_PVRCLIENT, false));
  EXPECT_NE(nullptr, std::dynamic_pointer_cast<PVR::CPVRClient>(addon));
}

} // namespace
