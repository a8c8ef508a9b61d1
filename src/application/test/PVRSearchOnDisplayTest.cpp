// The guide search in the built program as a user reaches it: the TV search
// window holds only its search item, the search form takes "news" typed on
// the keyboard dialog and lists the broadcasts of File TV's guide.xml whose
// titles tv_grep finds in the same time window; "i" on one shows its
// details from guide.xml, Record there gives File TV the timer, and the
// same button then offers to cancel it.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-pvrsearch";

// "H:mm" in local time, as the program's default region writes it.
std::string LocalTime(std::time_t utc)
{
  std::tm parts{};
  localtime_r(&utc, &parts);
  char text[16];
  std::snprintf(text, sizeof(text), "%d:%02d", parts.tm_hour, parts.tm_min);
  return text;
}

class PVRSearchOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    SetUpFileTv({"sqlite3", "ffmpeg", "tv_grep"});
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(Shots);
  }

  std::vector<std::string> Labels(const std::vector<std::string>& infos)
  {
    return apptest::InfoLabels(m_port, infos, m_root.Path("requests.json"));
  }

  bool Focused(int control) { return Bool("Control.HasFocus(" + std::to_string(control) + ")"); }

  // The listed labels, sorted, without the search item.
  std::vector<std::string> Listed()
  {
    const int count = std::atoi(Label("Container.NumItems").c_str());
    std::vector<std::string> infos;
    for (int i = 0; i < count; ++i)
      infos.push_back("Container.ListItemAbsolute(" + std::to_string(i) + ").Label");
    std::vector<std::string> labels = count > 0 ? Labels(infos) : std::vector<std::string>{};
    labels.erase(std::remove(labels.begin(), labels.end(), "Search..."), labels.end());
    std::sort(labels.begin(), labels.end());
    return labels;
  }
};

TEST_F(PVRSearchOnDisplayTest, SearchesTheGuideShowsDetailsAndRecords)
{
  fs::create_directories(m_root / "tv");
  ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/c1.ts"), 60));

  // Three channels of six hours from the current hour; titles with "news"
  // in any case on each, the running one on Channel 1 among them.
  const std::time_t hour = std::time(nullptr) / 3600 * 3600;
  const std::vector<std::vector<std::string>> titles = {
      {"Evening News", "Film Night", "News at Ten", "Late Show", "NIGHT NEWS", "Newsreel"},
      {"Morning Show", "World news", "Cooking", "Newsroom", "Sport", "Weather"},
      {"Cartoons", "Quiz", "Documentary", "Local News", "Music", "News Late"}};
  std::string lineup = "<lineup>";
  std::string guide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tv>";
  for (size_t c = 0; c < titles.size(); ++c)
  {
    const std::string id = "c" + std::to_string(c + 1);
    const std::string name = "Channel " + std::to_string(c + 1);
    lineup += "<channel id=\"" + id + "\" name=\"" + name + "\" number=\"" + std::to_string(c + 1) +
              "\"" + (c == 0 ? " file=\"c1.ts\"" : "") + "/>";
    guide += "<channel id=\"" + id + "\"><display-name>" + name + "</display-name></channel>";
  }
  for (size_t c = 0; c < titles.size(); ++c)
    for (size_t n = 0; n < titles[c].size(); ++n)
      guide += "<programme start=\"" + XmltvTime(hour + n * 3600) + "\" stop=\"" +
               XmltvTime(hour + (n + 1) * 3600) + "\" channel=\"c" + std::to_string(c + 1) +
               "\"><title>" + titles[c][n] + "</title><desc>About " + titles[c][n] +
               " on channel " + std::to_string(c + 1) + "</desc></programme>";
  m_root.Write("tv/lineup.xml", lineup + "</lineup>");
  m_root.Write("tv/guide.xml", guide + "</tv>");

  // What tv_grep finds: "news" in the title, ending by the latest start of
  // the guide (where a search the form leaves at its defaults ends). File
  // TV gives the description as plot, which the search does not read.
  const std::time_t lastStart = hour + 5 * 3600;
  std::string grepped;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"tv_grep", "--ignore-case", "--on-before",
                                              XmltvTime(lastStart - 60), "--and", "--title", "news",
                                              m_root.Path("tv/guide.xml")},
                                             grepped, true));
  std::vector<std::string> expected;
  for (size_t at = grepped.find("<title"); at != std::string::npos;
       at = grepped.find("<title", at + 1))
  {
    const size_t text = grepped.find('>', at) + 1;
    expected.push_back(grepped.substr(text, grepped.find("</title>", text) - text));
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(6u, expected.size()) << grepped;

  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  ASSERT_NO_FATAL_FAILURE(EnableFileTv(m_root / "install/addons", UserData(),
                                       Command({"--test", m_root.Path("none.mkv")}),
                                       m_root.Path("tv")));
  ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), true));
  testsupport::WriteFile(UserData() / "keymaps/search.xml",
                         "<keymap><global><keyboard><f5>ActivateWindow(tvsearch)</f5>"
                         "</keyboard></global></keymap>");

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  // The guide is in once the container has indexed each channel's six.
  ASSERT_TRUE(LogShows("UpdateEpgEvents - 6 item(s) updated", 3, 90s)) << Log();

  // The window first holds only the item that opens the form.
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRSearch.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(LabelIs("Container.NumItems", "1")) << Log();
  EXPECT_EQ("Search...", Label("Container.ListItem.Label"));

  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPVRGuideSearch.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Focused(9); }, 20s));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------", 1, 30s)) << Log();
  for (const char* letter : {"n", "e", "w", "s"})
    Key(letter);
  Key("Return");
  // Down the first column to its end, then into the buttons: Search.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        if (Focused(26))
          return true;
        Key("Down");
        return false;
      },
      30s));
  Capture(m_xvfb.Display(), Shots / "form.png");
  Key("Return");

  ASSERT_TRUE(testsupport::Eventually([&] { return Listed() == expected; }, 30s))
      << testing::PrintToString(Listed()) << " " << testing::PrintToString(expected) << Log();
  Capture(m_xvfb.Display(), Shots / "results.png");

  // "i" on the running "Evening News" shows its details from guide.xml.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        if (Label("Container.ListItem.Label") == "Evening News")
          return true;
        Key("Down");
        return false;
      },
      30s));
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPVRInfo.xml) ------", 1, 30s)) << Log();
  const auto details = Labels({"ListItem.Property(title)", "ListItem.Property(channel)",
                               "ListItem.Property(time)", "ListItem.Property(plot)",
                               "Control.GetLabel(6)"});
  EXPECT_EQ("Evening News", details[0]);
  EXPECT_EQ("Channel 1", details[1]);
  EXPECT_EQ(LocalTime(hour) + " - " + LocalTime(hour + 3600), details[2]);
  EXPECT_EQ("About Evening News on channel 1", details[3]);
  EXPECT_EQ("Record", details[4]);
  Capture(m_xvfb.Display(), Shots / "info.png");

  // Record (right of OK) gives File TV the timer and closes the details.
  Key("Right");
  ASSERT_TRUE(testsupport::Eventually([&] { return Focused(6); }, 20s));
  Key("Return");
  const fs::path timers = UserData() / "addon_data/pvr.pemtar.filetv/timers.txt";
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return fs::exists(timers) && ReadFile(timers).find("Evening News") != std::string::npos;
      },
      30s))
      << Log();
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRSearch.xml) ------", 1, 5s));
  ASSERT_TRUE(LogShows("PVR::CPVRTimers::UpdateEntries - added timer", 1, 30s)) << Log();

  // Again: the same button now cancels it.
  std::this_thread::sleep_for(1s);
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPVRInfo.xml) ------", 2, 30s)) << Log();
  const std::string cancel = Label("Control.GetLabel(6)");
  EXPECT_TRUE(cancel == "Stop recording" || cancel == "Delete timer") << cancel;
  Capture(m_xvfb.Display(), Shots / "info-timer.png");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRInfo.xml) ------", 2, 30s)) << Log();

  // While the timer records, quit asks first; yes quits.
  Key("ctrl+q");
  if (!program.Wait(5s))
  {
    ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 20s)) << Log();
    Key("Right");
    ASSERT_TRUE(testsupport::Eventually([&] { return Focused(11); }, 20s));
    Key("Return");
  }
  ASSERT_EQ(0, program.Wait(90s)) << Log();
}

} // namespace
