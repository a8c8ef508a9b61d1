// Music information and full-screen music in the built program on a display
// of its own: a library scanned with an album and an artist scraper reading
// a python3 site on 127.0.0.1, "i" on the album shows its review and cover
// and its refresh downloads anew, the song dialog's rating chooser stores
// the rating, and a playing song's full-screen window shows the test
// visualisation with the song's title under it, its OSD and its presets.

#include "application/test/MusicScraperOnDisplay.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/AdvancedSettingsFile.h"
#include "testsupport/ServerProcess.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-musicinfo";
const fs::path References = fs::path(PEMTAR_SOURCE_DIR) / "src/application/test/data/musicinfo";

// The left three quarters of the screen (the playing time stays out)
// against the reference; PEMTAR_UPDATE_REFERENCES takes the screen as the
// new reference. The pixels that differ, or -1.
long DifferingPixels(const std::string& display, const std::string& name)
{
  const fs::path shot = Shots / (name + ".png");
  const fs::path cropped = Shots / (name + "-left.png");
  Capture(display, shot);
  testsupport::RunTool(
      {"/usr/bin/convert", shot.string(), "-crop", "960x720+0+0", "+repage", cropped.string()}, "",
      "", true);
  return DifferingFromReference(cropped, References / (name + ".png"));
}

// The cover's orange inside the album dialog's image box.
bool CoverShows(const CScreen& screen)
{
  for (double x = 0.1; x < 0.33; x += 0.01)
  {
    const Rgb p = screen.At(x, 0.3);
    if (p[0] > 200 && p[1] > 100 && p[1] < 160 && p[2] < 80)
      return true;
  }
  return false;
}

class MusicInfoOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void Install(const std::string& id, const std::string& point, const std::string& document,
               const std::string& site)
  {
    InstallScraper(m_root / "home/.local/share/Mivo/addons", id, id, point, document, site);
  }

  void InstallVisualisation()
  {
    const fs::path folder = m_root / "home/.local/share/Mivo/addons/visualization.test";
    fs::create_directories(folder);
    const std::string file = fs::path(PEMTAR_TEST_VISUALISATION).filename().string();
    fs::copy_file(PEMTAR_TEST_VISUALISATION, folder / file, fs::copy_options::overwrite_existing);
    Write(folder / "addon.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"visualization.test\" "
          "version=\"1.0.0\" name=\"Bars\" provider-name=\"Tester\"><extension "
          "point=\"vrin.player.musicviz\" library_linux=\"" +
              file +
              "\"/><extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>"
              "</addon>");
    Write(VisFolder() / "switch", "freq\npresets Calm.milk Storm.milk Waves.milk\n");
  }
  fs::path VisFolder() const { return UserData() / "addon_data/visualization.test"; }

  // A setting of guisettings.xml, written as the user's value.
  void SetSetting(const std::string& section, const std::string& name, const std::string& value)
  {
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const size_t at = settings.find("<" + name, settings.find("<" + section + ">"));
    const size_t end = settings.find("</" + name + ">", at);
    ASSERT_NE(std::string::npos, end) << section << "." << name;
    settings.replace(at, end - at, "<" + name + ">" + value);
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }

  // Harbour's album Tide in the tree: "Low Water" and "High Water".
  static void Tide(const std::string& tree, int seconds, const std::string& cover = "")
  {
    ASSERT_NO_FATAL_FAILURE(TaggedSong(tree + "Harbour/Tide/01.mp3", "Low Water", "Harbour", "Tide",
                                       1, seconds, cover));
    ASSERT_NO_FATAL_FAILURE(TaggedSong(tree + "Harbour/Tide/02.mp3", "High Water", "Harbour",
                                       "Tide", 2, seconds, cover));
  }

  // The last entry of the library's listing that the key (F6 or F7 in the
  // test's key map) opens, focused; under ASSERT_NO_FATAL_FAILURE.
  void LastOf(const std::string& key, const std::string& listing, const std::string& label)
  {
    const size_t listed = CountOf(Log(), "GetDirectory (" + listing + ")");
    Key(key);
    ASSERT_TRUE(LogShows("GetDirectory (" + listing + ")", listed + 1)) << Log();
    ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
    Key("End");
    ASSERT_TRUE(ListTakesKeys(m_port, label)) << Log();
  }

  // "i" on the last of the library's albums; its dialog opens.
  void InfoOnTheLastAlbum()
  {
    ASSERT_NO_FATAL_FAILURE(LastOf("F6", "musicdb://albums/", "Tide"));
    Key("i");
    ASSERT_TRUE(LogShows("------ Window Init (DialogAlbumInfo.xml) ------")) << Log();
  }

  std::string Rows(const std::string& sql) const
  {
    std::string out;
    testsupport::RunToolForOutput({"sqlite3", (UserData() / "Database/ZeZovod56.db").string(), sql},
                                  out, true);
    return out;
  }

  int m_port = 0;
};

// With no information provider installed, "i" on an album and on an
// artist opens the dialog on what the library and the NFO files beside the
// music hold: the tag's title, the embedded cover, the review and the
// biography; its refresh is disabled, so Right from the text/list button
// goes on to the thumbnail chooser.
TEST_F(MusicInfoOnDisplayTest, InformationWithoutAScraper)
{
  for (const char* tool : {"sqlite3", "compare", "convert"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  fs::create_directories(Shots);

  const std::string tree = m_root.Path("music") + "/";
  const std::string cover = m_root.Path("cover.png");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "color=c=0xE08020:s=256x256", "-frames:v", "1", cover},
                                    "", "", false, 60s));
  ASSERT_NO_FATAL_FAILURE(Tide(tree, 20, cover));
  Write(tree + "Harbour/Tide/album.nfo",
        "<album><title>Tide</title><review>Songs of the sea.</review></album>");
  Write(tree + "Harbour/artist.nfo",
        "<artist><name>Harbour</name><biography>Life at sea.</biography></artist>");
  ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", m_port));
  testsupport::WriteFile(UserData() / "keymaps/library.xml",
                         "<keymap><global><keyboard><f5>UpdateLibrary(music, \"" + tree +
                             "\")</f5><f6>ActivateWindow(musiclibrary,musicdb://albums/,return)"
                             "</f6><f7>ActivateWindow(musiclibrary,musicdb://artists/,return)</f7>"
                             "</keyboard></global></keymap>");

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_NO_FATAL_FAILURE(ScanByKey());

  ASSERT_NO_FATAL_FAILURE(InfoOnTheLastAlbum());
  EXPECT_TRUE(Shows(CoverShows, 20s)) << Log();
  std::this_thread::sleep_for(1s);
  // The title, the review and the dimmed refresh button.
  long differing = DifferingPixels(m_xvfb.Display(), "album-unscraped");
  EXPECT_TRUE(differing >= 0 && differing < 400)
      << (Shots / "album-unscraped-left.png") << " differs in " << differing << " pixels";
  EXPECT_EQ(Rows("SELECT strAlbum, strReview FROM album"), "Tide|Songs of the sea.\n");

  Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------")) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (FileBrowser.xml) ------")) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogAlbumInfo.xml) ------")) << Log();
  EXPECT_EQ(CountOf(Log(), "------ Window Init (DialogAlbumInfo.xml) ------"), 1u);

  // The artist by ctrl+i, and through its menu.
  ASSERT_NO_FATAL_FAILURE(LastOf("F7", "musicdb://artists/", "Harbour"));
  Key("ctrl+i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAlbumInfo.xml) ------", 2)) << Log();
  std::this_thread::sleep_for(2s);
  differing = DifferingPixels(m_xvfb.Display(), "artist-unscraped");
  EXPECT_TRUE(differing >= 0 && differing < 400)
      << (Shots / "artist-unscraped-left.png") << " differs in " << differing << " pixels";
  EXPECT_EQ(Rows("SELECT strBiography FROM artist WHERE strArtist = 'Harbour'"), "Life at sea.\n");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogAlbumInfo.xml) ------", 2)) << Log();
  // The menu's "Artist information", after queue, play and favourites.
  Key("Menu");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  std::this_thread::sleep_for(1s);
  for (int i = 0; i < 3; ++i)
    Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAlbumInfo.xml) ------", 3)) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogAlbumInfo.xml) ------", 3)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

TEST_F(MusicInfoOnDisplayTest, InformationDialogsAndFullScreenMusic)
{
  for (const char* tool : {"sqlite3", "compare", "convert"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  fs::create_directories(Shots);

  testsupport::CServerProcess server;
  const fs::path www = m_root / "www";
  fs::create_directories(www);
  ASSERT_TRUE(server.Spawn({"/usr/bin/python3", std::string(ScraperData) + "scrape_server.py",
                            www.string(), m_root.Path("port"), m_root.Path("requests.log")},
                           m_root.Path("server.log")));
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(m_root / "port"); }, 20s));
  const std::string site = "http://127.0.0.1:" + ReadFile(m_root / "port");
  const auto requests = [this](const std::string& request) {
    return CountOf(ReadFile(m_root / "requests.log"), request);
  };

  // One album of two songs by one artist; the site has its review, its
  // cover and the artist's biography.
  const std::string tree = m_root.Path("music") + "/";
  ASSERT_NO_FATAL_FAILURE(Tide(tree, 60));
  fs::create_directories(www / "thumb");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "color=c=0xE08020:s=256x256", "-frames:v", "1",
                                     (www / "thumb/Tide.png").string()},
                                    "", "", false, 60s));
  const auto albumPage = [&](const std::string& review) {
    Write(www / "album/Tide.xml", "<album><title>Tide</title><review>" + review +
                                      "</review><mood>Calm</mood><thumb>" + site +
                                      "/thumb/Tide.png</thumb></album>");
  };
  Write(www / "search/Tide.xml", "<results><entity><title>Tide</title><artist>Harbour</artist>"
                                 "<relevance>0.99</relevance><url>" +
                                     site + "/album/Tide.xml</url></entity></results>");
  albumPage("Songs of the sea.");
  Write(www / "search/artist-Harbour.xml", "<results><entity><title>Harbour</title><url>" + site +
                                               "/artist/Harbour.xml</url></entity></results>");
  Write(www / "artist/Harbour.xml",
        "<artist><name>Harbour</name><biography>Life at sea.</biography></artist>");

  ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", m_port));
  // libcurl alone would hold a request that is never answered for ten
  // minutes: only a cancel ends it sooner.
  testsupport::AddToAdvancedSettings(UserData(), "<network>",
                                     "<network><curllowspeedtime>600</curllowspeedtime></network>");
  Install("metadata.albums.harbour", "vrin.metadata.scraper.albums", "albums.xml", site);
  Install("metadata.artists.harbour", "vrin.metadata.scraper.artists", "artists.xml", site);
  InstallVisualisation();
  ASSERT_NO_FATAL_FAILURE(SetSetting("musiclibrary", "downloadinfo", "true"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("musiclibrary", "albumsscraper", "metadata.albums.harbour"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("musiclibrary", "artistsscraper", "metadata.artists.harbour"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("musicplayer", "visualisation", "visualization.test"));
  testsupport::WriteFile(UserData() / "keymaps/library.xml",
                         "<keymap><global><keyboard><f5>UpdateLibrary(music, \"" + tree +
                             "\")</f5><f6>ActivateWindow(musiclibrary,musicdb://albums/,return)"
                             "</f6><f7>ActivateWindow(musiclibrary,musicdb://artists/,return)</f7>"
                             "</keyboard></global></keymap>");

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_NO_FATAL_FAILURE(ScanByKey());
  ASSERT_EQ(Rows("SELECT strReview FROM album"), "Songs of the sea.\n");

  // "i" on the album: its review and cover.
  ASSERT_NO_FATAL_FAILURE(InfoOnTheLastAlbum());
  EXPECT_TRUE(Shows(CoverShows, 20s)) << Log();
  Capture(m_xvfb.Display(), Shots / "album.png");

  // Refresh (right of the text/list button) downloads the album again and
  // opens the dialog on what came.
  albumPage("Songs of the tide.");
  Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAlbumInfo.xml) ------", 2, 60s)) << Log();
  EXPECT_EQ(requests("GET /album/Tide.xml"), 2u) << ReadFile(m_root / "requests.log");
  EXPECT_EQ(Rows("SELECT strReview FROM album"), "Songs of the tide.\n");
  Capture(m_xvfb.Display(), Shots / "album-refreshed.png");

  // A refresh whose details never come: cancelling its progress dialog
  // stops it, says it failed, and leaves the album marked as not scraped.
  Write(www / "search/Tide.xml", "<results><entity><title>Tide</title><artist>Harbour</artist>"
                                 "<relevance>0.99</relevance><url>" +
                                     site + "/stall/album/Tide.xml</url></entity></results>");
  Key("Right");
  Key("Return");
  ASSERT_TRUE(
      testsupport::Eventually([&] { return requests("GET /stall/album/Tide.xml") == 1; }, 30s))
      << Log();
  ASSERT_TRUE(LogShows("------ Window Init (DialogProgress.xml) ------", 2)) << Log();
  Key("Escape");
  // A bound for a hang only, far below libcurl's own.
  ASSERT_TRUE(LogShows("------ Window Init (DialogOK.xml) ------", 1, 120s)) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogOK.xml) ------")) << Log();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(CountOf(Log(), "------ Window Init (DialogAlbumInfo.xml) ------"), 2u);
  EXPECT_EQ(Rows("SELECT lastScraped IS NULL, strReview FROM album"), "1|Songs of the tide.\n");

  // Into the album; the last song's dialog rates it 3 through the chooser.
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (musicdb://albums/1/)")) << Log();
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  Key("End");
  ASSERT_TRUE(ListTakesKeys(m_port, "02. Harbour - High Water")) << Log();
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogSongInfo.xml) ------")) << Log();
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), Shots / "song.png");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogSelect.xml) ------")) << Log();
  for (int i = 0; i < 3; ++i)
    Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogSelect.xml) ------")) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogSongInfo.xml) ------")) << Log();
  EXPECT_EQ(Rows("SELECT strTitle, rating FROM song ORDER BY iTrack"),
            "Low Water|0\nHigh Water|3\n");

  // Playing it and Tab: the visualisation with the song under it. The
  // changed rating lists the album anew first.
  ASSERT_TRUE(ListTakesKeys(m_port, "02. Harbour - High Water")) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("PAPlayer::Process - Playback started", 1, 30s)) << Log();
  Key("Tab");
  ASSERT_TRUE(LogShows("------ Window Init (MusicVisualisation.xml) ------")) << Log();
  ASSERT_TRUE(LogShows("Visualisation::Start()")) << Log();
  std::this_thread::sleep_for(3s);
  const long differing = DifferingPixels(m_xvfb.Display(), "visualisation");
  EXPECT_TRUE(differing >= 0 && differing < 400)
      << (Shots / "visualisation-left.png") << " differs in " << differing << " pixels";

  // "m" opens the OSD; its preset button lists the presets, and the second
  // is loaded through the add-on.
  Key("m");
  ASSERT_TRUE(LogShows("------ Window Init (MusicOSD.xml) ------")) << Log();
  for (int i = 0; i < 4; ++i)
    Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogSelect.xml) ------", 2)) << Log();
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), Shots / "presets.png");
  Key("Down");
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return ReadFile(VisFolder() / "got.txt").find("action 3 1\n") != std::string::npos; },
      10s))
      << ReadFile(VisFolder() / "got.txt");

  // Back in the OSD, its visualisation button left of the preset list's
  // offers the installed visualisations; the one chosen is stored and the
  // window starts it afresh.
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogSelect.xml) ------", 2)) << Log();
  Key("Left");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogSelect.xml) ------", 3)) << Log();
  std::this_thread::sleep_for(1s);
  const size_t started = CountOf(Log(), "Visualisation::Start()");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogSelect.xml) ------", 3)) << Log();
  EXPECT_TRUE(LogShows("FreeVisualisation() started")) << Log();
  EXPECT_TRUE(LogShows("Visualisation::Start()", started + 1)) << Log();
  EXPECT_NE(std::string::npos, ReadFile(UserData() / "guisettings.xml")
                                   .find("<visualisation>visualization.test</visualisation>"));

  // "i" on the artist, then its refresh: the biography is downloaded again
  // and stored.
  Key("m");
  ASSERT_TRUE(LogShows("------ Window Deinit (MusicOSD.xml) ------")) << Log();
  Write(www / "artist/Harbour.xml",
        "<artist><name>Harbour</name><biography>Life ashore.</biography></artist>");
  const size_t fetched = requests("GET /artist/Harbour.xml");
  ASSERT_NO_FATAL_FAILURE(LastOf("F7", "musicdb://artists/", "Harbour"));
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAlbumInfo.xml) ------", 3)) << Log();
  std::this_thread::sleep_for(1s);
  Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAlbumInfo.xml) ------", 4, 60s)) << Log();
  EXPECT_EQ(requests("GET /artist/Harbour.xml"), fetched + 1) << ReadFile(m_root / "requests.log");
  EXPECT_EQ(Rows("SELECT strBiography FROM artist WHERE strArtist = 'Harbour'"), "Life ashore.\n");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogAlbumInfo.xml) ------", 4)) << Log();
  // The refresh's progress dialog finishes closing first: while it closes
  // it takes the quit key for itself.
  std::this_thread::sleep_for(3s);

  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
