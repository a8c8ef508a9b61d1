/*
 * Plays an item by running another program and waiting for it to exit. Initialize turns the
 * player's XML into settings and a list of path rewrites; OpenFile stores the path and starts the
 * thread, whose Process does the work: it rewrites the path, fills in the arguments, gives up
 * cursor, window and audio, runs the program through ExecuteApp, then takes them all back and
 * reports the outcome to the callback. CloseFile acts from outside that thread through
 * m_bAbortRequest and m_process. As the program reports no position, GetTime judges progress by
 * the clock.
 */
#include "player/external/ExternalPlayer.h"

#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/IAE.h"
#include "compat/window/Window.h"
#include "core/Log.h"
#include "core/QuotedWords.h"
#include "core/RegExp.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "player/external/ExternalPlayerServices.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// inherits the environment.
extern char** environ;

namespace
{

// Joins the four fields of a replacer entry: match, pattern, replacement, flags. Escape doubles
// commas inside a field, so a " , " in user text is stored as " ,, " and cannot be taken for a
// separator.
constexpr const char* Separator = " , ";
// A program that returns sooner than this is taken for a launcher whose real player may still be
// running.
constexpr unsigned int LauncherTimeMs = 2000;
// Longest wait for the audio engine to suspend; after it the program is started anyway.
constexpr unsigned int SuspendLimitMs = 2000;

// The size check guards the subtraction, which would wrap for a text shorter than the ending. Case
// matters, so ".BAT" does not match ".bat".
bool EndsWith(const std::string& text, const std::string& end)
{
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Unescape(std::string text)
{
  TextUtils::Replace(text, ",,", ",");
  return text;
}

std::string Escape(std::string text)
{
  TextUtils::Replace(text, ",", ",,");
  return text;
}

// The template split at blanks, with double quotes grouping and removed.
std::vector<std::string> SplitTemplate(const std::string& text)
{
  return SplitQuotedWords(text, " ");
}

// For the log alone: the quotes show where each argument begins and ends, as in "a" "b c". The
// program gets the separate strings, never this text.
std::string Joined(const std::vector<std::string>& args)
{
  std::string text;
  for (const std::string& arg : args)
    text += (text.empty() ? "\"" : " \"") + arg + "\"";
  return text;
}

} // namespace

CExternalPlayer::CExternalPlayer(IPlayerCallback& callback)
    : CThread("ExternalPlayer"), m_callback(callback)
{}

CExternalPlayer::~CExternalPlayer()
{
  // Must come before StopThread: the thread may be blocked in waitpid, which ends when the child
  // does, and CloseFile is what asks the child to end.
  CloseFile();
  StopThread();
}

// Fails without a config element or a filename; other missing elements keep their defaults.
bool CExternalPlayer::Initialize(const TiXmlElement* config)
{
  if (!config)
    return false;
  XmlHelpers::GetString(config, "filename", m_filename);
  if (m_filename.empty())
  {
    TiXmlPrinter printer;
    config->Accept(&printer);
    CLog::Log(LOGERROR, "ExternalPlayer Error: filename element missing from: %s", printer.CStr());
    return false;
  }
  CLog::Log(LOGNOTICE, "ExternalPlayer Filename: %s", m_filename.c_str());

  XmlHelpers::GetString(config, "args", m_args);
  XmlHelpers::GetBoolean(config, "playonestackitem", m_playOneStackItem);
  XmlHelpers::GetBoolean(config, "islauncher", m_islauncher);
  XmlHelpers::GetBoolean(config, "hidevrin", m_hidevrin);
  // Without the element the default depends on the program: batch files get their console hidden.
  if (!XmlHelpers::GetBoolean(config, "hideconsole", m_hideconsole))
    m_hideconsole = EndsWith(m_filename, ".bat");

  // hidecursor is read first, so a valid warpcursor overrides the corner chosen here.
  bool hideCursor = false;
  if (XmlHelpers::GetBoolean(config, "hidecursor", hideCursor) && hideCursor)
    m_warpcursor = WARP_BOTTOM_RIGHT;

  std::string warpCursor;
  if (XmlHelpers::GetString(config, "warpcursor", warpCursor) && !warpCursor.empty())
  {
    if (warpCursor == "bottomright")
      m_warpcursor = WARP_BOTTOM_RIGHT;
    else if (warpCursor == "bottomleft")
      m_warpcursor = WARP_BOTTOM_LEFT;
    else if (warpCursor == "topleft")
      m_warpcursor = WARP_TOP_LEFT;
    else if (warpCursor == "topright")
      m_warpcursor = WARP_TOP_RIGHT;
    else if (warpCursor == "center")
      m_warpcursor = WARP_CENTER;
    else
    {
      warpCursor = "none";
      CLog::Log(LOGWARNING, "ExternalPlayer: invalid value for warpcursor: %s", warpCursor.c_str());
    }
  }

  if (const TiXmlElement* minimum = config->FirstChildElement("playcountminimumtime"))
  {
    // atoi yields 0 for text that is no number, and the lower bound turns that, 0 and negatives
    // into 1.
    if (const char* text = minimum->GetText())
      m_playCountMinTime = std::max(1, std::atoi(text));
  }

  CLog::Log(LOGNOTICE,
            "ExternalPlayer Tweaks: hideconsole (%s), hidevrin (%s), islauncher (%s), warpcursor "
            "(%s)",
            m_hideconsole ? "true" : "false", m_hidevrin ? "true" : "false",
            m_islauncher ? "true" : "false", warpCursor.c_str());

  m_filenameReplacers.push_back("^smb:// , / , \\\\ , g");
  m_filenameReplacers.push_back("^smb:\\\\\\\\ , smb:(\\\\\\\\[^\\\\]*\\\\) , \\1 , ");

  // Runs after the built-in entries were added, so that a replacers element can drop them, follow
  // them or go before them.
  for (const TiXmlElement* replacers = config->FirstChildElement("replacers"); replacers;
       replacers = replacers->NextSiblingElement("replacers"))
    GetCustomRegexpReplacers(replacers);
  return true;
}

// Turns one replacers element into entries for ApplyReplacers. An action attribute decides the
// mode, and append is looked at only when action is absent; any other word in either means
// replacing the list.
void CExternalPlayer::GetCustomRegexpReplacers(const TiXmlElement* replacers)
{
  int mode = 0; // 0 clear and append, 1 append, 2 prepend
  if (const char* action = replacers->Attribute("action"))
  {
    if (strcasecmp(action, "append") == 0)
      mode = 1;
    else if (strcasecmp(action, "prepend") == 0)
      mode = 2;
  }
  else if (const char* append = replacers->Attribute("append"))
  {
    if (strcasecmp(append, "yes") == 0)
      mode = 1;
  }
  // Drops the built-in entries and also those of earlier replacers elements.
  if (mode == 0)
    m_filenameReplacers.clear();

  // Keeps prepended entries in their written order: the first goes to index 0, the second to index
  // 1. Inserting each at the front would reverse them.
  size_t insertAt = 0;
  for (const TiXmlElement* replacer = replacers->FirstChildElement("replacer"); replacer;
       replacer = replacer->NextSiblingElement("replacer"))
  {
    if (!replacer->FirstChild())
      continue;
    const char* globalAttr = replacer->Attribute("global");
    const char* stopAttr = replacer->Attribute("stop");
    const bool global = globalAttr && strcasecmp(globalAttr, "true") == 0;
    const bool stop = stopAttr && strcasecmp(stopAttr, "true") == 0;

    std::string match, pattern, replacement;
    XmlHelpers::GetString(replacer, "match", match);
    XmlHelpers::GetString(replacer, "pat", pattern);
    XmlHelpers::GetString(replacer, "rep", replacement);
    if (pattern.empty())
    {
      CLog::Log(LOGERROR, "  Missing <Pat> tag");
      continue;
    }
    if (replacement.empty())
    {
      CLog::Log(LOGERROR, "  Missing <Rep> tag");
      continue;
    }
    CLog::Log(LOGDEBUG, "  Registering replacer:");
    CLog::Log(LOGDEBUG, "    Match:[%s] Pattern:[%s] Replacement:[%s]", match.c_str(),
              pattern.c_str(), replacement.c_str());
    CLog::Log(LOGDEBUG, "    Global:[%s] Stop:[%s]", global ? "true" : "false",
              stop ? "true" : "false");
    // With match "a,b", pattern "x", replacement "y" and both flags set, this gives "a,,b , x , y
    // , gs". Without flags the fourth field is empty, but its separator is still written, as
    // ApplyReplacers wants four fields.
    const std::string entry = Escape(match) + Separator + Escape(pattern) + Separator +
                              Escape(replacement) + Separator + (global ? "g" : "") +
                              (stop ? "s" : "");
    if (mode == 2)
      m_filenameReplacers.insert(m_filenameReplacers.begin() + static_cast<long>(insertAt++),
                                 entry);
    else
      m_filenameReplacers.push_back(entry);
  }
}

// Runs the entries in order, each on the result of the one before, so their order matters. An
// entry that is malformed or has an invalid expression is passed over and the rest still apply.
std::string CExternalPlayer::ApplyReplacers(const std::vector<std::string>& replacers,
                                            std::string mainFile, std::string* shown)
{
  // The log sees the same rewrite of the redacted name.
  std::string shownFile = shown ? *shown : CURL::GetRedacted(mainFile);
  const char* name = "CExternalPlayer::Process";
  for (const std::string& entry : replacers)
  {
    const std::vector<std::string> parts = TextUtils::Split(entry, Separator);
    if (parts.size() != 4)
      continue;
    const std::string match = Unescape(parts[0]);
    CRegExp regExp(parts[3].find('i') != std::string::npos);
    if (!regExp.RegComp(match))
    {
      CLog::Log(LOGERROR, "%s: Invalid RegExp:'%s'", name, match.c_str());
      continue;
    }
    // The real path alone decides whether an entry applies; the redacted name just follows, so
    // both go through the same entries.
    if (regExp.RegFind(mainFile) < 0)
      continue;

    const std::string pattern = Unescape(parts[1]);
    // The same object is compiled again, now with the expression to replace; the match has done
    // its work.
    if (!regExp.RegComp(pattern))
    {
      CLog::Log(LOGERROR, "%s: Invalid RegExp:'%s'", name, pattern.c_str());
      continue;
    }
    const std::string replacement = Unescape(parts[2]);
    const bool global = parts[3].find('g') != std::string::npos;
    const bool stop = parts[3].find('s') != std::string::npos;

    // The search resumes after the inserted text and ends on an empty match:
    // a replacement that holds its own match would otherwise loop for ever.
    auto rewrite = [&](std::string& text) {
      unsigned int position = 0;
      while (position <= text.size())
      {
        const int start = regExp.RegFind(text, position);
        if (start < 0)
          break;
        const int length = regExp.GetGroupLength(0);
        if (length <= 0)
          break;
        // Must follow the RegFind of this round, whose groups it fills in, such as the \1 of the
        // second built-in entry.
        const std::string inserted = regExp.GetReplacement(replacement);
        text = text.substr(0, static_cast<size_t>(start)) + inserted +
               text.substr(static_cast<size_t>(start + length));
        // With "/" replaced by "//" in "a/b/c", the first hit at 1 sets the position to 3, so the
        // next hit is the slash at 4 and not the one just inserted.
        position = static_cast<unsigned int>(start) + static_cast<unsigned int>(inserted.size());
        if (!global)
          break;
      }
    };
    rewrite(mainFile);
    rewrite(shownFile);
    CLog::Log(LOGINFO, "%s: File matched:'%s' (RE='%s',Rep='%s') new filename:'%s'.", name,
              match.c_str(), pattern.c_str(), replacement.c_str(), shownFile.c_str());
    // Reached only by an entry whose match was found, so a stop entry that does not apply lets the
    // later ones run.
    if (stop)
      break;
  }
  if (shown)
    *shown = shownFile;
  return mainFile;
}

// {0} stands for the main file. If no argument holds it, {1} is the main file and {2} the content
// inside an archive; if none of these occurs, the main file becomes the last argument. With {0}
// present, {1} and {2} stay as written.
std::vector<std::string> CExternalPlayer::BuildArguments(const std::string& argsTemplate,
                                                         const std::string& mainFile,
                                                         const std::string& archiveContent)
{
  // Split before the names are filled in, so a path with blanks stays one argument even without
  // quotes in the template.
  std::vector<std::string> args = SplitTemplate(argsTemplate);
  int replaced = 0;
  for (std::string& arg : args)
    replaced += TextUtils::Replace(arg, "{0}", mainFile);
  if (!replaced)
  {
    for (std::string& arg : args)
    {
      // {2} goes before {1}, so a main file whose own name contains "{2}" is not altered.
      replaced += TextUtils::Replace(arg, "{2}", archiveContent);
      replaced += TextUtils::Replace(arg, "{1}", mainFile);
    }
  }
  if (!replaced)
    args.push_back(mainFile);
  return args;
}

// Returns before the program has been started, so true does not mean that it runs; a failed launch
// is told through OnPlayBackStopped.
bool CExternalPlayer::OpenFile(const CFileItem& file, const CPlayerStartOptions& /*options*/)
{
  // Everything Process and GetTime read is set before Create starts the thread.
  m_bIsPlaying = true;
  m_time = 0;
  m_playbackStartTime = VrinThreads::SystemClockMillis();
  m_launchFilename = file.GetPath();
  CLog::Log(LOGNOTICE, "%s: %s", "CExternalPlayer::OpenFile",
            CURL::GetRedacted(m_launchFilename).c_str());
  Create();
  return true;
}

void CExternalPlayer::CloseFile(bool /*reopen*/)
{
  // Set before the child is looked up: if none has been started yet, ExecuteApp sees the flag and
  // does not start one.
  m_bAbortRequest = true;
  GetServices<ExternalPlayerServices>()->closeLauncherDialog();
  // Read once, so that the test and the kill use the same value. 0 means no child, and kill with 0
  // would signal this program's own process group.
  const pid_t process = m_process;
  if (m_bIsPlaying && process > 0)
    kill(process, SIGTERM);
}

void CExternalPlayer::Process()
{
  const char* name = "CExternalPlayer::Process";
  std::string mainFile = m_launchFilename;
  std::string archiveContent;

  // A template with {0} gets the item's path as it is. Otherwise URLs that the program could not
  // open are taken apart, for archives into the container, which is the host part, and the file
  // inside it.
  if (m_args.find("{0}") == std::string::npos)
  {
    const CURL url(m_launchFilename);
    if (url.IsProtocol("zip") || url.IsProtocol("rar") || url.IsProtocol("udf"))
    {
      mainFile = url.GetHostName();
      archiveContent = url.GetFileName();
    }
    else if (url.IsProtocol("musicdb"))
      mainFile = GetServices<ExternalPlayerServices>()->translateMusicDbUrl(m_launchFilename);
    else if (url.IsProtocol("bluray"))
    {
      // The host part of a bluray URL is itself a URL: either a udf image, split like an archive,
      // or a folder to which the file name is added.
      const CURL inner(url.GetHostName());
      if (inner.IsProtocol("udf"))
      {
        mainFile = inner.GetHostName();
        archiveContent = inner.GetFileName();
      }
      else
        mainFile = PathUtils::AddFileToFolder(inner.Get(), url.GetFileName());
    }
  }

  std::string shownFile = CURL::GetRedacted(mainFile);
  mainFile = ApplyReplacers(m_filenameReplacers, mainFile, &shownFile);

  CLog::Log(LOGNOTICE, "%s: Player : %s", name, m_filename.c_str());
  CLog::Log(LOGNOTICE, "%s: File   : %s", name, shownFile.c_str());
  CLog::Log(LOGNOTICE, "%s: Content: %s", name, CURL::GetRedacted(archiveContent).c_str());
  CLog::Log(LOGNOTICE, "%s: Args   : %s", name, m_args.c_str());
  CLog::Log(LOGNOTICE, "%s: Start", name);

  const std::vector<std::string> args = BuildArguments(m_args, mainFile, archiveContent);
  // The same template with redacted names, for ExecuteApp to log. As splitting comes before
  // filling in, both lists have the same number of arguments.
  m_shownArgs = BuildArguments(m_args, shownFile, CURL::GetRedacted(archiveContent));

  auto services = GetServices<ExternalPlayerServices>();
  int savedX = 0, savedY = 0;
  bool warped = false;
  // May be null; then the size counts as 0, and hiding and showing are skipped.
  CWinSystemWin32DX* window = CWinSystemWin32DX::GetCreatedInstance();
  if (m_warpcursor != WARP_NONE)
  {
    int width = window ? static_cast<int>(window->GetWidth()) : 0;
    int height = window ? static_cast<int>(window->GetHeight()) : 0;
    int x = 0, y = 0;
    switch (m_warpcursor)
    {
      case WARP_TOP_RIGHT:
        x = width;
        break;
      case WARP_BOTTOM_RIGHT:
        x = width;
        y = height;
        break;
      case WARP_BOTTOM_LEFT:
        y = height;
        break;
      case WARP_CENTER:
        x = width / 2;
        y = height / 2;
        break;
      default:
        break;
    }
    CLog::Log(LOGNOTICE, "%s: Warping cursor to (%d,%d)", name, x, y);
    warped = compatwindow::WarpCursor(x, y, savedX, savedY);
  }

  // A launcher returns while the real player may still run, so the window is not hidden for it.
  const bool hidden = m_hidevrin && !m_islauncher && window;
  if (hidden)
  {
    CLog::Log(LOGNOTICE, "%s: Hiding %s window", name, "Pemtar");
    window->Hide();
  }

  // Replaces the time set in OpenFile; both GetTime and the launcher check below count from here.
  m_playbackStartTime = VrinThreads::SystemClockMillis();

  if (IAE* engine = CAEEngineAccess::GetEngine())
  {
    engine->Suspend();
    const unsigned int start = VrinThreads::SystemClockMillis();
    bool suspended = false;
    while (VrinThreads::SystemClockMillis() - start < SuspendLimitMs && !m_bStop)
    {
      // Fetched anew in each round, as the engine may go away meanwhile; no engine counts as
      // suspended.
      IAE* current = CAEEngineAccess::GetEngine();
      if (!current || current->IsSuspended())
      {
        suspended = true;
        break;
      }
      Sleep(50);
    }
    if (!suspended)
      CLog::Log(LOGERROR, "%s: AudioEngine did not suspend before launching external player", name);
  }

  // Sent before the launch, so a program that cannot be started yields a started event followed by
  // a stopped one.
  m_callback.OnPlayBackStarted();

  const bool ok = ExecuteApp(m_filename, args);

  if (ok &&
      (m_islauncher || VrinThreads::SystemClockMillis() - m_playbackStartTime < LauncherTimeMs))
  {
    if (m_hidevrin && window)
    {
      CLog::Log(LOGNOTICE, "%s: %s cannot stay hidden for a launcher process", name, "Pemtar");
      window->Show(false);
    }
    // After CloseFile, which has already closed the dialog, it must not be opened again.
    if (!m_bAbortRequest)
      services->showLauncherDialog();
  }

  CLog::Log(LOGNOTICE, "%s: Stop", name);
  m_bIsPlaying = false;
  if (window)
  {
    window->Restore();
    CLog::Log(LOGNOTICE, "%s: Showing %s window", name, "Pemtar");
    window->Show(true);
  }
  // Only a warp that succeeded filled in savedX and savedY.
  if (warped)
  {
    CLog::Log(LOGNOTICE, "%s: Restoring cursor to (%d,%d)", name, savedX, savedY);
    int ignoredX = 0, ignoredY = 0;
    compatwindow::WarpCursor(savedX, savedY, ignoredX, ignoredY);
  }

  IAE* engine = CAEEngineAccess::GetEngine();
  if (!engine || !engine->Resume())
    CLog::Log(LOGFATAL, "%s: Failed to restart AudioEngine after return from external player",
              name);

  services->wakeScreen();

  // ok says that the program ran, not that it exited well. A stack item with playonestackitem set
  // is reported as stopped even after a good run.
  if (ok && !(m_playOneStackItem && services->currentItemIsStack()))
    m_callback.OnPlayBackEnded();
  else
    m_callback.OnPlayBackStopped();
}

// Blocks until the program exits. True means it was started and waited for; its exit status is not
// examined.
bool CExternalPlayer::ExecuteApp(const std::string& program, const std::vector<std::string>& args)
{
  const char* name = "CExternalPlayer::ExecuteApp";
  // The arguments are logged with the item's credentials hidden.
  CLog::Log(
      LOGNOTICE, "%s: %s %s", name, program.c_str(),
      Joined(m_shownArgs.size() == args.size() ? m_shownArgs : std::vector<std::string>()).c_str());

  if (m_bAbortRequest)
    return false;

  // The pointers refer to the strings of program and args, which outlive the call. The list starts
  // with the program's name and must end with a null pointer. No shell is involved, so quotes and
  // blanks in an argument reach the program unchanged.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // Gives the error as its return value, not in errno, and searches PATH when the name has no
  // slash.
  const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0)
  {
    CLog::Log(LOGNOTICE, "%s - Failure: %d", name, error);
    return false;
  }
  // From here on CloseFile can end the child.
  m_process = pid;

  int status = 0;
  pid_t waited;
  // A signal can interrupt the wait while the child still runs. Without the retry, Process would
  // take the screen and audio back too early.
  do
    waited = waitpid(pid, &status, 0);
  while (waited < 0 && errno == EINTR);
  // Once the child has been waited for, the system may give its number to another process, which
  // CloseFile must not signal.
  m_process = 0;
  if (waited < 0)
  {
    CLog::Log(LOGNOTICE, "%s: WAIT_FAILED (%d)", name, errno);
    return false;
  }
  CLog::Log(LOGNOTICE, "%s: WAIT_OBJECT_0", name);
  return true;
}

// Stays at 0 for the minimum time, then jumps to the full length. The division drops the fraction:
// with a minimum of 10, 10.9 s still gives 0 and 11 s gives the whole length. m_totalTime is in
// seconds, the result in milliseconds.
int64_t CExternalPlayer::GetTime()
{
  if ((VrinThreads::SystemClockMillis() - m_playbackStartTime) / 1000 >
      static_cast<unsigned int>(m_playCountMinTime))
    m_time = m_totalTime * 1000;
  return m_time;
}

float CExternalPlayer::GetPercentage()
{
  // An unknown length of 0 would divide by zero, so it gives 0 percent. Otherwise the result
  // follows the jump in GetTime, from 0 to 100.
  const float percent = m_totalTime
                            ? static_cast<float>(GetTime()) * 100.0f / (m_totalTime * 1000.0f)
                            : 0.0f;
  CLog::Log(LOGDEBUG, "Percentage is %f", static_cast<double>(percent));
  return percent;
}
