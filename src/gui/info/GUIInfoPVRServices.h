#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the "pvr." infos (PVR_CONDITIONS_START ... PVR_LABELS_END) ask of live TV. Called on the GUI
// thread, possibly with the GUI lock held; each answers from the PVR GUI info's snapshot under its
// own short lock and never waits for a back-end.
struct GUIInfoPVRServices
{
  // Filled by: pvr (WirePVR).
  // Whether the condition of that id holds. Empty, or live TV not started:
  // false.
  CServiceSlot<bool(int info)> boolInfo;
  // Filled by: pvr (WirePVR).
  // The label of that id; true for a label id. Empty, or live TV not
  // started: false and text left as it is.
  CServiceSlot<bool(int info, std::string& text)> textInfo;
  // Filled by: pvr (WirePVR).
  // The number of that id ("pvr.progress" and the other percentages); true
  // for a number id, whose value is 0 while live TV is not started. Empty:
  // false.
  CServiceSlot<bool(int info, int& value)> intInfo;
};
