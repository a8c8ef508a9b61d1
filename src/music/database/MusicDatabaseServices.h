#pragma once

#include "core/ServiceStore.h"

// What the music database asks of the music library above it.
struct MusicDatabaseServices
{
  // Waits for: the music library (its scanner).
  // The application's music scanner: whether it is scanning folders or
  // fetching album or artist information now; announcements made meanwhile
  // say they are part of that work. Called on the thread that writes the
  // library, no lock held. Empty: false, no scanner runs.
  CServiceSlot<bool()> isScannerRunning{[] { return false; }};
};
