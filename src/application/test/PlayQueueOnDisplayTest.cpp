// The video queue in the built program on a display of its own: a
// listing of a source or of the library driven with keys, and a queue
// given to test mode.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/AddonFixtures.h"
#include "testsupport/LoopbackListener.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

// Sets <section><name> in the program's settings file to value.
void SetSetting(const fs::path& file, const std::string& section, const std::string& name,
                const std::string& value)
{
  std::string settings = ReadFile(file);
  const size_t at = settings.find("<" + section + ">");
  const size_t from = settings.find("<" + name, at);
  const size_t to = settings.find("</" + name + ">", from);
  ASSERT_NE(std::string::npos, at) << settings;
  ASSERT_NE(std::string::npos, to) << settings;
  settings.replace(from, to - from, "<" + name + ">" + value);
  testsupport::WriteFile(file, settings);
}

// With "play the next item" on, the second of two films plays as its
// folder is queued; reversing the listing's order while it plays makes the
// first film the one that follows it, because the window knows its listing
// is the queue that plays.
TEST_F(PlaybackOnDisplayTest, AListingResortedWhileItPlaysReordersTheQueue)
{
  int port = 0;
  ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", port));
  ASSERT_NO_FATAL_FAILURE(
      SetSetting(UserData() / "guisettings.xml", "videoplayer", "autoplaynextitem", "true"));

  const std::string films = m_root.Path("films") + "/";
  fs::create_directories(films);
  const std::string alpha = ColourFilm("films/alpha.mkv", {"red"}, 3);
  ColourFilm("films/bravo.mkv", {"blue"}, 14);
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><video><default pathversion=\"1\"></default><source>"
                         "<name>Films</name><path pathversion=\"1\">" +
                             films + "</path></source></video></sources>");

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(apptest::JsonRpcPortListening(port)) << Log();
  ASSERT_TRUE(FindWindow());
  // Files (the last entry), the source, then past ".." and alpha to bravo.
  ASSERT_NO_FATAL_FAILURE(OpenVideoSource(port, films));
  Key("Down");
  Key("Down");
  ASSERT_TRUE(ListTakesKeys(port, "bravo.mkv")) << Log();
  Key("Return");
  ASSERT_TRUE(CentreIs("blue")) << Centre() << Log();
  EXPECT_EQ(0u, CountOf(Log(), "Opening: " + alpha));

  // Back to the listing over the film, then along to the sort direction.
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 2, 10s)) << Log();
  ASSERT_TRUE(ListTakesKeys(port)) << Log();
  for (const char* step : {"Left", "Right", "Right", "Return"})
  {
    std::this_thread::sleep_for(500ms);
    Key(step);
  }
  ASSERT_TRUE(LogShows("DVDPlayer: Opening: " + alpha, 1, 40s)) << Log();
  EXPECT_TRUE(LogShows("CApplication::OnPlayBackEnded", 2, 20s)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// Two films a scan took into the library from their NFO files: the first,
// played from Movies, Titles, with "play the next item" on, is followed by
// the second, because the queue holds their files, not their library paths.
TEST_F(PlaybackOnDisplayTest, AFilmPlayedFromTheLibraryTitlesIsFollowedByTheNext)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const fs::path settings = UserData() / "guisettings.xml";
  ASSERT_NO_FATAL_FAILURE(SetSetting(settings, "videoplayer", "autoplaynextitem", "true"));
  ASSERT_NO_FATAL_FAILURE(SetSetting(settings, "videolibrary", "updateonstartup", "true"));

  const std::string films = m_root.Path("films") + "/";
  fs::create_directories(films);
  const std::string alpha = ColourFilm("films/alpha.mkv", {"red"}, 3);
  const std::string bravo = ColourFilm("films/bravo.mkv", {"blue"}, 3);
  for (const auto& [name, title] : {std::pair{"alpha", "Alpha"}, std::pair{"bravo", "Bravo"}})
    m_root.Write(std::string("films/") + name + ".nfo",
                 std::string("<movie><title>") + title + "</title><year>2001</year></movie>");
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><video><default pathversion=\"1\"></default><source>"
                         "<name>Films</name><path pathversion=\"1\">" +
                             films + "</path></source></video></sources>");
  // The folder holds films, named by a scraper that the full NFO files
  // leave unasked, as the content dialog would have stored it.
  m_root.Write("home/.local/share/Mivo/addons/metadata.films.test/addon.xml",
               "<addon id=\"metadata.films.test\" name=\"Films\" version=\"1.0.0\">"
               "<extension point=\"vrin.metadata.scraper.movies\" library=\"s.xml\"/>" +
                   testsupport::MetadataExtension() + "</addon>");
  fs::path database;
  for (const fs::directory_entry& entry : fs::directory_iterator(UserData() / "Database"))
    if (entry.path().filename().string().rfind("ZeVozora", 0) == 0)
      database = entry.path();
  ASSERT_FALSE(database.empty());
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", database.string(),
                                     "INSERT INTO path (strPath, strContent, strScraper, "
                                     "scanRecursive, useFolderNames, strSettings, noUpdate, "
                                     "exclude) VALUES ('" +
                                         films +
                                         "', 'movies', 'metadata.films.test', 0, 0, "
                                         "'', 0, 0)"}));

  // The listing the window shows, asked over JSON-RPC: its first two
  // items, how many it holds past "..", and the focused one.
  const int port = testsupport::FreeLoopbackPort();
  std::string advanced = ReadFile(UserData() / "advancedsettings.xml");
  advanced.insert(advanced.rfind("</advancedsettings>"),
                  "<jsonrpc><tcpport>" + std::to_string(port) + "</tcpport></jsonrpc>");
  testsupport::WriteFile(UserData() / "advancedsettings.xml", advanced);
  std::vector<std::string> shown;
  const auto listed = [&](const std::vector<std::string>& expected) {
    return testsupport::Eventually(
        [&] {
          shown = apptest::InfoLabels(port,
                                      {"Container.ListItemAbsolute(0).Label",
                                       "Container.ListItemAbsolute(1).Label", "Container.NumItems",
                                       "Container.ListItem.Label"},
                                      m_root.Path("labels.json"));
          return shown == expected;
        },
        20s);
  };
  const auto text = [&] {
    std::string joined;
    for (const std::string& label : shown)
      joined += label + "|";
    return joined;
  };

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(LogShows("VideoInfoScanner: Finished scan.", 1, 30s)) << Log();
  ASSERT_TRUE(LogShows("VideoInfoScanner: Adding new item to movies:" + bravo)) << Log();
  ASSERT_TRUE(apptest::JsonRpcPortListening(port)) << Log();
  ASSERT_TRUE(FindWindow());
  // Videos, Movies, then past ".." to Titles and to Alpha, the first title.
  // Each listing is in place before its keys: one pressed while it loads
  // goes to the busy dialog.
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 20s)) << Log();
  ASSERT_TRUE(listed({"Movies", "TV shows", "7", "Movies"})) << text() << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (library://video/movies/)")) << Log();
  ASSERT_TRUE(listed({"..", "Titles", "9", ".."})) << text() << Log();
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (library://video/movies/titles.xml/)")) << Log();
  ASSERT_TRUE(listed({"..", "Alpha", "2", ".."})) << text() << Log();
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("DVDPlayer: Opening: " + alpha, 1, 20s)) << Log();
  EXPECT_TRUE(LogShows("DVDPlayer: Opening: " + bravo, 1, 30s)) << Log();
  EXPECT_TRUE(LogShows("CApplication::OnPlayBackEnded", 2, 20s)) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "skipping unplayable item")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// Test mode quits once the first film of its queue has ended, while the
// next one is opening: the next film's video thread then waits on the main
// thread for its first configuration, and the stop that closes the player
// must still end at once.
TEST_F(PlaybackOnDisplayTest, QuittingWhileTheNextFilmOpensEndsAtOnce)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string alpha = ColourFilm("alpha.mkv", {"red"}, 1);
  const std::string bravo = ColourFilm("bravo.mkv", {"blue"}, 5);

  CRunning program(Command({"--debug", "--test", alpha, bravo}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(0, program.Wait(40s)) << Log();
  const std::string log = Log();
  EXPECT_EQ(1u, CountOf(log, "DVDPlayer: Opening: " + bravo)) << log;
  EXPECT_NE(std::string::npos, log.find("DVDPlayer: finished waiting", log.find("stop player")))
      << log;
}

} // namespace
