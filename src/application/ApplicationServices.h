#pragma once

#include "core/ServiceStore.h"

#include <string>

class CAction;
class CFileItem;
class CMMNotificationClient;
class CSetting;
union WinEvent;

// The subsystems the application drives that sit above it or are not there
// yet. Each slot names the subsystem that fills it; those not built yet
// leave it empty. Called on the main thread in the application's stages and
// main loop, unless a slot says otherwise, with no lock held but where
// noted. Empty, the subsystem does not exist yet: its step calls nothing,
// logs nothing and does not fail (a start-up step succeeds, a question
// answers no). A slot answering false fails its start-up stage as
// commented.
struct ApplicationServices
{
  // ---- Create ----
  // Network layer: the interface list object (host name below).
  CServiceSlot<void()> createNetwork;
  CServiceSlot<std::string()> getHostName;
  // Playlist player and GUI info manager: their messenger receivers.
  CServiceSlot<void()> registerMessageReceivers;
  // Profiles manager: loads "special://masterprofile/profiles.xml" (its
  // result does not stop start-up), and creates the current profile's
  // folder and sub-folders.
  CServiceSlot<void()> loadProfiles;
  CServiceSlot<void()> createProfileFolders;
  // FFmpeg: lock manager, codecs, formats, filters and its log callback; and
  // taking the lock manager back at stop.
  CServiceSlot<void()> registerFFmpeg;
  CServiceSlot<void()> unregisterFFmpeg;
  // Audio engine. False: "Failed to load an AudioEngine" / "Failed to start
  // the AudioEngine", and Create fails.
  CServiceSlot<bool()> createAudioEngine{[] { return true; }};
  CServiceSlot<bool()> startAudioEngine{[] { return true; }};
  // Volume (0..1), mute and the GUI sound mode handed to the engine.
  CServiceSlot<void(float volume, bool muted, int guiSoundMode)> applyAudioSettings;
  // Database manager: opens the add-on database only.
  CServiceSlot<void()> openAddonDatabase;
  // Script-invocation manager: the Python handler for ".py".
  CServiceSlot<void()> registerPythonHandler;
  // Add-on manager. False: "Unable to start CAddonMgr", and Create fails.
  CServiceSlot<bool()> startAddonManager{[] { return true; }};
  // Input manager: its start-up settings ("input.enablemouse").
  CServiceSlot<void()> configureInputManager;
  // Keyboard layouts. False: "Unable to load keyboard layouts", Create fails.
  CServiceSlot<bool()> loadKeyboardLayouts{[] { return true; }};

  // ---- CreateGUI ----
  // Button translator: the key maps, logged as "load keymapping" when the
  // translator exists. False: CreateGUI fails without a message.
  CServiceSlot<bool()> loadKeymaps;
  // Window manager: initialises and registers with the messenger; true once
  // it has. Empty: false, and Initialize creates no windows.
  CServiceSlot<bool()> initializeWindowManager;

  // ---- Initialize ----
  // Language, its fallback and the preferred audio and subtitle languages.
  // False: Initialize fails.
  CServiceSlot<bool()> loadLanguage{[] { return true; }};
  // Event log: the start-up event.
  CServiceSlot<void()> addStartupEvent;
  // Peripherals manager.
  CServiceSlot<void()> initializePeripherals;
  // HTTP library: loaded and released once, to pay its load time now.
  CServiceSlot<void()> preloadHttpLibrary;
  // Database manager: opens and upgrades every database.
  CServiceSlot<void()> openDatabases;
  // Display power saving: the supported modes, and the requirement of
  // "powermanagement.displaysoff" that at least one exists.
  CServiceSlot<void()> initializeDpms;
  // Window manager and skin, with the GUI: creates every window, shows the
  // splash window, loads the skin (False: Initialize fails), the start-up
  // lock, and either the login screen (answer true) or the logged-in
  // services and the first window (answer false).
  CServiceSlot<void()> createWindows;
  CServiceSlot<void()> activateSplashWindow;
  CServiceSlot<bool()> loadSkin{[] { return true; }};
  // The application's skin loader: reloads "lookandfeel.skin" on the GUI
  // thread, keeping the window and dialogs; with confirm, a changed skin is
  // put back unless the user keeps it.
  CServiceSlot<void(bool confirm)> reloadSkin;
  // The lock checks: the start-up lock, when it is on; false when its code
  // was not given, and Initialize fails before anything else starts.
  CServiceSlot<bool()> checkStartUpLock{[] { return true; }};
  CServiceSlot<bool()> showLoginScreen;
  // Without the login screen: JSON-RPC description, service add-ons, PVR,
  // the first window (answer: it is the start-up animation), stereo mode,
  // audio DSP.
  CServiceSlot<void()> initializeJsonRpc;
  CServiceSlot<void()> startServiceAddons;
  // PVR manager: starts it asynchronously (when "pvrmanager.enabled" is on).
  CServiceSlot<void()> startPvrManager;
  CServiceSlot<bool()> activateFirstWindow;
  CServiceSlot<void()> initializeStereoMode;
  // Library scans at start-up.
  CServiceSlot<void()> updateLibraries;
  // Action listeners: seek handler and player controller.
  CServiceSlot<void()> registerActionListeners;
  // Repository updater's timer.
  CServiceSlot<void()> startRepositoryUpdater;
  // Screensaver timers.
  CServiceSlot<void()> resetScreenSaver;
  // Joystick input: on or off.
  CServiceSlot<void(bool enabled)> setJoystickEnabled;
  // Window manager: queues the "interface ready" notification for all windows.
  CServiceSlot<void()> notifyInterfaceReady;

  // ---- Actions ----
  // What OnAction hands to subsystems not built yet; empty, the action goes
  // on as the slot says and one debug line names the missing subsystem.
  // Inertial scrolling: whether it claims a gesture (the windows then do not
  // see it). Empty: false.
  CServiceSlot<bool(const CAction& action)> inertialScrollClaims;
  // Video bookmark dialog: an episode bookmark or one for the playing video.
  CServiceSlot<void(bool episode)> createBookmark;
  // Playlist player: skips within the current playlist; its current
  // playlist (0 music, 1 video). Empty: false, and -1 (none).
  CServiceSlot<bool(const CAction& action)> playlistPlayerAction;
  CServiceSlot<int()> currentPlaylist{[] { return -1; }};
  // Peripherals manager: true when it consumed the action. Empty: false.
  CServiceSlot<bool(const CAction& action)> peripheralsAction;
  // PVR manager: whether the machine may power down now. Empty: true.
  CServiceSlot<bool()> canPowerDown{[] { return true; }};
  // Music and video databases: steps the playing item's rating (+1, -1).
  CServiceSlot<void(int step)> changeRating;
  // Playback start: plays an item (false: not started), switches to full
  // screen (false: did not), stops, and offers the other players.
  CServiceSlot<bool(const CFileItem& item)> playFile;
  CServiceSlot<bool()> switchToFullScreen;
  CServiceSlot<void()> stopPlaying;
  CServiceSlot<void()> switchPlayer;
  // Volume bar dialog: shows the level after a volume action.
  CServiceSlot<void(const CAction& action)> showVolumeBar;

  // ---- Settings callbacks ----
  // Audio engine: an "audiooutput." setting changed, and the GUI sound mode
  // when an engine exists.
  CServiceSlot<void(const CSetting* setting)> audioSettingChanged;
  CServiceSlot<void(int mode)> setGuiSoundMode;
  // Screensaver: activates it, forced for the settings' preview.
  CServiceSlot<void(bool forced)> activateScreenSaver;
  // Add-on GUI: the settings dialog of the enabled add-on with that id,
  // saved to disk; nothing when no such add-on exists.
  CServiceSlot<void(const std::string& addonId)> openAddonSettings;

  // ---- Application messages ----
  // Network services: start them all (true), or stop the event server and
  // wait for the others to stop (false).
  CServiceSlot<void(bool start)> controlNetworkServices;
  // Video render manager: drops its queued frames.
  CServiceSlot<void()> flushVideoRenderer;
  // Audio engine: suspended around an external program; false when it
  // could not be. Empty: true, there is no engine to suspend.
  CServiceSlot<bool()> suspendAudioEngine{[] { return true; }};
  CServiceSlot<bool()> resumeAudioEngine{[] { return true; }};
  // Slide show: one picture or an archive's pictures; a folder's pictures
  // (with thumbnails when asked).
  CServiceSlot<void(const std::string& path)> showPicture;
  CServiceSlot<void(const std::string& path, bool withThumbs)> folderSlideshow;
  // Login screen: loads the profile with that index.
  CServiceSlot<void(int index)> switchProfile;
  // Audio DSP system: start (in the background when asked) or stop.
  CServiceSlot<void(bool start, bool background)> setAudioDspState;

  // ---- Dialogs ----
  // Nobody yet: the dialogs issue. The OK dialog with localized heading and
  // text, waiting for it; true once it was shown. Empty: false, not shown.
  CServiceSlot<bool(int heading, int text)> showOkDialog;
  // Nobody yet: the notification toasts. An error toast with localized
  // heading and text, shown 5 s with its sound. Empty: not shown.
  CServiceSlot<void(int heading, int text)> showErrorNotification;

  // ---- Main loop ----
  // Window manager: the whole screen needs drawing.
  CServiceSlot<void()> markScreenDirty;
  // Window manager: GUI messages that other threads queued.
  CServiceSlot<void()> dispatchThreadMessages;
  // Script-invocation manager: runs a script file asynchronously; and
  // collects finished invokers.
  CServiceSlot<void(const std::string& path)> executeScriptAsync;
  CServiceSlot<void()> scriptHousekeeping;
  // The slow pass, every 500 ms.
  CServiceSlot<void()> processSlow;
  // Notification toasts with GUI rendering on; called under the GUI lock.
  CServiceSlot<void()> processToasts;
  // Input sources for the active window, with the frame time.
  CServiceSlot<void(float frameTime)> processInput;
  // Inertial scrolling with the frame time.
  CServiceSlot<void(float frameTime)> processInertialScroll;
  // Window manager: its process pass (with the frame clock's time) and its
  // frame move.
  CServiceSlot<void(unsigned int frameTime)> processWindows;
  CServiceSlot<void()> frameMoveWindows;
  // Window manager: renders the window tree (true when anything was drawn),
  // once per stereo eye, and its after-render step; under the GUI lock.
  CServiceSlot<bool()> renderWindows;
  CServiceSlot<void()> afterRenderWindows;
  // Window manager: the active window's extra render step; info manager:
  // clears its label cache after each frame.
  CServiceSlot<void()> renderActiveWindowEx;
  CServiceSlot<void()> resetInfoCache;
  // Info manager: a frame was drawn, for the frame rate skins show.
  CServiceSlot<void()> countFrame;
  // Render manager: whether a video frame waits to be presented; waiting for
  // it to take the frame; its pass after the flip.
  CServiceSlot<bool()> hasVideoFrame;
  CServiceSlot<void(unsigned int timeoutMs)> waitForVideoFrame;
  CServiceSlot<void()> afterFlip;
  // Player core: the external player plays.
  CServiceSlot<bool()> isExternalPlayerPlaying;
  // Audio engine: re-examine the devices (IAE::DeviceChange), on the audio
  // service's threads; the system's audio-endpoint notifications for the
  // notification client, registered by the process entry for the main
  // loop's run (false: not registered, silently).
  CServiceSlot<void()> audioDeviceChange;
  CServiceSlot<bool(CMMNotificationClient* client)> registerAudioNotifications;
  CServiceSlot<void(CMMNotificationClient* client)> unregisterAudioNotifications;
  // Window procedure: the system announced that it is suspending; asked on
  // the audio service's threads.
  CServiceSlot<bool()> isSystemSuspending;
  // Input manager: an event the application does not handle itself.
  CServiceSlot<bool(const WinEvent& event)> onInputEvent;
  // Actions: an application command (17) and a mouse move at a point (19).
  CServiceSlot<bool(int command)> onAppCommand;
  CServiceSlot<void(float x, float y)> onFocusPoint;

  // ---- Stop and Cleanup ----
  // Each runs its owner's part of the stop sequence, in the order listed; the
  // zeroconf slot logs "stop zeroconf browser" itself when a browser exists.
  // The PVR, SAP, cached-file, skin and remote-control steps are logged only
  // when their owner exists; the GUI sounds unload under the GUI lock.
  CServiceSlot<void(int exitCode)> announceQuit;
  CServiceSlot<void()> wakeUpScreenSaver;
  CServiceSlot<void()> saveFileState;
  CServiceSlot<void()> stopLibraryJobs;
  CServiceSlot<void()> removeAnnouncementListeners;
  // PVR manager: stops PVR playback, the manager and the EPG container.
  CServiceSlot<void()> stopPvrManager;
  CServiceSlot<void()> stopNetworkServices;
  CServiceSlot<void()> clearPeripherals;
  CServiceSlot<void()> stopSapListener;
  CServiceSlot<void()> stopZeroconfBrowser;
  CServiceSlot<void()> clearCachedFiles;
  CServiceSlot<void()> unloadSkin;
  CServiceSlot<void()> stopServiceAddons;
  CServiceSlot<void()> unregisterActionListeners;
  CServiceSlot<void()> stopScripts;
  CServiceSlot<void()> unloadGuiSounds;
  CServiceSlot<void()> stopAudioEngine;
  CServiceSlot<void()> destroyWindows;
  CServiceSlot<void()> releaseAddons;
  CServiceSlot<void()> stopRemoteClient;
  CServiceSlot<void()> clearLocalizedStrings;
  CServiceSlot<void()> clearKeymaps;
  CServiceSlot<void()> deleteEventServer;
  CServiceSlot<void()> clearPlaylists;
  CServiceSlot<void()> deleteNetwork;
};
