// Scripts ask the user through the program's common dialogs: the profile's
// autoexec.py opens each one, the test answers it with keys on the display,
// and the script writes what it got back.

#include "application/test/PlaybackOnDisplay.h"
#include "application/test/ScriptAddon.h"
#include "core/JsonParser.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace playbacktest;

namespace
{

// What every script starts with: `out`, saved by save(); mark(name) tells
// the test that the next call opens a dialog; step(name) waits until the
// test has looked at the screen.
constexpr const char* Prologue = R"py(import hashlib, json, os, threading, time, vrin, vringui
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
def mark(name):
    open(os.path.join(WORK, name + '.ready'), 'w').close()
def step(name):
    mark(name)
    until(lambda: present(name + '.done'), 60)
def err(call):
    try:
        return 'value %r' % (call(),)
    except Exception as e:
        return '%s: %s' % (type(e).__name__, e)
def timed(call):
    begin = time.time()
    value = call()
    return [value, time.time() - begin]
ticks = [0]
running = [True]
def tick():
    while running[0]:
        ticks[0] += 1
        time.sleep(0.01)
threading.Thread(target=tick).start()
d = vringui.Dialog()
until(lambda: present('go'), 120)
)py";

// A test writes its Python body into the profile's autoexec.py, starts the program and then works
// in step with the script. The script leaves NAME.ready just before a call that opens a dialog;
// Answer waits for that file and for the dialog's line in the log, then types the keys. Where the
// script uses step, it also waits for NAME.done from the test. Results gather in `out`, which the
// script saves at its end and Result reads. The answers must follow the script's order, since
// openings are counted.
class ScriptDialogsOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  fs::path Work() const { return m_root / "work"; }
  // The script writes a .part file and renames it to this name, so once this file exists it is
  // complete.
  std::string Out() const { return (Work() / "out.json").string(); }
  static fs::path Shots() { return "/tmp/shots-pydialog"; }

  // Starts the program with the body as the profile's autoexec.py.
  void Run(const std::string& body)
  {
    fs::create_directories(Work());
    fs::create_directories(UserData());
    fs::create_directories(Shots());
    // Scripts it starts lie in an add-on of the user's: only such run.
    const fs::path scripts = apptest::ScriptAddonOf(m_root / "home", "script.test.dialogs");
    // The three paths come first because the prologue's functions use WORK and OUT. They are raw
    // Python strings in single quotes, so a path must not hold such a quote. The last lines stop
    // the ticking thread and save the results. An exception that leaves the body skips both, and
    // Result then runs into its time limit.
    testsupport::WriteFile(UserData() / "autoexec.py",
                           "WORK = r'" + Work().string() + "'\nOUT = r'" + Out() +
                               "'\nSCRIPTS = r'" + scripts.string() + "'\n" + Prologue + body +
                               "\nrunning[0] = False\nsave()\n");
    // Debug logging is on, so the search for codes in the log covers the debug lines as well.
    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    // The prologue holds the script until this file exists, for up to 120 seconds. It is written
    // only once Home is up and the window is found, so no dialog opens before the test can send
    // keys.
    testsupport::WriteFile(Work() / "go", "");
  }

  bool Ready(const std::string& state, std::chrono::milliseconds limit = 60s)
  {
    // The file isn't removed afterwards, so a state's name must occur once in a script; a second
    // use would be met at once by the old file.
    return testsupport::Eventually([&] { return fs::exists(Work() / (state + ".ready")); }, limit);
  }

  // Waits for the script to open the dialog of that skin file once more,
  // takes a picture when asked, and types the keys.
  void Answer(const std::string& state, const std::string& xml,
              const std::vector<std::string>& keys, bool shoot = false)
  {
    ASSERT_TRUE(Ready(state)) << state << "\n" << Log();
    // The ready file comes before the call that opens the dialog, so on its own it doesn't mean
    // that the dialog is there. Keys sent at that point could go to the window below.
    ASSERT_TRUE(Opens(xml)) << state << "\n" << Log();
    std::this_thread::sleep_for(800ms);
    if (shoot)
      Capture(m_xvfb.Display(), Shots() / (state + ".png"));
    // An empty list is allowed: the call then just waits until the dialog is up, as for the text
    // viewer.
    for (const std::string& key : keys)
    {
      Key(key);
      std::this_thread::sleep_for(150ms);
    }
  }

  // The next opening of the dialog of that skin file.
  bool Opens(const std::string& xml, std::chrono::milliseconds limit = 20s)
  {
    const std::string line = "------ Window Init (" + xml + ") ------";
    // Earlier openings stay in the log, so the wait is for one more line than the openings counted
    // so far: the third DialogYesNo.xml waits for a count of three. Openings that need no keys
    // must be counted here too, or the next wait is met by them. The count goes up even when the
    // wait fails.
    return LogShows(line, ++m_opened[xml], limit);
  }

  // The toast's icon, coarsely: one letter a point, W white, M magenta.
  static std::string Icon(const CScreen& screen)
  {
    std::string icon;
    for (double y = 0.215; y < 0.305; y += 0.01)
      for (double x = 0.615; x < 0.675; x += 0.005)
      {
        // White is tested before magenta, and the two differ in green. Everything else becomes a
        // dot, so small differences in shade don't make two icons unequal. The grid has about nine
        // rows of twelve points, read row by row.
        const Rgb p = screen.At(x, y);
        icon += p[0] > 200 && p[1] > 200 && p[2] > 200  ? 'W'
                : p[0] > 200 && p[1] < 60 && p[2] > 200 ? 'M'
                                                        : '.';
      }
    return icon;
  }

  // Releases a script that waits in step. That wait ends by itself after 60 seconds, so a late
  // call leaves the two sides out of step.
  void Done(const std::string& state) { testsupport::WriteFile(Work() / (state + ".done"), ""); }

  CVariant Result()
  {
    // Comes last in a test: it waits for the script to save, then ends the program and checks its
    // exit status. Quitting before the file is there would cut the script off.
    EXPECT_TRUE(testsupport::Eventually([&] { return fs::exists(Out()); }, 120s)) << Log();
    Key("ctrl+q");
    EXPECT_EQ(0, m_program->Wait()) << Log();
    const std::string text = ReadFile(Out());
    return CJsonParser::Parse(text.data(), text.size());
  }

  std::optional<CRunning> m_program;
  // Openings awaited so far, by skin file. At the end some tests compare it with the number of
  // lines in the log, which shows that no dialog opened beyond those awaited.
  std::map<std::string, size_t> m_opened;
  // Pictures of the progress box by state, taken while the script waits and checked after the
  // program has ended.
  std::map<std::string, CScreen> m_progress;
};

// Questions and choices: each answer as the script sees it, the lists'
// edges, and the arguments refused before any dialog opens.
constexpr const char* AskScript = R"py(
mark('yes')
start = ticks[0]
out['yes'] = [d.yesno('Heading', 'Line one'), ticks[0] - start]
mark('no')
out['no'] = d.yesno('Heading', 'Line one', 'Line two', 'Line three')
mark('labels')
out['labels'] = d.yesno('Labelled', 'Which one?', nolabel='Never', yeslabel='Always')
mark('yesnoAuto')
out['yesnoAuto'] = timed(lambda: d.yesno('Heading', 'Closes by itself', autoclose=3000))
mark('select')
out['select'] = d.select('Choose', ['a', 'b', 'c'])
mark('selectBack')
out['selectBack'] = d.select('Choose', ('a', 'b', 'c'))
mark('selectEmpty')
out['selectEmpty'] = d.select('Nothing to choose', [])
mark('selectAuto')
out['selectAuto'] = timed(lambda: d.select('Choose', ['a'], autoclose=3000))
mark('multi')
out['multi'] = d.multiselect('Tick', ['a', 'b', 'c'])
mark('multiBack')
out['multiBack'] = d.multiselect('Tick', ['a', 'b', 'c'])
mark('multiNone')
out['multiNone'] = d.multiselect('Tick', ['a', 'b', 'c'])
mark('ok')
out['ok'] = d.ok('Told', 'One', 'Two', 'Three')
mark('text')
out['text'] = d.textviewer('Viewer', '\n'.join('Text line %d' % i for i in range(200)))
out['types'] = [type(out['yes'][0]).__name__, type(out['select']).__name__]
out['errors'] = {line: err(lambda: eval(line)) for line in [
    "d.select('h', 'abc')", "d.select('h', ['a', 5])", "d.multiselect('h', ('a', None, 3))",
    "d.multiselect('h', 7)", "d.yesno(5, 'l')", "d.ok('h')", "vringui.Dialog(1, x=2) is not None"]}
mark('errors')
)py";

// Goes through the yes/no, select, multiselect, OK and text viewer dialogs in the order AskScript
// opens them, and checks the answers at the end from the saved results.
TEST_F(ScriptDialogsOnDisplayTest, AScriptAsksQuestionsAndOffersChoices)
{
  ASSERT_NO_FATAL_FAILURE(Run(AskScript));
  // Return alone answers 0, as the next line shows, so Right has to move to the other button first
  // to get 1.
  Answer("yes", "DialogYesNo.xml", {"Right", "Return"}, true);
  Answer("no", "DialogYesNo.xml", {"Return"}, true);
  Answer("labels", "DialogYesNo.xml", {"Return"}, true);
  // No keys here: the dialog must close by itself after its 3000 ms, and the script measures how
  // long that took.
  ASSERT_TRUE(Ready("yesnoAuto"));
  ASSERT_TRUE(Opens("DialogYesNo.xml"));
  Answer("select", "DialogSelect.xml", {"Down", "Return"});
  Answer("selectBack", "DialogSelect.xml", {"Escape"});
  Answer("selectEmpty", "DialogSelect.xml", {"Escape"}, true);
  ASSERT_TRUE(Ready("selectAuto"));
  // This is the fourth opening of this dialog. If it weren't counted, the wait for "multi" would
  // be met by it, and the keys would go out before the fifth one was up.
  ASSERT_TRUE(Opens("DialogSelect.xml"));
  // Return ticks row 0, two Downs lead to row 2 and Return ticks that, which gives [0, 2]. The
  // dialog stays open for the picture; one more Down leaves the rows, and the last Return
  // confirms.
  Answer("multi", "DialogSelect.xml", {"Return", "Down", "Down", "Return"});
  Capture(m_xvfb.Display(), Shots() / "multi-ticked.png");
  Key("Down");
  Key("Return");
  // A row is ticked before Escape, so the null expected below shows that cancelling drops the
  // ticks.
  Answer("multiBack", "DialogSelect.xml", {"Return", "Escape"});
  // Three Downs pass the three rows without ticking any, and Return confirms. The result is an
  // empty list, which a script can tell from the null of a cancelled dialog.
  Answer("multiNone", "DialogSelect.xml", {"Down", "Down", "Down", "Return"});
  Answer("ok", "DialogOK.xml", {"Return"}, true);
  // The viewer's bar takes the focus; Page Down and Page Up page the text
  // as the bar's Down and Up do. The text's pixels, not the clock's.
  const auto lines = [](const CScreen& screen) {
    // A grid of about 300 by 150 points over the left part of the text, by the red value alone.
    // Two pages compare equal only if their lines stand in the same place.
    std::string white;
    for (double y = 0.2; y < 0.8; y += 0.002)
      for (double x = 0.15; x < 0.3; x += 0.001)
        white += screen.At(x, y)[0] > 200 ? 'W' : '.';
    return white;
  };
  Answer("text", "DialogTextViewer.xml", {});
  const CScreen text = Capture(m_xvfb.Display(), Shots() / "text.png");
  // Next and Prior are the X names of Page Down and Page Up.
  Key("Next");
  std::this_thread::sleep_for(500ms);
  const CScreen paged = Capture(m_xvfb.Display(), Shots() / "text-paged.png");
  Key("Down");
  std::this_thread::sleep_for(500ms);
  const CScreen third = Capture(m_xvfb.Display(), Shots() / "text-third.png");
  // Each page is scrolled to smoothly: the next key waits for it.
  Key("Prior");
  std::this_thread::sleep_for(1500ms);
  Key("Prior");
  // Two pages down need two pages up. The second scroll isn't given a fixed pause: the screen is
  // polled until its text matches the first picture.
  const bool back = Shows([&](const CScreen& screen) { return lines(screen) == lines(text); }, 5s);
  Key("Escape");
  // The script gets here only after the viewer has returned, so this also shows that Escape closed
  // it.
  ASSERT_TRUE(Ready("errors")) << Log();
  const CVariant out = Result();
  ASSERT_TRUE(out.isMember("errors")) << ReadFile(Out()) << Log();

  EXPECT_EQ(1, out["yes"][0].asInteger());
  // The thread adds about one tick every 10 ms, and the dialog is up for at least 800 ms before a
  // key is sent. If the waiting call kept the interpreter to itself, the count would hardly move.
  EXPECT_GT(out["yes"][1].asInteger(), 20) << "another script thread ran while the dialog was up";
  EXPECT_EQ(0, out["no"].asInteger());
  EXPECT_EQ(0, out["labels"].asInteger());
  EXPECT_EQ(0, out["yesnoAuto"][0].asInteger());
  // The lower limit shows that the dialog really stayed for its 3000 ms, with 0.1 s allowed for
  // timing; the upper one leaves room for opening and closing.
  EXPECT_GE(out["yesnoAuto"][1].asDouble(), 2.9);
  EXPECT_LT(out["yesnoAuto"][1].asDouble(), 6.0);
  EXPECT_EQ(1, out["select"].asInteger());
  EXPECT_EQ(-1, out["selectBack"].asInteger());
  EXPECT_EQ(-1, out["selectEmpty"].asInteger());
  EXPECT_EQ(-1, out["selectAuto"][0].asInteger());
  EXPECT_GE(out["selectAuto"][1].asDouble(), 2.9);
  ASSERT_EQ(2u, out["multi"].size()) << ReadFile(Out());
  EXPECT_EQ(0, out["multi"][0].asInteger());
  EXPECT_EQ(2, out["multi"][1].asInteger());
  EXPECT_TRUE(out["multiBack"].isNull()) << ReadFile(Out());
  EXPECT_TRUE(out["multiNone"].isArray()) << ReadFile(Out());
  EXPECT_EQ(0u, out["multiNone"].size());
  EXPECT_EQ(1, out["ok"].asInteger());
  EXPECT_TRUE(out["text"].isNull());
  EXPECT_TRUE(text.WhiteIn(0.15, 0.2, 0.3, 0.8)) << "the text is shown";
  EXPECT_TRUE(lines(text) != lines(paged)) << "paged down";
  // The three pages are compared in pairs, so a Down that did nothing or went back to the first
  // page would fail.
  EXPECT_TRUE(lines(paged) != lines(third) && lines(text) != lines(third)) << "and on";
  EXPECT_TRUE(back) << "and back to the first page";
  EXPECT_EQ("int", out["types"][0].asString()) << "flags are ints";
  EXPECT_EQ("int", out["types"][1].asString());

  const CVariant& errors = out["errors"];
  const std::pair<const char*, const char*> answers[] = {
      {"d.select('h', 'abc')",
       "TypeError: The parameter \"list\" must be either a Tuple or a List."},
      {"d.select('h', ['a', 5])",
       "TypeError: argument \"entry1\" for method \"select\" must be unicode or str"},
      {"d.multiselect('h', ('a', None, 3))",
       "TypeError: argument \"entry1\" for method \"multiselect\" must be unicode or str"},
      {"d.multiselect('h', 7)",
       "TypeError: The parameter \"options\" must be either a Tuple or a List."},
      {"d.yesno(5, 'l')",
       "TypeError: argument \"heading\" for method \"yesno\" must be unicode or str"},
      {"vringui.Dialog(1, x=2) is not None", "value True"},
  };
  // err gives "Type: message" for an exception and "value ..." with the repr of the result
  // otherwise. Entries count from 0, so entry1 is the second; with None and 3 both wrong, the
  // first of them is reported.
  for (const auto& [line, answer] : answers)
    EXPECT_EQ(answer, errors[line].asString()) << line;
  // Only the type of the error is fixed here, not the wording for a missing argument.
  EXPECT_TRUE(errors["d.ok('h')"].asString().starts_with("TypeError: "))
      << errors["d.ok('h')"].asString();
  // Seven openings were awaited, three selects with keys, one that closed by itself and three
  // multiselects. A refused list that still opened its dialog would make the log's count higher.
  EXPECT_EQ(m_opened["DialogSelect.xml"],
            CountOf(Log(), "------ Window Init (DialogSelect.xml) ------"))
      << "a refused list opens no dialog";
}

// Paths, numbers, dates, times, addresses, texts and passwords.
constexpr const char* EntryScript = R"py(
mark('file')
out['file'] = d.browse(1, 'Pick a file', 'files')
mark('files')
out['files'] = d.browse(1, 'Pick files', 'files', enableMultiple=True)
mark('cancelled')
out['cancelled'] = d.browseSingle(1, 'Cancel me', 'files', defaultt='/kept')
mark('folder')
out['folder'] = d.browse(3, 'Writable folder', 'files', defaultt='/as/given')
mark('folder7')
out['folder7'] = d.browseSingle(7, 'Any other type', 'files', defaultt='/as/given')
out['browseErrors'] = [err(lambda: d.browse(1, 'h', 'games')),
                       err(lambda: d.browseMultiple(0, 'h', 'files')),
                       err(lambda: d.browseSingle(1, 'h', 'nothing'))]
mark('date')
out['date'] = d.numeric(1, 'Date', '05/11/2016')
mark('time')
out['time'] = d.numeric(2, 'Time', '07:30')
mark('ip')
out['ip'] = d.numeric(3, 'Address')
out['silent'] = timed(lambda: d.numeric(0, ''))
def today():
    t = time.localtime()
    return '%2d/%2d/%4d' % (t.tm_mday, t.tm_mon, t.tm_year)
def clock():
    t = time.localtime()
    return '%2d:%02d' % (t.tm_hour, t.tm_min)
for case, default in [('badDate', '99/99/2016'), ('lettersDate', 'ab/cd/efgh'),
                      ('february', '30/02/2016')]:
    before = today()
    mark(case)
    out[case] = [d.numeric(1, 'Date', default), before, today()]
before = clock()
mark('badTime')
out['badTime'] = [d.input('Time', 'ab:cd', vringui.INPUT_TIME), before, clock()]
before = clock()
mark('lateTime')
out['lateTime'] = [d.numeric(2, 'Time', '25:61'), before, clock()]
mark('typed')
out['typed'] = d.input('Type')
mark('hidden')
out['hidden'] = d.input('Hidden', option=vringui.ALPHANUM_HIDE_INPUT)
mark('verify')
out['verify'] = d.input('Code', hashlib.md5(b'1234').hexdigest(), vringui.INPUT_PASSWORD,
                        vringui.PASSWORD_VERIFY)
mark('wrong')
out['wrong'] = d.input('Code', hashlib.md5(b'1234').hexdigest(), vringui.INPUT_PASSWORD,
                       vringui.PASSWORD_VERIFY)
mark('newCode')
out['newCode'] = [d.input('New code', type=vringui.INPUT_PASSWORD), hashlib.md5(b'86420975').hexdigest()]
out['unknown'] = timed(lambda: d.input('Unknown', 'x', 9))
out['types'] = [type(out['file']).__name__, type(out['date']).__name__,
                type(out['typed']).__name__]
)py";

// Browsing, numeric entry and the keyboard in turn. Files and the source that leads to them are
// written before Run, since the program is started there.
TEST_F(ScriptDialogsOnDisplayTest, AScriptAsksForPathsNumbersAndTexts)
{
  const fs::path media = m_root / "media";
  fs::create_directories(media);
  for (const char* name : {"a.txt", "b.txt"})
    testsupport::WriteFile(media / name, name);
  fs::create_directories(UserData());
  // Gives the file browser one source, so that the first Return in it enters the folder with the
  // two files.
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><files><source><name>Test files</name><path>" + media.string() +
                             "/</path></source></files></sources>");
  ASSERT_NO_FATAL_FAILURE(Run(EntryScript));
  // Into the source, then its last file.
  Answer("file", "FileBrowser.xml", {"Return"});
  // The folder needs time to be listed before End can go to its last file, b.txt.
  std::this_thread::sleep_for(700ms);
  Capture(m_xvfb.Display(), Shots() / "browse-files.png");
  Key("End");
  Key("Return");
  // The key map marks no file in the browser: OK takes the focused one.
  Answer("files", "FileBrowser.xml", {"Return"});
  std::this_thread::sleep_for(700ms);
  for (const char* key : {"End", "Right", "Return"})
    Key(key);
  Answer("cancelled", "FileBrowser.xml", {"Escape"});
  Answer("folder", "FileBrowser.xml", {"Escape"}, true);
  Answer("folder7", "FileBrowser.xml", {"Escape"});
  Answer("date", "DialogNumeric.xml", {"Return"}, true);
  Answer("time", "DialogNumeric.xml", {"Return"});
  // An octet below 26 waits for another digit: a full stop moves on.
  Answer("ip", "DialogNumeric.xml", {"1", "9", "2", "1", "6", "8", "1", "period", "2", "0"});
  // 19 is below 26, so 2 still joins it and makes 192; 168 fills up the same way. The single 1
  // needs the full stop, and 20 is ended by the Return below.
  Capture(m_xvfb.Display(), Shots() / "ip.png");
  Key("Return");
  // Return alone accepts what the entry started with, so the result tells which value the program
  // put in place of the bad default.
  for (const char* state : {"badDate", "lettersDate", "february", "badTime", "lateTime"})
    Answer(state, "DialogNumeric.xml", {"Return"});
  Answer("typed", "DialogKeyboard.xml", {"x", "y", "z", "Return"});
  Answer("hidden", "DialogKeyboard.xml", {"z", "q", "x", "j", "k", "v"});
  // Taken before Return, while the hidden text is still in the dialog.
  Capture(m_xvfb.Display(), Shots() / "hidden.png");
  Key("Return");
  Answer("verify", "DialogKeyboard.xml", {"1", "2", "3", "4", "Return"});
  Answer("wrong", "DialogKeyboard.xml", {"4", "3", "2", "1", "Return"});
  Answer("newCode", "DialogKeyboard.xml", {"8", "6", "4", "2", "0", "9", "7", "5", "Return"});
  // A new code is typed twice within a single call of the script. There is no ready file for the
  // second time, so the test waits for the opening itself.
  ASSERT_TRUE(Opens("DialogKeyboard.xml")) << "asked a second time";
  std::this_thread::sleep_for(800ms);
  for (const char* key : {"8", "6", "4", "2", "0", "9", "7", "5", "Return"})
    Key(key);
  const CVariant out = Result();
  ASSERT_TRUE(out.isMember("types")) << ReadFile(Out()) << Log();

  EXPECT_EQ((media / "b.txt").string(), out["file"].asString());
  ASSERT_TRUE(out["files"].isArray()) << ReadFile(Out());
  ASSERT_EQ(1u, out["files"].size()) << ReadFile(Out());
  EXPECT_EQ((media / "b.txt").string(), out["files"][0].asString());
  EXPECT_EQ("/kept", out["cancelled"].asString()) << "a cancelled browse gives the default";
  EXPECT_EQ("/as/given", out["folder"].asString());
  EXPECT_EQ("/as/given", out["folder7"].asString());
  EXPECT_EQ("RuntimeError: Error: GetSources given games is NULL.",
            out["browseErrors"][0].asString());
  EXPECT_EQ("RuntimeError: Error: Cannot retreive multuple directories using browse files is "
            "NULL.",
            out["browseErrors"][1].asString());
  EXPECT_EQ("RuntimeError: Error: GetSources given nothing is NULL.",
            out["browseErrors"][2].asString());
  // Day and month are padded to two places with a space, not a zero: 05 comes back as " 5". The
  // hour below follows the same form.
  EXPECT_EQ(" 5/11/2016", out["date"].asString());
  EXPECT_EQ(" 7:30", out["time"].asString());
  EXPECT_EQ("192.168.1.20", out["ip"].asString());
  EXPECT_EQ("", out["silent"][0].asString());
  // Returning this fast, with no key sent, means that the call didn't wait for the user.
  EXPECT_LT(out["silent"][1].asDouble(), 0.5) << "an empty heading shows nothing";
  // A default that is no date or time starts the entry at the present.
  for (const char* state : {"badDate", "lettersDate", "february", "badTime", "lateTime"})
  {
    const CVariant& got = out[state];
    // The script notes the clock before the dialog opens and again after it closes. The minute or
    // the day may change in between, so either text is accepted: opened at 7:29 and closed at
    // 7:30, both fit. 30/02/2016 counts as no date although its numbers look in range.
    EXPECT_TRUE(got[0].asString() == got[1].asString() || got[0].asString() == got[2].asString())
        << state << ": " << got[0].asString() << " at " << got[1].asString();
  }
  EXPECT_EQ("xyz", out["typed"].asString());
  EXPECT_EQ("zqxjkv", out["hidden"].asString());
  EXPECT_EQ("81dc9bdb52d04dc20036dbd8313ed055", out["verify"].asString())
      << "a match leaves the script's stored digest as it was";
  EXPECT_EQ("", out["wrong"].asString());
  EXPECT_EQ(out["newCode"][1].asString(), out["newCode"][0].asString())
      << "the digest of the code typed twice";
  EXPECT_EQ("", out["unknown"][0].asString());
  EXPECT_LT(out["unknown"][1].asDouble(), 0.5);
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_EQ("str", out["types"][i].asString());
  // Eight openings: date, time, address and the five bad defaults. The call with the empty heading
  // must not add a ninth.
  EXPECT_EQ(m_opened["DialogNumeric.xml"],
            CountOf(Log(), "------ Window Init (DialogNumeric.xml) ------"));
  // Six openings: typed, hidden, verify, wrong and the new code twice.
  EXPECT_EQ(m_opened["DialogKeyboard.xml"],
            CountOf(Log(), "------ Window Init (DialogKeyboard.xml) ------"))
      << "an unknown input type opens nothing";

  // Codes and their digests stay out of the log at every level.
  const std::string log = Log();
  // These texts are long or odd enough that finding one in the log is hardly chance; a short
  // number such as 1234 could turn up inside another one.
  for (const std::string& secret :
       {std::string("81dc9bdb52d04dc20036dbd8313ed055"), std::string("86420975"),
        out["newCode"][1].asString(), std::string("zqxjkv")})
    EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
}

// Toasts, the progress box and the background bars, and two scripts asking
// at the same time.
constexpr const char* ProgressScript = R"py(
out['toastCall'] = timed(lambda: d.notification('Toast heading', 'Toast message', time=-1))[1]
step('toast')
for name, icon in [('warning', vringui.NOTIFICATION_WARNING), ('error', vringui.NOTIFICATION_ERROR),
                   ('image', IMAGE)]:
    d.notification(name.title(), 'With an icon', icon, 2000, False)
    step(name)

p = vringui.DialogProgress()
out['before'] = [err(p.iscanceled), err(lambda: p.update(5)), err(p.close)]
out['create'] = timed(lambda: p.create('Progress heading', 'First line'))[1]
out['createdOn'] = until(lambda: vringui.getCurrentWindowDialogId() == 10101, 10)
step('created')
p.update(50, 'Halfway there')
step('half')
p.update(150)
step('over')
p.update(-5)
out['notCancelled'] = p.iscanceled()
mark('cancel')
out['cancelled'] = [until(lambda: p.iscanceled() == 1, 20), type(p.iscanceled()).__name__]
p.close()
out['closed'] = until(lambda: vringui.getCurrentWindowDialogId() != 10101, 10)
out['afterClose'] = [err(lambda: p.update(10, 'Closed')), err(p.iscanceled)]
q = vringui.DialogProgress()
q.create('Dropped')
out['dropOpen'] = until(lambda: vringui.getCurrentWindowDialogId() == 10101, 10)
del q
out['dropped'] = until(lambda: vringui.getCurrentWindowDialogId() != 10101, 10)

def strip():
    return vrin.getCondVisibility('Window.IsVisible(10151)')
b1 = vringui.DialogProgressBG()
b2 = vringui.DialogProgressBG()
out['bgBefore'] = [err(b1.update), err(b1.isFinished), err(b1.close)]
b1.create('Bar one', 'First bar')
b2.create('Bar two')
b1.update(30)
b2.update(80, message='Second bar')
out['bgShown'] = [until(strip, 10), b1.isFinished(), b2.isFinished()]
focus = vrin.getInfoLabel('System.CurrentControl')
step('bars')
out['focus'] = [focus, vrin.getInfoLabel('System.CurrentControl')]
b1.close()
out['bgClosed'] = [b1.isFinished(), err(lambda: b1.update(100)), b2.isFinished(), strip()]
b2.close()
out['bgGone'] = until(lambda: not strip(), 10)
b3 = vringui.DialogProgressBG()
b3.create('Dropped bar')
out['bgDropOpen'] = until(strip, 10)
del b3
out['bgDropped'] = until(lambda: not strip(), 10)

second = os.path.join(SCRIPTS, 'second.py')
open(second, 'w').write(
    'import json, vringui\n'
    'answer = vringui.Dialog().yesno("Second script", "Asked at the same time")\n'
    'json.dump(answer, open(%r, "w"))\n' % os.path.join(WORK, 'second.json'))
vrin.executebuiltin('RunScript(%s)' % second)
mark('together')
out['first'] = d.yesno('First script', 'Asked at the same time')
until(lambda: present('second.json'), 30)
vrin.sleep(200)
out['second'] = json.load(open(os.path.join(WORK, 'second.json')))
)py";

// Follows ProgressScript through toasts, the progress box, the background bars and two scripts
// asking at once. Most pictures are taken while the script is held in step, so what is on the
// screen can't change under the test.
TEST_F(ScriptDialogsOnDisplayTest, AScriptShowsToastsAndProgress)
{
  const std::string image = m_root.Path("icon.png");
  // A plain magenta picture, which Icon reports as M.
  ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "64x64", "xc:#ff00ff", image}, "", "",
                                    false, 30s));
  ASSERT_NO_FATAL_FAILURE(Run("IMAGE = r'" + image + "'\n" + ProgressScript));

  ASSERT_TRUE(Ready("toast")) << Log();
  // The script marks this state after notification has returned, so the clock starts just after
  // the toast was queued. Looking at 4 and at 6 seconds leaves a second on either side of the 5000
  // ms.
  const auto queued = std::chrono::steady_clock::now();
  EXPECT_TRUE(ShowsAToast(3s)) << "the toast shows at once";
  std::map<std::string, CScreen> toasts;
  toasts["info"] = Capture(m_xvfb.Display(), Shots() / "toast.png");
  std::this_thread::sleep_until(queued + 4s);
  EXPECT_TRUE(ShowsAToast(200ms)) << "a time of -1 shows it for 5000 ms";
  std::this_thread::sleep_until(queued + 6s);
  EXPECT_TRUE(Shows([](const CScreen& screen) { return !ToastCaptionOn(screen); }, 2s))
      << "gone after its 5000 ms";
  // Sent once the toast is gone, so that the next one doesn't have to share the screen with it.
  Done("toast");
  for (const char* name : {"warning", "error", "image"})
  {
    ASSERT_TRUE(Ready(name)) << Log();
    EXPECT_TRUE(ShowsAToast(4s)) << name;
    std::this_thread::sleep_for(300ms);
    toasts[name] = Capture(m_xvfb.Display(), Shots() / (std::string("toast-") + name + ".png"));
    // The outcome isn't checked: this just lets the 2000 ms toast go before the script may show
    // the next, so that ShowsAToast can't be met by the old one.
    Shows([](const CScreen& screen) { return !ToastCaptionOn(screen); }, 6s);
    Done(name);
  }

  // The bar, in the skin's accent, fills its left half at 50 and is gone
  // before any percentage and after one out of range.
  const auto accent = [](const Rgb& p) {
    // A bright blue: little red, green between 130 and 200, and blue above 200.
    return p[0] < 100 && p[1] > 130 && p[1] < 200 && p[2] > 200;
  };
  for (const char* state : {"created", "half", "over"})
  {
    ASSERT_TRUE(Ready(state)) << state << "\n" << Log();
    // The sample at 0.35 lies in the bar's left half, so it shows the accent at 50 per cent only.
    // For "over" the wait is for the bar of the state before to go away.
    const bool bar = std::string(state) == "half";
    Shows([&](const CScreen& screen) { return accent(screen.At(0.35, 0.557)) == bar; }, 5s);
    std::this_thread::sleep_for(300ms);
    m_progress[state] = Capture(m_xvfb.Display(), Shots() / (std::string(state) + ".png"));
    Done(state);
  }
  ASSERT_TRUE(Ready("cancel")) << Log();
  std::this_thread::sleep_for(300ms);
  // The script polls iscanceled for up to 20 seconds and closes the box itself afterwards, so the
  // key has to reach it within that time.
  Key("Escape");

  ASSERT_TRUE(Ready("bars")) << Log();
  std::this_thread::sleep_for(500ms);
  const CScreen first = Capture(m_xvfb.Display(), Shots() / "bars-first.png");
  std::this_thread::sleep_for(2200ms);
  const CScreen other = Capture(m_xvfb.Display(), Shots() / "bars-second.png");
  // Moves the focus in Home while the bars are up. The script reads the focused control's label
  // before step and again after it, so Done must follow the move.
  Key("Down");
  std::this_thread::sleep_for(500ms);
  Done("bars");

  ASSERT_TRUE(Ready("together")) << Log();
  // The two scripts race, so either question may come first. The test doesn't need to know which:
  // it answers the first with Return and the second with Right and Return.
  ASSERT_TRUE(Opens("DialogYesNo.xml")) << Log();
  std::this_thread::sleep_for(800ms);
  Capture(m_xvfb.Display(), Shots() / "together-first.png");
  Key("Return");
  // Opens waits for one more opening than before, which shows that the second question was kept
  // until the first had been answered.
  ASSERT_TRUE(Opens("DialogYesNo.xml")) << "the other one's dialog comes next\n" << Log();
  std::this_thread::sleep_for(800ms);
  Capture(m_xvfb.Display(), Shots() / "together-second.png");
  Key("Right");
  Key("Return");
  const CVariant out = Result();
  ASSERT_TRUE(out.isMember("second")) << ReadFile(Out()) << Log();

  EXPECT_LT(out["toastCall"].asDouble(), 0.5) << "a toast is only queued";
  // Each type its own icon; any other icon text is the picture it names.
  EXPECT_NE(Icon(toasts["info"]), Icon(toasts["warning"]));
  EXPECT_NE(Icon(toasts["warning"]), Icon(toasts["error"]));
  EXPECT_NE(Icon(toasts["info"]), Icon(toasts["error"]));
  // The middle of the string falls in a middle row of the grid: with nine rows of twelve points,
  // index 54 is the seventh point of the fifth row.
  EXPECT_EQ(std::string(1, 'M'), Icon(toasts["image"]).substr(Icon(toasts["image"]).size() / 2, 1))
      << "the image's magenta in the middle of the icon";
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_EQ("RuntimeError: Dialog not created.", out["before"][i].asString()) << i;
  EXPECT_LT(out["create"].asDouble(), 2.0) << "create returns with the box open";
  // At 50 per cent the bar covers 0.35 but not 0.6. Before any percentage, and after 150, not even
  // 0.35 is covered.
  EXPECT_TRUE(accent(m_progress["half"].At(0.35, 0.557)));
  EXPECT_FALSE(accent(m_progress["half"].At(0.6, 0.557)));
  EXPECT_FALSE(accent(m_progress["created"].At(0.35, 0.557)));
  EXPECT_FALSE(accent(m_progress["over"].At(0.35, 0.557)));
  EXPECT_TRUE(out["createdOn"].asBoolean());
  EXPECT_EQ(0, out["notCancelled"].asInteger());
  EXPECT_TRUE(out["cancelled"][0].asBoolean());
  EXPECT_EQ("int", out["cancelled"][1].asString());
  EXPECT_TRUE(out["closed"].asBoolean());
  // err puts "value" before a result, so this is a call that returned None without an error. The
  // flag below reads 0 again although the user had cancelled the box before it was closed.
  EXPECT_EQ("value None", out["afterClose"][0].asString());
  EXPECT_EQ("value 0", out["afterClose"][1].asString());
  EXPECT_TRUE(out["dropOpen"].asBoolean());
  // The script does no more than delete its last reference, so the box closes because the object
  // goes.
  EXPECT_TRUE(out["dropped"].asBoolean()) << "a dropped box closes";

  for (unsigned i = 0; i < 3; ++i)
    EXPECT_EQ("RuntimeError: Dialog not created.", out["bgBefore"][i].asString()) << i;
  EXPECT_EQ(1, out["bgShown"][0].asInteger());
  EXPECT_EQ(0, out["bgShown"][1].asInteger());
  EXPECT_EQ(0, out["bgShown"][2].asInteger());
  EXPECT_NE(out["focus"][0].asString(), out["focus"][1].asString())
      << "Home takes keys under the bars: " << out["focus"][0].asString();
  EXPECT_EQ(1, out["bgClosed"][0].asInteger());
  EXPECT_EQ("value None", out["bgClosed"][1].asString()) << "an update after close is harmless";
  EXPECT_EQ(0, out["bgClosed"][2].asInteger());
  // Read right after the first bar was closed, while the second was still open; the strip goes
  // away once that one is closed too.
  EXPECT_EQ(1, out["bgClosed"][3].asInteger()) << "the other bar keeps the strip";
  EXPECT_TRUE(out["bgGone"].asBoolean());
  EXPECT_TRUE(out["bgDropOpen"].asBoolean());
  EXPECT_TRUE(out["bgDropped"].asBoolean());
  EXPECT_TRUE(first.rgb != other.rgb) << "the strip shows both bars in turn";

  // One question was answered 0 and the other 1, in either order, so the sum is 1. Two scripts
  // that were given the same answer would make 0 or 2.
  EXPECT_EQ(1, out["first"].asInteger() + out["second"].asInteger())
      << "each script got its own answer: " << ReadFile(Out());
}

} // namespace
