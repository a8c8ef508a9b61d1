#pragma once

#include <string>

// The part of a display mode the GUI uses, in pixels of the mode.
struct DisplayOverscan
{
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const DisplayOverscan& other) const = default;
};

// One display mode of the resolution table.
class CDisplayResolution
{
public:
  // The pixel ratio follows from the aspect of the whole picture; an aspect of
  // 0 means square pixels.
  explicit CDisplayResolution(float aspect = 0.0f, int w = 1280, int h = 720,
                              const std::string& modeText = "")
      : width(w), height(h), screenWidth(w), screenHeight(h), mode(modeText)
  {
    // A mode without height has no pixel shape to speak of: square pixels.
    if (aspect != 0.0f && h != 0)
      pixelRatio = static_cast<float>(w) / static_cast<float>(h) / aspect;
  }

  DisplayOverscan overscan;
  bool fullScreen = true;
  int screen = 0;
  int width = 0;
  int height = 0;
  // Pixels between the two eye images of a packed 3D mode.
  int blanking = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  int subtitles = 0; // vertical position of subtitles, in pixels
  unsigned int flags = 0; // PresentFlags bits
  float pixelRatio = 1.0f;
  float refreshRate = 0.0f; // Hz; 0 when unknown
  std::string mode; // shown to the user; the key of the stored calibrations
  std::string output;
  std::string id;
};
