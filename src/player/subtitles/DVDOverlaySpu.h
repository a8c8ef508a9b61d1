#pragma once

#include "player/subtitles/DVDOverlay.h"

#include <cstdint>

// A DVD subpicture: its picture as run words, line after line from the top,
// each word bits 15..2 the run length and bits 1..0 the colour index, each
// line's lengths adding up to the width. Stored as runs so that a full-screen
// subpicture fits in 128 KiB and the renderer fills whole runs at once.
class CDVDOverlaySpu : public CDVDOverlay
{
public:
  static constexpr int RunWords = (2 * 65536 + 20) / 2;

  CDVDOverlaySpu() : CDVDOverlay(OverlayType::Spu) {}
  // A private copy: the disc navigator writes button highlights into it.
  CDVDOverlaySpu(const CDVDOverlaySpu& source) = default;

  uint16_t runs[RunWords] = {};
  int runCount = 0;

  // Offsets of the interlaced fields' run-length data, counted from the start
  // of that data (after the unit's four-byte header).
  int topFieldOffset = 0;
  int bottomFieldOffset = 0;

  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int alpha[4] = {};
  bool hasAlpha = false;
  // Y, Cb, Cr.
  int color[4][3] = {};
  bool hasColor = false;

  // Inclusive; written by the disc navigator for menu buttons.
  int highlightXEnd = 0;
  int highlightYEnd = 0;
  int highlightXStart = 0;
  int highlightYStart = 0;
  int highlightColor[4][3] = {};
  int highlightAlpha[4] = {};
};
