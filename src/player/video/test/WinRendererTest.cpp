/*
 * Drives the renderer the way a player does and checks both the picture and its choices of method,
 * scaler and buffers. Screen opens the device and gives the GUI a matching mode, Configure
 * prepares the renderer, and Show passes one picture through the buffers and reads the back
 * buffer. Scaling and render method come from global settings, so a test sets them before it
 * configures its renderer. TearDown resets the display state that all tests share.
 */
#include "player/video/WinRenderer.h"

#include "VideoTestSupport.h"
#include "compat/render/GLESDevice.h"
#include "gui/GraphicContext.h"
#include "player/video/RenderFlags.h"
#include "player/video/VideoBuffer.h"
#include "player/video/VideoShaders.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

using videotest::VideoRenderTest;

namespace
{

CDisplayResolution Mode(int w, int h)
{
  CDisplayResolution info(0.0f, w, h, "test mode");
  info.refreshRate = 60.0f;
  // The overscan area equals the whole mode, so no border shrinks the view and pixel positions
  // match the reference.
  info.overscan = {0, 0, w, h};
  return info;
}

void SetScalingMethod(int method)
{
  // Works on a copy of the current settings, so the other video settings keep their values.
  CVideoSettings video = CMediaSettings::Get().GetCurrentVideoSettings();
  video.scalingMethod = method;
  CMediaSettings::Get().SetCurrentVideoSettings(video);
}

} // namespace

class WinRendererTest : public VideoRenderTest
{
protected:
  void SetUp() override
  {
    VideoRenderTest::SetUp();
    if (HasFatalFailure())
      return;
    m_frame = m_ffmpeg.Make("testsrc2", SrcW, SrcH, "yuv420p");
    ASSERT_EQ(m_frame.size(), SrcW * SrcH * 3 / 2);
    // Starts each test from default video settings, as SetScalingMethod changes a global object
    // that outlives the test.
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
  }

  void TearDown() override
  {
    // Undoes what Screen did to the global objects while the base fixture is still up.
    CGraphicContext::GetInstance().SetCalibrating(false);
    CDisplaySettings::Get().Clear();
    VideoRenderTest::TearDown();
  }

  // A device and a GUI mode of width x height, the view window all of it.
  bool Screen(unsigned int width, unsigned int height)
  {
    if (!OpenDevice(width, height))
      return false;
    CDisplaySettings& display = CDisplaySettings::Get();
    display.Clear();
    for (int res : {static_cast<int>(ResWindow), static_cast<int>(ResDesktop)})
      display.SetResolutionInfo(res, Mode(static_cast<int>(width), static_cast<int>(height)));
    // The resolution infos have to be in place first, because the graphic context is switched to
    // one of them here.
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResWindow, true);
    CGraphicContext::GetInstance().SetCalibrating(true);
    return true;
  }

  bool Configure(CWinRenderer& renderer, int format = RENDER_FMT_YUV420P, unsigned int width = SrcW,
                 unsigned int height = SrcH)
  {
    // The buffer count is given before Configure; the buffers themselves are made in the first
    // RenderUpdate, which is why Show begins with one.
    renderer.PreInit();
    renderer.SetBufferSize(3);
    return renderer.Configure(width, height, width, height, 25.0f, RenderFlagYuvCoefBt709, format,
                              0, 0);
  }

  // One picture through the producer's path, then one render pass.
  std::vector<std::uint32_t> Show(CWinRenderer& renderer, unsigned int alpha = 255)
  {
    renderer.RenderUpdate(true, 0, alpha); // makes the buffers
    RenderBufferImage image;
    // A negative index means no buffer can be written, and the caller then gets an empty picture.
    const int index = renderer.GetImage(&image);
    if (index < 0)
      return {};
    // Copies row by row because the stride may be larger than the 320 bytes of a row.
    for (unsigned int row = 0; row < SrcH; ++row)
      std::memcpy(image.plane[0] + row * image.stride[0], m_frame.data() + row * SrcW, SrcW);
    const std::size_t chroma = SrcW * SrcH;
    // U starts at byte 57600 and V a quarter of the luma size later, at 57600 + 14400 = 72000.
    // Chroma rows are 160 bytes long and there are 90 of them.
    for (int p = 1; p < 3; ++p)
      for (unsigned int row = 0; row < SrcH / 2; ++row)
        std::memcpy(image.plane[p] + row * image.stride[p],
                    m_frame.data() + chroma + (p - 1) * chroma / 4 + row * SrcW / 2, SrcW / 2);
    // The buffer is handed back first, then FlipPage makes it the shown one, and only then does
    // RenderUpdate draw it.
    renderer.ReleaseImage(index);
    renderer.FlipPage(index);
    renderer.RenderUpdate(true, 0, alpha);
    return ReadBack(m_width, m_height);
  }

  static constexpr unsigned int SrcW = 320, SrcH = 180;
  std::vector<std::uint8_t> m_frame;
};

TEST_F(WinRendererTest, ShaderAndSoftwareMethodsShowThePicture)
{
  ASSERT_TRUE(Screen(SrcW, SrcH));
  const auto reference = m_ffmpeg.Convert(m_frame, SrcW, SrcH, "yuv420p",
                                          "scale=in_color_matrix=bt709:in_range=tv,format=rgb24");

  CWinRenderer shaders;
  ASSERT_TRUE(Configure(shaders));
  EXPECT_EQ(shaders.GetRenderMethod(), RENDER_PS);
  const auto shaderPicture = Show(shaders);
  const auto d = videotest::Compare(shaderPicture, reference);
  EXPECT_LE(d.p90, 2) << d.mean;

  // Changed between the two renderers, so the second one meets the new value when it is
  // configured.
  CSettings::Get().SetInt(CSettings::SETTING_VIDEOPLAYER_RENDERMETHOD, RENDER_METHOD_SOFTWARE);
  CWinRenderer software;
  ASSERT_TRUE(Configure(software));
  EXPECT_EQ(software.GetRenderMethod(), RENDER_SW);
  const auto softwarePicture = Show(software);
  ASSERT_EQ(softwarePicture.size(), shaderPicture.size());
  // Compare wants packed RGB as its second picture, so the ARGB pixels are taken apart in the
  // order red, green, blue.
  std::vector<std::uint8_t> shaderRgb;
  for (std::uint32_t pixel : shaderPicture)
    for (int shift : {16, 8, 0})
      shaderRgb.push_back(static_cast<std::uint8_t>(pixel >> shift));
  // Measured against the shader picture and not against ffmpeg: switching the method should not
  // visibly change the image.
  const auto s = videotest::Compare(softwarePicture, shaderRgb);
  EXPECT_LE(s.p90, 3) << s.mean;
}

TEST_F(WinRendererTest, HighQualityScalingThroughTheRenderer)
{
  ASSERT_TRUE(Screen(SrcW * 2, SrcH * 2));
  SetScalingMethod(VS_SCALINGMETHOD_LANCZOS3);
  CWinRenderer renderer;
  ASSERT_TRUE(Configure(renderer));
  const auto picture = Show(renderer);
  EXPECT_TRUE(renderer.UsesHQScaler());
  EXPECT_EQ(renderer.GetScalingMethod(), VS_SCALINGMETHOD_LANCZOS3);
  const auto reference = m_ffmpeg.Convert(
      m_frame, SrcW, SrcH, "yuv420p",
      "scale=640:360:in_color_matrix=bt709:in_range=tv,format=rgb24", "lanczos+accurate_rnd");
  // Lower than for the scaler alone, since colour conversion and chroma upscaling add their own
  // differences. 28 dB is a typical error of about 10 levels.
  EXPECT_GT(videotest::Compare(picture, reference).psnr, 28.0);
}

TEST_F(WinRendererTest, HighQualityScalingNeedsEnoughScaling)
{
  // Scaled by less than "videoplayer.hqscalers" percent: not offered, and
  // the automatic choice takes over.
  ASSERT_TRUE(Screen(SrcW, SrcH));
  // The picture is shown at its own size, a scaling of 0 percent, which is below the 20 asked for
  // here.
  CSettings::Get().SetInt(CSettings::SETTING_VIDEOPLAYER_HQSCALERS, 20);
  SetScalingMethod(VS_SCALINGMETHOD_LANCZOS2);
  testsupport::CLogCapture log;
  CWinRenderer unscaled;
  ASSERT_TRUE(Configure(unscaled));
  Show(unscaled);
  EXPECT_FALSE(unscaled.UsesHQScaler());
  EXPECT_EQ(unscaled.GetScalingMethod(), VS_SCALINGMETHOD_AUTO);
  EXPECT_TRUE(log.Has("CWinRenderer::UpdateVideoFilter - chosen scaling method 3 is not "
                      "supported by renderer"));
}

TEST_F(WinRendererTest, BuffersAcrossConfigurations)
{
  ASSERT_TRUE(Screen(SrcW, SrcH));
  CWinRenderer renderer;
  ASSERT_TRUE(Configure(renderer));
  renderer.SetBufferSize(6);
  renderer.RenderUpdate(false, 0, 255);
  EXPECT_EQ(renderer.GetBufferCount(), 6);
  // Shows the last buffer just before the count shrinks to 4, so the shown index is one of those
  // that go away. The renderer has to cope with that.
  renderer.FlipPage(5);
  renderer.SetBufferSize(4);
  renderer.RenderUpdate(false, 0, 255);
  EXPECT_EQ(renderer.GetBufferCount(), 4);
  EXPECT_EQ(renderer.GetBuffer(4), nullptr);
  EXPECT_EQ(renderer.GetBuffer(5), nullptr);

  // The shown buffer is not writable.
  renderer.FlipPage(1);
  RenderBufferImage image;
  // Asking for a given index yields that index, or -1 when it cannot be written.
  EXPECT_EQ(renderer.GetImage(&image, 1), -1);
  EXPECT_EQ(renderer.GetImage(&image, 2), 2);
  EXPECT_EQ(image.bpp, 1);
  // Chroma width is the luma width shifted right by this, 320 >> 1 = 160.
  EXPECT_EQ(image.cshift_x, 1);

  // Same size and format: the buffers stay; a new format makes them again.
  SVideoBuffer* kept = renderer.GetBuffer(2);
  renderer.Configure(SrcW, SrcH, SrcW, SrcH, 25.0f, RenderFlagYuvCoefBt709, RENDER_FMT_YUV420P, 0,
                     0);
  EXPECT_EQ(renderer.GetBuffer(2), kept);
  renderer.Configure(SrcW, SrcH, SrcW, SrcH, 25.0f, RenderFlagYuvCoefBt709, RENDER_FMT_NV12, 0, 0);
  // The new buffers come with the next update, so they can be looked at only after it.
  renderer.RenderUpdate(false, 0, 255);
  auto* nv12 = dynamic_cast<YUVBuffer*>(renderer.GetBuffer(0));
  ASSERT_NE(nv12, nullptr);
  EXPECT_EQ(nv12->m_format, RENDER_FMT_NV12);
  EXPECT_EQ(nv12->GetActivePlanes(), 2u);

  // Alpha below 255 blends; 255 is opaque.
  renderer.RenderUpdate(false, 0, 128);
  EXPECT_TRUE(m_rs->BlendingEnabled());
  renderer.RenderUpdate(false, 0, 255);
  EXPECT_FALSE(m_rs->BlendingEnabled());
}

TEST_F(WinRendererTest, MethodChoicesAndFallBacks)
{
  ASSERT_TRUE(Screen(SrcW, SrcH));
  // The video processor cannot open here: the shader method instead.
  CSettings::Get().SetInt(CSettings::SETTING_VIDEOPLAYER_RENDERMETHOD, RENDER_METHOD_DXVA);
  {
    // The inner scope ends this renderer and its log capture before the method setting changes
    // below.
    testsupport::CLogCapture log;
    CWinRenderer renderer;
    ASSERT_TRUE(Configure(renderer));
    EXPECT_EQ(renderer.GetRenderMethod(), RENDER_PS);
    EXPECT_TRUE(log.Has("D3D: unable to open DXVA processor"));
    EXPECT_FALSE(renderer.Supports(VS_SCALINGMETHOD_DXVA_HARDWARE));
  }
  CSettings::Get().SetInt(CSettings::SETTING_VIDEOPLAYER_RENDERMETHOD, RENDER_METHOD_AUTO);

  // Without its colour effect the shader method would show black: the
  // software method takes over and the picture is there.
  CWinRenderer renderer;
  ASSERT_TRUE(Configure(renderer));
  // Removed after Configure has succeeded, so the failure arises during rendering, when the method
  // has already been chosen.
  std::filesystem::remove(Path("vrin/system/shaders"));
  // This pass meets the failure and changes the method; the second Show then proves that the new
  // method draws the picture.
  Show(renderer);
  EXPECT_EQ(renderer.GetRenderMethod(), RENDER_SW);
  const auto picture = Show(renderer);
  const auto reference = m_ffmpeg.Convert(m_frame, SrcW, SrcH, "yuv420p",
                                          "scale=in_color_matrix=bt709:in_range=tv,format=rgb24");
  EXPECT_LE(videotest::Compare(picture, reference).p90, 3);
}

TEST_F(WinRendererTest, DeviceRecreationRemakesVideoTextures)
{
  // Both stages: the planes, both effects, the kernel and the targets.
  ASSERT_TRUE(Screen(SrcW * 2, SrcH * 2));
  SetScalingMethod(VS_SCALINGMETHOD_LANCZOS3);
  CWinRenderer renderer;
  ASSERT_TRUE(Configure(renderer));
  const auto before = Show(renderer);
  ASSERT_EQ(before.size(), SrcW * SrcH * 4);
  // Guards the comparison at the end: two black pictures would match as well.
  ASSERT_NE(before[before.size() / 2] & 0xFFFFFF, 0u);
  ASSERT_TRUE(renderer.UsesHQScaler());

  // The next BeginRender sees the device as removed and makes a new one. It returns false because
  // that frame is lost; the call after it succeeds.
  m_rs->GetD3DDevice()->InjectStatus(DXGI_ERROR_DEVICE_REMOVED);
  EXPECT_FALSE(m_rs->BeginRender());
  ASSERT_TRUE(m_rs->Created());
  ASSERT_TRUE(m_rs->BeginRender());
  // Viewport and blending are set again as OpenDevice set them, so both pictures are drawn under
  // the same conditions.
  m_rs->SetViewPort(CRect(0, 0, SrcW * 2, SrcH * 2));
  m_rs->EnableBlending(false);

  // The shown buffer's planes and the effects live on in the new device.
  renderer.RenderUpdate(true, 0, 255);
  const auto after = ReadBack(SrcW * 2, SrcH * 2);
  std::vector<std::uint8_t> beforeRgb;
  for (std::uint32_t pixel : before)
    for (int shift : {16, 8, 0})
      beforeRgb.push_back(static_cast<std::uint8_t>(pixel >> shift));
  EXPECT_LE(videotest::Compare(after, beforeRgb).max, 1);
}

TEST_F(WinRendererTest, BilinearScalingThroughTheColourStage)
{
  ASSERT_TRUE(Screen(SrcW * 2, SrcH * 2));
  SetScalingMethod(VS_SCALINGMETHOD_LINEAR);
  CWinRenderer renderer;
  ASSERT_TRUE(Configure(renderer));
  const auto picture = Show(renderer);
  // The colour shader does the scaling itself here, without a second stage.
  EXPECT_FALSE(renderer.UsesHQScaler());
  const auto reference = m_ffmpeg.Convert(
      m_frame, SrcW, SrcH, "yuv420p",
      "scale=640:360:in_color_matrix=bt709:in_range=tv,format=rgb24", "bilinear+accurate_rnd");
  EXPECT_GT(videotest::Compare(picture, reference).psnr, 28.0);
}

TEST_F(WinRendererTest, AutomaticScalingChoice)
{
  ASSERT_TRUE(Screen(1920, 1080));
  SetScalingMethod(VS_SCALINGMETHOD_AUTO);
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // The advanced settings are global, so the old limit is kept and written back after the loop.
  const float savedMaxFps = advanced.videoAutoScaleMaxFps;
  advanced.videoAutoScaleMaxFps = 30.0f;
  struct Case
  {
    float fps;
    unsigned int orientation;
    bool hq;
    int method;
  };
  // With the limit at 30, the 25 fps case gets the better scaler and the 50 fps case does not. The
  // third case has an allowed rate but is rotated by 90 degrees, which rules the scaler out as
  // well.
  const Case cases[] = {
      {25.0f, 0, true, VS_SCALINGMETHOD_LANCZOS3_FAST},
      {50.0f, 0, false, VS_SCALINGMETHOD_AUTO},
      {25.0f, 90, false, VS_SCALINGMETHOD_AUTO},
  };
  for (const Case& c : cases)
  {
    CWinRenderer renderer;
    renderer.PreInit();
    renderer.SetBufferSize(2);
    renderer.Configure(720, 576, 1024, 576, c.fps, RenderFlagYuvCoefBt601, RENDER_FMT_YUV420P, 0,
                       c.orientation);
    renderer.RenderUpdate(false, 0, 255);
    // The scaler is judged after a buffer has been shown: the first update makes the buffers, and
    // the second renders the chosen one.
    renderer.FlipPage(0);
    renderer.RenderUpdate(false, 0, 255);
    EXPECT_EQ(renderer.UsesHQScaler(), c.hq) << c.fps << " " << c.orientation;
    EXPECT_EQ(renderer.GetScalingMethod(), c.method) << c.fps << " " << c.orientation;
  }
  advanced.videoAutoScaleMaxFps = savedMaxFps;
}
