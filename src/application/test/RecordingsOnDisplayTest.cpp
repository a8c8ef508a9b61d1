// Recordings of the shipped File TV back-end in the built program: a key
// of a test key map opens the Videos window on pvr://recordings/, the
// recording plays from there, and stopping it keeps the resume point both
// in the back-end's sidecar and in the video library; played again it
// offers to resume there, and watched to the end it counts a play at the
// back-end; in full-screen live TV the record key starts an instant
// recording and again stops it. A timer's states show as notifications.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

class RecordingsOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override { SetUpFileTv({"sqlite3", "ffmpeg"}); }

  // File TV enabled on the test's folder, with live TV on.
  void EnableLiveTv()
  {
    ASSERT_NO_FATAL_FAILURE(SoundToFile("recording.wav"));
    // Eight seconds in is a place to resume.
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                               "</filesinkfolder></audio><video><ignoresecondsatstart>0"
                               "</ignoresecondsatstart></video></advancedsettings>");
    ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  }

  // The program launched on a test key map whose F5 opens the recordings
  // in Videos, and the recording, after the parent entry if shown, chosen.
  void ChooseTheRecording(std::optional<CRunning>& program)
  {
    testsupport::WriteFile(UserData() / "keymaps/recordings.xml",
                           "<keymap><global><keyboard><f5>ActivateWindow(Videos,pvr://recordings/)"
                           "</f5></keyboard></global></keymap>");
    ASSERT_NO_FATAL_FAILURE(Launch(program));
    Key("F5");
    ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 30s)) << Log();
    std::this_thread::sleep_for(2s);
    Key("Down");
    Key("Return");
  }

  // MPEG-2 video and MP2 sound in MPEG-TS.
  void Video(const std::string& file, int seconds)
  {
    ASSERT_EQ(0, MpegTsVideo(m_root.Path(file), seconds));
  }

  std::string Query(const std::string& sql)
  {
    std::string out;
    testsupport::RunToolForOutput(
        {"sqlite3", (UserData() / "Database/ZeVozora100.db").string(), sql}, out, true);
    return out;
  }
};

TEST_F(RecordingsOnDisplayTest, ARecordingListsPlaysAndKeepsWhereItStopped)
{
  ASSERT_NO_FATAL_FAILURE(WriteNewsRecording(m_root, 60, 0));
  ASSERT_NO_FATAL_FAILURE(EnableLiveTv());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(ChooseTheRecording(program));
  ASSERT_TRUE(LogShows("playback has started on recording", 1, 30s)) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 30s)) << Log();
  std::this_thread::sleep_for(8s);
  Key("x");
  const fs::path sidecar = m_root / "tv/recordings/news.xml";
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return ReadFile(sidecar).find("<lastposition>0<") == std::string::npos; }, 20s))
      << ReadFile(sidecar) << Log();
  Key("ctrl+q");
  ASSERT_EQ(0, program->Wait(90s)) << Log();

  // Where it stopped (eight seconds after the picture came, less the
  // player's start), as the back-end and the library keep it.
  const std::string text = ReadFile(sidecar);
  const size_t at = text.find("<lastposition>") + 14;
  const int position = std::stoi(text.substr(at));
  EXPECT_GE(position, 4) << text;
  EXPECT_LE(position, 12) << text;
  const std::string stored = Query("SELECT CAST(timeInSeconds AS INTEGER) FROM bookmark "
                                   "WHERE type=1");
  ASSERT_FALSE(stored.empty()) << "no resume bookmark";
  EXPECT_NEAR(position, std::stoi(stored), 1);
}

TEST_F(RecordingsOnDisplayTest, ASecondPlayResumesAndWatchingToTheEndCountsAPlay)
{
  // Stopped eight seconds in the time before.
  ASSERT_NO_FATAL_FAILURE(WriteNewsRecording(m_root, 20, 8));
  ASSERT_NO_FATAL_FAILURE(EnableLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(ChooseTheRecording(program));
  // Resume from where it stopped, the first choice.
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 1, 30s)) << Log();
  std::this_thread::sleep_for(1s);
  const fs::path shots = "/tmp/shots-recordings";
  fs::create_directories(shots);
  Capture(m_xvfb.Display(), shots / "resume-choice.png");
  Key("Return");
  ASSERT_TRUE(LogShows("playback has started on recording", 1, 30s)) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 30s)) << Log();
  const auto seconds = [&] {
    const std::string time = Label("Player.Time");
    const size_t colon = time.rfind(':');
    return colon == std::string::npos
               ? -1
               : std::stoi(time.substr(0, colon)) * 60 + std::stoi(time.substr(colon + 1));
  };
  ASSERT_TRUE(testsupport::Eventually([&] { return seconds() >= 8; }, 20s))
      << Label("Player.Time") << Log();
  EXPECT_LE(seconds(), 12) << Label("Player.Time");
  // The test picture's own clock shows the time it resumed at.
  Capture(m_xvfb.Display(), shots / "resumed.png");

  // The rest plays to the end: the back-end counts a play.
  const fs::path sidecar = m_root / "tv/recordings/news.xml";
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return ReadFile(sidecar).find("<playcount>1<") != std::string::npos; }, 60s))
      << ReadFile(sidecar) << Log();
  Key("ctrl+q");
  ASSERT_EQ(0, program->Wait(90s)) << Log();
}

// A timer the back-end starts and completes while the program runs: each
// state it reaches shows as a notification ("pvrrecord.timernotifications"
// is on as shipped), and the recording is there at its end.
TEST_F(RecordingsOnDisplayTest, ATimersStatesShowAsNotifications)
{
  fs::create_directories(m_root / "tv");
  ASSERT_NO_FATAL_FAILURE(Video("tv/c1.ts", 120));
  m_root.Write("tv/lineup.xml",
               "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\" file=\"c1.ts\"/>"
               "</lineup>");
  ASSERT_NO_FATAL_FAILURE(EnableLiveTv());
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  const std::string toast = "------ Window Init (DialogKaiToast.xml) ------";
  EXPECT_FALSE(LogShows(toast, 1, 1s));

  // The timer as the back-end keeps it, from now for eight seconds.
  const time_t now = std::time(nullptr);
  const fs::path timers = UserData() / "addon_data/pvr.pemtar.filetv/timers.txt";
  testsupport::WriteFile(timers.string() + ".tmp", "1 " + std::to_string(FileTvChannelUid("c1")) +
                                                       " " + std::to_string(now + 2) + " " +
                                                       std::to_string(now + 10) +
                                                       " 1 1 Morning Quiz\n");
  fs::rename(timers.string() + ".tmp", timers);
  ASSERT_TRUE(LogShows(toast, 1, 30s)) << Log();
  fs::create_directories("/tmp/shots-recordings");
  std::this_thread::sleep_for(500ms);
  Capture(m_xvfb.Display(), "/tmp/shots-recordings/timer-toast.png");
  EXPECT_TRUE(LogShows("PVR::CPVRTimers::UpdateEntries - added timer 1 on client", 1, 5s));
  // Completed: the back-end's file says so, and the program tells again.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return ReadFile(timers).find(" 1 3 Morning Quiz") != std::string::npos; }, 40s))
      << ReadFile(timers) << Log();
  EXPECT_TRUE(LogShows("PVR::CPVRTimers::UpdateEntries - updated timer 1 on client", 1, 20s))
      << Log();
  // The first has left by then (five seconds), so the second opens again.
  EXPECT_TRUE(LogShows(toast, 2, 30s)) << Log();
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), "/tmp/shots-recordings/timer-completed.png");
  Key("ctrl+q");
  ASSERT_EQ(0, program->Wait(90s)) << Log();
}

TEST_F(RecordingsOnDisplayTest, TheRecordKeyStartsAndStopsAnInstantRecording)
{
  fs::create_directories(m_root / "tv");
  ASSERT_NO_FATAL_FAILURE(Video("tv/c1.ts", 120));
  m_root.Write("tv/lineup.xml",
               "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\" file=\"c1.ts\"/>"
               "</lineup>");
  ASSERT_NO_FATAL_FAILURE(EnableLiveTv());
  testsupport::WriteFile(UserData() / "keymaps/record.xml",
                         "<keymap><FullscreenVideo><keyboard><f6>Record</f6></keyboard>"
                         "</FullscreenVideo></keymap>");

  CRunning program(Command({"--debug", FileTvChannelPath("c1")}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 90s)) << Log();
  ASSERT_TRUE(FindWindow());
  std::this_thread::sleep_for(3s);
  const auto recorded = [&]() -> fs::path {
    if (fs::exists(m_root / "tv/recordings"))
      for (const auto& entry : fs::directory_iterator(m_root / "tv/recordings"))
        if (entry.path().extension() == ".ts")
          return entry.path();
    return {};
  };
  Key("F6");
  ASSERT_TRUE(testsupport::Eventually([&] { return !recorded().empty(); }, 20s)) << Log();
  std::this_thread::sleep_for(4s);
  Key("F6");
  // The timer goes, the copy ends with its sidecar, and the file stays.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return fs::exists(fs::path(recorded()).replace_extension(".xml")); }, 20s))
      << Log();
  const auto size = fs::file_size(recorded());
  EXPECT_GT(size, 0u);
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(size, fs::file_size(recorded()));
  EXPECT_NE(std::string::npos, ReadFile(recorded().replace_extension(".xml")).find("Channel 1"));
  // Through the program's timers: one added by the key, gone by the second.
  EXPECT_TRUE(LogShows("action is Record", 2, 5s)) << Log();
  EXPECT_TRUE(LogShows("PVR::CPVRTimers::UpdateEntries - added timer 1 on client", 1, 5s));
  EXPECT_TRUE(LogShows("PVR::CPVRTimers::UpdateEntries - deleted timer 1 on client", 1, 5s));
  Key("ctrl+q");
  ASSERT_EQ(0, program.Wait(90s)) << Log();
}

} // namespace
