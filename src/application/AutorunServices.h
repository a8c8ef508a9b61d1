#pragma once

#include "core/ServiceStore.h"

class CFileItemList;

// What the disc autorun asks of subsystems not built yet. Called on the GUI
// thread with no lock held. Empty: the owner is not there.
struct AutorunServices
{
  // Filled by: application (WireMusicWindows).
  // Starts ripping the audio CD in the optical drive. Empty: nothing is
  // ripped (and nothing plays in its place: the user chose to rip).
  CServiceSlot<void()> ripAudioCd;
};
