#pragma once

#include <memory>
#include <string>
#include <vector>

// A copy of the bound render target: B8G8R8A8 rows, `m_stride` bytes apart.
class CScreenshotSurface
{
public:
  CScreenshotSurface() = default;
  bool capture();

  unsigned int m_width = 0;
  unsigned int m_height = 0;
  unsigned int m_stride = 0;
  std::unique_ptr<unsigned char[]> m_buffer;

private:
  bool CaptureOnRenderThread();
};

class CScreenshotTool
{
public:
  // Picks the next free "screenshot%03d.png" of the screenshot folder and
  // writes it in the background.
  static void TakeScreenshot();
  static void TakeScreenshot(const std::string& filename, bool sync);
};
