#include "application/CommandLineParser.h"

#include "application/Application.h"
#include "application/CommandLineServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/Log.h"
#include "core/LogLevels.h"
#include "core/TextUtils.h"
#include "input/manager/InputManager.h"
#include "jobs/services/SysInfo.h"
#include "settings/AdvancedSettings.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace
{

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
  const std::string start = text.substr(0, std::char_traits<char>::length(prefix));
  return TextUtils::EqualsNoCase(start, prefix);
}

// The value of the leading digits, saturated well above any accepted delay.
unsigned LeadingNumber(const std::string& text)
{
  unsigned value = 0;
  for (const char c : text)
  {
    if (c < '0' || c > '9')
      break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 100000)
      return value;
  }
  return value;
}

constexpr unsigned MaxDelaySeconds = 359;

} // namespace

void CCommandLineParser::Parse(const char* const* argv, int argc)
{
  const auto services = GetServices<CommandLineServices>();
  if (argv && argc > 1)
  {
    for (int i = 1; i < argc; ++i)
    {
      const std::string arg = argv[i] ? argv[i] : "";
      ParseArg(arg);
      // Help and version end the process before anything plays.
      if (m_exitRequested)
        return;

      if (StartsWithNoCase(arg, "-l") || StartsWithNoCase(arg, "--lircdev"))
      {
        // The IR device name; the remote client finds its device itself.
        if (i + 1 < argc && argv[i + 1] && argv[i + 1][0] == '/')
          ++i;
      }
      else if (StartsWithNoCase(arg, "-n") || StartsWithNoCase(arg, "--nolirc"))
      {
        CInputManager::GetInstance().StopRemoteClient();
      }

      const std::string current = argv[i] ? argv[i] : "";
      if (TextUtils::EqualsNoCase(current, "-d"))
      {
        unsigned seconds = 0;
        if (i + 1 < argc && argv[i + 1])
          seconds = LeadingNumber(argv[i + 1]);
        if (seconds >= 1 && seconds <= MaxDelaySeconds)
          services->sleepSeconds(seconds);
        else
          Complain("-d takes a delay of 1 to " + std::to_string(MaxDelaySeconds) +
                   " seconds, ignored");
        ++i;
      }
    }
  }
  if (m_testMode && m_playlist.IsEmpty())
    Complain("--test needs a FILE, ignored");
  PlayPlaylist();
}

void CCommandLineParser::ParseArg(const std::string& arg)
{
  if (arg == "-fs" || arg == "--fullscreen")
  {
    CAdvancedSettings::GetInstance().startFullScreen = true;
    return;
  }
  if (arg == "-h" || arg == "--help")
  {
    DisplayHelp();
    return;
  }
  if (arg == "-v" || arg == "--version")
  {
    DisplayVersion();
    return;
  }
  if (arg == "--standalone")
  {
    CAdvancedSettings::GetInstance().SetStandalone(true);
    CApplication::GetInstance().SetStandAlone(true);
    return;
  }
  if (arg == "-p" || arg == "--portable")
  {
    CApplication::GetInstance().SetPlatformDirectories(false);
    return;
  }
  if (arg == "--debug")
  {
    EnableDebugMode();
    return;
  }
  if (arg == "--legacy-res")
    return;
  if (arg == "--test")
  {
    m_testMode = true;
    return;
  }
  static constexpr char settingsOption[] = "--settings=";
  if (arg.compare(0, sizeof(settingsOption) - 1, settingsOption) == 0)
  {
    CAdvancedSettings::GetInstance().AddSettingsFile(arg.substr(sizeof(settingsOption) - 1));
    return;
  }
  if (arg.empty())
    return;
  if (arg[0] == '-')
  {
    // Handled by Parse, which also takes their values.
    for (const char* known : {"-d", "-l", "--lircdev", "-n", "--nolirc"})
      if (StartsWithNoCase(arg, known))
        return;
    Complain("unknown option " + arg + ", ignored");
    return;
  }
  // Local paths only: a URL is checked when it is opened.
  if (arg.find("://") == std::string::npos)
  {
    std::error_code error;
    if (!std::filesystem::exists(arg, error))
      Complain(arg + ": no such file");
    else if (std::filesystem::is_directory(arg, error))
      Complain(arg + ": is a folder, not a file");
  }

  if (m_testMode)
    CApplication::GetInstance().SetTestMode(true);
  // A relative path means the working directory now: the subtitles beside
  // the file and the library's folder rows need the folder it lies in.
  std::string path = arg;
  if (arg.find("://") == std::string::npos && arg[0] != '/')
  {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(arg, error);
    if (!error)
      path = absolute.lexically_normal().string();
  }
  auto item = std::make_shared<CFileItem>(path);
  item->SetPath(path);
  m_playlist.Add(item);
}

void CCommandLineParser::Complain(const std::string& text)
{
  std::string name = CSysInfo::GetAppName();
  TextUtils::ToLower(name);
  const std::string line = name + ": " + text;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  m_complaints.push_back(line);
}

void CCommandLineParser::DisplayHelp()
{
  const std::string name = CSysInfo::GetAppName();
  std::string lower = name;
  TextUtils::ToLower(lower);
  std::printf("Usage: %s [OPTION]... [FILE]...\n\n", lower.c_str());
  std::printf("Arguments:\n");
  std::printf("  -d <n>\t\tdelay <n> seconds before starting\n");
  std::printf("  -fs\t\t\tRuns %s in full screen\n", name.c_str());
  std::printf("  --standalone\t\t%s runs in a stand alone environment without a window \n",
              name.c_str());
  std::printf("\t\t\tmanager and supporting applications. For example, that\n");
  std::printf("\t\t\tenables network settings.\n");
  std::printf("  -p or --portable\t%s will look for configurations in install folder instead of\n"
              "\t\t\t$XDG_DATA_HOME/Mivo (~/.local/share/Mivo)\n",
              name.c_str());
  std::printf("  --legacy-res\t\tEnables screen resolutions such as PAL, NTSC, etc.\n");
  std::printf("  --debug\t\tEnable debug logging\n");
  std::printf("  --version\t\tPrint version information\n");
  std::printf("  --test\t\tEnable test mode. [FILE] required.\n");
  std::printf("  --settings=<filename>\t\tLoads specified file after advancedsettings.xml "
              "replacing any settings specified\n");
  std::printf("  \t\t\t\tspecified file must exist in special://vrin/system/\n");
  std::fflush(stdout);
  RequestExit(0);
}

void CCommandLineParser::DisplayVersion()
{
  const std::string name = CSysInfo::GetAppName();
  std::printf("%s Media Center %s\n", CSysInfo::GetVersion().c_str(), name.c_str());
  std::printf("%s: a media center for the living-room screen\n", name.c_str());
  std::fflush(stdout);
  RequestExit(0);
}

void CCommandLineParser::EnableDebugMode()
{
  CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  settings.logLevel = LOG_LEVEL_DEBUG;
  settings.logLevelHint = LOG_LEVEL_DEBUG;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
}

void CCommandLineParser::PlayPlaylist()
{
  int count = 0;
  {
    CScopedLock lock(m_playlist.GetLock());
    count = m_playlist.Size();
  }

  constexpr int musicPlaylist = 0;
  const auto services = GetServices<CommandLineServices>();
  if (count > 0)
  {
    const int firstAdded = services->getPlaylistSize(musicPlaylist);
    services->addToPlaylist(musicPlaylist, m_playlist);
    if (services->isShuffled(musicPlaylist))
      services->shufflePlaylist(musicPlaylist, firstAdded);

    if (services->getCurrentPlaylist() != musicPlaylist)
    {
      if (services->isPartyModeEnabled())
        services->disablePartyMode();
      services->setCurrentPlaylist(musicPlaylist);
      services->clearPlayedFirstFile();
    }
  }

  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgPlaylistPlay, -1);
}

void CCommandLineParser::RequestExit(int code)
{
  m_exitRequested = true;
  m_exitCode = code;
}
