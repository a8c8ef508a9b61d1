// The process entry: single instance, platform checks, the command line and
// the application's start-up stages and main loop.

#include "application/Application.h"
#include "application/ApplicationBuiltins.h"
#include "application/ApplicationServices.h"
#include "application/CommandLineParser.h"
#include "application/GUIBuiltins.h"
#include "application/PlayerBuiltins.h"
#include "application/ServiceWiring.h"
#include "application/SingleInstance.h"
#include "application/StopSignals.h"
#include "compat/render/GLESDevice.h"
#include "core/Context.h"
#include "core/Environment.h"
#include "core/Exception.h"
#include "core/HeapPolicy.h"
#include "core/Log.h"
#include "core/LogLevels.h"
#include "core/Win32Exception.h"
#include "filesystem/addons/AddonsDirectory.h"
#include "filesystem/library/FavouritesDirectory.h"
#include "filesystem/library/LibraryDirectory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/sources/SourcesDirectory.h"
#include "gui/controls/GUIControlRegistration.h"
#include "jobs/services/SysInfo.h"
#include "playlists/PlaylistDirectory.h"
#include "playlists/PlaylistFileDirectory.h"
#include "scripting/Scripting.h"
#include "settings/AdvancedSettings.h"
#include "settings/SkinBuiltins.h"

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Installed by main for faults nothing else handles. The stack trace is written first, so it
// exists even if writing the dump fails.
void TopLevelExceptionFilter(const fault_record* pointers)
{
  win32_exception::write_stacktrace(pointers);
  win32_exception::write_minidump(pointers);
}

bool HasSse2()
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#else
  // SSE2 belongs to x86, so on other processors there is nothing to test and the start must go on.
  return true;
#endif
}

// Stands in for a message box: the user sees it on the terminal with the
// error that ended the stage, the log keeps it.
void ShowError(const char* text)
{
  // Read before the log call at the end, since that line is an error too and could take the place
  // of the one to be shown.
  const std::string reason = CLog::GetLastError();
  std::fprintf(stderr, "ERROR: %s\n", text);
  if (!reason.empty())
    std::fprintf(stderr, "Reason: %s\n", reason.c_str());
  std::fflush(stderr);
  CLog::Log(LOGERROR, "%s", text);
}

// Both callers run this before the settings' Initialize(), so lines logged while the settings are
// read already follow the normal level.
void InitAdvancedSettings()
{
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  advanced.logLevel = LOG_LEVEL_NORMAL;
  advanced.logLevelHint = LOG_LEVEL_NORMAL;
  CLog::SetLogLevel(advanced.logLevel);
}

// Takes the application through Create, CreateGUI, Initialize and Run in that order. A stage that
// fails is reported and ends the function with -1, so the later ones can count on the earlier ones
// having succeeded.
int RunApplication(const std::vector<std::string>& complaints)
{
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // ApplicationMain has normally done this already; the flag keeps it from being done twice.
  if (!advanced.initialized)
  {
    InitAdvancedSettings();
    advanced.Initialize();
  }

  CApplication& app = CApplication::GetInstance();
  CStopSignals::Arm();
  if (!app.Create())
  {
    ShowError("Unable to create application. Exiting");
    return -1;
  }
  // The command line was read before the log was open.
  for (const std::string& complaint : complaints)
    CLog::Log(LOGWARNING, "%s", complaint.c_str());
  if (!app.CreateGUI())
  {
    ShowError("Unable to create GUI. Exiting");
    app.StopStartupWork();
    return -1;
  }
  if (!app.Initialize())
  {
    ShowError("Unable to Initialize. Exiting");
    app.StopStartupWork();
    return -1;
  }

  // Audio-device changes reach the audio engine while the main loop runs.
  const auto services = GetServices<ApplicationServices>();
  // A local object whose address is given to the service, so it must be unregistered before this
  // function returns.
  CMMNotificationClient notificationClient;
  const bool notifications = services->registerAudioNotifications(&notificationClient);

  // Stays -1 if Run() throws, so an exception on the main loop ends in the same code as a failed
  // stage.
  int result = -1;
  // Nothing thrown by the loop may leave this function, or the unregistering below would be
  // skipped.
  try
  {
    result = app.Run();
  }
  catch (const VrinCommons::UncheckedException& e)
  {
    e.LogThrowMessage("CApplication::Create()");
    ShowError("Exception caught on main loop. Exiting");
  }
  catch (...)
  {
    ShowError("Exception caught on main loop. Exiting");
  }

  if (notifications)
    services->unregisterAudioNotifications(&notificationClient);
  return result;
}

int ApplicationMain(int argc, char* argv[], CSingleInstance& instance)
{
  // Declared first and so destroyed last, after the other locals of this function.
  VRIN::Context context;
  WireServices();
  // Every later step reaches files through the protocol factories.
  XFILE::RegisterBuiltinProtocols();
  XFILE::CSourcesDirectory::Register();
  XFILE::CFavouritesDirectory::Register();
  XFILE::CLibraryDirectory::Register();
  XFILE::CAddonsDirectory::Register();
  XFILE::CPlaylistFileDirectory::Register();
  XFILE::CPlaylistDirectory::Register();
  CApplicationBuiltins::Register();
  CPlayerBuiltins::Register();
  CGUIBuiltins::Register();
  RegisterGUIControls();
  CSkinBuiltins::Register();
  StartScripting();

  InitAdvancedSettings();
  // Keeps the decimal point a dot in the C library's number functions, so that 1.5 reads as 1.5 in
  // each user's locale. It is set before the settings are read.
  std::setlocale(LC_NUMERIC, "C");
  CAdvancedSettings::GetInstance().Initialize();

  CCommandLineParser parser;
  parser.Parse(argv, argc);
  if (parser.ExitRequested())
    return parser.GetExitCode();

  // Only now, so that --help and --version answer while another copy runs.
  const std::string appName = CSysInfo::GetAppName();
  const CSingleInstance::Result single = instance.Acquire();
  // The running copy has taken over the request, so this one ends with 0, unlike the missing
  // runtime folder below, which gives 1.
  if (single == CSingleInstance::Result::AlreadyRunning)
  {
    std::fprintf(stdout, "%s is already running: its window was asked to come to the front\n",
                 appName.c_str());
    return 0;
  }
  // Two copies on one profile overwrite each other's files and log.
  if (single == CSingleInstance::Result::Unavailable)
  {
    std::fprintf(stderr,
                 "%s: no private runtime folder for the single-instance lock, not starting\n",
                 appName.c_str());
    return 1;
  }

  if (!HasSse2())
  {
    std::fprintf(stderr, "%s: Fatal Error: No SSE2 support detected\n", appName.c_str());
    return 0;
  }

  // From here on a later start can ask for the window, even while the stages in RunApplication are
  // still under way.
  if (single == CSingleInstance::Result::First)
    instance.Listen([] { CApplication::GetInstance().RequestWindowRaise(); });

  const int result = RunApplication(parser.GetComplaints());
  // The callback reaches into the application, so listening ends as soon as the main loop is over.
  instance.StopListening();
  return result;
}

} // namespace

int main(int argc, char* argv[])
{
  CHeapPolicy::Apply();
  CStopSignals::Install();
  // OpenSSL takes the path of its configuration file from this variable. It is removed before the
  // application starts, so a value left in the user's environment has no effect on it.
  CEnvironment::unsetenv("OPENSSL_CONF");
  CGLESDevice::LimitSoftwareRasteriser();

  char version[100];
  // Gives a text beginning with "16.1"; anything beyond 99 characters would be cut off.
  std::snprintf(version, sizeof(version), "%d.%d Git:%s", 16, 1, "20161028-40bf0ca");
  // The version is set before the filter is installed, so it is already known when the first fault
  // is reported.
  win32_exception::set_version(version);
  win32_exception::install_unhandled_filter(&TopLevelExceptionFilter);

  // Lives in main so that it outlasts everything ApplicationMain sets up. Nothing is acquired yet;
  // that waits until the command line has been read.
  CSingleInstance instance(CSysInfo::GetAppName() + " Media Center");
  return ApplicationMain(argc, argv, instance);
}
