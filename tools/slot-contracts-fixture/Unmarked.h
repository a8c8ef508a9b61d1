#pragma once

// Slots whose comment gives tools/slot-contracts no single valid marker line
// (all but the last); a fixture of SlotContractTest, never compiled.

struct BrokenServices
{
  // Says who fills it, but on no marker line.
  CServiceSlot<void()> unmarked;
  // Filled by: gui (WireGui).
  // Waits for: the audio engine.
  CServiceSlot<void()> twoMarkers;
  // Filled by: the window manager.
  CServiceSlot<void()> malformed;
  // Waits for: the toasts.

  CServiceSlot<void()> detached;
  // Filled by: gui (WireGui).
  CServiceSlot<void()> fine;
};
