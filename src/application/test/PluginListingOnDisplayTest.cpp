// A Python plug-in's folder in the built program: a key opens it in the
// Videos window, a probe script reads what the window shows through the
// info labels, a folder runs the plug-in again with its query, and the
// playable item plays the film the plug-in resolves it to.

#include "application/test/PlaybackOnDisplay.h"
#include "application/test/ScriptAddon.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

void Put(const fs::path& path, const std::string& content)
{
  fs::create_directories(path.parent_path());
  testsupport::WriteFile(path, content);
}

constexpr const char* Plugin = R"(import os, sys, vrinplugin, vringui
base, handle, query = sys.argv[0], int(sys.argv[1]), sys.argv[2]
open(os.path.join(WORK, 'runs.txt'), 'a').write('%s|%s|%s\n' % (base, query, __vrinapiversion__))
if base.endswith('/play'):
    vrinplugin.setResolvedUrl(handle, True, vringui.ListItem(path=FILM))
elif query.startswith('?folder='):
    vrinplugin.addDirectoryItem(handle, base + 'inside', vringui.ListItem('Inside ' + query[8:]))
    vrinplugin.endOfDirectory(handle)
else:
    for name in ('Zulu folder', 'Alpha folder'):
        vrinplugin.addDirectoryItem(handle, base + '?folder=' + name[0], vringui.ListItem(name), True)
    film = vringui.ListItem('Middle film')
    film.setInfo('video', {'title': 'Middle film', 'year': 1999, 'genre': ['Drama', 'Crime'],
                           'plot': 'A probe.'})
    film.setArt({'thumb': THUMB})
    film.setProperty('IsPlayable', 'true')
    vrinplugin.addDirectoryItem(handle, base + 'play?id=1', film)
    vrinplugin.addSortMethod(handle, vrinplugin.SORT_METHOD_LABEL)
    vrinplugin.setContent(handle, 'movies')
    vrinplugin.endOfDirectory(handle)
)";

// Written whole, then named: the test reads each answer once it exists.
constexpr const char* Probe = R"(import json, os, vrin
labels = ['Container.NumItems', 'ListItem.Label', 'ListItem.FileNameAndPath', 'ListItem.Thumb',
          'ListItem.Property(IsPlayable)', 'Player.Filenameandpath']
n = len([f for f in os.listdir(WORK) if f.startswith('probe')])
name = os.path.join(WORK, 'probe%d.json' % n)
json.dump({l: vrin.getInfoLabel(l) for l in labels}, open(name + '.part', 'w'))
os.rename(name + '.part', name)
)";

class PluginListingOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  fs::path Work() const { return m_root / "work"; }

  // The plug-in's add-on with its script, the probe script and the keys:
  // F5 opens the plug-in in Videos, F6 runs the probe. Both scripts get the
  // constants (WORK, FILM, THUMB) first.
  void Install(const std::string& constants, const std::string& plugin)
  {
    const fs::path addon = m_root / "home/.local/share/Mivo/addons/plugin.video.probe";
    Put(addon / "addon.xml",
        "<addon id=\"plugin.video.probe\" version=\"1.0.0\" name=\"Probe\" provider-name=\"Test\">"
        "<requires><import addon=\"vrin.python\" version=\"2.0.0\"/></requires>"
        "<extension point=\"vrin.python.pluginsource\" library=\"main.py\">"
        "<provides>video</provides></extension>"
        "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension></addon>");
    Put(addon / "main.py", constants + plugin);
    const fs::path scripts = apptest::ScriptAddonOf(m_root / "home", "script.test.probe");
    Put(scripts / "probe.py", constants + Probe);
    Put(UserData() / "keymaps/probe.xml",
        "<keymap><global><keyboard>"
        "<f5>ActivateWindow(Videos,plugin://plugin.video.probe/,return)</f5>"
        "<f6>RunScript(" +
            (scripts / "probe.py").string() +
            ")</f6>"
            "</keyboard></global></keymap>");
  }

  // The next probe's answers, read back by Python's json module.
  std::string ProbeAnswers()
  {
    const fs::path answers = Work() / ("probe" + std::to_string(m_probes++) + ".json");
    Key("F6");
    if (!testsupport::Eventually([&] { return fs::exists(answers); }, 30s))
      return "no answers: " + Log();
    std::string seen;
    testsupport::RunToolForOutput({"/usr/bin/python3", "-c",
                                   "import json, sys\nd = json.load(open(sys.argv[1]))\n"
                                   "print(*(d[k] for k in sorted(d)), sep='|')",
                                   answers.string()},
                                  seen);
    return seen;
  }

  // The probe's answers once the list holds that many items: the plug-in's
  // run ends a moment before the window has filled its list.
  std::string SettledAnswers(const std::string& count)
  {
    const auto end = std::chrono::steady_clock::now() + 30s;
    std::string seen;
    do
      seen = ProbeAnswers();
    while (seen.rfind(count + "|", 0) != 0 && std::chrono::steady_clock::now() < end);
    return seen;
  }

  int m_probes = 0;
};

TEST_F(PluginListingOnDisplayTest, APluginListsItsFolderAndPlaysWhatItResolves)
{
  fs::create_directories(Work());
  const std::string film = ColourFilm("film.mp4", {"red"}, 5);
  const std::string thumb = m_root.Path("thumb.png");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "color=c=blue:s=64x64", "-frames:v", "1", "-y", thumb},
                                    "", "", false, 60s));
  const std::string constants = "WORK = r'" + Work().string() + "'\nFILM = r'" + film +
                                "'\nTHUMB = r'" + thumb + "'\n";
  Install(constants, Plugin);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(LogShows("main.py): script successfully run", 1, 60s)) << Log();
  // Sorted by label under the parent folder's item. The answers in the
  // order of their names: count, path, label, playable, thumb, playing.
  SettledAnswers("3");
  Key("Down");
  EXPECT_EQ("3|plugin://plugin.video.probe/?folder=A|Alpha folder|||\n", ProbeAnswers());
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), m_root / "root.png");

  // A folder runs the plug-in again with its query; Back returns.
  Key("Return");
  ASSERT_TRUE(LogShows("main.py): script successfully run", 2, 60s)) << Log();
  SettledAnswers("1");
  Key("Down");
  EXPECT_EQ("1|plugin://plugin.video.probe/inside|Inside A|||\n", ProbeAnswers());
  Key("BackSpace");
  ASSERT_TRUE(LogShows("main.py): script successfully run", 3, 60s)) << Log();
  EXPECT_EQ("3|plugin://plugin.video.probe/?folder=A|Alpha folder|||\n", SettledAnswers("3"));

  // The film, after the folders, plays what the plug-in resolved.
  Key("Down");
  Key("Down");
  EXPECT_EQ("3|plugin://plugin.video.probe/play?id=1|Middle film|true|" + thumb + "|\n",
            ProbeAnswers());
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  EXPECT_TRUE(CentreIs("red")) << Centre();
  const std::string playing = ProbeAnswers();
  EXPECT_NE(std::string::npos, playing.find("|" + film + "\n")) << playing;

  const std::string runs = ReadFile(Work() / "runs.txt");
  EXPECT_EQ("plugin://plugin.video.probe/||2.0.0\n"
            "plugin://plugin.video.probe/|?folder=A|2.0.0\n"
            "plugin://plugin.video.probe/||2.0.0\n"
            "plugin://plugin.video.probe/play|?id=1|2.0.0\n",
            runs);
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A folder whose script never answers and never ends: Back cancels the
// wait, the stop protocol ends the script, and the window answers keys;
// an item resolved to itself is refused.
TEST_F(PluginListingOnDisplayTest, BackCancelsAListingThatNeverEnds)
{
  fs::create_directories(Work());
  const std::string constants = "WORK = r'" + Work().string() + "'\nFILM = ''\nTHUMB = ''\n";
  Install(constants, R"(import sys, time, vrinplugin, vringui
base, handle, query = sys.argv[0], int(sys.argv[1]), sys.argv[2]
if query == '?slow':
    while True:
        time.sleep(0.05)
if base.endswith('/self'):
    vrinplugin.setResolvedUrl(handle, True, vringui.ListItem(path=base))
    sys.exit()
vrinplugin.addDirectoryItem(handle, base + '?slow', vringui.ListItem('Slow folder'), True)
vrinplugin.addDirectoryItem(handle, base + '?other', vringui.ListItem('Ther folder'), True)
film = vringui.ListItem('Self film')
film.setProperty('IsPlayable', 'true')
vrinplugin.addDirectoryItem(handle, base + 'self', film)
vrinplugin.endOfDirectory(handle)
)");

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  Key("F5");
  ASSERT_TRUE(LogShows("main.py): script successfully run", 1, 60s)) << Log();
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("calling plugin Probe('plugin://plugin.video.probe/','2','?slow')", 1, 30s))
      << Log();
  std::this_thread::sleep_for(2s);
  Key("BackSpace");
  ASSERT_TRUE(LogShows("main.py): script aborted", 1, 30s)) << Log();
  // The window is the plug-in's root again, the slow folder focused, and
  // answers keys.
  Key("Down");
  EXPECT_EQ("3|plugin://plugin.video.probe/?other|Ther folder|||\n", ProbeAnswers());

  // An item its plug-in resolves to itself plays nothing and is not
  // resolved again.
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("the plug-in resolved plugin://plugin.video.probe/self to itself", 1, 30s))
      << Log();
  EXPECT_EQ("3|plugin://plugin.video.probe/self|Self film|true||\n", ProbeAnswers());
  EXPECT_EQ(0U, CountOf(Log(), "Window Init (VideoFullScreen.xml)"));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace
