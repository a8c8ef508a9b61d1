#include "player/external/ExternalPlayer.h"

#include "audio/engine/test/EngineTestSupport.h"
#include "core/VRINTinyXML.h"
#include "items/FileItem.h"
#include "player/external/ExternalPlayerServices.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace
{

using namespace std::chrono_literals;

// Writes each argument it gets, NUL-terminated, then waits as long as asked.
const char* Recorder = "#!/bin/sh\n"
                       "out=\"$0.args\"\n"
                       ": > \"$out\"\n"
                       "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out\"; done\n"
                       "sleep \"$(cat \"$0.sleep\" 2>/dev/null || echo 0)\"\n";

class CEventCallback : public IPlayerCallback
{
public:
  void OnPlayBackStarted() override
  {
    IAE* engine = CAEEngineAccess::GetEngine();
    suspendedAtStart = engine && engine->IsSuspended();
    Add("started");
  }
  void OnPlayBackEnded() override { Add("ended"); }
  void OnPlayBackStopped() override { Add("stopped"); }

  bool WaitForEnd(std::chrono::milliseconds limit)
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_events.size() >= 2; });
  }
  std::vector<std::string> Events()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }

  std::atomic<bool> suspendedAtStart{false};

private:
  void Add(const std::string& event)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
};

class ExternalPlayerTest : public enginetest::EngineTest
{
protected:
  void SetUp() override
  {
    EngineTest::SetUp();
    if (HasFatalFailure())
      return;
    m_program = m_programs.Path("player.sh");
    std::ofstream(m_program) << Recorder;
    chmod(m_program.c_str(), 0755);
    m_services.Update([this](ExternalPlayerServices& services) {
      services.showLauncherDialog = [this] { ++m_dialogs; };
    });
  }

  void SetRunTime(const std::string& seconds) { std::ofstream(m_program + ".sleep") << seconds; }

  std::string Config(const std::string& args, const std::string& extra = "") const
  {
    return "<player name=\"ext\" type=\"externalplayer\"><filename>" + m_program +
           "</filename><args>" + args + "</args>" + extra + "</player>";
  }

  // Plays the item to its end; the program's arguments.
  std::vector<std::string> Run(const std::string& config, const std::string& path,
                               CEventCallback& callback)
  {
    CVRINTinyXML doc;
    doc.Parse(config);
    CExternalPlayer player(callback);
    EXPECT_TRUE(player.Initialize(doc.RootElement()));
    EXPECT_TRUE(player.OpenFile(CFileItem(path, false), {}));
    EXPECT_TRUE(callback.WaitForEnd(20s));
    std::ifstream in(m_program + ".args", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');)
      args.push_back(arg);
    return args;
  }

  testsupport::CTempFolder m_programs{"pemtar-external"};
  testsupport::CScopedServices<ExternalPlayerServices> m_services;
  std::string m_program;
  std::atomic<int> m_dialogs{0};
};

TEST_F(ExternalPlayerTest, EachPlaceholderIsOneWholeArgument)
{
  const std::string hostile = "/media/it's a \"film\" & more; $(touch /tmp/owned) `id`.mkv";
  struct Case
  {
    std::string args;
    std::string path;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"", hostile, {hostile}},
      {"--fullscreen", hostile, {"--fullscreen", hostile}},
      {"-f \"{0}\" --title \"a b\"", hostile, {"-f", hostile, "--title", "a b"}},
      // With {0} an archive item is passed as it is.
      {"{0}",
       "zip://%2Fmedia%2Fbox.zip/inner/film.avi",
       {"zip://%2Fmedia%2Fbox.zip/inner/film.avi"}},
      {"--archive {1} --member {2}",
       "rar://%2Fmedia%2Fset.rar/cd1/film; rm -rf x.avi",
       {"--archive", "/media/set.rar", "--member", "cd1/film; rm -rf x.avi"}},
      // The built-in replacers make a network path of an smb URL.
      {"", "smb://server/share/film.avi", {"\\\\server\\share\\film.avi"}},
  };
  for (const Case& c : cases)
  {
    CEventCallback callback;
    EXPECT_EQ(Run(Config(c.args), c.path, callback), c.argv) << c.args;
    EXPECT_EQ(callback.Events(), (std::vector<std::string>{"started", "ended"}));
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/owned"));
}

TEST_F(ExternalPlayerTest, EngineIsSuspendedWhileTheProgramRuns)
{
  Start("external.raw");
  SetRunTime("2.5");
  CEventCallback callback;
  Run(Config(""), "/media/film.avi", callback);
  EXPECT_TRUE(callback.suspendedAtStart);
  EXPECT_FALSE(CAEEngineAccess::GetEngine()->IsSuspended());
  EXPECT_EQ(m_dialogs, 0) << "a program that ran for a while is no launcher";
  EXPECT_EQ(callback.Events(), (std::vector<std::string>{"started", "ended"}));
}

TEST_F(ExternalPlayerTest, QuickExitOrLauncherOpensTheDialog)
{
  CEventCallback quick;
  Run(Config(""), "/media/film.avi", quick);
  EXPECT_EQ(m_dialogs, 1);

  SetRunTime("2.5");
  CEventCallback launcher;
  Run(Config("", "<islauncher>true</islauncher>"), "/media/film.avi", launcher);
  EXPECT_EQ(m_dialogs, 2);
}

TEST_F(ExternalPlayerTest, CloseEndsTheProgram)
{
  SetRunTime("30");
  CVRINTinyXML doc;
  doc.Parse(Config(""));
  CEventCallback callback;
  CExternalPlayer player(callback);
  ASSERT_TRUE(player.Initialize(doc.RootElement()));
  ASSERT_TRUE(player.OpenFile(CFileItem("/media/film.avi", false), {}));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(player.IsPlaying());
  player.CloseFile();
  ASSERT_TRUE(callback.WaitForEnd(10s));
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(ExternalPlayerTest, ProgramThatCannotStartOrAStackPartReportsStopped)
{
  {
    CEventCallback callback;
    const std::string config = "<player><filename>/nonexistent/player</filename></player>";
    Run(config, "/media/film.avi", callback);
    EXPECT_EQ(callback.Events(), (std::vector<std::string>{"started", "stopped"}));
    EXPECT_TRUE(m_log.Has("CExternalPlayer::ExecuteApp - Failure"));
  }
  m_services.Update(
      [](ExternalPlayerServices& services) { services.currentItemIsStack = [] { return true; }; });
  for (const bool oneItem : {true, false})
  {
    SetRunTime("2.5");
    CEventCallback callback;
    Run(Config("", oneItem ? "<playonestackitem>true</playonestackitem>" : ""),
        "stack:///media/a.avi , /media/b.avi", callback);
    EXPECT_EQ(callback.Events().back(), oneItem ? "stopped" : "ended");
  }
}

TEST_F(ExternalPlayerTest, CredentialsStayOutOfTheLog)
{
  CEventCallback callback;
  const std::vector<std::string> argv = Run(Config("{0}"),
                                            "smb://user:secret@server/share/film.avi", callback);
  ASSERT_EQ(argv.size(), 1u);
  EXPECT_NE(argv[0].find("secret"), std::string::npos) << "the program gets the real path";
  EXPECT_FALSE(m_log.Has("secret"));
}

TEST(ExternalPlayerReplacers, GlobalReplacementsEnd)
{
  struct Case
  {
    std::string entry;
    std::string file;
    std::string result;
  };
  const Case cases[] = {
      {"a , a , aa , g", "banana", "baanaanaa"}, {"a , a* , X , g", "banana", "banana"},
      {"n , x* , Y , g", "banana", "banana"},    {"^b , an , AN , ", "banana", "bANana"},
      {"^q , a , b , g", "banana", "banana"},    {"[ , a , b , g", "banana", "banana"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CExternalPlayer::ApplyReplacers({c.entry}, c.file), c.result) << c.entry;
}

TEST(ExternalPlayerConfig, ReplacersAndTweaksAsConfigured)
{
  const std::string config = R"(<player name="x" type="externalplayer">
      <filename>/usr/bin/player.bat</filename>
      <hidecursor>true</hidecursor><warpcursor>sideways</warpcursor>
      <playcountminimumtime>0</playcountminimumtime>
      <replacers><replacer><match>X</match><pat>x,y</pat><rep>z</rep></replacer></replacers>
      <replacers action="prepend">
        <replacer global="true"><match>A</match><pat>a</pat><rep>b</rep></replacer>
        <replacer stop="TRUE"><match>B</match><pat>b</pat><rep>c</rep></replacer>
      </replacers></player>)";
  CVRINTinyXML doc;
  doc.Parse(config);
  IPlayerCallback callback;
  CExternalPlayer player(callback);
  ASSERT_TRUE(player.Initialize(doc.RootElement()));
  EXPECT_EQ(player.Replacers(),
            (std::vector<std::string>{"A , a , b , g", "B , b , c , s", "X , x,,y , z , "}));
  EXPECT_EQ(player.WarpCursor(), CExternalPlayer::WARP_BOTTOM_RIGHT);
  EXPECT_EQ(player.PlayCountMinimumTime(), 1);
  EXPECT_TRUE(player.HideConsole());
}

} // namespace
