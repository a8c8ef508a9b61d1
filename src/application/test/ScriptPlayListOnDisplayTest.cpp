// Scripts in the built program queue media, ask the user for text and copy
// the video picture: the profile's autoexec.py fills and plays the video
// playlist the playlist window shows, opens the on-screen keyboard the test
// types into, and captures the picture of a playing clip.

#include "application/test/PlaybackOnDisplay.h"
#include "core/JsonParser.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace playbacktest;

namespace
{

// What every script starts with: `out`, saved by save(); step(name) lets the
// test look at the screen before the script goes on.
constexpr const char* Prologue = R"py(import json, os, threading, time, vrin, vringui
out = {}
def save():
    json.dump(out, open(OUT + '.part', 'w'))
    os.rename(OUT + '.part', OUT)
def present(name):
    return os.path.exists(os.path.join(WORK, name))
def until(test, limit=30):
    end = time.time() + limit
    while not test() and time.time() < end:
        vrin.sleep(50)
    return test()
def step(name):
    open(os.path.join(WORK, name + '.ready'), 'w').close()
    until(lambda: present(name + '.done'), 60)
def err(call):
    try:
        return 'value %r' % (call(),)
    except Exception as e:
        return '%s: %s' % (type(e).__name__, e)
until(lambda: present('go'), 120)
)py";

// Test and script take turns through marker files in one directory. The script polls for `go`,
// then at each step() writes `<state>.ready` and waits for `<state>.done`; the fixture waits for
// the first and writes the second. Run() has to come first, Shoot() calls must follow the order of
// the steps in the script, and Result() comes last because it quits the program. A step() that
// gets no answer gives up after 60 seconds and the script goes on, so a missed Shoot() shows up as
// late or wrong pictures and not as a hang.
class ScriptPlayListOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // Both sides look at the marker files here by existence alone, which is why they are written
  // empty.
  fs::path Work() const { return m_root / "work"; }

  // Starts the program with the body as the profile's autoexec.py.
  void Run(std::optional<CRunning>& program, const std::string& body)
  {
    // Both directories have to exist before the program starts: autoexec.py is written into one,
    // and the script creates its markers in the other without making it first.
    fs::create_directories(Work());
    fs::create_directories(UserData());
    // WORK and OUT are defined ahead of the prologue, whose functions and last line use them. The
    // paths go into raw Python strings in single quotes, so they must hold no single quote. The
    // save() at the very end means that out.json appears once the whole body has run; an uncaught
    // exception in the body leaves no file, and Result() then reports the timeout together with
    // the log.
    testsupport::WriteFile(UserData() / "autoexec.py", "WORK = r'" + Work().string() +
                                                           "'\nOUT = r'" + Out() + "'\n" +
                                                           Prologue + body + "\nsave()\n");
    // The program is built inside the caller's optional so that it outlives this method. Run()
    // itself returns void because the ASSERT macros need that.
    program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    // The script may already be running by now, but it is held at its wait for `go`. The home
    // window has to be up and found first, so that nothing the script opens or plays comes before
    // the test can see it and send keys to it.
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    testsupport::WriteFile(Work() / "go", "");
  }

  // The same path is handed to the script as OUT. The script writes a `.part` file and renames it,
  // so once this name exists the JSON in it is complete.
  std::string Out() const { return (Work() / "out.json").string(); }

  // Waits for the script's step, takes its picture and lets it on.
  CScreen Shoot(const std::string& state, const std::string& shown = "")
  {
    CScreen screen;
    // This is an EXPECT because ASSERT can't be used in a method that returns a value. After a
    // timeout the picture is still taken and the script still released, which leaves something to
    // look at.
    EXPECT_TRUE(
        testsupport::Eventually([&] { return fs::exists(Work() / (state + ".ready")); }, 90s))
        << state << "\n"
        << Log();
    // A script that opens a modal dialog writes its marker before doModal(), since that call
    // blocks. The marker then says nothing of whether the dialog is up, and the window's log line
    // has to be awaited as well.
    if (!shown.empty())
    {
      EXPECT_TRUE(LogShows(shown, 1, 20s)) << Log();
    }
    // Neither the marker nor the log line tells that the new state has been drawn, so the picture
    // is taken a moment later.
    std::this_thread::sleep_for(1500ms);
    fs::create_directories(Shots());
    screen = Capture(m_xvfb.Display(), Shots() / (state + ".png"));
    // The release has to follow the capture, because the script changes the screen as soon as
    // step() returns. For the keyboard states, where the script writes the marker itself and calls
    // no step(), this file is written but not waited for.
    testsupport::WriteFile(Work() / (state + ".done"), "");
    return screen;
  }

  // Ends the run and hands back `out` as parsed JSON. As the script saves once, at its end,
  // callers first assert that the key the script sets last is there; with it present, the earlier
  // ones have been set too.
  CVariant Result(std::optional<CRunning>& program)
  {
    EXPECT_TRUE(testsupport::Eventually([&] { return fs::exists(Out()); }, 120s)) << Log();
    // Quitting has to wait for the result file: sent earlier, the key would end the program while
    // the script is still working. The exit code is then part of the test, so a crash on the way
    // out fails it as well.
    Key("ctrl+q");
    EXPECT_EQ(0, program->Wait()) << Log();
    const std::string text = ReadFile(Out());
    return CJsonParser::Parse(text.data(), text.size());
  }

  // This directory is fixed and not under m_root, so pictures of the same state from different
  // runs share one path.
  static fs::path Shots() { return "/tmp/shots-pyplaylist"; }

  // Turns a JSON array into strings so that a whole list, order and length included, is compared
  // by one EXPECT_EQ and printed in full when it differs. An empty array gives an empty vector.
  std::vector<std::string> Texts(const CVariant& list) const
  {
    std::vector<std::string> texts;
    for (unsigned i = 0; i < list.size(); ++i)
      texts.push_back(list[i].asString());
    return texts;
  }
};

// The video playlist filled by a script, shown by the playlist window in
// its order, shuffled, restored and cleared; played from a start position
// and stepped through; and the playlist object's edges as a table.
constexpr const char* PlayListScript = R"py(
pl = vrin.PlayList(vrin.PLAYLIST_VIDEO)
pl.clear()
item = vringui.ListItem('Labelled Clip')
pl.add(CLIPS[0], item)
pl.add(CLIPS[1])
pl.add(CLIPS[2])
item.setLabel('Relabelled Clip')
del item
def shown():
    return [vrin.getInfoLabel('Container.NumItems')] + [
        vrin.getInfoLabel('Container.ListItemAbsolute(%d).Label' % i) for i in range(3)]
# The window lists the queue as it opens; nothing tells it of a shuffle.
def reopen():
    vrin.executebuiltin('ActivateWindow(Home)')
    until(lambda: vrin.getCondVisibility('Window.IsActive(home)'))
    vrin.executebuiltin('ActivateWindow(VideoPlaylist)')
    until(lambda: vrin.getCondVisibility('Window.IsActive(videoplaylist)') and
          vrin.getInfoLabel('Container.NumItems') == str(len(pl)))
def files():
    return [os.path.basename(pl[i].getfilename()) for i in range(len(pl))]
vrin.executebuiltin('ActivateWindow(VideoPlaylist)')
until(lambda: vrin.getCondVisibility('Window.IsActive(videoplaylist)') and
      vrin.getInfoLabel('Container.NumItems') == '3')
out['added'] = shown()
out['labels'] = [pl[i].getLabel() for i in range(3)]
step('added')
# Three items shuffle into the same order one time in six.
for attempt in range(20):
    pl.shuffle()
    if files() != ['a.mkv', 'b.mkv', 'c.mkv']:
        break
reopen()
out['shuffled'] = [files(), shown()]
step('shuffled')
pl.unshuffle()
reopen()
out['unshuffled'] = [files(), shown()]
step('unshuffled')

p = vrin.Player()
p.play(pl, startpos=1)
until(lambda: p.isPlayingVideo() and p.getPlayingFile() == CLIPS[1])
out['startpos'] = [os.path.basename(p.getPlayingFile()), pl.getposition()]
p.playnext()
until(lambda: p.isPlaying() and p.getPlayingFile() == CLIPS[2])
out['next'] = [os.path.basename(p.getPlayingFile()), pl.getposition()]
p.playprevious()
until(lambda: p.isPlaying() and p.getPlayingFile() == CLIPS[1])
out['previous'] = os.path.basename(p.getPlayingFile())
p.playselected(0)
until(lambda: p.isPlaying() and p.getPlayingFile() == CLIPS[0])
out['selected'] = os.path.basename(p.getPlayingFile())
p.stop()
until(lambda: not p.isPlaying())
vrin.executebuiltin('ActivateWindow(VideoPlaylist)')
until(lambda: vrin.getCondVisibility('Window.IsActive(videoplaylist)'))
pl.clear()
until(lambda: vrin.getInfoLabel('Container.NumItems') == '0')
out['cleared'] = [len(pl), vrin.getInfoLabel('Container.NumItems')]
step('cleared')

# The edges, on the music playlist.
e = vrin.PlayList(vrin.PLAYLIST_MUSIC)
e.clear()
out['emptyShuffle'] = err(e.shuffle)
open(os.path.join(WORK, 'shuffled-empty'), 'w').close()
for clip in CLIPS:
    e.add(clip)
cases = {}
for line in ['vrin.PlayList(2)', "e[-1].getfilename() == CLIPS[2]", 'e[-4]', 'e[3]', 'len(e)',
             'e.size()', 'e.getPlayListId()', 'vrin.PlayList(1).getPlayListId()',
             "e[0].getLabel() == CLIPS[0]", 'type(e[0]).__name__', 'type(e.getposition()).__name__',
             'e.add(5)', "e.add('x', 'not an item')", 'e.load(TXT)', 'vrin.PlayList(1, 2)']:
    cases[line] = err(lambda: eval(line))
e.add(CLIPS[0], index=100)
cases['beyond the end'] = [len(e), e[-1].getfilename() == CLIPS[0]]
e.remove(CLIPS[0])
cases['remove'] = [len(e), [os.path.basename(e[i].getfilename()) for i in range(len(e))]]
cases['broken'] = [err(lambda: e.load(MISSING)), len(e)]
cases['m3u'] = [err(lambda: e.load(M3U)), [e[i].getLabel() for i in range(len(e))]]
cases['pls'] = [err(lambda: e.load(PLS)), [e[i].getLabel() for i in range(len(e))]]
e.clear()
out['cases'] = cases
)py";

// The script stops at four steps, `added`, `shuffled`, `unshuffled` and `cleared`, and the Shoot()
// calls release them in that order. Between the last two it plays the queue without stopping for
// the test, and after `cleared` it runs its table of edge cases on the music playlist. All values
// are checked at the end from the one result file; what has to be timed against the script is the
// count of shuffles in the log.
TEST_F(ScriptPlayListOnDisplayTest, AScriptFillsShowsAndPlaysTheVideoPlaylist)
{
  std::vector<std::string> clips;
  // The first element spells out std::pair so that the type of the list can be deduced; bare
  // braces alone would not compile. The names are in alphabetical order because the queue is
  // filled in that order, which the checks for a changed and a restored order rely on.
  for (const auto& [name, colour] :
       {std::pair{"a.mkv", "red"}, {"b.mkv", "lime"}, {"c.mkv", "blue"}})
    clips.push_back(ColourFilm(name, {colour}, 8));
  // Playlist files as the formats' own tools would write them.
  fs::create_directories(Work());
  // The list holds c before b, the reverse of the order in which they were queued, and gives no
  // titles. The labels read back later therefore show both that the file's order is kept and that
  // an untitled entry is labelled with its file name.
  testsupport::WriteFile(Work() / "plain.m3u", "#EXTM3U\n" + clips[2] + "\n" + clips[1] + "\n");
  // Here each entry has a title that differs from its file name, so the labels show which of the
  // two was used.
  testsupport::WriteFile(Work() / "titled.pls", "[playlist]\nFile1=" + clips[0] +
                                                    "\nTitle1=First Title\nFile2=" + clips[1] +
                                                    "\nTitle2=Second Title\nNumberOfEntries=2\n"
                                                    "Version=2\n");
  // The file holds the path of a real clip, so its refusal can't be put down to an empty file or a
  // clip that does not exist.
  testsupport::WriteFile(Work() / "list.txt", clips[0] + "\n");
  // The script reads these names as globals, so they have to be defined before its text. The path
  // for MISSING is passed on but no file is written there: loading it is the `broken` case.
  std::string body = "CLIPS = [r'" + clips[0] + "', r'" + clips[1] + "', r'" + clips[2] + "']\n" +
                     "TXT = r'" + (Work() / "list.txt").string() + "'\nM3U = r'" +
                     (Work() / "plain.m3u").string() + "'\nPLS = r'" +
                     (Work() / "titled.pls").string() + "'\nMISSING = r'" +
                     (Work() / "missing.m3u").string() + "'\n" + PlayListScript;

  std::optional<CRunning> program;
  // A failed ASSERT inside Run() returns from Run() alone. This wrapper makes it end the test too,
  // before the following steps wait for a script that was never let go.
  ASSERT_NO_FATAL_FAILURE(Run(program, body));
  Shoot("added", "------ Window Init (MyVideoPlaylist.xml) ------");
  Shoot("shuffled");
  Shoot("unshuffled");
  // The script now stands in step('cleared') until Shoot() writes the answer. All shuffles of the
  // video playlist are behind it and the shuffle of the empty music playlist is still to come, so
  // the count must be taken here, before Shoot("cleared").
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(Work() / "cleared.ready"); }, 90s))
      << Log();
  // The number is not fixed: the script shuffles again until the order differs from a, b, c, up to
  // 20 times. Hence a count before and after, and not an expected value.
  const size_t shuffles = CountOf(Log(), "PLAYLIST::CPlayList::Shuffle shuffling at pos:0");
  Shoot("cleared");
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(Work() / "shuffled-empty"); }, 30s));
  // That a line is absent can be checked only after giving it time to arrive. The script writes
  // `shuffled-empty` right after the call, so a log line would be due by now.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(shuffles, CountOf(Log(), "PLAYLIST::CPlayList::Shuffle shuffling at pos:0"))
      << "an empty playlist shuffles without a word";
  const CVariant out = Result(program);
  ASSERT_TRUE(out.isMember("cases")) << ReadFile(Out()) << Log();

  // The first entry is the window's item count, a string because info labels are text. The script
  // renames its ListItem after adding it, so the new label in the window shows that the queue
  // holds that same item. The two clips added without an item are labelled with their full path.
  const std::vector<std::string> added = {"3", "Relabelled Clip", clips[1], clips[2]};
  EXPECT_EQ(added, Texts(out["added"]))
      << "the window shows the queue, the shared item's change too";
  EXPECT_EQ((std::vector<std::string>{"Relabelled Clip", clips[1], clips[2]}),
            Texts(out["labels"]));
  // Entry 0 of this pair is the order of the playlist object, entry 1 what the window shows after
  // it was opened again. The shuffled order is random, so both can be checked only for being
  // different from the start.
  EXPECT_NE((std::vector<std::string>{"a.mkv", "b.mkv", "c.mkv"}), Texts(out["shuffled"][0]));
  EXPECT_NE(added, Texts(out["shuffled"][1])) << "the window follows the shuffle";
  EXPECT_EQ((std::vector<std::string>{"a.mkv", "b.mkv", "c.mkv"}), Texts(out["unshuffled"][0]));
  EXPECT_EQ(added, Texts(out["unshuffled"][1]));
  // Positions count from zero: startpos=1 plays the second clip, b, and reports 1. From there
  // playnext() gives c at 2, playprevious() goes back to b, and playselected(0) jumps to a.
  EXPECT_EQ("b.mkv", out["startpos"][0].asString());
  EXPECT_EQ(1, out["startpos"][1].asInteger());
  EXPECT_EQ("c.mkv", out["next"][0].asString());
  EXPECT_EQ(2, out["next"][1].asInteger());
  EXPECT_EQ("b.mkv", out["previous"].asString());
  EXPECT_EQ("a.mkv", out["selected"].asString());
  EXPECT_EQ(0, out["cleared"][0].asInteger());
  EXPECT_EQ("0", out["cleared"][1].asString());
  // The script's err() turns a call into text: `value ` and the repr of what it returned, or the
  // exception's type and message. `value None` thus means that shuffling the empty list returned
  // normally.
  EXPECT_EQ("value None", out["emptyShuffle"].asString());

  const CVariant& cases = out["cases"];
  // The keys are the very lines of Python that the script evaluates, so they must match the script
  // character for character. The list holds three clips at this point: -1 is the last one, and -4
  // and 3 are the nearest indexes outside it on either side. Strings come back with quotes because
  // err() uses repr.
  const std::pair<const char*, const char*> answers[] = {
      {"vrin.PlayList(2)", "RuntimeError: PlayList does not exist"},
      {"e[-1].getfilename() == CLIPS[2]", "value True"},
      {"e[-4]", "RuntimeError: array out of bound"},
      {"e[3]", "RuntimeError: array out of bound"},
      {"len(e)", "value 3"},
      {"e.size()", "value 3"},
      {"e.getPlayListId()", "value 0"},
      {"vrin.PlayList(1).getPlayListId()", "value 1"},
      {"e[0].getLabel() == CLIPS[0]", "value True"},
      {"type(e[0]).__name__", "value 'ListItem'"},
      {"type(e.getposition()).__name__", "value 'int'"},
      {"e.load(TXT)", "RuntimeError: Not a valid playlist"},
  };
  for (const auto& [line, answer] : answers)
    EXPECT_EQ(answer, cases[line].asString()) << line;
  // For wrong argument types only the kind of exception is compared, which leaves the wording of
  // the message free to change.
  for (const char* line : {"e.add(5)", "e.add('x', 'not an item')", "vrin.PlayList(1, 2)"})
    EXPECT_TRUE(cases[line].asString().starts_with("TypeError: "))
        << line << ": " << cases[line].asString();
  // Three clips and one added at index 100 make four, with the new one last: an index past the end
  // appends. The count also shows that the refused add() and load() calls before it left the list
  // as it was.
  EXPECT_EQ(4, cases["beyond the end"][0].asInteger());
  EXPECT_TRUE(cases["beyond the end"][1].asBoolean());
  // The list was a, b, c, a; removing the path of a takes two of the four.
  EXPECT_EQ(2, cases["remove"][0].asInteger()) << "both entries of the path go";
  EXPECT_EQ((std::vector<std::string>{"b.mkv", "c.mkv"}), Texts(cases["remove"][1]));
  // A file that can't be read makes load() return 0, while the .txt file, whose type is refused,
  // raised an exception. The two clips left by remove() stay in the list.
  EXPECT_EQ("value 0", cases["broken"][0].asString());
  EXPECT_EQ(2, cases["broken"][1].asInteger()) << "the playlist is as it was";
  // A load that works replaces the content: two labels come back, not these two behind the two
  // that were there. They stand in the file's order, c before b.
  EXPECT_EQ("value 1", cases["m3u"][0].asString());
  EXPECT_EQ((std::vector<std::string>{"c.mkv", "b.mkv"}), Texts(cases["m3u"][1]));
  EXPECT_EQ("value 1", cases["pls"][0].asString());
  EXPECT_EQ((std::vector<std::string>{"First Title", "Second Title"}), Texts(cases["pls"][1]));
  // The script caught these exceptions itself, in err(), and they are expected in the log all the
  // same.
  EXPECT_NE(std::string::npos, Log().find("EXCEPTION: array out of bound"));
}

// The on-screen keyboard asked for by a script: typed into and confirmed,
// cancelled, closed by its own timer, masked; another script thread runs
// all the while.
constexpr const char* KeyboardScript = R"py(
ticks = [0]
running = [True]
def tick():
    while running[0]:
        ticks[0] += 1
        time.sleep(0.01)
threading.Thread(target=tick).start()
kb = vrin.Keyboard('abc', 'Heading')
out['before'] = [kb.getText(), kb.isConfirmed()]
open(os.path.join(WORK, 'typed.ready'), 'w').close()
start = ticks[0]
kb.doModal()
out['typed'] = [kb.isConfirmed(), kb.getText(), ticks[0] - start]
open(os.path.join(WORK, 'cancelled.ready'), 'w').close()
kb.doModal()
out['cancelled'] = [kb.isConfirmed(), kb.getText()]
timed = vrin.Keyboard('', 'Closes by itself')
begin = time.time()
timed.doModal(2)
out['autoclose'] = [time.time() - begin, timed.isConfirmed()]
masked = vrin.Keyboard('secret', 'Masked', True)
open(os.path.join(WORK, 'masked.ready'), 'w').close()
masked.doModal()
out['masked'] = [masked.isConfirmed(), masked.getText()]
out['keyword'] = err(lambda: vrin.Keyboard(line='x'))
out['types'] = [err(lambda: vrin.Keyboard(5)), err(lambda: vrin.Keyboard('a', 'b', True).getText())]
running[0] = False
)py";

// No step() holds this script; each doModal() blocks it until a key or the timer closes the
// keyboard, so the keys sent here are what moves it on. Four keyboards open one after another:
// confirmed, cancelled, closed by its timer, and masked. A key sent too early would go to whatever
// has the focus then, which is why each round waits before it types.
TEST_F(ScriptPlayListOnDisplayTest, AScriptAsksForTextThroughTheOnScreenKeyboard)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Run(program, KeyboardScript));
  // Each opening logs this line once more, so the count tells the keyboards apart: 1 for the
  // first, 2 for the one to cancel, 3 for the timed one.
  const std::string shown = "------ Window Init (DialogKeyboard.xml) ------";
  Shoot("typed", shown);
  for (const char* key : {"x", "y", "z"})
    Key(key);
  // The keys need time to be handled and drawn before the picture is taken and Return closes the
  // keyboard.
  std::this_thread::sleep_for(500ms);
  Capture(m_xvfb.Display(), Shots() / "typed-xyz.png");
  Key("Return");
  // The marker shows that the first doModal() has returned, and the second log line that the
  // keyboard is open again. Both come before the next keys, which could otherwise reach the first
  // keyboard or none.
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(Work() / "cancelled.ready"); }, 30s))
      << Log();
  ASSERT_TRUE(LogShows(shown, 2));
  std::this_thread::sleep_for(1s);
  // Something is typed before cancelling so that the test can tell a dropped change from no change
  // at all.
  Key("x");
  Key("Escape");
  ASSERT_TRUE(LogShows(shown, 3)) << "the timed one opens";
  // The script writes this marker after the timed doModal() has returned, so the keyboard shown
  // now is the masked one.
  Shoot("masked");
  std::this_thread::sleep_for(1s);
  Key("Escape");
  const CVariant out = Result(program);
  ASSERT_TRUE(out.isMember("types")) << ReadFile(Out()) << Log();

  // The text given to the constructor is not returned until the keyboard has been shown: getText()
  // is empty here although `abc` was passed.
  EXPECT_EQ("", out["before"][0].asString());
  EXPECT_EQ(0, out["before"][1].asInteger());
  EXPECT_EQ(1, out["typed"][0].asInteger());
  // The typed letters go behind the preset text, `abc` and then `xyz`.
  EXPECT_EQ("abcxyz", out["typed"][1].asString());
  // The counting thread sleeps 10 ms a round, which makes at most about 100 ticks a second, and
  // the keyboard stays open for some two seconds. If doModal() kept Python's interpreter lock, the
  // count would hardly move.
  EXPECT_GT(out["typed"][2].asInteger(), 50) << "the other thread ran while the keyboard was up";
  EXPECT_EQ(0, out["cancelled"][0].asInteger());
  // The same object had returned `abcxyz` before. After the cancel it is back at the constructor's
  // text, without the confirmed letters and without the dropped `x`.
  EXPECT_EQ("abc", out["cancelled"][1].asString()) << "what the cancelled dialog left";
  // The argument 2 is in seconds. The lower bound allows for a timer that fires slightly early,
  // the upper one for a slow close.
  EXPECT_GE(out["autoclose"][0].asDouble(), 1.9);
  EXPECT_LT(out["autoclose"][0].asDouble(), 4.0);
  EXPECT_EQ(0, out["autoclose"][1].asInteger());
  EXPECT_EQ(0, out["masked"][0].asInteger());
  EXPECT_EQ("secret", out["masked"][1].asString());
  EXPECT_TRUE(out["keyword"].asString().starts_with("TypeError: ")) << out["keyword"].asString();
  EXPECT_TRUE(out["types"][0].asString().starts_with("TypeError: ")) << out["types"][0].asString();
  // This keyboard was never opened, so its preset `a` is not returned either.
  EXPECT_EQ("value ''", out["types"][1].asString());
  // The masked text is never drawn: the keyboard's picture shows no "secret".
  EXPECT_EQ(std::string::npos, Log().find("secret")) << "a hidden entry never reaches the log";
}

// The video picture copied for a script: refused sizes, a failed capture
// without video, a red and then a blue clip read back pixel by pixel, a
// continuous capture dropped while the render thread fills it.
constexpr const char* CaptureScript = R"py(
rc = vrin.RenderCapture()
table = {}
table['format'] = err(rc.getImageFormat)
table['fresh'] = err(rc.getImage)
table['aspectIdle'] = err(rc.getAspectRatio)
ticks = [0]
running = [True]
def tick():
    while running[0]:
        ticks[0] += 1
        time.sleep(0.001)
threading.Thread(target=tick).start()
start = ticks[0]
table['idleWait'] = [err(lambda: rc.waitForCaptureStateChangeEvent(300)), ticks[0] - start]
running[0] = False
for size in [(0, 9), (16, 0), (-1, 9), (100000, 100000), (4097, 9)]:
    table['size %dx%d' % size] = err(lambda: rc.capture(*size))
table['typed'] = err(lambda: rc.capture('16', 9))
rc.capture(320, 180)
table['failed'] = [err(lambda: rc.waitForCaptureStateChangeEvent(2000)), rc.getCaptureState(),
                   rc.getWidth(), rc.getHeight(), err(rc.getImage),
                   err(lambda: rc.waitForCaptureStateChangeEvent(300))]
out['table'] = table

def pixels(image):
    return [list(image[i:i + 4]) for i in range(0, len(image), 4)]
p = vrin.Player()
def shot(clip, name):
    # Stopped first, so that no frame of the last clip is still shown.
    if p.isPlaying():
        p.stop()
        until(lambda: not p.isPlaying())
    p.play(clip)
    until(lambda: p.isPlayingVideo() and p.getPlayingFile() == clip and p.getTime() > 0.5)
    c = vrin.RenderCapture()
    c.capture(16, 9)
    got = c.waitForCaptureStateChangeEvent(2000)
    image = c.getImage() if c.getCaptureState() == vrin.CAPTURE_STATE_DONE else bytearray()
    out[name] = [got, c.getCaptureState(), type(image).__name__, len(image), pixels(image),
                 c.getAspectRatio()]
    step(name)
shot(RED, 'red')
shot(BLUE, 'blue')
c = vrin.RenderCapture()
c.capture(16, 9, vrin.CAPTURE_FLAG_CONTINUOUS)
events = 0
end = time.time() + 1.0
while time.time() < end:
    events += c.waitForCaptureStateChangeEvent(500)
out['continuous'] = [events, c.getCaptureState()]
# Dropped while the render thread still has it queued.
del c
vrin.sleep(500)
p.stop()
until(lambda: not p.isPlaying())
out['after'] = p.isPlaying()
)py";

// The script first tries everything that needs no video, then captures a red and a blue clip, and
// ends with a continuous capture that it drops while the clip still plays. During `red` and `blue`
// it waits in step() with the clip running, so the screen can be photographed beside the pixels it
// read.
TEST_F(ScriptPlayListOnDisplayTest, AScriptCapturesThePlayingPicture)
{
  const std::string red = m_root.Path("red.mkv");
  const std::string blue = m_root.Path("blue.mkv");
  // A clip of one flat colour allows every pixel to be held to the same value. Twenty seconds
  // outlast the script's waits: the clip must still be running when it is captured and
  // photographed, and the blue one for a further second of continuous capture.
  for (const auto& [film, colour] : {std::pair{red, "red"}, {blue, "blue"}})
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       std::string("color=c=") + colour + ":s=1280x720:r=25:d=20",
                                       // An HD picture's matrix, tagged as such.
                                       "-vf", "scale=out_color_matrix=bt709:out_range=tv",
                                       "-colorspace", "bt709", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-pix_fmt", "yuv420p", "-y", film},
                                      "", "", false, 60s));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(
      Run(program, "RED = r'" + red + "'\nBLUE = r'" + blue + "'\n" + CaptureScript));
  Shoot("red");
  Shoot("blue");
  const CVariant out = Result(program);
  ASSERT_TRUE(out.isMember("after")) << ReadFile(Out()) << Log();

  const CVariant& table = out["table"];
  EXPECT_EQ("value 'BGRA'", table["format"].asString());
  // Asking for the image before any capture raises an error and does not return an empty picture.
  EXPECT_EQ("RuntimeError: illegal user state", table["fresh"].asString());
  EXPECT_EQ("value 1.0", table["aspectIdle"].asString());
  // Nothing was captured, so the wait of 300 ms runs out and gives 0. The other thread sleeps 1 ms
  // a round; more than 20 rounds in that time are possible only if the wait gives up the
  // interpreter lock.
  EXPECT_EQ("value 0", table["idleWait"][0].asString());
  EXPECT_GT(table["idleWait"][1].asInteger(), 20) << "the wait let the other thread run";
  // 4097x9 is just 36873 pixels, fewer than the 57600 of the 320x180 accepted afterwards, so a
  // side is limited by itself and not only the area.
  for (const char* size :
       {"size 0x9", "size 16x0", "size -1x9", "size 100000x100000", "size 4097x9"})
    EXPECT_TRUE(table[size].asString().starts_with("RuntimeError: capture size"))
        << size << ": " << table[size].asString();
  EXPECT_TRUE(table["typed"].asString().starts_with("TypeError: ")) << table["typed"].asString();
  const CVariant& failed = table["failed"];
  // With nothing playing the capture still signals once, but ends in state 4, where a good one
  // ends in 3. The size asked for is kept, the image is refused, and a second wait gets 0 because
  // the one event has been used up.
  EXPECT_EQ("value 1", failed[0].asString()) << "a failed capture ends too";
  EXPECT_EQ(4, failed[1].asInteger());
  EXPECT_EQ(320, failed[2].asInteger());
  EXPECT_EQ(180, failed[3].asInteger());
  EXPECT_EQ("RuntimeError: illegal user state", failed[4].asString());
  EXPECT_EQ("value 0", failed[5].asString()) << "flags 0: captured once";

  // The bytes are in the order blue, green, red, so red is the one with 255 last.
  const std::pair<const char*, std::array<int, 3>> colours[] = {{"red", {0, 0, 255}},
                                                                {"blue", {255, 0, 0}}};
  for (const auto& [name, bgr] : colours)
  {
    const CVariant& shot = out[name];
    // The six entries are the wait's result, the state, the image's type, its length, its pixels
    // and the aspect ratio. The indexes below depend on that number, hence the ASSERT.
    ASSERT_EQ(6u, shot.size()) << name;
    EXPECT_EQ(1, shot[0].asInteger()) << name;
    EXPECT_EQ(3, shot[1].asInteger()) << name;
    EXPECT_EQ("bytearray", shot[2].asString()) << name;
    // 16 by 9 pixels of four bytes make 576 bytes, which the script splits into the 144 groups
    // checked next. A capture that was not done would have given a length of 0.
    EXPECT_EQ(576, shot[3].asInteger()) << name;
    const CVariant& pixels = shot[4];
    ASSERT_EQ(144u, pixels.size()) << name;
    for (unsigned i = 0; i < pixels.size(); ++i)
    {
      // The margin of 8 takes up the rounding of lossy video and of the conversion from YUV to
      // RGB; a wrong matrix or swapped channels would be off by more.
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(bgr[c], pixels[i][c].asInteger(), 8) << name << " pixel " << i << " byte " << c;
      EXPECT_NEAR(255, pixels[i][3].asInteger(), 8) << name << " pixel " << i << " alpha";
    }
    // The ratio is that of the 1280x720 video, about 1.78.
    EXPECT_NEAR(16.0 / 9.0, shot[5].asDouble(), 0.01) << name;
  }
  // At 25 frames a second one second could bring about 25 events. Five leaves room for a slow
  // machine and is still more than the single event of a capture made once.
  EXPECT_GE(out["continuous"][0].asInteger(), 5) << "the event comes again with each frame";
  EXPECT_EQ(3, out["continuous"][1].asInteger());
  // This entry is written after the capture object was deleted, half a second had passed and the
  // player had stopped, so its being there shows that the program survived the drop.
  EXPECT_EQ(0, out["after"].asInteger());
}

} // namespace
