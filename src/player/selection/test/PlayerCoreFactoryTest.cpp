/*
 * Checks player selection end to end: which ids the configuration yields, which candidates an item
 * gets and in what order, and which player object an id creates. Each test starts from the same
 * system file, loaded afresh into the factory singleton by the fixture. Expectations are mostly
 * written as player names, which the helpers derive from the ids. Log capture covers the cases
 * whose only visible effect is a message.
 */
#include "player/selection/PlayerCoreFactory.h"

#include "core/LocalizedStringServices.h"
#include "items/FileItem.h"
#include "player/audioonly/PAPlayer.h"
#include "player/dvdplayer/DVDPlayer.h"
#include "player/external/ExternalPlayer.h"
#include "player/selection/PlayerSelectionServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace
{

// The three built-in players hold ids 1 to 3, so Viewer becomes 4, the second PAPlayer 5 and
// NoFile 6; Broken has an unknown type and gets none. The rules cover a plain match, a pattern
// that does not compile, nesting and stream details.
const char* SystemFile = R"(<playercorefactory>
  <players>
    <player name="Viewer" type="ExternalPlayer" audio="false" video="true">
      <filename>/usr/bin/true</filename>
    </player>
    <player name="Broken" type="nosuchplayer" audio="true" video="true"/>
    <player name="PAPlayer" audio="true"/>
    <player name="NoFile" type="externalplayer" audio="false" video="false"/>
  </players>
  <rules name="system rules">
    <rule name="mp3" filetypes="mp3" player="Viewer"/>
    <rule name="open paren" filetypes="(" protocols="ftp" player="PAPlayer"/>
    <rule name="outer" protocols="http">
      <rule name="inner" filetypes="flac" player="Viewer"/>
      <rule name="inner again" filetypes="flac" player="dvdplayer"/>
    </rule>
    <rule name="stream details" videoresolution="1080" player="Viewer"/>
  </rules>
</playercorefactory>)";

class PlayerCoreFactoryTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // for before going on.
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    CAdvancedSettings::GetInstance().Initialize();
    // The factory outlives each test. Loading with clear set drops players and rules left by the
    // test before, such as a renderer at id 7.
    ASSERT_TRUE(Factory().LoadConfiguration(Write("system.xml", SystemFile), true));
  }

  void TearDown() override
  {
    // The log is printed only for a failed test, and cut to 20000 characters to keep the output
    // readable.
    if (HasFailure())
      std::cerr << m_log.Text().substr(0, 20000);
    LoadedSettingsTest::TearDown();
  }

  static CPlayerCoreFactory& Factory() { return CPlayerCoreFactory::GetInstance(); }

  // Keeps order and repeats, so two players that share a name, like ids 3 and 5, both show up.
  static std::vector<std::string> Names(const PlayerIds& ids)
  {
    std::vector<std::string> names;
    for (int id : ids)
      names.push_back(Factory().GetPlayerName(id));
    return names;
  }

  // The mime type is set explicitly because the audio and video tests on the item depend on it: a
  // path ending in .xmp3 alone does not make an audio item.
  static std::vector<std::string> PlayersFor(const std::string& path, const std::string& mime)
  {
    CFileItem item(path, false);
    item.SetMimeType(mime);
    PlayerIds ids;
    Factory().GetPlayers(item, ids);
    return Names(ids);
  }

  // A member, so it exists before SetUp runs and is still there when TearDown prints it.
  testsupport::CLogCapture m_log;
};

TEST_F(PlayerCoreFactoryTest, BuiltInPlayersComeFirstAndSkippedTypesTakeNoId)
{
  EXPECT_EQ(Names({1, 2, 3, 4, 5, 6}),
            (std::vector<std::string>{"DVDPlayer", "oldmplayercore", "PAPlayer", "Viewer",
                                      "PAPlayer", "NoFile"}));
  EXPECT_EQ(Factory().PlayerCount(), 6u);
  // This entry has no type attribute in the file, yet it must come out as the audio player.
  EXPECT_EQ(Factory().GetPlayerConfig(5)->GetType(), EPC_PAPLAYER);
  EXPECT_EQ(Factory().GetPlayerConfig(4)->GetType(), EPC_EXTPLAYER);
  EXPECT_EQ(Factory().GetPlayerConfig(0), nullptr);

  // The built-in players stay whenever the system file cannot be read.
  for (const std::string& broken : {Path("missing.xml"), Write("bad.xml", "<playercorefactory>")})
  {
    // Clearing happens even though the load fails: ids 4 to 6 of the system file are gone and only
    // the built-in three remain.
    EXPECT_FALSE(Factory().LoadConfiguration(broken, true));
    EXPECT_EQ(Names({1, 2, 3}),
              (std::vector<std::string>{"DVDPlayer", "oldmplayercore", "PAPlayer"}));
    EXPECT_EQ(Factory().PlayerCount(), 3u);
  }
  EXPECT_TRUE(m_log.Has("Error loading " + Path("bad.xml") + ", Line"));
}

TEST_F(PlayerCoreFactoryTest, CandidatesFollowRulesDefaultsAndCapabilities)
{
  struct Case
  {
    const char* path;
    const char* mime;
    std::vector<std::string> players;
  };
  // The flac case traced: "inner" adds 4, "inner again" adds 1, and "outer" names no player. The
  // video default 1 and the video players 1 and 4 follow, but both ids are already present, which
  // leaves 4, 1. For the ftp case the rule adds 3, and the video players 1 and 4 come after it.
  const Case cases[] = {
      // The file-type pattern is anchored at the start only.
      // Audio: the audio default (3), the audio-only players (3, 5), then the
      // players of both (1).
      {"/music/a.mp3", "audio/mpeg", {"Viewer", "PAPlayer", "PAPlayer", "DVDPlayer"}},
      {"/music/a.mp3x", "audio/mpeg", {"Viewer", "PAPlayer", "PAPlayer", "DVDPlayer"}},
      {"/music/a.xmp3", "audio/mpeg", {"PAPlayer", "PAPlayer", "DVDPlayer"}},
      // Sub-rules come before their parent; each id once, at its first place.
      {"http://host/a.flac", "video/x-flac", {"Viewer", "DVDPlayer"}},
      // Neither audio nor video: the video default and the video players.
      {"/files/a.bin", "application/octet-stream", {"DVDPlayer", "Viewer"}},
      {"/films/a.mkv", "video/x-matroska", {"DVDPlayer", "Viewer"}},
      // A pattern that does not compile passes; the protocol still decides.
      {"ftp://host/a.bin", "application/octet-stream", {"PAPlayer", "DVDPlayer", "Viewer"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlayersFor(c.path, c.mime), c.players) << c.path;
  // The default is the first candidate. With an audio mime type this path would give 3; without
  // one it falls to the video default, 1.
  EXPECT_EQ(Factory().GetDefaultPlayer(CFileItem("/music/a.xmp3", false)), 1)
      << "without a mime type the item is no audio item";
}

TEST_F(PlayerCoreFactoryTest, UserRulesAppendPrependOrReplace)
{
  const std::string rule = R"(<playercorefactory><rules action="%s">
      <rule name="user" filetypes="xmp3" player="NoFile"/></rules></playercorefactory>)";
  struct Case
  {
    const char* action;
    std::vector<std::string> players;
  };
  // PAPlayer appears twice in each row because ids 3 and 5 share the name. Under replace the
  // system rule's Viewer disappears, while id 5 shows that the players of the system file stay.
  const Case cases[] = {
      {"append", {"Viewer", "NoFile", "PAPlayer", "PAPlayer", "DVDPlayer"}},
      {"prepend", {"NoFile", "Viewer", "PAPlayer", "PAPlayer", "DVDPlayer"}},
      {"replace", {"NoFile", "PAPlayer", "PAPlayer", "DVDPlayer"}},
  };
  for (const Case& c : cases)
  {
    // Starting over for each case is needed because rules of the previous user file would
    // otherwise still be in the list.
    ASSERT_TRUE(Factory().LoadConfiguration(Write("system.xml", SystemFile), true));
    std::string text = rule;
    text.replace(text.find("%s"), 2, c.action);
    // The user's rule matches "xmp3" and the system's "mp3" rule "mp3x".
    std::string user = text;
    // Both rules must match a.mp3x, since only then does the order of Viewer and NoFile reveal
    // what the action did.
    const size_t at = user.find("xmp3");
    user.replace(at, 4, "mp3x");
    // With clear false the user file adds to the system configuration instead of starting from the
    // built-in players.
    ASSERT_TRUE(Factory().LoadConfiguration(Write("user.xml", user), false));
    EXPECT_EQ(PlayersFor("/music/a.mp3x", "audio/mpeg"), c.players) << c.action;
  }
}

TEST_F(PlayerCoreFactoryTest, NamesResolveThroughTheAdvancedSettings)
{
  EXPECT_EQ(Factory().GetPlayerCore("VideoDefaultPlayer"), 1);
  EXPECT_EQ(Factory().GetPlayerCore("AUDIODEFAULTPLAYER"), 3);
  EXPECT_EQ(Factory().GetPlayerCore("viewer"), 4);
  EXPECT_EQ(Factory().GetPlayerCore(""), 0);
  // Has to come before the failing lookup below, which writes this very message. It shows that an
  // empty name gives 0 silently.
  EXPECT_FALSE(m_log.Has("no such core"));
  // Part of a name is not enough: "oldmplayercore" contains this text but is not found by it.
  EXPECT_EQ(Factory().GetPlayerCore("mplayer"), 0);
  EXPECT_TRUE(m_log.Has("CPlayerCoreFactory::GetPlayerCore(mplayer): no such core: mplayer"));
}

TEST_F(PlayerCoreFactoryTest, StreamDetailRulesNeedAVideoTag)
{
  // The warning is written while a rule is being built, so the setting must be off before the file
  // is loaded again.
  CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_EXTRACTFLAGS, false);
  ASSERT_TRUE(Factory().LoadConfiguration(Path("system.xml"), true));
  // Had the stream details rule matched, its Viewer would stand before DVDPlayer.
  EXPECT_EQ(PlayersFor("/films/a.mkv", "video/x-matroska"),
            (std::vector<std::string>{"DVDPlayer", "Viewer"}));
  EXPECT_TRUE(m_log.Has("rule: stream details needs media flagging, which is disabled"));
}

TEST_F(PlayerCoreFactoryTest, CreatesThePlayerOfTheCoreType)
{
  IPlayerCallback callback;
  // With six players the valid ids are 1 to 6, so 0 and 7 lie just outside on either side.
  EXPECT_EQ(Factory().CreatePlayer(0, callback), nullptr);
  EXPECT_EQ(Factory().CreatePlayer(7, callback), nullptr);
  // The temporary shared pointer lives until the end of the full expression, so the raw pointer is
  // still valid when it is compared.
  EXPECT_NE(dynamic_cast<CDVDPlayer*>(Factory().CreatePlayer(1, callback).get()), nullptr);
  EXPECT_NE(dynamic_cast<PAPlayer*>(Factory().CreatePlayer(3, callback).get()), nullptr);
  EXPECT_NE(dynamic_cast<CExternalPlayer*>(Factory().CreatePlayer(4, callback).get()), nullptr);
  // An external player without a program is no player.
  EXPECT_EQ(Factory().CreatePlayer(6, callback), nullptr);
  EXPECT_TRUE(m_log.Has("ExternalPlayer Error: filename element missing from"));
}

TEST_F(PlayerCoreFactoryTest, RenderersKeepTheirIdAcrossVisits)
{
  Factory().OnPlayerDiscovered("uuid:tv", "Living room");
  const int id = Factory().GetPlayerCore("Living room");
  // The renderer is placed after the six configured players.
  EXPECT_EQ(id, 7);
  PlayerIds remote;
  Factory().GetRemotePlayers(remote);
  EXPECT_EQ(remote, PlayerIds{7});

  // Removal hides the renderer from both lists but must not free its position, or a later player
  // could take over id 7.
  Factory().OnPlayerRemoved("uuid:tv");
  remote.clear();
  Factory().GetRemotePlayers(remote);
  EXPECT_TRUE(remote.empty());
  PlayerIds all;
  Factory().GetPlayers(all);
  EXPECT_EQ(std::count(all.begin(), all.end(), 7), 0);

  // The device id, not the name, identifies the renderer: under its new name it returns to id 7
  // and the count does not grow.
  Factory().OnPlayerDiscovered("uuid:tv", "Lounge");
  EXPECT_EQ(Factory().GetPlayerCore("Lounge"), 7);
  EXPECT_EQ(Factory().PlayerCount(), 7u);
}

TEST_F(PlayerCoreFactoryTest, ChoiceMenuMarksTheFirstPlayer)
{
  testsupport::CScopedServices<LocalizedStringServices> strings;
  strings.Update([](LocalizedStringServices& table) {
    table.getLocalizedString = [](uint32_t id) { return id == 13278 ? "default" : ""; };
  });
  testsupport::CScopedServices<PlayerSelectionServices> menus;
  std::vector<std::string> shown;
  int choice = 1;
  menus.Update([&](PlayerSelectionServices& table) {
    // The menu captures shown and choice by reference, so changing choice later alters the answer
    // of the menu already installed.
    table.showContextMenu = [&](const std::vector<std::string>& labels) {
      shown = labels;
      return choice;
    };
  });
  EXPECT_EQ(Factory().SelectPlayerDialog({}), 0);
  EXPECT_TRUE(shown.empty()) << "no menu without players";
  // The menu answers with an index and the dialog with an id: index 1 of {4, 3} is player 3.
  // Cancelling, -1, becomes 0, the id of no player.
  EXPECT_EQ(Factory().SelectPlayerDialog({4, 3}), 3);
  EXPECT_EQ(shown, (std::vector<std::string>{"Viewer (default)", "PAPlayer"}));
  choice = -1;
  EXPECT_EQ(Factory().SelectPlayerDialog({4, 3}), 0) << "cancelled";
}

} // namespace
