// The music files of a scanned library in the built program on a display
// of its own, read from outside: every listed format reaches the library
// (TrueAudio, FLAC in Ogg with ffprobe's length), both kinds of cue sheet
// leave their rows, covers embedded in the files reach the clients and the
// full-screen window, and a smart playlist named on the command line plays.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace playbacktest;

namespace
{

// An album "Blue" by "Painter" whose two MP3s carry an orange front cover;
// "Tee" in TrueAudio and "Oggy" as FLAC in Ogg, seven seconds; "image.flac"
// cut by the cue sheet beside it, and "whole.flac" by the one it carries.
// The MP3s' genre is Rock.
const char* const MakeFiles = R"py(
import os, subprocess, sys
from mutagen.easyid3 import EasyID3
from mutagen.flac import FLAC
from mutagen.id3 import ID3, TIT2, TPE1, TALB
tree = sys.argv[1]
def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)
def folder(name):
    path = os.path.join(tree, name)
    os.makedirs(path, exist_ok=True)
    return path
os.makedirs(tree, exist_ok=True)
cover = os.path.join(tree, "..", "cover.png")
ffmpeg("-f", "lavfi", "-i", "color=c=0xE08020:s=256x256", "-frames:v", "1", cover)
for track, title in ((1, "Alpha"), (2, "Beta")):
    path = os.path.join(folder("Painter/Blue"), "%02d.mp3" % track)
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-i", cover, "-map", "0",
           "-map", "1", "-ac", "1", "-c:a", "libmp3lame", "-b:a", "32k", "-c:v", "png",
           "-id3v2_version", "3", "-metadata:s:v", "comment=Cover (front)", path)
    tags = EasyID3(path)
    tags["title"] = title
    tags["artist"] = "Painter"
    tags["albumartist"] = "Painter"
    tags["album"] = "Blue"
    tags["genre"] = "Rock"
    tags["tracknumber"] = str(track)
    tags.save(path)
tta = os.path.join(folder("Formats"), "one.tta")
ffmpeg("-f", "lavfi", "-i", "sine=frequency=330:duration=7", "-c:a", "tta", tta)
tags = ID3()
tags.add(TIT2(encoding=3, text="Tee"))
tags.add(TPE1(encoding=3, text="Former"))
tags.add(TALB(encoding=3, text="Formats"))
tags.save(tta)
ffmpeg("-f", "lavfi", "-i", "sine=frequency=550:duration=7", "-c:a", "flac", "-f", "ogg",
       "-metadata", "title=Oggy", "-metadata", "artist=Former", "-metadata", "album=Formats",
       os.path.join(tree, "Formats", "two.oga"))
image = os.path.join(folder("Cue"), "image.flac")
ffmpeg("-f", "lavfi", "-i", "sine=frequency=330:duration=8", "-ac", "1", image)
with open(os.path.join(tree, "Cue", "image.cue"), "w") as cue:
    cue.write('PERFORMER "Omega"\nTITLE "Imaged"\nFILE "image.flac" WAVE\n'
              '  TRACK 01 AUDIO\n    TITLE "Cue One"\n    INDEX 01 00:00:00\n'
              '  TRACK 02 AUDIO\n    TITLE "Cue Two"\n    INDEX 01 00:04:00\n')
whole = os.path.join(folder("Embedded"), "whole.flac")
ffmpeg("-f", "lavfi", "-i", "sine=frequency=660:duration=8", "-ac", "1", whole)
flac = FLAC(whole)
flac["album"] = "Inside"
flac["artist"] = "Sigma"
flac["cuesheet"] = ('PERFORMER "Sigma"\nTITLE "Inside"\nFILE "whole.flac" WAVE\n'
                    '  TRACK 01 AUDIO\n    TITLE "In One"\n    INDEX 01 00:00:00\n'
                    '  TRACK 02 AUDIO\n    TITLE "In Two"\n    INDEX 01 00:04:00\n')
flac.save()
)py";

class MusicFilesOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"ffprobe", "sqlite3"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", m_port));
    ASSERT_NO_FATAL_FAILURE(MakeMusic(MakeFiles, m_tree));
    MusicSource(m_tree);
    testsupport::WriteFile(UserData() / "keymaps/scan.xml",
                           "<keymap><global><keyboard><f5>UpdateLibrary(music," + m_tree +
                               ")</f5></keyboard></global></keymap>");
  }

  // The program on Home with the tree scanned into its library.
  void StartScanned(std::optional<CRunning>& program)
  {
    ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
    ASSERT_NO_FATAL_FAILURE(ScanByKey());
  }

  std::string Sql(const std::string& statement) const
  {
    return testsupport::SqliteOutput((UserData() / "Database/ZeZovod56.db").string(), statement);
  }

  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port, {apptest::Request(method, params)}, m_root / "requests.json");
    return apptest::Json(replies[0].asString());
  }

  int m_port = 0;
  std::string m_tree;
};

TEST_F(MusicFilesOnDisplayTest, EveryListedFormatAndBothKindsOfCueSheetReachTheLibrary)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartScanned(program));

  EXPECT_EQ(Sql("SELECT strTitle, strArtists FROM song WHERE strFileName = 'one.tta'"),
            "Tee|Former");
  std::string probed;
  testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-show_entries", "format=duration",
                                 "-of", "default=nw=1:nk=1", m_tree + "Formats/two.oga"},
                                probed);
  const std::string duration = Sql("SELECT iDuration FROM song WHERE strFileName = 'two.oga'");
  ASSERT_FALSE(duration.empty()) << Log();
  EXPECT_LE(std::fabs(std::atof(duration.c_str()) - std::atof(probed.c_str())), 0.1)
      << duration << " against " << probed;

  // Each cut file's sheet is stored once, for the file, with its text.
  EXPECT_EQ(Sql("SELECT strFileName FROM cue ORDER BY strFileName"), "image.flac\nwhole.flac");
  EXPECT_NE(Sql("SELECT strCuesheet FROM cue WHERE strFileName = 'image.flac'").find("Cue Two"),
            std::string::npos);
  EXPECT_NE(Sql("SELECT strCuesheet FROM cue WHERE strFileName = 'whole.flac'").find("In Two"),
            std::string::npos);
  EXPECT_EQ(Sql("SELECT strTitle FROM song WHERE strFileName IN ('image.flac', 'whole.flac') "
                "ORDER BY strTitle"),
            "Cue One\nCue Two\nIn One\nIn Two");

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The album's embedded cover: the clients' thumbnails of the album and its
// songs, and the cover the full-screen window shows while a song plays.
TEST_F(MusicFilesOnDisplayTest, EmbeddedCoversReachTheClientsAndTheFullScreenWindow)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartScanned(program));

  const CVariant albums = Call("AudioLibrary.GetAlbums", R"({"properties":["title","thumbnail"]})");
  bool blue = false;
  for (auto it = albums["result"]["albums"].arrayBegin();
       it != albums["result"]["albums"].arrayEnd(); ++it)
  {
    if ((*it)["title"].asString() != "Blue")
      continue;
    blue = true;
    EXPECT_FALSE((*it)["thumbnail"].asString().empty()) << apptest::Compact(albums);
  }
  EXPECT_TRUE(blue) << apptest::Compact(albums);
  const std::string idAlbum = Sql("SELECT idAlbum FROM album WHERE strAlbum = 'Blue'");
  const CVariant songs = Call("AudioLibrary.GetSongs", R"({"properties":["thumbnail"],)"
                                                       R"("filter":{"albumid":)" +
                                                           idAlbum + "}}");
  ASSERT_EQ(songs["result"]["songs"].size(), 2u) << apptest::Compact(songs);
  for (auto it = songs["result"]["songs"].arrayBegin(); it != songs["result"]["songs"].arrayEnd();
       ++it)
    EXPECT_FALSE((*it)["thumbnail"].asString().empty()) << apptest::Compact(songs);

  const std::string idSong = Sql("SELECT idSong FROM song WHERE strTitle = 'Alpha'");
  EXPECT_EQ(Call("Player.Open", R"({"item":{"songid":)" + idSong + "}}")["result"].asString(),
            "OK");
  ASSERT_TRUE(LogShows("PAPlayer::Process - Playback started", 1, 30s)) << Log();
  std::this_thread::sleep_for(1s);
  Key("Tab");
  ASSERT_TRUE(LogShows("------ Window Init (MusicVisualisation.xml) ------")) << Log();
  // The cover's box in the lower left.
  const auto coverShows = [](const CScreen& screen) {
    for (double x = 0.05; x < 0.14; x += 0.01)
    {
      const Rgb p = screen.At(x, 0.87);
      if (p[0] > 200 && p[1] > 100 && p[1] < 160 && p[2] < 80)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(Shows(coverShows, 20s)) << Log();
  Capture(m_xvfb.Display(), m_root / "fullscreen.png");

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A smart playlist given to the program plays what it selects, in its
// order: the library's Rock songs by title, Alpha first.
TEST_F(MusicFilesOnDisplayTest, ASmartPlaylistOnTheCommandLinePlaysItsFirstSong)
{
  {
    std::optional<CRunning> first;
    ASSERT_NO_FATAL_FAILURE(StartScanned(first));
    Key("ctrl+q");
    ASSERT_EQ(0, first->Wait()) << Log();
  }
  const std::string rock = m_root.Write(
      "rock.xsp", "<smartplaylist type=\"songs\"><name>Rock</name><match>all</match><rule "
                  "field=\"genre\" operator=\"is\"><value>Rock</value></rule><order "
                  "direction=\"ascending\">title</order></smartplaylist>");

  CRunning program(Command({"--debug", rock}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("PAPlayer::Process - Playback started", 1, 60s)) << Log();
  EXPECT_TRUE(LogShows(" is " + m_tree + "Painter/Blue/01.mp3", 1, 30s)) << Log();
  EXPECT_EQ(CountOf(Log(), "skipping unplayable item"), 0u) << Log();
  ASSERT_TRUE(FindWindow());
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
