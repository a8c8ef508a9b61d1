#include "compat/render/GLESDevice.h"

#include "compat/render/GLES.h"
#include "testsupport/Eventually.h"
#include "testsupport/Xvfb.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// After gtest: Xlib's macros (Bool, None) would rename its names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{

std::unique_ptr<CGLESDevice> Headless()
{
  std::string error;
  auto device = CGLESDevice::Create(nullptr, error);
  EXPECT_TRUE(device) << error;
  return device;
}

void ClearRect(unsigned int framebuffer, unsigned int height, int x, int y, int w, int h, float r,
               float g, float b)
{
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glEnable(GL_SCISSOR_TEST);
  // Top-left based rectangle into GL's bottom-left scissor.
  glScissor(x, static_cast<GLint>(height) - y - h, w, h);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

TEST(GLESDeviceTest, HeadlessBackBufferReadsBackFromTheTopLeft)
{
  auto device = Headless();
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->IsHeadless());
  EXPECT_GE(device->VersionMajor(), 3);
  EXPECT_FALSE(device->Renderer().empty());
  EXPECT_TRUE(device->IsCurrentThread());
  // Another thread has not made it current; a second device made current
  // here takes the thread over.
  bool elsewhere = true;
  std::thread([&] { elsewhere = device->IsCurrentThread(); }).join();
  EXPECT_FALSE(elsewhere);
  {
    auto second = Headless();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->IsCurrentThread());
    EXPECT_FALSE(device->IsCurrentThread());
  }
  ASSERT_TRUE(device->MakeCurrent());
  EXPECT_TRUE(device->IsCurrentThread());

  ASSERT_TRUE(device->ResizeBuffers(64, 32));
  EXPECT_EQ(64u, device->BackBufferWidth());
  EXPECT_EQ(32u, device->BackBufferHeight());
  const unsigned int fb = device->BackBufferFramebuffer();
  ClearRect(fb, 32, 0, 0, 64, 32, 0.0f, 0.0f, 1.0f);
  ClearRect(fb, 32, 0, 0, 8, 4, 1.0f, 0.0f, 0.0f); // top-left corner red

  const auto pixels = device->ReadPixels(fb, 32, 0, 0, 64, 32);
  ASSERT_EQ(64u * 32u, pixels.size());
  EXPECT_EQ(0xFFFF0000u, pixels[0]);
  EXPECT_EQ(0xFFFF0000u, pixels[3 * 64 + 7]);
  EXPECT_EQ(0xFF0000FFu, pixels[4 * 64]);
  EXPECT_EQ(0xFF0000FFu, pixels[8]);
  EXPECT_EQ(0xFF0000FFu, pixels[31 * 64 + 63]);

  // A part of the buffer, again from the top-left.
  const auto part = device->ReadPixels(fb, 32, 6, 2, 4, 4);
  ASSERT_EQ(16u, part.size());
  EXPECT_EQ(0xFFFF0000u, part[0]);
  EXPECT_EQ(0xFF0000FFu, part[2]);
  EXPECT_EQ(0xFF0000FFu, part[2 * 4]);
}

TEST(GLESDeviceTest, ResizeBuffersKeepsTheOldBufferOnFailure)
{
  auto device = Headless();
  ASSERT_TRUE(device);
  ASSERT_TRUE(device->ResizeBuffers(16, 16));
  const unsigned int fb = device->BackBufferFramebuffer();
  EXPECT_FALSE(device->ResizeBuffers(0, 16));
  EXPECT_FALSE(device->ResizeBuffers(1u << 20, 16));
  EXPECT_EQ(fb, device->BackBufferFramebuffer());
  EXPECT_EQ(16u, device->BackBufferWidth());
  ASSERT_TRUE(device->ResizeBuffers(40, 20));
  EXPECT_EQ(40u, device->BackBufferWidth());
  EXPECT_EQ(20u, device->BackBufferHeight());
}

TEST(GLESDeviceTest, PresentStatusAndInjectedLoss)
{
  auto device = Headless();
  ASSERT_TRUE(device);
  EXPECT_EQ(DXGI_ERROR_INVALID_CALL, device->Present(0, 0)); // no back buffer yet
  ASSERT_TRUE(device->ResizeBuffers(8, 8));
  EXPECT_EQ(S_OK, device->Present(0, DXGI_PRESENT_TEST));
  EXPECT_EQ(S_OK, device->Present(1, 0));
  for (HRESULT status : {DXGI_STATUS_OCCLUDED, DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET})
  {
    device->InjectStatus(status);
    EXPECT_EQ(status, device->Present(0, DXGI_PRESENT_TEST));
    EXPECT_EQ(status, device->Present(0, 0));
  }
  device->InjectStatus(S_OK);
  EXPECT_EQ(S_OK, device->Present(0, DXGI_PRESENT_TEST));
}

TEST(GLESDeviceTest, FormatSupportFollowsTheDriver)
{
  auto device = Headless();
  ASSERT_TRUE(device);
  const unsigned int bgra = device->FormatSupport(DXGI_FORMAT_B8G8R8A8_UNORM);
  EXPECT_TRUE(bgra & D3D11_FORMAT_SUPPORT_TEXTURE2D);
  EXPECT_TRUE(bgra & D3D11_FORMAT_SUPPORT_RENDER_TARGET);
  EXPECT_TRUE(device->FormatSupport(DXGI_FORMAT_D32_FLOAT) & D3D11_FORMAT_SUPPORT_DEPTH_STENCIL);
  EXPECT_EQ(0u, device->FormatSupport(DXGI_FORMAT_UNKNOWN));
  EXPECT_FALSE(device->FormatSupport(DXGI_FORMAT_A8_UNORM) & D3D11_FORMAT_SUPPORT_RENDER_TARGET);
  // Block compression only where the driver has the extension.
  EXPECT_EQ(device->HasExtension("GL_EXT_texture_compression_s3tc"), device->HasS3TC());
  for (DXGI_FORMAT format : {DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_BC2_UNORM, DXGI_FORMAT_BC3_UNORM})
    EXPECT_EQ(device->HasS3TC(),
              (device->FormatSupport(format) & D3D11_FORMAT_SUPPORT_TEXTURE2D) != 0);
}

TEST(GLESDeviceTest, HeadlessOutputModesAndFullScreenState)
{
  const auto outputs = CGLESDevice::Outputs(nullptr);
  ASSERT_EQ(1u, outputs.size());
  EXPECT_EQ(1920u, outputs[0].desktop.Width);
  EXPECT_EQ(0, CGLESDevice::OutputOfWindow(nullptr));

  struct Case
  {
    DXGI_MODE_DESC wanted;
    unsigned int width, height, numerator, denominator;
  } cases[] = {
      {{1920, 1080, 0, 0}, 1920, 1080, 60, 1},
      {{1920, 1080, 50, 1}, 1920, 1080, 50, 1},
      {{1920, 1080, 24000, 1001}, 1920, 1080, 24000, 1001},
      {{1280, 720, 0, 0}, 1280, 720, 60, 1},
      {{1366, 768, 50, 1}, 1280, 720, 50, 1},
  };
  for (const Case& c : cases)
  {
    DXGI_MODE_DESC found;
    ASSERT_TRUE(CGLESDevice::FindClosestMatchingMode(nullptr, 0, c.wanted, found));
    EXPECT_EQ(c.width, found.Width);
    EXPECT_EQ(c.height, found.Height);
    EXPECT_EQ(c.numerator, found.RefreshNumerator)
        << c.wanted.Width << "@" << c.wanted.RefreshNumerator;
    EXPECT_EQ(c.denominator, found.RefreshDenominator);
  }
  DXGI_MODE_DESC found;
  EXPECT_FALSE(CGLESDevice::FindClosestMatchingMode(nullptr, 1, cases[0].wanted, found));

  auto device = Headless();
  ASSERT_TRUE(device);
  int output = -1;
  EXPECT_FALSE(device->GetFullscreenState(output));
  EXPECT_EQ(S_OK, device->SetFullscreenState(true, 0));
  EXPECT_TRUE(device->GetFullscreenState(output));
  EXPECT_EQ(0, output);
  EXPECT_EQ(DXGI_ERROR_INVALID_CALL, device->SetFullscreenState(true, 3));
  EXPECT_EQ(S_OK, device->ResizeTarget(cases[2].wanted));
  EXPECT_EQ(24000u, device->TargetMode().RefreshNumerator);
}

TEST(GLESDeviceTest, TwoDevicesLiveSideBySide)
{
  auto first = Headless();
  auto second = Headless();
  ASSERT_TRUE(first && second);
  second.reset();
  ASSERT_TRUE(first->MakeCurrent());
  ASSERT_TRUE(first->ResizeBuffers(4, 4));
  ClearRect(first->BackBufferFramebuffer(), 4, 0, 0, 4, 4, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(0xFF00FF00u, first->ReadPixels(first->BackBufferFramebuffer(), 4, 0, 0, 1, 1)[0]);
}

// An X server of its own, SDL's video on it and a shown window of 320 x 200,
// with the EGL display initialised meanwhile on its own connection to the
// server, as the device takes it. Gone in the reverse order.
struct CXvfbWindow
{
  testsupport::CXvfb xvfb;
  bool video = false;
  SDL_Window* window = nullptr;

  bool Open()
  {
    xvfb.Export();
    video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video)
      return false;
    CGLESDevice::PrepareWindowDisplay();
    window = SDL_CreateWindow("render", 0, 0, 320, 200, SDL_WINDOW_SHOWN);
    return window != nullptr;
  }
  ~CXvfbWindow()
  {
    if (window != nullptr)
      SDL_DestroyWindow(window);
    if (video)
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

TEST(GLESDeviceTest, WindowDeviceUnderXvfbPresents)
{
  CXvfbWindow x;
  if (!x.xvfb.Running())
    GTEST_SKIP() << "Xvfb did not start";
  ASSERT_TRUE(x.Open()) << SDL_GetError();
  SDL_Window* window = x.window;
  {
    std::string error;
    auto device = CGLESDevice::Create(window, error);
    ASSERT_TRUE(device) << error;
    EXPECT_FALSE(device->IsHeadless());
    EXPECT_EQ(window, device->Window());
    EXPECT_EQ(0, CGLESDevice::OutputOfWindow(window));
    const auto outputs = CGLESDevice::Outputs(window);
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(1920u, outputs[0].desktop.Width);

    // A window of the buffers' size is drawn into directly.
    ASSERT_TRUE(device->ResizeBuffers(320, 200));
    EXPECT_TRUE(device->DrawsIntoWindow());
    EXPECT_TRUE(device->HasBackBuffer());
    EXPECT_EQ(0u, device->BackBufferFramebuffer());
    ClearRect(device->BackBufferFramebuffer(), 200, 0, 0, 320, 200, 1.0f, 0.0f, 0.0f);
    ClearRect(device->BackBufferFramebuffer(), 200, 160, 0, 160, 100, 0.0f, 1.0f, 0.0f);
    ClearRect(device->BackBufferFramebuffer(), 200, 0, 100, 160, 100, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(S_OK, device->Present(0, DXGI_PRESENT_TEST));
    // The present leaves the drawing state of the frames around it alone.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glViewport(10, 20, 30, 40);
    glEnable(GL_BLEND);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    EXPECT_EQ(S_OK, device->Present(0, 0));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>({10, 20, 30, 40}), std::vector<GLint>(viewport, viewport + 4));
    GLint active = 0;
    GLint bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GL_TEXTURE1, active);
    EXPECT_EQ(static_cast<GLint>(texture), bound);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[1]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &texture);
    // The window's own surface shows the back buffer after the present,
    // each part where it was drawn.
    const struct
    {
      int x, y;
      std::uint32_t rgb;
    } shown[] = {{80, 50, 0xFF0000},   {240, 50, 0x00FF00}, {80, 150, 0x0000FF},
                 {240, 150, 0xFF0000}, {0, 0, 0xFF0000},    {319, 199, 0xFF0000}};
    for (const auto& pixel : shown)
    {
      const auto read = device->ReadPixels(0, 200, pixel.x, pixel.y, 1, 1);
      ASSERT_EQ(1u, read.size());
      EXPECT_EQ(pixel.rgb, read[0] & 0x00FFFFFFu) << pixel.x << "," << pixel.y;
    }
    // A frame that draws only what changed keeps the rest of the last one.
    ClearRect(0, 200, 0, 0, 10, 10, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(S_OK, device->Present(0, 0));
    EXPECT_EQ(0xFFFFFFu, device->ReadPixels(0, 200, 5, 5, 1, 1)[0] & 0x00FFFFFFu);
    EXPECT_EQ(0x00FF00u, device->ReadPixels(0, 200, 240, 50, 1, 1)[0] & 0x00FFFFFFu);
    EXPECT_EQ(0x0000FFu, device->ReadPixels(0, 200, 80, 150, 1, 1)[0] & 0x00FFFFFFu);

    // Buffers of another size are the device's own, stretched over the window.
    ASSERT_TRUE(device->ResizeBuffers(160, 100));
    EXPECT_FALSE(device->DrawsIntoWindow());
    ASSERT_NE(0u, device->BackBufferFramebuffer());
    ClearRect(device->BackBufferFramebuffer(), 100, 0, 0, 160, 100, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(S_OK, device->Present(0, 0));
    for (const auto& pixel : shown)
      EXPECT_EQ(0x00FF00u, device->ReadPixels(0, 200, pixel.x, pixel.y, 1, 1)[0] & 0x00FFFFFFu)
          << pixel.x << "," << pixel.y;
    // Once the size changed, the device keeps buffers of its own: the driver
    // would cut the next frame to the window's old size.
    ASSERT_TRUE(device->ResizeBuffers(320, 200));
    EXPECT_FALSE(device->DrawsIntoWindow());
    EXPECT_NE(0u, device->BackBufferFramebuffer());
    // Copied at the same size, every channel lands where it was drawn.
    ClearRect(device->BackBufferFramebuffer(), 200, 0, 0, 320, 200, 1.0f, 0.0f, 0.0f);
    ClearRect(device->BackBufferFramebuffer(), 200, 160, 0, 160, 100, 0.0f, 1.0f, 0.0f);
    ClearRect(device->BackBufferFramebuffer(), 200, 0, 100, 160, 100, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(S_OK, device->Present(0, 0));
    for (const auto& pixel : shown)
      EXPECT_EQ(pixel.rgb, device->ReadPixels(0, 200, pixel.x, pixel.y, 1, 1)[0] & 0x00FFFFFFu)
          << pixel.x << "," << pixel.y;

    // A window over the whole desktop keeps a windowed swap chain; only the
    // exclusive mode is the swap chain's full screen.
    int output = -1;
    ASSERT_EQ(0, SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_FALSE(device->GetFullscreenState(output));
    EXPECT_EQ(S_OK, device->SetFullscreenState(true, 0));
    EXPECT_TRUE(device->GetFullscreenState(output));
    EXPECT_EQ(0, output);
    EXPECT_EQ(S_OK, device->SetFullscreenState(false, -1));
    EXPECT_FALSE(device->GetFullscreenState(output));

    SDL_HideWindow(window);
    SDL_PumpEvents();
    EXPECT_EQ(DXGI_STATUS_OCCLUDED, device->Present(0, DXGI_PRESENT_TEST));
  }
}

// What the X server shows of a window at a point, as 0xRRGGBB.
std::uint32_t Shown(SDL_Window* window, int x, int y)
{
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return 0xDEAD;
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes,
                            ZPixmap);
  if (image == nullptr)
    return 0xDEAD;
  const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return pixel;
}

// Mesa's software driver sends a whole frame to the X server at every swap;
// a present of what changed sends only the box around it, which the server
// then shows over the last frame. Past half of the frame, or before the
// window shows a whole frame of the buffers, the whole frame goes.
TEST(GLESDeviceTest, APresentOfWhatChangedSendsOnlyThatPart)
{
  CXvfbWindow x;
  if (!x.xvfb.Running())
    GTEST_SKIP() << "Xvfb did not start";
  ASSERT_TRUE(x.Open()) << SDL_GetError();
  SDL_Window* window = x.window;
  {
    std::string error;
    auto device = CGLESDevice::Create(window, error);
    ASSERT_TRUE(device) << error;
    ASSERT_TRUE(device->ResizeBuffers(320, 200));
    ASSERT_TRUE(device->DrawsIntoWindow());

    struct Rect
    {
      int x, y, w, h;
    };
    struct Point
    {
      int x, y;
      std::uint32_t rgb;
    };
    const struct Step
    {
      const char* what;
      bool resize;
      std::vector<std::pair<Rect, std::uint32_t>> drawn;
      std::vector<RECT> presented;
      std::vector<Point> shown;
    } steps[] = {
        {"the first frame goes whole",
         false,
         {{{0, 0, 320, 200}, 0xFF0000}},
         {{0, 0, 8, 8}},
         {{4, 4, 0xFF0000}, {230, 120, 0xFF0000}, {319, 199, 0xFF0000}}},
        // What the frame drew but did not name stays unsent.
        {"a part",
         false,
         {{{10, 10, 30, 20}, 0x00FF00}, {{200, 100, 60, 50}, 0x0000FF}},
         {{10, 10, 40, 30}},
         {{20, 20, 0x00FF00}, {39, 29, 0x00FF00}, {230, 120, 0xFF0000}}},
        {"a part over the edge",
         false,
         {{{300, 180, 20, 20}, 0xFFFFFF}},
         {{300, 180, 340, 240}, {-5, -5, 0, 0}},
         {{310, 190, 0xFFFFFF}, {319, 199, 0xFFFFFF}, {230, 120, 0xFF0000}}},
        {"more than half",
         false,
         {{{0, 0, 320, 200}, 0xFFFF00}},
         {{0, 0, 320, 120}},
         {{230, 150, 0xFFFF00}, {310, 190, 0xFFFF00}, {20, 20, 0xFFFF00}}},
        {"new buffers go whole",
         true,
         {{{0, 0, 320, 200}, 0x00FFFF}},
         {{0, 0, 8, 8}},
         {{4, 4, 0x00FFFF}, {230, 120, 0x00FFFF}}},
        {"two parts, one box",
         false,
         {{{0, 0, 10, 10}, 0xFF00FF}, {{100, 100, 10, 10}, 0xFF00FF}, {{200, 20, 10, 10}, 0}},
         {{0, 0, 10, 10}, {100, 100, 110, 110}},
         {{5, 5, 0xFF00FF}, {105, 105, 0xFF00FF}, {205, 25, 0x00FFFF}}},
    };
    for (const Step& step : steps)
    {
      SCOPED_TRACE(step.what);
      if (step.resize)
      {
        ASSERT_TRUE(device->ResizeBuffers(320, 200));
      }
      for (const auto& [rect, rgb] : step.drawn)
        ClearRect(device->BackBufferFramebuffer(), 200, rect.x, rect.y, rect.w, rect.h,
                  static_cast<float>(rgb >> 16) / 255.0f,
                  static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(rgb & 0xFF) / 255.0f);
      DXGI_PRESENT_PARAMETERS parameters;
      parameters.DirtyRectsCount = static_cast<unsigned int>(step.presented.size());
      parameters.pDirtyRects = step.presented.data();
      ASSERT_EQ(S_OK, device->Present1(0, 0, parameters));
      // The first point is in what was sent: once it shows, all of it does.
      const Point& first = step.shown.front();
      EXPECT_TRUE(testsupport::Eventually([&] {
        return Shown(window, first.x, first.y) == first.rgb;
      })) << std::hex
          << Shown(window, first.x, first.y);
      for (const Point& point : step.shown)
        EXPECT_EQ(point.rgb, Shown(window, point.x, point.y))
            << std::hex << point.x << "," << point.y;
    }
  }
}

} // namespace
