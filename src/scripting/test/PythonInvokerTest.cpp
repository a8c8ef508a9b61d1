// Scripts run through the invocation manager and the Python engine manager
// on real script threads, in sub-interpreters of the embedded runtime.

#include "scripting/PythonInvoker.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "application/lib/MessengerServices.h"
#include "core/Event.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "scripting/AddonPythonInvoker.h"
#include "scripting/PythonError.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptModulesWiring.h"
#include "testsupport/TempFolder.h"

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace
{
using testsupport::CLogCapture;
using testsupport::CTempFolder;

std::atomic<unsigned> fakeNow{1000000};

class ScriptRunTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    testsupport::WireScriptModules();
    VNPython::Get().SetClock([] { return fakeNow.load(); });
    m_manager.AddLanguageHandler(&VNPython::Get(), ".PY");
  }
  void TearDown() override
  {
    m_manager.ShutdownAll();
    // Each test leaves the runtime as the program does once idle: ended.
    fakeNow += 10001;
    VNPython::Get().DoHousekeeping();
  }

  std::string Write(const std::string& name, const std::string& text)
  {
    const std::string path = m_folder.Folder() + name;
    std::ofstream(path) << text;
    return path;
  }

  // Starts the script and returns its invoker.
  std::shared_ptr<ILanguageInvoker> Start(const std::string& path, int& id,
                                          const std::vector<std::string>& arguments = {})
  {
    auto invoker = m_manager.InvokerFor(path);
    EXPECT_TRUE(invoker);
    id = m_manager.ExecuteAsync(path, invoker, nullptr, arguments);
    EXPECT_GE(id, 0);
    return invoker;
  }

  bool WaitEnded(int id, unsigned milliseconds = 20000)
  {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (m_manager.IsRunning(id))
    {
      if (std::chrono::steady_clock::now() > until)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_manager.ProcessFrame();
    return true;
  }

  InvokerState Run(const std::string& path)
  {
    int id = -1;
    auto invoker = Start(path, id);
    EXPECT_TRUE(WaitEnded(id));
    return invoker ? invoker->GetState() : InvokerState::NotStarted;
  }

  CLogCapture m_log;
  CTempFolder m_folder{"pemtar-scripts"};
  CScriptInvocationManager m_manager;
};

TEST_F(ScriptRunTest, OutcomesAreLoggedAsTheyEnd)
{
  struct Case
  {
    const char* name;
    const char* source;
    InvokerState state;
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
  };
  const std::vector<Case> cases = {
      {"success",
       "x = 1\n",
       InvokerState::Done,
       {"script successfully run", "-->Python Interpreter Initialized<--"},
       {"Error Type"}},
      {"exit",
       "import sys\nsys.exit()\n",
       InvokerState::Failed,
       {"script aborted"},
       {"Error Type", "successfully run"}},
      {"syntax",
       "def (:\n",
       InvokerState::Failed,
       {"-->Python callback/script returned the following error<--",
        "Error Type: <class 'SyntaxError'>", "-->End of Python script error report<--"},
       {"successfully run"}},
      {"raise",
       "def f():\n  raise ValueError('x')\nf()\n",
       InvokerState::Failed,
       {"Error Type: <class 'ValueError'>", "Error Contents: x",
        "Traceback (most recent call last):", ", in f", "ValueError: x"},
       {"script aborted"}},
      {"thread",
       "import threading, time\n"
       "def f():\n  time.sleep(0.4)\n"
       "threading.Thread(target=f, daemon=True).start()\n",
       InvokerState::Done,
       {"waiting on thread", "script successfully run"},
       {}},
      // Modules of lib-dynload bind to the runtime the program opened.
      {"extension",
       "import _json, _queue\n",
       InvokerState::Done,
       {"script successfully run"},
       {"Error Type"}},
      {"output",
       "import sys\nprint('to-the-log')\nsys.stderr.write('to-the-errors')\n",
       InvokerState::Done,
       {"DEBUG: to-the-log", "ERROR: to-the-errors"},
       {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_log.TakeText();
    EXPECT_EQ(Run(Write(std::string(c.name) + ".py", c.source)), c.state);
    const std::string text = m_log.TakeText();
    for (const std::string& line : c.logged)
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const std::string& line : c.notLogged)
      EXPECT_EQ(text.find(line), std::string::npos) << line;
  }

  // A missing file gets no thread at all.
  EXPECT_EQ(m_manager.ExecuteAsync(m_folder.Folder() + "gone.py"), -1);
  EXPECT_TRUE(m_log.Has("Not executing non-existing script"));
}

TEST_F(ScriptRunTest, ScriptSeesItsArgumentsPathAndFile)
{
  const std::string out = m_folder.Folder() + "out.json";
  // A pure-Python package of Debian's: one with a C extension of the old
  // single-phase kind (as requests pulls in simplejson's when it is there)
  // leaves memory behind at each sub-interpreter's end.
  const std::string script = Write(
      "probe.py", "import sys, json, os\n"
                  "import idna\n"
                  "json.dump({'version': list(sys.version_info[:2]), 'argv': sys.argv,\n"
                  "           'path': sys.path, 'file': __file__}, open(r'" +
                      out + "', 'w'))\n");
  int id = -1;
  Start(script, id, {script, "x", "y"});
  ASSERT_TRUE(WaitEnded(id));
  EXPECT_TRUE(m_log.Has("script successfully run")) << m_log.Text();
  std::ifstream in(out);
  const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(json.find("\"version\": [3, 11]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"argv\": [\"" + script + "\", \"x\", \"y\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"path\": [\"" + m_folder.Folder().substr(0, m_folder.Folder().size() - 1) +
                      "\", "),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"/usr/lib/python3.11\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"/usr/lib/python3/dist-packages\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"file\": \"" + script + "\""), std::string::npos) << json;
}

TEST_F(ScriptRunTest, StopEndsScriptsThatListenAndThoseThatDoNot)
{
  {
    int id = -1;
    auto invoker = Start(
        Write("polls.py",
              "import vrin, time\nwhile not vrin.abortRequested:\n  time.sleep(0.02)\n"),
        id);
    while (invoker->GetState() != InvokerState::Running)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const unsigned start = VrinThreads::SystemClockMillis();
    EXPECT_TRUE(m_manager.Stop(id));
    EXPECT_LT(VrinThreads::SystemClockMillis() - start, 5000u);
    ASSERT_TRUE(WaitEnded(id));
    EXPECT_TRUE(m_log.Has("script termination took"));
    EXPECT_EQ(invoker->GetState(), InvokerState::Done);
    // Once it has ended there is nothing to stop.
    EXPECT_FALSE(invoker->Stop(true));
  }
  {
    int id = -1;
    auto invoker = Start(Write("spins.py", "import threading\n"
                                           "def spin():\n  while True: pass\n"
                                           "threading.Thread(target=spin).start()\n"
                                           "spin()\n"),
                         id);
    while (invoker->GetState() != InvokerState::Running)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(m_manager.Stop(id));
    ASSERT_TRUE(WaitEnded(id, 15000));
    EXPECT_TRUE(m_log.Has("script didn't stop in 5 seconds - let's kill it"));
    EXPECT_TRUE(m_log.Has("script aborted"));
    EXPECT_FALSE(m_log.Has("did not end after SystemExit"));
  }
}

// Tells its caller the run is over, as a caller waiting for a script is told.
class CToldWhenDone : public CAddonPythonInvoker
{
public:
  using CAddonPythonInvoker::CAddonPythonInvoker;
  void OnExecutionDone() override
  {
    CAddonPythonInvoker::OnExecutionDone();
    done.Set();
  }
  CEvent done{true, false};
};

TEST_F(ScriptRunTest, ScriptsOnAThreadAnotherScriptLeftStartClean)
{
  const std::string out = m_folder.Folder() + "runs.txt";
  const std::string script = Write(
      "reused.py", "import sys, threading, vrin\n"
                   "seen = hasattr(vrin, 'left')\n"
                   "vrin.left = 1\n"
                   "open(r'" +
                       out +
                       "', 'a').write('%s %s %d\\n' % (sys.argv[1:], seen,\n"
                       "                                 threading.get_ident()))\n");
  for (const char* argument : {"first", "second"})
  {
    auto invoker = std::make_shared<CToldWhenDone>(&VNPython::Get());
    const int id = m_manager.ExecuteAsync(script, invoker, nullptr, {script, argument});
    ASSERT_TRUE(invoker->done.WaitMSec(20000));
    ASSERT_TRUE(WaitEnded(id));
  }
  std::ifstream in(out);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first.substr(0, first.rfind(' ')), "['first'] False");
  EXPECT_EQ(second.substr(0, second.rfind(' ')), "['second'] False");
  // The second ran on the thread the first one left.
  EXPECT_EQ(first.substr(first.rfind(' ')), second.substr(second.rfind(' ')));
}

TEST_F(ScriptRunTest, MoreScriptsAtOnceThanThreadsKeptAllEndAndMoreRun)
{
  const std::string go = m_folder.Folder() + "go";
  const std::string waits = Write("waits.py", "import os, time\nwhile not os.path.exists(r'" + go +
                                                  "'):\n  time.sleep(0.01)\n");
  std::vector<int> ids;
  for (size_t i = 0; i < CScriptInvocationManager::IdleThreadsKept + 3; ++i)
  {
    int id = -1;
    Start(waits, id);
    ids.push_back(id);
  }
  std::ofstream(go).close();
  for (int id : ids)
    ASSERT_TRUE(WaitEnded(id));
  EXPECT_EQ(Run(Write("after.py", "x = 1\n")), InvokerState::Done);
}

// Stopped between its interpreter's start and the file: nothing of the file runs.
class CStopsEarly : public CPythonInvoker
{
public:
  using CPythonInvoker::CPythonInvoker;
  bool stopAnswer = true;

protected:
  void PrepareInterpreter() override
  {
    CPythonInvoker::PrepareInterpreter();
    stopAnswer = Stop(true);
  }
};

TEST_F(ScriptRunTest, StopBeforeTheFileRunsNothing)
{
  const std::string marker = m_folder.Folder() + "ran";
  const std::string script = Write("early.py", "open(r'" + marker + "', 'w').write('x')\n");
  auto invoker = std::make_shared<CStopsEarly>(&VNPython::Get());
  const int id = m_manager.ExecuteAsync(script, invoker, nullptr, {});
  ASSERT_TRUE(WaitEnded(id));
  EXPECT_FALSE(invoker->stopAnswer);
  EXPECT_FALSE(std::ifstream(marker).good());
  EXPECT_TRUE(m_log.Has("script successfully run"));
}

// Answers the script's message on the main thread.
class CMainThreadReceiver : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskApplication; }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage*) override { ++answered; }
  std::atomic<int> answered{0};
};

TEST_F(ScriptRunTest, MainThreadStoppingAScriptThatWaitsForItServesIt)
{
  static CMainThreadReceiver receiver;
  static const bool registered = [] {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&receiver);
    return true;
  }();
  ASSERT_TRUE(registered);
  const std::thread::id mainThread = std::this_thread::get_id();
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([mainThread](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [mainThread] { return std::this_thread::get_id() == mainThread; };
  });

  int id = -1;
  auto invoker = Start(Write("waits.py", "import vrin, time\n"
                                         "while not vrin.abortRequested:\n  time.sleep(0.01)\n"
                                         "vrin.executebuiltin('Notification(a,b)', True)\n"),
                       id);
  while (invoker->GetState() != InvokerState::Running)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int before = receiver.answered;
  EXPECT_TRUE(m_manager.Stop(id));
  ASSERT_TRUE(WaitEnded(id));
  EXPECT_EQ(receiver.answered, before + 1);
  EXPECT_TRUE(m_log.Has("script termination took"));
}

// The script already waits on the main thread, inside a built-in, when the
// main thread stops it: the stop takes the script's interpreter lock first,
// which the wait must have let go of.
TEST_F(ScriptRunTest, MainThreadStoppingAScriptBlockedOnABuiltInServesIt)
{
  static CMainThreadReceiver receiver;
  static const bool registered = [] {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&receiver);
    return true;
  }();
  ASSERT_TRUE(registered);
  const std::thread::id mainThread = std::this_thread::get_id();
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([mainThread](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [mainThread] { return std::this_thread::get_id() == mainThread; };
  });

  int id = -1;
  auto invoker = Start(Write("blocked.py", "import vrin\n"
                                           "vrin.log('waiting on main', vrin.LOGNOTICE)\n"
                                           "vrin.executebuiltin('Notification(a,b)', True)\n"
                                           "while not vrin.abortRequested:\n  vrin.sleep(10)\n"),
                       id);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!m_log.Has("waiting on main") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Into the wait: the message stays queued until this thread serves it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int before = receiver.answered;
  EXPECT_TRUE(m_manager.Stop(id));
  ASSERT_TRUE(WaitEnded(id));
  EXPECT_EQ(receiver.answered, before + 1);
  EXPECT_EQ(invoker->GetState(), InvokerState::Done);
}

// The main thread holds the GUI lock, as it does for a frame, and stops a
// script that asks for skin conditions, which need that lock: the script
// waits for it without holding its interpreter lock, which the stop takes.
TEST_F(ScriptRunTest, MainThreadHoldingTheGuiLockStopsAScriptReadingConditions)
{
  const std::thread::id mainThread = std::this_thread::get_id();
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([mainThread](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [mainThread] { return std::this_thread::get_id() == mainThread; };
  });
  CGraphicContext& context = CGraphicContext::GetInstance();

  int id = -1;
  auto invoker = Start(Write("conditions.py", "import vrin\n"
                                              "vrin.log('reading conditions', vrin.LOGNOTICE)\n"
                                              "while not vrin.abortRequested:\n"
                                              "  vrin.getCondVisibility('true')\n"
                                              "  vrin.getInfoLabel('System.Time')\n"),
                       id);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!m_log.Has("reading conditions") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    CScopedLock gui(context);
    // The script is now waiting for the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_manager.Stop(id));
  }
  ASSERT_TRUE(WaitEnded(id));
  EXPECT_EQ(invoker->GetState(), InvokerState::Done);
}

TEST_F(ScriptRunTest, RuntimeEndsTenSecondsAfterTheLastScriptAndStartsAgain)
{
  ASSERT_EQ(Run(Write("one.py", "x = 1\n")), InvokerState::Done);
  ASSERT_TRUE(VNPython::Get().IsInitialized());
  fakeNow += 10000;
  m_manager.ProcessFrame();
  EXPECT_TRUE(VNPython::Get().IsInitialized());
  fakeNow += 1;
  m_manager.ProcessFrame();
  EXPECT_FALSE(VNPython::Get().IsInitialized());
  EXPECT_TRUE(m_log.Has("Python, unloading python shared library"));

  m_log.TakeText();
  EXPECT_EQ(Run(Write("two.py", "import json, ssl\nassert json.loads('[1]') == [1]\n")),
            InvokerState::Done);
  EXPECT_TRUE(m_log.Has("initializing python engine."));
  EXPECT_TRUE(m_log.Has("script successfully run"));
}

TEST_F(ScriptRunTest, RuntimeLeavesSignalsAndLocaleToTheProgram)
{
  struct sigaction before
  {};
  sigaction(SIGINT, nullptr, &before);
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  ASSERT_EQ(Run(Write("plain.py", "import locale, signal\nx = 1.5\n")), InvokerState::Done);
  struct sigaction after
  {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
}

// What one listener heard, in order, shared by all of them.
struct CHeard
{
  std::vector<std::string> lines;
};

class CPlayerProbe : public IScriptPlayerListener
{
public:
  CPlayerProbe(std::string name, CHeard& heard) : m_name(std::move(name)), m_heard(heard) {}
  std::function<void()> onEvent;
  void OnPlayerEvent(const std::string& callback, int arg1, int) override
  {
    m_heard.lines.push_back(m_name + ":" + callback + ":" + std::to_string(arg1));
    if (onEvent)
      onEvent();
  }

private:
  std::string m_name;
  CHeard& m_heard;
};

class CMonitorProbe : public IScriptMonitor
{
public:
  CMonitorProbe(std::string addon, CHeard& heard) : m_addon(std::move(addon)), m_heard(heard) {}
  std::string AddonId() const override { return m_addon; }
  void NotifySettingsChanged() override { Hear("settings"); }
  void NotifyScanStarted(const std::string& library) override { Hear("scan:" + library); }
  void NotifyDatabaseScanStarted(const std::string& library) override { Hear("dbscan:" + library); }
  void NotifyNotification(const std::string&, const std::string& method,
                          const std::string&) override
  {
    Hear("note:" + method);
  }
  void NotifyAbortRequested() override { Hear("abort"); }

private:
  void Hear(const std::string& what) { m_heard.lines.push_back(m_addon + ":" + what); }
  std::string m_addon;
  CHeard& m_heard;
};

TEST_F(ScriptRunTest, EventsReachTheListenersThatWantThem)
{
  VNPython& engine = VNPython::Get();
  // Events are dropped while no runtime runs.
  {
    CHeard heard;
    CPlayerProbe early("early", heard);
    engine.AddPlayerListener(&early);
    if (!engine.IsInitialized())
      engine.OnPlayerEvent("OnPlayBackStarted", 0, 0);
    engine.RemovePlayerListener(&early);
    EXPECT_TRUE(heard.lines.empty());
  }
  ASSERT_EQ(Run(Write("keep.py", "x = 1\n")), InvokerState::Done);
  ASSERT_TRUE(engine.IsInitialized());

  struct Case
  {
    const char* name;
    std::function<void(CHeard&)> run;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {"a listener removes a later one during the fan-out",
       [&](CHeard& heard) {
         CPlayerProbe a("a", heard), b("b", heard), c("c", heard);
         a.onEvent = [&] { engine.RemovePlayerListener(&c); };
         engine.AddPlayerListener(&a);
         engine.AddPlayerListener(&b);
         engine.AddPlayerListener(&c);
         engine.OnPlayerEvent("OnPlayBackSeek", 7, 0);
         engine.RemovePlayerListener(&a);
         engine.RemovePlayerListener(&b);
       },
       {"a:OnPlayBackSeek:7", "b:OnPlayBackSeek:7"}},
      {"one removal takes a listener registered twice",
       [&](CHeard& heard) {
         CPlayerProbe twice("twice", heard);
         engine.AddPlayerListener(&twice);
         engine.AddPlayerListener(&twice);
         engine.RemovePlayerListener(&twice);
         engine.OnPlayerEvent("OnPlayBackPaused", 0, 0);
       },
       {}},
      {"settings and aborts reach their add-on's monitors only",
       [&](CHeard& heard) {
         CMonitorProbe a("a", heard), b("b", heard);
         engine.AddMonitorListener(&a);
         engine.AddMonitorListener(&b);
         engine.OnAddonSettingsSaved("b");
         CAddonPythonInvoker invoker(&engine);
         auto record = std::make_shared<AddonRecord>();
         record->id = "a";
         invoker.SetAddon(record);
         engine.RelayAbortRequest(&invoker);
         engine.RemoveMonitorListener(&a);
         engine.RemoveMonitorListener(&b);
       },
       {"b:settings", "a:abort"}},
      {"a plain script's stop reaches no other script's monitors",
       [&](CHeard& heard) {
         CMonitorProbe a("a", heard), plain("", heard);
         engine.AddMonitorListener(&a);
         engine.AddMonitorListener(&plain);
         CAddonPythonInvoker invoker(&engine);
         engine.RelayAbortRequest(&invoker);
         engine.RemoveMonitorListener(&a);
         engine.RemoveMonitorListener(&plain);
       },
       {}},
      {"a music scan: its two entries, then the notification",
       [&](CHeard& heard) {
         CMonitorProbe m("m", heard);
         engine.AddMonitorListener(&m);
         engine.Announce(ANNOUNCEMENT::AudioLibrary, "vrin", "OnScanStarted", CVariant());
         engine.RemoveMonitorListener(&m);
       },
       {"m:scan:music", "m:dbscan:music", "m:note:AudioLibrary.OnScanStarted"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CHeard heard;
    c.run(heard);
    EXPECT_EQ(heard.lines, c.heard);
  }
}

TEST(ScriptErrorReportTest, ReportsTypeValueAndTraceback)
{
  EXPECT_EQ(ScriptErrorReport("T", "v", "tb\n"),
            "-->Python callback/script returned the following error<--\n"
            " - NOTE: IGNORING THIS CAN LEAD TO MEMORY LEAKS!\n"
            "Error Type: T\nError Contents: v\ntb\n-->End of Python script error report<--\n");
  EXPECT_EQ(ScriptErrorReport("", "v", "tb"),
            "-->Python callback/script returned the following error<--\n"
            " - NOTE: IGNORING THIS CAN LEAD TO MEMORY LEAKS!\n<unknown exception type>");
}

} // namespace
