#pragma once

#include "core/ServiceStore.h"

#include <string>

class CAction;
class CFileItem;
class CMMNotificationClient;
class CSetting;
union WinEvent;

// The subsystems the application drives that sit above it or are not there yet;
// each slot says which library fills it or what it waits for. Called on the
// main thread in the application's stages and main loop, unless a slot says
// otherwise, with no lock held but where noted. Empty, the subsystem does not
// exist yet: its step calls nothing, logs nothing and does not fail (a start-up
// step succeeds, a question answers no). A slot answering false fails its
// start-up stage as commented.
struct ApplicationServices
{
  // ---- Create ----
  // Waits for: the network layer.
  // Network layer: the interface list object (host name below).
  CServiceSlot<void()> createNetwork;
  // Waits for: the network layer.
  CServiceSlot<std::string()> getHostName;
  // Filled by: gui/info (WireGuiInfo).
  // Playlist player and GUI info manager: their messenger receivers.
  CServiceSlot<void()> registerMessageReceivers;
  // Waits for: the profiles manager.
  // Profiles manager: loads "special://masterprofile/profiles.xml" (its
  // result does not stop start-up), and creates the current profile's
  // folder and sub-folders.
  CServiceSlot<void()> loadProfiles;
  // Waits for: the profiles manager.
  CServiceSlot<void()> createProfileFolders;
  // Waits for: FFmpeg.
  // FFmpeg: lock manager, codecs, formats, filters and its log callback; and
  // taking the lock manager back at stop.
  CServiceSlot<void()> registerFFmpeg;
  // Waits for: FFmpeg.
  CServiceSlot<void()> unregisterFFmpeg;
  // Waits for: the audio engine.
  // Audio engine. False: "Failed to load an AudioEngine" / "Failed to start
  // the AudioEngine", and Create fails.
  CServiceSlot<bool()> createAudioEngine{[] { return true; }};
  // Waits for: the audio engine.
  CServiceSlot<bool()> startAudioEngine{[] { return true; }};
  // Waits for: the audio engine.
  // Volume (0..1), mute and the GUI sound mode handed to the engine.
  CServiceSlot<void(float volume, bool muted, int guiSoundMode)> applyAudioSettings;
  // Filled by: database (WireDatabase).
  // Database manager: opens the add-on database only.
  CServiceSlot<void()> openAddonDatabase;
  // Waits for: the script-invocation manager.
  // Script-invocation manager: the Python handler for ".py".
  CServiceSlot<void()> registerPythonHandler;
  // Waits for: the add-on manager.
  // Add-on manager. False: "Unable to start CAddonMgr", and Create fails.
  CServiceSlot<bool()> startAddonManager{[] { return true; }};
  // Filled by: input/manager (WireInputManager).
  // Input manager: its start-up settings ("input.enablemouse").
  CServiceSlot<void()> configureInputManager;
  // Filled by: input/keyboard (WireKeyboard).
  // Keyboard layouts. False: "Unable to load keyboard layouts", Create fails.
  CServiceSlot<bool()> loadKeyboardLayouts{[] { return true; }};

  // ---- CreateGUI ----
  // Filled by: input (WireInput).
  // Button translator: the key maps, logged as "load keymapping" when the
  // translator exists. False: CreateGUI fails without a message.
  CServiceSlot<bool()> loadKeymaps;
  // Filled by: application (WireApplication).
  // Window manager: initialises and registers with the messenger; true once
  // it has. Empty: false, and Initialize creates no windows.
  CServiceSlot<bool()> initializeWindowManager;

  // ---- Initialize ----
  // Filled by: application (WireApplication).
  // Language, its fallback and the preferred audio and subtitle languages.
  // False: Initialize fails.
  CServiceSlot<bool()> loadLanguage{[] { return true; }};
  // Waits for: the event log.
  // Event log: the start-up event.
  CServiceSlot<void()> addStartupEvent;
  // Waits for: the peripherals manager.
  // Peripherals manager.
  CServiceSlot<void()> initializePeripherals;
  // Filled by: filesystem (WireFileSystem).
  // HTTP library: loaded and released once, to pay its load time now.
  CServiceSlot<void()> preloadHttpLibrary;
  // Filled by: database (WireDatabase).
  // Database manager: opens and upgrades every database.
  CServiceSlot<void()> openDatabases;
  // Filled by: application (WireApplication).
  // Display power saving: the supported modes, and the requirement of
  // "powermanagement.displaysoff" that at least one exists.
  CServiceSlot<void()> initializeDpms;
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager and skin, with the GUI: creates every window, shows the
  // splash window, loads the skin (False: Initialize fails), the start-up
  // lock, and either the login screen (answer true) or the logged-in
  // services and the first window (answer false).
  CServiceSlot<void()> createWindows;
  // Waits for: the splash window.
  CServiceSlot<void()> activateSplashWindow;
  // Filled by: application (WireApplication).
  CServiceSlot<bool()> loadSkin{[] { return true; }};
  // Filled by: application (WireApplication).
  // The application's skin loader: reloads "lookandfeel.skin" on the GUI
  // thread, keeping the window and dialogs; with confirm, a changed skin is
  // put back unless the user keeps it.
  CServiceSlot<void(bool confirm)> reloadSkin;
  // Filled by: application (WireApplication).
  // The lock checks: the start-up lock, when it is on; false when its code
  // was not given, and Initialize fails before anything else starts.
  CServiceSlot<bool()> checkStartUpLock{[] { return true; }};
  // Waits for: the login screen.
  CServiceSlot<bool()> showLoginScreen;
  // Waits for: the JSON-RPC server.
  // Without the login screen: JSON-RPC description, service add-ons, PVR,
  // the first window (answer: it is the start-up animation), stereo mode,
  // audio DSP.
  CServiceSlot<void()> initializeJsonRpc;
  // Waits for: the service add-ons.
  CServiceSlot<void()> startServiceAddons;
  // Waits for: the PVR manager.
  // PVR manager: starts it asynchronously (when "pvrmanager.enabled" is on).
  CServiceSlot<void()> startPvrManager;
  // Filled by: application (WireApplication).
  CServiceSlot<bool()> activateFirstWindow;
  // Filled by: gui/engine (WireGuiEngine).
  CServiceSlot<void()> initializeStereoMode;
  // Waits for: the library scanners.
  // Library scans at start-up.
  CServiceSlot<void()> updateLibraries;
  // Filled by: application (WireApplication).
  // Action listeners: seek handler and player controller.
  CServiceSlot<void()> registerActionListeners;
  // Waits for: the repository updater.
  // Repository updater's timer.
  CServiceSlot<void()> startRepositoryUpdater;
  // Filled by: application (WireApplication).
  // Screensaver timers.
  CServiceSlot<void()> resetScreenSaver;
  // Filled by: input/manager (WireInputManager).
  // Joystick input: on or off.
  CServiceSlot<void(bool enabled)> setJoystickEnabled;
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager: queues the "interface ready" notification for all windows.
  CServiceSlot<void()> notifyInterfaceReady;

  // ---- Actions ----
  // What OnAction hands to other subsystems; empty, the action goes on as
  // the slot says and one debug line names the missing subsystem.
  // Filled by: input/manager (WireInputManager).
  // Inertial scrolling: whether it claims a gesture (the windows then do not
  // see it). Empty: false.
  CServiceSlot<bool(const CAction& action)> inertialScrollClaims;
  // Waits for: the video bookmark dialog.
  // Video bookmark dialog: an episode bookmark or one for the playing video.
  CServiceSlot<void(bool episode)> createBookmark;
  // Waits for: the playlist player.
  // Playlist player: skips within the current playlist; its current
  // playlist (0 music, 1 video). Empty: false, and -1 (none).
  CServiceSlot<bool(const CAction& action)> playlistPlayerAction;
  // Waits for: the playlist player.
  CServiceSlot<int()> currentPlaylist{[] { return -1; }};
  // Waits for: the peripherals manager.
  // Peripherals manager: true when it consumed the action. Empty: false.
  CServiceSlot<bool(const CAction& action)> peripheralsAction;
  // Waits for: the PVR manager.
  // PVR manager: whether the machine may power down now. Empty: true.
  CServiceSlot<bool()> canPowerDown{[] { return true; }};
  // Waits for: the music and video databases.
  // Music and video databases: steps the playing item's rating (+1, -1).
  CServiceSlot<void(int step)> changeRating;
  // Waits for: the player core.
  // Playback start: plays an item (false: not started), switches to full
  // screen (false: did not), stops, and offers the other players.
  CServiceSlot<bool(const CFileItem& item)> playFile;
  // Waits for: the player core.
  CServiceSlot<bool()> switchToFullScreen;
  // Waits for: the player core.
  CServiceSlot<void()> stopPlaying;
  // Waits for: the player core.
  CServiceSlot<void()> switchPlayer;
  // Waits for: the volume bar dialog.
  // Volume bar dialog: shows the level after a volume action.
  CServiceSlot<void(const CAction& action)> showVolumeBar;

  // ---- Settings callbacks ----
  // Waits for: the audio engine.
  // Audio engine: an "audiooutput." setting changed, and the GUI sound mode
  // when an engine exists.
  CServiceSlot<void(const CSetting* setting)> audioSettingChanged;
  // Waits for: the audio engine.
  CServiceSlot<void(int mode)> setGuiSoundMode;
  // Filled by: application (WireApplication).
  // Screensaver: activates it, forced for the settings' preview.
  CServiceSlot<void(bool forced)> activateScreenSaver;
  // Waits for: the add-on GUI.
  // Add-on GUI: the settings dialog of the enabled add-on with that id,
  // saved to disk; nothing when no such add-on exists.
  CServiceSlot<void(const std::string& addonId)> openAddonSettings;

  // ---- Application messages ----
  // Waits for: the network services.
  // Network services: start them all (true), or stop the event server and
  // wait for the others to stop (false).
  CServiceSlot<void(bool start)> controlNetworkServices;
  // Waits for: the video render manager.
  // Video render manager: drops its queued frames.
  CServiceSlot<void()> flushVideoRenderer;
  // Waits for: the audio engine.
  // Audio engine: suspended around an external program; false when it
  // could not be. Empty: true, there is no engine to suspend.
  CServiceSlot<bool()> suspendAudioEngine{[] { return true; }};
  // Waits for: the audio engine.
  CServiceSlot<bool()> resumeAudioEngine{[] { return true; }};
  // Waits for: the slide show.
  // Slide show: one picture or an archive's pictures; a folder's pictures
  // (with thumbnails when asked).
  CServiceSlot<void(const std::string& path)> showPicture;
  // Waits for: the slide show.
  CServiceSlot<void(const std::string& path, bool withThumbs)> folderSlideshow;
  // Waits for: the login screen.
  // Login screen: loads the profile with that index.
  CServiceSlot<void(int index)> switchProfile;
  // Waits for: the audio DSP system.
  // Audio DSP system: start (in the background when asked) or stop.
  CServiceSlot<void(bool start, bool background)> setAudioDspState;

  // ---- Dialogs ----
  // Waits for: the OK dialog.
  // The OK dialog with localized heading and text, waiting for it; true once it
  // was shown. Empty: false, not shown.
  CServiceSlot<bool(int heading, int text)> showOkDialog;
  // Waits for: the notification toasts.
  // An error toast with localized heading and text, shown 5 s with its sound.
  // Empty: not shown.
  CServiceSlot<void(int heading, int text)> showErrorNotification;

  // ---- Main loop ----
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager: the whole screen needs drawing.
  CServiceSlot<void()> markScreenDirty;
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager: GUI messages that other threads queued.
  CServiceSlot<void()> dispatchThreadMessages;
  // Waits for: the script-invocation manager.
  // Script-invocation manager: runs a script file asynchronously; and
  // collects finished invokers.
  CServiceSlot<void(const std::string& path)> executeScriptAsync;
  // Waits for: the script-invocation manager.
  CServiceSlot<void()> scriptHousekeeping;
  // Filled by: application (WireApplication).
  // The slow pass, every 500 ms.
  CServiceSlot<void()> processSlow;
  // Waits for: the notification toasts.
  // Notification toasts with GUI rendering on; called under the GUI lock.
  CServiceSlot<void()> processToasts;
  // Filled by: input/manager (WireInputManager).
  // Input sources for the active window, with the frame time.
  CServiceSlot<void(float frameTime)> processInput;
  // Filled by: input/manager (WireInputManager).
  // Inertial scrolling with the frame time.
  CServiceSlot<void(float frameTime)> processInertialScroll;
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager: its process pass (with the frame clock's time) and its
  // frame move.
  CServiceSlot<void(unsigned int frameTime)> processWindows;
  // Filled by: gui/engine (WireGuiEngine).
  CServiceSlot<void()> frameMoveWindows;
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager: renders the window tree (true when anything was drawn),
  // once per stereo eye, and its after-render step; under the GUI lock.
  CServiceSlot<bool()> renderWindows;
  // Filled by: gui/engine (WireGuiEngine).
  CServiceSlot<void()> afterRenderWindows;
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager: the active window's extra render step; info manager:
  // clears its label cache after each frame.
  CServiceSlot<void()> renderActiveWindowEx;
  // Filled by: gui/info (WireGuiInfo).
  CServiceSlot<void()> resetInfoCache;
  // Filled by: gui/info (WireGuiInfo).
  // Info manager: a frame was drawn, for the frame rate skins show.
  CServiceSlot<void()> countFrame;
  // Waits for: the video render manager.
  // Render manager: whether a video frame waits to be presented; waiting for
  // it to take the frame; its pass after the flip.
  CServiceSlot<bool()> hasVideoFrame;
  // Waits for: the video render manager.
  CServiceSlot<void(unsigned int timeoutMs)> waitForVideoFrame;
  // Waits for: the video render manager.
  CServiceSlot<void()> afterFlip;
  // Waits for: the player core.
  // Player core: the external player plays.
  CServiceSlot<bool()> isExternalPlayerPlaying;
  // Waits for: the audio engine.
  // Audio engine: re-examine the devices (IAE::DeviceChange), on the audio
  // service's threads; the system's audio-endpoint notifications for the
  // notification client, registered by the process entry for the main
  // loop's run (false: not registered, silently).
  CServiceSlot<void()> audioDeviceChange;
  // Waits for: the audio engine.
  CServiceSlot<bool(CMMNotificationClient* client)> registerAudioNotifications;
  // Waits for: the audio engine.
  CServiceSlot<void(CMMNotificationClient* client)> unregisterAudioNotifications;
  // Waits for: its fill from the power syscall (IsSuspending).
  // Window procedure: the system announced that it is suspending; asked on
  // the audio service's threads.
  CServiceSlot<bool()> isSystemSuspending;
  // Filled by: input/manager (WireInputManager).
  // Input manager: an event the application does not handle itself.
  CServiceSlot<bool(const WinEvent& event)> onInputEvent;
  // Filled by: application (WireApplication).
  // Actions: an application command (17) and a mouse move at a point (19).
  CServiceSlot<bool(int command)> onAppCommand;
  // Filled by: input/manager (WireInputManager).
  CServiceSlot<void(float x, float y)> onFocusPoint;

  // ---- Stop and Cleanup ----
  // Waits for: its fill from the announcement manager.
  // Each runs its owner's part of the stop sequence, in the order listed; the
  // zeroconf slot logs "stop zeroconf browser" itself when a browser exists.
  // The PVR, SAP, cached-file, skin and remote-control steps are logged only
  // when their owner exists; the GUI sounds unload under the GUI lock.
  CServiceSlot<void(int exitCode)> announceQuit;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> wakeUpScreenSaver;
  // Waits for: the player core.
  CServiceSlot<void()> saveFileState;
  // Waits for: the library job queue.
  CServiceSlot<void()> stopLibraryJobs;
  // Waits for: its fill from the announcement manager.
  CServiceSlot<void()> removeAnnouncementListeners;
  // Waits for: the PVR manager.
  // PVR manager: stops PVR playback, the manager and the EPG container.
  CServiceSlot<void()> stopPvrManager;
  // Waits for: the network services.
  CServiceSlot<void()> stopNetworkServices;
  // Waits for: the peripherals manager.
  CServiceSlot<void()> clearPeripherals;
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<void()> stopSapListener;
  // Waits for: the zeroconf browser.
  CServiceSlot<void()> stopZeroconfBrowser;
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<void()> clearCachedFiles;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> unloadSkin;
  // Waits for: the service add-ons.
  CServiceSlot<void()> stopServiceAddons;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> unregisterActionListeners;
  // Waits for: the script-invocation manager.
  CServiceSlot<void()> stopScripts;
  // Waits for: the GUI sounds.
  CServiceSlot<void()> unloadGuiSounds;
  // Waits for: the audio engine.
  CServiceSlot<void()> stopAudioEngine;
  // Filled by: gui/engine (WireGuiEngine).
  CServiceSlot<void()> destroyWindows;
  // Waits for: the add-on manager.
  CServiceSlot<void()> releaseAddons;
  // Filled by: input/manager (WireInputManager).
  CServiceSlot<void()> stopRemoteClient;
  // Filled by: gui (WireGui).
  CServiceSlot<void()> clearLocalizedStrings;
  // Filled by: input (WireInput).
  CServiceSlot<void()> clearKeymaps;
  // Waits for: the event server.
  CServiceSlot<void()> deleteEventServer;
  // Waits for: the playlist player.
  CServiceSlot<void()> clearPlaylists;
  // Waits for: the network layer.
  CServiceSlot<void()> deleteNetwork;
};
