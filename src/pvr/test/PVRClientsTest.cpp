// The set of clients over installed test back-ends and the real add-on
// manager and "Addons" database: client ids, the passes that create,
// retry and disable, the manager's requests, and the routing of list and
// owner calls.
#include "pvr/addons/PVRClients.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/test/PVRClientFixture.h"
#include "pvr/test/PVRListCollector.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace
{

using PVR::ClientRef;
using PVR::CPVRClients;
using pvrtest::CListCollector;

// Steps one character past each match, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t Occurrences(const std::string& text, const std::string& part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Fixture for the set of clients. Every back-end that Add installs reads switches of its own and
// writes its calls to one shared file, which TakeCalls reads and empties.
class PVRClientsTest : public pvrtest::PVRClientTest
{
protected:
  // The base set-up runs first. Truncating then leaves the switch file in place but empty, so
  // nothing it held before steers a back-end here.
  void SetUp() override
  {
    PVRClientTest::SetUp();
    std::ofstream(m_switchFile, std::ios::trunc);
  }

  // An installed back-end with its own switches, under a display name.
  void Add(const std::string& id, const std::string& switches, const std::string& name = "")
  {
    Client(id, "");
    // The stream is a temporary, so the file is complete on disk when the statement ends. The
    // calls line names the same file for every back-end, so calls of several back-ends appear
    // there together.
    std::ofstream(UserFolder(id) / "switch")
        << switches << "\ncalls=" << (Temp() / "calls").string() << "\n";
    // Without a name the descriptor is left as it was installed, with the id serving as the
    // display name.
    if (!name.empty())
    {
      const auto descriptor = std::filesystem::path(m_folders.Root("home")) / "addons" / id /
                              "addon.xml";
      std::string text = binarytest::ReadText(descriptor);
      text.replace(text.find("name=\"" + id + "\""), id.size() + 8, "name=\"" + name + "\"");
      std::ofstream(descriptor, std::ios::trunc) << text;
    }
    // The scan comes last, so that the manager reads the descriptor with its new name.
    ADDON::CAddonMgr::GetInstance().FindAddons();
  }

  // A failed look-up marks the test as failed but doesn't stop it: the caller still gets whatever
  // pointer the manager left.
  ADDON::AddonPtr Addon(const std::string& id)
  {
    ADDON::AddonPtr addon;
    EXPECT_TRUE(ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_PVRCLIENT, false));
    return addon;
  }

  // Reading also empties the file, so each look shows just the calls made since the one before.
  std::string TakeCalls()
  {
    const std::string text = binarytest::ReadText(Temp() / "calls");
    std::ofstream(Temp() / "calls", std::ios::trunc);
    return text;
  }

  // The log since the last look, without the file's byte-order mark.
  std::string Logged()
  {
    std::string text = m_log.TakeText();
    // The search is pinned to position 0, so only a leading mark goes. Without this a log with no
    // entries would not compare equal to the empty string.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
      text.erase(0, 3);
    return text;
  }

  // The time in seconds that a test can hand to the clients through SetClock. It moves only when a
  // test adds to it, so retry waits need no sleeping.
  int64_t m_now = 1000;
};

// An id is the row of the display name in the add-on database, so two add-ons with one name
// compete for one id. The loser gets the same number back from RegisterClient but is not found
// under its own id afterwards.
TEST_F(PVRClientsTest, ClientIdsAreTheAddonRowsOfTheirNames)
{
  Add("pvr.one", "");
  Add("pvr.two", "", "pvr.one");
  Add("pvr.three", "");
  CPVRClients clients;
  const int one = clients.RegisterClient(Addon("pvr.one"));
  EXPECT_GT(one, 0);
  EXPECT_EQ(one, clients.RegisterClient(Addon("pvr.one")));
  // Drops the log of the registrations so far, so the warning looked for below can only come from
  // registering pvr.two.
  m_log.TakeText();
  // The same display name: the same row, and the first add-on keeps it.
  EXPECT_EQ(one, clients.RegisterClient(Addon("pvr.two")));
  EXPECT_NE(std::string::npos,
            m_log.TakeText().find("WARNING: PVR - PVR::CPVRClients::RegisterClient - add-on "
                                  "'pvr.two' has the name of add-on 'pvr.one'"));
  const int three = clients.RegisterClient(Addon("pvr.three"));
  EXPECT_GT(three, one);
  EXPECT_EQ("pvr.one", clients.ClientAddonId(one));
  EXPECT_EQ(three, clients.GetClientId("pvr.three"));
  EXPECT_EQ(-1, clients.GetClientId("pvr.two"));

  // A second connection to the real database shows that the client id is the stored row and not a
  // counter inside the set.
  CAddonDatabase database;
  ASSERT_TRUE(database.Open());
  EXPECT_EQ(three, database.GetAddonId(Addon("pvr.three")));

  // Negative ids find no client, although -1 is also what GetClientId answers for an unknown
  // add-on; its result can be passed on unchecked.
  ClientRef client;
  EXPECT_FALSE(clients.GetClient(-2, client));
  EXPECT_FALSE(clients.GetClient(-1, client));
  EXPECT_TRUE(clients.GetClient(three, client));
  EXPECT_EQ("pvr.three", client->ID());
  // Registered is not ready.
  EXPECT_FALSE(clients.ClientIsCreated(three));
  EXPECT_EQ(-1, clients.FirstCreatedClientId());
}

// Follows four back-ends through the passes: one that works, one that fails but may recover, and
// two that are disabled for good.
TEST_F(PVRClientsTest, PassesCreateRetryAndDisable)
{
  Add("pvr.good", "");
  Add("pvr.flaky", "status=4");
  Add("pvr.broken", "status=6");
  Add("pvr.gone", "");
  // Only the library goes; the descriptor stays, so the manager still lists the add-on and the
  // failure appears when the client loads it.
  std::filesystem::remove(std::filesystem::path(m_folders.Root("home")) / "addons" / "pvr.gone" /
                          std::filesystem::path(PEMTAR_TEST_PVR_ADDON).filename());
  CPVRClients clients;
  // The lambda reads m_now at each call, so later additions to it are seen. It is set before the
  // first pass so that the failed attempt is timed by this clock too.
  clients.SetClock([this] { return m_now; });
  EXPECT_FALSE(clients.UpdateAndInitialiseClients()) << "no add-on list yet";
  EXPECT_TRUE(clients.UpdateAddons());
  m_log.TakeText();

  EXPECT_TRUE(clients.UpdateAndInitialiseClients());
  std::string log = m_log.TakeText();
  EXPECT_EQ(1, clients.CreatedClientCount());
  EXPECT_TRUE(clients.ClientIsCreated(clients.GetClientId("pvr.good")));
  const char* pass = "WARNING: PVR::CPVRClients::UpdateAndInitialiseClients - ";
  EXPECT_NE(std::string::npos, log.find(std::string(pass) + "failed to create add-on pvr.flaky, "
                                                            "status = 4"))
      << log;
  // A back-end answering status 6 is treated like one whose library is missing: both are disabled
  // in the manager. Status 4 above only earns a warning and a later retry.
  for (const char* id : {"pvr.broken", "pvr.gone"})
  {
    EXPECT_NE(std::string::npos, log.find(std::string(pass) + "failed to load the dll for add-on " +
                                          id + ", disabling it"))
        << log;
    EXPECT_TRUE(ADDON::CAddonMgr::GetInstance().IsAddonDisabled(id)) << id;
  }
  EXPECT_FALSE(ADDON::CAddonMgr::GetInstance().IsAddonDisabled("pvr.flaky"));

  // A pass a second; the failing one is tried again after 5 s, not before.
  const std::string creating = "creating PVR add-on instance 'pvr.flaky'";
  // The first attempt was at 1000 and its log is already taken. The loop runs from 1001 to 1010,
  // so the attempts counted are those at 1005 and 1010.
  size_t attempts = 0;
  for (int second = 1; second <= 10; ++second)
  {
    m_now += 1;
    clients.UpdateAndInitialiseClients();
    attempts += Occurrences(m_log.TakeText(), creating);
  }
  EXPECT_EQ(2u, attempts);

  // Removal leaves the client in the map, not ready; the next pass
  // creates it again.
  const int good = clients.GetClientId("pvr.good");
  EXPECT_TRUE(clients.RequestRemoval(Addon("pvr.good")));
  ClientRef client;
  EXPECT_TRUE(clients.GetClient(good, client));
  EXPECT_FALSE(client->IsReady());
  // Ten seconds is twice the retry wait, so no such wait can hold this pass back.
  m_now += 10;
  clients.UpdateAndInitialiseClients();
  EXPECT_TRUE(clients.ClientIsCreated(good));
  EXPECT_TRUE(clients.RequestRestart(Addon("pvr.good"), false));
  EXPECT_TRUE(clients.ClientIsCreated(good));

  // Disabled: the next pass destroys it and drops it from the list.
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().DisableAddon("pvr.good"));
  // The count follows the manager at once, before any pass has run. pvr.flaky is still enabled
  // though never created, and the two disabled earlier don't count.
  EXPECT_EQ(1, clients.EnabledClientCount()) << "pvr.flaky";
  clients.UpdateAndInitialiseClients();
  EXPECT_FALSE(clients.ClientIsCreated(good));
  EXPECT_FALSE(clients.AnyClientCreated());
}

// The setting has an empty default and no stored value, so the add-on can't run unconfigured.
// UpdateAddons disables it before a client is created, while an add-on without settings is left
// alone.
TEST_F(PVRClientsTest, AnAddonThatNeedsItsSettingsFirstIsDisabled)
{
  Add("pvr.unset", "");
  const auto folder = std::filesystem::path(m_folders.Root("home")) / "addons" / "pvr.unset";
  std::filesystem::create_directories(folder / "resources");
  std::ofstream(folder / "resources" / "settings.xml")
      << "<settings><setting id=\"host\" type=\"text\" default=\"\"/></settings>";
  Add("pvr.ready", "");
  CPVRClients clients;
  m_log.TakeText();
  EXPECT_TRUE(clients.UpdateAddons());
  EXPECT_NE(std::string::npos,
            m_log.TakeText().find("PVR::CPVRClients::UpdateAddons - disabling add-on 'pvr.unset'"));
  EXPECT_TRUE(ADDON::CAddonMgr::GetInstance().IsAddonDisabled("pvr.unset"));
  EXPECT_FALSE(ADDON::CAddonMgr::GetInstance().IsAddonDisabled("pvr.ready"));
}

TEST_F(PVRClientsTest, TheThreadCreatesTheEnabledBackEnds)
{
  Add("pvr.first", "channels=4");
  Add("pvr.second", "channels=6");
  // Held by pointer so that the test can destroy the set at a chosen moment and look at what is
  // left.
  auto clients = std::make_unique<CPVRClients>();
  clients->Start();
  // Polls for at most 500 times 10 ms, 5 s in all, and goes on as soon as both are up. The
  // assertion after it tells a timeout from success.
  for (int i = 0; i < 500 && clients->CreatedClientCount() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(2, clients->CreatedClientCount());
  EXPECT_TRUE(clients->RestartsOnAddonChange());
  EXPECT_EQ(clients.get(), ADDON::CAddonMgr::GetCallbackForType(ADDON::ADDON_PVRCLIENT));
  // This reference outlives the set. At the end it shows that destroying the set also shuts down
  // the back-end of a client that someone still holds.
  ClientRef second;
  ASSERT_TRUE(clients->GetClient(clients->GetClientId("pvr.second"), second));
  EXPECT_EQ(6, second->GetChannelsAmount());
  const std::string log = m_log.TakeText();
  EXPECT_NE(std::string::npos, log.find("registering add-on 'pvr.first'"));

  // Gone with its object: the manager no longer calls it.
  clients.reset();
  EXPECT_EQ(nullptr, ADDON::CAddonMgr::GetCallbackForType(ADDON::ADDON_PVRCLIENT));
  EXPECT_FALSE(second->IsReady());
}

// Two back-ends whose calls answer as their switches say, both created.
class PVRClientsRoutingTest : public PVRClientsTest
{
protected:
  // Runs the passes directly instead of starting the thread, so both clients are up on return. A
  // failed assertion leaves only this helper, with both ids still unset on a first call.
  void Make(const std::string& first, const std::string& second)
  {
    Add("pvr.a", first);
    Add("pvr.b", second);
    m_clients = std::make_unique<CPVRClients>();
    m_clients->UpdateAddons();
    m_clients->UpdateAndInitialiseClients();
    ASSERT_EQ(2, m_clients->CreatedClientCount());
    m_a = m_clients->GetClientId("pvr.a");
    m_b = m_clients->GetClientId("pvr.b");
    // Creating the clients already made calls and log entries; they are dropped so that a test
    // sees only its own.
    TakeCalls();
    m_log.TakeText();
  }

  std::unique_ptr<CPVRClients> m_clients;
  int m_a = -1, m_b = -1;
};

// Ends in a newline so that further switches can be appended directly.
constexpr const char* Caps = "caps=0,1,2,3,4,5,6,7,8\n";

// One list call asks every client and folds their results into one. The table gives the two
// results, the folded one and the number of log lines.
TEST_F(PVRClientsRoutingTest, ListCallsKeepTheLastRealError)
{
  {
    // With no clients each list call succeeds and stays silent. The block destroys this set before
    // Make builds the next.
    CPVRClients none;
    CListCollector list;
    m_log.TakeText();
    EXPECT_EQ(0, none.GetChannels(list, false));
    EXPECT_EQ(0, none.GetTimers(list));
    EXPECT_EQ(0, none.GetRecordings(list, false));
    EXPECT_EQ(0, none.GetChannelGroups(list, false));
    EXPECT_EQ(0, none.GetChannelGroupMembers(list, PVR_GROUP_INFO{}));
    EXPECT_EQ("", Logged());
  }
  struct Case
  {
    int first, second, result;
    size_t lines;
  };
  // A result of -2 is neither logged nor kept, so 0 and -2 give 0. Of real errors the last wins:
  // -3 then -4 gives -4, with a log line for each.
  const Case cases[] = {{-2, -3, -3, 1}, {-3, -4, -4, 2}, {0, -2, 0, 0}};
  for (const Case& c : cases)
  {
    Make(std::string(Caps) + "list=2\nresult=" + std::to_string(c.first),
         std::string(Caps) + "list=3\nresult=" + std::to_string(c.second));
    CListCollector list;
    EXPECT_EQ(c.result, m_clients->GetChannels(list, false)) << c.first << " " << c.second;
    const std::string log = m_log.TakeText();
    EXPECT_EQ(c.lines, Occurrences(log, "PVR::CPVRClients::GetChannels - cannot get channels from "
                                        "client"))
        << log;
    // Entries come from both, tagged with their client, in id order.
    EXPECT_EQ((std::vector<int>{m_a, m_a, m_b, m_b, m_b}), list.clients);
    if (c.first == -2)
    {
      EXPECT_NE(std::string::npos, log.find("cannot get channels from client '" +
                                            std::to_string(m_b) + "': server error"))
          << log;
    }
    // The set goes before the folders it uses. After the rescan the next round can install the
    // same two ids with other switches.
    m_clients.reset();
    for (const char* id : {"pvr.a", "pvr.b"})
      std::filesystem::remove_all(std::filesystem::path(m_folders.Root("home")) / "addons" / id);
    ADDON::CAddonMgr::GetInstance().FindAddons();
  }
}

TEST_F(PVRClientsRoutingTest, OwnerCallsGoToTheirClient)
{
  Make(Caps, std::string(Caps) + "result=-5");
  PVR_TIMER_INFO timer{};
  EXPECT_EQ(0, m_clients->AddTimer(m_a, timer));
  EXPECT_EQ("AddTimer 0\n", TakeCalls());
  EXPECT_EQ(-5, m_clients->UpdateTimer(m_b, timer));
  EXPECT_NE(std::string::npos,
            m_log.TakeText().find("cannot update timer on client '" + std::to_string(m_b) +
                                  "': rejected by the backend"));
  EXPECT_EQ("UpdateTimer \n", TakeCalls());
  // An id without a client gives -1 for both calls, but deleting stays silent while adding logs an
  // unknown error.
  EXPECT_EQ(-1, m_clients->DeleteTimer(99, timer, false));
  EXPECT_EQ("", Logged());
  EXPECT_EQ(-1, m_clients->AddTimer(99, timer));
  EXPECT_NE(std::string::npos,
            m_log.TakeText().find("cannot add timer to client '99': unknown error"));

  PVR_RECORDING_INFO recording{};
  // A recording not marked as deleted is refused before the back-end is asked, so neither a call
  // nor a log line appears.
  EXPECT_EQ(-1, m_clients->UndeleteRecording(m_a, recording));
  EXPECT_EQ("", TakeCalls() + Logged());
  recording.bIsDeleted = true;
  EXPECT_EQ(0, m_clients->UndeleteRecording(m_a, recording));

  EXPECT_TRUE(m_clients->SupportsTimers(m_a));
  EXPECT_TRUE(m_clients->SupportsChannelScan(m_a));
  EXPECT_FALSE(m_clients->SupportsEPG(99));
  std::vector<PVR::CPVRTimerTypePtr> types;
  EXPECT_EQ(0, m_clients->GetTimerTypes(types));
  EXPECT_EQ(6u, types.size());
  EXPECT_EQ(-1, m_clients->GetTimerTypes(types, 99));
}

TEST_F(PVRClientsRoutingTest, BackendInfoKeepsKilobytesWhenDriveSpaceFails)
{
  Make(std::string(Caps) + "channels=3", std::string(Caps) + "channels=5\nresult=-3");
  const auto infos = m_clients->CollectBackendInfo();
  ASSERT_EQ(2u, infos.size());
  // A successful answer is scaled: 100 becomes 102400 and 40 becomes 40960. The second back-end
  // fails the call, so its figures stay at 100 and 40, while its channel count still arrives.
  EXPECT_EQ(100 * 1024, infos[0].diskTotal);
  EXPECT_EQ(40 * 1024, infos[0].diskUsed);
  EXPECT_EQ(3, infos[0].channels);
  EXPECT_EQ(4, infos[0].timers);
  EXPECT_EQ(3, infos[0].recordings);
  EXPECT_EQ(2, infos[0].deletedRecordings);
  EXPECT_EQ("test back-end", infos[0].name);
  EXPECT_EQ("local", infos[0].host);
  EXPECT_EQ(100, infos[1].diskTotal);
  EXPECT_EQ(40, infos[1].diskUsed);
  EXPECT_EQ(5, infos[1].channels);
}

TEST_F(PVRClientsRoutingTest, PlayingStateAndMenuHooks)
{
  Make(std::string(Caps) + "hook=1", std::string(Caps) + "hook=0");
  // With nothing playing the answer is -22, not the -1 used for an unknown add-on.
  EXPECT_EQ(-22, m_clients->PlayingClientId());
  m_clients->SetPlaying(m_b, true, false);
  EXPECT_EQ(m_b, m_clients->PlayingClientId());
  EXPECT_EQ("test back-end:local", m_clients->PlayingClientName());
  // A negative id means the playing client, whose hook is for every kind.
  EXPECT_TRUE(m_clients->OffersMenuHooks(-1, 4));
  EXPECT_FALSE(m_clients->OffersMenuHooks(m_a, 4));
  EXPECT_TRUE(m_clients->OffersMenuHooks(m_a, 1));
  m_clients->ClearPlaying();
  EXPECT_EQ(-22, m_clients->PlayingClientId());
  EXPECT_FALSE(m_clients->IsPlaying());

  // One matching hook runs without asking.
  PVR_CHANNEL_INFO channel{};
  PVR::CPVRClient::MenuHookItem item;
  // The item holds a bare pointer, so the channel must outlive both calls below.
  item.channel = &channel;
  m_clients->RunMenuHook(m_a, 1, &item);
  EXPECT_EQ("CallMenuHook 1 1\n", TakeCalls());
  // This client's hook is of kind 1, so kind 2 matches nothing and the back-end is not called.
  m_clients->RunMenuHook(m_a, 2, &item);
  EXPECT_EQ("", TakeCalls());
}

} // namespace
