#pragma once

#include "application/ApplicationVolumeHandling.h"
#include "application/VNApplicationEx.h"
#include "application/lib/IMessageTarget.h"
#include "core/ElapsedTimer.h"
#include "gui/engine/IWindowManagerCallback.h"
#include "platform/win32/WinEvent.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class CApplicationPlayer;
class CCriticalSection;
class CMMNotificationClient;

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
                     public MIVO::MESSAGING::IMessageTarget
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
