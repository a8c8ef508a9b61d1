// The channel and group managers in the built program as a user reaches
// them: Settings, PVR, Channel manager opens the channel manager, where a
// channel is renamed with the keyboard, moved to the top with the channel
// menu and the arrow keys, made inactive, locked and taken off the guide;
// OK stores it all in "TV" and the back-end's lineup, and the TV channel
// list shows it, again after a restart. The channel list's manage menu
// opens the group manager, where a new group gets two channels, and the
// next-group key then lists that group. Move mode follows the arrow and
// page keys, the TV/radio switch drops or saves pending edits, the lock
// asks the parental PIN, and a rename the back-end refuses does not stop
// the save.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "core/TextUtils.h"
#include "testsupport/JsonRpcPort.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <sstream>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-pvrchannelmanager";

class PVRChannelManagerOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    SetUpFileTv({"sqlite3", "xmllint"});
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(Shots);
  }

  CVariant Call(const std::string& method, const std::string& params)
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}"},
        m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString())["result"];
  }
  testing::AssertionResult Focused(int control)
  {
    if (testsupport::Eventually(
            [&] { return Bool("Control.HasFocus(" + std::to_string(control) + ")"); }, 10s))
      return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "focus on '" << Label("System.CurrentControl") << "', not on " << control;
  }

  // Presses the key until the focused control's label is the text.
  bool StepTo(const std::string& key, const std::string& label)
  {
    for (int i = 0; i < 20; ++i)
    {
      if (Label("System.CurrentControl") == label)
        return true;
      Key(key);
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  void Type(const std::string& text)
  {
    testsupport::RunTool(
        {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "type", "--delay", "60", text}, "", "",
        true);
  }

  // The keyboard over the edit field: the old text erased, the new typed
  // and confirmed.
  void Rename(const std::string& from, const std::string& to)
  {
    const std::string opened = "------ Window Init (DialogKeyboard.xml) ------";
    const size_t before = CountOf(Log(), opened);
    Key("Return");
    ASSERT_TRUE(LogShows(opened, before + 1)) << Log();
    for (size_t i = 0; i < from.size(); ++i)
      Key("BackSpace");
    Type(to);
    Key("Return");
    ASSERT_TRUE(LabelIs("Container(20).ListItem.Property(Name)", to))
        << Label("Container(20).ListItem.Property(Name)");
  }

  // The names the dialog's list or the channel window's list show, in order.
  std::string Names(const std::string& container, const std::string& field)
  {
    std::string names;
    const int count = std::atoi(Label(container + ".NumItems").c_str());
    for (int i = 0; i < count; ++i)
      names += Label(container + ".ListItemAbsolute(" + std::to_string(i) + ")." + field) + "|";
    return names;
  }

  // The dialog's entries by their channels' numbers in the lineup.
  std::string Order()
  {
    std::string order;
    for (const std::string& name : TextUtils::Split(Names("Container(20)", "Property(Name)"), "|"))
      if (!name.empty())
        order += (order.empty() ? "" : ",") + name.substr(name.rfind(' ') + 1);
    return order;
  }

  // A lineup of eight TV channels and a radio channel, live TV on in the
  // user's order, keys for the channel list and the PVR settings, and
  // the JSON-RPC port; under ASSERT_NO_FATAL_FAILURE.
  void Prepare()
  {
    std::string lineup = "<lineup>";
    for (int i = 1; i <= 8; ++i)
      lineup += "<channel id=\"c" + std::to_string(i) + "\" name=\"Channel " + std::to_string(i) +
                "\" number=\"" + std::to_string(i) + "\"/>";
    lineup += "<channel id=\"r1\" name=\"Radio 1\" number=\"1\" radio=\"true\"/>";
    m_root.Write("tv/lineup.xml", lineup + "</lineup>");
    ASSERT_NO_FATAL_FAILURE(EnableFileTv(m_root / "install/addons", UserData(),
                                         Command({"--test", m_root.Path("none.mkv")}),
                                         m_root.Path("tv")));
    ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), true));
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    ASSERT_NE(0, m_port);
    // The user's order, not the back-end's, numbers the channels.
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const size_t order = settings.find("<backendchannelorder");
    ASSERT_NE(std::string::npos, order) << settings;
    settings.replace(order, settings.find("</backendchannelorder>", order) + 22 - order,
                     "<backendchannelorder>false</backendchannelorder>");
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / "keymaps/tv.xml", "<keymap><global><keyboard>"
                                                          "<f5>ActivateWindow(TVChannels)</f5>"
                                                          "<f7>ActivateWindow(PVRSettings)</f7>"
                                                          "</keyboard></global></keymap>");
  }

  // Started on Home with live TV running; under ASSERT_NO_FATAL_FAILURE.
  void Start(std::optional<CRunning>& program)
  {
    program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    ASSERT_TRUE(LogShows("entering main loop", 1, 60s)) << Log();
  }

  // Settings, PVR, Channel manager: the dialog opens the times-th time.
  void OpenChannelManager(size_t times)
  {
    if (times == 1)
    {
      Key("F7");
      ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------", 1, 20s)) << Log();
      Key("Right");
    }
    ASSERT_TRUE(StepTo("Down", "Channel manager...")) << Label("System.CurrentControl");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogPVRChannelManager.xml) ------", times, 20s))
        << Log();
    ASSERT_TRUE(LabelIs("Container(20).NumItems", "8")) << Log();
    ASSERT_TRUE(Focused(20));
  }

  // The windows opened and closed so far, a line each.
  std::string Windows()
  {
    std::string windows;
    std::istringstream log(Log());
    for (std::string line; std::getline(log, line);)
      if (line.find("------ Window") != std::string::npos || line.find("key:") != std::string::npos)
        windows += line + "\n";
    return windows;
  }

  std::string Query(const std::string& sql)
  {
    std::string rows;
    testsupport::RunToolForOutput({"sqlite3", (UserData() / "Database/TV29.db").string(), sql},
                                  rows, true);
    return rows;
  }
};

TEST_F(PVRChannelManagerOnDisplayTest, ChannelsAndGroupsEditedInTheManagersStay)
{
  ASSERT_NO_FATAL_FAILURE(Prepare());
  {
    std::optional<CRunning> program;
    ASSERT_NO_FATAL_FAILURE(Start(program));

    // Settings, PVR, Channel manager.
    ASSERT_NO_FATAL_FAILURE(OpenChannelManager(1));
    std::this_thread::sleep_for(500ms);
    Capture(m_xvfb.Display(), Shots / "channelmanager.png");
    EXPECT_EQ("1|2|3|4|5|6|7|8|", Names("Container(20)", "Property(Number)"));

    // Channel 3 renamed and moved to the top through the channel menu.
    Key("Down");
    Key("Down");
    ASSERT_TRUE(LabelIs("Container(20).ListItem.Property(Name)", "Channel 3"));
    Key("Right");
    ASSERT_TRUE(Focused(7));
    Key("Down");
    ASSERT_TRUE(Focused(8));
    ASSERT_NO_FATAL_FAILURE(Rename("Channel 3", "Red Channel"));
    // Left and right move the edit field's cursor.
    Key("Up");
    Key("Left");
    ASSERT_TRUE(Focused(20));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 1, 20s)) << Log();
    Capture(m_xvfb.Display(), Shots / "channelmenu.png");
    EXPECT_TRUE(LabelIs("System.CurrentControl", "Move"));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogContextMenu.xml) ------", 1, 20s)) << Log();
    Key("Up");
    Key("Up");
    Key("Return");
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          return Names("Container(20)", "Property(Name)") ==
                 "Red Channel|Channel 1|Channel 2|Channel 4|Channel 5|Channel 6|Channel 7|"
                 "Channel 8|";
        },
        10s))
        << Names("Container(20)", "Property(Name)");

    // Channel 5 inactive; channel 6 off the guide and locked; channel 4
    // with quotes and a percent sign in its name.
    for (int i = 0; i < 4; ++i)
      Key("Down");
    ASSERT_TRUE(LabelIs("Container(20).ListItem.Property(Name)", "Channel 5"));
    Key("Right");
    ASSERT_TRUE(Focused(7));
    Key("Return");
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return Names("Container(20)", "Property(Number)") == "1|2|3|4|-|5|6|7|"; }, 10s))
        << Names("Container(20)", "Property(Number)");
    Key("Left");
    Key("Down");
    ASSERT_TRUE(LabelIs("Container(20).ListItem.Property(Name)", "Channel 6"));
    Key("Right");
    for (int i = 0; i < 3; ++i)
      Key("Down");
    ASSERT_TRUE(Focused(12));
    Key("Return");
    Key("Down");
    Key("Down");
    ASSERT_TRUE(Focused(14));
    Key("Return");
    Key("Left");
    Key("Up");
    Key("Up");
    ASSERT_TRUE(LabelIs("Container(20).ListItem.Property(Name)", "Channel 4"));
    Key("Right");
    Key("Down");
    ASSERT_NO_FATAL_FAILURE(Rename("Channel 4", "Bob's 100%"));
    Capture(m_xvfb.Display(), Shots / "edited.png");
    // OK is beneath the list.
    Key("Up");
    ASSERT_TRUE(Focused(7));
    Key("Up");
    ASSERT_TRUE(Focused(4));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRChannelManager.xml) ------", 1, 30s))
        << Log();

    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          return Query("SELECT sChannelName, bIsUserSetName, bIsHidden, bIsLocked, bEPGEnabled "
                       "FROM channels WHERE bIsRadio = 0 ORDER BY sChannelName") ==
                 "Bob's 100%|1|0|0|1\n"
                 "Channel 1|0|0|0|1\n"
                 "Channel 2|0|0|0|1\n"
                 "Channel 5|0|1|0|1\n"
                 "Channel 6|0|0|1|0\n"
                 "Channel 7|0|0|0|1\n"
                 "Channel 8|0|0|0|1\n"
                 "Red Channel|1|0|0|1\n";
        },
        10s))
        << Query("SELECT * FROM channels");
    EXPECT_EQ("Red Channel|1\nChannel 1|2\nChannel 2|3\nBob's 100%|4\nChannel 6|5\n"
              "Channel 7|6\nChannel 8|7\n",
              Query("SELECT c.sChannelName, m.iChannelNumber FROM map_channelgroups_channels m "
                    "JOIN channels c ON c.idChannel = m.idChannel JOIN channelgroups g ON "
                    "g.idGroup = m.idGroup WHERE g.iGroupType = 1 AND c.bIsRadio = 0 AND "
                    "m.iChannelNumber > 0 "
                    "ORDER BY m.iChannelNumber"));
    std::string renamed;
    testsupport::RunToolForOutput(
        {"xmllint", "--xpath", "string(//channel[@id='c3']/@name)", m_root.Path("tv/lineup.xml")},
        renamed, true);
    EXPECT_EQ("Red Channel\n", renamed);

    // The TV channel list in the new order, without the inactive channel.
    Key("Escape");
    Key("F5");
    ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 20s)) << Log();
    const std::string shown = "Red Channel|Channel 1|Channel 2|Bob's 100%|Channel 6|Channel 7|"
                              "Channel 8|";
    EXPECT_TRUE(testsupport::Eventually([&] { return Names("Container", "Label") == shown; }, 20s))
        << Names("Container", "Label");
    Capture(m_xvfb.Display(), Shots / "channels.png");

    // The manage menu's group manager: a group "Kids" with channels 1
    // and 2.
    Key("c");
    ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 2, 20s)) << Log();
    ASSERT_TRUE(StepTo("Down", "Manage...")) << Label("System.CurrentControl");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 3, 20s)) << Log();
    ASSERT_TRUE(LabelIs("System.CurrentControl", "Group manager"));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogPVRGroupManager.xml) ------", 1, 20s)) << Log();
    ASSERT_TRUE(Focused(13));
    const std::string allCaption = Label("Control.GetLabel(21)");
    EXPECT_EQ("Hidden channels (TV)", allCaption);
    EXPECT_EQ("Visible channels (TV)", Label("Control.GetLabel(22)"));
    Key("Up");
    ASSERT_TRUE(Focused(26));
    // An empty name adds no group.
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------", 3, 20s)) << Log();
    Key("Return");
    if (!LogShows("------ Window Deinit (DialogKeyboard.xml) ------", 3, 2s))
      Key("Escape");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogKeyboard.xml) ------", 3, 20s)) << Log();
    EXPECT_EQ("All channels|", Names("Container(13)", "Label"));
    ASSERT_TRUE(Focused(26));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------", 4, 20s)) << Log();
    Type("Kids");
    Key("Return");
    ASSERT_TRUE(LabelIs("Control.GetLabel(20)", "Kids")) << Log();
    EXPECT_EQ("Channels outside the group", Label("Control.GetLabel(21)"));
    EXPECT_EQ("Channels in Kids", Label("Control.GetLabel(22)"));
    Key("Down");
    Key("Right");
    ASSERT_TRUE(Focused(11));
    // The inactive channel 5 is offered first, without a number.
    Key("Down");
    Key("Down");
    ASSERT_TRUE(LabelIs("Container(11).ListItem.Label", "Channel 1"))
        << Names("Container(11)", "Label") << Label("Container(11).ListItem.Label");
    Key("Return");
    ASSERT_TRUE(LabelIs("Container(12).NumItems", "1"));
    ASSERT_TRUE(LabelIs("Container(11).ListItem.Label", "Channel 2"));
    Key("Return");
    ASSERT_TRUE(LabelIs("Container(12).NumItems", "2"));
    EXPECT_EQ("Channel 1|Channel 2|", Names("Container(12)", "Label"));
    Capture(m_xvfb.Display(), Shots / "groupmanager.png");
    // Kids is not renamed to the name of the all-channels group.
    for (int i = 0; i < 5 && !Bool("Control.HasFocus(26)"); ++i)
      Key("Up");
    ASSERT_TRUE(Focused(26));
    Key("Right");
    ASSERT_TRUE(Focused(27));
    const std::string keyboard = "------ Window Init (DialogKeyboard.xml) ------";
    const size_t keyboards = CountOf(Log(), keyboard);
    Key("Return");
    ASSERT_TRUE(LogShows(keyboard, keyboards + 1)) << Log();
    for (int i = 0; i < 4; ++i)
      Key("BackSpace");
    Type("All channels");
    Key("Return");
    ASSERT_TRUE(LogShows("a group named 'All channels' exists already", 1)) << Log();
    EXPECT_EQ("Kids", Label("Control.GetLabel(20)"));
    // The all-channels group chosen and deleted: refused, both stay.
    Key("Down");
    ASSERT_TRUE(Focused(13));
    Key("Up");
    Key("Return");
    ASSERT_TRUE(LabelIs("Control.GetLabel(20)", "All channels"));
    Key("Up");
    ASSERT_TRUE(Focused(26));
    Key("Right");
    Key("Right");
    ASSERT_TRUE(Focused(28));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 20s)) << Log();
    Key("Right");
    Key("Return");
    ASSERT_TRUE(LogShows("cannot delete internal group 'All channels'", 1)) << Log();
    EXPECT_EQ("All channels|Kids|", Names("Container(13)", "Label"));
    EXPECT_EQ("All channels", Label("Control.GetLabel(20)"));
    // OK, above the group buttons.
    Key("Up");
    ASSERT_TRUE(Focused(29));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRGroupManager.xml) ------", 1, 20s))
        << Log();
    EXPECT_EQ("Channel 1\nChannel 2\n",
              Query("SELECT c.sChannelName FROM map_channelgroups_channels m JOIN channels c ON "
                    "c.idChannel = m.idChannel JOIN channelgroups g ON g.idGroup = m.idGroup "
                    "WHERE g.sName = 'Kids' AND g.iGroupType = 2 ORDER BY m.iChannelNumber"));

    // The next group is "Kids", with its two channels.
    ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 20s)) << Log();
    for (int i = 0; i < 3 && Label("Control.GetLabel(29)") != "Kids"; ++i)
    {
      Key("period");
      std::this_thread::sleep_for(500ms);
    }
    EXPECT_TRUE(LabelIs("Control.GetLabel(29)", "Kids")) << Label("Control.GetLabel(29)");
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return Names("Container", "Label") == "Channel 1|Channel 2|"; }, 20s))
        << Names("Container", "Label");
    Key("ctrl+q");
    ASSERT_EQ(0, program->Wait(90s)) << Log();
  }

  // After a restart the list is the same.
  {
    std::optional<CRunning> program;
    ASSERT_NO_FATAL_FAILURE(Start(program));
    Key("F5");
    ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 20s)) << Log();
    for (int i = 0; i < 3 && Label("Control.GetLabel(29)") != "All channels"; ++i)
    {
      Key("period");
      std::this_thread::sleep_for(500ms);
    }
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          return Names("Container", "Label") ==
                 "Red Channel|Channel 1|Channel 2|Bob's 100%|Channel 6|Channel 7|Channel 8|";
        },
        30s))
        << Names("Container", "Label");
    Key("ctrl+q");
    ASSERT_EQ(0, program->Wait(90s)) << Log();
  }
}

TEST_F(PVRChannelManagerOnDisplayTest, MoveKeysKindSwitchAndLockPinActOnTheEntries)
{
  ASSERT_NO_FATAL_FAILURE(Prepare());
  // Parental control on with the PIN 1234 (its stored digest).
  std::string settings = ReadFile(UserData() / "guisettings.xml");
  const size_t parental = settings.find("<pvrparental>");
  ASSERT_NE(std::string::npos, parental) << settings;
  settings.replace(parental, settings.find("</pvrparental>", parental) + 14 - parental,
                   "<pvrparental><enabled>true</enabled>"
                   "<pin>81dc9bdb52d04dc20036dbd8313ed055</pin></pvrparental>");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program));

  // Keys before the channel menu (select and prepare), keys in move mode,
  // then the entries and their numbers. Cancel drops each case's edits.
  struct Case
  {
    const char* what;
    std::vector<std::string> before;
    std::vector<std::string> moving;
    std::string order;
    std::string numbers;
  };
  const std::string plain = "1|2|3|4|5|6|7|8|";
  const Case cases[] = {
      {"up on the first carries it to the last", {}, {"Up"}, "2,3,4,5,6,7,8,1", plain},
      {"down on the last carries it to the top", {"End"}, {"Down"}, "8,1,2,3,4,5,6,7", plain},
      {"pagedown moves one line", {}, {"Next"}, "2,1,3,4,5,6,7,8", plain},
      {"pageup moves as far as the selection jumped", {"End"}, {"Prior"}, "8,1,2,3,4,5,6,7", plain},
      {"over an inactive neighbour neither number changes",
       {"Down", "Right", "Return", "Left", "Up"},
       {"Down"},
       "2,1,3,4,5,6,7,8",
       "-|1|2|3|4|5|6|7|"},
  };
  size_t opened = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(OpenChannelManager(++opened));
    for (const std::string& key : c.before)
    {
      Key(key);
      std::this_thread::sleep_for(200ms);
    }
    if (std::string(c.what).find("inactive") != std::string::npos)
    {
      // Active, inactive, active are numbered 1, -, 2.
      EXPECT_TRUE(testsupport::Eventually(
          [&] { return Names("Container(20)", "Property(Number)") == "1|-|2|3|4|5|6|7|"; }, 10s))
          << Names("Container(20)", "Property(Number)");
    }
    // The channel menu's first entry moves.
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", opened, 20s))
        << Log();
    ASSERT_TRUE(LabelIs("System.CurrentControl", "Move"));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogContextMenu.xml) ------", opened, 20s))
        << Log();
    for (const std::string& key : c.moving)
      Key(key);
    Key("Return");
    EXPECT_TRUE(testsupport::Eventually([&] { return Order() == c.order; }, 10s))
        << Order() << Windows();
    EXPECT_EQ(c.numbers, Names("Container(20)", "Property(Number)"));
    Key("Escape");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRChannelManager.xml) ------", opened, 20s))
        << Log();
  }
  // Nothing was saved.
  EXPECT_EQ("Channel 1|1\nChannel 2|2\nChannel 3|3\nChannel 4|4\nChannel 5|5\nChannel 6|6\n"
            "Channel 7|7\nChannel 8|8\n",
            Query("SELECT c.sChannelName, m.iChannelNumber FROM map_channelgroups_channels m "
                  "JOIN channels c ON c.idChannel = m.idChannel JOIN channelgroups g ON "
                  "g.idGroup = m.idGroup WHERE g.iGroupType = 1 AND c.bIsRadio = 0 ORDER BY "
                  "m.iChannelNumber"));

  // The TV/radio switch with an unsaved change: No drops it, Yes saves it
  // into TV before the radio channels show.
  for (const bool save : {false, true})
  {
    SCOPED_TRACE(save ? "yes" : "no");
    ASSERT_NO_FATAL_FAILURE(OpenChannelManager(++opened));
    Key("Right");
    ASSERT_TRUE(Focused(7));
    Key("Return");
    ASSERT_TRUE(LabelIs("Container(20).ListItemAbsolute(0).Property(Number)", "-"));
    Key("Up");
    ASSERT_TRUE(Focused(4));
    Key("Left");
    ASSERT_TRUE(Focused(34));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", save ? 2 : 1, 20s))
        << Log();
    if (save)
      Key("Right");
    Key("Return");
    ASSERT_TRUE(LabelIs("Container(20).NumItems", "1"));
    EXPECT_EQ("Radio 1", Label("Container(20).ListItemAbsolute(0).Property(Name)"));
    // The save's progress dialog takes keys until it has closed.
    if (save)
    {
      ASSERT_TRUE(LogShows("------ Window Deinit (DialogProgress.xml) ------", 1, 20s)) << Log();
    }
    // Back to TV: no question without changes.
    Key("Return");
    ASSERT_TRUE(LabelIs("Container(20).NumItems", "8"));
    EXPECT_EQ(save ? "-|1|2|3|4|5|6|7|" : plain, Names("Container(20)", "Property(Number)"));
    EXPECT_EQ(save ? "1\n" : "0\n",
              Query("SELECT bIsHidden FROM channels WHERE sChannelName = 'Channel 1'"));
    Key("Escape");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRChannelManager.xml) ------", opened, 20s))
        << Log();
  }

  // The lock asks the PIN: a wrong one changes nothing and is not logged,
  // the right one locks.
  ASSERT_NO_FATAL_FAILURE(OpenChannelManager(++opened));
  Key("Right");
  for (int i = 0; i < 5; ++i)
    Key("Down");
  ASSERT_TRUE(Focused(14));
  const std::string locked = "Container(20).ListItem.Property(ParentalLocked)";
  const std::string unlocked = Label(locked);
  const struct
  {
    const char* pin;
    bool passes;
  } pins[] = {{"9876", false}, {"1234", true}};
  size_t asked = 0;
  for (const auto& pin : pins)
  {
    SCOPED_TRACE(pin.pin);
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogNumeric.xml) ------", ++asked, 20s)) << Log();
    Type(pin.pin);
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogNumeric.xml) ------", asked, 20s)) << Log();
    if (!pin.passes)
    {
      ASSERT_TRUE(LogShows("------ Window Init (DialogOK.xml) ------", 1, 20s)) << Log();
      Key("Return");
      ASSERT_TRUE(LogShows("------ Window Deinit (DialogOK.xml) ------", 1, 20s)) << Log();
      EXPECT_EQ(unlocked, Label(locked));
    }
    else
      EXPECT_TRUE(testsupport::Eventually([&] { return Label(locked) != unlocked; }, 10s))
          << Label(locked);
  }
  // Thread ids are numbers too: a line's "T:9876" is not the PIN.
  const std::string log = Log();
  std::string texts;
  for (size_t i = 0; i < log.size(); ++i)
  {
    texts += log[i];
    if (log.compare(i, 2, "T:") == 0)
    {
      for (i += 2; i < log.size() && std::isdigit(static_cast<unsigned char>(log[i])); ++i)
      {}
      --i;
    }
  }
  EXPECT_EQ(std::string::npos, texts.find("9876")) << log;
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRChannelManager.xml) ------", opened, 20s))
      << Log();
  EXPECT_EQ("0\n", Query("SELECT MAX(bIsLocked) FROM channels"));

  // A back-end that cannot rename (its lineup cannot be rewritten) shows
  // the error, and the save goes on: the name is stored as the user's.
  fs::create_directory(m_root / "tv/lineup.xml.new");
  ASSERT_NO_FATAL_FAILURE(OpenChannelManager(++opened));
  Key("End");
  ASSERT_TRUE(LabelIs("Container(20).ListItem.Property(Name)", "Channel 8"));
  Key("Right");
  Key("Down");
  ASSERT_TRUE(Focused(8));
  ASSERT_NO_FATAL_FAILURE(Rename("Channel 8", "Blue"));
  Key("Up");
  Key("Up");
  ASSERT_TRUE(Focused(4));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogOK.xml) ------", 2, 20s)) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRChannelManager.xml) ------", opened, 20s))
      << Log();
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return Query("SELECT sChannelName, bIsUserSetName FROM channels WHERE bIsRadio = 0 AND "
                     "sChannelName NOT LIKE 'Channel %'") == "Blue|1\n";
      },
      10s))
      << Query("SELECT * FROM channels");
  std::string name;
  testsupport::RunToolForOutput(
      {"xmllint", "--xpath", "string(//channel[@id='c8']/@name)", m_root.Path("tv/lineup.xml")},
      name, true);
  EXPECT_EQ("Channel 8\n", name);

  Key("ctrl+q");
  ASSERT_EQ(0, program->Wait(90s)) << Log();
}

} // namespace
