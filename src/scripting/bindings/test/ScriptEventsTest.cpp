// The player, monitor and info tag types in real scripts: each test runs a
// script of an add-on through the invocation manager, raises the program's
// events from a thread of its own while the script waits, and reads back
// what the script wrote.

#include "commands/AnnouncementManager.h"
#include "core/Context.h"
#include "core/JsonParser.h"
#include "core/LocalizedStringServices.h"
#include "core/ServiceStore.h"
#include "core/Variant.h"
#include "filesystem/protocols/AddonServices.h"
#include "music/MusicWiring.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingsWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoWiring.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace
{
using testsupport::CLogCapture;
using testsupport::CTempFolder;
using Clock = std::chrono::steady_clock;

// The time the engine sees through SetClock, which moves when TearDown adds to it. It is one value
// for the whole process, so each test carries on from where the one before left it, and it is
// atomic because the engine may ask for the time from a thread other than the test's.
std::atomic<unsigned> fakeNow{9000000};

// What every script starts with: `out`, written at the end by done(); a
// file the test waits for, written by ready(); the script thread's id.
constexpr const char* Prologue = R"(import json, os, threading, time, vrin, vringui
out = {}
events = []
main_thread = threading.get_ident()
def note(name, *args):
    events.append([name, list(args), threading.get_ident() == main_thread])
def done():
    out['events'] = events
    json.dump(out, open(RESULT + '.part', 'w'))
    os.rename(RESULT + '.part', RESULT)
def ready():
    open(READY, 'w').write('1')
)";

// Runs a script file in three steps. Start writes and launches it and returns once the script has
// called ready(), the test then raises its events, and Result waits for the end and hands back the
// JSON that done() wrote. The tests talk to the script through files, so a test touches no Python
// object itself.
class ScriptEventsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    // The static initialiser runs the wiring once per process, in the first test's SetUp; later
    // tests find `wired` already set. The context is static too, so it outlives the fixtures that
    // use the services hung on it.
    static const bool wired = [] {
      static VRIN::Context context;
      testsupport::WireVfs();
      // Items make their tags through these.
      WireVideo();
      WireMusic();
      WireBindings();
      return true;
    }();
    ASSERT_TRUE(wired);
    CAdvancedSettings::GetInstance().Initialize();
    // The lambda captures nothing and reads the global, so the clock stays valid after this
    // fixture is gone.
    VNPython::Get().SetClock([] { return fakeNow.load(); });
    m_manager.AddLanguageHandler(&VNPython::Get(), ".PY");
    // An earlier test's shutdown took the engine off the bus, as the
    // program's end does.
    auto& bus = ANNOUNCEMENT::CAnnouncementManager::GetInstance();
    // Removing before adding leaves one registration whatever state the last test left behind. A
    // second one could deliver an announcement twice and upset the exact list of events a test
    // compares.
    bus.RemoveAnnouncer(&VNPython::Get());
    bus.AddAnnouncer(&VNPython::Get());
  }
  void TearDown() override
  {
    // The scripts are shut down first, then the time jumps, then housekeeping runs and sees the
    // jump. After the first test the clock reads 9010001, so work that depends on elapsed time
    // comes due without a real wait.
    m_manager.ShutdownAll();
    fakeNow += 10001;
    VNPython::Get().DoHousekeeping();
  }

  // Starts the script as the add-on's and waits for its ready().
  int Start(const std::string& name, const std::string& body, const std::string& addonId)
  {
    // Result() reads this path later, so a fixture follows one script at a time: a second Start
    // would replace the path of the first.
    m_result = m_folder.Folder() + name + ".json";
    const std::string script = m_folder.Folder() + name + ".py";
    const std::string readyFile = m_folder.Folder() + name + ".ready";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the manager is asked to run it. RESULT and READY come ahead of the prologue because
    // done() and ready() use them, and the raw strings keep backslashes in a path as they are.
    std::ofstream(script) << "RESULT = r'" << m_result << "'\nREADY = r'" << readyFile << "'\n"
                          << Prologue << body << "\n";
    // The id given here is what OnAddonSettingsSaved is compared with in the events test; the name
    // merely repeats it.
    auto addon = std::make_shared<AddonRecord>();
    addon->id = addonId;
    addon->name = addonId;
    auto invoker = m_manager.InvokerFor(script);
    // EXPECT and not ASSERT: gtest's fatal checks return without a value, which a function
    // returning int does not allow. The code below therefore runs on after a failure.
    EXPECT_TRUE(invoker);
    const int id = m_manager.ExecuteAsync(script, invoker, addon, {});
    EXPECT_GE(id, 0);
    // Objects a script makes before ready() exist once this returns, so events raised afterwards
    // find them. The wait ends after 30 seconds at the latest, and the failure prints the captured
    // log, where a Python error at start-up would show.
    EXPECT_TRUE(testsupport::Eventually([&] { return std::filesystem::exists(readyFile); },
                                        std::chrono::seconds(30)))
        << m_log.Text();
    return id;
  }

  // Waits for the result file and then for the script to finish, and parses what was written.
  // done() writes to a .part file and renames it, so the file's appearance means that its JSON is
  // complete and no half-written text is parsed.
  CVariant Result(int id)
  {
    EXPECT_TRUE(testsupport::Eventually([&] { return std::filesystem::exists(m_result); },
                                        std::chrono::seconds(30)))
        << m_log.Text();
    EXPECT_TRUE(testsupport::Eventually([&] { return !m_manager.IsRunning(id); },
                                        std::chrono::seconds(30)));
    m_manager.ProcessFrame();
    // If the file never came, the stream yields nothing and the parser gets zero bytes; the wait
    // above has already recorded the failure by then.
    std::ifstream in(m_result);
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    return CJsonParser::Parse(json.data(), json.size());
  }

  // Takes the first element of each entry that note() appended. An entry is [name, arguments, ran
  // on the main thread], so ["seek", [5000, 1200], true] gives "seek".
  std::vector<std::string> Names(const CVariant& events)
  {
    std::vector<std::string> names;
    for (unsigned i = 0; i < events.size(); ++i)
      names.push_back(events[i][0].asString());
    return names;
  }

  // Members are destroyed in reverse order: the manager goes before the folder that holds its
  // scripts, and the log capture goes last, so messages from the teardown of the others still land
  // in it.
  CLogCapture m_log;
  CTempFolder m_folder{"pemtar-script-events"};
  CScriptInvocationManager m_manager;
  std::string m_result;
};

// Without playback: the answers and refusals of an idle player, the
// monitor's waits and argument rules, the info tags' empty values.
TEST_F(ScriptEventsTest, IdleObjectsAnswerAsTheScriptsExpect)
{
  // err() folds a result or an exception into one string, so a single table can check both. The
  // result sits in a one-element tuple, which keeps %r correct for values that are tuples
  // themselves. No event is needed here, so ready() is called at once.
  const int id = Start("idle", R"(
ready()
def err(call):
    try:
        return 'value %r' % (call(),)
    except Exception as e:
        return '%s: %s' % (type(e).__name__, e)
p = vrin.Player()
for name, call in [('getTime', p.getTime), ('getTotalTime', p.getTotalTime),
                   ('seekTime', lambda: p.seekTime(5.0)), ('getPlayingFile', p.getPlayingFile),
                   ('getVideoInfoTag', p.getVideoInfoTag), ('getMusicInfoTag', p.getMusicInfoTag),
                   ('getRadioRDSInfoTag', p.getRadioRDSInfoTag), ('play5', lambda: p.play(5)),
                   ('isPlaying', p.isPlaying), ('audio', p.getAvailableAudioStreams),
                   ('setAudioStream', lambda: p.setAudioStream(-1)), ('getSubtitles', p.getSubtitles),
                   ('Player7', lambda: type(vrin.Player(7)).__name__)]:
    out[name] = err(call)
out['isPlayingType'] = type(p.isPlaying()).__name__
m = vrin.Monitor()
out['abortRequested'] = err(m.abortRequested)
for timeout in (0.5, 0.0001):
    start = time.monotonic()
    out['wait %s' % timeout] = m.waitForAbort(timeout)
    out['waited %s' % timeout] = (time.monotonic() - start) * 1000
out['onSettingsChanged'] = err(m.onSettingsChanged)
out['onNotification2'] = err(lambda: m.onNotification('a', 'b'))
out['onNotification3'] = err(lambda: m.onNotification('a', 'b', 'c'))
music, video, rds = vrin.InfoTagMusic(), vrin.InfoTagVideo(), vrin.InfoTagRadioRDS()
out['empty'] = [music.getTitle(), music.getTrack(), video.getRating(), type(video.getRating()).__name__,
                rds.getInfoNews(), rds.getAlbumTrackNumber(), music.getTitle(1, 'ignored', x=2)]
done()
)",
                       "script.idle");
  const CVariant out = Result(id);
  // The repr tells types apart as well as values: "value 0" for isPlaying means an integer, since
  // a Python bool would print "value False". The refusals are compared in full because scripts see
  // these exact texts.
  const std::pair<const char*, const char*> answers[] = {
      {"getTime", "RuntimeError: VRIN is not playing any media file"},
      {"getTotalTime", "RuntimeError: VRIN is not playing any media file"},
      {"seekTime", "RuntimeError: VRIN is not playing any media file"},
      {"getPlayingFile", "RuntimeError: VRIN is not playing any file"},
      {"getVideoInfoTag", "RuntimeError: VRIN is not playing any videofile"},
      {"getMusicInfoTag", "RuntimeError: VRIN is not playing any music file"},
      {"getRadioRDSInfoTag", "RuntimeError: VRIN is not playing any music file with RDS"},
      {"play5",
       "TypeError: Failed to convert to input type to either a std::string or a p.PlayList"},
      {"isPlaying", "value 0"},
      {"audio", "value []"},
      {"setAudioStream", "value None"},
      {"getSubtitles", "value ''"},
      {"Player7", "value 'Player'"},
      {"abortRequested", "value 0"},
      {"onSettingsChanged", "value None"},
      {"onNotification3", "value None"},
  };
  for (const auto& [name, answer] : answers)
    EXPECT_EQ(answer, out[name].asString()) << name;
  EXPECT_EQ("int", out["isPlayingType"].asString());
  // Two arguments where the callback takes three have to be refused. The search is for the
  // exception's type alone, so the wording after it is free to change.
  EXPECT_NE(std::string::npos, out["onNotification2"].asString().find("TypeError"));
  // Zero is the answer of a wait that ran out with no abort.
  EXPECT_EQ(0, out["wait 0.5"].asInteger());
  // The lower bound leaves 5 ms for differences between clocks. The second wait asks for 0.0001 s,
  // a tenth of a millisecond, and still has to take at least 0.9 ms: a tiny timeout is held to
  // about one millisecond and does not return at once, which would turn a script's polling loop
  // into a busy one.
  EXPECT_GE(out["waited 0.5"].asDouble(), 495.0);
  EXPECT_LT(out["waited 0.5"].asDouble(), 800.0);
  EXPECT_GE(out["waited 0.0001"].asDouble(), 0.9);
  EXPECT_LT(out["waited 0.0001"].asDouble(), 100.0);
  const CVariant& empty = out["empty"];
  EXPECT_EQ("", empty[0].asString());
  EXPECT_EQ(0, empty[1].asInteger());
  EXPECT_EQ(0.0, empty[2].asDouble());
  // The type is checked apart from the value because a JSON 0 and 0.0 compare equal once read as a
  // double.
  EXPECT_EQ("float", empty[3].asString());
  EXPECT_EQ("", empty[4].asString());
  EXPECT_EQ(0, empty[5].asInteger());
  // This entry is getTitle called with two extra positional arguments and a keyword; they are
  // accepted and change nothing.
  EXPECT_EQ("", empty[6].asString());
  EXPECT_NE(std::string::npos, m_log.Text().find("EXCEPTION: VRIN is not playing any media file"));
}

// A list item's tags as its info set them, read through the info tags.
TEST_F(ScriptEventsTest, AListItemsInfoComesBackThroughItsTags)
{
  // Numbers go in as strings, as '1999' and '7.5' show, and have to come out of the getters as
  // numbers. The tag `v` is fetched before the second setInfo on purpose, so the test can tell a
  // copy from a live view.
  const int id = Start("tags", R"(
ready()
li = vringui.ListItem('Film')
li.setInfo('video', {'title': 'The Film', 'originaltitle': 'Le Film', 'genre': 'Drama / War',
                     'director': 'Ann / Bo', 'writer': 'Cy', 'tagline': 'Go', 'plot': 'Long',
                     'plotoutline': 'Short', 'year': '1999', 'rating': '7.5', 'playcount': '3',
                     'votes': '1,234', 'castandrole': [('Dee', 'Hero'), ('Eve', '')]})
v = li.getVideoInfoTag()
out['video'] = [v.getTitle(), v.getOriginalTitle(), v.getGenre(), v.getDirector(),
                v.getWritingCredits(), v.getTagLine(), v.getPlot(), v.getPlotOutline(),
                v.getYear(), v.getRating(), v.getPlayCount(), v.getVotes(), v.getCast()]
li.setInfo('video', {'title': 'changed'})
out['copy'] = v.getTitle()
song = vringui.ListItem('Song')
song.setInfo('music', {'title': 'Tune', 'album': 'Disc', 'tracknumber': '5', 'discnumber': '2',
                       'year': '2001'})
s = song.getMusicInfoTag()
out['music'] = [s.getTitle(), s.getAlbum(), s.getTrack(), s.getDisc(), s.getReleaseDate()]
bare = vringui.ListItem('Bare')
out['bare'] = [bare.getVideoInfoTag().getTitle(), bare.getMusicInfoTag().getTrack()]
done()
)",
                       "script.tags");
  const CVariant out = Result(id);
  const CVariant& video = out["video"];
  // These match the first eight entries of the script's list in order; the checks below go on from
  // index 8, the year.
  const char* texts[] = {"The Film", "Le Film", "Drama / War", "Ann / Bo",
                         "Cy",       "Go",      "Long",        "Short"};
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(texts[i], video[i].asString()) << i;
  EXPECT_EQ(1999, video[8].asInteger());
  // A tolerance, so that the rating may pass through a narrower floating-point type on its way.
  EXPECT_NEAR(7.5, video[9].asDouble(), 1e-6);
  EXPECT_EQ(3, video[10].asInteger());
  EXPECT_EQ("1,234", video[11].asString());
  // The word between actor and role is looked up and not written out, so the check does not depend
  // on the language loaded. Eve has an empty role, so her line is her name alone.
  const std::string as = GetServices<LocalizedStringServices>()->getLocalizedString(20347);
  EXPECT_EQ("Dee " + as + " Hero\nEve", video[12].asString()) << "one line a member, none after";
  // The second setInfo changed the item's title to "changed", but the tag taken before it still
  // reports the old one.
  EXPECT_EQ("The Film", out["copy"].asString());
  const CVariant& music = out["music"];
  EXPECT_EQ("Tune", music[0].asString());
  EXPECT_EQ("Disc", music[1].asString());
  EXPECT_EQ(5, music[2].asInteger());
  EXPECT_EQ(2, music[3].asInteger());
  // The release date was never set as such: it is the year alone, given back as text.
  EXPECT_EQ("2001", music[4].asString());
  EXPECT_EQ("", out["bare"][0].asString());
  EXPECT_EQ(0, out["bare"][1].asInteger());
}

// The program's events raised on a thread of the test while the script
// waits for its end: each override runs on the script's own thread, in the
// order raised; an override that raises is logged and the script goes on;
// a blocking override never holds up the raising thread.
TEST_F(ScriptEventsTest, EventsReachTheOverridesOnTheScriptsThread)
{
  // Both objects are made before ready(), so no event raised by the test can come too early for
  // them. The loop's short waits are where queued calls get their turn on the script's thread, and
  // the failing handler notes its name before it raises, so it still appears in the list.
  const int id = Start("events", R"(
class P(vrin.Player):
    def onPlayBackStarted(self): note('started')
    def onPlayBackPaused(self):
        note('paused')
        raise ValueError('a handler that fails')
    def onPlayBackResumed(self):
        note('resumed')
        vrin.sleep(300)
    def onPlayBackSeek(self, t, offset): note('seek', t, offset)
    def onPlayBackStopped(self): note('stopped')
class M(vrin.Monitor):
    def onScanStarted(self, library): note('scanStarted', library)
    def onDatabaseScanStarted(self, database): note('databaseScanStarted', database)
    def onScanFinished(self, library): note('scanFinished', library)
    def onDatabaseUpdated(self, database): note('databaseUpdated', database)
    def onNotification(self, sender, method, data):
        note('notification', sender, method, json.loads(data))
    def onSettingsChanged(self): note('settings')
    def onAbortRequested(self): note('abort')
p, m = P(), M()
ready()
while not m.waitForAbort(0.1):
    pass
# The abort's own call has its turn at the next wait that runs them.
vrin.sleep(1)
start = time.monotonic()
out['after'] = [m.waitForAbort(10), m.abortRequested(), (time.monotonic() - start) * 1000]
done()
)",
                       "service.events");
  VNPython& engine = VNPython::Get();
  std::thread raiser([&] {
    engine.OnPlayerEvent("OnPlayBackStarted", 0, 0);
    engine.OnPlayerEvent("OnPlayBackPaused", 0, 0);
    // The clock starts after the pause and covers raising the resumed and seek events. The resumed
    // handler sleeps 300 ms, so a raise that waited for its handler could not stay under the 50 ms
    // allowed.
    const auto start = Clock::now();
    engine.OnPlayerEvent("OnPlayBackResumed", 0, 0);
    engine.OnPlayerEvent("OnPlayBackSeek", 5000, 1200);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
    // The type "movie" is what the scan callbacks turn into the library name "video", while
    // onNotification receives the data itself, with "movie" still in it.
    CVariant data(CVariant::VariantTypeObject);
    data["type"] = "movie";
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary, "vrin",
                                                               "OnScanStarted", data);
    // Announced without data, yet the script's onNotification passes its data to json.loads before
    // it notes anything. The text must therefore still be valid JSON, or the second "notification"
    // would be missing from the list.
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary, "vrin",
                                                               "OnScanFinished");
    // A save by a different add-on must not reach this script: the expected list holds "settings"
    // once, for the save on the next line.
    engine.OnAddonSettingsSaved("another.addon");
    engine.OnAddonSettingsSaved("service.events");
    engine.OnPlayerEvent("OnPlayBackStopped", 0, 0);
  });
  raiser.join();
  // The resumed handler sleeps 300 ms: the stopped event has had its turn
  // well before the stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // Stop is what ends the script's waiting loop; it also queues the onAbortRequested call, which
  // takes the last place in the list.
  m_manager.Stop(id);
  const CVariant out = Result(id);
  // One announcement becomes three calls: the scan callback, its older database twin and the
  // general notification, in that order. The whole list is compared, so a lost, doubled or
  // reordered call fails the test.
  const std::vector<std::string> expected = {"started",      "paused",       "resumed",
                                             "seek",         "scanStarted",  "databaseScanStarted",
                                             "notification", "scanFinished", "databaseUpdated",
                                             "notification", "settings",     "stopped",
                                             "abort"};
  EXPECT_EQ(expected, Names(out["events"])) << m_log.Text();
  const CVariant& events = out["events"];
  // The third element is note()'s comparison of thread ids, made inside the handler while it ran.
  for (unsigned i = 0; i < events.size(); ++i)
    EXPECT_TRUE(events[i][2].asBoolean()) << events[i][0].asString() << " ran on another thread";
  // Entry 3 is the seek, 4 the scan start and 6 its notification; these indices hold as long as
  // the order of the list above does.
  EXPECT_EQ(5000, events[3][1][0].asInteger());
  EXPECT_EQ(1200, events[3][1][1].asInteger());
  EXPECT_EQ("video", events[4][1][0].asString());
  EXPECT_EQ("vrin", events[6][1][0].asString());
  EXPECT_EQ("VideoLibrary.OnScanStarted", events[6][1][1].asString());
  EXPECT_EQ("movie", events[6][1][2]["type"].asString());
  // The paused handler's ValueError shows up in the log, and the entries after "paused" prove that
  // it did not end the script.
  EXPECT_NE(std::string::npos, m_log.Text().find("EXCEPTION Thrown (PythonToCppException)"))
      << m_log.Text();
  // Once the abort is set, waitForAbort(10) has to answer true at once and not after its ten
  // seconds.
  EXPECT_EQ(1, out["after"][0].asInteger());
  EXPECT_EQ(1, out["after"][1].asInteger());
  EXPECT_LT(out["after"][2].asDouble(), 50.0);
}

// Players made and dropped in a loop while another thread raises seeks for
// them: a drop waits for a delivery in progress and a queued event of a
// dropped player never runs (AddressSanitizer reports a use after free).
TEST_F(ScriptEventsTest, PlayersDroppedWhileEventsFanOutAreNeverCalledAfterwards)
{
  // `keep` lives through the whole script, so some seek is sure to reach a live player. Each `del
  // q` drops the last reference and destroys that player at once, and the short sleep on every
  // seventh round, 58 times in 400, lets queued calls run between drops.
  const int id = Start("drops", R"(
seen = [0]
class P(vrin.Player):
    def onPlayBackSeek(self, t, offset): seen[0] += 1
ready()
keep = P()
for i in range(400):
    q = P()
    if i % 7 == 0:
        vrin.sleep(1)
    del q
while seen[0] == 0:
    vrin.sleep(10)
out['seen'] = seen[0]
done()
)",
                       "script.drops");
  std::atomic<bool> running{true};
  std::thread raiser([&] {
    // Not a tight loop: the fan-out's lock is not fair, and a drop waits
    // for it.
    while (running)
    {
      VNPython::Get().OnPlayerEvent("OnPlayBackSeek", 1, 1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  // The result is fetched while the raiser still runs. The script's last loop waits until it has
  // seen a seek, so ending the events first could leave it waiting for one that never comes.
  const CVariant out = Result(id);
  running = false;
  raiser.join();
  EXPECT_GT(out["seen"].asInteger(), 0);
}

} // namespace
