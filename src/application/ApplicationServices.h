#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>
#include <vector>

class CAction;
class CFileItem;
class CMMNotificationClient;
class CSetting;

// The subsystems the application drives that are not built yet; each slot
// names the one it waits for. Called on the main thread in the
// application's stages and main loop, unless a slot says otherwise, with no
// lock held but where noted. Empty, the subsystem does not exist yet: its
// step calls nothing, logs nothing and does not fail (a start-up step
// succeeds, a question answers no). A slot answering false fails its
// start-up stage as commented.
struct ApplicationServices
{
  // ---- Create ----
  // Filled by: application (WireApplication).
  // Creates the network object (posting ServicesUp) unless it exists.
  CServiceSlot<void()> createNetwork;
  // Filled by: application (WireApplication).
  // The host name for the start-up report; empty: "[unknown]".
  CServiceSlot<std::string()> getHostName;
  // Filled by: application (WireApplication).
  // The playlist player's messenger receiver (the info manager's is registered directly).
  CServiceSlot<void()> registerMessageReceivers;
  // Filled by: application (WireApplication).
  // Loads "special://masterprofile/profiles.xml" (its result does not stop
  // start-up).
  CServiceSlot<void()> loadProfiles;
  // Filled by: application (WireApplication).
  // Creates the current profile's folder and sub-folders.
  CServiceSlot<void()> createProfileFolders;
  // Filled by: application (WireApplicationAudio).
  // False: "Failed to load an AudioEngine", and Create fails.
  CServiceSlot<bool()> createAudioEngine{[] { return true; }};
  // Filled by: application (WireApplicationAudio).
  // Starts the engine on its own thread without waiting for it: what the
  // engine is told afterwards waits behind its start. False: "Failed to start
  // the AudioEngine", and Create fails.
  CServiceSlot<bool()> startAudioEngine{[] { return true; }};
  // Filled by: application (WireApplicationAudio).
  // Main thread: waits until the engine that startAudioEngine started has
  // answered. False: "Failed to start the AudioEngine", and start-up fails.
  CServiceSlot<bool()> awaitAudioEngine{[] { return true; }};
  // Filled by: application (WireApplicationAudio).
  // Volume (0..1), mute and the GUI sound mode handed to the engine.
  CServiceSlot<void(float volume, bool muted, int guiSoundMode)> applyAudioSettings;
  // Filled by: application (WireApplicationScripting).
  // The Python handler for ".py". Empty: no script can run.
  CServiceSlot<void()> registerPythonHandler;
  // Filled by: application (WireApplication).
  // The add-on manager's Init over the add-on folders and the profile's
  // database. False: "Unable to start CAddonMgr", and Create fails.
  CServiceSlot<bool()> startAddonManager{[] { return true; }};

  // ---- Initialize ----
  // Filled by: application (WireApplication).
  // The start-up event.
  CServiceSlot<void()> addStartupEvent;
  // Filled by: application (WireApplicationPeripherals).
  // Starts the peripherals manager: buses made, first scans done. Called on
  // a start-up thread of its own while the window opens.
  CServiceSlot<void()> initializePeripherals;
  // Filled by: application (WireApplication).
  // Shown after the windows are created, when the splash image is on.
  CServiceSlot<void()> activateSplashWindow;
  // Filled by: application (WireApplication).
  // True when the profiles ask for it: it is then shown instead of the
  // logged-in services and the first window. Empty: false.
  CServiceSlot<bool()> showLoginScreen;
  // Filled by: application (WireApplicationJsonRpc).
  // Lets the first JSON-RPC request build the service description, with or
  // without the login screen; until then requests find no method.
  CServiceSlot<void()> initializeJsonRpc;
  // Filled by: application (WireApplication).
  // Starts the enabled service add-ons that start at login.
  CServiceSlot<void()> startServiceAddons;
  // Filled by: application (WireApplicationPVR).
  // Starts it asynchronously (when "pvrmanager.enabled" is on).
  CServiceSlot<void()> startPvrManager;
  // Filled by: application (WireApplication).
  // Their scans at start-up (CApplication::UpdateLibraries).
  CServiceSlot<void()> updateLibraries;
  // Filled by: application (WireVideoWindows).
  // Its action listener (the seek handler's is registered directly).
  CServiceSlot<void()> registerActionListeners;
  // Filled by: application (WireApplication).
  // Its timer.
  CServiceSlot<void()> startRepositoryUpdater;

  // ---- Actions ----
  // What OnAction hands to subsystems not built yet; empty, the action goes
  // on as the slot says and one debug line names the missing subsystem.
  // Filled by: application (WireApplication).
  // An episode bookmark or one for the playing video.
  CServiceSlot<void(bool episode)> createBookmark;
  // Filled by: application (WireApplication).
  // Skips within the current playlist. Empty: false.
  CServiceSlot<bool(const CAction& action)> playlistPlayerAction;
  // Filled by: application (WireApplication).
  // The playlist player's current playlist (0 music, 1 video). Empty: -1
  // (none).
  CServiceSlot<int()> currentPlaylist{[] { return -1; }};
  // Filled by: application (WireApplicationPeripherals).
  // True when it consumed the action. Empty: false.
  CServiceSlot<bool(const CAction& action)> peripheralsAction;
  // Filled by: application (WireApplicationPVR).
  // Whether the machine may power down (quitting: the program may quit) now;
  // with a local back-end busy the user is asked (up to 10 s), in the words
  // of what was chosen. Empty: true.
  CServiceSlot<bool(bool quitting)> canPowerDown{[](bool) { return true; }};
  // Filled by: application (WireVideoLibraryState).
  // Steps the user rating (1..10) of the playing video by +1 or -1, from the
  // info manager's current video tag into the current item, stores it in the
  // video library, gives the info manager the new item and tells every
  // window of it. Without a video tag, at either end of the range or when
  // the library cannot store it: the rating stays.
  CServiceSlot<void(CFileItem& currentItem, int step)> changeVideoRating;
  // Filled by: application (WireMusicLibraryLinks).
  // Steps the playing song's rating (0..5) by +1 or -1, from the info
  // manager's current song tag into the current item, stores it in the music
  // library for the item's path, gives the info manager the new item and
  // tells every window of it. Without a song tag or at either end of the
  // range: the rating stays.
  CServiceSlot<void(CFileItem& currentItem, int step)> changeSongRating;
  // Filled by: application (WireApplication).
  // Plays an item (false: not started).
  CServiceSlot<bool(const CFileItem& item)> playFile;
  // Filled by: application (WireApplication).
  // Switches to full screen (false: did not).
  CServiceSlot<bool()> switchToFullScreen;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> stopPlaying;
  // Filled by: application (WireApplication).
  // Offers the players that can play the playing item, or the remote ones
  // while nothing plays, and plays with the one chosen. Modal on the main
  // thread. Empty: nothing offered.
  CServiceSlot<void()> switchPlayer;
  // Filled by: application (WireApplication).
  // Shows the level after a volume action (the volume bar, when registered).
  CServiceSlot<void(const CAction& action)> showVolumeBar;

  // ---- Playback ----
  // Called on the main thread, except notifyScriptPlayers (player threads,
  // under the playback-state lock).
  // Filled by: application (WireApplicationScripting).
  // Tells the scripts' player objects of a player report (its callback name
  // and up to two arguments).
  CServiceSlot<void(const std::string& callback, int arg1, int arg2)> notifyScriptPlayers;
  // Filled by: application (WireApplication).
  // Whether it has been configured for the playing stream. Empty: no.
  CServiceSlot<bool()> isRenderManagerConfigured;
  // Filled by: application (WireApplication).
  // The stored resume point of a path: seconds and the player's state.
  // Empty, or the video database cannot be opened: none.
  CServiceSlot<bool(const std::string& path, double& seconds, std::string& playerState)>
      getResumeBookmark;
  // Filled by: application (WireApplication).
  // Makes the file's stored video settings current; false when it has none
  // (the defaults then stay current).
  CServiceSlot<bool(const CFileItem& item)> loadVideoSettings;
  // Filled by: application (WireApplication).
  // The end times (whole seconds) of a stack's parts. Empty: none stored.
  CServiceSlot<bool(const std::string& stackPath, std::vector<int>& times)> getStackTimes;
  // Filled by: application (WireApplication).
  CServiceSlot<void(const std::string& stackPath, const std::vector<int>& times)> setStackTimes;
  // Filled by: application (WireApplication).
  // Asks for the disc of a stub and plays it asking for resume: 1 it plays,
  // 0 no disc or it failed, -1 cancelled. Modal on the main thread. Empty: 0.
  CServiceSlot<int(const CFileItem& stub)> playDiscStub{[](const CFileItem&) { return 0; }};
  // Filled by: application (WireApplication).
  // The playing song changed in party mode: the queue drops what played and
  // is filled up again. Main thread.
  CServiceSlot<void()> partyModeSongChanged;

  // ---- Settings callbacks ----
  // Filled by: application (WireApplicationAudio).
  // An "audiooutput." setting changed.
  CServiceSlot<void(const CSetting* setting)> audioSettingChanged;
  // Filled by: application (WireApplicationAudio).
  // The GUI sound mode when an engine exists.
  CServiceSlot<void(int mode)> setGuiSoundMode;
  // Filled by: application (WireApplication).
  // The settings dialog of the enabled add-on with that id, saved to disk;
  // nothing when no such add-on exists.
  CServiceSlot<void(const std::string& addonId)> openAddonSettings;

  // ---- Application messages ----
  // Filled by: application (WireApplication).
  // Start them all (true), or stop the event server and wait for the others
  // to stop (false).
  CServiceSlot<void(bool start)> controlNetworkServices;
  // Filled by: application (WireApplication).
  // Drops its queued frames.
  CServiceSlot<void()> flushVideoRenderer;
  // Filled by: application (WireApplication).
  // Frees the renderer's device objects; called at quit while the device
  // still exists.
  CServiceSlot<void()> releaseVideoRenderer;
  // Filled by: application (WireApplicationAudio).
  // Suspended around an external program; false when it could not be.
  // Empty: true, there is no engine to suspend.
  CServiceSlot<bool()> suspendAudioEngine{[] { return true; }};
  // Filled by: application (WireApplicationAudio).
  // Resumed after the external program; false when it could not be.
  CServiceSlot<bool()> resumeAudioEngine{[] { return true; }};
  // Filled by: application (WireApplication).
  // One picture or an archive's pictures.
  CServiceSlot<void(const std::string& path)> showPicture;
  // Filled by: application (WireApplication).
  // A folder's pictures (with thumbnails when asked).
  CServiceSlot<void(const std::string& path, bool withThumbs)> folderSlideshow;
  // Filled by: application (WireApplication).
  // Loads the profile with that index as the login screen does; an index
  // out of range loads nothing.
  CServiceSlot<void(int index)> switchProfile;
  // Filled by: application (WireApplication).
  // Start (in the background when asked) or stop.
  CServiceSlot<void(bool start, bool background)> setAudioDspState;

  // ---- Profile login ----
  // Steps of a profile's login, on the GUI thread.
  // Filled by: application (WireApplication).
  // Stops the service add-ons that start at login, before the profile is
  // left.
  CServiceSlot<void()> stopLoginServiceAddons;
  // Filled by: application (WireApplication).
  // Reads the add-ons of the profile just loaded (de-initialise, initialise
  // on its database).
  CServiceSlot<void()> reloadAddons;

  // ---- Dialogs ----
  // Filled by: application (WireApplication).
  // The OK dialog with localized heading and text, waiting for it; true once
  // it was shown. Empty: false, not shown.
  CServiceSlot<bool(int heading, int text)> showOkDialog;
  // Filled by: application (WireApplication).
  // An error toast with localized heading and text, shown 5 s with its
  // sound. Empty: not shown.
  CServiceSlot<void(int heading, int text)> showErrorNotification;

  // ---- Main loop ----
  // Filled by: application (WireApplicationScripting).
  // Runs a script file asynchronously, on a thread of its own. Empty: not
  // run.
  CServiceSlot<void(const std::string& path)> executeScriptAsync;
  // Filled by: application (WireApplicationScripting).
  // Collects finished invokers; ends the Python runtime 10 s after the last
  // script.
  CServiceSlot<void()> scriptHousekeeping;
  // Filled by: application (WireApplication).
  // Their pass with GUI rendering on; called under the GUI lock.
  CServiceSlot<void()> processToasts;
  // Filled by: application (WireApplication).
  // Whether a video frame waits to be presented.
  CServiceSlot<bool()> hasVideoFrame;
  // Filled by: application (WireApplication).
  // Waiting for it to take the frame.
  CServiceSlot<void(unsigned int timeoutMs)> waitForVideoFrame;
  // Filled by: application (WireApplication).
  // Its pass after the flip.
  CServiceSlot<void()> afterFlip;
  // Filled by: application (WireApplicationObject).
  // The external player plays.
  CServiceSlot<bool()> isExternalPlayerPlaying;
  // Filled by: application (WireApplicationAudio).
  // Re-examine the devices (IAE::DeviceChange), on the audio service's
  // threads.
  CServiceSlot<void()> audioDeviceChange;
  // Filled by: application (WireApplicationAudio).
  // The system's audio-endpoint notifications for the notification client,
  // registered by the process entry for the main loop's run (false: not
  // registered, silently). Filled, the sound cards' udev events reach the
  // client on a thread of their own: a card's add, remove and change become
  // OnDeviceAdded, OnDeviceRemoved and OnDeviceStateChanged (active), with
  // the card's sys path as the device id. Registering a client again keeps
  // its thread. Empty: false.
  CServiceSlot<bool(CMMNotificationClient* client)> registerAudioNotifications;
  // Filled by: application (WireApplicationAudio).
  // Stops and joins the client's thread; no notification follows. A client
  // not registered: nothing.
  CServiceSlot<void(CMMNotificationClient* client)> unregisterAudioNotifications;

  // ---- Stop and Cleanup ----
  // Each runs its owner's part of the stop sequence, in the order listed; the
  // zeroconf slot logs "stop zeroconf browser" itself when a browser exists.
  // The PVR step is logged only when its owner exists; the GUI sounds unload
  // under the GUI lock.
  // Filled by: application (WireApplicationJsonRpc).
  // "OnQuit" with the exit code, to every listener (the JSON-RPC clients).
  CServiceSlot<void(int exitCode)> announceQuit;
  // Filled by: application (WireApplication).
  // Stops a running music scan and waits for the scanner's threads, and
  // cancels the video library's jobs (a running one is asked to end; the
  // stop of the job manager waits for it).
  CServiceSlot<void()> stopLibraryJobs;
  // Filled by: application (WireApplicationJsonRpc).
  // Later announcements reach nobody.
  CServiceSlot<void()> removeAnnouncementListeners;
  // Filled by: application (WireApplicationPVR).
  // Stops PVR playback, the manager and the EPG container.
  CServiceSlot<void()> stopPvrManager;
  // Filled by: application (WireApplication).
  // Stops every network server and waits for each.
  CServiceSlot<void()> stopNetworkServices;
  // Filled by: application (WireApplicationPeripherals).
  // Stops the buses; the devices write their settings files.
  CServiceSlot<void()> clearPeripherals;
  // Filled by: application (WireApplication).
  // Stops browsing and deletes the browser.
  CServiceSlot<void()> stopZeroconfBrowser;
  // Filled by: application (WireApplication).
  // Stops every enabled service add-on.
  CServiceSlot<void()> stopServiceAddons;
  // Filled by: application (WireVideoWindows).
  // Takes its action listener back.
  CServiceSlot<void()> unregisterActionListeners;
  // Filled by: application (WireApplicationScripting).
  // Stops every script; one that does not end in time is left running so
  // the program still ends.
  CServiceSlot<void()> stopScripts;
  // Filled by: application (WireApplicationAudio).
  CServiceSlot<void()> stopAudioEngine;
  // Filled by: application (WireApplication).
  // The add-on manager's DeInit.
  CServiceSlot<void()> releaseAddons;
  // Filled by: application (WireApplication).
  // Stops the event server and waits for its thread.
  CServiceSlot<void()> deleteEventServer;
  // Filled by: application (WireApplication).
  // Empties the playlist player's lists.
  CServiceSlot<void()> clearPlaylists;
  // Filled by: application (WireApplication).
  // Drops the network object (posting ServicesDown).
  CServiceSlot<void()> deleteNetwork;
};
