// The picture helpers over real files: inputs made by ImageMagick, outputs
// measured by identify and compared with ImageMagick's own turn.
#include "pictures/lib/Picture.h"
#include "pictures/lib/PictureScaling.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/Texture.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Debian's ImageMagick, whatever stands first on PATH.
const std::string Convert = "/usr/bin/convert";

class PictureTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }
  void SetUp() override
  {
    CAdvancedSettings::GetInstance().Initialize();
    ASSERT_TRUE(testsupport::HaveTool("identify"));
  }

  // A gradient picture, so that a wrong turn or scale shows; orient is an
  // EXIF orientation number.
  std::string MakeJpeg(const std::string& name, unsigned int width, unsigned int height,
                       const std::string& orient = "")
  {
    const std::string path = m_folder.Path(name);
    std::vector<std::string> args = {Convert,
                                     "-size",
                                     std::to_string(width) + "x" + std::to_string(height),
                                     "gradient:red-blue",
                                     "(",
                                     "+clone",
                                     "-rotate",
                                     "90",
                                     ")",
                                     "-compose",
                                     "multiply",
                                     "-composite"};
    // A dark corner marks where the top left was.
    args.insert(args.end(),
                {"-fill", "black", "-draw",
                 "rectangle 0,0 " + std::to_string(width / 4) + "," + std::to_string(height / 4)});
    args.push_back(path);
    EXPECT_EQ(0, testsupport::RunTool(args)) << name;
    // ImageMagick writes an orientation only into an EXIF block the picture
    // already has; a generated one has none.
    if (!orient.empty())
    {
      EXPECT_EQ(0, testsupport::RunTool({"exiftool", "-q", "-n", "-Orientation=" + orient,
                                         "-overwrite_original", path}))
          << name;
    }
    return path;
  }

  static std::string Identify(const std::string& path)
  {
    std::string output;
    testsupport::RunToolForOutput({"identify", "-format", "%w %h %[channels]", path}, output);
    return output;
  }

  static std::unique_ptr<CBaseTexture> Load(const std::string& path)
  {
    return std::unique_ptr<CBaseTexture>(CBaseTexture::LoadFromFile(path));
  }

  testsupport::CTempFolder m_folder{"pemtar-picture"};
};

TEST(PictureScalingTest, NamesAndFlags)
{
  EXPECT_EQ(10, CPictureScaling::FromName("Lanczos"));
  EXPECT_EQ(1, CPictureScaling::FromName("FAST_BILINEAR"));
  EXPECT_EQ(0, CPictureScaling::FromName("cubic"));
  EXPECT_EQ(512, CPictureScaling::ToSwscaleFlags(10));
  EXPECT_EQ(4, CPictureScaling::ToSwscaleFlags(0));
  EXPECT_EQ(4, CPictureScaling::ToSwscaleFlags(42));
}

TEST(PictureFitTest, KeepsTheAspectWithinTheBox)
{
  struct Case
  {
    unsigned int w, h, boxW, boxH, fitW, fitH;
  };
  const Case cases[] = {{1920, 1080, 320, 320, 320, 180},
                        {1080, 1920, 320, 320, 180, 320},
                        {4000, 3000, 1280, 720, 960, 720}};
  for (const Case& c : cases)
  {
    unsigned int w = c.boxW;
    unsigned int h = c.boxH;
    CPicture::FitSize(c.w, c.h, w, h);
    EXPECT_EQ(c.fitW, w) << c.w << "x" << c.h;
    EXPECT_EQ(c.fitH, h) << c.w << "x" << c.h;
  }
}

TEST(PictureOrientationTest, TurnsAndMirrorsAndRefusesUnknownCodes)
{
  // 3 x 2 pixels numbered row by row; each pixel's first byte is its number.
  const auto surface = [] {
    std::vector<uint8_t> pixels(3 * 2 * 4, 0);
    for (int i = 0; i < 6; ++i)
      pixels[i * 4] = static_cast<uint8_t>(i);
    return pixels;
  };
  struct Case
  {
    int code;
    unsigned int width, height;
    std::vector<int> order;
  };
  const Case cases[] = {
      {1, 3, 2, {2, 1, 0, 5, 4, 3}}, {2, 3, 2, {5, 4, 3, 2, 1, 0}}, {3, 3, 2, {3, 4, 5, 0, 1, 2}},
      {4, 2, 3, {0, 3, 1, 4, 2, 5}}, {5, 2, 3, {3, 0, 4, 1, 5, 2}}, {6, 2, 3, {5, 2, 4, 1, 3, 0}},
      {7, 2, 3, {2, 5, 1, 4, 0, 3}},
  };
  for (const Case& c : cases)
  {
    std::vector<uint8_t> pixels = surface();
    unsigned int width = 3;
    unsigned int height = 2;
    ASSERT_TRUE(CPicture::ApplyOrientation(pixels, width, height, c.code)) << c.code;
    EXPECT_EQ(c.width, width) << c.code;
    EXPECT_EQ(c.height, height) << c.code;
    std::vector<int> order;
    for (size_t i = 0; i < 6; ++i)
      order.push_back(pixels[i * 4]);
    EXPECT_EQ(c.order, order) << c.code;
  }

  testsupport::CLogCapture log;
  for (const int code : {0, 8})
  {
    std::vector<uint8_t> pixels = surface();
    unsigned int width = 3;
    unsigned int height = 2;
    EXPECT_FALSE(CPicture::ApplyOrientation(pixels, width, height, code));
    EXPECT_TRUE(log.Has("Unknown orientation " + std::to_string(code)));
    EXPECT_EQ(surface(), pixels);
  }
}

TEST_F(PictureTest, CachedCopiesKeepToTheSizeLimits)
{
  struct Case
  {
    unsigned int width, height;
    std::string orient; // EXIF orientation
    std::string written;
    unsigned int reportedW, reportedH;
  };
  const Case cases[] = {
      {4000, 3000, "", "960 720 srgb", 960, 720},  {3840, 2160, "", "1920 1080 srgb", 1920, 1080},
      {1600, 1200, "6", "720 960 srgb", 720, 960}, {1920, 1080, "6", "1080 1920 srgb", 1080, 1920},
      {600, 400, "", "600 400 srgb", 600, 400},
  };
  for (const Case& c : cases)
  {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + c.orient;
    const std::string source = MakeJpeg(name + ".jpg", c.width, c.height, c.orient);
    const auto texture = Load(source);
    ASSERT_NE(nullptr, texture) << name;
    unsigned int width = 0;
    unsigned int height = 0;
    const std::string cached = m_folder.Path(name + "-cached.jpg");
    ASSERT_TRUE(CPicture::CacheTexture(texture->GetPixels(), texture->GetWidth(),
                                       texture->GetHeight(), texture->GetPitch(),
                                       texture->GetOrientation(), width, height, cached, 0))
        << name;
    EXPECT_EQ(c.reportedW, width) << name;
    EXPECT_EQ(c.reportedH, height) << name;
    EXPECT_EQ(c.written, Identify(cached)) << name;
  }

  // The turned copy matches ImageMagick's own turn of the source.
  const std::string expected = m_folder.Path("expected.png");
  ASSERT_EQ(0, testsupport::RunTool({Convert, m_folder.Path("1600x12006.jpg"), "-auto-orient",
                                     "-resize", "720x960!", expected}));
  std::string mean;
  ASSERT_EQ(
      0, testsupport::RunToolForOutput({Convert, expected, m_folder.Path("1600x12006-cached.jpg"),
                                        "-compose", "difference", "-composite", "-colorspace",
                                        "gray", "-format", "%[fx:mean*255]", "info:"},
                                       mean));
  EXPECT_LT(std::atof(mean.c_str()), 8.0) << mean;
}

TEST_F(PictureTest, ResizeAsksForTheSideGivenOrTheWholePicture)
{
  const auto texture = Load(MakeJpeg("wide.jpg", 400, 200));
  ASSERT_NE(nullptr, texture);
  struct Case
  {
    unsigned int wantW, wantH, gotW, gotH;
    std::string identified;
  };
  const Case cases[] = {{0, 100, 200, 100, "200 100 srgb"}, {800, 100, 400, 200, "400 200 srgb"}};
  for (const Case& c : cases)
  {
    unsigned int width = c.wantW;
    unsigned int height = c.wantH;
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(CPicture::ResizeTexture("out.jpg", texture->GetPixels(), texture->GetWidth(),
                                        texture->GetHeight(), texture->GetPitch(), width, height,
                                        encoded, 0));
    EXPECT_EQ(c.gotW, width);
    EXPECT_EQ(c.gotH, height);
    const std::string out = m_folder.Path("resized.jpg");
    testsupport::WriteFile(out, std::string(encoded.begin(), encoded.end()));
    EXPECT_EQ(c.identified, Identify(out));
  }
  unsigned int width = 10;
  unsigned int height = 10;
  std::vector<uint8_t> encoded;
  EXPECT_FALSE(CPicture::ResizeTexture("", texture->GetPixels(), 400, 200, texture->GetPitch(),
                                       width, height, encoded, 0));
}

TEST_F(PictureTest, GridThumbPlacesEachPictureCentredInItsTile)
{
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i)
    files.push_back(MakeJpeg("grid" + std::to_string(i) + ".jpg", 300, 200));

  struct Case
  {
    size_t count;
    unsigned int tileW, tileH;
    std::vector<bool> filled; // per tile, row by row
  };
  const Case cases[] = {{4, 180, 180, {true, true, true, true}},
                        {3, 180, 180, {true, true, true, false}},
                        {5, 120, 180, {true, true, true, true, true, false}}};
  for (const Case& c : cases)
  {
    const std::string out = m_folder.Path("grid" + std::to_string(c.count) + ".png");
    ASSERT_TRUE(CPicture::CreateGridThumb(
        std::vector<std::string>(files.begin(), files.begin() + c.count), out));
    EXPECT_EQ("360 360 srgba", Identify(out)) << c.count;
    const auto grid = Load(out);
    ASSERT_NE(nullptr, grid);
    const unsigned int across = 360 / c.tileW;
    for (size_t tile = 0; tile < c.filled.size(); ++tile)
    {
      // A 3:2 picture fills its tile's width and sits in the middle of its height.
      const unsigned int left = static_cast<unsigned int>(tile % across) * c.tileW;
      const unsigned int top = static_cast<unsigned int>(tile / across) * c.tileH;
      const auto alpha = [&](unsigned int x, unsigned int y) {
        return grid->GetPixels()[size_t{y} * grid->GetPitch() + x * 4 + 3];
      };
      EXPECT_EQ(c.filled[tile] ? 255 : 0, alpha(left + c.tileW / 2, top + c.tileH / 2))
          << c.count << " tile " << tile;
      EXPECT_EQ(0, alpha(left + c.tileW / 2, top + 1)) << c.count << " tile " << tile;
    }
  }
  EXPECT_FALSE(CPicture::CreateGridThumb({}, m_folder.Path("none.png")));
  EXPECT_FALSE(CPicture::CreateGridThumb({m_folder.Path("missing.jpg")}, m_folder.Path("x.png")));
}

TEST_F(PictureTest, AWorkerMakesAGridThumbWhileTheRenderThreadIsIdle)
{
  // The folder thumbs of a listing are made by a loader thread while the
  // window's thread sleeps, or waits for that loader to stop.
  CRenderSystemDX renderSystem;
  testsupport::CScopedD3DRenderSystem wired(renderSystem);
  renderSystem.SetBackBufferSize(64, 64);
  renderSystem.SetWindowedDX(true);
  ASSERT_TRUE(renderSystem.InitRenderSystem());
  ASSERT_TRUE(renderSystem.BeginRender());

  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i)
    files.push_back(MakeJpeg("idle" + std::to_string(i) + ".jpg", 60, 40));
  const std::string out = m_folder.Path("idle.png");
  auto made = std::async(std::launch::async, [&] { return CPicture::CreateGridThumb(files, out); });
  const bool finished = made.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(finished) << "the worker waited for the render thread";
  while (made.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    renderSystem.ProcessRenderThreadCalls();
  EXPECT_TRUE(made.get());
  EXPECT_EQ("360 360 srgba", Identify(out));
  renderSystem.DestroyRenderSystem();
}

TEST_F(PictureTest, SurfacesBeyondTheBoundAreRefusedUntouched)
{
  EXPECT_TRUE(CPicture::IsAllowedSize(16384, 16384));
  EXPECT_FALSE(CPicture::IsAllowedSize(16385, 16384));
  EXPECT_FALSE(CPicture::IsAllowedSize(0xFFFFFFFF, 0xFFFFFFFF));
  EXPECT_FALSE(CPicture::IsAllowedSize(0, 10));

  // A size that lies about a tiny buffer is refused before anything reads it.
  std::vector<uint8_t> pixels(16, 0);
  unsigned int width = 0;
  unsigned int height = 0;
  const std::string out = m_folder.Path("huge.jpg");
  EXPECT_FALSE(
      CPicture::CacheTexture(pixels.data(), 70000, 70000, 280000, 0, width, height, out, 0));
  std::vector<uint8_t> encoded;
  EXPECT_FALSE(CPicture::ResizeTexture(out, pixels.data(), 0x10000, 0x10000, 0x40000, width, height,
                                       encoded, 0));
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(PictureTest, WriterJobWritesItsSurfaceAndRefusesAnUnwritablePath)
{
  std::vector<uint8_t> pixels(8 * 4 * 4, 0x80);
  CThumbnailWriter writer(pixels, 8, 4, 32, m_folder.Path("shot.png"));
  EXPECT_TRUE(writer.DoWork());
  EXPECT_EQ("8 4 srgba", Identify(m_folder.Path("shot.png")));

  testsupport::CLogCapture log;
  CThumbnailWriter lost(pixels, 8, 4, 32, m_folder.Path("no/such/folder/shot.png"));
  EXPECT_FALSE(lost.DoWork());
  EXPECT_TRUE(log.Has("CThumbnailWriter::DoWork unable to write"));
}

} // namespace
