// A service add-on's script follows and steers real playback in the built
// program: its player and monitor subclasses hear the events the keys
// cause, on the script's own thread, and its player answers as ffprobe
// reads the same files.

#include "application/test/PlaybackOnDisplay.h"
#include "core/JsonParser.h"
#include "core/LanguageCodes.h"
#include "core/Variant.h"
#include "testsupport/AddonFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace playbacktest;

namespace
{

// The script writes its JSON to a `.part` file and renames it into place. A file read here is thus
// whole, even while the script keeps replacing it, and the test can poll one for a key that is
// still to come.
CVariant ParseFile(const std::string& path)
{
  const std::string text = ReadFile(path);
  return CJsonParser::Parse(text.data(), text.size());
}

// The script: every event is noted with the thread it ran on and when; the
// steps are driven by the files the test writes.
constexpr const char* Service = R"(import json, os, threading, time, vrin, vringui
main = threading.get_ident()
events = []
results = {}
def save(path, value):
    json.dump(value, open(path + '.part', 'w'))
    os.rename(path + '.part', path)
def note(name, *args):
    events.append([name, list(args), threading.get_ident() == main, time.time()])
    save(EVENTS, events)
def seen(name):
    return any(e[0] == name for e in events)
def err(call):
    try:
        return 'value %r' % (call(),)
    except Exception as e:
        return '%s: %s' % (type(e).__name__, e)

class P(vrin.Player):
    stopOnStart = False
    def onPlayBackStarted(self):
        note('started')
        if self.stopOnStart:
            # The tag is the info manager's once it has loaded it.
            for i in range(100):
                if vrin.getInfoLabel('MusicPlayer.Album'):
                    break
                vrin.sleep(50)
            tag = self.getMusicInfoTag()
            results['music'] = [tag.getTitle(), tag.getArtist(), tag.getAlbum(), tag.getTrack(),
                                tag.getDisc(), tag.getReleaseDate()]
            results['musicTitle'] = vrin.getInfoLabel('MusicPlayer.Title')
            # A message sent and waited for, from inside a handler.
            vrin.Player().stop()
    def onPlayBackEnded(self): note('ended')
    def onPlayBackStopped(self): note('stopped')
    def onPlayBackPaused(self): note('paused')
    def onPlayBackResumed(self): note('resumed')
    def onQueueNextItem(self): note('queue')
    def onPlayBackSpeedChanged(self, speed): note('speed', speed)
    def onPlayBackSeek(self, t, offset): note('seek', t, offset)
    def onPlayBackSeekChapter(self, chapter): note('chapter', chapter)

class M(vrin.Monitor):
    def onSettingsChanged(self): note('settings')
    def onScreensaverActivated(self): note('screensaver')
    def onScreensaverDeactivated(self): note('screensaverOff')
    def onDPMSActivated(self): note('dpms')
    def onDPMSDeactivated(self): note('dpmsOff')
    def onScanStarted(self, library): note('scanStarted', library)
    def onScanFinished(self, library): note('scanFinished', library)
    def onDatabaseScanStarted(self, database): note('databaseScanStarted', database)
    def onDatabaseUpdated(self, database): note('databaseUpdated', database)
    def onCleanStarted(self, library): note('cleanStarted', library)
    def onCleanFinished(self, library): note('cleanFinished', library)
    def onAbortRequested(self): note('abort')
    def onNotification(self, sender, method, data): pass

p, m = P(), M()
def wait_for(test, limit=30):
    end = time.time() + limit
    while not test() and time.time() < end:
        if m.waitForAbort(0.1):
            return False
    return test()

item = vringui.ListItem('A Labelled Film')
p.play(CLIP, item)
wait_for(lambda: seen('started') and p.isPlaying() and p.getTotalTime() > 0)
results['playing'] = [p.isPlaying(), p.isPlayingVideo(), p.isPlayingAudio()]
results['file'] = p.getPlayingFile()
# The info manager takes the new item on the GUI thread, a moment later.
wait_for(lambda: vrin.getInfoLabel('Player.Title') == 'A Labelled Film', 5)
results['title'] = vrin.getInfoLabel('Player.Title')
results['total'] = p.getTotalTime()
results['audio'] = p.getAvailableAudioStreams()
results['subtitles'] = p.getAvailableSubtitleStreams()
results['music'] = err(p.getMusicInfoTag)
results['rds'] = err(p.getRadioRDSInfoTag)
p.setAudioStream(-1)
p.setAudioStream(2)
time.sleep(0.3)
results['languageUnchanged'] = vrin.getInfoLabel('VideoPlayer.AudioLanguage')
p.setAudioStream(1)
wait_for(lambda: vrin.getInfoLabel('VideoPlayer.AudioLanguage') == 'deu', 5)
results['language'] = vrin.getInfoLabel('VideoPlayer.AudioLanguage')
p.setSubtitles(SRT)
wait_for(lambda: len(p.getAvailableSubtitleStreams()) > len(results['subtitles']), 5)
results['subtitlesAfter'] = p.getAvailableSubtitleStreams()
# Sought while paused, the clock stands where the seek landed.
p.pause()
wait_for(lambda: seen('paused'), 5)
p.seekTime(5.0)
wait_for(lambda: seen('seek'), 5)
time.sleep(0.5)
results['timeAfterSeek'] = p.getTime()
# Most of the clip is left for the keys.
p.seekTime(0.5)
p.pause()
wait_for(lambda: seen('resumed'), 5)
note('keys')
save(RESULTS, results)
open(KEYS, 'w').close()
wait_for(lambda: seen('stopped'), 60)

song = P()
song.stopOnStart = True
song.play(SONG)
wait_for(lambda: 'musicTitle' in results and not p.isPlaying(), 30)
results['afterSong'] = p.isPlaying()
save(RESULTS, results)
while not m.waitForAbort(0.1):
    pass
)";

// The service runs in two phases with the keys between them. First it plays the clip, steers it by
// itself, saves its results and writes the KEYS file. The test then presses pause, play, seek and
// stop, and the stop lets the script go on to the song, whose start handler reads the tags and
// stops playback from inside. The results are saved a second time after that, and the script idles
// until the program quits. What it noted is then compared with ffprobe's answers and with the
// times at which the player's log lines were seen.
TEST_F(PlaybackOnDisplayTest, AServiceScriptFollowsAndSteersPlayback)
{
  for (const char* tool : {"ffprobe", "xdotool"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  // The first subtitle goes into the clip as a stream. The second stays a file of its own, for
  // setSubtitles() to add during playback.
  m_root.Write("cue.srt", "1\n00:00:01,000 --> 00:00:03,000\nFirst\n\n");
  m_root.Write("extra.srt", "1\n00:00:02,000 --> 00:00:04,000\nExtra\n\n");
  const std::string clip = m_root.Path("clip.mp4");
  // The -map options keep both audio tracks; without them ffmpeg would choose one stream of each
  // kind. At 25 frames a second, -g 5 puts a keyframe every 0.2 seconds, so a seek can land close
  // to the time asked for.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=320x240:rate=25:duration=10",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:sample_rate=48000:duration=10",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=880:sample_rate=48000:duration=10",
                                     "-i",
                                     m_root.Path("cue.srt"),
                                     "-map",
                                     "0",
                                     "-map",
                                     "1",
                                     "-map",
                                     "2",
                                     "-map",
                                     "3",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-g",
                                     "5",
                                     "-c:a",
                                     "aac",
                                     "-c:s",
                                     "mov_text",
                                     "-metadata:s:a:0",
                                     "language=eng",
                                     "-metadata:s:a:1",
                                     "language=deu",
                                     "-y",
                                     clip},
                                    "", "", false, 60s));
  const std::string song = m_root.Path("song.flac");
  // No date is tagged, and the empty release date expected later depends on that.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=660:sample_rate=44100:duration=5", "-metadata",
                                     "title=Tagged Tune", "-metadata", "artist=The Testers",
                                     "-metadata", "album=Fixtures", "-metadata", "track=5",
                                     "-metadata", "disc=2", "-y", song},
                                    "", "", false, 60s));
  // The length is asked of the finished file, as encoding can make it slightly different from the
  // 10 seconds requested.
  std::string duration;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-show_entries",
                                              "format=duration", "-of", "csv=p=0", clip},
                                             duration));
  std::string songTags;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-show_entries",
                                              "format_tags=title,artist,album,track,disc", "-of",
                                              "json", song},
                                             songTags));
  // The parsed document keeps a name of its own because `tags` refers to a part inside it.
  const CVariant probed = CJsonParser::Parse(songTags.data(), songTags.size());
  const CVariant& tags = probed["format"]["tags"];

  // The add-ons directory lies next to the user data directory, and the folder is named after the
  // add-on's id.
  const fs::path addon = UserData().parent_path() / "addons" / "service.follow";
  const std::string results = m_root.Path("results.json");
  const std::string events = m_root.Path("events.json");
  const std::string keys = m_root.Path("keys");
  // The vrin.service extension is what gets the script started by the program, without the test
  // opening anything.
  testsupport::WriteAddonFile(
      addon / "addon.xml",
      "<addon id=\"service.follow\" version=\"1.0.0\" name=\"Follow\"><extension "
      "point=\"vrin.service\" library=\"service.py\"/>" +
          testsupport::MetadataExtension() + "</addon>");
  // The paths are put before the script as globals, which its functions and steps then use. Both
  // files have to be in place before the program starts and looks for add-ons.
  testsupport::WriteAddonFile(addon / "service.py", "CLIP = r'" + clip + "'\nSONG = r'" + song +
                                                        "'\nSRT = r'" + m_root.Path("extra.srt") +
                                                        "'\nRESULTS = r'" + results +
                                                        "'\nEVENTS = r'" + events + "'\nKEYS = r'" +
                                                        keys + "'\n" + Service);

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(FindWindow());
  // The script saves its results before it creates this file, so from here on they can be read.
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(keys); }, 90s)) << Log();
  // The keys mean different things in different windows. They are held back until the fullscreen
  // video window is open to take them.
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 10s)) << Log();
  // This copy has to be taken before the stop key. The script reuses the entry `music`: now it
  // holds the error raised while a video plays, and later the song's handler replaces it with the
  // list of tags.
  const CVariant before = ParseFile(results);

  // Each key, then the moment its player log line was seen.
  using WallClock = std::chrono::system_clock;
  // The times are seconds since the epoch, the same scale as Python's time.time(), so they can be
  // set against the times in the script's events. The order is that of the key presses.
  std::vector<std::pair<std::string, double>> seenAt;
  // The lines are counted before the key is sent because the script's own pause, play and seeks
  // can have logged the same ones. Waiting for one more than before ties the line to this key.
  const auto press = [&](const std::string& name, const std::string& line) {
    const size_t before = CountOf(Log(), line);
    Key(name);
    EXPECT_TRUE(LogShows(line, before + 1)) << Log();
    seenAt.emplace_back(line,
                        std::chrono::duration<double>(WallClock::now().time_since_epoch()).count());
  };
  press("space", "Announcement: OnPause");
  press("space", "Announcement: OnPlay");
  press("Right", "Announcement: OnSeek");
  // The stop comes last: it ends the script's wait for `stopped`, and the script starts the song.
  press("x", "Announcement: OnStop");
  // The file is there already from the first save, so the wait is for an entry that only the
  // second save contains.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        const CVariant done = ParseFile(results);
        return done.isMember("afterSong");
      },
      60s))
      << Log();
  // The script calls its handlers while it waits, so events still pending after the last save get
  // a moment to be noted before the program is asked to quit.
  std::this_thread::sleep_for(300ms);
  // Quitting raises the abort request that ends the script's last loop. A script that ignored it
  // would show here as a program that does not end properly.
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();

  const CVariant out = ParseFile(results);
  EXPECT_EQ(1, out["playing"][0].asInteger());
  EXPECT_EQ(1, out["playing"][1].asInteger());
  EXPECT_EQ(clip, out["file"].asString());
  EXPECT_EQ("A Labelled Film", out["title"].asString()) << "the list item's label plays along";
  // ffprobe's output ends with a line break, at which atof stops reading.
  EXPECT_NEAR(std::atof(duration.c_str()), out["total"].asDouble(), 0.1);
  ASSERT_EQ(2u, out["audio"].size());
  // The player names a language by its ISO 639-2 code, the bibliographic
  // one where there are two (ffprobe gives the terminological "deu").
  const auto sameLanguage = [](const std::string& probe, const std::string& shown) {
    return CLanguageCodes::GetInstance().CompareLanguageCodes(probe, shown);
  };
  std::string languages;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-select_streams", "a",
                                              "-show_entries", "stream_tags=language", "-of",
                                              "csv=p=0", clip},
                                             languages));
  // ffprobe prints one code per line. With `eng` and `deu` the line break is at position 3, so the
  // first code is characters 0 to 2, and the second is the three from position 4, without the line
  // break behind it.
  const std::string english = languages.substr(0, languages.find('\n'));
  const std::string german = languages.substr(languages.find('\n') + 1, 3);
  EXPECT_TRUE(sameLanguage(english, out["audio"][0].asString())) << out["audio"][0].asString();
  EXPECT_TRUE(sameLanguage(german, out["audio"][1].asString())) << out["audio"][1].asString();
  // The clip has two audio streams, 0 and 1. The script asked for -1 and for 2, the nearest
  // numbers outside, and read the language before it chose stream 1.
  EXPECT_TRUE(sameLanguage(english, out["languageUnchanged"].asString()))
      << "-1 and the count select nothing";
  EXPECT_TRUE(sameLanguage(german, out["language"].asString())) << out["language"].asString();
  EXPECT_EQ(out["subtitles"].size() + 1, out["subtitlesAfter"].size());
  // Taken from the early copy, as the later results have the song's tags in this place.
  EXPECT_EQ("RuntimeError: VRIN is not playing any music file", before["music"].asString());
  EXPECT_EQ("RuntimeError: VRIN is not playing any music file with RDS", before["rds"].asString());
  // The script seeks while paused, so the clock stands still and does not run on past 5.0 before
  // it is read.
  EXPECT_NEAR(5.0, out["timeAfterSeek"].asDouble(), 0.5);
  const CVariant& music = out["music"];
  // An array here means that the song's start handler has run; otherwise the entry would still be
  // the error text, and the indexes below would say nothing.
  ASSERT_TRUE(music.isArray()) << ReadFile(results) << Log();
  EXPECT_EQ(tags["title"].asString(), music[0].asString()) << ReadFile(results) << Log();
  EXPECT_EQ(tags["artist"].asString(), music[1].asString());
  EXPECT_EQ(tags["album"].asString(), music[2].asString());
  // The numbers are those given to ffmpeg as track and disc. ffprobe reports tags as text, so they
  // are compared with plain integers.
  EXPECT_EQ(5, music[3].asInteger());
  EXPECT_EQ(2, music[4].asInteger());
  EXPECT_EQ("", music[5].asString()) << "no year";
  // The handler calls stop() and waits for it while it is itself being called by the player. Had
  // the two waited for each other, this entry would not have been written.
  EXPECT_EQ(0, out["afterSong"].asInteger()) << "stopped from inside its own handler";

  // The key-driven events in order, each on the script's own thread and
  // soon after the player logged it.
  const CVariant noted = ParseFile(events);
  std::vector<std::string> names;
  for (unsigned i = 0; i < noted.size(); ++i)
  {
    names.push_back(noted[i][0].asString());
    EXPECT_TRUE(noted[i][2].asBoolean()) << names.back() << " ran on another thread";
  }
  // The script's own pause and seeks come first.
  const auto from = std::find(std::find(names.begin(), names.end(), "keys"), names.end(), "paused");
  ASSERT_NE(names.end(), from) << testing::PrintToString(names);
  // The range is cut behind the first `stopped`, because the song adds a start and a stop of its
  // own afterwards.
  const std::vector<std::string> keyed(from, std::find(from, names.end(), "stopped") + 1);
  EXPECT_EQ((std::vector<std::string>{"paused", "resumed", "seek", "stopped"}), keyed)
      << testing::PrintToString(names);
  const unsigned first = static_cast<unsigned>(from - names.begin());
  // Event and key press are matched by position. The loop also ends with the shorter list, so a
  // missing event that was reported above does not lead to reading past the end.
  for (unsigned i = 0; i < keyed.size() && i < seenAt.size(); ++i)
    EXPECT_LT(std::abs(noted[first + i][3].asDouble() - seenAt[i].second), 0.3)
        << keyed[i] << " against " << seenAt[i].first;
  // The seek is the third of the four events, hence first + 2. Element 1 of an event holds the
  // handler's arguments, here the time and the offset.
  const CVariant& seek = noted[first + 2][1];
  EXPECT_GT(seek[0].asInteger(), 0) << "the time sought to";
  EXPECT_NE(0, seek[1].asInteger()) << "the offset";
  // The log is searched after the program has ended, so this covers the handlers and the shutdown
  // too.
  EXPECT_EQ(std::string::npos, Log().find("EXCEPTION Thrown")) << Log();
}

} // namespace
