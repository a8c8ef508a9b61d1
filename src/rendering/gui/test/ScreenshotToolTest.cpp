#include "rendering/gui/ScreenshotTool.h"

#include "compat/render/GLES.h"
#include "core/CriticalSection.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/GraphicContextLink.h"
#include "rendering/D3DResource.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/ScreenshotServices.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <png.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>

namespace
{

// At file scope because the lambdas installed in SetUp capture nothing. The tests probe it
// afterwards to see that no shot keeps it locked.
CCriticalSection g_guiLock;
std::atomic<int> g_guiRenders{0};
std::atomic<int> g_browses{0};
// What the user picks in the folder browse, call by call ("" cancels).
std::vector<std::string> g_browseAnswers;

// The sizes are filled in before the pixels are read, so only ok tells whether argb holds a
// picture.
struct DecodedPng
{
  bool ok = false;
  unsigned int width = 0;
  unsigned int height = 0;
  std::vector<std::uint32_t> argb;
};

DecodedPng Decode(const std::string& path)
{
  DecodedPng out;
  // Zeroed because libpng's simplified API expects a cleared structure with just the version set
  // before the read begins.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return out;
  // On a little-endian machine the bytes B, G, R, A read as one 32-bit value give 0xAARRGGBB, so
  // opaque green is 0xFF00FF00.
  image.format = PNG_FORMAT_BGRA;
  out.width = image.width;
  out.height = image.height;
  // Widened before multiplying so that the product cannot overflow 32 bits. A 40 by 24 picture
  // needs 960 values.
  out.argb.resize(static_cast<std::size_t>(image.width) * image.height);
  out.ok = png_image_finish_read(&image, nullptr, out.argb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return out;
}

bool PngCheckAccepts(const std::string& path)
{
  return testsupport::RunTool({"pngcheck", "-q", path}, "", "", true) == 0;
}

class ScreenshotToolTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so this one has to stop by
    // itself.
    if (HasFatalFailure())
      return;

    m_link.Update([](GraphicContextLink& link) {
      link.guiLock = []() -> CCriticalSection* { return &g_guiLock; };
    });
    // These globals outlive the fixture object, so each test has to start them afresh.
    g_guiRenders = 0;
    g_browses = 0;
    g_browseAnswers.clear();
    m_services.Update([](ScreenshotServices& services) {
      services.renderGui = [] { ++g_guiRenders; };
      // Answers by call number, and a call beyond the end of the list counts as cancelled. With
      // {"", chosen}, call 0 returns false and call 1 stores the folder in the setting the caller
      // named.
      services.browseForPath = [](const std::string& setting) {
        const int call = g_browses++;
        const std::string answer = call < static_cast<int>(g_browseAnswers.size())
                                       ? g_browseAnswers[call]
                                       : "";
        if (answer.empty())
          return false;
        return CSettings::Get().SetString(setting, answer);
      };
    });

    // Width and height differ, so a picture with its sides swapped would fail the size checks.
    m_rs.SetBackBufferSize(40, 24);
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    m_rs.SetViewPort(CRect(0, 0, 40, 24));
    m_rs.SetCameraPosition(CPoint(20, 12), 40, 24);
    ASSERT_TRUE(m_rs.BeginRender());
    // A frame with transparent areas: a half-transparent clear and an opaque
    // quad.
    ASSERT_TRUE(m_rs.ClearBuffers(0x40FF0000));
    // With blending off the quad replaces the cleared pixels instead of mixing with them, which
    // keeps the expected colours exact.
    m_rs.EnableBlending(false);
    // Covers x and y from 0 to 10 only. The rest of the frame keeps the clear colour, so
    // ExpectShot can sample one pixel of each.
    CD3DHelper::DrawQuad(CRect(0, 0, 10, 10), 0xFF00FF00, 0, nullptr, nullptr,
                         GuiShaderMethod::Default);
  }
  void TearDown() override
  {
    m_rs.DestroyRenderSystem();
    LoadedSettingsTest::TearDown();
  }

  // The screenshot as written: the back buffer's size, every pixel opaque.
  void ExpectShot(const std::string& path)
  {
    // The ASSERTs here end this helper only; the calling test carries on after a failure.
    ASSERT_TRUE(PngCheckAccepts(path)) << path;
    const DecodedPng png = Decode(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(40u, png.width);
    EXPECT_EQ(24u, png.height);
    int transparent = 0;
    // The top byte is alpha, so this counts the pixels that are not fully opaque.
    for (std::uint32_t pixel : png.argb)
      transparent += (pixel >> 24) != 0xFF;
    EXPECT_EQ(0, transparent);
    // Pixel (5, 5) is index 205, inside the green quad. Pixel (30, 20) is index 830, in the
    // cleared part: 0x40FF0000 has to arrive as 0xFFFF0000, with its alpha raised and its red
    // unchanged.
    EXPECT_EQ(0xFF00FF00u, png.argb[5 * 40 + 5]);
    EXPECT_EQ(0xFFFF0000u, png.argb[20 * 40 + 30]);
  }

  // Waits for a file that pngcheck accepts, because a file can exist before its last bytes are
  // written.
  bool AsyncShotDone(const std::string& path)
  {
    return testsupport::Eventually([&] { return PngCheckAccepts(path); });
  }

  testsupport::CScopedServices<ScreenshotServices> m_services;
  testsupport::CScopedServices<GraphicContextLink> m_link;
  testsupport::CLogCapture m_log;
  CRenderSystemDX m_rs;
  // Refers to m_rs, so it is declared after it and destroyed before it.
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
};

TEST_F(ScreenshotToolTest, ASynchronousShotIsAnOpaquePngOfTheBackBuffer)
{
  const std::string file = Path("home/shot.png");
  CScreenshotTool::TakeScreenshot(file, true);
  EXPECT_TRUE(m_log.Has("Saving screenshot " + file));
  EXPECT_EQ(1, g_guiRenders.load());
  ExpectShot(file);
  // The GUI lock was taken and given back.
  EXPECT_TRUE(std::async(std::launch::async, [] {
                // Asked from a second thread, because a thread still holding a recursive lock
                // would simply get it again.
                bool free = g_guiLock.try_lock();
                if (free)
                  g_guiLock.unlock();
                return free;
              }).get());
}

TEST_F(ScreenshotToolTest, TheNextFreeNumberIsTakenInTheScreenshotFolder)
{
  const std::string folder = Path("shots");
  std::filesystem::create_directories(folder);
  // Takes the names 000 to 004, which leaves 005 as the first free one. The content is no PNG; the
  // name alone makes a number taken.
  for (int i = 0; i < 5; ++i)
    Write("shots/screenshot00" + std::to_string(i) + ".png", "x");
  ASSERT_TRUE(CSettings::Get().SetString("debug.screenshotpath", folder + "/"));

  CScreenshotTool::TakeScreenshot();
  ASSERT_TRUE(AsyncShotDone(folder + "/screenshot005.png"));
  ExpectShot(folder + "/screenshot005.png");
  // One call must use up one number only.
  EXPECT_FALSE(std::filesystem::exists(folder + "/screenshot006.png"));
  EXPECT_EQ(0, g_browses.load());
}

TEST_F(ScreenshotToolTest, AFullFolderIsReportedAndNothingIsCaptured)
{
  const std::string folder = Path("full");
  std::filesystem::create_directories(folder);
  // The pattern %03d gives 000 to 999, so these 1000 files leave no three-digit number free.
  for (int i = 0; i < 1000; ++i)
  {
    char name[32];
    std::snprintf(name, sizeof(name), "full/screenshot%03d.png", i);
    Write(name, "");
  }
  ASSERT_TRUE(CSettings::Get().SetString("debug.screenshotpath", folder));
  CScreenshotTool::TakeScreenshot();
  EXPECT_TRUE(m_log.Has("Too many screen shots or invalid folder"));
  // The GUI was not even rendered, so the missing number is noticed before any capture work
  // starts.
  EXPECT_EQ(0, g_guiRenders.load());
}

TEST_F(ScreenshotToolTest, ACaptureThatCannotBeMadeWritesNothing)
{
  // No render target bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The asynchronous case is checked without waiting as well: a failed capture has to be logged
  // before the call returns.
  for (bool sync : {true, false})
  {
    const std::string file = Path(sync ? "home/sync.png" : "home/async.png");
    CScreenshotTool::TakeScreenshot(file, sync);
    EXPECT_TRUE(m_log.Has("Screenshot " + file + " failed"));
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
  }
  EXPECT_FALSE(m_log.Has("Saving screenshot"));
  EXPECT_TRUE(g_guiLock.try_lock());
  g_guiLock.unlock();
}

TEST_F(ScreenshotToolTest, WithoutAFolderShotsWaitInTempUntilOneIsChosen)
{
  const std::string chosen = Path("chosen");
  std::filesystem::create_directories(chosen);
  // Each case lists the browse answers, whether a copy is expected, and the file to look for in
  // the chosen folder.
  const struct
  {
    std::vector<std::string> answers;
    bool copied;
    const char* copy;
  } cases[] = {
      // Cancelled before the shot, a folder chosen after it.
      {{"", chosen}, true, "/screenshot000.png"},
      // Cancelled both times: the shot stays in the temporary folder.
      {{"", ""}, false, "/screenshot001.png"},
  };
  int taken = 0;
  for (const auto& c : cases)
  {
    // The first case leaves the chosen folder in the setting, so without this reset the second
    // would never browse.
    ASSERT_TRUE(CSettings::Get().SetString("debug.screenshotpath", ""));
    g_browses = 0;
    g_browseAnswers = c.answers;
    CScreenshotTool::TakeScreenshot();
    EXPECT_EQ(2, g_browses.load());
    // The number rises with each case, since the temporary file of the first stays there after
    // being copied. No polling is needed on this path.
    const std::string temp = Path("temp/screenshot00" + std::to_string(taken++) + ".png");
    ExpectShot(temp);
    EXPECT_EQ(c.copied, std::filesystem::exists(chosen + c.copy));
    if (c.copied)
      ExpectShot(chosen + c.copy);
  }
  // A later shot with a folder set goes there directly.
  ASSERT_TRUE(CSettings::Get().SetString("debug.screenshotpath", chosen));
  CScreenshotTool::TakeScreenshot();
  // Number 000 is the copy from the first case, and the second case left nothing here, so 001 is
  // the next free one.
  EXPECT_TRUE(AsyncShotDone(chosen + "/screenshot001.png"));
}

} // namespace
