#pragma once

#include "gui/lib/TransformMatrix.h"

// An index into the display settings' resolution table. The window system
// numbers the desktop of screen n ResDesktop + n and its enumerated modes
// from ResCustom on, so any int at or above ResWindow may occur.
using ResolutionIndex = int;

enum RESOLUTION : int
{
  ResInvalid = -1,
  // Fixed legacy modes.
  ResHd1080i = 0,
  ResHd720pSbs = 1,
  ResHd720pTb = 2,
  ResHd1080pSbs = 3,
  ResHd1080pTb = 4,
  ResHd720p = 5,
  ResEdtv480p4x3 = 6,
  ResEdtv480p16x9 = 7,
  ResNtsc4x3 = 8,
  ResNtsc16x9 = 9,
  ResPal4x3 = 10,
  ResPal16x9 = 11,
  ResPal60_4x3 = 12,
  ResPal60_16x9 = 13,
  // A request that resolves to the desktop.
  ResAutomatic = 14,
  ResWindow = 15,
  ResDesktop = 16,
  ResCustom = 17,
};

enum RenderStereoMode : int
{
  RenderStereoModeOff = 0,
  RenderStereoModeSplitHorizontal = 1, // top and bottom halves
  RenderStereoModeSplitVertical = 2, // side by side
  RenderStereoModeAnaglyphCyanRed = 3,
  RenderStereoModeAnaglyphGreenMagenta = 4,
  RenderStereoModeAnaglyphYellowBlue = 5,
  RenderStereoModeRowInterleaved = 6,
  RenderStereoModeCheckerboard = 7,
  RenderStereoModeHardwareBased = 8,
  RenderStereoModeMonoscopic = 9,
  RenderStereoModeCount = 10,
  // Pseudo modes: requests only, never the mode in force.
  RenderStereoModeAutomatic = 100,
  RenderStereoModeUndefined = 999,
};

enum RenderStereoView : int
{
  RenderStereoViewOff = 0,
  RenderStereoViewLeft = 1,
  RenderStereoViewRight = 2,
};

// Bits of CDisplayResolution::flags.
enum PresentFlags : unsigned int
{
  PresentFlagInterlaced = 0x01,
  PresentFlagWideScreen = 0x02,
  PresentFlagProgressive = 0x04,
  PresentFlagMode3DSbs = 0x08,
  PresentFlagMode3DTb = 0x10,
};

// Skin-to-screen transform: the matrix plus skin units per screen pixel,
// which text and texture code use to pick sizes.
struct GuiTransform
{
  void Reset()
  {
    matrix.Reset();
    scaleX = 1.0f;
    scaleY = 1.0f;
  }

  TransformMatrix matrix;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};
