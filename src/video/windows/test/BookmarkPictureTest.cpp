// A new bookmark's picture: the render manager shows a real picture on a
// headless screen, the dialog captures it, and ImageMagick reads the file.
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/PlayerOsdServices.h"
#include "gui/GraphicContext.h"
#include "pictures/lib/PicturesWiring.h"
#include "pictures/lib/TextureCache.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/streams/codecs/DVDCodecUtils.h"
#include "player/video/RenderManager.h"
#include "player/video/VideoRenderWiring.h"
#include "player/video/test/VideoTestSupport.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/windows/GUIDialogVideoBookmarks.h"
#include "video/windows/VideoWindowsServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{

constexpr unsigned ScreenWidth = 320;
constexpr unsigned ScreenHeight = 180;

// Runs the test's thread as GUI and render thread while a second thread plays the decoder's part.
// The player services are faked, so the bookmark's time is fixed at 42.9 seconds of 600 and its
// file is m_path.
class BookmarkPictureTest : public videotest::VideoRenderTest
{
protected:
  void SetUp() override
  {
    VideoRenderTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // asked for here.
    if (HasFatalFailure())
      return;
    WireVideoRender();
    WirePictures();
    WireVideoDatabase();
    CDatabaseManager::GetInstance().Initialize(false);
    // Fixes the size the test expects: the longer side of each picture is 360, half of this value.
    CAdvancedSettings::GetInstance().imageRes = 720;
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    ASSERT_TRUE(OpenDevice(ScreenWidth, ScreenHeight));
    CDisplayResolution mode(0.0f, ScreenWidth, ScreenHeight, "test mode");
    mode.refreshRate = 60.0f;
    mode.overscan = {0, 0, static_cast<int>(ScreenWidth), static_cast<int>(ScreenHeight)};
    CDisplaySettings::Get().Clear();
    for (int res : {static_cast<int>(ResWindow), static_cast<int>(ResDesktop)})
      CDisplaySettings::Get().SetResolutionInfo(res, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResWindow, true);
    CGraphicContext::GetInstance().SetCalibrating(true);
    // Only the thread running SetUp counts as the application thread; the producer in ShowPicture
    // does not.
    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
    });
    m_player.Update([](PlayerOsdServices& s) {
      s.hasPlayer = [] { return true; };
      s.getTime = [] { return 42.9; };
      s.getTotalTime = [] { return 600.0; };
    });
    m_video.Update([this](VideoWindowsServices& s) {
      s.getCurrentItem = [this] { return CFileItem(m_path, false); };
    });
  }

  // Undoes SetUp for the process-wide objects, which would otherwise carry state into the next
  // test; the base class comes last.
  void TearDown() override
  {
    m_manager.UnInit();
    CDatabaseManager::GetInstance().Deinitialize();
    MIVO::MESSAGING::CAppMessenger::Get().Cleanup();
    CGraphicContext::GetInstance().SetCalibrating(false);
    CDisplaySettings::Get().Clear();
    VideoRenderTest::TearDown();
  }

  // One turn of the GUI loop. The graphics lock taken here covers drawing only and is given up
  // before captures, messages and render-thread calls are served.
  void Frame()
  {
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      m_manager.FrameMove();
      m_rs->ClearBuffers(0xFF000000);
      m_manager.Render(true, 0, 255);
      m_manager.FrameFinish();
    }
    m_manager.ManageCaptures();
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    m_rs->ProcessRenderThreadCalls();
  }

  // A grey picture of that size, shown on screen.
  void ShowPicture(unsigned width, unsigned height)
  {
    std::atomic<bool> done{false};
    // The manager is set up and fed from another thread while this one keeps calling Frame, so
    // that rendering moves on while the producer waits for a buffer.
    std::thread producer([&] {
      m_manager.PreInit();
      ASSERT_TRUE(
          m_manager.Configure(width, height, width, height, 25.0f, 0, RENDER_FMT_YUV420P, 0, 0, 3));
      DecodedPicture* picture = CDVDCodecUtils::AllocatePicture(width, height);
      picture->format = RENDER_FMT_YUV420P;
      picture->displayWidth = width;
      picture->displayHeight = height;
      // Rows are written one by one, because a line may be longer in memory than the picture is
      // wide. 128 in all three planes is a mid grey.
      for (unsigned y = 0; y < height; ++y)
        std::memset(picture->data[0] + y * picture->lineSize[0], 128, width);
      for (int plane : {1, 2})
        for (unsigned y = 0; y < height / 2; ++y)
          std::memset(picture->data[plane] + y * picture->lineSize[plane], 128, width / 2);
      std::atomic<bool> stop{false};
      bool added = false;
      // A buffer may not be free at first, so up to 100 tries are made; a picture is added only
      // after a buffer was granted, and flipped only if it was added.
      for (int tries = 0; tries < 100 && !added; ++tries)
      {
        added = m_manager.WaitForBuffer(stop, 100) >= 0 && m_manager.AddVideoPicture(*picture) >= 0;
        if (!added)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (added)
        m_manager.FlipPage(stop, CDVDClock::AbsoluteTime(false) / TIME_BASE, 0.0);
      CDVDCodecUtils::FreePicture(picture);
      // done comes before the assertion: a failed ASSERT leaves the lambda at once, and the loop
      // outside would go on waiting.
      done = true;
      ASSERT_TRUE(added);
    });
    while (!done)
    {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    producer.join();
    // A few more frames let the flipped picture reach the screen before a test captures it.
    for (int i = 0; i < 10; ++i)
      Frame();
  }

  std::string Picture() const
  {
    // The first two characters of the cache name are dropped, and 42.9 seconds appears as 42.
    return Path("master/Thumbnails/Video/Bookmarks/") +
           CTextureCache::GetCacheFile(m_path).substr(2) + "_42.jpg";
  }

  CVRINRenderManager& m_manager = CVRINRenderManager::Get();
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<PlayerOsdServices> m_player;
  testsupport::CScopedServices<VideoWindowsServices> m_video;
  testsupport::CTempFolder m_folder{"pemtar-bookmark-db"};
  // Built from m_folder, so it must be declared after it.
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  std::string m_path = "/Films/P.mkv";
  testsupport::CLogCapture m_log;
};

TEST_F(BookmarkPictureTest, TheCapturedPictureHasTheVideosShape)
{
  // The name is the checksum of the lower-cased path.
  EXPECT_EQ(CTextureCache::GetCacheFile("/films/p.mkv"), CTextureCache::GetCacheFile(m_path));

  // Both shapes fit a square of 360: 360 x 180 / 320 is 202.5, expected as 202.
  const struct
  {
    unsigned width;
    unsigned height;
    const char* size;
  } cases[] = {{320, 180, "360x202"}, {180, 320, "202x360"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.size);
    ShowPicture(c.width, c.height);
    ASSERT_TRUE(CGUIDialogVideoBookmarks::AddBookmark());
    std::string output;
    ASSERT_EQ(
        0, testsupport::RunToolForOutput({"identify", "-format", "%m %wx%h", Picture()}, output));
    EXPECT_EQ(output, std::string("JPEG ") + c.size);
    const auto rows = dbtest::Sqlite3Rows(m_folder.Path("ZeVozora100.db"),
                                          "SELECT thumbNailImage FROM bookmark");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[0], Picture());
    // Both rounds use the same path and time, hence the same file name; without the removal the
    // second could read the first one's picture.
    std::remove(Picture().c_str());
    // Also leaves no video configured for the check after the loop.
    m_manager.UnInit();
  }

  // Nothing on screen to capture: the line, and a bookmark without a picture.
  ASSERT_TRUE(CGUIDialogVideoBookmarks::AddBookmark());
  // AddBookmark still succeeds: a missing picture is logged and does not stop the bookmark.
  EXPECT_TRUE(m_log.Has("CGUIDialogVideoBookmarks: failed to create thumbnail"));
  EXPECT_EQ(
      dbtest::Sqlite3Rows(m_folder.Path("ZeVozora100.db"), "SELECT thumbNailImage FROM bookmark")
          .back()[0],
      "");
}

} // namespace
