#pragma once

#include "application/ApplicationVolumeHandling.h"
#include "application/VNApplicationEx.h"
#include "application/lib/IMessageTarget.h"
#include "core/ElapsedTimer.h"
#include "platform/win32/WinEvent.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class CApplicationPlayer;
class CCriticalSection;
class CMMNotificationClient;

// The subsystems the application drives that sit above it or are not there
// yet. Their owners fill the slots once at start-up; an empty slot means the
// subsystem does not exist yet: its step calls nothing, logs nothing and does
// not fail. A slot answering false fails its start-up stage as commented.
struct ApplicationServices
{
  // ---- Create ----
  // Network layer: the interface list object (host name below).
  void (*createNetwork)() = nullptr;
  std::string (*getHostName)() = nullptr;
  // Playlist player and GUI info manager: their messenger receivers.
  void (*registerMessageReceivers)() = nullptr;
  // Profiles manager: loads "special://masterprofile/profiles.xml" (its
  // result does not stop start-up), and creates the current profile's
  // folder and sub-folders.
  void (*loadProfiles)() = nullptr;
  void (*createProfileFolders)() = nullptr;
  // FFmpeg: lock manager, codecs, formats, filters and its log callback; and
  // taking the lock manager back at stop.
  void (*registerFFmpeg)() = nullptr;
  void (*unregisterFFmpeg)() = nullptr;
  // Audio engine. False: "Failed to load an AudioEngine" / "Failed to start
  // the AudioEngine", and Create fails.
  bool (*createAudioEngine)() = nullptr;
  bool (*startAudioEngine)() = nullptr;
  // Volume (0..1), mute and the GUI sound mode handed to the engine.
  void (*applyAudioSettings)(float volume, bool muted, int guiSoundMode) = nullptr;
  // Database manager: opens the add-on database only.
  void (*openAddonDatabase)() = nullptr;
  // Script-invocation manager: the Python handler for ".py".
  void (*registerPythonHandler)() = nullptr;
  // Add-on manager. False: "Unable to start CAddonMgr", and Create fails.
  bool (*startAddonManager)() = nullptr;
  // Input manager: its start-up settings ("lookandfeel.enablemouse").
  void (*configureInputManager)() = nullptr;
  // Keyboard layouts. False: "Unable to load keyboard layouts", Create fails.
  bool (*loadKeyboardLayouts)() = nullptr;

  // ---- CreateGUI ----
  // Button translator: the key maps. False: CreateGUI fails without a message.
  bool (*loadKeymaps)() = nullptr;
  // Window manager: initialises and registers with the messenger.
  void (*initializeWindowManager)() = nullptr;

  // ---- Initialize ----
  // Language, its fallback and the preferred audio and subtitle languages.
  // False: Initialize fails.
  bool (*loadLanguage)() = nullptr;
  // Event log: the start-up event.
  void (*addStartupEvent)() = nullptr;
  // Peripherals manager.
  void (*initializePeripherals)() = nullptr;
  // HTTP library: loaded and released once, to pay its load time now.
  void (*preloadHttpLibrary)() = nullptr;
  // Database manager: opens and upgrades every database.
  void (*openDatabases)() = nullptr;
  // Display power saving: the supported modes, and the requirement of
  // "powermanagement.displaysoff" that at least one exists.
  void (*initializeDpms)() = nullptr;
  // Window manager and skin, with the GUI: creates every window, shows the
  // splash window, loads the skin (False: Initialize fails), the start-up
  // lock, and either the login screen (answer true) or the logged-in
  // services and the first window (answer false).
  void (*createWindows)() = nullptr;
  void (*activateSplashWindow)() = nullptr;
  bool (*loadSkin)() = nullptr;
  void (*checkStartUpLock)() = nullptr;
  bool (*showLoginScreen)() = nullptr;
  // Without the login screen: JSON-RPC description, service add-ons, PVR,
  // the first window (answer: it is the start-up animation), stereo mode,
  // audio DSP.
  void (*initializeJsonRpc)() = nullptr;
  void (*startServiceAddons)() = nullptr;
  // PVR manager: starts it asynchronously (when "pvrmanager.enabled" is on).
  void (*startPvrManager)() = nullptr;
  bool (*activateFirstWindow)() = nullptr;
  void (*initializeStereoMode)() = nullptr;
  // Library scans at start-up.
  void (*updateLibraries)() = nullptr;
  // Action listeners: seek handler and player controller.
  void (*registerActionListeners)() = nullptr;
  // Repository updater's timer.
  void (*startRepositoryUpdater)() = nullptr;
  // Screensaver timers.
  void (*resetScreenSaver)() = nullptr;
  // Joystick input: on or off.
  void (*setJoystickEnabled)(bool enabled) = nullptr;
  // Window manager: queues the "interface ready" notification for all windows.
  void (*notifyInterfaceReady)() = nullptr;

  // ---- Main loop ----
  // Window manager: the whole screen needs drawing.
  void (*markScreenDirty)() = nullptr;
  // Window manager: GUI messages that other threads queued.
  void (*dispatchThreadMessages)() = nullptr;
  // Script-invocation manager: runs a script file asynchronously; and
  // collects finished invokers.
  void (*executeScriptAsync)(const std::string& path) = nullptr;
  void (*scriptHousekeeping)() = nullptr;
  // The slow pass, every 500 ms.
  void (*processSlow)() = nullptr;
  // Notification toasts with GUI rendering on.
  void (*processToasts)() = nullptr;
  // Input sources for the active window, with the frame time.
  void (*processInput)(float frameTime) = nullptr;
  // Inertial scrolling with the frame time.
  void (*processInertialScroll)(float frameTime) = nullptr;
  // Window manager: its process pass (with the frame clock's time) and its
  // frame move.
  void (*processWindows)(unsigned int frameTime) = nullptr;
  void (*frameMoveWindows)() = nullptr;
  // Window manager: renders the window tree (true when anything was drawn)
  // and its after-render step.
  bool (*renderWindows)() = nullptr;
  void (*afterRenderWindows)() = nullptr;
  // Window manager: the active window's extra render step; info manager:
  // clears its label cache after each frame.
  void (*renderActiveWindowEx)() = nullptr;
  void (*resetInfoCache)() = nullptr;
  // Render manager: whether a video frame waits to be presented; waiting for
  // it to take the frame; its pass after the flip.
  bool (*hasVideoFrame)() = nullptr;
  void (*waitForVideoFrame)(unsigned int timeoutMs) = nullptr;
  void (*afterFlip)() = nullptr;
  // Player core: the external player plays.
  bool (*isExternalPlayerPlaying)() = nullptr;
  // Audio engine: re-examine the devices (IAE::DeviceChange); the system's
  // audio-endpoint notifications for the notification client, registered
  // for the main loop's run (false: not registered, silently).
  void (*audioDeviceChange)() = nullptr;
  bool (*registerAudioNotifications)(CMMNotificationClient* client) = nullptr;
  void (*unregisterAudioNotifications)(CMMNotificationClient* client) = nullptr;
  // Window procedure: the system announced that it is suspending.
  bool (*isSystemSuspending)() = nullptr;
  // Input manager: an event the application does not handle itself.
  bool (*onInputEvent)(const WinEvent& event) = nullptr;
  // Actions: an application command (17) and a mouse move at a point (19).
  bool (*onAppCommand)(int command) = nullptr;
  void (*onFocusPoint)(float x, float y) = nullptr;

  // ---- Stop and Cleanup ----
  // Each runs its owner's part of the stop sequence, in the order listed; the
  // zeroconf slot logs "stop zeroconf browser" itself when a browser exists.
  void (*announceQuit)(int exitCode) = nullptr;
  void (*wakeUpScreenSaver)() = nullptr;
  void (*saveFileState)() = nullptr;
  void (*stopLibraryJobs)() = nullptr;
  void (*removeAnnouncementListeners)() = nullptr;
  // PVR manager: stops PVR playback, the manager and the EPG container.
  void (*stopPvrManager)() = nullptr;
  void (*stopNetworkServices)() = nullptr;
  void (*clearPeripherals)() = nullptr;
  void (*stopSapListener)() = nullptr;
  void (*stopZeroconfBrowser)() = nullptr;
  void (*clearCachedFiles)() = nullptr;
  void (*unloadSkin)() = nullptr;
  void (*stopServiceAddons)() = nullptr;
  void (*unregisterActionListeners)() = nullptr;
  void (*stopScripts)() = nullptr;
  void (*unloadGuiSounds)() = nullptr;
  void (*stopAudioEngine)() = nullptr;
  void (*destroyWindows)() = nullptr;
  void (*releaseAddons)() = nullptr;
  void (*stopRemoteClient)() = nullptr;
  void (*clearLocalizedStrings)() = nullptr;
  void (*clearKeymaps)() = nullptr;
  void (*deleteEventServer)() = nullptr;
  void (*clearPlaylists)() = nullptr;
  void (*deleteNetwork)() = nullptr;
};

// Inputs and outcome of the render pass's pacing decision.
struct FramePacingInput
{
  int vsyncMode = 2; // "videoscreen.vsync": 0 off, 1 video, 2 always, 3 driver
  bool externalPlayerCase = false; // external player plays and the window lacks focus
  bool lowFrameRate = false; // the window system asks for frame limiting
  bool fullScreenVideo = false; // full-screen video shows and is not paused
  float measuredFps = 0.0f;
  float refreshRate = 0.0f;
};

struct FramePacing
{
  bool limitFrames = false;
  bool vsyncHint = true;
  unsigned int frameTimeMs = 10;
  bool resetScreenSaver = false;
};

// Changes of the system's audio devices, logged and passed on to the audio
// engine. Called on the audio service's threads; always answers 0 (done).
class CMMNotificationClient
{
public:
  // Flows and roles as the system numbers them.
  enum EDataFlow : int
  {
    eRender = 0,
    eCapture = 1,
  };
  enum ERole : int
  {
    eConsole = 0,
    eMultimedia = 1,
    eCommunications = 2,
  };
  // Device states as the system numbers them.
  enum DeviceState : unsigned int
  {
    DEVICE_STATE_ACTIVE = 0x1,
    DEVICE_STATE_DISABLED = 0x2,
    DEVICE_STATE_NOTPRESENT = 0x4,
    DEVICE_STATE_UNPLUGGED = 0x8,
  };
  // A property's key: its format identifier (a GUID) and its id.
  struct PropertyKey
  {
    unsigned int data1 = 0;
    unsigned short data2 = 0;
    unsigned short data3 = 0;
    unsigned char data4[8] = {};
    unsigned int pid = 0;
  };

  long OnDeviceStateChanged(const std::wstring& deviceId, unsigned int newState);
  long OnDeviceAdded(const std::wstring& deviceId);
  long OnDeviceRemoved(const std::wstring& deviceId);
  long OnDefaultDeviceChanged(int flow, int role, const std::wstring& deviceId);
  long OnPropertyValueChanged(const std::wstring& deviceId, const PropertyKey& key);

private:
  static void NotifyAudioEngine();
};

// Network services switched through their settings.
enum ESERVERS : int
{
  ES_WEBSERVER = 1,
  ES_AIRPLAYSERVER,
  ES_JSONRPCSERVER,
  ES_UPNPRENDERER,
  ES_UPNPSERVER,
  ES_EVENTSERVER,
  ES_ZEROCONF,
};

// The application object: the start-up stages, the main loop's steps, the
// event handler of the window and the stop sequence. One per process.
class CApplication : public CVNApplicationEx, public MIVO::MESSAGING::IMessageTarget
{
public:
  static CApplication& GetInstance();
  // The application once Create has run (whatever its outcome), else null;
  // never creates it.
  static CApplication* Created();

  static void SetServices(const ApplicationServices& services);
  static ApplicationServices GetServices();

  ~CApplication() override;

  // Start-up stages; each false result ends the process.
  bool Create() override;
  bool CreateGUI();
  bool InitWindow();
  bool Initialize() override;

  // The main loop's steps.
  void Process() override;
  void FrameMove(bool processEvents, bool processGUI = true) override;
  void Render() override;
  void SetRenderGUI(bool renderGUI) override;

  // The window's event handler.
  static bool OnEvent(WinEvent& newEvent);

  // Always false. Runs on the main thread, inside Process.
  bool Stop(int exitCode);
  bool Cleanup() override;

  int GetMessageMask() override;
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* pMsg) override;

  bool IsCurrentThread() const;
  bool IsStopping() const { return m_bStop; }

  // Asks the main thread to restore and raise the window; nothing before
  // the window exists. Any thread.
  void RequestWindowRaise();

  // Sets the service's setting and saves the settings; the setting's own
  // callbacks start or stop the service. The setting's answer (false for an
  // unknown kind).
  bool StartServer(ESERVERS kind, bool on, bool wait = false);
  void StartPVRManager();
  void StopPVRManager();

  // Start-up steps of Create.
  bool InitDirectoriesWin32();
  void CreateUserDirs() const;
  void CopyUserDataIfNeeded(const std::string& folder, const std::string& file) const;

  // Command-line flags.
  void SetStandAlone(bool standalone) { m_bStandalone = standalone; }
  void SetPlatformDirectories(bool enabled) { m_bPlatformDirectories = enabled; }
  void SetTestMode(bool testMode) { m_bTestMode = testMode; }
  bool IsStandAlone() const { return m_bStandalone; }
  bool UsePlatformDirectories() const { return m_bPlatformDirectories; }
  bool IsTestMode() const { return m_bTestMode; }

  CApplicationPlayer& GetAppPlayer() { return *m_pPlayer; }

  // The render pass's choice of frame limiting, frame time and vsync hint.
  static FramePacing DecideFramePacing(const FramePacingInput& input);
  // Whether a frame that drew nothing is presented again.
  static bool ShouldFlip(bool rendered, int noFlipTimeoutMs, unsigned int sinceLastRenderMs);

  // The start-up report's machine and processor lines.
  static std::string MachineLine(const std::string& manufacturer, const std::string& model,
                                 const std::string& osName, const std::string& kernelName,
                                 const std::string& cpuFamily, int bitness,
                                 const std::string& kernelVersion);
  static std::string CpuLine(const std::string& cpuModel, int cores);

private:
  CApplication();

  void LogStartupReport();
  void ChooseVideoDriver();
  void DoRaiseWindow();
  bool IsUsableResolution(int resolution) const;

  std::unique_ptr<CApplicationPlayer> m_pPlayer;
  std::unique_ptr<CCriticalSection> m_critSection;

  std::atomic<std::thread::id> m_threadID{};
  bool m_bPlatformDirectories = true;
  bool m_bStandalone = false;
  bool m_bTestMode = false;
  bool m_bAutostartScript = false;
  bool m_bSystemScreenSaverEnable = false;
  bool m_windowManagerInitialized = false;
  std::atomic<bool> m_windowCreated{false};
  bool m_peripheralsObserverRegistered = false;

  // Main loop.
  CElapsedTimer m_frameTime;
  CElapsedTimer m_slowTimer;
  bool m_bPresentFrame = false;
  unsigned int m_lastFrameTime = 0;
  unsigned int m_lastRenderTime = 0;
  unsigned int m_fpsFrames = 0;
  unsigned int m_fpsStart = 0;
  float m_measuredFps = 0.0f;

  // Volume and mute, kept in the "audio" section of the settings file and
  // handed to the engine.
  CApplicationVolumeHandling m_appVolume;
  struct ReplayGain
  {
    int type = 0;
    int preAmp = 0;
    int noGainPreAmp = 0;
    bool avoidClipping = false;
  } m_replayGain;

  // What the start-up chose for the video driver, for the log.
  std::string m_videoDriverNote;
};
