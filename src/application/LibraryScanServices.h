#pragma once

#include "core/ServiceStore.h"

#include <string>

// The music info scanner the application owns and the video library queue,
// which come with the libraries. Called on the thread that asks for the scan
// (the main thread, the settings' actions), no lock held. Empty: there is no
// library; nothing scans and nothing runs.
struct LibraryScanServices
{
  // ---- music info scanner ----
  // Filled by: application (WireMusicScans).
  CServiceSlot<bool()> isMusicScanning;
  // Filled by: application (WireMusicScans).
  // Starts a scan of path ("" every music source) with the scan flags (1
  // online information, 2 background); showProgress: the scanner's progress
  // dialog.
  CServiceSlot<void(const std::string& path, int flags, bool showProgress)> startMusicScan;
  // Filled by: application (WireMusicScans).
  // A clean-up of the music database in the background, without a dialog.
  CServiceSlot<void()> cleanMusicInBackground;
  // Filled by: application (WireMusicScans).
  // Opens the music database (the advanced settings' connection), cleans it
  // up with a progress dialog, closes it and drops the cached library
  // listings; on the calling thread.
  CServiceSlot<void()> cleanMusicDatabase;
  // Filled by: application (WireMusicScans).
  // Closes the scanner's progress display when it shows one, then asks the
  // scanner to stop.
  CServiceSlot<void()> stopMusicScan;
  // Filled by: application (WireMusicScans).
  // Asks the scanner to stop and returns once its threads have ended, a
  // scan's last report to its progress bar included; for the quit.
  CServiceSlot<void()> stopMusicScanAndWait;

  // ---- video library queue ----
  // Filled by: application (WireApplication).
  // Queues a scanning job (path "" every video source).
  CServiceSlot<void(const std::string& path, bool scanAll, bool showProgress)> queueVideoScan;
  // Filled by: application (WireApplication).
  // Jobs queued or running, or a modal clean-up running.
  CServiceSlot<bool()> isVideoQueueBusy;
  // Filled by: application (WireApplication).
  // A scanning or cleaning job runs.
  CServiceSlot<bool()> isVideoLibraryUpdating;
  // Filled by: application (WireApplication).
  // A scanning job runs.
  CServiceSlot<bool()> isVideoScanning;
  // Filled by: application (WireApplication).
  // Cleans the whole video library with a progress dialog on the calling
  // thread.
  CServiceSlot<void()> cleanVideoLibraryModal;
  // Filled by: application (WireApplication).
  // Queues a background clean-up of the whole video library.
  CServiceSlot<void()> queueVideoCleanup;
};
