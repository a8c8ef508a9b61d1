#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the screensaver, display power saving and idle shutdown ask of the
// player, the add-ons, the libraries and the application. Called on the
// main thread in the slow pass and on input, with no lock held. Empty: the
// owner is not there; nothing plays, nothing scans, nothing inhibits.
struct ApplicationPowerServices
{
  // Application's player wrapper.
  CServiceSlot<bool()> isPlaying;
  CServiceSlot<bool()> isPaused;
  CServiceSlot<bool()> isPlayingVideo;
  CServiceSlot<bool()> isPlayingAudio;
  // Nobody yet (the add-on manager will): the enabled screensaver add-on of
  // that id and its "level" setting; false when it is not installed. Empty:
  // the two built-in screensavers only, without a level.
  CServiceSlot<bool(const std::string& id, std::string& level)> findScreensaver{
      [](const std::string& id, std::string& level) {
        level.clear();
        return id == "screensaver.vrin.builtin.dim" || id == "screensaver.vrin.builtin.black";
      }};
  // Nobody yet (the PVR manager will): started and scanning for channels;
  // whether powering down needs no question.
  CServiceSlot<bool()> isPvrScanning;
  CServiceSlot<bool()> pvrCanPowerDown{[] { return true; }};
  // Nobody yet (the music library and the video library queue will).
  CServiceSlot<bool()> isMusicScanning;
  CServiceSlot<bool()> hasVideoLibraryJobs;
  // Application messages: the flag AppMsgIdleShutdownInhibit sets.
  CServiceSlot<bool()> isIdleShutdownInhibited;
  // Nobody yet (the profiles manager will): the login screen is in use.
  CServiceSlot<bool()> usesLoginScreen;
  // Application: whether the GUI is drawn, and switching it.
  CServiceSlot<bool()> isRenderingGui{[] { return true; }};
  CServiceSlot<void(bool render)> setRenderGui;
};
