#pragma once

#include "core/ServiceStore.h"

#include <string>

class CMMNotificationClient;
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
  // The skin loader (the app-drives-GUI issue's): reloads the current skin
  // on the GUI thread, keeping the window history; false when it could not.
  CServiceSlot<bool()> reloadSkin;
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
