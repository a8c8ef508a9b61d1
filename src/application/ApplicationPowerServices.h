#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the screensaver, display power saving and idle shutdown ask of the
// add-ons, the libraries and the profiles, which are not built yet (the
// player wrapper and the application answer directly). Called on the main
// thread in the slow pass and on input, with no lock held. Empty: the owner
// is not there; nothing scans, nothing inhibits.
struct ApplicationPowerServices
{
  // Filled by: application (WireApplication).
  // The enabled screensaver add-on of that id and its "level" setting (""
  // when it has none); false when it is not installed or disabled. Empty: the two built-in
  // screensavers only, without a level.
  CServiceSlot<bool(const std::string& id, std::string& level)> findScreensaver{
      [](const std::string& id, std::string& level) {
        level.clear();
        return id == "screensaver.vrin.builtin.dim" || id == "screensaver.vrin.builtin.black";
      }};
  // Filled by: application (WireApplicationPVR).
  // Started and scanning for channels.
  CServiceSlot<bool()> isPvrScanning;
  // Filled by: application (WireApplicationPVR).
  // Whether powering down needs no question: no local back-end records or
  // is due within its idle time; never asks.
  CServiceSlot<bool()> pvrCanPowerDown{[] { return true; }};
  // Filled by: application (WireApplication).
  // The application's music scanner runs.
  CServiceSlot<bool()> isMusicScanning;
  // Filled by: application (WireApplication).
  // The video library queue has queued or running jobs.
  CServiceSlot<bool()> hasVideoLibraryJobs;
  // Filled by: application (WireApplication).
  // The login screen is in use.
  CServiceSlot<bool()> usesLoginScreen;
};
