// The TV and radio channel lists in the built program as a user reaches
// them: Home's TV entry lists the File TV back-end's channels with their
// numbers and what runs on each now, Select plays one full screen and Back
// returns to it selected, the context menu records the running broadcast on
// the back-end, Delete hides a channel that the hidden-channels button then
// lists, the next-group key lists the group "News", a digit jumps to
// a channel number, and Home's Radio entry lists and plays the radio
// channel. Selecting the channel that plays only shows it full screen.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/LoopbackListener.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-pvrchannels";

bool Bars(const CScreen& screen)
{
  const Rgb green = screen.At(0.5, 0.3);
  const Rgb blue = screen.At(0.93, 0.3);
  return green[1] > 120 && green[0] < 70 && green[2] < 70 && blue[2] > 120 && blue[0] < 70 &&
         blue[1] < 70;
}

class PVRChannelsOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    SetUpFileTv({"sqlite3", "ffmpeg"});
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(Shots);
  }

  void Film(const std::string& name, const std::vector<std::string>& input)
  {
    std::vector<std::string> command = {"ffmpeg", "-v", "error"};
    command.insert(command.end(), input.begin(), input.end());
    for (const char* arg : {"-c:a", "mp2", "-b:a", "128k", "-f", "mpegts", "-y"})
      command.push_back(arg);
    command.push_back(m_root.Path("tv/" + name + ".ts"));
    ASSERT_EQ(0, testsupport::RunTool(command, "", "", false, 120s));
  }

  // Number, name and running title of each listed channel, a line each.
  std::string Listed()
  {
    std::string listed;
    const int count = std::atoi(Label("Container.NumItems").c_str());
    for (int i = 0; i < count; ++i)
    {
      const std::string item = "Container.ListItemAbsolute(" + std::to_string(i) + ").";
      listed += Label(item + "Property(channelnumber)") + "|" + Label(item + "Label") + "|" +
                Label(item + "Property(nowtitle)") + "\n";
    }
    return listed;
  }
};

TEST_F(PVRChannelsOnDisplayTest, HomeListsPlaysRecordsAndSwitchesGroups)
{
  fs::create_directories(m_root / "tv");
  ASSERT_NO_FATAL_FAILURE(
      Film("c2", {"-f", "lavfi", "-i", "smptebars=s=640x360:r=25:d=120", "-f", "lavfi", "-i",
                  "sine=frequency=880:duration=120", "-c:v", "mpeg2video", "-b:v", "1500k"}));
  ASSERT_NO_FATAL_FAILURE(Film("r1", {"-f", "lavfi", "-i", "sine=frequency=660:duration=120"}));

  // Eight TV channels, two of them also in "News", and a radio channel;
  // each runs one programme from an hour ago to an hour from now.
  std::string lineup = "<lineup>";
  std::string guide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tv>";
  std::string expected;
  const std::time_t now = std::time(nullptr);
  for (int i = 1; i <= 9; ++i)
  {
    const bool radio = i == 9;
    const std::string id = radio ? "r1" : "c" + std::to_string(i);
    const std::string name = radio ? "Radio One" : "Channel " + std::to_string(i);
    const std::string title = "Show on " + name;
    lineup += "<channel id=\"" + id + "\" name=\"" + name + "\" number=\"" +
              std::to_string(radio ? 1 : i) + "\"" + (radio ? " radio=\"true\"" : "") +
              (i == 2 || radio ? " file=\"" + id + ".ts\"" : "") + ">" +
              (i <= 2 ? "<group>News</group>" : "") + "</channel>";
    guide += "<channel id=\"" + id + "\"><display-name>" + name + "</display-name></channel>";
    guide += "<programme start=\"" + XmltvTime(now - 3600) + "\" stop=\"" + XmltvTime(now + 3600) +
             "\" channel=\"" + id + "\"><title>" + title + "</title></programme>";
    if (!radio)
      expected += std::to_string(i) + "|" + name + "|" + title + "\n";
  }
  m_root.Write("tv/lineup.xml", lineup + "</lineup>");
  m_root.Write("tv/guide.xml", guide + "</tv>");

  ASSERT_NO_FATAL_FAILURE(SoundToFile("channels.wav"));
  m_port = testsupport::FreeLoopbackPort();
  testsupport::WriteFile(UserData() / "advancedsettings.xml",
                         "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                             "</filesinkfolder></audio><jsonrpc><tcpport>" +
                             std::to_string(m_port) + "</tcpport></jsonrpc></advancedsettings>");
  fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv",
                               m_root / "install/addons/pvr.pemtar.filetv");
  // A run that registers the back-end, which starts disabled.
  ASSERT_EQ(0,
            testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true, 60s));
  // The file sink makes a file that is not there: not the one of that run.
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
    fs::remove(entry.path());
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", (UserData() / "Database/Addons20.db").string(),
                                     "DELETE FROM disabled WHERE addonID='pvr.pemtar.filetv'"}));
  fs::create_directories(UserData() / "addon_data/pvr.pemtar.filetv");
  testsupport::WriteFile(UserData() / "addon_data/pvr.pemtar.filetv/settings.xml",
                         "<settings><setting id=\"source\" value=\"" + m_root.Path("tv") +
                             "\"/></settings>");
  std::string settings = ReadFile(UserData() / "guisettings.xml");
  const size_t at = settings.find("<enabled", settings.find("<pvrmanager>"));
  ASSERT_NE(std::string::npos, at) << settings;
  settings.replace(at, settings.find("</enabled>", at) + 10 - at, "<enabled>true</enabled>");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  // Home, TV: the list of the back-end's channels with the guide's titles.
  ASSERT_TRUE(MoveTo(104));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(LabelIs("Container.NumItems", "8", 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return Listed() == expected; }, 90s)) << Listed();
  Capture(m_xvfb.Display(), Shots / "tv.png");

  // Channel 2 plays full screen; Back comes back with it selected.
  Key("Down");
  ASSERT_TRUE(LabelIs("Container.ListItem.Label", "Channel 2"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(Shows(Bars, 30s)) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 2, 30s)) << Log();
  EXPECT_TRUE(LabelIs("Container.ListItem.Label", "Channel 2"))
      << Label("Container.ListItem.Label");
  // Selecting what plays only shows it again.
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 2, 30s)) << Log();
  EXPECT_EQ(1u, CountOf(Log(), "opening live stream for channel 'Channel 2'")) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 3, 30s)) << Log();

  // The context menu records the broadcast running on channel 4.
  Key("4");
  ASSERT_TRUE(LogShows("------ Window Init (DialogNumeric.xml) ------", 1, 20s)) << Log();
  Key("Return");
  ASSERT_TRUE(LabelIs("Container.ListItem.Label", "Channel 4"))
      << Label("Container.ListItem.Label");
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 1, 20s)) << Log();
  Capture(m_xvfb.Display(), Shots / "menu.png");
  // Record is the third entry: information, find similar, record.
  Key("Down");
  Key("Down");
  Key("Return");
  const fs::path timers = UserData() / "addon_data/pvr.pemtar.filetv/timers.txt";
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return fs::exists(timers) &&
               ReadFile(timers).find("Show on Channel 4") != std::string::npos;
      },
      30s))
      << (fs::exists(timers) ? ReadFile(timers) : "no timers") << Log();

  // Delete hides channel 4; the hidden-channels button then lists it, and
  // again the group.
  EXPECT_FALSE(Bool("Control.IsVisible(6)"));
  Key("Delete");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 20s)) << Log();
  Key("Right");
  Key("Return");
  ASSERT_TRUE(LabelIs("Container.NumItems", "7")) << Log();
  EXPECT_TRUE(Bool("Control.IsVisible(6)"));
  Key("Up");
  Key("Right");
  ASSERT_TRUE(Bool("Control.HasFocus(6)"));
  Key("Return");
  EXPECT_TRUE(LabelIs("Container.NumItems", "1"));
  EXPECT_EQ("Channel 4", Label("Container.ListItemAbsolute(0).Label"));
  EXPECT_EQ("Hidden channels", Label("Control.GetLabel(29)"));
  Capture(m_xvfb.Display(), Shots / "hidden.png");
  Key("Return");
  EXPECT_TRUE(LabelIs("Container.NumItems", "7"));

  // The next group is "News", with its two channels.
  Key("period");
  EXPECT_TRUE(LabelIs("Control.GetLabel(29)", "News")) << Label("Control.GetLabel(29)");
  EXPECT_TRUE(LabelIs("Container.NumItems", "2"));
  Capture(m_xvfb.Display(), Shots / "news.png");

  // Home, Radio: the radio channel plays. The sound so far moves aside; the
  // engine goes on writing into it when the radio's sound needs no other
  // sink format, else it opens the sink again with a new file.
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
    fs::rename(entry.path(), entry.path().string() + ".tv");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 2, 30s)) << Log();
  ASSERT_TRUE(MoveTo(105));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 4, 30s)) << Log();
  ASSERT_TRUE(LabelIs("Container.NumItems", "1"));
  EXPECT_EQ("Radio One", Label("Container.ListItem.Label"));
  Key("Return");
  ASSERT_TRUE(LogShows("opening live stream for channel 'Radio One'", 1, 30s)) << Log();
  std::this_thread::sleep_for(4s);
  Key("ctrl+q");
  ASSERT_EQ(0, program.Wait(90s)) << Log();
  // The radio channel's tone at the end of the file written last.
  fs::path last;
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
    if (last.empty() || fs::last_write_time(entry.path()) > fs::last_write_time(last))
      last = entry.path();
  ASSERT_FALSE(last.empty());
  const CRecording sound = ReadRecording(last);
  ASSERT_GT(sound.Seconds(), 2.0);
  EXPECT_NEAR(660.0, sound.Frequency(sound.Seconds() - 2.0, sound.Seconds() - 1.0), 30.0);
}

} // namespace
