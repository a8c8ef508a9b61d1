// The generated modules in real scripts: each test writes a script, runs it
// through the invocation manager on a script thread of its own, in a
// sub-interpreter, and reads back what the script wrote.

#include "TwoClassApi.h"
#include "core/Context.h"
#include "core/JsonParser.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/ScriptModules.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingsWiring.h"
#include "scripting/bindings/PythonBindings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace PythonBindings
{
void InitModule_twoclass();
}

namespace
{
using testsupport::CLogCapture;
using testsupport::CTempFolder;

std::atomic<unsigned> fakeNow{5000000};

// Keeps one reference of its argument for good: an instance of a script
// that its interpreter's end never frees.
PyObject* LeakReference(PyObject*, PyObject* object)
{
  Py_INCREF(object);
  Py_RETURN_NONE;
}
PyMethodDef leakerMethods[] = {{"leak", LeakReference, METH_O, nullptr}, {}};
PyModuleDef leakerModule = {PyModuleDef_HEAD_INIT,
                            "leaker",
                            nullptr,
                            -1,
                            leakerMethods,
                            nullptr,
                            nullptr,
                            nullptr,
                            nullptr};
void InitLeaker()
{
  if (PyObject* module = PyModule_Create(&leakerModule))
  {
    PyDict_SetItemString(PyImport_GetModuleDict(), "leaker", module);
    Py_DECREF(module);
  }
}

class BindingsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    static const bool wired = [] {
      static VRIN::Context context;
      testsupport::WireVfs();
      WireBindings();
      RegisterScriptModule("twoclass", &PythonBindings::InitModule_twoclass);
      RegisterScriptModule("leaker", &InitLeaker);
      return true;
    }();
    ASSERT_TRUE(wired);
    VNPython::Get().SetClock([] { return fakeNow.load(); });
    m_manager.AddLanguageHandler(&VNPython::Get(), ".PY");
  }
  void TearDown() override
  {
    m_manager.ShutdownAll();
    EndRuntime();
  }

  // The runtime ends as the program's does, once idle for its time. A
  // script is uncounted when the frame that reaps its ended thread drops it.
  void EndRuntime()
  {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do
    {
      m_manager.ProcessFrame();
      fakeNow += 10001;
      VNPython::Get().DoHousekeeping();
      if (!VNPython::Get().IsInitialized())
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
  }

  // Runs the script body after a prologue that gives it `out`, a dict
  // written to the result file at the end; returns the file's text.
  CVariant Run(const std::string& name, const std::string& body,
               InvokerState expected = InvokerState::Done)
  {
    const std::string script = m_folder.Folder() + name + ".py";
    const std::string result = m_folder.Folder() + name + ".json";
    std::ofstream(script) << "import json, os, vrin, twoclass\n"
                             "out = {}\n"
                          << body << "\njson.dump(out, open(" << '"' << result << '"'
                          << ", 'w'))\n";
    auto invoker = m_manager.InvokerFor(script);
    EXPECT_TRUE(invoker);
    const int id = m_manager.ExecuteAsync(script, invoker, nullptr, {});
    EXPECT_GE(id, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_manager.IsRunning(id) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_manager.ProcessFrame();
    EXPECT_EQ(invoker->GetState(), expected) << m_log.Text();
    std::ifstream in(result);
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    return CJsonParser::Parse(json.data(), json.size());
  }

  CLogCapture m_log;
  CTempFolder m_folder{"pemtar-bindings"};
  CScriptInvocationManager m_manager;
};

// Python code over the generated classes: construction, methods, a class
// passed back in, a result wrapped, a subclass whose override the API calls.
TEST_F(BindingsTest, GeneratedClassesAreBuiltCalledAndSubclassedFromPython)
{
  const CVariant out = Run("classes", R"(
c = twoclass.Counter(5)
c.add(2)
out['value'] = c.value()
out['keyword'] = twoclass.Counter(start=3).value()
out['made'] = twoclass.makeCounter(7).value()
out['madeType'] = type(twoclass.makeCounter(1)).__name__
out['typeName'] = repr(twoclass.Counter)
class Mine(twoclass.Widget):
    def onPoke(self, times, why):
        self.got = '%d %s' % (times, why)
w = Mine('knob')
out['reply'] = twoclass.poke(w, 3)
out['got'] = w.got
out['name'] = w.getName()
plain = twoclass.Widget('plain')
out['plain'] = twoclass.poke(plain)
out['plainOnPoke'] = repr(plain.onPoke(1, 'why'))
try:
    plain.onPoke(1)
    out["pokeArity"] = "accepted"
except TypeError:
    out["pokeArity"] = "TypeError"
out['none'] = twoclass.poke(None)
class Bad(twoclass.Widget):
    def onPoke(self, times, why):
        raise KeyError('boom')
out['bad'] = twoclass.poke(Bad())
try:
    twoclass.poke(5)
except TypeError as e:
    out['wrongType'] = str(e)
try:
    twoclass.poke(twoclass.Counter())
except TypeError as e:
    out['otherClass'] = str(e)
class Grown(twoclass.Counter):
    pass
out['grown'] = Grown(9).value()
out['answer'] = twoclass.ANSWER
out['version'] = twoclass.__version__
)");
  struct Case
  {
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"madeType", "Counter"},
      {"typeName", "<class 'twoclass.Counter'>"},
      {"reply", ""},
      {"got", "3 poked"},
      {"name", "knob"},
      {"plain", ""},
      {"plainOnPoke", "None"},
      {"pokeArity", "TypeError"},
      {"none", "none"},
      {"wrongType", "Incorrect type passed to \"TwoClass::Poke\", was expecting a "
                    "\"TwoClass::Widget\"."},
      {"otherClass", "Incorrect type passed to \"TwoClass::Poke\", was expecting a "
                     "\"TwoClass::Widget\"."},
      {"version", "1.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(out[c.key].asString(), c.value) << c.key;
  EXPECT_EQ(out["value"].asInteger(), 7);
  EXPECT_EQ(out["keyword"].asInteger(), 3);
  EXPECT_EQ(out["made"].asInteger(), 7);
  EXPECT_EQ(out["grown"].asInteger(), 9);
  EXPECT_EQ(out["answer"].asInteger(), 42);
  // The override's error came back as the runtime's report of it.
  EXPECT_NE(out["bad"].asString().find("KeyError"), std::string::npos) << out["bad"].asString();
  EXPECT_NE(out["bad"].asString().find("boom"), std::string::npos);
  // Every object the script made went with its instances.
  EXPECT_EQ(TwoClass::Counter::live.load(), 0);
  EXPECT_EQ(TwoClass::Widget::live.load(), 0);
}

// The wrappers that take their arguments straight from the stack answer
// every call as their tuple-parsing twins do, errors and words included,
// and a script's subclass of such a class still runs its own __init__.
TEST_F(BindingsTest, StackTakingWrappersAnswerAsTheTupleParserDoes)
{
  const CVariant out = Run("stack", R"(
def answer(call):
    try:
        return 'value %r' % (call(),)
    except Exception as e:
        return '%s: %s' % (type(e).__name__, e)
calls = [((1,), {}), ((2, 'n'), {}), ((), {}), ((1, 'a', 'b'), {}), (('1',), {}), ((1.5,), {}),
         ((True,), {}), ((2**31 - 1,), {}), ((2**31,), {}), ((-2**31,), {}), ((-2**31 - 1,), {}),
         ((2**70,), {}), ((), {'step': 3}), ((4,), {'name': 'k'}), ((5,), {'bogus': 1}),
         ((5,), {'step': 1}), ((5, 7), {}), ((5, None), {}), ((6, b'x'), {})]
out['methods'] = []
for args, kwargs in calls:
    plain, fast = twoclass.Counter(), twoclass.Counter()
    out['methods'].append([repr((args, kwargs)), answer(lambda: plain.note(*args, **kwargs)),
                           answer(lambda: fast.noteFast(*args, **kwargs)).replace('noteFast', 'note')])
made = [((), {}), ((5,), {}), (('x',), {}), ((), {'start': 3}), ((1, 2), {}), ((2**40,), {}),
        ((), {'begin': 1})]
out['made'] = [[repr(c), answer(lambda: twoclass.Counter(*c[0], **c[1]).value()),
                answer(lambda: twoclass.Tally(*c[0], **c[1]).value())] for c in made]
class Seen(twoclass.Tally):
    def __init__(self, start):
        self.seen = start * 2
s = Seen(5)
out['subclass'] = [s.value(), s.seen, type(s).__name__]
out['type'] = type(twoclass.Tally(1)).__name__
)");
  ASSERT_TRUE(out.isMember("subclass")) << m_log.Text();
  ASSERT_EQ(19u, out["methods"].size());
  for (unsigned int i = 0; i < out["methods"].size(); ++i)
  {
    const CVariant& call = out["methods"][i];
    EXPECT_EQ(call[1].asString(), call[2].asString()) << call[0].asString();
  }
  // A sample, so that both cannot be wrong the same way.
  EXPECT_EQ("value 'n2'", out["methods"][1][2].asString());
  EXPECT_EQ("value '5'", out["methods"][17][2].asString());
  EXPECT_TRUE(out["methods"][4][2].asString().starts_with("TypeError: ")) << "a str for an int";
  EXPECT_TRUE(out["methods"][8][2].asString().starts_with("OverflowError: "));
  for (unsigned int i = 0; i < out["made"].size(); ++i)
  {
    const CVariant& call = out["made"][i];
    EXPECT_EQ(call[1].asString(), call[2].asString()) << call[0].asString();
  }
  EXPECT_EQ("value 5", out["made"][1][2].asString());
  EXPECT_EQ(5, out["subclass"][0].asInteger());
  EXPECT_EQ(10, out["subclass"][1].asInteger());
  EXPECT_EQ("Seen", out["subclass"][2].asString());
  EXPECT_EQ("Tally", out["type"].asString());
  EXPECT_EQ(TwoClass::Counter::live.load(), 0);
}

// Each line: a call, what the script sees, and the one line the log gets
// for it (none: no wrapper line at all).
TEST_F(BindingsTest, WrappersConvertResultsAndTranslateFailures)
{
  struct Case
  {
    const char* call;
    const char* outcome;
    const char* logged;
  };
  const Case cases[] = {
      {"vrin.log('x', 9)", "None", "NOTICE: x"},
      {"vrin.log('y', level=vrin.LOGERROR)", "None", "ERROR: y"},
      {"vrin.log()", "TypeError: function missing required argument 'msg' (pos 1)", nullptr},
      {"vrin.translatePath(5)",
       "TypeError: argument \"path\" for method \"VRINAddon::vrin::translatePath\" must be "
       "unicode or str",
       "ERROR: EXCEPTION: argument \"path\" for method \"VRINAddon::vrin::translatePath\" must be "
       "unicode or str"},
      {"vrin.getInfoLabel(None)", "TypeError: argument 1 must be str, not None", nullptr},
      {"vrin.translatePath('/tmp/a\\x00b')",
       "ValueError: embedded null character in argument \"path\" for method "
       "\"VRINAddon::vrin::translatePath\"",
       "EXCEPTION: embedded null character"},
      {"vrin.translatePath(b'/tmp/a\\x00b')",
       "ValueError: embedded null character in argument \"path\" for method "
       "\"VRINAddon::vrin::translatePath\"",
       "EXCEPTION: embedded null character"},
      {"twoclass.fail(1)", "TypeError: wrong shape", "ERROR: EXCEPTION: wrong shape"},
      {"twoclass.fail(2)", "RuntimeError: the API failed", "ERROR: EXCEPTION: the API failed"},
      {"twoclass.fail(3)",
       "RuntimeError: Unknown exception thrown from the call \"TwoClass::Fail\"",
       "ERROR: EXCEPTION: Unknown exception thrown from the call \"TwoClass::Fail\""},
      {"twoclass.fail(0)", "1", nullptr},
      {"twoclass.nameOf(twoclass.Widget('w'))", "'w'", nullptr},
      {"twoclass.nameOf(type('Sub', (twoclass.Widget,), {})('sub'))", "'sub'", nullptr},
      {"twoclass.nameOf(None)", "'none'", nullptr},
      {"twoclass.nameOf(twoclass.Counter())",
       "TypeError: Incorrect type passed to \"TwoClass::nameOf\", was expecting a \"p.Widget\" "
       "but received a \"p.TwoClass::Counter\"",
       "ERROR: EXCEPTION: Incorrect type passed to \"TwoClass::nameOf\""},
      {"twoclass.nameOf(5)",
       "TypeError: Non api type passed to \"TwoClass::nameOf\" in place of the expected type "
       "\"p.Widget.\"",
       "ERROR: EXCEPTION: Non api type passed"},
      {"twoclass.nameOf({'a': 1})",
       "TypeError: Non api type passed to \"TwoClass::nameOf\" in place of the expected type "
       "\"p.Widget.\"",
       "ERROR: EXCEPTION: Non api type passed"},
      {"twoclass.describe('plain')", "'text:plain'", nullptr},
      {"twoclass.describe()", "'text:'", nullptr},
      {"twoclass.describe(None)", "'text:'", nullptr},
      {"twoclass.describe(twoclass.Widget('knob'))", "'widget:knob'", nullptr},
      {"twoclass.describe(5)",
       "TypeError: Failed to convert to input type to either a std::string or a p.Widget",
       "ERROR: EXCEPTION: Failed to convert to input type to either a std::string or a p.Widget"},
      {"twoclass.describe(twoclass.Counter())",
       "TypeError: Failed to convert to input type to either a std::string or a p.Widget",
       "ERROR: EXCEPTION: Failed to convert"},
      {"twoclass.join(['a', b'b', None])", "'a,b,'", nullptr},
      {"twoclass.join(('x',))", "'x'", nullptr},
      {"twoclass.join({})", "TypeError: The parameter \"items\" must be either a Tuple or a List.",
       "ERROR: EXCEPTION: The parameter \"items\" must be either a Tuple or a List."},
      {"twoclass.join([1])",
       "TypeError: argument \"items\" for method \"TwoClass::Join\" must be unicode or str",
       "ERROR: EXCEPTION: argument \"items\""},
      {"twoclass.fail(4)", "0", nullptr},
      {"vrin.getCondVisibility('true')", "1", nullptr},
      {"vrin.getCondVisibility('false')", "0", nullptr},
      {"vrin.translatePath(None) == vrin.translatePath('')", "True", nullptr},
      {"os.fsencode(vrin.validatePath(b'/tmp/\\xff\\xfe/x'))", "b'/tmp/\\xff\\xfe/x'", nullptr},
      {"vrin.makeLegalFilename('/tmp/caf\\u00e9') == '/tmp/caf\\u00e9'", "True", nullptr},
      {"vrin.getCacheThumbName('/A/B.avi') == vrin.getCacheThumbName(b'/a/b.avi')", "True",
       nullptr},
      {"type(vrin.getLocalizedString(1)).__name__", "'str'", nullptr},
      {"vrin.sleep(timemillis=0)", "None", nullptr},
      {"vrin.getCleanMovieTitle(path=None)", "('', '')", nullptr},
      {"vrin.log.__doc__.splitlines()[0]",
       "\"log(msg[, level]) -- Writes the text to the program's log at the level (LOGDEBUG to "
       "LOGNONE; others are LOGNOTICE).\"",
       nullptr},
      {"'log(msg[, level]) -- ' in __import__('pydoc').render_doc(vrin.log, "
       "renderer=__import__('pydoc').plaintext)",
       "True", nullptr},
  };
  std::string body = "calls = [\n";
  for (const Case& c : cases)
    body += std::string("  r\"\"\"") + c.call + "\"\"\",\n";
  body += "]\n"
          "for i, call in enumerate(calls):\n"
          "  vrin.log('case %d.' % i, vrin.LOGNOTICE)\n"
          "  try:\n"
          "    out[str(i)] = repr(eval(call))\n"
          "  except Exception as e:\n"
          "    out[str(i)] = type(e).__name__ + ': ' + str(e)\n"
          "vrin.log('case end', vrin.LOGNOTICE)\n";
  const CVariant out = Run("wrappers", body);
  const std::string log = m_log.Text();
  for (size_t i = 0; i < std::size(cases); ++i)
  {
    const Case& c = cases[i];
    SCOPED_TRACE(c.call);
    EXPECT_EQ(out[std::to_string(i)].asString(), c.outcome);
    const size_t from = log.find("case " + std::to_string(i) + ".");
    const size_t to = log.find(i + 1 < std::size(cases) ? "case " + std::to_string(i + 1) + "."
                                                        : std::string("case end"));
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const std::string lines = log.substr(from, to - from);
    if (c.logged)
      EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
    else
      EXPECT_EQ(lines.find("EXCEPTION"), std::string::npos) << lines;
  }
}

TEST_F(BindingsTest, ModuleCarriesEveryConstant)
{
  struct Case
  {
    const char* name;
    int value;
  };
  const Case integers[] = {
      {"SERVER_WEBSERVER", 1},
      {"SERVER_AIRPLAYSERVER", 2},
      {"SERVER_UPNPSERVER", 5},
      {"SERVER_UPNPRENDERER", 4},
      {"SERVER_EVENTSERVER", 6},
      {"SERVER_JSONRPCSERVER", 3},
      {"SERVER_ZEROCONF", 7},
      {"PLAYLIST_MUSIC", 0},
      {"PLAYLIST_VIDEO", 1},
      {"PLAYER_CORE_AUTO", 0},
      {"PLAYER_CORE_DVDPLAYER", 1},
      {"PLAYER_CORE_MPLAYER", 2},
      {"PLAYER_CORE_PAPLAYER", 3},
      {"TRAY_OPEN", 16},
      {"DRIVE_NOT_READY", 1},
      {"TRAY_CLOSED_NO_MEDIA", 64},
      {"TRAY_CLOSED_MEDIA_PRESENT", 96},
      {"LOGDEBUG", 0},
      {"LOGINFO", 1},
      {"LOGNOTICE", 2},
      {"LOGWARNING", 3},
      {"LOGERROR", 4},
      {"LOGSEVERE", 5},
      {"LOGFATAL", 6},
      {"LOGNONE", 7},
      {"CAPTURE_STATE_WORKING", 0},
      {"CAPTURE_STATE_DONE", 3},
      {"CAPTURE_STATE_FAILED", 4},
      {"CAPTURE_FLAG_CONTINUOUS", 1},
      {"CAPTURE_FLAG_IMMEDIATELY", 2},
      {"ISO_639_1", 0},
      {"ISO_639_2", 1},
      {"ENGLISH_NAME", 2},
  };
  const CVariant out = Run("constants", R"(
for name in dir(vrin):
    value = getattr(vrin, name)
    if type(value) in (int, str):
        out[name] = value
)");
  for (const Case& c : integers)
  {
    ASSERT_TRUE(out.isMember(c.name)) << c.name;
    EXPECT_FALSE(out[c.name].isString()) << c.name;
    EXPECT_EQ(out[c.name].asInteger(), c.value) << c.name;
  }
  EXPECT_EQ(out["__version__"].asString(), "2.24.0");
  EXPECT_EQ(out["__date__"].asString(), "Sat Oct 29 00:11:48 ALMT 2016");
  EXPECT_EQ(out["__credits__"].asString(), "Team Mivo");
  EXPECT_EQ(out["__platform__"].asString(), "ALL");
  EXPECT_EQ(out["__author__"].asString().rfind("Team Mivo <", 0), 0u);
  EXPECT_EQ(out["__author__"].asString().back(), '>');
}

// Two scripts, one after the other and across an end of the runtime: the
// types are made once and stay valid, and every function still answers.
// The GUI module as add-on scripts import it: constants by name, the
// control types scripts only receive, made once for every interpreter.
TEST_F(BindingsTest, TheGuiModuleCarriesItsConstantsAndRefusesControls)
{
  const std::string body = R"(
import vringui
for name in ('ACTION_MOUSE_START', 'ACTION_MOUSE_LEFT_CLICK', 'KEY_MOUSE_NOOP', 'KEY_MOUSE_END',
             'KEY_VMOUSE', 'ICON_OVERLAY_HD', 'KEY_BUTTON_LEFT_THUMB_STICK_RIGHT', 'ACTION_NOOP',
             'ICON_TYPE_SETTINGS', 'INPUT_PASSWORD', 'NOTIFICATION_ERROR', '__version__'):
    out[name] = getattr(vringui, name)
for kind in ('Control', 'ControlSpin'):
    try:
        getattr(vringui, kind)()
        out[kind] = 'made'
    except TypeError as e:
        out[kind] = 'TypeError'
out['spinIsControl'] = issubclass(vringui.ControlSpin, vringui.Control)
out['listItem'] = type(vringui.ListItem()).__name__
out['type'] = id(vringui.ListItem)
)";
  const CVariant first = Run("gui", body);
  struct Case
  {
    const char* name;
    long value;
  };
  const Case integers[] = {
      {"ACTION_MOUSE_START", 100},
      {"ACTION_MOUSE_LEFT_CLICK", 100},
      {"KEY_MOUSE_NOOP", 0xEFFF},
      {"KEY_MOUSE_END", 0xEFFF},
      {"KEY_VMOUSE", 0xEFFF},
      {"ICON_OVERLAY_HD", 6},
      {"KEY_BUTTON_LEFT_THUMB_STICK_RIGHT", 283},
      {"ACTION_NOOP", 999},
      {"ICON_TYPE_SETTINGS", 109},
      {"INPUT_PASSWORD", 5},
  };
  for (const Case& c : integers)
    EXPECT_EQ(first[c.name].asInteger(), c.value) << c.name;
  EXPECT_EQ(first["NOTIFICATION_ERROR"].asString(), "error");
  EXPECT_EQ(first["__version__"].asString(), "2.24.0");
  EXPECT_EQ(first["Control"].asString(), "TypeError");
  EXPECT_EQ(first["ControlSpin"].asString(), "TypeError");
  EXPECT_TRUE(first["spinIsControl"].asBoolean());
  EXPECT_EQ(first["listItem"].asString(), "ListItem");
  const CVariant second = Run("gui2", body);
  EXPECT_EQ(second["type"].asInteger(), first["type"].asInteger());
  EXPECT_EQ(PythonBindings::TypeSetupCount("vringui"), 1);
}

TEST_F(BindingsTest, TypesAreMadeOnceAndOutliveTheRuntime)
{
  const CVariant first = Run("first", "out['type'] = id(twoclass.Counter)\n"
                                      "out['value'] = twoclass.Counter(4).value()\n");
  const CVariant second = Run("second", "out['type'] = id(twoclass.Counter)\n");
  EXPECT_EQ(first["type"].asInteger(), second["type"].asInteger());
  EXPECT_EQ(PythonBindings::TypeSetupCount("twoclass"), 1);
  EXPECT_EQ(PythonBindings::TypeSetupCount("vrin"), 1);

  EndRuntime();
  ASSERT_FALSE(VNPython::Get().IsInitialized());
  const CVariant after = Run("after", R"(
class Mine(twoclass.Widget):
    def onPoke(self, times, why):
        out['poked'] = times
twoclass.poke(Mine('again'), 2)
out['value'] = twoclass.Counter(4).value()
out['type'] = id(twoclass.Counter)
calls = [
    lambda: vrin.log('again'),
    lambda: vrin.shutdown(),
    lambda: vrin.restart(),
    lambda: vrin.executescript('special://temp/none.py'),
    lambda: vrin.executebuiltin('Skin.Reset(none)'),
    lambda: vrin.executeJSONRPC('{"jsonrpc": "2.0", "method": "JSONRPC.Ping", "id": 1}'),
    lambda: vrin.sleep(1),
    lambda: vrin.getLocalizedString(1),
    lambda: vrin.getSkinDir(),
    lambda: vrin.getLanguage(),
    lambda: vrin.getLanguage(vrin.ISO_639_1, True),
    lambda: vrin.getIPAddress(),
    lambda: vrin.getDVDState(),
    lambda: vrin.getFreeMem(),
    lambda: vrin.getInfoLabel('System.Time'),
    lambda: vrin.getInfoImage('Player.Art(thumb)'),
    lambda: vrin.playSFX('special://temp/none.wav'),
    lambda: vrin.stopSFX(),
    lambda: vrin.enableNavSounds(False),
    lambda: vrin.getCondVisibility('true'),
    lambda: vrin.getGlobalIdleTime(),
    lambda: vrin.getCacheThumbName('/a'),
    lambda: vrin.makeLegalFilename('/a/b:c'),
    lambda: vrin.translatePath('special://temp/'),
    lambda: vrin.getCleanMovieTitle('/movies/Heat (1995).avi', True),
    lambda: vrin.validatePath('/a//b'),
    lambda: vrin.getRegion('dateshort'),
    lambda: vrin.getSupportedMedia('video'),
    lambda: vrin.skinHasImage('none.png'),
    lambda: vrin.startServer(99, True),
    lambda: vrin.audioSuspend(),
    lambda: vrin.audioResume(),
    lambda: vrin.convertLanguage('English', vrin.ISO_639_2),
]
out['calls'] = len([call() for call in calls])
)");
  EXPECT_EQ(after["value"].asInteger(), 4);
  EXPECT_EQ(after["poked"].asInteger(), 2);
  EXPECT_EQ(after["calls"].asInteger(), 33);
  EXPECT_EQ(after["type"].asInteger(), first["type"].asInteger());
  EXPECT_EQ(PythonBindings::TypeSetupCount("twoclass"), 1);
  EXPECT_FALSE(m_log.Has("EXCEPTION"));
}

// Callbacks queued for a script run on its own thread when it sleeps,
// after each slice; a sleep of nothing runs none.
TEST_F(BindingsTest, SleepRunsTheScriptsQueuedCallbacks)
{
  TwoClass::TakeRan();
  const CVariant out = Run("callbacks", R"(
twoclass.later(1)
twoclass.later(2)
vrin.sleep(0)
out['afterZero'] = twoclass.ran()
vrin.sleep(20)
out['afterSleep'] = twoclass.ran()
)");
  EXPECT_EQ(out["afterZero"].asInteger(), 0);
  EXPECT_EQ(out["afterSleep"].asInteger(), 2);
  EXPECT_EQ(TwoClass::TakeRan(), (std::vector<int>{1, 2}));
}

// One wait runs what is queued in order, a failing callback logged and
// passed over, and what the callbacks queue meanwhile in the same wait.
TEST_F(BindingsTest, CallbacksQueuedByCallbacksRunInTheSameWait)
{
  TwoClass::TakeRan();
  const CVariant out = Run("chained", R"(
twoclass.laterChain(3)
twoclass.laterFail()
twoclass.later(10)
vrin.sleep(1)
out['ran'] = twoclass.ran()
)");
  EXPECT_EQ(out["ran"].asInteger(), 4);
  EXPECT_EQ(TwoClass::TakeRan(), (std::vector<int>{3, 10, 2, 1}));
  EXPECT_TRUE(m_log.Has("EXCEPTION Thrown (WrongTypeException) : a failing callback"))
      << m_log.Text();
}

// A blocking call inside another lets the interpreter lock go once, for the
// whole outer call: another thread of the script runs all the while.
TEST_F(BindingsTest, NestedBlockingCallsLetTheLockGoOnceForTheOuterCall)
{
  const CVariant out = Run("nested", R"(
import sys, threading, time
# No forced switches: only a thread that lets the lock go lets the other run
# (the interval is the process's: it is put back at the end).
interval = sys.getswitchinterval()
sys.setswitchinterval(30)
count = 0
stop = False
def spin():
    global count
    while not stop:
        count += 1
        if count % 1000 == 0:
            time.sleep(0)
spinner = threading.Thread(target=spin)
spinner.start()
while count == 0:
    time.sleep(0.001)
before = count
out['seen'] = twoclass.waitNested(400)
out['ranMeanwhile'] = count - before
stop = True
spinner.join()
sys.setswitchinterval(interval)
)");
  EXPECT_EQ(out["seen"].asInteger(), 7);
  EXPECT_GE(out["ranMeanwhile"].asInteger(), 1000);
}

// What a script's instances still hold at its end: an instance in a cycle
// is collected while its interpreter still runs (its finaliser can log), and
// one whose reference leaked is named in the WARNING and stays allocated
// (LeakSanitizer sees it kept, not lost). A script that lets its objects go
// gets no WARNING. Each case runs in a runtime of its own, as a restarted
// runtime numbers its interpreters from the start again.
TEST_F(BindingsTest, ObjectsLeftAtTheEndAreCollectedOrNamedAndKept)
{
  struct Case
  {
    const char* name;
    const char* body;
    bool leaks;
  };
  const Case cases[] = {
      {"letgo", "kept = twoclass.Counter(1)\nitem = vringui.ListItem('held')\n", false},
      {"leaked", R"(
import gc, leaker, sys
gc.disable()
class Holder:
    # The interpreter's end takes sys.path before its own collection.
    def __del__(self, sys=sys, vrin=vrin):
        vrin.log('holder collected, path %s' % ('set' if sys.path else 'gone'), vrin.LOGINFO)
h = Holder()
h.me = h
h.item = vringui.ListItem('cycle')
del h
kept = twoclass.Counter(1)
leaker.leak(kept)
)",
       true},
  };
  for (const Case& each : cases)
  {
    SCOPED_TRACE(each.name);
    EndRuntime();
    ASSERT_FALSE(VNPython::Get().IsInitialized());
    m_log.TakeText();
    Run(each.name, std::string("import vringui\n") + each.body);
    const std::string log = m_log.Text();
    const bool warned = log.find("has left several classes in memory that we couldn't clean up. "
                                 "The classes include: TwoClass::Counter\r\n") != std::string::npos;
    EXPECT_EQ(warned, each.leaks) << log;
    EXPECT_EQ(log.find("holder collected, path set") != std::string::npos, each.leaks);
    EXPECT_EQ(log.find("ListItem"), std::string::npos);
  }
}

} // namespace

namespace
{
TEST(ClassTextTest, ExpectedTextsMatchThroughTheNamespaceContext)
{
  struct Case
  {
    const char* record;
    const char* expected;
    const char* context;
    bool swap;
    bool matches;
  };
  const Case cases[] = {
      {"p.VRINAddon::vringui::ListItem", "p.VRINAddon::vringui::ListItem",
       "VRINAddon::vrin::", true, true},
      {"p.A::B::C", "p.C", "A::B::", false, true},
      {"p.B::C", "p.C", "A::B::", false, true},
      {"p.A::C", "p.C", "A::B::", false, false},
      {"A::B::C", "C", "A::B", false, true},
      {"p.C", "p.A::B::C", "A::B::", false, false},
      {"p.C", "p.A::B::C", "A::B::", true, true},
      {"p.A::B::D", "p.C", "A::B::", true, false},
      {"p.::C", "p.C", "::", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PythonBindings::ClassTextMatches(c.record, c.expected, c.context, c.swap), c.matches)
        << c.record << " / " << c.expected << " in " << c.context;
}
} // namespace
