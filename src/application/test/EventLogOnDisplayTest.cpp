// The event log in the running program: with notifications of events on,
// the start-up event is in the current profile's log, and the event log
// window, opened by a key the user's key map binds to
// ActivateWindow(eventlog), lists it with its description. A library update
// that finds nothing about a film adds its event to the open window. The
// "Show the event log" button of the system settings opens the window too.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/VideoLibraryOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-eventlog";

class EventLogOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    fs::create_directories(Shots);
  }

  // The program's own settings file from a first start, with notifications
  // of events on.
  void NotifyEvents()
  {
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                      std::chrono::seconds(60)));
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const std::string open = "<enablednotifications";
    const size_t from = settings.find(open, settings.find("<eventlog>"));
    const size_t to = settings.find("</enablednotifications>", from);
    ASSERT_NE(std::string::npos, to) << settings;
    settings.replace(from, to - from, "<enablednotifications>true");
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }

  std::vector<std::string> Labels(const std::vector<std::string>& infos)
  {
    return apptest::InfoLabels(m_port, infos, m_root.Path("requests.json"));
  }

  // The settings level of the user's settings file.
  void SettingLevel(int level)
  {
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const size_t from = settings.find("<settinglevel>");
    const size_t to = settings.find("</settinglevel>", from);
    ASSERT_NE(std::string::npos, to) << settings;
    settings.replace(from, to - from, "<settinglevel>" + std::to_string(level));
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }

  // Presses the key until the focused control has the label, at most ten
  // times.
  bool FocusBy(const std::string& key, const std::string& label)
  {
    return apptest::PressUntil(
        m_port, m_root.Path("requests.json"), [&] { Key(key); },
        [&] { return Labels({"System.CurrentControl"})[0] == label; });
  }

  // A video source of one film without an NFO file, scanned with a movie
  // scraper whose search never finds anything (the shipped local one names
  // such a film from its file).
  void FilmWithoutInformation()
  {
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "vrin.metadata",
                                 m_root / "install/addons/vrin.metadata");
    const fs::path scraper = m_root / "install/addons/metadata.test.nomatch";
    fs::create_directories(scraper);
    testsupport::WriteFile(
        scraper / "addon.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"metadata.test.nomatch\" "
        "version=\"1.0.0\" name=\"Finds nothing\" provider-name=\"Tester\"><requires><import "
        "addon=\"vrin.metadata\" version=\"2.1.0\"/></requires><extension "
        "point=\"vrin.metadata.scraper.movies\" library=\"nomatch.xml\"/><extension "
        "point=\"vrin.addon.metadata\"><platform>all</platform></extension></addon>");
    // A search address of nothing: no page is asked for and no title found.
    testsupport::WriteFile(scraper / "nomatch.xml",
                           "<scraper framework=\"1.1\" date=\"2026-01-01\"><CreateSearchUrl "
                           "dest=\"3\"><RegExp input=\"$$1\" output=\"&lt;url&gt;&lt;/url&gt;\" "
                           "dest=\"3\"><expression noclean=\"1\"/></RegExp></CreateSearchUrl>"
                           "</scraper>");
    const std::string films = m_root.Path("films") + "/";
    fs::create_directories(films);
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=blue:s=64x48:d=1", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-y", films + "Unknown Film.mkv"}));
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><video><source><name>Films</name><path pathversion=\"1\">" +
                               films + "</path></source></video></sources>");
    CVideoDatabase db;
    ASSERT_TRUE(OpenVideoDatabase(UserData(), db));
    SetMovieScraper(db, films, "metadata.test.nomatch");
    db.Close();
  }

  int m_port = 0;
};

TEST_F(EventLogOnDisplayTest, TheWindowListsTheStartUpEvent)
{
  ASSERT_NO_FATAL_FAILURE(NotifyEvents());
  testsupport::WriteFile(UserData() / "keymaps/eventlog.xml", "<keymap><global><keyboard>"
                                                              "<f12>ActivateWindow(eventlog)</f12>"
                                                              "</keyboard></global></keymap>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  Key("F12");
  ASSERT_TRUE(LogShows("------ Window Init (EventLog.xml) ------")) << Log();

  const std::vector<std::string> infos = {"System.CurrentWindow", "Container.NumItems",
                                          "Container.ListItem.Label",
                                          "Container.ListItem.Property(Event.Description)"};
  const std::vector<std::string> want = {"eventlog", "1", "Pemtar started",
                                         "Pemtar has started and is ready."};
  std::vector<std::string> got;
  EXPECT_TRUE(testsupport::Eventually([&] { return (got = Labels(infos)) == want; }, 20s))
      << testing::PrintToString(got) << Log();
  // The title and the list's one row are drawn.
  EXPECT_TRUE(
      Shows([](const CScreen& screen) { return screen.WhiteIn(0.05, 0.17, 0.5, 0.24); }, 10s));
  fs::copy_file(m_root / "shot.png", Shots / "eventlog.png", fs::copy_options::overwrite_existing);

  Key("BackSpace");
  EXPECT_TRUE(LogShows("------ Window Deinit (EventLog.xml) ------")) << Log();
}

TEST_F(EventLogOnDisplayTest, AnEventArrivingWhileTheWindowIsOpenIsListed)
{
  ASSERT_NO_FATAL_FAILURE(NotifyEvents());
  ASSERT_NO_FATAL_FAILURE(FilmWithoutInformation());
  testsupport::WriteFile(UserData() / "keymaps/eventlog.xml",
                         "<keymap><global><keyboard>"
                         "<f12>ActivateWindow(eventlog)</f12><f5>UpdateLibrary(video)</f5>"
                         "</keyboard></global></keymap>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  Key("F12");
  ASSERT_TRUE(LogShows("------ Window Init (EventLog.xml) ------")) << Log();
  EXPECT_TRUE(
      testsupport::Eventually([&] { return Labels({"Container.NumItems"})[0] == "1"; }, 20s));

  // The listing sorts by the second, events of one second by label.
  std::this_thread::sleep_for(1100ms);
  Key("F5");
  ASSERT_TRUE(LogShows("No information found for item", 1, 60s)) << Log();
  // Newest first: the film's warning above the start-up.
  const std::vector<std::string> infos = {"Container.NumItems",
                                          "Container.ListItemAbsolute(0).Label",
                                          "Container.ListItemAbsolute(1).Label"};
  const std::vector<std::string> want = {"2", "Not added to the library", "Pemtar started"};
  std::vector<std::string> got;
  EXPECT_TRUE(testsupport::Eventually([&] { return (got = Labels(infos)) == want; }, 20s))
      << testing::PrintToString(got) << Log();
  EXPECT_TRUE(
      Shows([](const CScreen& screen) { return screen.WhiteIn(0.05, 0.25, 0.5, 0.31); }, 10s));
  fs::copy_file(m_root / "shot.png", Shots / "arrived.png", fs::copy_options::overwrite_existing);
}

TEST_F(EventLogOnDisplayTest, TheSettingsButtonOpensTheWindow)
{
  ASSERT_NO_FATAL_FAILURE(NotifyEvents());
  // The event log's settings are advanced ones.
  ASSERT_NO_FATAL_FAILURE(SettingLevel(2));
  testsupport::WriteFile(UserData() / "keymaps/eventlog.xml",
                         "<keymap><global><keyboard>"
                         "<f12>ActivateWindow(systemsettings)</f12>"
                         "</keyboard></global></keymap>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  Key("F12");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------")) << Log();
  ASSERT_TRUE(FocusBy("Down", "Logging")) << Labels({"System.CurrentControl"})[0];
  Key("Right");
  ASSERT_TRUE(FocusBy("Down", "Show the event log")) << Labels({"System.CurrentControl"})[0];
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (EventLog.xml) ------")) << Log();
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Labels({"Container.ListItem.Label"})[0] == "Pemtar started"; }, 20s));
}

} // namespace
