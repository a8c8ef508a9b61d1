// Live-TV back-ends over the program's own wiring: the shipped File TV in
// the installation's add-on folder, found by the real add-on manager,
// enabled through its "Addons" database row, connected by the clients'
// thread, and dropped and connected again as the user disables and enables
// it.
#include "addons/AddonMgr.h"
#include "application/ServiceWiring.h"
#include "database/DatabaseManager.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/addons/PVRListTarget.h"
#include "settings/test/SettingsFilesTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;

// Keeps the channel names in the order the clients hand them over, so a test can compare both the
// names and their order.
class CChannelNames : public PVR::IPVRListTarget
{
public:
  bool TakeChannel(int, const PVR_CHANNEL_INFO& channel) override
  {
    names.push_back(PVR::RecordText(channel.strChannelName));
    return true;
  }
  std::vector<std::string> names;
};

// Polls the condition on the calling thread every 20 ms for up to 20 seconds. The condition is
// tested before the deadline, so one that already holds returns true without a sleep.
bool WaitFor(const std::function<bool()>& done)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class PVRClientsWiringTest : public settingstest::ShippedSettingsTest
{
protected:
  void SetUp() override
  {
    ShippedSettingsTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so its failure has to be
    // checked here before its folders are used.
    if (HasFatalFailure())
      return;
    WireServices();
    fs::create_directories(Path("vrin/addons"));
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv",
                                 Path("vrin/addons/pvr.pemtar.filetv"));
    // No channel has a name here, and the guide below names only "a". That leaves "b" to be listed
    // by its id, while "r" is the radio channel.
    Write("tv/lineup.xml",
          "<lineup><channel id=\"a\" number=\"1\"/><channel id=\"b\" "
          "number=\"2\"/><channel id=\"r\" number=\"3\" radio=\"true\"/></lineup>");
    Write("tv/guide.xml",
          "<tv><channel id=\"a\"><display-name>Alpha</display-name></channel></tv>");
    Write("profile/addon_data/pvr.pemtar.filetv/settings.xml",
          "<settings><setting id=\"source\" value=\"" + Path("tv") + "\"/></settings>");
    // The databases come up before the add-on manager, because whether an add-on is enabled is
    // kept in one of them.
    CDatabaseManager::GetInstance().Initialize(true);
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  }

  // Takes things down in the reverse order of SetUp, the add-on manager before the databases.
  void TearDown() override
  {
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    ShippedSettingsTest::TearDown();
  }
};

TEST_F(PVRClientsWiringTest, TheShippedBackEndConnectsOnceEnabled)
{
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  ASSERT_TRUE(manager.IsAddonDisabled("pvr.pemtar.filetv")) << "as shipped";
  ASSERT_TRUE(manager.EnableAddon("pvr.pemtar.filetv"));

  PVR::CPVRClients clients;
  clients.Start();
  // The connection is made on the clients' own thread, so Start() returning does not mean that a
  // client exists yet.
  ASSERT_TRUE(WaitFor([&] { return clients.AnyClientCreated(); }));
  const int id = clients.GetClientId("pvr.pemtar.filetv");
  EXPECT_GT(id, 0);
  PVR::ClientRef client;
  ASSERT_TRUE(clients.GetClient(id, client));
  // The back-end's count includes the radio channel. The list asked for below is TV only, so it
  // has two of the three.
  EXPECT_EQ(3, client->GetChannelsAmount());
  CChannelNames tv;
  EXPECT_EQ(0, clients.GetChannels(tv, false));
  EXPECT_EQ((std::vector<std::string>{"Alpha", "b"}), tv.names);
  const auto backends = clients.CollectBackendInfo();
  ASSERT_EQ(1u, backends.size());
  EXPECT_EQ("Pemtar File TV", backends[0].name);
  EXPECT_EQ(3, backends[0].channels);

  // Disabled: the next pass drops the client; enabled and rescanned, it
  // connects again under the same id.
  ASSERT_TRUE(manager.DisableAddon("pvr.pemtar.filetv"));
  // The drop must be seen before the add-on is enabled again. Otherwise the last wait could be met
  // by the first connection, which has the same id.
  ASSERT_TRUE(WaitFor([&] { return !clients.AnyClientCreated(); }));
  ASSERT_TRUE(manager.EnableAddon("pvr.pemtar.filetv"));
  manager.FindAddons();
  ASSERT_TRUE(WaitFor([&] { return clients.ClientIsCreated(id); }));
  clients.Stop();
}

} // namespace
