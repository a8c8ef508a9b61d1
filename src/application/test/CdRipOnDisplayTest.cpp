// Ripping an audio CD in the built program on a display of its own: a
// BIN/CUE image with CD-Text stands in for the drive, the music library
// window's Rip CD button rips it with the progress strip showing each
// track, and the album folder, inside a music source already in the
// library, is scanned into it afterwards.

#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

constexpr int kSector = 2352;

// Sets the value of one setting in the program's settings file: the
// element named after the setting's last part inside its section's group.
void SetSetting(const fs::path& file, const std::string& group, const std::string& name,
                const std::string& value)
{
  std::string settings = ReadFile(file);
  const size_t section = settings.find("<" + group + ">");
  ASSERT_NE(section, std::string::npos) << settings;
  const size_t at = settings.find("<" + name, section);
  ASSERT_NE(at, std::string::npos) << settings;
  const size_t tagEnd = settings.find('>', at);
  const bool empty = settings[tagEnd - 1] == '/';
  const size_t end = empty ? tagEnd + 1 : settings.find("</" + name + ">", at) + name.size() + 3;
  settings.replace(at, end - at, "<" + name + ">" + value + "</" + name + ">");
  testsupport::WriteFile(file, settings);
}

TEST_F(PlaybackOnDisplayTest, TheRipButtonRipsTheDiscIntoTheScannedLibrary)
{
  for (const char* tool : {"sqlite3", "sox"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));

  // Three tones with CD-Text, one .bin.
  std::string bin;
  std::string cue = "PERFORMER \"The Band\"\nTITLE \"The Album\"\nFILE \"album.bin\" BINARY\n";
  int lsn = 0;
  for (int track = 1; track <= 3; ++track)
  {
    const std::string raw = m_root.Path("t" + std::to_string(track) + ".raw");
    ASSERT_EQ(testsupport::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e",
                                    "signed-integer", "-t", "raw", raw, "synth", "40", "sine",
                                    std::to_string(220 * track)},
                                   "", "", true),
              0);
    std::string audio = ReadFile(raw);
    audio.resize((audio.size() + kSector - 1) / kSector * kSector, '\0');
    char msf[16];
    std::snprintf(msf, sizeof(msf), "%02d:%02d:%02d", lsn / 75 / 60, lsn / 75 % 60, lsn % 75);
    cue += "  TRACK 0" + std::to_string(track) + " AUDIO\n    TITLE \"Song " +
           std::to_string(track) + "\"\n    PERFORMER \"Singer " + std::to_string(track) +
           "\"\n    INDEX 01 " + msf + "\n";
    lsn += static_cast<int>(audio.size() / kSector);
    bin += audio;
  }
  m_root.Write("disc/album.bin", bin);
  const std::string image = m_root.Write("disc/album.cue", cue);

  // A music source already in the library: one song at its top.
  const std::string tree = m_root.Path("music") + "/";
  fs::create_directories(tree);
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=5", "-ac", "1", "-c:a",
                                     "libmp3lame", "-b:a", "32k", "-metadata", "title=Existing",
                                     "-metadata", "artist=Someone", tree + "existing.mp3"},
                                    "", "", true, std::chrono::seconds(60)));
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><music><default pathversion=\"1\"></default><source>"
                         "<name>Music</name><path pathversion=\"1\">" +
                             tree +
                             "</path><allowsharing>true</allowsharing></source></music>"
                             "</sources>");
  testsupport::WriteFile(UserData() / "keymaps/library.xml",
                         "<keymap><global><keyboard><f5>UpdateLibrary(music, \"" + tree +
                             "\")</f5><f6>SetFocus(11)</f6></keyboard></global></keymap>");
  const fs::path settings = UserData() / "guisettings.xml";
  ASSERT_NO_FATAL_FAILURE(SetSetting(settings, "audiocds", "recordingpath", tree));
  ASSERT_NO_FATAL_FAILURE(SetSetting(settings, "audiocds", "encoder", "audioencoder.pemtar.flac"));
  // No CDDB server here: CD-Text names the tracks.
  ASSERT_NO_FATAL_FAILURE(SetSetting(settings, "audiocds", "usecddb", "false"));
  const fs::path addons = UserData().parent_path() / "addons";
  fs::create_directories(addons);
  fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "audioencoder.pemtar.flac",
                               addons / "audioencoder.pemtar.flac");

  std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
  command.insert(std::find(command.begin(), command.end(), std::string(PEMTAR_BINARY)),
                 "VRIN_DVD_DEVICE=" + image);
  CRunning program(command);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  std::this_thread::sleep_for(2s);
  Key("F5");
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 120s)) << Log();

  // Home's second entry is Music; its Rip CD button takes the focus.
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------")) << Log();
  std::this_thread::sleep_for(1s);
  Key("F6");
  std::this_thread::sleep_for(500ms);
  const fs::path shots = "/tmp/shots-cdrip";
  fs::create_directories(shots);
  Capture(m_xvfb.Display(), shots / "button.png");
  Key("Return");
  // The progress strip shows the track being ripped.
  ASSERT_TRUE(LogShows("Start ripping track cdda://local/02.cdda", 1, 60s)) << Log();
  std::this_thread::sleep_for(700ms);
  Capture(m_xvfb.Display(), shots / "ripping.png");
  ASSERT_TRUE(LogShows("Finished ripping cdda://local/03.cdda", 1, 120s)) << Log();

  const std::string album = tree + "The Band - The Album/";
  for (int track = 1; track <= 3; ++track)
  {
    const std::string file = album + "0" + std::to_string(track) + ". Singer " +
                             std::to_string(track) + " - Song " + std::to_string(track) + ".flac";
    EXPECT_TRUE(fs::exists(file)) << file << Log();
  }
  // The album folder is scanned into the library after the last track.
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 2, 120s)) << Log();
  const fs::path database = UserData() / "Database/ZeZovod56.db";
  std::string titles;
  testsupport::RunToolForOutput(
      {"sqlite3", database.string(), "SELECT strTitle FROM song ORDER BY strTitle"}, titles, true);
  EXPECT_EQ(titles, "Existing\nSong 1\nSong 2\nSong 3\n") << Log();

  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
