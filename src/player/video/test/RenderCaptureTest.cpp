/*
 * Exercises captures of the video picture through the render manager: finished inside the call,
 * left to a later frame, repeated, and failed. The test's thread plays the application and draws
 * with Frame, while a second thread acts as the video producer in ShowPicture. Most tests show the
 * picture first, then ask for a capture and look at its state, its event and its pixels. Because
 * the picture is black on the left and white on the right, a single pixel tells whether size and
 * orientation are right.
 */
#include "player/video/RenderCapture.h"

#include "VideoTestSupport.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "compat/render/GLESDevice.h"
#include "gui/GraphicContext.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/streams/codecs/DVDCodecUtils.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/video/RenderManager.h"
#include "player/video/VideoRenderWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

namespace
{

// Both sizes are even, so the chroma planes are exactly 160x90.
constexpr unsigned Width = 320;
constexpr unsigned Height = 180;

} // namespace

// A configured render manager showing one picture, black on the left half
// and white on the right, on a headless 320x180 back buffer; this thread is
// the application's.
class RenderCaptureTest : public videotest::VideoRenderTest
{
protected:
  void SetUp() override
  {
    VideoRenderTest::SetUp();
    if (HasFatalFailure())
      return;
    WireVideoRender();
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    ASSERT_TRUE(OpenDevice(Width, Height));
    CDisplayResolution mode(0.0f, Width, Height, "test mode");
    mode.refreshRate = 60.0f;
    mode.overscan = {0, 0, static_cast<int>(Width), static_cast<int>(Height)};
    CDisplaySettings::Get().Clear();
    // The context is switched to ResWindow below, and the desktop entry gets the same mode so that
    // both agree.
    for (int res : {static_cast<int>(ResWindow), static_cast<int>(ResDesktop)})
      CDisplaySettings::Get().SetResolutionInfo(res, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResWindow, true);
    CGraphicContext::GetInstance().SetCalibrating(true);
    // The id is taken here and copied into the callback. Asking for it inside the callback alone
    // would compare the calling thread with itself and accept every thread.
    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
    });
  }

  void TearDown() override
  {
    // The manager lets go of its resources first, while the render system and device of the base
    // fixture still exist.
    m_manager.UnInit();
    MIVO::MESSAGING::CAppMessenger::Get().Cleanup();
    CGraphicContext::GetInstance().SetCalibrating(false);
    CDisplaySettings::Get().Clear();
    // The continuous capture test leaves this shared setting at 0.
    CAdvancedSettings::GetInstance().videoUseOcclusionQuery = -1;
    VideoRenderTest::TearDown();
  }

  // One turn of the application's loop. Drawing happens under the graphics lock; captures,
  // messages and render-thread calls are handled after it is released.
  void Frame()
  {
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      m_manager.FrameMove();
      m_rs->ClearBuffers(0xFF000000);
      m_manager.Render(true, 0, 255);
      m_manager.FrameFinish();
    }
    // Captures that could not finish in their own call are dealt with here, so a test sees their
    // new state after a Frame.
    m_manager.ManageCaptures();
    // Work that other threads hand to this one runs here and in the next call, which is one reason
    // to keep drawing while a producer is busy.
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    m_rs->ProcessRenderThreadCalls();
  }

  // The producer's steps on their own thread while this one draws frames.
  void OnVideoThread(const std::function<void()>& work)
  {
    // Written by the producer and read by the drawing loop without a lock, hence atomic.
    std::atomic<bool> done{false};
    std::thread producer([&] {
      work();
      done = true;
    });
    // Joining right away would stop the frames that the producer's work depends on.
    while (!done)
    {
      Frame();
      // The pause leaves the producer time to run and to take the graphics lock between frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    producer.join();
  }

  // Configures and shows the picture, then draws until it is on screen.
  void ShowPicture()
  {
    OnVideoThread([this] {
      m_manager.PreInit();
      ASSERT_TRUE(
          m_manager.Configure(Width, Height, Width, Height, 25.0f, 0, RENDER_FMT_YUV420P, 0, 0, 3));
      DecodedPicture* picture = CDVDCodecUtils::AllocatePicture(Width, Height);
      picture->format = RENDER_FMT_YUV420P;
      picture->displayWidth = Width;
      picture->displayHeight = Height;
      // 16 and 235 are black and white in limited-range video, so the edge lies at column 160.
      // Rows are addressed through lineSize because they may be longer than the picture is wide.
      for (unsigned y = 0; y < Height; ++y)
        for (unsigned x = 0; x < Width; ++x)
          picture->data[0][y * picture->lineSize[0] + x] = x < Width / 2 ? 16 : 235;
      // 128 is neutral chroma, so the picture has no colour. These planes have half the width and
      // height in YUV420P.
      for (int plane : {1, 2})
        for (unsigned y = 0; y < Height / 2; ++y)
          std::memset(picture->data[plane] + y * picture->lineSize[plane], 128, Width / 2);
      // The renderer makes its buffers on the GUI thread's next frames.
      std::atomic<bool> stop{false};
      bool added = false;
      for (int tries = 0; tries < 100 && !added; ++tries)
      {
        // A negative result from either call means another try. The picture is not offered at all
        // while no buffer is free.
        added = m_manager.WaitForBuffer(stop, 100) >= 0 && m_manager.AddVideoPicture(*picture) >= 0;
        if (!added)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // Dividing by TIME_BASE turns the clock's units into seconds; the current time makes the
      // picture due at once.
      if (added)
        m_manager.FlipPage(stop, CDVDClock::AbsoluteTime(false) / TIME_BASE, 0.0);
      CDVDCodecUtils::FreePicture(picture);
      // Checked after the picture is freed, because a failed ASSERT returns from the lambda
      // immediately. It leaves just the lambda, so the drawing loop still ends.
      ASSERT_TRUE(added);
    });
    for (int i = 0; i < 10; ++i)
      Frame();
  }

  // Blue, green, red and alpha of the capture's pixel.
  static const std::uint8_t* Pixel(const CRenderCapture& capture, unsigned x, unsigned y)
  {
    // Rows are tightly packed with four bytes to a pixel. In a 160x90 capture, pixel (156, 89)
    // starts at byte (89 * 160 + 156) * 4 = 57584.
    return capture.GetPixels() + (static_cast<std::size_t>(y) * capture.GetWidth() + x) * 4;
  }

  CVRINRenderManager m_manager;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

TEST_F(RenderCaptureTest, AnImmediateCaptureHereFinishesInsideTheCallAndMatchesTheScreen)
{
  ShowPicture();
  const std::vector<std::uint32_t> screen = ReadBack(Width, Height);
  ASSERT_EQ(screen.size(), Width * Height);
  // The index is 28800 + 319, the last pixel of row 90, which lies in the white half. It rules out
  // comparing two black frames.
  ASSERT_GE(screen[Width * Height / 2 + Width - 1] & 0xFF, 250u) << "the picture is not shown";

  CRenderCapture* capture = m_manager.AllocRenderCapture();
  // Called on the application's thread, so no Frame is needed before the result is checked.
  m_manager.Capture(capture, Width, Height, CAPTURE_FLAG_IMMEDIATELY);
  EXPECT_EQ(capture->GetUserState(), CAPTURE_STATE_DONE);
  // A wait of zero only polls: the event has to be set already.
  EXPECT_TRUE(capture->GetEvent().WaitMSec(0));
  EXPECT_FALSE(m_manager.HasCaptures());
  ASSERT_EQ(capture->GetBufferSize(), Width * Height * 4);
  // BGRA bytes are the screen's 0xAARRGGBB words as stored.
  int worst = 0;
  for (unsigned i = 0; i < Width * Height; ++i)
  {
    const std::uint32_t word = screen[i];
    const std::uint8_t* bgra = capture->GetPixels() + i * 4;
    // Blue, green and red are compared, alpha is not. For the word 0xFF102030, c = 0 picks 0x30
    // and compares it with the first byte.
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(static_cast<int>((word >> (8 * c)) & 0xFF) - bgra[c]));
  }
  EXPECT_LE(worst, 2);

  // Half the size: black left, white right, first row at the top.
  m_manager.Capture(capture, Width / 2, Height / 2, CAPTURE_FLAG_IMMEDIATELY);
  ASSERT_EQ(capture->GetUserState(), CAPTURE_STATE_DONE);
  // Rows 0, 45 and 89 are the top, the middle and the bottom. Columns 4 and 156 stay clear of the
  // edge at 80, where scaling may blend the halves.
  for (unsigned y : {0u, Height / 4, Height / 2 - 1})
  {
    EXPECT_LE(Pixel(*capture, 4, y)[1], 2) << y;
    EXPECT_GE(Pixel(*capture, Width / 2 - 4, y)[1], 253) << y;
    EXPECT_EQ(Pixel(*capture, 4, y)[3], 255) << y;
  }
  m_manager.ReleaseRenderCapture(capture);
}

TEST_F(RenderCaptureTest, ACaptureFromAnotherThreadWaitsForTheNextFrame)
{
  ShowPicture();
  CRenderCapture* capture = m_manager.AllocRenderCapture();
  std::thread script([&] { m_manager.Capture(capture, 64, 36, CAPTURE_FLAG_IMMEDIATELY); });
  // Joined before any frame is drawn, so the state below is what the request alone leaves behind.
  script.join();
  EXPECT_EQ(capture->GetUserState(), CAPTURE_STATE_WORKING);
  EXPECT_TRUE(m_manager.HasCaptures());
  Frame();
  EXPECT_EQ(capture->GetUserState(), CAPTURE_STATE_DONE);
  EXPECT_TRUE(capture->GetEvent().WaitMSec(0));
  EXPECT_FALSE(m_manager.HasCaptures());
  // Column 60 of 64 is in the white half, which begins at 32.
  EXPECT_GE(Pixel(*capture, 60, 20)[0], 253);

  // Released off this thread it stays listed until a frame deletes it.
  std::thread release([&] { m_manager.ReleaseRenderCapture(capture); });
  release.join();
  EXPECT_TRUE(m_manager.HasCaptures());
  // The capture is deleted during this frame, so its pointer must not be used afterwards.
  Frame();
  EXPECT_FALSE(m_manager.HasCaptures());
}

TEST_F(RenderCaptureTest, AContinuousCaptureKeepsFinishingAndFollowsANewSize)
{
  ShowPicture();
  for (int query : {-1, 0})
  {
    SCOPED_TRACE(query);
    // Set before the capture is allocated and started. With 0 the warning about the disabled query
    // is expected, with -1 it must be absent.
    CAdvancedSettings::GetInstance().videoUseOcclusionQuery = query;
    testsupport::CLogCapture log;
    CRenderCapture* capture = m_manager.AllocRenderCapture();
    m_manager.Capture(capture, Width, Height, CAPTURE_FLAG_CONTINUOUS);
    int finished = 0;
    // The result of a continuous capture may arrive some frames after its request, so up to 20
    // frames are allowed for three results.
    for (int frame = 0; frame < 20 && finished < 3; ++frame)
    {
      Frame();
      if (capture->GetEvent().WaitMSec(0))
      {
        EXPECT_EQ(capture->GetUserState(), CAPTURE_STATE_DONE);
        ++finished;
      }
    }
    EXPECT_EQ(finished, 3);
    EXPECT_TRUE(m_manager.HasCaptures());
    EXPECT_EQ(log.Has("CRenderCaptureDX: D3D11_QUERY_OCCLUSION disabled, performance might suffer"),
              query == 0);

    // The running capture is given a new size without being released. It is larger than the
    // 320x180 back buffer, so the picture is scaled up.
    m_manager.Capture(capture, 640, 360, CAPTURE_FLAG_CONTINUOUS);
    for (int frame = 0; frame < 20 && !capture->GetEvent().WaitMSec(0); ++frame)
      Frame();
    EXPECT_EQ(capture->GetUserState(), CAPTURE_STATE_DONE);
    // 640 * 360 pixels of 4 bytes.
    EXPECT_EQ(capture->GetBufferSize(), 921600u);
    EXPECT_EQ(capture->GetSurfaceWidth(), 640u);
    EXPECT_GE(Pixel(*capture, 630, 350)[2], 253);
    EXPECT_LE(Pixel(*capture, 10, 350)[2], 2);
    m_manager.ReleaseRenderCapture(capture);
    Frame();
    EXPECT_FALSE(m_manager.HasCaptures());
  }
}

TEST_F(RenderCaptureTest, WithoutVideoOrAfterADeviceLossACaptureFails)
{
  // Nothing configured: the first render fails it.
  CRenderCapture* capture = m_manager.AllocRenderCapture();
  m_manager.Capture(capture, 64, 36, CAPTURE_FLAG_IMMEDIATELY);
  EXPECT_EQ(capture->GetUserState(), CAPTURE_STATE_FAILED);
  EXPECT_TRUE(capture->GetEvent().WaitMSec(0));

  // The capture that has just failed is used again, so a failure does not spend it.
  ShowPicture();
  m_manager.Capture(capture, 64, 36, CAPTURE_FLAG_CONTINUOUS);
  Frame();
  // Shows that there is a target to lose; otherwise the zeros below would prove nothing.
  ASSERT_NE(capture->GetRenderTarget(), 0u);
  // The device goes: the capture fails and holds no GL objects.
  m_rs->GetD3DDevice()->InjectStatus(DXGI_ERROR_DEVICE_REMOVED);
  // Starting a frame is where the injected device status takes effect.
  m_rs->BeginRender();
  EXPECT_EQ(capture->GetRenderTarget(), 0u);
  EXPECT_EQ(capture->GetSurfaceWidth(), 0u);
  EXPECT_FALSE(capture->HasQuery());
  m_manager.ReleaseRenderCapture(capture);
}
