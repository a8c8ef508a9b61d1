#pragma once

// Screens of the built program compared while its clock turns: the share
// that differs, and the screen once it has kept still.

#include "application/test/PlaybackOnDisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace playbacktest
{

// Pixels of the skin's accent colour in the box ("WxH+X+Y" of 1280x720),
// every step-th of its rows and columns.
inline int AccentPixels(const CScreen& screen, const std::string& box, int step = 1)
{
  int left = 0, top = 0, width = 0, height = 0;
  std::sscanf(box.c_str(), "%dx%d+%d+%d", &width, &height, &left, &top);
  int count = 0;
  for (int y = top; y < top + height; y += step)
    for (int x = left; x < left + width; x += step)
    {
      const Rgb p = screen.At((x + 0.5) / screen.width, (y + 0.5) / screen.height);
      if (p[2] > 200 && p[0] < 120 && p[1] > 120 && p[1] < 210)
        ++count;
    }
  return count;
}

// The share of pixels that differ noticeably between two screens of one size,
// leaving out the clock in the top right corner, which turns each minute.
inline double Difference(const CScreen& a, const CScreen& b)
{
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty())
    return 1.0;
  const size_t width = static_cast<size_t>(std::max(a.width, 1));
  const size_t clockLeft = width * 68 / 100;
  const size_t clockBottom = static_cast<size_t>(std::max(a.height, 1)) * 18 / 100;
  size_t differing = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
  {
    const size_t pixel = i / 3;
    if (pixel % width >= clockLeft && pixel / width < clockBottom)
      continue;
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(static_cast<unsigned char>(a.rgb[i + c]) -
                   static_cast<unsigned char>(b.rgb[i + c])) > 48)
      {
        ++differing;
        break;
      }
  }
  return static_cast<double>(differing) / (a.rgb.size() / 3);
}

// The screen once it has kept still for about a second, also kept as the
// shot: a loaded machine can pause a fade long enough for two captures
// (into scratch) to agree mid-way.
inline CScreen SettledScreen(const std::string& display, const fs::path& scratch,
                             const fs::path& shot)
{
  CScreen last = Capture(display, scratch);
  int still = 0;
  testsupport::Eventually(
      [&] {
        std::this_thread::sleep_for(300ms);
        CScreen now = Capture(display, scratch);
        still = Difference(now, last) < 0.0005 ? still + 1 : 0;
        last = std::move(now);
        return still >= 3;
      },
      20s);
  Capture(display, shot);
  return last;
}

} // namespace playbacktest
