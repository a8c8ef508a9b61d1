#pragma once

// What the layers below the GUI engine (messenger, render system, window
// system, display settings) ask of the graphic context. The graphic context
// fills the link once, when it is created; an empty slot means it is not
// there yet, and callers then behave as the comment of each slot says.

class CCriticalSection;
class TransformMatrix;

struct GraphicContextLink
{
  // The GUI lock (the graphic context itself). Null: no GUI lock to take or
  // release.
  CCriticalSection* (*guiLock)() = nullptr;
  // Applies a resolution (on the GUI thread, or through the messenger).
  // Null: nothing is applied.
  void (*setVideoResolution)(int resolution, bool forceUpdate) = nullptr;
  // The current stereo mode (RenderStereoMode). Null: 0 (off).
  int (*getStereoMode)() = nullptr;
  // Asks for a stereo mode at the next opportunity. Null: ignored.
  void (*setNextStereoMode)(int mode) = nullptr;
  // The final GUI transform of the current frame. Null: identity.
  const TransformMatrix* (*getFinalTransform)() = nullptr;
};

void SetGraphicContextLink(const GraphicContextLink& link);
const GraphicContextLink& GetGraphicContextLink();
