/*
 * Feeds argument lists to the command line parser and checks what comes out: queued files, delays,
 * flags, complaints, printed text, the exit request and the posted play message. Parse() installs
 * services whose lambdas write into g_rec, so each call's requests can be read there afterwards.
 * Play messages reach Requests() only once ProcessMessages() runs. The recorder, messenger,
 * application and advanced settings are shared by the whole process, so the fixture resets them
 * around each test and the table loops reset what their next row reads.
 */
#include "application/CommandLineParser.h"

#include "application/Application.h"
#include "application/CommandLineServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/Log.h"
#include "input/manager/InputManager.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ScopedServices.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace MIVO::MESSAGING;

namespace
{

// What the parser asked of the subsystems above it.
struct Recorder
{
  // Kept in call order, so two -d options in one run give two entries.
  std::vector<unsigned> sleeps;

  // This and the next three fields are answers handed to the parser, to be set before Parse(). The
  // fields from added on hold what the parser asked for.
  int playlistSize = 0;
  bool shuffled = false;
  int currentPlaylist = 0;
  bool partyMode = false;
  std::vector<std::string> added;
  // -1 stands for "never called", here and in setCurrent, because 0 is a real argument for both.
  int shuffledFrom = -1;
  int partyDisabled = 0;
  int setCurrent = -1;
  int playedFirstCleared = 0;
};

// Global because the service lambdas capture nothing. Assign a fresh Recorder before a run, or the
// lists and counters carry on from the last one.
Recorder g_rec;

// Relative file names as the parser queues them.
std::vector<std::string> UnderWorkingFolder(const std::vector<std::string>& names)
{
  // Only for relative names: joining an absolute path with / would drop the working folder.
  std::vector<std::string> paths;
  for (const std::string& name : names)
    paths.push_back((std::filesystem::current_path() / name).string());
  return paths;
}

CommandLineServices RecordingServices()
{
  CommandLineServices s;
  s.getPlaylistSize = [](int) { return g_rec.playlistSize; };
  s.addToPlaylist = [](int playlist, const CFileItemList& items) {
    // Files are expected in playlist 0, each labelled with its own path.
    EXPECT_EQ(0, playlist);
    for (int i = 0; i < items.Size(); ++i)
    {
      EXPECT_EQ(items[i]->GetPath(), items[i]->GetLabel());
      g_rec.added.push_back(items[i]->GetPath());
    }
  };
  s.isShuffled = [](int) { return g_rec.shuffled; };
  s.shufflePlaylist = [](int, int from) { g_rec.shuffledFrom = from; };
  s.getCurrentPlaylist = [] { return g_rec.currentPlaylist; };
  s.setCurrentPlaylist = [](int p) { g_rec.setCurrent = p; };
  s.clearPlayedFirstFile = [] { ++g_rec.playedFirstCleared; };
  s.isPartyModeEnabled = [] { return g_rec.partyMode; };
  s.disablePartyMode = [] { ++g_rec.partyDisabled; };
  s.sleepSeconds = [](unsigned seconds) { g_rec.sleeps.push_back(seconds); };
  return s;
}

// Notes the id and first parameter of each playlist player message, in order of arrival.
class PlayRequests : public IMessageTarget
{
public:
  int GetMessageMask() override { return static_cast<int>(AppMsgMaskPlaylistPlayer); }
  void OnApplicationMessage(AppMessage* msg) override
  {
    ids.push_back(msg->dwMessage);
    params.push_back(msg->param1);
  }
  std::vector<uint32_t> ids;
  std::vector<int> params;
};

PlayRequests& Requests()
{
  // A static object, so the address given to the messenger in SetUp stays valid from test to test.
  static PlayRequests requests;
  return requests;
}

class CommandLineParserTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_rec = Recorder();
    ResetApplicationFlags();
    CAppMessenger::Get().Cleanup();
    CAppMessenger::Get().RegisterReceiver(&Requests());
    Requests().ids.clear();
    Requests().params.clear();
    ResetAdvancedSettings();
    // --debug changes the logger's level for the process, so the level found here is put back in
    // TearDown.
    m_logLevel = CLog::GetLogLevel();
  }
  void TearDown() override
  {
    CAppMessenger::Get().Cleanup();
    ResetAdvancedSettings();
    ResetApplicationFlags();
    CLog::SetLogLevel(m_logLevel);
  }

  // The application's flags as it starts.
  static void ResetApplicationFlags()
  {
    CApplication& app = CApplication::GetInstance();
    app.SetStandAlone(false);
    app.SetPlatformDirectories(true);
    app.SetTestMode(false);
  }

  static void ResetAdvancedSettings()
  {
    CAdvancedSettings& as = CAdvancedSettings::GetInstance();
    as.settingsFiles.clear();
    as.startFullScreen = false;
    as.SetStandalone(false);
    as.handleMounting = false;
  }

  struct Outcome
  {
    // Holds copies, because the parser itself is gone when Parse() returns.
    bool exitRequested;
    int exitCode;
    std::vector<std::string> complaints;
  };

  static Outcome Parse(const std::vector<std::string>& args)
  {
    // The first entry is the program's own path, as in main(). The other pointers borrow from
    // args, which outlives the call.
    std::vector<const char*> argv{"/usr/bin/pemtar"};
    for (const std::string& a : args)
      argv.push_back(a.c_str());
    testsupport::CScopedServices<CommandLineServices> services(RecordingServices());
    CCommandLineParser parser;
    parser.Parse(argv.data(), static_cast<int>(argv.size()));
    return {parser.ExitRequested(), parser.GetExitCode(), parser.GetComplaints()};
  }

  int m_logLevel = 1;
};

TEST_F(CommandLineParserTest, ArgumentsSetFlagsAndCollectFiles)
{
  struct Case
  {
    std::vector<std::string> args;
    std::vector<std::string> files;
    std::vector<unsigned> sleeps = {};
    bool testMode = false;
    bool remoteStopped = false;
  };
  // A delay outside 1 to 359 is dropped together with its value: "-d 400 a.mp3" queues a.mp3 and
  // sleeps for nothing. Leading digits count, so "12abc" gives 12, but "-d x" uses up x as the
  // value and queues no file. -l takes /dev/lirc0 but leaves f.mkv to be queued. --test works only
  // with something after it. -D, --LIRCDEV and --NoLirc show that these options ignore letter
  // case.
  const Case cases[] = {
      {{"-d", "5", "a.mp3"}, {"a.mp3"}, {5}},
      {{"-d", "400", "a.mp3"}, {"a.mp3"}},
      {{"-d", "359", "-D", "1"}, {}, {359, 1}},
      {{"-d", "0", "-d", "-3", "x"}, {"x"}},
      {{"-d", "12abc", "x"}, {"x"}, {12}},
      {{"-d", "99999999999999999999", "x"}, {"x"}},
      {{"-d", "x"}, {}},
      {{"x", "-d"}, {"x"}},
      {{"-l", "/dev/lirc0", "f.mkv"}, {"f.mkv"}},
      {{"-l", "f.mkv"}, {"f.mkv"}},
      {{"--LIRCDEV", "/dev/lirc0"}, {}},
      {{"-n", "g"}, {"g"}, {}, false, true},
      {{"--NoLirc"}, {}, {}, false, true},
      {{"--test", "f"}, {"f"}, {}, true},
      {{"f", "--test"}, {"f"}, {}, false},
      {{"--legacy-res", "f", "--legacy-res"}, {"f"}},
      {{"a", "b", "", "-x", "--unknown"}, {"a", "b"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    g_rec = Recorder();
    ResetApplicationFlags();
    // Once stopped, the remote client stays off for the process.
    const bool remoteWanted = CInputManager::GetInstance().IsRemoteClientWanted();
    const Outcome parser = Parse(c.args);
    const CApplication& app = CApplication::GetInstance();
    EXPECT_FALSE(parser.exitRequested);
    EXPECT_EQ(UnderWorkingFolder(c.files), g_rec.added);
    EXPECT_EQ(c.sleeps, g_rec.sleeps);
    EXPECT_EQ(c.testMode, app.IsTestMode());
    // After the -n row remoteWanted is already false, so later rows expect false whatever their
    // own remoteStopped says.
    EXPECT_EQ(!c.remoteStopped && remoteWanted,
              CInputManager::GetInstance().IsRemoteClientWanted());
    // No row holds an option for these four settings, so they must keep their starting values.
    EXPECT_FALSE(CAdvancedSettings::GetInstance().startFullScreen);
    EXPECT_TRUE(CAdvancedSettings::GetInstance().settingsFiles.empty());
    EXPECT_FALSE(app.IsStandAlone());
    EXPECT_TRUE(app.UsePlatformDirectories());
  }
}

TEST_F(CommandLineParserTest, UnusableArgumentsAreNamedOneLineEach)
{
  const std::string folder = ::testing::TempDir();
  const std::string missing = folder + "/pemtar-no-such-film.mkv";
  struct Case
  {
    std::vector<std::string> args;
    std::vector<std::string> complaints;
  };
  // Complaints quote the argument as it was given, hence the expected texts built from the same
  // variables. A URL is not looked up as a file, so the last row stays quiet.
  const Case cases[] = {
      {{"--nosuchoption"}, {"pemtar: unknown option --nosuchoption, ignored"}},
      {{missing}, {"pemtar: " + missing + ": no such file"}},
      {{folder}, {"pemtar: " + folder + ": is a folder, not a file"}},
      {{"-d", "abc"}, {"pemtar: -d takes a delay of 1 to 359 seconds, ignored"}},
      {{"--test"}, {"pemtar: --test needs a FILE, ignored"}},
      // Known options, values and URLs pass quietly.
      {{"-d", "5", "-l", "/dev/lirc0", "--nolirc", "--legacy-res", "http://host/a.mp3"}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    g_rec = Recorder();
    ResetApplicationFlags();
    // Compares the whole list, so an extra complaint fails as well as a missing one.
    EXPECT_EQ(c.complaints, Parse(c.args).complaints);
  }
}

TEST_F(CommandLineParserTest, OptionsReachSettingsAndApplication)
{
  CAdvancedSettings& as = CAdvancedSettings::GetInstance();
  const CApplication& app = CApplication::GetInstance();

  // These options are case-sensitive, unlike -D or --LIRCDEV: capitals leave the flags as they
  // were.
  Parse({"-FS", "--Standalone", "-P", "--DEBUG"});
  EXPECT_FALSE(as.startFullScreen);
  EXPECT_FALSE(as.IsStandalone());
  EXPECT_FALSE(app.IsStandAlone());
  EXPECT_TRUE(app.UsePlatformDirectories());

  for (const char* option : {"-fs", "--fullscreen"})
  {
    // Reset for each spelling, or the second would pass on the first one's effect.
    as.startFullScreen = false;
    Parse({option});
    EXPECT_TRUE(as.startFullScreen) << option;
  }
  for (const char* option : {"-p", "--portable"})
  {
    ResetApplicationFlags();
    Parse({option});
    EXPECT_FALSE(app.UsePlatformDirectories()) << option;
  }

  // One option sets three flags in two objects, and each is read separately.
  Parse({"--standalone"});
  EXPECT_TRUE(as.IsStandalone());
  EXPECT_TRUE(as.handleMounting);
  EXPECT_TRUE(app.IsStandAlone());

  // Whatever follows the equals sign is appended, even an empty name; without the sign nothing is
  // added.
  Parse({"--settings=extra.xml", "--settings=", "--settings"});
  EXPECT_EQ((std::vector<std::string>{"extra.xml", ""}), as.settingsFiles);

  // All three levels start at 0, so a 1 afterwards can only come from --debug.
  CLog::SetLogLevel(0);
  as.logLevel = 0;
  as.logLevelHint = 0;
  Parse({"--debug"});
  EXPECT_EQ(1, as.logLevel);
  EXPECT_EQ(1, as.logLevelHint);
  EXPECT_EQ(1, CLog::GetLogLevel());
}

TEST_F(CommandLineParserTest, HelpAndVersionPrintAndAskToExitBeforePlaying)
{
  // Compared character by character, including the tabs and the space before a line break. A
  // change to the help text has to be repeated here.
  const std::string help =
      "Usage: pemtar [OPTION]... [FILE]...\n\n"
      "Arguments:\n"
      "  -d <n>\t\tdelay <n> seconds before starting\n"
      "  -fs\t\t\tRuns Pemtar in full screen\n"
      "  --standalone\t\tPemtar runs in a stand alone environment without a window \n"
      "\t\t\tmanager and supporting applications. For example, that\n"
      "\t\t\tenables network settings.\n"
      "  -p or --portable\tPemtar will look for configurations in install folder instead of\n"
      "\t\t\t$XDG_DATA_HOME/Mivo (~/.local/share/Mivo)\n"
      "  --legacy-res\t\tEnables screen resolutions such as PAL, NTSC, etc.\n"
      "  --debug\t\tEnable debug logging\n"
      "  --version\t\tPrint version information\n"
      "  --test\t\tEnable test mode. [FILE] required.\n"
      "  --settings=<filename>\t\tLoads specified file after advancedsettings.xml replacing any "
      "settings specified\n"
      "  \t\t\t\tspecified file must exist in special://vrin/system/\n";
  struct Case
  {
    std::vector<std::string> args;
    bool isHelp;
  };
  // The first of the two options wins: "--version --help" prints the version. Files on either side
  // of --help are not queued.
  const Case cases[] = {{{"f.mp3", "--help", "g.mp3"}, true},
                        {{"-h"}, true},
                        {{"f.mp3", "-v"}, false},
                        {{"--version", "--help"}, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    g_rec = Recorder();
    ::testing::internal::CaptureStdout();
    const Outcome parser = Parse(c.args);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(parser.exitRequested);
    EXPECT_EQ(0, parser.exitCode);
    if (c.isHelp)
      EXPECT_EQ(help, out);
    else
      EXPECT_EQ(0u, out.find("16.1 Git:20161028-40bf0ca Media Center Pemtar\n")) << out;
    EXPECT_TRUE(g_rec.added.empty());
    // A posted message would show up only after this call, so the check below would prove nothing
    // without it.
    CAppMessenger::Get().ProcessMessages();
    EXPECT_TRUE(Requests().ids.empty());
  }
}

TEST_F(CommandLineParserTest, PlaylistIsQueuedAndPlayRequestPosted)
{
  // existing to partyMode set the scene through g_rec; the last three fields are the expected
  // calls, with -1 for none.
  struct Case
  {
    const char* name;
    std::vector<std::string> args;
    int existing;
    bool shuffled;
    int current;
    bool partyMode;
    int shuffledFrom;
    int partyDisabled;
    int setCurrent;
  };
  // With 3 entries already queued and shuffle on, reshuffling starts at 3, the index of the first
  // new file. Playlist 1 current means a switch to 0. With -1 current, party mode is ended before
  // the expected switch to 0; with 0 current, neither happens. Without files, no service that
  // changes anything is called.
  const Case cases[] = {
      {"nothing to play", {}, 0, true, 1, true, -1, 0, -1},
      {"appended after the existing, reshuffled", {"a", "b"}, 3, true, 0, false, 3, 0, -1},
      {"another playlist current", {"a"}, 0, false, 1, false, -1, 0, 0},
      {"party mode ends", {"a"}, 0, false, -1, true, -1, 1, 0},
      {"party mode kept when music is current", {"a"}, 0, false, 0, true, -1, 0, -1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    g_rec = Recorder();
    // Must follow the fresh Recorder, which would wipe these answers.
    g_rec.playlistSize = c.existing;
    g_rec.shuffled = c.shuffled;
    g_rec.currentPlaylist = c.current;
    g_rec.partyMode = c.partyMode;
    Requests().ids.clear();
    Requests().params.clear();

    Parse(c.args);
    EXPECT_EQ(UnderWorkingFolder(c.args), g_rec.added);
    EXPECT_EQ(c.shuffledFrom, g_rec.shuffledFrom);
    EXPECT_EQ(c.partyDisabled, g_rec.partyDisabled);
    EXPECT_EQ(c.setCurrent, g_rec.setCurrent);
    // The played-first mark is cleared exactly when the current playlist is switched.
    EXPECT_EQ(c.setCurrent == 0 ? 1 : 0, g_rec.playedFirstCleared);

    // The request waits for the main loop.
    EXPECT_TRUE(Requests().ids.empty());
    CAppMessenger::Get().ProcessMessages();
    // Exactly one request per run, even in the row without files.
    EXPECT_EQ(std::vector<uint32_t>{AppMsgPlaylistPlay}, Requests().ids);
    EXPECT_EQ(std::vector<int>{-1}, Requests().params);
  }
}

// A relative file is queued under the working directory it was typed in;
// absolute paths and URLs go as given.
TEST_F(CommandLineParserTest, FileArgumentsAreQueuedAbsolute)
{
  const std::string cwd = std::filesystem::current_path().string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"film.mkv", cwd + "/film.mkv"},
      {"./sub/../film.mkv", cwd + "/film.mkv"},
      {"/media/film.mkv", "/media/film.mkv"},
      {"http://host/film.mkv", "http://host/film.mkv"},
      {"special://home/film.mkv", "special://home/film.mkv"},
  };
  for (const auto& [arg, queued] : cases)
  {
    SCOPED_TRACE(arg);
    g_rec = Recorder();
    Parse({arg});
    EXPECT_EQ(std::vector<std::string>{queued}, g_rec.added);
    // Drains the play request this run posted, so that none pile up across the rows.
    CAppMessenger::Get().ProcessMessages();
  }
}

} // namespace
