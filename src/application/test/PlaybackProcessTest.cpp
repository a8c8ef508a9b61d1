// A film played by the built program as a user starts it: media made here
// by ffmpeg and mkvmerge, sound recorded by the engine's file sink.

#include "application/test/LibrarySong.h"
#include "application/test/NotingPlayer.h"
#include "application/test/PlaybackOnDisplay.h"
#include "database/test/DatabaseTestSupport.h"
#include "testsupport/PulseServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace playbacktest;

namespace
{

// H.264 with AAC, an SRT and an ASS track: played to its end in test mode,
// the program ends with 0 and the film's tone is what the sink received,
// all of it, although the engine opens its sink again for the film's format
// and the player flushes its stream once drained.
TEST_F(PlaybackProcessTest, TestModePlaysAFilmWithItsSoundToTheEnd)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  m_root.Write("sub.srt", "1\n00:00:01,000 --> 00:00:03,000\nHello subtitle\n\n");
  m_root.Write("sub.ass",
               "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
               "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Alignment\n"
               "Style: Default,DejaVu Sans,40,&H000000FF,7\n\n"
               "[Events]\nFormat: Layer, Start, End, Style, Text\n"
               "Dialogue: 0,0:00:01.00,0:00:03.00,Default,{\\pos(20,20)}RED\n");
  const std::string av = m_root.Path("av.mkv");
  const std::string movie = m_root.Path("movie.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=320x240:rate=25:duration=4",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=1000:sample_rate=48000:duration=4:"
                                     "samples_per_frame=48,volume='if(lt(t,3.5),1,2)':eval=frame",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-c:a",
                                     "aac",
                                     "-shortest",
                                     "-y",
                                     av}));
  ASSERT_EQ(0, testsupport::RunTool({"mkvmerge", "-q", "-o", movie, av, m_root.Path("sub.srt"),
                                     m_root.Path("sub.ass")}));

  ASSERT_EQ(0, testsupport::RunTool(Command({"--debug", "--test", movie}), "", "", true,
                                    std::chrono::seconds(60)))
      << Log();
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("CApplication::PlayFile: OpenFile succeed")) << log;
  EXPECT_NE(std::string::npos, log.find("application stopped...")) << log;
  // A film that simply ends is no error.
  EXPECT_EQ(0u, CountOf(log, "ERROR: ")) << log;
  // Its end says what was not shown, by the decoder's side and the renderer's.
  const std::string dropped = " INFO: CDVDPlayerVideo - pictures dropped: ";
  const size_t at = log.find(dropped);
  ASSERT_NE(std::string::npos, at) << log;
  int byDecoder = -1;
  int byRenderer = -1;
  EXPECT_EQ(2, std::sscanf(log.c_str() + at + dropped.size(),
                           "%d by the decoder, %d by the renderer", &byDecoder, &byRenderer))
      << log.substr(at, 120);
  EXPECT_GE(byDecoder, 0);
  EXPECT_GE(byRenderer, 0);

  const CRecording film = LongestRecording();
  ASSERT_GT(film.rate, 0u) << log;
  const double onset = film.Onset();
  size_t last = film.left.size();
  while (last > 0 && std::fabs(film.left[last - 1]) <= 1e-3f)
    --last;
  const double end = static_cast<double>(last) / film.rate;
  RecordProperty("tone_seconds", std::to_string(end - onset));
  std::printf("the film's tone lasted %.3f s of its 4 s\n", end - onset);
  ASSERT_LT(onset + 1.0, end) << log;
  // The start-up's re-sync keeps the sound of the frames that go out on
  // time: only a few frames of the film's start may be missing. Its end is
  // drained before the player lets go of its stream, so none of it is: the
  // tone's last half second, twice as loud, is all there.
  EXPECT_GT(end - onset, 3.5) << log;
  float peak = 0.0f;
  for (float sample : film.left)
    peak = std::max(peak, std::fabs(sample));
  EXPECT_GT(peak, 0.05f);
  size_t louder = 0;
  while (louder < last && std::fabs(film.left[louder]) <= 0.75f * peak)
    ++louder;
  const double tail = end - static_cast<double>(louder) / film.rate;
  std::printf("its louder last half second lasted %.3f s\n", tail);
  EXPECT_NEAR(tail, 0.5, 0.05) << log;
  // A wrong rate is off by several percent (44.1 against 48 kHz is 8.8%);
  // on a loaded machine the player's re-sync stretches the sound by a few
  // tenths of one.
  EXPECT_NEAR(film.Frequency(onset + 0.2, end - 0.2), 1000.0, 10.0);
}

// The library song the tests below play; its id.
int StoreLibrarySong(const fs::path& databases, const std::string& file)
{
  return playbacktest::StoreLibrarySong(databases, file, "Library Album", "Library Band",
                                        "Library Title");
}

// A library song played by its musicdb:// path: the database file opens the
// file the library names (the log says which) and the sink receives the
// song's sound, as many samples as ffmpeg decodes from that file.
TEST_F(PlaybackProcessTest, ALibrarySongPlaysTheFileTheLibraryNames)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  fs::create_directories(m_root / "music");
  const std::string file = m_root.Path("music/song.flac");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=48000:duration=2.5", "-ac",
                                     "2", "-c:a", "flac", "-y", file}));
  const int id = StoreLibrarySong(UserData() / "Database", file);
  ASSERT_GT(id, 0);
  const std::string path = "musicdb://songs/" + std::to_string(id) + ".flac";

  for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
    fs::remove(entry.path());
  ASSERT_EQ(0, testsupport::RunTool(Command({"--debug", "--test", path}), "", "", true, 60s))
      << Log();
  const std::string log = Log();
  EXPECT_NE(std::string::npos,
            log.find("XFILE::CMusicDatabaseFile::Open - " + path + " is " + file))
      << log;

  const CRecording recording = LongestRecording();
  ASSERT_GT(recording.rate, 0u) << log;
  std::string decoded;
  ASSERT_EQ(0,
            testsupport::RunToolForOutput({"ffmpeg", "-v", "error", "-i", file, "-f", "s16le",
                                           "-ac", "2", "-ar", std::to_string(recording.rate), "-"},
                                          decoded, true));
  const size_t source = decoded.size() / 4;
  size_t last = recording.left.size();
  while (last > 0 && std::fabs(recording.left[last - 1]) <= 1e-3f)
    --last;
  const size_t played = last - static_cast<size_t>(recording.Onset() * recording.rate);
  std::printf("library song: %zu samples played of %zu decoded\n", played, source);
  // Only a few frames of the start may be lost to the start-up's re-sync.
  EXPECT_NEAR(static_cast<double>(played), static_cast<double>(source), 0.1 * recording.rate)
      << log;
  EXPECT_NEAR(recording.Frequency(recording.Onset() + 0.2, recording.Onset() + 2.0), 440.0, 10.0);

  // Played to its end, the song counts once and is marked played now.
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "1"}}),
            dbtest::Sqlite3Rows((UserData() / "Database/ZeZovod56.db").string(),
                                "SELECT iTimesPlayed, abs(strftime('%s','now') - "
                                "strftime('%s', lastplayed)) < 120 FROM song WHERE idSong = " +
                                    std::to_string(id)))
      << log;
}

// An external player chosen for ".mp3" gets a library song's own file, not
// its musicdb:// path (the arguments its script notes).
TEST_F(PlaybackProcessTest, AnExternalPlayerGetsTheLibrarySongsFile)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  fs::create_directories(m_root / "music");
  const std::string file = m_root.Path("music/song.mp3");
  ASSERT_EQ(
      0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                               "sine=frequency=440:duration=1", "-c:a", "libmp3lame", "-y", file}));
  const int id = StoreLibrarySong(UserData() / "Database", file);
  ASSERT_GT(id, 0);
  const std::string path = "musicdb://songs/" + std::to_string(id) + ".mp3";

  const std::string noted = m_root.Path("external.txt");
  UseNotingPlayer(
      m_root, UserData(), noted, true,
      "<rules action=\"prepend\"><rule filetypes=\"mp3\" player=\"Recorder\"/></rules>");
  // The program stays up after an external player ends; the note is what
  // counts.
  CRunning program(Command({"--debug", "--test", path}));
  ASSERT_TRUE(program.Started());
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!fs::exists(noted) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(file + "\n", ReadFile(noted)) << Log();
}

// The mute saved by the last session holds from the start of the next one:
// a song played at once stays silent, and the mute is saved again.
TEST_F(PlaybackProcessTest, TheSavedMuteHoldsFromTheStart)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string song = m_root.Path("song.wav");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=1000:sample_rate=48000:duration=2", "-ac", "2",
                                     "-y", song}));
  const std::string saved = ReadFile(UserData() / "guisettings.xml");
  const size_t from = saved.find("<audio>");
  const size_t to = saved.find("</audio>", from);
  ASSERT_NE(std::string::npos, to) << saved;
  struct Case
  {
    const char* mute;
    bool heard;
  };
  const Case cases[] = {{"true", false}, {"false", true}};
  for (const Case& c : cases)
  {
    std::string settings = saved;
    settings.replace(from, to - from,
                     std::string("<audio><mute>") + c.mute +
                         "</mute><fvolumelevel>1.000000</fvolumelevel>");
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
      fs::remove(entry.path());

    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", song}), "", "", true, 60s)) << Log();
    const CRecording recording = LongestRecording();
    ASSERT_GT(recording.rate, 0u) << Log();
    float peak = 0.0f;
    for (float sample : recording.left)
      peak = std::max(peak, std::fabs(sample));
    EXPECT_EQ(peak > 0.05f, c.heard) << "mute " << c.mute << ", peak " << peak;
    EXPECT_NE(
        std::string::npos,
        ReadFile(UserData() / "guisettings.xml").find(std::string("<mute>") + c.mute + "</mute>"))
        << "the mute outlives the session";
  }
}

// A song whose tag asks for -6.02 dB of replay gain plays at half the
// amplitude of the same song untagged: the audio-only player reads the
// gain from the file's tags (metaflac wrote them).
TEST_F(PlaybackProcessTest, ATaggedReplayGainHalvesTheSong)
{
  if (!testsupport::HaveTool("metaflac"))
    GTEST_SKIP() << "metaflac is not installed";
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  double rms[2] = {};
  for (int tagged = 0; tagged < 2; ++tagged)
  {
    const std::string song = m_root.Path(tagged ? "tagged.flac" : "plain.flac");
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "sine=frequency=1000:sample_rate=48000:duration=3", "-ac",
                                       "2", "-c:a", "flac", "-y", song}));
    if (tagged)
    {
      ASSERT_EQ(0, testsupport::RunTool({"metaflac", "--set-tag=TITLE=Half",
                                         "--set-tag=REPLAYGAIN_TRACK_GAIN=-6.02 dB",
                                         "--set-tag=REPLAYGAIN_TRACK_PEAK=0.5", song}));
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
      fs::remove(entry.path());
    ASSERT_EQ(0, testsupport::RunTool(Command({"--debug", "--test", song}), "", "", true, 60s))
        << Log();
    const CRecording recording = LongestRecording();
    ASSERT_GT(recording.rate, 0u) << Log();
    // The steady middle of the tone, away from its start and end.
    const double onset = recording.Onset();
    const size_t from = static_cast<size_t>((onset + 0.5) * recording.rate);
    const size_t to = std::min(recording.left.size(), from + recording.rate);
    ASSERT_LT(from + recording.rate / 2, to) << Log();
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
      sum += static_cast<double>(recording.left[i]) * recording.left[i];
    rms[tagged] = std::sqrt(sum / static_cast<double>(to - from));
  }
  ASSERT_GT(rms[0], 0.01);
  std::printf("replay gain: RMS %.4f untagged, %.4f tagged\n", rms[0], rms[1]);
  EXPECT_NEAR(0.5, rms[1] / rms[0], 0.02) << Log();
}

// Four seconds each of red, lime and blue, then eight of yellow, key frames
// ten seconds apart and an SRT cue from 5 to 7 s: the screen shows the
// film's colours in order with the cue's text under them, and Space, the
// arrows and Ctrl+X pause, resume, step and stop it.
TEST_F(PlaybackOnDisplayTest, KeysDriveAFilmOnTheScreen)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  m_root.Write("cue.srt", "1\n00:00:05,000 --> 00:00:07,000\nHello subtitle\n\n");
  const std::string colours = m_root.Path("colours.mkv");
  const std::string film = m_root.Path("film.mkv");
  std::vector<std::string> make = {"ffmpeg", "-v", "error"};
  for (const char* part : {"c=red:d=4", "c=lime:d=4", "c=blue:d=4", "c=yellow:d=8"})
    make.insert(make.end(), {"-f", "lavfi", "-i", std::string("color=s=320x240:r=25:") + part});
  make.insert(make.end(), {"-f",
                           "lavfi",
                           "-i",
                           "sine=frequency=1000:sample_rate=48000:duration=20",
                           "-filter_complex",
                           "[0][1][2][3]concat=n=4:v=1:a=0,format=yuv420p[v]",
                           "-map",
                           "[v]",
                           "-map",
                           "4",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "ultrafast",
                           "-g",
                           "250",
                           "-keyint_min",
                           "250",
                           "-sc_threshold",
                           "0",
                           "-c:a",
                           "aac",
                           "-shortest",
                           "-y",
                           colours});
  ASSERT_EQ(0, testsupport::RunTool(make, "", "", false, 60s));
  ASSERT_EQ(0,
            testsupport::RunTool({"mkvmerge", "-q", "-o", film, colours, m_root.Path("cue.srt")}));

  CRunning program(Command({"--debug", film}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  std::string window;
  ASSERT_TRUE(testsupport::Eventually([&] {
    std::string found;
    testsupport::RunToolForOutput(
        {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "search", "--name", "^Pemtar$"}, found,
        true);
    window = found.substr(0, found.find('\n'));
    return !window.empty();
  }));
  const auto key = [&](const std::string& name) {
    const std::string display = "DISPLAY=" + m_xvfb.Display();
    testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", window}, "", "",
                         true);
    testsupport::RunTool({"env", display, "xdotool", "key", name}, "", "", true);
  };
  const fs::path shot = m_root / "shot.png";
  CScreen screen;
  const auto shows = [&](const std::function<bool()>& seen, std::chrono::milliseconds limit) {
    return testsupport::Eventually(
        [&] {
          std::this_thread::sleep_for(100ms);
          screen = Capture(m_xvfb.Display(), shot);
          return seen();
        },
        limit);
  };
  const auto centre = [&] { return ColourOf(screen.At(0.5, 0.4)); };

  // The film's own frames, in its order, and the cue drawn over the second
  // colour in the subtitle band.
  EXPECT_TRUE(shows([&] { return centre() == "red"; }, 20s)) << centre() << Log();
  EXPECT_TRUE(shows([&] { return centre() == "lime"; }, 20s)) << centre();
  EXPECT_TRUE(shows([&] { return screen.WhiteIn(0.4, 0.94, 0.6, 0.995); }, 5s))
      << centre() << Log();
  EXPECT_EQ("lime", centre());

  // Paused, the picture stays; resumed, it moves on.
  key("space");
  ASSERT_TRUE(LogShows("Announcement: OnPause")) << Log();
  screen = Capture(m_xvfb.Display(), shot);
  const std::string paused = centre();
  std::this_thread::sleep_for(1500ms);
  screen = Capture(m_xvfb.Display(), shot);
  EXPECT_EQ(paused, centre());
  key("space");
  ASSERT_TRUE(LogShows("Announcement: OnPlay", 2)) << Log();

  // A step forward from the lime part lands after the last key frame but
  // well before the end: the film goes on there, in its last colours.
  key("Right");
  ASSERT_TRUE(LogShows("Announcement: OnSeek")) << Log();
  EXPECT_TRUE(shows([&] { return centre() == "blue" || centre() == "yellow"; }, 10s))
      << centre() << Log();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();
  key("Left");
  EXPECT_TRUE(LogShows("Announcement: OnSeek", 2)) << Log();

  key("ctrl+x");
  EXPECT_TRUE(LogShows("Announcement: OnStop")) << Log();
  EXPECT_TRUE(LogShows("CApplication::OnPlayBackStopped")) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();
  key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// Three chapters of twenty seconds, one colour each: Ctrl+. goes on to the
// next chapter's start, Ctrl+, back.
TEST_F(PlaybackOnDisplayTest, ChapterKeysJumpBetweenChapters)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string film = ChapterFilm();
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));

  EXPECT_TRUE(CentreIs("red")) << Centre() << Log();
  Key("ctrl+period");
  EXPECT_TRUE(CentreIs("lime")) << Centre() << Log();
  Key("ctrl+period");
  EXPECT_TRUE(CentreIs("blue")) << Centre() << Log();
  // Some seconds into the last chapter, back goes to the one before it.
  std::this_thread::sleep_for(1s);
  Key("ctrl+comma");
  EXPECT_TRUE(CentreIs("lime")) << Centre() << Log();
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();

  Key("ctrl+x");
  EXPECT_TRUE(LogShows("Announcement: OnStop")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The on-screen display's Bookmarks button lists the chapters with the one
// playing chosen: the first key already moves on to the next chapter, and
// Select jumps there.
TEST_F(PlaybackOnDisplayTest, TheOnScreenDisplayListsTheChaptersToJumpTo)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string film = ChapterFilm();
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));
  EXPECT_TRUE(CentreIs("red")) << Centre() << Log();

  Key("Return");
  ASSERT_TRUE(LogShows("Window Init (VideoOSD.xml)")) << Log();
  // From Pause past Stop, Next, Audio, Picture and Subtitles.
  for (int i = 0; i < 6; ++i)
    Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("Window Init (VideoOSDBookmarks.xml)")) << Log();
  Key("Right");
  Key("Return");
  // Long before the red chapter would end by itself.
  EXPECT_TRUE(Shows([&](const CScreen&) { return Centre() == "lime"; }, 6s)) << Centre() << Log();

  Key("ctrl+x");
  EXPECT_TRUE(LogShows("Announcement: OnStop")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Quit pressed while the on-screen display still fades out ends the program:
// the closing dialog takes the keys meant for it, never the command.
TEST_F(PlaybackOnDisplayTest, QuitWhileTheOnScreenDisplayFadesOutEndsTheProgram)
{
  const std::string film = ColourFilm("film.mkv", {"red"}, 60);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));
  Key("Return");
  ASSERT_TRUE(LogShows("Window Init (VideoOSD.xml)")) << Log();
  // Both keys in one go, well inside the close animation.
  testsupport::RunTool({"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "key", "Escape", "ctrl+q"},
                       "", "", true);
  EXPECT_EQ(0, program->Wait(30s)) << Log();
}

// Quit while a film plays: the renderer lets go of its textures while the
// device still exists, so the device's end reads none of them back to keep
// for a device that never comes.
TEST_F(PlaybackOnDisplayTest, QuitWhileAFilmPlaysKeepsNoTextureForALaterDevice)
{
  const std::string film = ColourFilm("film.mkv", {"red"}, 60);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));
  ASSERT_TRUE(Shows([&](const CScreen&) { return Centre() == "red"; }, 20s)) << Centre() << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(30s)) << Log();
  EXPECT_TRUE(LogShows("NOTICE: stopped")) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "for the next device")) << Log();
}

// The audio and subtitle settings' "Browse for subtitle..." opens the file
// browser.
TEST_F(PlaybackOnDisplayTest, BrowseForSubtitleOpensTheFileBrowser)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string film = ColourFilm("plain.mkv", {"red"}, 20);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));
  EXPECT_TRUE(CentreIs("red")) << Centre() << Log();

  Key("Return");
  ASSERT_TRUE(LogShows("Window Init (VideoOSD.xml)")) << Log();
  // From Pause past Stop and Next to Audio.
  for (int i = 0; i < 3; ++i)
    Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("Window Init (VideoOSDSettings.xml)")) << Log();
  // Up from the first row goes round to the last two.
  Key("Up");
  Key("Up");
  Key("Return");
  EXPECT_TRUE(LogShows("Window Init (FileBrowser.xml)", 1, 10s)) << Log();

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Red, lime, blue and yellow for three seconds each, and a ".edl" beside
// the film that cuts the lime part out: it never reaches the screen, the
// colours around it do, in order.
TEST_F(PlaybackOnDisplayTest, AnEditListCutNeverReachesTheScreen)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string film = ColourFilm("cut.mkv", {"red", "lime", "blue", "yellow"}, 3);
  m_root.Write("cut.edl", "3.0 6.0 0\n");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));

  std::vector<std::string> seen;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 15s &&
         CountOf(Log(), "CApplication::OnPlayBackEnded") == 0)
  {
    m_screen = Capture(m_xvfb.Display(), m_root / "shot.png");
    const std::string colour = Centre();
    if (colour != "other" && (seen.empty() || seen.back() != colour))
      seen.push_back(colour);
  }
  EXPECT_EQ((std::vector<std::string>{"red", "blue", "yellow"}), seen) << Log();
  EXPECT_NE(std::string::npos, Log().find("Read 1 cuts and 0 scene markers")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// An ASS line styled red and placed at the top left of a blue film: at its
// time, red shows there and only there, the rest of the picture stays blue.
TEST_F(PlaybackOnDisplayTest, AnAssLineShowsItsColourAtItsPosition)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  m_root.Write("line.ass",
               "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
               "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Alignment\n"
               "Style: Default,DejaVu Sans,40,&H000000FF,7\n\n"
               "[Events]\nFormat: Layer, Start, End, Style, Text\n"
               "Dialogue: 0,0:00:01.00,0:00:08.00,Default,{\\pos(10,10)}RED\n");
  const std::string plain = ColourFilm("plain.mkv", {"blue"}, 10);
  const std::string film = m_root.Path("styled.mkv");
  ASSERT_EQ(0,
            testsupport::RunTool({"mkvmerge", "-q", "-o", film, plain, m_root.Path("line.ass")}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));

  const auto redIn = [](const CScreen& screen, double left, double top, double right,
                        double bottom) {
    for (double y = top; y < bottom; y += 2.0 / std::max(screen.height, 1))
      for (double x = left; x < right; x += 2.0 / std::max(screen.width, 1))
        if (ColourOf(screen.At(x, y)) == "red")
          return true;
    return false;
  };
  EXPECT_TRUE(Shows([&](const CScreen& screen) { return redIn(screen, 0.0, 0.0, 0.5, 0.3); }, 20s))
      << Centre() << Log();
  EXPECT_EQ("blue", Centre());
  EXPECT_FALSE(redIn(m_screen, 0.5, 0.3, 1.0, 1.0)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The media keyboard's fast forward and rewind keys: twice forward runs the
// film at four times its speed (its last colour comes long before its
// time), twice back returns to normal speed, once more rewinds it to an
// earlier colour and forward ends the rewind. The last colour lasts three
// times as long as the others: at four times the speed it stays on the
// screen long enough for the screenshots and the keys that follow it on a
// busy machine. While the player buffers, at the start and again after its
// return to normal speed, it counts as paused and takes no speed key: a key
// that starts a change of speed waits for the buffering to end, as a user
// waits for the film to move.
TEST_F(PlaybackOnDisplayTest, MediaKeysFastForwardAndRewind)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string film = ColourFilm("speeds.mkv",
                                      {"red", "lime", "blue", "yellow", "yellow", "yellow"}, 8);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));
  ASSERT_TRUE(CentreIs("red")) << Centre() << Log();

  const auto speedChanges = [&] { return CountOf(Log(), "Announcement: OnSpeedChanged"); };
  const std::string caching = "CDVDPlayer::SetCaching - caching state ";
  // The buffering has ended `times` times and has not started again.
  const auto buffered = [&](size_t times) {
    return testsupport::Eventually([&] {
      const std::string log = Log();
      const size_t last = log.rfind(caching);
      return CountOf(log, caching + "0") >= times && last != std::string::npos &&
             log.compare(last + caching.size(), 1, "0") == 0;
    });
  };
  ASSERT_TRUE(buffered(1)) << Log();
  Key("XF86AudioForward");
  Key("XF86AudioForward");
  EXPECT_TRUE(LogShows("appcommand 49, trying action FastForward", 2)) << Log();
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 2)) << Log();
  // At normal speed yellow would be 20 s away.
  EXPECT_TRUE(CentreIs("yellow")) << Centre() << Log();
  const size_t ended = CountOf(Log(), caching + "0");
  Key("XF86AudioRewind");
  Key("XF86AudioRewind");
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 4)) << Log();
  EXPECT_TRUE(CentreIs("yellow")) << Centre();

  EXPECT_TRUE(buffered(ended + 1)) << Log();
  Key("XF86AudioRewind");
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 5)) << Log();
  EXPECT_TRUE(Shows([&](const CScreen&) { return Centre() == "blue" || Centre() == "lime"; }, 20s))
      << Centre() << Log();
  Key("XF86AudioForward");
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 6)) << Log();
  EXPECT_EQ(6u, speedChanges()) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The plain letters of a living-room keyboard in full-screen video: "f"
// fast-forwards and "p" plays on at normal speed, "]" and "[" jump between
// the chapters, "r" rewinds, "=" and "-" show the volume, "x" stops.
TEST_F(PlaybackOnDisplayTest, PlainLettersDriveAFullScreenFilm)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string film = ChapterFilm();
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));
  ASSERT_TRUE(CentreIs("red")) << Centre() << Log();

  // While the player buffers it counts as paused and takes no speed key.
  const std::string caching = "CDVDPlayer::SetCaching - caching state ";
  const auto buffered = [&] {
    return testsupport::Eventually([&] {
      const std::string log = Log();
      const size_t last = log.rfind(caching);
      return last != std::string::npos && log.compare(last + caching.size(), 1, "0") == 0;
    });
  };
  // The input manager's line for the key (its key-map name) and its action.
  const auto ran = [&](const std::string& key, const std::string& action) {
    return testsupport::Eventually([&] {
      std::istringstream lines(Log());
      std::string line;
      while (std::getline(lines, line))
      {
        // The log ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
          line.pop_back();
        if (line.find("OnKey: " + key + " (") != std::string::npos &&
            line.find("action is ") != std::string::npos &&
            line.substr(line.rfind("action is ") + 10) == action)
          return true;
      }
      return false;
    });
  };
  ASSERT_TRUE(buffered()) << Log();
  Key("f");
  EXPECT_TRUE(ran("f", "FastForward")) << Log();
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 1)) << Log();
  Key("p");
  EXPECT_TRUE(ran("p", "Play")) << Log();
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 2)) << Log();

  Key("bracketright");
  EXPECT_TRUE(CentreIs("lime")) << Centre() << Log();
  Key("bracketright");
  EXPECT_TRUE(CentreIs("blue")) << Centre() << Log();
  std::this_thread::sleep_for(1s);
  Key("bracketleft");
  EXPECT_TRUE(CentreIs("lime")) << Centre() << Log();

  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(buffered()) << Log();
  Key("r");
  EXPECT_TRUE(ran("r", "Rewind")) << Log();
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 3)) << Log();

  Key("equal");
  EXPECT_TRUE(ran("equals", "VolumeUp")) << Log();
  Key("minus");
  EXPECT_TRUE(ran("minus", "VolumeDown")) << Log();
  EXPECT_TRUE(LogShows("Window Init (DialogVolumeBar.xml)")) << Log();

  Key("x");
  EXPECT_TRUE(ran("x", "Stop")) << Log();
  EXPECT_TRUE(LogShows("Announcement: OnStop")) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A blue film with an SRT track (white text in the subtitle band) and an
// ASS track (a red line at the top left): "l" switches from one to the
// other, "s" hides the subtitles and shows them again.
TEST_F(PlaybackOnDisplayTest, SubtitleKeysSwitchAndHideTheTracks)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  m_root.Write("text.srt", "1\n00:00:00,500 --> 00:01:00,000\nHello subtitle\n\n");
  // A line each second: a track switched to shows the next one.
  std::string ass = "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
                    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Alignment\n"
                    "Style: Default,DejaVu Sans,40,&H000000FF,7\n\n"
                    "[Events]\nFormat: Layer, Start, End, Style, Text\n";
  for (int second = 0; second < 59; ++second)
  {
    char line[96];
    std::snprintf(line, sizeof(line),
                  "Dialogue: 0,0:00:%02d.00,0:00:%02d.00,Default,{\\pos(10,10)}RED\n", second,
                  second + 1);
    ass += line;
  }
  m_root.Write("line.ass", ass);
  const std::string plain = ColourFilm("plain.mkv", {"blue"}, 60);
  const std::string film = m_root.Path("tracks.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"mkvmerge", "-q", "-o", film, plain, m_root.Path("text.srt"),
                                     m_root.Path("line.ass")}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));

  const auto redTopLeft = [](const CScreen& screen) {
    for (double y = 0.0; y < 0.3; y += 2.0 / std::max(screen.height, 1))
      for (double x = 0.0; x < 0.5; x += 2.0 / std::max(screen.width, 1))
        if (ColourOf(screen.At(x, y)) == "red")
          return true;
    return false;
  };
  const auto textInBand = [](const CScreen& screen) {
    return screen.WhiteIn(0.3, 0.9, 0.7, 0.995);
  };
  const auto showsOnly = [&](bool text, bool red) {
    return Shows(
        [&](const CScreen& screen) {
          return textInBand(screen) == text && redTopLeft(screen) == red;
        },
        15s);
  };

  ASSERT_TRUE(showsOnly(true, false)) << Centre() << Log();
  Key("l");
  EXPECT_TRUE(showsOnly(false, true)) << Log();
  Key("s");
  EXPECT_TRUE(showsOnly(false, false)) << Log();
  EXPECT_EQ("blue", Centre());
  Key("s");
  EXPECT_TRUE(showsOnly(false, true)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A film stored in the video library with a resume point halfway: from Home,
// Videos, Movies, Titles, Return on it offers to resume, and resuming shows
// the second half of the film (blue), not its start (red).
TEST_F(PlaybackOnDisplayTest, ALibraryFilmResumesFromHomeWhereItStopped)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string film = ColourFilm("resume.mkv", {"red", "blue"}, 100);
  const fs::path database = UserData() / "Database/ZeVozora100.db";
  ASSERT_TRUE(fs::exists(database));
  const std::string folder = m_root.Path("");
  const std::string sql =
      "BEGIN; INSERT INTO path (idPath, strPath, strContent) VALUES (1, '" + folder +
      "/', 'movies'); INSERT INTO files (idFile, idPath, strFilename) VALUES (1, 1, "
      "'resume.mkv'); INSERT INTO movie (idMovie, idFile, c00, c22, c23) VALUES (1, 1, "
      "'Halfway', '" +
      film +
      "', 1); INSERT INTO bookmark (idFile, timeInSeconds, totalTimeInSeconds, type) VALUES (1, "
      "150.0, 200.0, 1); COMMIT;";
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", database.string(), sql}));

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 20s)) << Log();
  // Movies, then Titles, then the film: each listing loads before the key.
  for (const char* step : {"Return", "Down", "Return", "Down"})
  {
    std::this_thread::sleep_for(700ms);
    Key(step);
  }
  std::this_thread::sleep_for(700ms);
  Key("Return");
  std::this_thread::sleep_for(1s);
  // The first entry of the menu is the resume one.
  Key("Return");
  EXPECT_TRUE(CentreIs("blue")) << Centre() << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// Started from the film's own folder with the name as typed, the program
// finds the subtitles beside the film and keeps the resume point under that
// folder, as it does for the full path.
TEST_F(PlaybackOnDisplayTest, AFilmNamedFromItsFolderFindsItsSubtitlesAndFolder)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  testsupport::WriteFile(UserData() / "advancedsettings.xml",
                         "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                             "</filesinkfolder></audio><video><ignoresecondsatstart>1"
                             "</ignoresecondsatstart></video></advancedsettings>");
  const std::string film = ColourFilm("film.mkv", {"blue"}, 30);
  m_root.Write("film.srt", "1\n00:00:00,500 --> 00:00:29,000\nHello subtitle\n\n");
  const std::string folder = fs::path(film).parent_path().string();

  std::vector<std::string> command = Command({"--debug", "film.mkv"}, m_xvfb.Display());
  command.insert(command.begin() + 1, {"-C", folder});
  CRunning program(command);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  EXPECT_TRUE(
      Shows([](const CScreen& screen) { return screen.WhiteIn(0.3, 0.9, 0.7, 0.995); }, 20s))
      << Centre() << Log();
  EXPECT_EQ("blue", Centre());
  std::this_thread::sleep_for(2s);
  Key("ctrl+x");
  EXPECT_TRUE(LogShows("CApplication::OnPlayBackStopped")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();

  std::string rows;
  testsupport::RunToolForOutput(
      {"sqlite3", (UserData() / "Database/ZeVozora100.db").string(),
       "SELECT strPath || strFilename FROM bookmark JOIN files USING (idFile) JOIN path USING "
       "(idPath) WHERE type = 1"},
      rows, true);
  EXPECT_EQ(folder + "/film.mkv\n", rows) << Log();
}

// ffmpeg's own decode of a file: the left channel, as float.
std::vector<float> DecodedLeft(const std::string& file, unsigned rate)
{
  std::string raw;
  testsupport::RunToolForOutput({"ffmpeg", "-v", "error", "-i", file, "-ac", "2", "-ar",
                                 std::to_string(rate), "-f", "f32le", "-"},
                                raw, true);
  std::vector<float> left(raw.size() / 8);
  for (size_t i = 0; i < left.size(); ++i)
    std::memcpy(&left[i], raw.data() + i * 8, 4);
  return left;
}

// From the first to the last sample that is not silent.
size_t SoundingSpan(const std::vector<float>& samples)
{
  size_t first = 0;
  while (first < samples.size() && std::fabs(samples[first]) <= 1e-3f)
    ++first;
  size_t last = samples.size();
  while (last > first && std::fabs(samples[last - 1]) <= 1e-3f)
    --last;
  return last - first;
}

// Songs whose encoders pad their last frame: what the sink receives is as
// long as ffmpeg's own decode, the padding trimmed as the stream says.
TEST_F(PlaybackProcessTest, APaddedSongSoundsAsLongAsItsDecode)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  struct Case
  {
    const char* name;
    const char* codec;
  };
  const Case cases[] = {{"song.opus", "libopus"}, {"song.mp3", "libmp3lame"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string song = m_root.Path(c.name);
    // A cosine starts and ends loud: its first and last samples are heard.
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "aevalsrc=0.5*cos(2*PI*440*t):s=48000:d=2.01", "-ac", "2",
                                       "-c:a", c.codec, "-y", song}));
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
      fs::remove(entry.path());
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", song}), "", "", true, 60s)) << Log();
    const CRecording recording = LongestRecording();
    ASSERT_GT(recording.rate, 0u) << Log();
    const std::vector<float> decoded = DecodedLeft(song, recording.rate);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(SoundingSpan(decoded), SoundingSpan(recording.left)) << Log();
  }
}

// One ten-second song cut in two, the halves played one after the other:
// the sink receives the whole song, no sample lost or added at the join,
// wherever the cut is, before or after the player's look-ahead.
TEST_F(PlaybackProcessTest, TheHalvesOfASongJoinWithoutAGap)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string song = m_root.Path("song.flac");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "aevalsrc=0.5*cos(2*PI*440*t):s=48000:d=10", "-ac", "2", "-y",
                                     song}));
  for (const int cut : {48000, 206400, 336000})
  {
    SCOPED_TRACE(cut);
    const std::string first = m_root.Path("first.flac");
    const std::string second = m_root.Path("second.flac");
    for (const auto& [half, trim] :
         {std::pair{first, "atrim=end_sample="}, std::pair{second, "atrim=start_sample="}})
      ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-i", song, "-af",
                                         trim + std::to_string(cut), "-y", half}));
    std::vector<float> whole = DecodedLeft(first, 48000);
    const std::vector<float> rest = DecodedLeft(second, 48000);
    ASSERT_EQ(static_cast<size_t>(cut), whole.size());
    whole.insert(whole.end(), rest.begin(), rest.end());
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
      fs::remove(entry.path());

    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", first, second}), "", "", true, 60s))
        << Log();
    const CRecording recording = LongestRecording();
    ASSERT_EQ(48000u, recording.rate) << Log();
    EXPECT_EQ(whole.size(), SoundingSpan(recording.left)) << Log();
    size_t onset = 0;
    while (onset < recording.left.size() && std::fabs(recording.left[onset]) <= 1e-3f)
      ++onset;
    size_t same = 0;
    while (same < whole.size() && onset + same < recording.left.size() &&
           std::fabs(recording.left[onset + same] - whole[same]) < 1e-3f)
      ++same;
    EXPECT_EQ(whole.size(), same) << "the sound differs from sample " << same;
  }
}

// An eight-second film with a stereo FLAC sweep, on a PulseAudio sink: the
// monitor hears all of the film's sound, none of it skipped, although the
// server's idle sink takes a new stream's first samples only at its next
// wake-up and the engine opens the sink again for the film's format.
TEST_F(PlaybackProcessTest, AFilmOnPulseAudioIsHeardWhole)
{
  if (!testsupport::HaveTool("parec"))
    GTEST_SKIP() << "parec is not installed";
  testsupport::CPulseServer server;
  if (!server.IsRunning())
    GTEST_SKIP() << "no private PulseAudio server (tools/install-deps)";
  ASSERT_NO_FATAL_FAILURE(SoundTo("PULSE:pemtar_null"));
  const std::string film = m_root.Path("sweep.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=320x240:rate=25:duration=8",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "aevalsrc=0.5*cos(2*PI*(200+100*t)*t):s=48000:d=8",
                                     "-ac",
                                     "2",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-c:a",
                                     "flac",
                                     "-y",
                                     film}));
  const std::string raw = m_root.Path("monitor.raw");
  {
    testsupport::CPulseRecorder recorder(raw);
    ASSERT_TRUE(recorder.Running());
    ASSERT_EQ(0, testsupport::RunTool(Command({"--debug", "--test", film}), "", "", true, 60s))
        << Log();
    std::this_thread::sleep_for(300ms);
  }
  const std::string log = Log();
  EXPECT_EQ(0u, CountOf(log, "skipping a packets")) << log;
  EXPECT_EQ(0u, CountOf(log, "timeout adding data")) << log;

  const std::string bytes = ReadFile(raw);
  std::vector<float> heard(bytes.size() / 8);
  for (size_t i = 0; i < heard.size(); ++i)
    std::memcpy(&heard[i], bytes.data() + i * 8, 4);
  const std::vector<float> decoded = DecodedLeft(film, 48000);
  const double seconds = static_cast<double>(SoundingSpan(heard)) / 48000;
  std::printf("the monitor heard %.3f s of the film's %.3f s\n", seconds,
              static_cast<double>(decoded.size()) / 48000);
  EXPECT_NEAR(seconds, static_cast<double>(decoded.size()) / 48000, 0.1) << log;
}

} // namespace
