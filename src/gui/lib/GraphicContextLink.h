#pragma once

#include "core/ServiceStore.h"

class CCriticalSection;
class TransformMatrix;

// What the layers below the GUI engine (messenger, render system, window
// system, display settings) ask of the graphic context. The graphic context
// answers from its creation on; before, every slot answers empty.
struct GraphicContextLink
{
  // Filled by: gui (WireGui).
  // The GUI lock (the graphic context itself). Empty: null, no GUI lock to
  // take or release.
  CServiceSlot<CCriticalSection*()> guiLock;
  // Filled by: gui (WireGui).
  // Applies a resolution (on the GUI thread, or through the messenger).
  // Empty: nothing is applied.
  CServiceSlot<void(int resolution, bool forceUpdate)> setVideoResolution;
  // Filled by: gui (WireGui).
  // The current stereo mode (RenderStereoMode). Empty: 0 (off).
  CServiceSlot<int()> getStereoMode;
  // Filled by: gui (WireGui).
  // Asks for a stereo mode at the next opportunity; values outside the
  // modes are ignored. Empty: ignored.
  CServiceSlot<void(int mode)> setNextStereoMode;
  // Filled by: gui (WireGui).
  // The final GUI transform of the current frame, never null. Empty: the
  // identity.
  CServiceSlot<const TransformMatrix*()> getFinalTransform{&Identity};

  // The one identity transform, for the empty answer.
  static const TransformMatrix* Identity();
};
