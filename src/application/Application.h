#pragma once

#include "application/ApplicationVolumeHandling.h"
#include "application/VNApplicationEx.h"
#include "application/lib/IMessageTarget.h"
#include "core/ElapsedTimer.h"
#include "gui/engine/IWindowManagerCallback.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "platform/win32/WinEvent.h"
#include "player/IPlayer.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/ISettingsHandler.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace MUSIC_INFO
{
class CMusicInfoScanner;
}

class CAction;
class CApplicationPlayer;
class CCriticalSection;
class CFileItem;
class CFileItemList;
class CGUIMessage;
class CInertialPanHandler;
class CVariant;
class CVideoInfoTag;
class CMMNotificationClient;
class IActionListener;
namespace ADDON
{
class CSkinInfo;
}
namespace PLAYLIST
{
class CPlayList;
}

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
// event handler of the window and the stop sequence; the window manager's
// frame driver. One per process.
class CApplication : public CVNApplicationEx,
                     public IWindowManagerCallback,
                     public MIVO::MESSAGING::IMessageTarget,
                     public IMsgTargetCallback,
                     public ISettingCallback,
                     public ISettingsHandler,
                     public IPlayerCallback
{
public:
  static CApplication& GetInstance();
  // The instance once GetInstance has made it, else null; never makes it.
  static CApplication* GetCreatedInstance();
  // The application once Create has run (whatever its outcome), else null;
  // never creates it.
  static CApplication* Created();

  ~CApplication() override;

  // Start-up stages; each false result ends the process.
  bool Create() override;
  bool CreateGUI();
  bool InitWindow();
  bool Initialize() override;
  // Ends what the stages started on other threads (the removable-storage
  // scan, the opening of FFmpeg, the audio engine, the first files'
  // commits): a start that ends early must not leave them running into the
  // objects the exit destroys.
  void StopStartupWork();
  // The stop's end of the background work, once the stop flag is up: the
  // file-state saves, the jobs and the library jobs.
  void StopBackgroundWork();

  // The main loop's steps.
  void Process() override;
  void FrameMove(bool processEvents, bool processGUI = true) override;
  void Render() override;
  void SetRenderGUI(bool renderGUI) override;
  // Process's slow pass, every 500 ms: the screensaver and idle timers, and
  // the shares' idle sessions.
  void ProcessSlow();
  // Render's pause when nothing was drawn: window events, a wake-up from
  // another thread, the slow pass or what the pass asked for end it.
  void WaitWhileNothingDrawn();
  // Whether the idle loop keeps the frame pace, or may sleep past the slow
  // pass.
  bool NeedsFramePace();
  bool SlowPassHasWork();
  // Stop's "clean cached files!": the shares' sessions and connections, and
  // the RAR members extracted to the cache folder.
  static void ClearCachedFiles();

  // The window's event handler.
  static bool OnEvent(WinEvent& newEvent);

  // Always false. Runs on the main thread, inside Process.
  bool Stop(int exitCode);
  bool Cleanup() override;

  int GetMessageMask() override;
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* pMsg) override;
  // Posts the message that "powermanagement.shutdownstate" stands for.
  void HandleShutdownMessage();
  bool IsIdleShutdownInhibited() const { return m_bInhibitIdleShutdown; }
  // Runs a program with its arguments, without a shell; waits for it when
  // asked. False when it could not be started.
  static bool RunExternalProgram(const std::string& commandLine, bool wait);
  // The words of a command line: blanks separate them, double quotes group.
  static std::vector<std::string> SplitCommandLine(const std::string& commandLine);

  // ---- skin loading and user windows (GUI thread) ----
  // Looks the skin up by id; false, logged, when it is not installed.
  bool LoadSkin(const std::string& skinId);
  // Unloads the current skin first; restores the window, focus and dialogs.
  bool LoadSkin(const std::shared_ptr<ADDON::CSkinInfo>& skin);
  void UnloadSkin(bool forReload = false);
  // Reloads "lookandfeel.skin"; with confirm a changed skin must be kept
  // within 10 s or it is put back.
  void ReloadSkin(bool confirm = false);
  // The skin's custom*.xml windows, as windows 10000 + id.
  static bool LoadUserWindows();

  // The interface language of "locale.language" and the preferred audio
  // and subtitle languages; false when the language cannot be loaded.
  bool LoadLanguage(bool reloadServices);
  // "lookandfeel.skin", else its default; false when neither loads.
  bool LoadStartupSkin();
  // The skin's first window; true when it is the start-up animation.
  static bool ActivateFirstWindow();

  // ---- actions (main thread) ----
  // Every user command ends here; true when it was consumed.
  bool OnAction(const CAction& action);
  // An application command number, through the key maps.
  bool OnAppCommand(const CAction& action);
  // A built-in command, action name, script or media path from a local
  // source (key maps, skins): anything may run.
  bool ExecuteVRINAction(const std::string& action,
                         const std::shared_ptr<CFileItem>& item = nullptr);
  // The same from a remote caller (JSON-RPC, web clients): only built-in
  // commands allowed for remote callers and action names; no scripts,
  // programs or media paths.
  bool ExecuteRemoteAction(const std::string& action);
  void RegisterActionListener(IActionListener* listener);
  void UnregisterActionListener(IActionListener* listener);
  bool NotifyActionListeners(const CAction& action) const;

  // The play speed that "fastforward" (forward) or "rewind" gives after s.
  static int NextPlaySpeed(int speed, bool forward);
  // The play speed of an analog seek with the action's first amount.
  static int AnalogPlaySpeed(float amount, bool rewind);

  // The GUI message listener, registered at each skin load.
  bool OnMessage(CGUIMessage& message) override;
  void ShowAppMigrationMessage();

  // ---- settings ----
  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;
  bool OnSettingsSaving() const override;

  // ---- profile login (ApplicationLogin.cpp, GUI thread) ----
  // Whether start-up shows the login screen; when it does, the screen is
  // activated and the profile's services wait for the choice.
  static bool ShowLoginScreen();
  // Makes the profile at index current as a choice on the login screen
  // does: its settings, services, language and start window. False when the
  // profile's settings could not be loaded: the master is then loaded again
  // and the login screen shows. False as well when its language could not
  // be loaded, which leaves the current window as it was.
  bool LoadProfileAtLogin(int index);

  // ---- library scans and clean-ups (ApplicationLibraries.cpp) ----
  // The start-up scans that their settings ask for; at start-up and after a
  // profile load.
  void UpdateLibraries();
  // Scan flags: 1 online information, 2 in the background.
  static constexpr int ScanFlagOnline = 1;
  static constexpr int ScanFlagBackground = 2;
  // Flags 0 take the settings' defaults. False, and nothing starts, while a
  // music scan runs.
  bool StartMusicScan(const std::string& path, bool userInitiated = true, int flags = 0);
  void StopMusicScan();
  void StartMusicCleanup(bool userInitiated = true);
  bool IsMusicScanning() const;
  // The music scanner the application owns; made with it, never started
  // by the making.
  MUSIC_INFO::CMusicInfoScanner& GetMusicScanner() { return *m_musicScanner; }
  void StartVideoScan(const std::string& path, bool showProgress = true, bool scanAll = false);
  void StartVideoCleanup(bool userInitiated = true);
  bool IsVideoLibraryUpdating() const;
  bool IsVideoScanning() const;

  bool IsCurrentThread() const;
  bool IsStopping() const { return m_bStop || m_deferredStop != 0; }

  CApplicationVolumeHandling& GetAppVolume() { return m_appVolume; }

  // Drops every SFTP session and the SMB connections with their
  // credentials; the power manager calls it before the machine sleeps.
  static void CloseNetworkShares();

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

  // ---- starting playback (main thread) ----
  // Whether the one who asked for the item may play it now: a client
  // nothing of a locked source; at the screen such an item asks its
  // source's code (once a sitting). PlayFile asks it of every item.
  static bool MayPlayNow(const CFileItem& item);
  bool PlayMedia(const CFileItem& item, int playlist);
  // 1 playing, 0 failed, -1 cancelled. Works on its own copy: the item may
  // belong to a list that a window refreshes while the file opens.
  int PlayFile(CFileItem item, bool restart = false);
  int PlayStack(const CFileItem& item, bool restart);
  bool ProcessAndStartPlaylist(const std::string& name, const PLAYLIST::CPlayList& playlist,
                               int playlistId, int track = 0);
  void StopPlaying();
  int Restart();
  bool SwitchToFullScreen(bool force = false);
  bool IsPlayingFullScreenVideo() const;
  bool IsFullScreen() const;
  // The file's own video settings, else the defaults, become current.
  static void LoadVideoSettings(const CFileItem& item);
  const CFileItem& CurrentFileItem() const { return *m_itemCurrentFile; }
  // On the main thread only: other threads post their changes to it.
  CFileItem& CurrentFileItem() { return *m_itemCurrentFile; }
  const CFileItem& CurrentPartItem() const;
  const CFileItemList& CurrentStack() const { return *m_currentStack; }
  int CurrentStackPosition() const { return m_currentStackPosition; }
  void ForgetPlaylistFile() { m_strPlayListFile.clear(); }
  // The player core the next PlayFile uses instead of the selection rules
  // (0: the rules choose); a stop clears it.
  void SetForcedNextPlayer(int playerCoreId) { m_forcedNextPlayer = playerCoreId; }
  int GetForcedNextPlayer() const { return m_forcedNextPlayer; }

  // ---- player callbacks (player threads) ----
  void OnPlayBackStarted() override;
  void OnPlayBackEnded() override;
  void OnPlayBackStopped() override;
  void OnPlayBackPaused() override;
  void OnPlayBackResumed() override;
  void OnPlayBackSeek(int time, int seekOffset) override;
  void OnPlayBackSeekChapter(int chapter) override;
  void OnPlayBackSpeedChanged(int speed) override;
  void OnQueueNextItem() override;
  void OnQueueNextItemFailed() override;

  // ---- position and progress (main thread) ----
  // Seconds; for a stack, in the whole stack.
  double GetTime() const;
  // An item opens now (PlayFile waits for its player, behind the busy
  // dialog). Any thread.
  bool IsPlaybackStarting() const;
  double GetTotalTime() const;
  void SeekTime(double seconds);
  float GetPercentage() const;
  float GetCachePercentage() const;
  void SeekPercentage(float percent);
  int GetSubtitleDelayPercent() const;
  int GetAudioDelayPercent() const;
  void SaveFileState(bool foreground = false);
  void UpdateFileState();
  void CheckRewindToStart();
  void CheckDelayedPlayerRestart();
  // Asks for a restart of the player on a later slow pass.
  void RequestDelayedPlayerRestart() { m_restartPlayerTimer.Start(); }
  double ProgressBookmarkTime() const { return m_progressTime; }
  bool ProgressPlayed() const { return m_progressPlayed; }

  // The resume point that the end and start rules leave: -1 finished, 0
  // none, else the time.
  static double BookmarkTimeFor(double total, double time, float ignorePercentAtEnd,
                                int ignoreSecondsAtStart);
  // (range + delay) / (2 range) as a percentage, 50 meaning none.
  static int DelayPercent(float range, float delay);
  // Halvings from a rewind speed to 1; 0 unless the speed is -2 or below.
  static int RewindHalvings(int speed);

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
  // Create's two halves, run side by side: the window (on this thread) and
  // the services that need none.
  bool OpenWindow();
  bool StartNonWindowServices();
  void DoRaiseWindow();
  bool IsUsableResolution(int resolution) const;
  // Waits for what Create started on other threads; false: the audio engine
  // did not start.
  bool FinishStartupWork();

  std::unique_ptr<CApplicationPlayer> m_pPlayer;
  std::unique_ptr<MUSIC_INFO::CMusicInfoScanner> m_musicScanner;
  std::unique_ptr<CCriticalSection> m_critSection;
  // Sees every action before the windows and moves once per frame.
  std::unique_ptr<CInertialPanHandler> m_inertialPan;

  std::atomic<std::thread::id> m_threadID{};
  // The removable-storage scan Create starts and Initialize waits for.
  std::thread m_mediaStart;
  // Starts the peripherals manager from Create; Initialize waits for it.
  std::thread m_peripheralsStart;
  // Creates or upgrades the databases after the add-on one while the window
  // opens; Initialize waits for it where it used to update them.
  std::thread m_databaseStart;
  // Waits for the removable-storage scan, the peripherals' first scans, the
  // database updates, the opening of FFmpeg and the first files' commits.
  void JoinStartupThreads();
  bool m_bPlatformDirectories = true;
  bool m_bStandalone = false;
  bool m_bTestMode = false;
  bool m_bAutostartScript = false;
  bool m_bSystemScreenSaverEnable = false;
  // A quit, power or restart message that came while a modal dialog ran its
  // own frames: handled once the dialogs have returned.
  std::atomic<uint32_t> m_deferredStop{0};
  bool m_windowManagerInitialized = false;
  bool m_windowOpened = false;
  std::atomic<bool> m_windowCreated{false};
  bool m_peripheralsObserverRegistered = false;

  // Main loop.
  CElapsedTimer m_frameTime;
  CElapsedTimer m_slowTimer;
  bool m_bPresentFrame = false;
  unsigned int m_lastFrameTime = 0;
  // Something was drawn since the heap was last trimmed.
  bool m_heapTrimDue = false;
  unsigned int m_lastRenderTime = 0;
  // The loop has run its first Render: the network services' start,
  // asked before it, is held until then.
  bool m_loopRendered = false;
  bool m_networkStartHeld = false;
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

  bool IsPowerDownBlocked(const std::string& command) const;
  bool m_bInhibitIdleShutdown = false;
  bool OnPlayerAction(const CAction& action);
  // OnAction's steps (ApplicationActions.cpp).
  struct ActionSteps;

  std::unique_ptr<CCriticalSection> m_actionListenersLock;
  std::vector<IActionListener*> m_actionListeners;
  std::unique_ptr<IActionListener> m_seekListener;
  CElapsedTimer m_navigationTimer;

  // Skin loading: the first unload keeps the skin's settings; a revert
  // the application makes itself is neither confirmed nor reloaded twice.
  bool m_saveSkinOnUnloading = false;
  bool m_skinReloading = false;
  std::string m_skinReverting;
  bool m_fallbackLanguageLoaded = false;

  // Playback (ApplicationPlayback.cpp, ApplicationPlayerCallbacks.cpp).
  bool OnPlaybackMessage(CGUIMessage& message);
  void OnPlaybackEndedOrStopped(int message);
  void OnQueueNextItemMessage();
  void OnQueueNextItemFailedMessage();
  void OnPlaybackStartedMessage();
  bool LockedCallback(const char* name, int newState);
  void AnnouncePlayer(const std::string& message, const CVariant& data) const;

  std::unique_ptr<CFileItem> m_itemCurrentFile;
  std::unique_ptr<CFileItemList> m_currentStack;
  int m_currentStackPosition = 0;
  int m_nextPlaylistItem = -1;
  std::unique_ptr<CFileItem> m_stackFileItemToUpdate;
  std::string m_strPlayListFile;
  int m_forcedNextPlayer = 0;
  std::unique_ptr<CCriticalSection> m_playStateMutex;
  bool m_bPlaybackStarting = false;
  // The player asked for its next item while the open ran: it asks once.
  bool m_queueNextWhileStarting = false;
  int m_ePlayState = 0; // 0 none, 1 starting, 2 started, 3 stopped, 4 ended

  std::unique_ptr<CFileItem> m_progressItem;
  // Items carry no video tag: the progress item's is kept beside it, for a
  // video only (its stored resume point and the measured stream details).
  std::unique_ptr<CVideoInfoTag> m_progressTag;
  double m_progressTime = 0.0;
  double m_progressTotalTime = 0.0;
  std::string m_progressPlayerState;
  std::string m_progressPlayerName;
  bool m_progressPlayed = false;
  CElapsedTimer m_restartPlayerTimer;

  // What the start-up chose for the video driver, for the log.
  std::string m_videoDriverNote;
};
