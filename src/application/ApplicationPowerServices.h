#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the screensaver, display power saving and idle shutdown ask of the
// player, the add-ons, the libraries and the application. Called on the
// main thread in the slow pass and on input, with no lock held. Empty: the
// owner is not there; nothing plays, nothing scans, nothing inhibits.
struct ApplicationPowerServices
{
  // Filled by: application (WireApplication).
  // Application's player wrapper.
  CServiceSlot<bool()> isPlaying;
  // Filled by: application (WireApplication).
  CServiceSlot<bool()> isPaused;
  // Filled by: application (WireApplication).
  CServiceSlot<bool()> isPlayingVideo;
  // Filled by: application (WireApplication).
  CServiceSlot<bool()> isPlayingAudio;
  // Waits for: the add-on manager.
  // The enabled screensaver add-on of that id and its "level" setting; false
  // when it is not installed. Empty: the two built-in screensavers only,
  // without a level.
  CServiceSlot<bool(const std::string& id, std::string& level)> findScreensaver{
      [](const std::string& id, std::string& level) {
        level.clear();
        return id == "screensaver.vrin.builtin.dim" || id == "screensaver.vrin.builtin.black";
      }};
  // Waits for: the PVR manager.
  // Started and scanning for channels; whether powering down needs no question.
  CServiceSlot<bool()> isPvrScanning;
  // Waits for: the PVR manager.
  CServiceSlot<bool()> pvrCanPowerDown{[] { return true; }};
  // Waits for: the music library.
  // Whether a library scan or job runs.
  CServiceSlot<bool()> isMusicScanning;
  // Waits for: the video library queue.
  CServiceSlot<bool()> hasVideoLibraryJobs;
  // Filled by: application (WireApplication).
  // Application messages: the flag AppMsgIdleShutdownInhibit sets.
  CServiceSlot<bool()> isIdleShutdownInhibited;
  // Waits for: the profiles manager.
  // The login screen is in use.
  CServiceSlot<bool()> usesLoginScreen;
  // Waits for: its fill from the application.
  // Application: whether the GUI is drawn, and switching it.
  CServiceSlot<bool()> isRenderingGui{[] { return true; }};
  // Filled by: application (WireApplication).
  CServiceSlot<void(bool render)> setRenderGui;
};
