// Channel groups over the shipped File TV back-end: the lineup's channels
// and groups loaded, numbered as the two settings say, followed when the
// lineup changes, hidden and moved by the user, and kept in "TV" across a
// restart whatever the lineup says.
#include "addons/AddonMgr.h"
#include "database/test/SqliteTool.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/test/PVRChannelsFixture.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using PVR::ChannelRef;
using PVR::CPVRChannel;
using PVR::CPVRChannelGroup;
using PVR::CPVRChannelGroupInternal;
using pvrtest::Rows;

// One channel element of the lineup file. The same entries also let Numbers turn unique ids back
// into lineup ids.
struct LineupChannel
{
  std::string id;
  // Written unescaped into a quoted attribute, so a value may close it and add another: 3"
  // subnumber="1 comes out as number="3" subnumber="1".
  std::string number;
  bool radio;
  std::vector<std::string> groups;
};

// 8 TV and 3 radio channels, two of them with sub-numbers.
const std::vector<LineupChannel> Lineup = {{"t1", "1", false, {"News"}},
                                           {"t2", "2", false, {"News", "Sport"}},
                                           {"t3", "3\" subnumber=\"1", false, {"Sport"}},
                                           {"t4", "4\" subnumber=\"2", false, {"Sport"}},
                                           {"t5", "5", false, {"News"}},
                                           {"t6", "6", false, {}},
                                           {"t7", "7", false, {}},
                                           {"t8", "8", false, {"Sport"}},
                                           {"r1", "1", true, {"News"}},
                                           {"r2", "2", true, {}},
                                           {"r3", "3", true, {}}};

// The back-end's unique id of a lineup id.
int Uid(const std::string& xmltvId)
{
  // This is 32-bit FNV-1a. It has to agree with the back-end's own calculation, or every lookup by
  // lineup id would find nothing.
  uint32_t hash = 2166136261u;
  // Taking the bytes as unsigned matters for non-ASCII ids: a negative char would be sign-extended
  // and change the upper bits of the hash.
  for (unsigned char c : xmltvId)
    hash = (hash ^ c) * 16777619u;
  // Clearing the top bit keeps the id non-negative as an int, and the next line turns 0 into 1, so
  // the result lies between 1 and 0x7FFFFFFF.
  hash &= 0x7FFFFFFFu;
  return static_cast<int>(hash == 0 ? 1 : hash);
}

class PVRChannelGroupTest : public pvrtest::PVRChannelsTest
{
protected:
  // Puts the lineup, the add-on and its settings on disk before the add-on manager starts. The
  // back-end itself is left to StartClients, so a test can still prepare things first.
  void SetUp() override
  {
    PVRChannelsTest::SetUp();
    m_source = Temp() / "tv";
    std::filesystem::create_directories(m_source);
    WriteLineup(Lineup);
    const std::filesystem::path folder = std::filesystem::path(m_folders.Root("home")) / "addons" /
                                         "pvr.pemtar.filetv";
    std::filesystem::copy(PEMTAR_FILETV_DIR, folder, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(UserFolder("pvr.pemtar.filetv"));
    // The unnamed stream is destroyed at the end of the statement, so the settings file is
    // complete and closed before the manager initialises.
    std::ofstream(UserFolder("pvr.pemtar.filetv") / "settings.xml")
        << "<settings><setting id=\"source\" value=\"" << m_source.string() << "\"/></settings>";
    ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
    ASSERT_TRUE(manager.Init());
    m_services.Update([this](PVRChannelsServices& services) {
      // Stands in for the set of groups: a channel that leaves the all-channels group is taken out
      // of the groups made by Group(). One built directly in a test is not reached.
      services.removeFromOtherGroups = [this](const CPVRChannel& channel) {
        for (const auto& group : m_groups)
          group->RemoveMember(channel);
      };
      // Only records the guide id and reports success, so a test can compare the ids that were
      // asked to be deleted.
      services.deleteGuide = [this](int id) {
        m_deletedGuides.push_back(id);
        return true;
      };
    });
    // Both settings start off, which gives consecutive numbers that ignore the lineup's own. Tests
    // switch on what they need.
    SetBool(CSettings::SETTING_PVRMANAGER_BACKENDCHANNELORDER, false);
    SetBool(CSettings::SETTING_PVRMANAGER_USEBACKENDCHANNELNUMBERS, false);
    StartDatabase();
  }

  static void SetBool(const char* id, bool value) { CSettings::Get().SetBool(id, value); }

  // Replaces the whole file. The stream closes on return, so a scan started afterwards reads the
  // complete new lineup.
  void WriteLineup(const std::vector<LineupChannel>& channels)
  {
    std::ofstream lineup(m_source / "lineup.xml", std::ios::trunc);
    lineup << "<lineup>";
    for (const LineupChannel& c : channels)
    {
      lineup << "<channel id=\"" << c.id << "\" name=\"Name " << c.id << "\" number=\"" << c.number
             << "\"" << (c.radio ? " radio=\"true\"" : "") << " url=\"http://127.0.0.1:9/" << c.id
             << "\">";
      for (const std::string& group : c.groups)
        lineup << "<group>" << group << "</group>";
      lineup << "</channel>";
    }
    lineup << "</lineup>";
  }

  // The program's start of the back-ends, then the all-channels groups.
  void StartClients()
  {
    // The clients must be running before the groups load, because loading asks them for channels.
    // The checks stop at the first stage that fails and print the log.
    m_clients = std::make_unique<PVR::CPVRClients>();
    ASSERT_TRUE(m_clients->UpdateAddons());
    ASSERT_TRUE(m_clients->UpdateAndInitialiseClients()) << m_log.TakeText();
    ASSERT_EQ(1, m_clients->CreatedClientCount()) << m_log.TakeText();
    m_clientId = m_clients->GetClientId("pvr.pemtar.filetv");
    m_tv = std::make_shared<CPVRChannelGroupInternal>(false);
    m_radio = std::make_shared<CPVRChannelGroupInternal>(true);
    // Only the selected group hands its numbers to the channel objects, which the NumberText and
    // ChannelNumber checks rely on.
    m_tv->SetSelected(true);
    // A stored group comes with its row id, as the group sets load it.
    for (auto* group : {&m_tv, &m_radio})
    {
      // Type 1 marks an all-channels group, and the radio flag picks one of the two. On a first
      // start there is no row and the group keeps its initial id.
      const Rows stored = Sql(
          "SELECT idGroup FROM channelgroups WHERE iGroupType = 1 AND bIsRadio = " +
          std::string((*group)->IsRadio() ? "1" : "0"));
      if (!stored.empty())
        (*group)->SetGroupID(std::stoi(stored[0][0]));
      ASSERT_TRUE((*group)->Load()) << m_log.TakeText();
    }
  }

  // Loads a TV group under its stored row id, or as a new one with -1 if the name is not stored.
  // It also enters the group in m_groups, so that channel removals reach it.
  std::shared_ptr<CPVRChannelGroup> Group(const std::string& name)
  {
    const Rows stored = Sql("SELECT idGroup FROM channelgroups WHERE sName = '" + name + "'");
    auto group = std::make_shared<CPVRChannelGroup>(
        false, stored.empty() ? -1 : std::stoi(stored[0][0]), name);
    // A fatal assertion returns without a value and so cannot be used in a function that returns
    // the group.
    EXPECT_TRUE(group->Load());
    m_groups.push_back(group);
    return group;
  }

  // Lets go of the groups before the clients and closes the database last, then starts again from
  // what was stored. A group still held by the test is the old object and has to be fetched anew.
  void Restart()
  {
    m_groups.clear();
    m_tv.reset();
    m_radio.reset();
    m_clients.reset();
    CloseDatabase();
    StartDatabase();
    StartClients();
  }

  // Gives null for a channel the all-channels group no longer has; a hidden one is still found.
  ChannelRef Tv(const std::string& id) const { return m_tv->ChannelOf({m_clientId, Uid(id)}); }

  // Each member's lineup id and numbers in display order.
  static std::vector<std::string> Numbers(const CPVRChannelGroup& group)
  {
    // Maps unique ids back to lineup ids to make failures readable: number 3 with sub-number 1
    // prints as "t3=3.1", without a sub-number as "t3=3".
    std::map<int, std::string> ids;
    for (const LineupChannel& c : Lineup)
      ids[Uid(c.id)] = c.id;
    // t9 is not in Lineup but joins in a later test; without this entry it would print as "=8"
    // instead of "t9=8".
    ids[Uid("t9")] = "t9";
    std::vector<std::string> numbers;
    for (const auto& member : group.SortedMembers())
      numbers.push_back(
          ids[member.channel->UniqueID()] + "=" + std::to_string(member.iChannelNumber) +
          (member.iSubChannelNumber > 0 ? "." + std::to_string(member.iSubChannelNumber) : ""));
    return numbers;
  }

  // Holds lineup.xml; the add-on's "source" setting points here.
  std::filesystem::path m_source;
  int m_clientId = -1;
  // The groups that removeFromOtherGroups walks. Restart clears it so that none of them outlives
  // the clients through the fixture.
  std::vector<std::shared_ptr<CPVRChannelGroup>> m_groups;
  std::vector<int> m_deletedGuides;
};

TEST_F(PVRChannelGroupTest, TheLineupFillsTheGroupsAndTheStore)
{
  StartClients();
  EXPECT_EQ(8u, m_tv->Size());
  EXPECT_EQ(3u, m_radio->Size());
  // Sub-numbers are left out while the back-end's numbers are off, so t3 and t4 are plain 3 and 4.
  EXPECT_EQ(
      std::vector<std::string>({"t1=1", "t2=2", "t3=3", "t4=4", "t5=5", "t6=6", "t7=7", "t8=8"}),
      Numbers(*m_tv));
  EXPECT_EQ("pvr://channels/tv/" + CLocalizeStrings::GetApplicationStrings().Get(19287) +
                "/pvr.pemtar.filetv_" + std::to_string(Uid("t5")) + ".pvr",
            Tv("t5")->Path());
  // The selected group's numbers reach its channels.
  EXPECT_EQ("5", Tv("t5")->NumberText());

  auto news = Group("News");
  auto sport = Group("Sport");
  // Members are numbered within their own group: t5 is 5 among all channels but 3 in "News".
  EXPECT_EQ(std::vector<std::string>({"t1=1", "t2=2", "t5=3"}), Numbers(*news));
  EXPECT_EQ(std::vector<std::string>({"t2=1", "t3=2", "t4=3", "t8=4"}), Numbers(*sport));
  // The group's members are the all-channels group's objects.
  EXPECT_EQ(Tv("t5"), news->ChannelOf({m_clientId, Uid("t5")}));

  EXPECT_EQ(Rows({{"11"}}), Sql("SELECT COUNT(*) FROM channels"));
  // r1 names "News" too, but it is a radio channel, so the count stays at t1, t2 and t5.
  EXPECT_EQ(Rows({{"News", "3"}, {"Sport", "4"}}),
            Sql("SELECT sName, COUNT(*) FROM channelgroups g JOIN map_channelgroups_channels m "
                "ON m.idGroup = g.idGroup WHERE g.iGroupType = 0 GROUP BY sName ORDER BY sName"));
  EXPECT_EQ(Rows({{"Name t5", "5"}}),
            Sql("SELECT c.sChannelName, m.iChannelNumber FROM channels c JOIN "
                "map_channelgroups_channels m ON m.idChannel = c.idChannel JOIN channelgroups g "
                "ON g.idGroup = m.idGroup WHERE g.iGroupType = 1 AND c.iUniqueId = " +
                std::to_string(Uid("t5"))));

  CFileItemList items;
  // The returned count matches the list, and index 2 is the third member, t5.
  EXPECT_EQ(3, news->MemberList(items));
  ASSERT_TRUE(items.Get(2)->HasPVRChannelInfoTag());
  EXPECT_EQ(Tv("t5"), items.Get(2)->GetPVRChannelInfoTag());
}

TEST_F(PVRChannelGroupTest, NumbersFollowTheSettings)
{
  StartClients();
  // With one client and the back-end's numbers on, the lineup's own
  // numbers and sub-numbers.
  SetBool(CSettings::SETTING_PVRMANAGER_USEBACKENDCHANNELNUMBERS, true);
  // Renumbers explicitly, so the check does not depend on what the setting change itself triggers.
  m_tv->SortAndNumber();
  EXPECT_EQ(std::vector<std::string>(
                {"t1=1", "t2=2", "t3=3.1", "t4=4.2", "t5=5", "t6=6", "t7=7", "t8=8"}),
            Numbers(*m_tv));
  EXPECT_EQ("4.2", Tv("t4")->NumberText());

  // With a second enabled client they are consecutive again.
  Client("pvr.second", "list=0");
  ASSERT_TRUE(m_clients->UpdateAddons());
  ASSERT_TRUE(m_clients->UpdateAndInitialiseClients());
  ASSERT_EQ(2, m_clients->EnabledClientCount());
  // The setting is still on here. It is the second enabled client alone that brings back
  // consecutive numbers, since two back-ends could use the same ones.
  m_tv->SortAndNumber();
  EXPECT_EQ(
      std::vector<std::string>({"t1=1", "t2=2", "t3=3", "t4=4", "t5=5", "t6=6", "t7=7", "t8=8"}),
      Numbers(*m_tv));
  SetBool(CSettings::SETTING_PVRMANAGER_USEBACKENDCHANNELNUMBERS, false);

  // A channel inserted at 3 of 5 gets 3; the old third moves on.
  auto mine = std::make_shared<CPVRChannelGroup>(false, -1, "Mine");
  for (const char* id : {"t1", "t2", "t5", "t6", "t7"})
    ASSERT_TRUE(mine->AddMember(*Tv(id)));
  // Before this the five are numbered 1 to 5 in the order added. t8 takes 3, and t5, t6 and t7
  // move from 3, 4, 5 to 4, 5, 6.
  ASSERT_TRUE(mine->AddMember(*Tv("t8"), 3));
  EXPECT_EQ(std::vector<std::string>({"t1=1", "t2=2", "t8=3", "t5=4", "t6=5", "t7=6"}),
            Numbers(*mine));

  // Moves: equal numbers change nothing, 0 and past the end are refused.
  const std::vector<std::string> before = Numbers(*mine);
  // Moving a channel onto its own number counts as success, unlike the refused moves below.
  EXPECT_TRUE(mine->MoveChannel(2, 2, false));
  EXPECT_EQ(before, Numbers(*mine));
  EXPECT_FALSE(mine->MoveChannel(0, 2, false));
  // There are six members, so 7 is the first number past the end.
  EXPECT_FALSE(mine->MoveChannel(7, 2, false));
  EXPECT_FALSE(mine->MoveChannel(2, 0, false));
  EXPECT_EQ(before, Numbers(*mine));
  // Only the source has to exist: a target past the end is brought back to the last place, so t1
  // lands on 6.
  EXPECT_TRUE(mine->MoveChannel(1, 99, false));
  EXPECT_EQ("t1=6", Numbers(*mine).back());

  // A setting change while the manager starts renumbers nothing.
  m_started = false;
  m_log.TakeText();
  SetBool(CSettings::SETTING_PVRMANAGER_BACKENDCHANNELORDER, true);
  EXPECT_NE(std::string::npos,
            m_log.TakeText().find("CPVRChannelGroup setting change ignored while PVRManager is "
                                  "starting"));
  // This is still the order left by the last move, with t1 at the end.
  EXPECT_EQ(std::vector<std::string>({"t2=1", "t8=2", "t5=3", "t6=4", "t7=5", "t1=6"}),
            Numbers(*mine));
  // Once started, the back-end's order.
  m_started = true;
  // The value is already on from the ignored change, so it goes off first to make the next call a
  // real change.
  SetBool(CSettings::SETTING_PVRMANAGER_BACKENDCHANNELORDER, false);
  SetBool(CSettings::SETTING_PVRMANAGER_BACKENDCHANNELORDER, true);
  EXPECT_EQ(std::vector<std::string>({"t1=1", "t2=2", "t5=3", "t6=4", "t7=5", "t8=6"}),
            Numbers(*mine));
}

TEST_F(PVRChannelGroupTest, HiddenChannelsAreNumberedZero)
{
  StartClients();
  // The client's playing state and the playing channel's id are set together, so that t1 counts as
  // the channel being played.
  m_clients->SetPlaying(m_clientId, true, false);
  m_playingUid = Uid("t1");
  // The playing channel cannot be hidden.
  EXPECT_FALSE(m_tv->RemoveMember(*Tv("t1")));
  EXPECT_FALSE(Tv("t1")->IsHidden());
  // t1 is among the channels hidden below, which would be refused if it still counted as playing.
  m_clients->ClearPlaying();

  // Removing from the all-channels group hides the channel rather than deleting it: the object and
  // its database row remain.
  ASSERT_TRUE(m_tv->RemoveMember(*Tv("t3")));
  EXPECT_EQ(1, m_tv->HiddenCount());
  // With number 0, hidden channels sort ahead of the visible ones.
  EXPECT_EQ("t3=0", Numbers(*m_tv).front());
  EXPECT_EQ(0u, Tv("t3")->ChannelNumber());
  EXPECT_FALSE(m_tv->HasMember(*Tv("t3")));
  // Hiding also switches off the channel's guide in the store.
  EXPECT_EQ(Rows({{"1", "0"}}),
            Sql("SELECT bIsHidden, bEPGEnabled FROM channels WHERE iUniqueId = " +
                std::to_string(Uid("t3"))));

  // Hiding every channel: the last one keeps number 0 and is listed among
  // the hidden ones.
  for (const char* id : {"t1", "t2", "t4", "t5", "t6", "t7", "t8"})
    ASSERT_TRUE(m_tv->RemoveMember(*Tv(id))) << id;
  // Hiding the last visible channel is the edge case: nothing is left to number, yet its old
  // number must still be cleared.
  EXPECT_EQ(0u, Tv("t8")->ChannelNumber());
  CFileItemList visible, hidden;
  EXPECT_EQ(0, m_tv->MemberList(visible, true));
  EXPECT_EQ(8, m_tv->MemberList(hidden, false));

  // Unhiding with number 0 places it behind the last visible channel.
  ASSERT_TRUE(m_tv->AddMember(*Tv("t6"), 0));
  ASSERT_TRUE(m_tv->AddMember(*Tv("t2"), 0));
  ASSERT_TRUE(m_tv->AddMember(*Tv("t4"), 0));
  const std::vector<std::string> numbers = Numbers(*m_tv);
  // No channel was visible when t6 returned, so it gets 1, then t2 and t4 follow in the order they
  // were shown. The five hidden ones come first, so only the last three entries are compared.
  EXPECT_EQ(std::vector<std::string>({"t6=1", "t2=2", "t4=3"}),
            std::vector<std::string>(numbers.end() - 3, numbers.end()));
  EXPECT_EQ(5, m_tv->HiddenCount());
}

// The channel manager's save sets the flag itself: the count follows it
// without a restart, both ways.
TEST_F(PVRChannelGroupTest, TheChannelManagersHideAndShowKeepTheHiddenCount)
{
  StartClients();
  CFileItem item;
  item.SetPVRChannelInfoTag(Tv("t4"));
  // Only the hidden flag differs between the calls, so any change in the count comes from it.
  const auto store = [&](bool hidden) {
    return m_tv->UpdateChannel(item, hidden, true, false, 0, 4, "Four", "", "", false);
  };
  ASSERT_TRUE(store(true));
  EXPECT_TRUE(Tv("t4")->IsHidden());
  EXPECT_EQ(1, m_tv->HiddenCount());
  ASSERT_TRUE(store(true));
  EXPECT_EQ(1, m_tv->HiddenCount()) << "an unchanged flag counts nothing";
  ASSERT_TRUE(store(false));
  EXPECT_FALSE(Tv("t4")->IsHidden());
  EXPECT_EQ(0, m_tv->HiddenCount());
}

TEST_F(PVRChannelGroupTest, TheLineupChangesReachEveryGroup)
{
  StartClients();
  auto news = Group("News");
  // Gives t5 a guide id that can be recognised, so its removal must ask for guide 12 to be
  // deleted. Persist stores it first.
  Tv("t5")->SetGuideId(12);
  ASSERT_TRUE(m_tv->Persist());

  // t5 leaves the lineup and t9 joins it; a channel scan reloads it.
  std::vector<LineupChannel> changed;
  for (const LineupChannel& c : Lineup)
    if (c.id != "t5")
      changed.push_back(c);
  // t9 shares number 1 with t1, so placing it by the lineup's number would put it near the top and
  // not at the end.
  changed.push_back({"t9", "1", false, {"News"}});
  WriteLineup(changed);
  m_clients->StartChannelScan();

  ASSERT_TRUE(m_tv->Update());
  EXPECT_EQ(nullptr, Tv("t5"));
  // "News" has not been updated yet: t5 is gone already because the all-channels update removes it
  // through removeFromOtherGroups.
  EXPECT_EQ(nullptr, news->ChannelOf({m_clientId, Uid("t5")}));
  EXPECT_EQ(Rows({}), Sql("SELECT * FROM channels WHERE iUniqueId = " + std::to_string(Uid("t5"))));
  EXPECT_EQ(std::vector<int>({12}), m_deletedGuides);
  // With the back-end's numbers off the new channel goes to the end.
  EXPECT_EQ("t9=8", Numbers(*m_tv).back());

  ASSERT_TRUE(news->Update());
  EXPECT_EQ(std::vector<std::string>({"t1=1", "t2=2", "t9=3"}), Numbers(*news));
  // The total is 3 as before, but t9's row has taken the place of t5's, so the stale link must
  // have been deleted.
  EXPECT_EQ(Rows({{"3"}}), Sql("SELECT COUNT(*) FROM map_channelgroups_channels WHERE idGroup = " +
                               std::to_string(news->GroupID())));
}

TEST_F(PVRChannelGroupTest, TheUsersChangesSurviveARestart)
{
  StartClients();
  auto news = Group("News");
  ASSERT_TRUE(Tv("t1")->SetChannelName("My One", true));
  // Hiding t7 leaves seven visible channels, which is why t8 is number 7 in the move below.
  ASSERT_TRUE(m_tv->RemoveMember(*Tv("t7")));
  // The last visible channel (t8, 7) to the top.
  ASSERT_TRUE(m_tv->MoveChannel(7, 1));
  // Turns t1, t2, t5 into t5, t1, t2. No Persist call follows for this group, so the move has to
  // store the order itself.
  ASSERT_TRUE(news->MoveChannel(3, 1));
  ASSERT_TRUE(m_tv->Persist());
  // Copied now, because the restart drops the groups these numbers come from.
  const std::vector<std::string> numbers = Numbers(*m_tv);
  const std::vector<std::string> newsNumbers = Numbers(*news);

  // The back-end now names and numbers everything otherwise.
  std::vector<LineupChannel> changed = Lineup;
  // Keeps just the first digit behind a 4, so t3 becomes 43 and loses its sub-number. If the
  // back-end's numbers won over the stored ones, the comparison below would fail.
  for (LineupChannel& c : changed)
    c.number = "4" + c.number.substr(0, 1);
  WriteLineup(changed);

  Restart();
  // The old pointer still refers to the group from before the restart, so it is replaced by one
  // loaded from the store.
  news = Group("News");
  EXPECT_EQ("My One", Tv("t1")->ChannelName());
  EXPECT_TRUE(Tv("t7")->IsHidden());
  EXPECT_EQ(numbers, Numbers(*m_tv));
  EXPECT_EQ(newsNumbers, Numbers(*news));
  // Checks the actual order as well, since two equal but wrong lists would pass the comparison
  // above.
  EXPECT_EQ(std::vector<std::string>({"t5=1", "t1=2", "t2=3"}), newsNumbers);
}

TEST_F(PVRChannelGroupTest, AFailedMemberFetchKeepsTheMembers)
{
  StartClients();
  auto news = Group("News");
  ASSERT_EQ(3u, news->Size());
  m_groups.clear();

  // The back-end answers the member call with an error from now on.
  m_clients.reset();
  // The clients are gone by now, so the add-on's folder can be removed; the failing back-end then
  // takes its place.
  std::filesystem::remove_all(std::filesystem::path(m_folders.Root("home")) / "addons" /
                              "pvr.pemtar.filetv");
  Client("pvr.failing", "");
  std::ofstream(UserFolder("pvr.failing") / "switch") << "list=0\ncaps=1,6\nresult=-3\n";
  m_clients = std::make_unique<PVR::CPVRClients>();
  ASSERT_TRUE(m_clients->UpdateAddons());
  ASSERT_TRUE(m_clients->UpdateAndInitialiseClients());
  // Built with the stored row id, so that Load can find the members saved earlier.
  auto reloaded = std::make_shared<CPVRChannelGroup>(false, news->GroupID(), "News");
  // Load still succeeds when the back-end fails, using the stored members alone.
  ASSERT_TRUE(reloaded->Load());
  EXPECT_EQ(3u, reloaded->Size());
  // A failed fetch must not be taken for an empty group: that would delete these rows and leave 0
  // here.
  EXPECT_EQ(Rows({{"3"}}), Sql("SELECT COUNT(*) FROM map_channelgroups_channels WHERE idGroup = " +
                               std::to_string(news->GroupID())));
}

} // namespace
