#include "application/Application.h"
#include "addons/AddonMgr.h"
#include "addons/kinds/Service.h"
#include "addons/kinds/SkinInfo.h"
#include "application/AddonLookup.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/scanner/MusicInfoScanner.h"
#include "video/VideoInfoTag.h"

#include "application/ApplicationPlayer.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationServices.h"
#include "application/Autorun.h"
#include "application/GUIBuiltins.h"
#include "application/GUIWindowScreensaverDim.h"
#include "application/IActionListener.h"
#include "application/LangInfo.h"
#include "application/SaveFileStateQueue.h"
#include "application/Splash.h"
#include "application/StopSignals.h"
#include "application/Weather.h"
#include "application/lib/ApplicationMessenger.h"
#include "audio/dsp/ActiveAEDSP.h"
#include "audio/engine/AEEngineAccess.h"
#include "audio/streams/FFmpegLog.h"
#include "commands/Builtins.h"
#include "compat/window/Window.h"
#include "core/CriticalSection.h"
#include "core/Environment.h"
#include "core/FrameClock.h"
#include "core/LanguageCodes.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/Observer.h"
#include "core/RegExp.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "core/Win32Exception.h"
#include "database/DatabaseManager.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/DllLibCurlGlobal.h"
#include "filesystem/File.h"
#include "filesystem/protocols/NfsConnection.h"
#include "filesystem/protocols/RarManager.h"
#include "filesystem/protocols/SAPSessions.h"
#include "filesystem/protocols/SFTPSession.h"
#include "filesystem/protocols/SMBClient.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/ZipFile.h"
#include "filesystem/util/Util.h"
#include "gui/GraphicContext.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIAudioManager.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/StereoscopicsManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/ButtonTranslator.h"
#include "input/keyboard/KeyboardLayoutManager.h"
#include "input/lib/Action.h"
#include "input/manager/InertialPanHandler.h"
#include "input/manager/InputManager.h"
#include "jobs/JobManager.h"
#include "jobs/services/AlarmClock.h"
#include "jobs/services/CPUInfo.h"
#include "jobs/services/RssManager.h"
#include "jobs/services/SeekHandler.h"
#include "jobs/services/SysInfo.h"
#include "network/services/NetworkServices.h"
#include "network/upnp/UPnP.h"
#include "network/upnp/UPnPSettings.h"
#include "network/wakeonaccess/WakeOnAccess.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "peripherals/Peripherals.h"
#include "pictures/lib/GUILargeTextureManager.h"
#include "platform/win32/DllLoaderEnvironment.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/PowerManager.h"
#include "platform/win32/SectionLoader.h"
#include "platform/win32/Win32PowerSyscall.h"
#include "platform/win32/Win32Util.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "player/selection/PlayerCoreFactory.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/video/WinRenderer.h"
#include "playlists/PlayListPlayer.h"
#include "profiles/ProfilesManager.h"
#include "pvr/PVRManager.h"
#include "pvr/epg/EpgContainer.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/TextureManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/Settings.h"
#include "windows/ViewStateSettings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace MIVO::MESSAGING;

namespace
{

// Set by Create, where the application starts answering the messenger.
std::atomic<CApplication*> g_created{nullptr};
// The instance once GetInstance has made it.
std::atomic<CApplication*> g_createdInstance{nullptr};

constexpr const char* Dashes =
    "-----------------------------------------------------------------------";
constexpr unsigned int SlowPassMs = 500;
constexpr unsigned int NothingPresentedFrameMs = 40;
// The longest idle sleep, for what changes on its own and tells no one.
constexpr unsigned int MaxIdleWaitMs = 60000;
// The power timers compare with "more than": wake a little after them.
constexpr unsigned int PowerTimerSlackMs = 10;
// Released GUI textures stay this long for a window that takes them back.
constexpr unsigned int UnusedTextureMs = 5000;
constexpr unsigned int LowFrameRateFrameMs = 200;
constexpr unsigned int ExternalPlayerFrameMs = 1000;
constexpr unsigned int VideoFrameWaitMs = 100;
constexpr float MaxFrameTimeSeconds = 0.5f;
constexpr int StandardResolutions = 14;

// Whether a dialog on screen may change without telling the main loop.
bool HasChangingDialog()
{
  const CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (!windows.HasDialogOnScreen())
    return false;
  if (windows.HasModalDialog())
    return true;
  std::vector<int> shown;
  windows.GetActiveModelessWindows(shown);
  return std::any_of(shown.begin(), shown.end(), [&windows](int id) {
    auto* dim = windows.GetWindow<CGUIWindowScreensaverDim>(id);
    return dim == nullptr || !dim->IsStill();
  });
}

int BuildBitness()
{
  return static_cast<int>(sizeof(void*) * 8);
}

const char* BuildKind()
{
#ifdef NDEBUG
  return "Release";
#else
  return "Debug";
#endif
}

std::string LowerAppName()
{
  std::string name = CSysInfo::GetAppName();
  TextUtils::ToLower(name);
  return name;
}

// A move of a full-screen window means it went to another screen.
bool IsWindowSystemFullScreen()
{
  return CWinSystemWin32DX::GetInstance().IsFullScreen();
}

void RaiseOnMainThread(void*)
{
  CApplication::GetInstance().RequestWindowRaise();
}

// The seek handler as one of the application's action listeners.
class CSeekHandlerListener : public IActionListener
{
public:
  bool OnAction(const CAction& action) override
  {
    return CSeekHandler::GetInstance().OnAction(action);
  }
};

// The start-up lock runs when it is on and the master profile has a code;
// false when the code was not given, and Initialize fails before anything
// else starts.
bool CheckStartUpLock()
{
  if (!CSettings::HasBeenInitialized() ||
      !CSettings::Get().GetBool(CSettings::SETTING_MASTERLOCK_STARTUPLOCK))
    return true;
  ProfileLocks master;
  std::string lastLogin;
  if (!GetServices<GUIPasswordServices>()->getProfile(0, master, lastLogin) ||
      master.lockMode == LockModeNone || master.lockCode.empty())
    return true;
  return g_passwordManager.CheckStartUpLock();
}

} // namespace

CApplication* CApplication::Created()
{
  return g_created;
}

CApplication& CApplication::GetInstance()
{
  // Never destroyed: threads of other subsystems may still ask it whether it
  // is stopping while the process exits.
  static CApplication* const instance = [] {
    auto* made = new CApplication();
    g_createdInstance = made;
    return made;
  }();
  return *instance;
}

CApplication* CApplication::GetCreatedInstance()
{
  return g_createdInstance;
}

CApplication::CApplication()
    : m_pPlayer(std::make_unique<CApplicationPlayer>()),
      m_musicScanner(std::make_unique<MUSIC_INFO::CMusicInfoScanner>()),
      m_critSection(std::make_unique<CCriticalSection>()),
      m_inertialPan(std::make_unique<CInertialPanHandler>()),
      m_actionListenersLock(std::make_unique<CCriticalSection>()),
      m_seekListener(std::make_unique<CSeekHandlerListener>()),
      m_itemCurrentFile(std::make_unique<CFileItem>()),
      m_currentStack(std::make_unique<CFileItemList>()),
      m_stackFileItemToUpdate(std::make_unique<CFileItem>()),
      m_playStateMutex(std::make_unique<CCriticalSection>()),
      m_progressItem(std::make_unique<CFileItem>())
{}

CApplication::~CApplication() = default;

bool CApplication::IsCurrentThread() const
{
  return m_threadID.load() == std::this_thread::get_id();
}

void CApplication::CloseNetworkShares()
{
  CLog::Log(LOGDEBUG, "CApplication::CloseNetworkShares: Closing all network shares");
  XFILE::CSMBClient::Get().Close();
  CSFTPSessionManager::DropAllSessions();
  // A call under way holds NFS while its server answers; the idle pass
  // closes what is left.
  CNfsConnection::Get().CloseAllUnlessBusy();
}

int CApplication::GetMessageMask()
{
  return static_cast<int>(AppMsgMaskApplication);
}

void CApplication::RequestWindowRaise()
{
  if (!m_windowCreated)
    return;
  if (!IsCurrentThread())
  {
    static AppMessageCallback raise{&RaiseOnMainThread, nullptr};
    CAppMessenger::Get().PostMsg(AppMsgCallback, -1, -1, &raise);
    return;
  }
  DoRaiseWindow();
}

void CApplication::DoRaiseWindow()
{
  CWinSystemWin32DX& winSystem = CWinSystemWin32DX::GetInstance();
  if (!winSystem.IsCreated())
    return;
  winSystem.Restore();
  winSystem.Show(true);
}

// ------------------------------------------------- Audio notifications --

void CMMNotificationClient::NotifyAudioEngine()
{
  // A suspend takes the devices away: those changes are not passed on.
  if (CWin32PowerSyscall::IsSuspending())
    return;
  GetServices<ApplicationServices>()->audioDeviceChange();
}

long CMMNotificationClient::OnDeviceStateChanged(const std::wstring& deviceId,
                                                 unsigned int newState)
{
  (void)deviceId;
  const char* state = "?????";
  switch (newState)
  {
    case DEVICE_STATE_ACTIVE:
      state = "ACTIVE";
      break;
    case DEVICE_STATE_DISABLED:
      state = "DISABLED";
      break;
    case DEVICE_STATE_NOTPRESENT:
      state = "NOTPRESENT";
      break;
    case DEVICE_STATE_UNPLUGGED:
      state = "UNPLUGGED";
      break;
  }
  CLog::Log(LOGDEBUG, "%s: New device state is DEVICE_STATE_%s",
            "CMMNotificationClient::OnDeviceStateChanged", state);
  NotifyAudioEngine();
  return 0;
}

long CMMNotificationClient::OnDeviceAdded(const std::wstring& deviceId)
{
  CLog::Log(LOGDEBUG, "%s: Added device: %s", "CMMNotificationClient::OnDeviceAdded",
            CEnvironment::WideToUtf8(deviceId).c_str());
  NotifyAudioEngine();
  return 0;
}

long CMMNotificationClient::OnDeviceRemoved(const std::wstring& deviceId)
{
  CLog::Log(LOGDEBUG, "%s: Removed device: %s", "CMMNotificationClient::OnDeviceRemoved",
            CEnvironment::WideToUtf8(deviceId).c_str());
  NotifyAudioEngine();
  return 0;
}

long CMMNotificationClient::OnDefaultDeviceChanged(int flow, int role, const std::wstring& deviceId)
{
  (void)deviceId;
  const char* flowText = flow == eRender ? "eRender" : flow == eCapture ? "eCapture" : "?????";
  const char* roleText = role == eConsole          ? "eConsole"
                         : role == eMultimedia     ? "eMultimedia"
                         : role == eCommunications ? "eCommunications"
                                                   : "?????";
  CLog::Log(LOGDEBUG, "%s: New default device: flow = %s, role = %s",
            "CMMNotificationClient::OnDefaultDeviceChanged", flowText, roleText);
  // Console and multimedia defaults follow the engine's own choice.
  if (role == eCommunications)
    NotifyAudioEngine();
  return 0;
}

long CMMNotificationClient::OnPropertyValueChanged(const std::wstring& deviceId,
                                                   const PropertyKey& key)
{
  CLog::Log(LOGDEBUG,
            "%s: Changed device property of %s is "
            "{%8.8x-%4.4x-%4.4x-%2.2x%2.2x-%2.2x%2.2x%2.2x%2.2x%2.2x%2.2x}#%d",
            "CMMNotificationClient::OnPropertyValueChanged",
            CEnvironment::WideToUtf8(deviceId).c_str(), key.data1, key.data2, key.data3,
            key.data4[0], key.data4[1], key.data4[2], key.data4[3], key.data4[4], key.data4[5],
            key.data4[6], key.data4[7], static_cast<int>(key.pid));
  return 0;
}

// ---------------------------------------------------------------- Create --

bool CApplication::InitDirectoriesWin32()
{
  std::string home;
  CUtil::ResolveHomePath(home);
  CEnvironment::SetVariable("MIVO_HOME", home, CEnvironment::AddOrReplace);
  std::string installation = home;
  PathUtils::AddSlashAtEnd(installation);
  CSpecialPaths::SetVrinBinPath(installation);
  CSpecialPaths::SetVrinPath(installation);

  const std::string profile = CWIN32Util::GetProfilePath();
  CAdvancedSettings::GetInstance().logFolder = profile;
  CSpecialPaths::SetHomePath(profile);
  CSpecialPaths::SetMasterProfilePath(PathUtils::AddFileToFolder(profile, "userdata/"));
  CSpecialPaths::SetTempPath(PathUtils::AddFileToFolder(profile, "cache/"));

  CEnvironment::SetVariable("MIVO_PROFILE_USERDATA",
                            CSpecialPaths::TranslatePath("special://masterprofile/"),
                            CEnvironment::AddOrReplace);

  CreateUserDirs();
  // Copies of archive members are read by this run only.
  XFILE::CZipFile::RemoveTemporaryCopies();
  CWIN32Util::ExtendSystemPath();
  return true;
}

void CApplication::CreateUserDirs() const
{
  for (const char* folder :
       {"special://home/", "special://home/addons", "special://home/addons/packages",
        "special://home/media", "special://home/system", "special://masterprofile/",
        "special://temp/", "special://temp/temp"})
    XFILE::CDirectory::Create(folder);
  // The profile holds the log, the settings and their secrets: its owner's
  // alone. The owner's own bits stay as they are: a folder its owner made
  // read-only is not made writable behind their back.
  for (const char* folder : {"special://home/", "special://masterprofile/"})
  {
    const std::string local = CSpecialPaths::TranslatePath(folder);
    if (local.empty() || local[0] != '/')
      continue;
    struct stat status;
    if (stat(local.c_str(), &status) != 0 || ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
                                              chmod(local.c_str(), status.st_mode & S_IRWXU) != 0))
      CLog::Log(LOGWARNING, "CApplication: cannot close %s to other users", local.c_str());
  }
}

void CApplication::CopyUserDataIfNeeded(const std::string& folder, const std::string& file) const
{
  const std::string destination = PathUtils::AddFileToFolder(folder, file);
  if (XFILE::CFile::Exists(destination, true))
    return;
  XFILE::CFile::Copy(PathUtils::AddFileToFolder("special://vrin/userdata/", file), destination);
}

std::string CApplication::MachineLine(const std::string& manufacturer, const std::string& model,
                                      const std::string& osName, const std::string& kernelName,
                                      const std::string& cpuFamily, int bitness,
                                      const std::string& kernelVersion)
{
  if (!manufacturer.empty())
  {
    const std::string machine = manufacturer + " " + (model.empty() ? "device" : model);
    return TextUtils::Format("Running on %s with %s, kernel: %s %s %d-bit version %s",
                             machine.c_str(), osName.c_str(), kernelName.c_str(), cpuFamily.c_str(),
                             bitness, kernelVersion.c_str());
  }
  return TextUtils::Format("Running on %s, kernel: %s %s %d-bit version %s", osName.c_str(),
                           kernelName.c_str(), cpuFamily.c_str(), bitness, kernelVersion.c_str());
}

std::string CApplication::CpuLine(const std::string& cpuModel, int cores)
{
  const char* plural = cores == 1 ? "" : "s";
  if (cpuModel.empty())
    return TextUtils::Format("%d CPU core%s available", cores, plural);
  return TextUtils::Format("Host CPU: %s, %d core%s available", cpuModel.c_str(), cores, plural);
}

void CApplication::LogStartupReport()
{
  const std::string name = CSysInfo::GetAppName();
  const std::string family = CSysInfo::GetBuildCpuFamily();
  const std::string platform = CSysInfo::GetBuildPlatformName();

  CLog::Log(LOGNOTICE, "%s", Dashes);
  CLog::Log(LOGNOTICE, "Starting %s (%s). Platform: %s %s %d-bit", name.c_str(),
            CSysInfo::GetVersion().c_str(), platform.c_str(), family.c_str(), BuildBitness());
  CLog::Log(LOGNOTICE, "Using %s %s x%d build%s", BuildKind(), name.c_str(), BuildBitness(), "");
  CLog::Log(LOGNOTICE, "%s compiled %s by %s for %s %s %d-bit %s (%s)", name.c_str(),
            CSysInfo::GetBuildDate().c_str(), CSysInfo::GetCompilerText().c_str(), platform.c_str(),
            family.c_str(), BuildBitness(), CSysInfo::GetBuildPlatformVersionText().c_str(),
            CSysInfo::GetBuildPlatformVersion().c_str());
  CLog::Log(LOGNOTICE, "%s",
            MachineLine(g_sysinfo.GetManufacturerName(), g_sysinfo.GetModelName(),
                        g_sysinfo.GetOsPrettyNameWithVersion(), g_sysinfo.GetKernelName(),
                        g_sysinfo.GetKernelCpuFamily(), g_sysinfo.GetKernelBitness(),
                        g_sysinfo.GetKernelVersionFull())
                .c_str());
  CLog::Log(LOGNOTICE, "%s", CpuLine(g_cpuInfo.GetCPUModel(), g_cpuInfo.GetCPUCount()).c_str());
  // The desktop is known only once the display connection works.
  if (compatwindow::InitVideo())
    CLog::Log(LOGNOTICE, "%s", CWIN32Util::GetDesktopResolutionText().c_str());
  CLog::Log(LOGNOTICE, "Running with %s rights",
            CWIN32Util::IsUserAdministrator() ? "administrator" : "restricted");
  CSpecialPaths::LogPaths();
  CLog::Log(LOGNOTICE, "The executable running is: %s", CUtil::GetExecutablePath().c_str());
  std::string hostName = GetServices<ApplicationServices>()->getHostName();
  if (hostName.empty())
    hostName = "[unknown]";
  CLog::Log(LOGNOTICE, "Local hostname: %s", hostName.c_str());
  CLog::Log(LOGNOTICE, "Log File is located: %s%s.log",
            CSpecialPaths::TranslatePath(CAdvancedSettings::GetInstance().logFolder).c_str(),
            LowerAppName().c_str());
  CRegExp::CheckPcreUnicodeSupport();
  CLog::Log(LOGNOTICE, "%s", Dashes);
}

void CApplication::ChooseVideoDriver()
{
  // Without a display server the window and its frames still exist, drawn
  // off screen, so the program runs the same on a machine without one.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && driver[0] != '\0')
    return;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0'))
    return;
  CEnvironment::SetVariable("SDL_VIDEODRIVER", "offscreen", CEnvironment::AddOrReplace);
  m_videoDriverNote = "No display found (DISPLAY and WAYLAND_DISPLAY are not set): "
                      "drawing with the offscreen video driver";
}

bool CApplication::Create()
{
  const auto services = GetServices<ApplicationServices>();
  ChooseVideoDriver();

  services->createNetwork();

  CAppMessenger::Get().RegisterReceiver(this);
  CAppMessenger::Get().RegisterReceiver(&CGUIInfoManager::GetInstance());
  services->registerMessageReceivers();
  g_created = this;

  CGraphicContext& context = CGraphicContext::GetInstance();
  for (int resolution = 0; resolution < StandardResolutions; ++resolution)
  {
    context.ResetScreenParameters(resolution);
    CDisplayResolution info = CDisplaySettings::Get().GetResolutionInfo(resolution);
    context.ResetOverscan(resolution, info.overscan);
    CDisplaySettings::Get().SetResolutionInfo(resolution, info);
  }

  m_threadID = std::this_thread::get_id();
  win32_exception::install_handler();

  InitDirectoriesWin32();
  for (const char* file : {"RssFeeds.xml", "favourites.xml", "Lircmap.xml"})
    CopyUserDataIfNeeded("special://masterprofile/", file);

  const std::string logFolder = CSpecialPaths::TranslatePath(
      CAdvancedSettings::GetInstance().logFolder);
  if (!CLog::Init(logFolder))
  {
    std::fprintf(stderr, "Could not init logging classes. Permission errors on %s\n",
                 logFolder.c_str());
    return false;
  }
  win32_exception::set_report_folder(logFolder);
  win32_exception::remove_old_reports();

  // A MIVO_HOME naming no folder would fail later with a missing file.
  const std::string installation = CSpecialPaths::TranslatePath("special://vrin/");
  std::error_code error;
  if (!std::filesystem::is_directory(installation, error))
  {
    CLog::Log(LOGERROR, "CApplication::Create: the installation folder %s does not exist",
              installation.c_str());
    return false;
  }

  DllLoaderEnvironment::Initialize();
  services->loadProfiles();

  LogStartupReport();
  if (!m_videoDriverNote.empty())
    CLog::Log(LOGNOTICE, "%s", m_videoDriverNote.c_str());

  CEnvironment::SetVariable("OS", "linux", CEnvironment::AddOrReplace);

  // FFmpeg 5 registers its codecs itself and has no lock manager: only its
  // log is routed and its network layer set up.
  RegisterFFmpegLog();
  CFFmpegRegistration::Register();

  CPowerManager::GetInstance().Initialize();

  if (!services->createAudioEngine())
  {
    CLog::Log(LOGFATAL, "CApplication::Create: Failed to load an AudioEngine");
    return false;
  }

  CLog::Log(LOGNOTICE, "load settings...");
  SettingsComponents components = CSettings::GetComponents();
  components.integerFillers["shutdownstates"] = &CPowerManager::SettingOptionsShutdownStatesFiller;
  components.integerFillers["videoseeksteps"] = &CSeekHandler::SeekStepsFiller;
  components.integerFillers["audiocdactions"] =
      &MEDIA_DETECT::CAutorun::SettingOptionAudioCdActionsFiller;
  components.integerFillers["startupwindows"] = &ADDON::SettingOptionsStartupWindowsFiller;
  components.stringFillers["skincolors"] = &ADDON::SettingOptionsSkinColorsFiller;
  components.stringFillers["skinfonts"] = &ADDON::SettingOptionsSkinFontsFiller;
  components.stringFillers["skinthemes"] = &ADDON::SettingOptionsSkinThemesFiller;
  components.integerFillers["aequalitylevels"] = &CAEEngineAccess::FillQualityLevelOptions;
  components.integerFillers["audiostreamsilence"] = &CAEEngineAccess::FillStreamSilenceOptions;
  components.stringFillers["audiodevices"] = &CAEEngineAccess::FillAudioDeviceOptions;
  components.stringFillers["audiodevicespassthrough"] =
      &CAEEngineAccess::FillPassthroughDeviceOptions;
  components.playerCoreFactory = &CPlayerCoreFactory::GetInstance();
  components.seekHandler = &CSeekHandler::GetInstance();
  components.inputManager = &CInputManager::GetInstance();
  components.langInfo = &CLangInfo::GetInstance();
  components.langInfoHandler = &CLangInfo::GetInstance();
  components.applicationSubSettings = &m_appVolume;
  components.sysInfo = &g_sysinfo;
  components.application = this;
  components.applicationHandler = this;
  components.rssManager = &CRssManager::GetInstance();
  components.rssManagerHandler = &CRssManager::GetInstance();
  components.activeAEDSP = &ActiveAE::CActiveAEDSP::GetInstance();
  CDisplaySettings::AddToComponents(components);
  CLangInfo::AddToComponents(components);
  components.stereoscopicsManager = &CStereoscopicsManager::GetInstance();
  components.guiPassword = &g_passwordManager;
  components.profilesManager = &CProfilesManager::GetInstance();
  CGraphicContext::AddToComponents(components);
  CGUIAudioManager::AddToComponents(components);
  GUIFontManager::AddToComponents(components);
  CKeyboardLayoutManager::AddToComponents(components);
  CViewStateSettings::AddToComponents(components);
  CWinRenderer::AddToComponents(components);
  CNetworkServices::AddToComponents(components);
  CWakeOnAccess::AddToComponents(components);
  CUPnPSettings::AddToComponents(components);
  PVR::CPVRManager::AddToComponents(components);
  EPG::CEpgContainer::AddToComponents(components);
  CWeather::AddToComponents(components);
  PERIPHERALS::CPeripherals::AddToComponents(components);
  CSettings::SetComponents(components);
  CSettings& settings = CSettings::Get();
  if (!settings.Initialize())
    return false;
  CPowerManager::GetInstance().AdjustShutdownDefault();
  {
    // A new user's first files (the settings and, saved with them, the
    // profiles) reach the disk in the background, in order; nothing here
    // reads them back from the disk.
    const XFILE::CAtomicFileWriter::CCommitLater later;
    if (!settings.Load())
    {
      CLog::Log(LOGFATAL, "unable to load settings");
      JoinStartupThreads();
      return false;
    }
  }
  settings.SetLoaded();
  // As soon as the user's choice is known: the picture then decodes while
  // the rest of the start and the window's opening go on.
  if (CAdvancedSettings::GetInstance().splashImage)
    CSplash::GetInstance().Prepare();

  CLog::Log(LOGINFO, "creating subdirectories");
  CLog::Log(LOGINFO, "userdata folder: %s",
            CURL::GetRedacted(CSpecialPaths::GetPath("masterprofile")).c_str());
  CLog::Log(LOGINFO, "recording folder: %s",
            CURL::GetRedacted(settings.GetString("audiocds.recordingpath")).c_str());
  CLog::Log(LOGINFO, "screenshots folder: %s",
            CURL::GetRedacted(settings.GetString("debug.screenshotpath")).c_str());
  // The proxy goes to loaded libraries without its credentials (see there).
  // The environment changes before the window's libraries read it.
  DllLoaderEnvironment::SetProxy();
  services->registerPythonHandler();
  // On this thread: the joystick and the cursor belong to the window system.
  CInputManager::GetInstance().InitializeInputs();
  std::srand(
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFF));

  // The window waits for a window manager that may not answer; the services
  // that need no window start in the meantime.
  bool servicesStarted = false;
  std::thread starting([this, &servicesStarted] { servicesStarted = StartNonWindowServices(); });
  m_windowOpened = OpenWindow();
  starting.join();
  // Here, not beside the window: a language that falls back changes a
  // setting whose handlers reload the skin. Before the peripherals start:
  // their devices are named in it.
  if (!servicesStarted || !LoadLanguage(false))
  {
    JoinStartupThreads();
    return false;
  }

  // Enumerated while the splash shows: nothing asks for removable storage
  // before Initialize, which waits for it.
  if (m_mediaStart.joinable())
    m_mediaStart.join();
  m_mediaStart = std::thread([] { CMediaManager::GetInstance().Initialize(); });
  // The buses' first scans (udev, CEC adapters) run while the splash shows, as
  // a later scan runs on its bus's thread; Initialize waits for them.
  if (m_peripheralsStart.joinable())
    m_peripheralsStart.join();
  m_peripheralsStart = std::thread(
      [] { GetServices<ApplicationServices>()->initializePeripherals(); });

  m_lastFrameTime = VrinThreads::SystemClockMillis();
  m_lastRenderTime = m_lastFrameTime;
  return true;
}

// What the start needs that no window is needed for; false ends it.
bool CApplication::StartNonWindowServices()
{
  const auto services = GetServices<ApplicationServices>();
  CSettings& settings = CSettings::Get();
  XFILE::CDirectory::Create("special://masterprofile/");
  services->createProfileFolders();

  if (!services->startAudioEngine())
  {
    CLog::Log(LOGFATAL, "CApplication::Create: Failed to start the AudioEngine");
    return false;
  }
  services->applyAudioSettings(std::clamp(m_appVolume.GetVolumeRatio(), 0.0f, 1.0f),
                               m_appVolume.GetMutedFlag(),
                               settings.GetInt("audiooutput.guisoundmode"));
  m_replayGain.type = settings.GetInt("musicplayer.replaygaintype");
  m_replayGain.preAmp = settings.GetInt("musicplayer.replaygainpreamp");
  m_replayGain.noGainPreAmp = settings.GetInt("musicplayer.replaygainnogainpreamp");
  m_replayGain.avoidClipping = settings.GetBool("musicplayer.replaygainavoidclipping");

  CDatabaseManager::GetInstance().Initialize(true);
  // Mostly disk syncs on a new profile: they overlap the window's opening.
  // Nothing before Initialize opens these databases.
  if (m_databaseStart.joinable())
    m_databaseStart.join();
  m_databaseStart = std::thread([] { CDatabaseManager::GetInstance().UpdateLaterDatabases(); });
  XFILE::CDirectory::Create("special://vrin/addons");
  if (!services->startAddonManager())
  {
    CLog::Log(LOGFATAL, "CApplication::Create: Unable to start CAddonMgr");
    return false;
  }
  if (!CKeyboardLayoutManager::GetInstance().Load())
  {
    CLog::Log(LOGFATAL, "CApplication::Create: Unable to load keyboard layouts");
    return false;
  }
  // The JSON-RPC description is left to the first request: built, it holds
  // megabytes an idle Home need not. Behind a login screen it waits for the
  // profile's choice, as it did.
  const CProfilesManager* profiles = CProfilesManager::Created();
  if (profiles != nullptr && !profiles->UsingLoginScreen())
    services->initializeJsonRpc();
  return true;
}

bool CApplication::StartServer(ESERVERS kind, bool on, bool /*wait*/)
{
  const char* setting = nullptr;
  switch (kind)
  {
    case ES_WEBSERVER:
      setting = "services.webserver";
      break;
    case ES_AIRPLAYSERVER:
      setting = "services.airplay";
      break;
    // The JSON-RPC server over TCP goes with the event server's setting.
    case ES_JSONRPCSERVER:
    case ES_EVENTSERVER:
      setting = "services.esenabled";
      break;
    case ES_UPNPRENDERER:
      setting = "services.upnprenderer";
      break;
    case ES_UPNPSERVER:
      setting = "services.upnpserver";
      break;
    case ES_ZEROCONF:
      setting = "services.zeroconf";
      break;
  }
  CSettings& settings = CSettings::Get();
  const bool result = setting != nullptr && settings.SetBool(setting, on);
  settings.Save();
  return result;
}

void CApplication::StartPVRManager()
{
  const auto services = GetServices<ApplicationServices>();
  if (services->startPvrManager.IsFilled() &&
      CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED))
    services->startPvrManager();
}

void CApplication::StopPVRManager()
{
  const auto services = GetServices<ApplicationServices>();
  if (!services->stopPvrManager.IsFilled())
    return;
  CLog::Log(LOGINFO, "stopping PVRManager");
  services->stopPvrManager();
}

// ------------------------------------------------------------- CreateGUI --

bool CApplication::IsUsableResolution(int resolution) const
{
  return resolution >= ResWindow &&
         static_cast<size_t>(resolution) < CDisplaySettings::Get().ResolutionInfoSize();
}

bool CApplication::OpenWindow()
{
  SetRenderGUI(true);
  // Usually begun in Create already, and then nothing more happens here.
  if (CAdvancedSettings::GetInstance().splashImage)
    CSplash::GetInstance().Prepare();

  CWinSystemWin32DX& winSystem = CWinSystemWin32DX::GetInstance();
  m_bSystemScreenSaverEnable = winSystem.IsSystemScreenSaverEnabled();
  winSystem.EnableSystemScreenSaver(false);

  if (!winSystem.InitWindowSystem())
  {
    CLog::Log(LOGFATAL, "CApplication::Create: Unable to init windowing system");
    return false;
  }
  // The graphics driver loads while the window opens.
  CRenderSystemDX::PrepareDevice();

  CDisplaySettings& display = CDisplaySettings::Get();
  // The stored screen mode, now that the window system has listed its modes:
  // a user who left the program windowed finds it windowed again.
  display.SetCurrentResolution(display.GetDisplayResolution());
  if (display.GetCurrentResolution() == ResWindow && !winSystem.CanDoWindowed())
    display.SetCurrentResolution(ResDesktop);

  bool storeResolution = false;
  CLog::Log(LOGNOTICE, "Checking resolution %i", display.GetCurrentResolution());
  if (!IsUsableResolution(display.GetCurrentResolution()))
  {
    CLog::Log(LOGNOTICE, "Setting safe mode %i", static_cast<int>(ResDesktop));
    display.SetCurrentResolution(ResDesktop);
    storeResolution = true;
  }

  CSettings& settings = CSettings::Get();
  CWinSystemWin32::SetWindowResolution(settings.GetInt(CSettings::SETTING_WINDOW_WIDTH),
                                       settings.GetInt(CSettings::SETTING_WINDOW_HEIGHT));

  if (CAdvancedSettings::GetInstance().startFullScreen &&
      display.GetCurrentResolution() == ResWindow)
  {
    display.SetCurrentResolution(ResDesktop);
    storeResolution = true;
  }

  if (!IsUsableResolution(display.GetCurrentResolution()))
  {
    CLog::Log(LOGWARNING,
              "The screen resolution requested is not valid, resetting to a valid mode");
    display.SetCurrentResolution(ResDesktop);
    storeResolution = true;
  }

  if (!InitWindow())
    return false;

  if (storeResolution)
    display.SetCurrentResolution(ResDesktop, true);
  return true;
}

bool CApplication::CreateGUI()
{
  // Opened in Create; its failure was logged there.
  if (!m_windowOpened)
    return false;

  if (CAdvancedSettings::GetInstance().splashImage)
    CSplash::GetInstance().Show();

  CLog::Log(LOGINFO, "load keymapping");
  if (!CButtonTranslator::GetInstance().Load())
    return false;

  const CDisplayResolution info = CGraphicContext::GetInstance().GetResInfo();
  CLog::Log(LOGINFO, "GUI format %ix%i, Display %s", info.width, info.height, info.mode.c_str());

  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  windows.AddMsgTarget(&GUIFontManager::GetInstance());
  windows.AddMsgTarget(&CStereoscopicsManager::GetInstance());
  windows.AddMsgTarget(&CGUIBuiltins::ExecuteListener());
  windows.AddMsgTarget(&PLAYLIST::CPlayListPlayer::GetInstance());
  windows.SetCallback(this);
  windows.Initialize();
  m_windowManagerInitialized = true;
  return true;
}

bool CApplication::InitWindow()
{
  CDisplaySettings& display = CDisplaySettings::Get();
  const ResolutionIndex resolution = display.GetCurrentResolution();
  const bool fullScreen = resolution != ResWindow;

  CWinSystemWin32DX& winSystem = CWinSystemWin32DX::GetInstance();
  if (!winSystem.CreateNewWindow(CSysInfo::GetAppName(), fullScreen,
                                 display.GetResolutionInfo(resolution), &CApplication::OnEvent))
  {
    CLog::Log(LOGFATAL, "CApplication::Create: Unable to create window");
    return false;
  }
  m_windowCreated = true;

  if (!winSystem.InitRenderSystem())
  {
    CLog::Log(LOGFATAL, "CApplication::Create: Unable to init rendering system");
    return false;
  }
  CGraphicContext::GetInstance().SetVideoResolution(resolution, false);
  return true;
}

// ------------------------------------------------------------ Initialize --

void CApplication::JoinStartupThreads()
{
  if (m_mediaStart.joinable())
    m_mediaStart.join();
  if (m_peripheralsStart.joinable())
    m_peripheralsStart.join();
  if (m_databaseStart.joinable())
    m_databaseStart.join();
  // A start that ends early ends with its first files on disk, while the log
  // and the folder cache the commits report to still exist.
  XFILE::CAtomicFileWriter::WaitForCommits();
}

void CApplication::StopStartupWork()
{
  JoinStartupThreads();
  const auto services = GetServices<ApplicationServices>();
  services->awaitAudioEngine();
  services->stopAudioEngine();
}

void CApplication::StopBackgroundWork()
{
  // The main thread answers no message from here on: a job waiting for an
  // answer (a progress dialog it opens) would hold the cancel below for ever.
  // Its sender is released now; later ones are refused at once.
  CAppMessenger::Get().Cleanup();
  // A play count or resume point queued as playback ended is written, not
  // cancelled with the other jobs.
  if (!CSaveFileStateQueue::GetInstance().WaitUntilIdle())
    CLog::Log(LOGWARNING, "CApplication::Stop: file state saves still queued are dropped");
  // Every worker that reports to a window's progress bar has ended before
  // the windows go: the music scanner is waited for, and the manager asks
  // its running jobs (the video library's, the add-on installs, the rips) to
  // end and waits for them.
  GetServices<ApplicationServices>()->stopLibraryJobs();
  CJobManager::GetInstance().CancelJobs();
}

bool CApplication::FinishStartupWork()
{
  if (m_mediaStart.joinable())
    m_mediaStart.join();
  // The engine started in Create while the window and the splash were made.
  if (!GetServices<ApplicationServices>()->awaitAudioEngine())
  {
    CLog::Log(LOGFATAL, "CApplication::Create: Failed to start the AudioEngine");
    return false;
  }
  return true;
}

bool CApplication::Initialize()
{
  const auto services = GetServices<ApplicationServices>();
  if (!FinishStartupWork())
    return false;

  services->addStartupEvent();
  if (m_peripheralsStart.joinable())
    m_peripheralsStart.join();
  // The add-on database was updated in Create; the others on its thread.
  if (m_databaseStart.joinable())
    m_databaseStart.join();
  CApplicationPowerHandling::GetInstance().InitializeDPMS();

  bool loginScreen = false;
  bool startupAnimation = false;
  if (m_windowManagerInitialized)
  {
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      windows.CreateWindows();
    }
    if (CAdvancedSettings::GetInstance().splashImage)
      services->activateSplashWindow();
    if (!LoadStartupSkin())
      return false;
    if (!CheckStartUpLock())
      return false;
    loginScreen = services->showLoginScreen();
    if (!loginScreen)
    {
      CProfilesManager::GetInstance().DateStartWithoutLogin();
      services->initializeJsonRpc();
      services->startServiceAddons();
      StartPVRManager();
      startupAnimation = ActivateFirstWindow();
      CStereoscopicsManager::GetInstance().SetStereoMode(RenderStereoModeOff);
      CAppMessenger::Get().SendMsg(AppMsgSetAudioDspState, 1, 0);
    }
  }
  else
  {
    services->initializeJsonRpc();
  }

  CLog::Log(LOGINFO, "removing tempfiles");
  CUtil::DeleteDatabaseTempFiles();

  if (!loginScreen)
  {
    services->updateLibraries();
    m_bAutostartScript = true;
  }

  m_slowTimer.Start();

  CSeekHandler::GetInstance().Configure();
  RegisterActionListener(m_seekListener.get());
  services->registerActionListeners();
  services->startRepositoryUpdater();
  // Those that run for as long as the program does, logged in or not.
  ADDON::StartServices(true);

  CLog::Log(LOGNOTICE, "initialize done");

  CApplicationPowerHandling::GetInstance().ResetScreenSaver();
  CInputManager::GetInstance().SetJoystickEnabled(CSettings::Get().GetBool("input.enablejoystick"));

  if (!loginScreen && !startupAnimation)
    CGUIWindowManager::GetInstance().SendThreadMessage(
        CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgUiReady));
  return true;
}

// ------------------------------------------------------------- Main loop --

void CApplication::SetRenderGUI(bool renderGUI)
{
  if (renderGUI && !m_renderGUI)
    CGUIWindowManager::GetInstance().MarkDirty();
  m_renderGUI = renderGUI;
}

void CApplication::Process()
{
  const auto services = GetServices<ApplicationServices>();
  if (const uint32_t deferred = m_deferredStop;
      deferred != 0 && !CGUIWindowManager::GetInstance().IsNested())
  {
    m_deferredStop = 0;
    AppMessage message(deferred);
    OnApplicationMessage(&message);
    return;
  }
  CGUIWindowManager::GetInstance().DispatchThreadMessages();
  CAppMessenger::Get().ProcessWindowMessages();

  if (m_bAutostartScript)
  {
    m_bAutostartScript = false;
    const std::string script = CSpecialPaths::TranslatePath("special://profile/autoexec.py");
    if (!XFILE::CFile::Exists(script, true))
      CLog::Log(LOGDEBUG, "no profile autoexec.py (%s) found, skipping", script.c_str());
    else
      services->executeScriptAsync(script);
  }
  services->scriptHousekeeping();

  if (m_networkStartHeld && (m_loopRendered || !m_renderGUI))
  {
    m_networkStartHeld = false;
    services->controlNetworkServices(true);
  }
  CAppMessenger::Get().ProcessMessages();
  if (m_bStop)
    return;

  m_pPlayer->DoAudioWork();
  CheckRewindToStart();

  if (m_slowTimer.GetElapsedMilliseconds() > SlowPassMs)
  {
    m_slowTimer.Reset();
    ProcessSlow();
  }
  // The processor-use figure is read where it is shown.
}

void CApplication::ProcessSlow()
{
  CApplicationPowerHandling::GetInstance().ProcessSlow();
  UpdateFileState();
  CheckDelayedPlayerRestart();
  // Idle sessions and connections of the shares close.
  XCURL::g_curlInterface.CheckIdle();
  CSFTPSessionManager::PruneIdleSessions();
  CNfsConnection::Get().CheckIdle();
  // During video the freeing waits, so that it costs the frames nothing.
  const bool playingVideo = m_pPlayer->IsPlayingVideo();
  if (!playingVideo)
    CSectionLoader::GetInstance().UnloadDelayed();
  if (CGUILargeTextureManager* largeTextures = CGUILargeTextureManager::GetIfExists();
      largeTextures != nullptr && !playingVideo)
    largeTextures->PurgeUnreferencedImages(false);
  CGUITextureManager::GetInstance().FreeUnusedTextures(UnusedTextureMs);
  UPNP::CUPnP::UpdateRendererState();
}

void CApplication::ClearCachedFiles()
{
  XFILE::CSMBClient::Get().Close();
  CSFTPSessionManager::DropAllSessions();
  if (CRarManager* rar = CRarManager::Created())
    rar->PurgeCache(true);
  CNfsConnection::Get().CloseAllUnlessBusy();
}

void CApplication::FrameMove(bool processEvents, bool processGUI)
{
  const auto services = GetServices<ApplicationServices>();
  const bool gui = processGUI && m_renderGUI;
  if (processEvents)
  {
    float frameTime = m_frameTime.GetElapsedSeconds();
    m_frameTime.Start();
    frameTime = std::min(frameTime, MaxFrameTimeSeconds);

    if (gui && services->processToasts.IsFilled())
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      services->processToasts();
    }

    if (!m_peripheralsObserverRegistered)
    {
      m_peripheralsObserverRegistered = true;
      CWinEventsWin32::RegisterPeripheralsObserver();
    }
    CWinEventsWin32::Get().PumpMessages();
    if (CStopSignals::TakeRequest())
    {
      WinEvent quit{};
      quit.type = WinEventQuit;
      OnEvent(quit);
    }

    CInputManager::GetInstance().ProcessInput(frameTime);

    if (gui)
    {
      m_inertialPan->Step(frameTime);
      CSeekHandler::GetInstance().Process();
    }
  }

  if (gui)
  {
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    if (!m_bStop)
      windows.Process(CFrameClock::GetFrameTime());
    windows.FrameMove();
  }
}

FramePacing CApplication::DecideFramePacing(const FramePacingInput& input)
{
  FramePacing pacing;
  if (!input.externalPlayerCase && input.fullScreenVideo)
  {
    // The video's own frames pace the loop.
    if (input.vsyncMode == 0)
      pacing.vsyncHint = false;
    return pacing;
  }

  const bool vsyncNotWorking = input.measuredFps > input.refreshRate + 10.0f &&
                               input.measuredFps > 100.0f;
  const bool byVsync = input.vsyncMode == 0 || input.vsyncMode == 1 || vsyncNotWorking;
  pacing.limitFrames = input.lowFrameRate || input.externalPlayerCase || byVsync;
  if (byVsync)
    pacing.vsyncHint = false;
  if (!pacing.limitFrames)
    return pacing;
  if (input.externalPlayerCase)
  {
    pacing.resetScreenSaver = true;
    pacing.frameTimeMs = ExternalPlayerFrameMs;
  }
  else if (input.lowFrameRate)
  {
    pacing.frameTimeMs = LowFrameRateFrameMs;
  }
  return pacing;
}

bool CApplication::ShouldFlip(bool rendered, int noFlipTimeoutMs, unsigned int sinceLastRenderMs)
{
  if (rendered || noFlipTimeoutMs < 0)
    return true;
  return sinceLastRenderMs < static_cast<unsigned int>(noFlipTimeoutMs);
}

void CApplication::Render()
{
  if (m_bStop)
    return;
  // Set before the frame: a pass whose drawing fails still lets the held
  // network start go on the next one.
  m_loopRendered = true;
  const auto services = GetServices<ApplicationServices>();
  CGraphicContext& context = CGraphicContext::GetInstance();
  CWinSystemWin32DX& winSystem = CWinSystemWin32DX::GetInstance();

  FramePacingInput input;
  input.vsyncMode = CSettings::Get().GetInt("videoscreen.vsync");
  input.externalPlayerCase = services->isExternalPlayerPlaying() && !m_AppFocused;
  input.lowFrameRate = winSystem.EnableFrameLimiter();
  const bool videoShows = context.IsFullScreenVideo() && !m_pPlayer->IsPausedPlayback();
  input.fullScreenVideo = videoShows;
  input.measuredFps = m_measuredFps;
  input.refreshRate = context.GetFPS();
  const FramePacing pacing = DecideFramePacing(input);
  m_bPresentFrame = !input.externalPlayerCase && videoShows && services->hasVideoFrame();
  CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
  if (pacing.resetScreenSaver)
    power.ResetScreenSaver();

  bool rendered = false;
  {
    CScopedLock lock(context);
    if (input.vsyncMode == 1)
      winSystem.SetVSync(videoShows);
    else if (input.vsyncMode == 2)
      winSystem.SetVSync(true);
    else if (input.vsyncMode == 0)
      winSystem.SetVSync(false);
    if (m_bPresentFrame && !m_pPlayer->IsPausedPlayback())
      power.ResetScreenSaver();

    if (!winSystem.BeginRender())
      return;

    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    const RenderStereoMode stereo = context.GetStereoMode();
    // A video's frames are drawn into the back buffer without marking it.
    const bool whole = m_pPlayer->IsPlayingVideo();
    if (stereo == RenderStereoModeOff)
    {
      rendered = windows.Render(whole);
    }
    else
    {
      context.SetStereoView(RenderStereoViewLeft);
      rendered = windows.Render();
      if (stereo != RenderStereoModeMonoscopic)
      {
        context.SetStereoView(RenderStereoViewRight);
        rendered = windows.Render() || rendered;
      }
      context.SetStereoView(RenderStereoViewOff);
    }
    windows.AfterRender();
    windows.RenderEx();
    winSystem.EndRender();

    CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance();
    if (info != nullptr)
      info->ResetCache();

    if (rendered)
    {
      if (info != nullptr)
        info->UpdateFPS();
      const unsigned int now = VrinThreads::SystemClockMillis();
      ++m_fpsFrames;
      if (now - m_fpsStart >= 1000)
      {
        m_measuredFps = static_cast<float>(m_fpsFrames) * 1000.0f /
                        static_cast<float>(now - m_fpsStart);
        m_fpsFrames = 0;
        m_fpsStart = now;
      }
      m_lastRenderTime = now;
      m_heapTrimDue = true;
    }
  }

  const bool flip = ShouldFlip(rendered, CAdvancedSettings::GetInstance().guiNoFlipTimeout,
                               VrinThreads::SystemClockMillis() - m_lastRenderTime);
  const auto sleepUntil = [this](unsigned int frameMs) {
    const unsigned int elapsed = VrinThreads::SystemClockMillis() - m_lastFrameTime;
    if (elapsed < frameMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(frameMs - elapsed));
  };
  // Only what the windows drew changed, unless a video is drawn over them
  // (the window manager's own pass) or nothing was drawn.
  const CDirtyRegionList& presented = rendered && !m_pPlayer->IsPlayingVideo()
                                          ? CGUIWindowManager::GetInstance().GetRenderedRegions()
                                          : CSplash::NoDirtyRegions();
  if (pacing.limitFrames)
  {
    sleepUntil(pacing.frameTimeMs);
    if (flip)
      context.Flip(presented);
  }
  else if (flip)
  {
    context.Flip(presented);
  }
  else if (!m_bPresentFrame)
  {
    WaitWhileNothingDrawn();
  }

  if (!input.externalPlayerCase && videoShows)
    services->waitForVideoFrame(VideoFrameWaitMs);

  m_lastFrameTime = VrinThreads::SystemClockMillis();
  // A pass that drew asks nothing of the next idle wait.
  VrinThreads::CMainLoopWake::TakeDeadline(m_lastFrameTime);
  CFrameClock::AdvanceFrameClock(flip, pacing.vsyncHint, context.GetFPS());
  services->afterFlip();
}

bool CApplication::NeedsFramePace()
{
  // What moves without telling the loop: a player's labels, a modal loop
  // waiting for its worker, the timers of a dialog's controls (a toast's
  // time, the pointer's rest, a text box's scrolling), jobs reporting
  // progress, the remote's socket. The dim screensaver past its fade does not.
  const CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  return m_pPlayer->HasPlayer() || windows.IsNested() || HasChangingDialog() ||
         CJobManager::GetInstance().HasJobs() ||
         CInputManager::GetInstance().RemoteControl().HasSocket();
}

bool CApplication::SlowPassHasWork()
{
  // The shares' idle sessions close there, and NFS counts its keep-alives
  // in slow passes.
  return m_restartPlayerTimer.IsRunning() || XCURL::g_curlInterface.GetSessionCount() > 0 ||
         CNfsConnection::Get().GetNfsContext() != nullptr;
}

void CApplication::WaitWhileNothingDrawn()
{
  const unsigned int now = VrinThreads::SystemClockMillis();
  unsigned int due = m_lastFrameTime + NothingPresentedFrameMs;
  if (!NeedsFramePace())
  {
    const unsigned int slowElapsed = m_slowTimer.GetElapsedMilliseconds();
    const unsigned int toSlowPass = slowElapsed > SlowPassMs ? 0 : SlowPassMs + 1 - slowElapsed;
    unsigned int wait = MaxIdleWaitMs;
    if (SlowPassHasWork())
      wait = toSlowPass;
    // A timer of the slow pass wakes the loop a little after it is due.
    const auto wakeFor = [&wait, toSlowPass](unsigned int due) {
      if (due < wait)
        wait = std::max(due + PowerTimerSlackMs, toSlowPass);
    };
    wakeFor(CApplicationPowerHandling::GetInstance().MillisUntilDue());
    // The slow pass frees released textures once they are due.
    wakeFor(CGUITextureManager::GetInstance().MillisUntilUnusedFreed(UnusedTextureMs));
    due = VrinThreads::CMainLoopWake::TakeDeadline(now + wait);
    // What start-up or the last screen freed goes back to the system before
    // a long sleep, instead of staying resident in the heap.
    if (m_heapTrimDue)
    {
      m_heapTrimDue = false;
      malloc_trim(0);
    }
  }
  const int wait = static_cast<int>(due - now);
  if (wait > 0)
    CWinEventsWin32::Get().WaitForMessages(static_cast<unsigned int>(wait));
}

// ---------------------------------------------------------- Event handler --

bool CApplication::OnEvent(WinEvent& newEvent)
{
  CApplication& app = GetInstance();
  switch (newEvent.type)
  {
    case WinEventQuit:
      if (!app.m_bStop)
        CAppMessenger::Get().PostMsg(AppMsgQuit);
      return true;
    case WinEventResize:
    {
      if (!app.m_windowManagerInitialized || CAdvancedSettings::GetInstance().startFullScreen)
        return true;
      CWinSystemWin32::SetWindowResolution(newEvent.resize.w, newEvent.resize.h);
      CGraphicContext::GetInstance().SetVideoResolution(ResWindow, true);
      CSettings& settings = CSettings::Get();
      settings.SetInt(CSettings::SETTING_WINDOW_WIDTH, newEvent.resize.w);
      settings.SetInt(CSettings::SETTING_WINDOW_HEIGHT, newEvent.resize.h);
      settings.Save();
      return true;
    }
    case WinEventMove:
    {
      CWinSystemWin32DX& winSystem = CWinSystemWin32DX::GetInstance();
      if (IsWindowSystemFullScreen())
      {
        const ResolutionIndex desktop = winSystem.DesktopResolution(winSystem.GetCurrentScreen());
        if (desktop != CDisplaySettings::Get().GetCurrentResolution())
          CDisplaySettings::Get().SetCurrentResolution(desktop, true);
      }
      else
      {
        winSystem.OnMove(newEvent.move.x, newEvent.move.y);
      }
      return true;
    }
    case WinEventAppCommand:
      return app.OnAppCommand(CAction(newEvent.appcommand.action));
    case WinEventSetFocus:
    {
      CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
      power.ResetScreenSaver();
      power.WakeUpScreenSaverAndDPMS(false);
      // A touch that starts is a pointer move to its point.
      app.OnAction(CAction(ActionMouseMove, 0u, static_cast<float>(newEvent.focus.x),
                           static_cast<float>(newEvent.focus.y), 0.0f, 0.0f));
      return true;
    }
    case WinEventUser:
      CAppMessenger::Get().PostMsg(static_cast<uint32_t>(newEvent.user.code));
      return true;
    default:
      return CInputManager::GetInstance().OnEvent(newEvent);
  }
}

// ------------------------------------------------------------------ Stop --

bool CApplication::Stop(int exitCode)
{
  const auto services = GetServices<ApplicationServices>();
  try
  {
    services->announceQuit(exitCode);
    CApplicationPowerHandling::GetInstance().WakeUpScreenSaverAndDPMS(false);
    SaveFileState(true);

    CAlarmClock::GetInstance().StopThread();

    CWinSystemWin32DX& winSystem = CWinSystemWin32DX::GetInstance();
    if (m_bSystemScreenSaverEnable)
      winSystem.EnableSystemScreenSaver(true);

    CLog::Log(LOGNOTICE, "Storing total System Uptime");
    g_sysinfo.SetTotalUptime(g_sysinfo.GetTotalUptime() +
                             static_cast<int>(CFrameClock::GetFrameTime() / 60000));

    // A new user's first file may still be on its way to the disk.
    XFILE::CAtomicFileWriter::WaitForCommits(CSettings::GetSettingsFile());
    if (XFILE::CFile::Exists(CSettings::GetSettingsFile()))
    {
      CLog::Log(LOGNOTICE, "Saving settings");
      CSettings::Get().Save();
    }
    else
    {
      CLog::Log(LOGNOTICE, "Not saving settings (settings.xml is not present)");
    }

    m_bStop = true;
    VrinCore::SetApplicationStopping(true);
    // A client's code that waits its turn would hold the doors' stop.
    g_passwordManager.StopClientTries();
    m_AppFocused = false;
    m_ExitCode = exitCode;

    CLog::Log(LOGNOTICE, "stop all");
    StopBackgroundWork();

    CAppMessenger::Get().SendMsg(AppMsgSetAudioDspState, 0);
    CAppMessenger::Get().Cleanup();

    CLog::Log(LOGNOTICE, "stop player");
    m_pPlayer->ClosePlayer();

    services->removeAnnouncementListeners();
    StopPVRManager();
    services->stopNetworkServices();
    services->clearPeripherals();
    CLog::Log(LOGNOTICE, "stop sap announcement listener");
    CSAPSessions::Get().StopThread(true);
    services->stopZeroconfBrowser();
    CLog::Log(LOGNOTICE, "clean cached files!");
    ClearCachedFiles();
    CLog::Log(LOGNOTICE, "unload skin");
    UnloadSkin();

    JoinStartupThreads();
    CMediaManager::GetInstance().Stop();

    services->stopServiceAddons();
    UnregisterActionListener(m_seekListener.get());
    services->unregisterActionListeners();
    services->stopScripts();

    // Before the device goes: a renderer texture still registered then is
    // read back to be kept for a device that never comes.
    services->releaseVideoRenderer();
    m_windowCreated = false;
    winSystem.DestroyRenderSystem();
    winSystem.DestroyWindow();
    winSystem.DestroyWindowSystem();

    if (CGUIAudioManager* sounds = CGUIAudioManager::GetCreatedInstance())
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      sounds->UnloadSounds();
    }
    services->stopAudioEngine();
    CFFmpegRegistration::Unregister();
    UnregisterFFmpegLog();
    // Every save handed to the background writer is on disk before the end.
    XFILE::CAtomicFileWriter::WaitForCommits();

    CLog::Log(LOGNOTICE, "stopped");
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception in CApplication::Stop()");
  }

  CLog::Log(LOGNOTICE, "destroy");
  Cleanup();

  DllLoaderEnvironment::Free();

  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return false;
}

bool CApplication::Cleanup()
{
  m_cleanedUp = true;
  const auto services = GetServices<ApplicationServices>();
  try
  {
    {
      CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
      CScopedLock lock(CGraphicContext::GetInstance());
      windows.DeInitialize();
      windows.DestroyWindows();
    }
    services->releaseAddons();
    CLog::Log(LOGNOTICE, "closing down remote control service");
    CInputManager::GetInstance().RemoteControl().Disconnect();

    CLog::Log(LOGNOTICE, "unload sections");
    CLocalizeStrings::GetApplicationStrings().RemoveAll();
    CLanguageCodes::GetInstance().ClearUserCodes();
    XFILE::CDirectoryCache::GetInstance().Clear();
    CButtonTranslator::GetInstance().Clear();

    services->deleteEventServer();
    services->clearPlaylists();

    CSettings::Get().Uninitialize();
    CAdvancedSettings::GetInstance().Clear();

    services->deleteNetwork();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception in CApplication::Cleanup()");
    return false;
  }
  return true;
}
