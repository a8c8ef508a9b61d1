/*
 * Checks how a GUI texture is placed in its box, cut into pieces, coloured, loaded and animated.
 * The layout tests put a recorder in place of the drawing slots and hand it frames without files;
 * the allocation tests write pictures to a temporary media folder and script the large-image
 * service; the render tests add a real render system and read pixels back. A texture is processed
 * before it is rendered, because Process loads the frames and brings the layout up to date. The
 * graphic context and the texture manager are shared singletons, so the tests reset what they
 * change.
 */
#include "rendering/gui/GUITexture.h"
#include "rendering/gui/GUITextureServices.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/GraphicContext.h"
#include "gui/GuiWiring.h"
#include "gui/lib/Resolution.h"
#include "gui/lib/TransformMatrix.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/TextureDX.h"
#include "rendering/gui/GUITextureD3D.h"
#include "rendering/gui/TextureManager.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TextureTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace texturetest;

namespace
{

// Keeps what the base class hands to the drawing slots; frames can be given
// without files (their texture pointers stay null: nothing here reads them).
class CRecordingTexture : public CGUITextureBase
{
public:
  using CGUITextureBase::CGUITextureBase;
  using CGUITextureBase::ComputeLayout;

  // The corners are copied, since Draw receives bare pointers. They run top left, top right,
  // bottom right, bottom left for a picture drawn without a transform.
  struct Quad
  {
    float x[4], y[4], z[4];
    CRect texture, diffuse;
    int orientation;
  };

  // Stands in for a loaded picture. The number of delays sets the number of frames. The picture
  // size and the texture size are separate because a texture may be larger than its picture: 32
  // pixels in a 64-wide texture end at coordinate 0.5. Marking the layout invalid makes the next
  // pass compute it from these values.
  void SetFrames(float width, float height, int textureWidth, int textureHeight,
                 int orientation = 0, std::vector<int> delays = {100}, int loops = 0)
  {
    m_texture.Reset();
    m_texture.m_textures.assign(delays.size(), nullptr);
    m_texture.m_delays = delays;
    m_texture.m_width = static_cast<int>(width);
    m_texture.m_height = static_cast<int>(height);
    m_texture.m_texWidth = textureWidth;
    m_texture.m_texHeight = textureHeight;
    m_texture.m_orientation = orientation;
    m_texture.m_loops = loops;
    m_frameWidth = width;
    m_frameHeight = height;
    m_invalid = true;
  }

  // One frame of a control: process, then render.
  void Show()
  {
    Process(0);
    Render();
  }

  // Gives the mask one frame with its own picture and texture size, so mask coordinates can be
  // told apart from image coordinates.
  void SetDiffuseFrames(int width, int height, int textureWidth, int textureHeight)
  {
    m_diffuse.Reset();
    m_diffuse.m_textures.assign(1, nullptr);
    m_diffuse.m_delays = {100};
    m_diffuse.m_width = width;
    m_diffuse.m_height = height;
    m_diffuse.m_texWidth = textureWidth;
    m_diffuse.m_texHeight = textureHeight;
    m_invalid = true;
  }

  // Where quad i landed: its first and third corners.
  CRect Screen(size_t i) const
  {
    // Two opposite corners describe the quad fully only while its edges stay parallel to the
    // screen.
    return CRect(quads[i].x[0], quads[i].y[0], quads[i].x[2], quads[i].y[2]);
  }

  std::vector<Quad> quads;
  // One colour for each Begin, so its size also tells how many times drawing was started.
  std::vector<uint32_t> begins;
  int ends = 0;
  int allocations = 0;
  int frees = 0;

protected:
  void OnAllocate() override { ++allocations; }
  void OnFree() override { ++frees; }
  void Begin(uint32_t color) override { begins.push_back(color); }
  void Draw(float* x, float* y, float* z, const CRect& texture, const CRect& diffuse,
            int orientation) override
  {
    Quad quad{};
    for (int i = 0; i < 4; ++i)
    {
      quad.x[i] = x[i];
      quad.y[i] = y[i];
      quad.z[i] = z[i];
    }
    quad.texture = texture;
    quad.diffuse = diffuse;
    quad.orientation = orientation;
    quads.push_back(quad);
  }
  void End() override { ++ends; }
};

// With no file name, the frames come from SetFrames instead of from loading.
CTextureInfo Info(const std::string& file = "", CRect border = CRect(), int orientation = 0)
{
  CTextureInfo info;
  info.filename = file;
  info.border = border;
  info.orientation = orientation;
  return info;
}

// An alignment of 0 centres the picture in its box.
CTextureAspect Aspect(int ratio, uint32_t align = 0, bool scaleDiffuse = true)
{
  CTextureAspect aspect;
  aspect.ratio = ratio;
  aspect.align = align;
  aspect.scaleDiffuse = scaleDiffuse;
  return aspect;
}

// The tolerance absorbs float error, such as in the repeating fraction of the "scale" case.
void ExpectRect(const CRect& want, const CRect& got, const std::string& what)
{
  EXPECT_NEAR(got.x1, want.x1, 0.01) << what;
  EXPECT_NEAR(got.y1, want.y1, 0.01) << what;
  EXPECT_NEAR(got.x2, want.x2, 0.01) << what;
  EXPECT_NEAR(got.y2, want.y2, 0.01) << what;
}

// The graphic context as a plain screen: no scaling, no transform, square pixels.
void ResetGraphicContext()
{
  CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
}

// The box is 400 x 400 at (10, 20). Keeping 1920 x 1080 inside gives 400 x 225, centred from 20 +
// 175 / 2 = 107.5 to 332.5. Scaling fills the height instead: the width becomes 711.1 and sticks
// out by 155.6 on both sides, hence -145.556. With the axes swapped the picture counts as 1080 x
// 1920, so it is 225 wide and 400 high.
TEST(GUITextureLayoutTest, AspectModesPlaceTheFrameInTheBox)
{
  ResetGraphicContext();
  using A = CTextureAspect;
  const struct
  {
    const char* what;
    CTextureAspect aspect;
    float frameWidth, frameHeight;
    // The description's orientation and the stored one are combined before the aspect is worked
    // out, so either can swap width and height.
    int descriptionOrientation, textureOrientation;
    CRect want;
  } cases[] = {
      {"stretch", Aspect(A::AspectStretch), 1920, 1080, 0, 0, {10, 20, 410, 420}},
      {"keep", Aspect(A::AspectKeep), 1920, 1080, 0, 0, {10, 107.5f, 410, 332.5f}},
      {"scale", Aspect(A::AspectScale), 1920, 1080, 0, 0, {-145.556f, 20, 565.556f, 420}},
      {"centre", Aspect(A::AspectCentre), 100, 50, 0, 0, {160, 195, 260, 245}},
      {"keep left bottom",
       Aspect(A::AspectKeep, A::AlignLeft | A::AlignBottom),
       1920,
       1080,
       0,
       0,
       {10, 195, 410, 420}},
      {"keep right top, tall",
       Aspect(A::AspectKeep, A::AlignRight | A::AlignTop),
       100,
       200,
       0,
       0,
       {210, 20, 410, 420}},
      {"keep, axes swapped", Aspect(A::AspectKeep), 1920, 1080, 4, 0, {97.5f, 20, 322.5f, 420}},
      // flipx over a picture stored with orientation 5 combines to 4.
      {"keep, combined swap", Aspect(A::AspectKeep), 1920, 1080, 1, 5, {97.5f, 20, 322.5f, 420}},
  };
  for (const auto& c : cases)
  {
    CRecordingTexture texture(10, 20, 400, 400, Info("", CRect(), c.descriptionOrientation));
    texture.SetAspectRatio(c.aspect);
    texture.SetFrames(c.frameWidth, c.frameHeight, 2048, 2048, c.textureOrientation);
    ASSERT_TRUE(texture.ComputeLayout()) << c.what;
    ExpectRect(c.want, texture.GetRenderRect(), c.what);
  }

  // A box without a size takes the frame's.
  CRecordingTexture sized(5, 6, 0, 0, Info());
  sized.SetFrames(64, 32, 64, 32);
  // The box starts at (5, 6), so 64 x 32 ends at (69, 38).
  ASSERT_TRUE(sized.ComputeLayout());
  EXPECT_EQ(sized.GetWidth(), 64.0f);
  ExpectRect({5, 6, 69, 38}, sized.GetRenderRect(), "sized by the frame");

  CRecordingTexture empty(0, 0, 10, 10, Info());
  EXPECT_FALSE(empty.ComputeLayout()) << "no frames: nothing to lay out";
}

// Combining is neither addition nor a bitwise XOR: 4 over 1 gives 7, where XOR would give 5. Turns
// add up as expected: two left turns (7 and 7) make a half turn (2), and a right and a left turn
// (5 and 7) cancel out.
TEST(GUITextureLayoutTest, OrientationsCombineByTheTable)
{
  const struct
  {
    int description, texture, combined;
  } cases[] = {{0, 6, 6}, {1, 5, 4}, {4, 1, 7}, {7, 7, 2},
               {5, 7, 0}, {6, 3, 7}, {2, 2, 0}, {3, 4, 7}};
  for (const auto& c : cases)
    EXPECT_EQ(CGUITextureBase::CombineOrientation(c.description, c.texture), c.combined)
        << c.description << " over " << c.texture;
}

TEST(GUITextureLayoutTest, BordersCutTheBoxIntoPieces)
{
  ResetGraphicContext();
  // Frame 32 x 32 in a 64 x 32 texture, border 8 on each side, box 100 x 50.
  CRecordingTexture framed(0, 0, 100, 50, Info("", CRect(8, 8, 8, 8)));
  // The picture fills half of the texture's width, so the horizontal coordinates stop at 0.5 while
  // the vertical ones reach 1.
  framed.SetFrames(32, 32, 64, 32);
  framed.Show();
  ASSERT_EQ(framed.quads.size(), 9u);
  // Pieces come column by column, each from top to bottom. The borders keep their 8 pixels, so the
  // middle runs from 8 to 92 across and from 8 to 42 down.
  const CRect screens[9] = {{0, 0, 8, 8},    {0, 8, 8, 42},    {0, 42, 8, 50},
                            {8, 0, 92, 8},   {8, 8, 92, 42},   {8, 42, 92, 50},
                            {92, 0, 100, 8}, {92, 8, 100, 42}, {92, 42, 100, 50}};
  const float u[4] = {0, 8 / 64.0f, 24 / 64.0f, 32 / 64.0f};
  const float v[4] = {0, 8 / 32.0f, 24 / 32.0f, 1};
  // Column and row of piece i, which are i / 3 and i % 3, pick the two cuts in u and v that bound
  // it.
  const int columns[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  const int rows[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
  for (int i = 0; i < 9; ++i)
  {
    const auto& quad = framed.quads[i];
    const std::string what = "piece " + std::to_string(i);
    ExpectRect(screens[i], framed.Screen(i), what);
    ExpectRect({u[columns[i]], v[rows[i]], u[columns[i] + 1], v[rows[i] + 1]}, quad.texture, what);
  }
  EXPECT_EQ(framed.begins.size(), 1u) << "one Begin for all pieces";
  EXPECT_EQ(framed.ends, 1);

  // Borders are given as left, top, right, bottom. With none at the sides the outer columns are
  // empty and skipped, leaving three pieces.
  CRecordingTexture bars(0, 0, 100, 50, Info("", CRect(0, 10, 0, 10)));
  bars.SetFrames(32, 32, 64, 32);
  bars.Show();
  ASSERT_EQ(bars.quads.size(), 3u);
  ExpectRect({0, 0, 100, 10}, bars.Screen(0), "top");
  ExpectRect({0, 10, 100, 40}, bars.Screen(1), "centre");
  ExpectRect({0, 40, 100, 50}, bars.Screen(2), "bottom");

  // The box never gets smaller than its borders.
  CRecordingTexture narrow(0, 0, 100, 100, Info("", CRect(10, 3, 10, 4)));
  EXPECT_TRUE(narrow.SetWidth(5));
  // The side borders add up to 10 + 10, so 5 is raised to 20; the height likewise stops at 3 + 4.
  EXPECT_EQ(narrow.GetWidth(), 20.0f);
  EXPECT_TRUE(narrow.SetHeight(1));
  EXPECT_EQ(narrow.GetHeight(), 7.0f);
  // The height is already 7, so there is no change to report.
  EXPECT_FALSE(narrow.SetHeight(7));
}

// A mask that scales is stretched over the image and shows in full, up to 100 / 128 = 0.78125. One
// that stays with the box shows just the part behind the image: rows 25 to 75 give 25 / 128 =
// 0.1953125 to 75 / 128 = 0.5859375.
TEST(GUITextureLayoutTest, DiffuseMasksScaleWithTheImageOrStayWithTheBox)
{
  ResetGraphicContext();
  // A 200 x 100 frame kept in a 100 x 100 box lands on rows 25 to 75; the
  // mask is 100 x 100 in a 128 x 128 texture.
  const struct
  {
    bool scaleDiffuse;
    CRect want;
  } cases[] = {
      {true, {0, 0, 0.78125f, 0.78125f}},
      {false, {0, 0.1953125f, 0.78125f, 0.5859375f}}, // the box's middle band of the mask
  };
  for (const auto& c : cases)
  {
    CRecordingTexture texture(0, 0, 100, 100, Info());
    texture.SetAspectRatio(Aspect(CTextureAspect::AspectKeep, 0, c.scaleDiffuse));
    texture.SetFrames(200, 100, 256, 128);
    texture.SetDiffuseFrames(100, 100, 128, 128);
    texture.Show();
    ASSERT_EQ(texture.quads.size(), 1u);
    ExpectRect({0, 25, 100, 75}, texture.Screen(0), "image");
    ExpectRect(c.want, texture.quads[0].diffuse, c.scaleDiffuse ? "scaled mask" : "fixed mask");
  }
}

TEST(GUITextureLayoutTest, CornersRoundToWholePixelsAndNeverCollapse)
{
  ResetGraphicContext();
  // Halves go upward: 2.5 -> 3, -0.5 -> 0; a height of 0.1 at 10.2 keeps one pixel.
  CRecordingTexture thin(2.5f, 10.2f, 2.74f, 0.1f, Info());
  thin.SetFrames(4, 4, 16, 4);
  thin.Show();
  ASSERT_EQ(thin.quads.size(), 1u);
  const auto& quad = thin.quads[0];
  EXPECT_EQ(quad.x[0], 3.0f);
  EXPECT_EQ(quad.x[1], 5.0f);
  EXPECT_EQ(quad.y[0], 10.0f);
  EXPECT_EQ(quad.y[1], 10.0f);
  EXPECT_EQ(quad.y[2], 11.0f);
  EXPECT_EQ(quad.y[3], 11.0f);

  CRecordingTexture negative(-0.5f, -1.5f, 10, 10, Info());
  negative.SetFrames(4, 4, 16, 4);
  negative.Show();
  ASSERT_EQ(negative.quads.size(), 1u);
  EXPECT_EQ(negative.quads[0].x[0], 0.0f);
  // -1.5 also goes upward, to -1.
  EXPECT_EQ(negative.quads[0].y[0], -1.0f);

  // Corners go through the final transform.
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.AddTransform(TransformMatrix::CreateTranslation(100, 200));
  CRecordingTexture moved(1, 2, 10, 10, Info());
  moved.SetFrames(4, 4, 16, 4);
  moved.Show();
  // Taken off before the assertion, which leaves the test when it fails and would otherwise leave
  // the shift in the shared context.
  context.RemoveTransform();
  ASSERT_EQ(moved.quads.size(), 1u);
  EXPECT_EQ(moved.quads[0].x[0], 101.0f);
  // The bottom edge is 2 + 10 in the control and 200 lower on the screen.
  EXPECT_EQ(moved.quads[0].y[2], 212.0f);
}

// A description colour other than 0 replaces the diffuse colour. The opacities then multiply: 0x80
// at alpha 0x80 is about half of a half, 0x40, and a fade of 0.5 halves that to 0x20. Alpha 0x01
// leaves about half a step, which counts as nothing.
TEST(GUITextureLayoutTest, ColourTakesTheAlphaAndTheTransformFade)
{
  ResetGraphicContext();
  CGraphicContext& context = CGraphicContext::GetInstance();
  const struct
  {
    uint32_t description, diffuse;
    unsigned char alpha;
    float fade;
    uint32_t want;
  } cases[] = {
      {0, 0xFFFFFFFF, 0xFF, 1.0f, 0xFFFFFFFF},
      {0, 0x80FF0000, 0xFF, 1.0f, 0x80FF0000},
      {0xFF00FF00, 0x80FF0000, 0xFF, 1.0f, 0xFF00FF00},
      {0, 0x80FF0000, 0x80, 1.0f, 0x40FF0000},
      {0, 0x80FF0000, 0x80, 0.5f, 0x20FF0000},
      // No opacity left: nothing is drawn, nor its texture made ready.
      {0, 0x80FF0000, 0xFF, 0.0f, 0},
      {0, 0x00FF0000, 0xFF, 1.0f, 0},
      {0, 0x80FF0000, 0x01, 1.0f, 0},
  };
  for (const auto& c : cases)
  {
    CTextureInfo info = Info();
    info.diffuseColor = c.description;
    CRecordingTexture texture(0, 0, 10, 10, info);
    texture.SetFrames(4, 4, 16, 4);
    texture.SetDiffuseColor(c.diffuse);
    texture.SetAlpha(c.alpha);
    TransformMatrix fade;
    fade.SetFader(c.fade);
    // The fade reaches the texture through the context's transform, so it must be in place while
    // the texture is processed and rendered.
    context.AddTransform(fade);
    texture.Show();
    context.RemoveTransform();
    if (c.want == 0)
    {
      EXPECT_TRUE(texture.begins.empty() && texture.quads.empty() && texture.ends == 0)
          << std::hex << c.diffuse << " alpha " << int(c.alpha) << " fade " << c.fade;
      // A fully transparent case has no Begin whose colour could be checked.
      continue;
    }
    ASSERT_EQ(texture.begins.size(), 1u);
    EXPECT_EQ(texture.begins[0], c.want) << std::hex << c.diffuse << " alpha " << int(c.alpha);
  }
}

// At full height the picture is 200 wide and would cover x 50 to 250. The box cuts it to 100 to
// 200, leaving picture columns 50 to 150, which are divided by the texture width of 256.
TEST(GUITextureLayoutTest, ScaledImagesAreClippedToTheBox)
{
  ResetGraphicContext();
  CRecordingTexture texture(100, 0, 100, 100, Info());
  texture.SetAspectRatio(Aspect(CTextureAspect::AspectScale));
  texture.SetFrames(200, 100, 256, 128);
  texture.Show();
  ASSERT_EQ(texture.quads.size(), 1u);
  const auto& quad = texture.quads[0];
  EXPECT_EQ(quad.x[0], 100.0f);
  EXPECT_EQ(quad.x[2], 200.0f);
  // The middle half of the picture's width shows.
  EXPECT_NEAR(quad.texture.x1, 50 / 256.0f, 1e-4);
  EXPECT_NEAR(quad.texture.x2, 150 / 256.0f, 1e-4);
  const CGraphicContext& context = CGraphicContext::GetInstance();
  const CRect screen(0, 0, static_cast<float>(context.GetWidth()),
                     static_cast<float>(context.GetHeight()));
  // Clipping goes through the shared context, so a region left behind would cut whatever is drawn
  // next.
  EXPECT_EQ(context.GetClipRegion(), screen) << "the clip region is given back";
}

TEST(GUITextureLayoutTest, AnimationsFollowTheirDelaysAndLoopCount)
{
  CRecordingTexture texture(0, 0, 10, 10, Info());
  texture.SetFrames(4, 4, 16, 4, 0, {100, 200, 300}, 2);
  // SetFrames marks the layout as out of date, and the first step expects Process to report no
  // change, so it is computed beforehand.
  texture.ComputeLayout();
  // The first call starts the clock at 1000. Frames then change after 100, 200 and 300: at 1100,
  // 1300 and 1600, where the second round begins. That round would end at 2200, but with two loops
  // used up the last frame stays.
  const struct
  {
    unsigned int time;
    int frame;
    bool changed;
  } steps[] = {
      {1000, 0, false}, {1099, 0, false}, {1100, 1, true}, {1299, 1, false}, {1300, 2, true},
      {1600, 0, true},  {1700, 1, true},  {1900, 2, true}, {2200, 2, false}, {9000, 2, false},
  };
  for (const auto& step : steps)
  {
    EXPECT_EQ(texture.Process(step.time), step.changed) << step.time;
    EXPECT_EQ(texture.GetCurrentFrame(), step.frame) << step.time;
  }
  // The loop counter rises on each return to frame 0, which happens once in two rounds.
  EXPECT_EQ(texture.GetCurrentLoop(), 1);

  // Loop count 0 plays forever.
  CRecordingTexture forever(0, 0, 10, 10, Info());
  forever.SetFrames(4, 4, 16, 4, 0, {10, 10}, 0);
  forever.ComputeLayout();
  unsigned int time = 100;
  // Seven calls, 10 apart: the first starts the clock, the other six each move on one frame, and
  // two frames make a loop, hence 3.
  for (int i = 0; i < 7; ++i, time += 10)
    forever.Process(time);
  EXPECT_EQ(forever.GetCurrentLoop(), 3);
}

std::string g_folder;

// Requests of the large-texture manager and its scripted answers.
struct LargeManager
{
  struct Request
  {
    std::string path;
    bool first;
    bool useCache;
  };
  std::vector<Request> requests;
  // Path and the "immediately" flag of each picture given back, in order.
  std::vector<std::pair<std::string, bool>> drops;
  // True with no frames means the picture is still loading; false means it failed.
  bool answer = true;
  CTextureArray frames;
};
// The service functions capture nothing and reach the current test's manager through this pointer,
// which is set from SetUp to TearDown.
LargeManager* g_large = nullptr;

class GUITextureAllocationTest : public ::testing::Test
{
protected:
  // Wires the file system and the GUI once for each suite built on this fixture.
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireGui();
  }

  void SetUp() override
  {
    ResetGraphicContext();
    std::filesystem::create_directories(m_temp.Root() / "media");
    // Skin textures are looked up in the media folder below this path, so a bare name such as
    // "pic.png" finds what Media() points to.
    CGUITextureManager::GetInstance().SetTexturePath(m_temp.Folder());
    g_large = &m_large;
    m_services.Update([](GUITextureServices& services) {
      services.requestImage = [](const std::string& path, CTextureArray& frames, bool first,
                                 bool useCache) {
        g_large->requests.push_back({path, first, useCache});
        // On failure the caller's frames are left as they were.
        if (g_large->answer)
          frames = g_large->frames;
        return g_large->answer;
      };
      services.dropImage = [](const std::string& path, bool immediately) {
        g_large->drops.emplace_back(path, immediately);
      };
    });
  }

  void TearDown() override
  {
    // Textures go before the path is cleared and before the scripted frames are freed.
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
    m_large.frames.Free();
    g_large = nullptr;
  }

  // Full path for writing a file that the texture manager then finds by its name alone.
  std::string Media(const std::string& name) const { return m_temp.Folder() + "media/" + name; }

  // Members are destroyed in reverse order, so the folder outlasts the log capture, the scripted
  // manager and the service override declared after it.
  testsupport::CTempFolder m_temp{"pemtar-guitexture"};
  testsupport::CLogCapture m_log;
  LargeManager m_large;
  testsupport::CScopedServices<GUITextureServices> m_services;
};

TEST_F(GUITextureAllocationTest, SkinTexturesLoadOnceAndFailuresWaitForANewName)
{
  ASSERT_TRUE(WritePng(Media("pic.png"), 8, 4, std::vector<uint32_t>(32, 0xFFFFFFFF)));
  ASSERT_TRUE(WritePng(Media("mask.png"), 2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF)));
  CTextureInfo info = Info("pic.png");
  info.diffuse = "mask.png";
  CRecordingTexture texture(0, 0, 0, 0, info);
  // Loading counts as a change. The following call finds the texture loaded and reports none.
  EXPECT_TRUE(texture.Process(0));
  EXPECT_EQ(texture.GetAllocState(), CGUITextureBase::Loaded);
  EXPECT_EQ(texture.GetTextureWidth(), 8.0f);
  EXPECT_EQ(texture.GetWidth(), 8.0f) << "a box of 0 takes the frame width";
  EXPECT_EQ(texture.allocations, 1);
  EXPECT_FALSE(texture.Process(10));
  EXPECT_EQ(texture.allocations, 1);
  int size = 0;
  // Asks for the number of cached frames: 1 while the mask is in use, 0 once it is released.
  CGUITextureManager::GetInstance().HasTexture("mask.png", nullptr, nullptr, &size);
  EXPECT_EQ(size, 1);

  // Setting the same name again is no change and frees nothing; a different name gives back the
  // picture and its mask.
  EXPECT_FALSE(texture.SetFileName("pic.png"));
  EXPECT_TRUE(texture.SetFileName("missing.png"));
  EXPECT_EQ(texture.frees, 1);
  CGUITextureManager::GetInstance().HasTexture("mask.png", nullptr, nullptr, &size);
  EXPECT_EQ(size, 0) << "the diffuse texture went with it";
  texture.Process(20);
  EXPECT_EQ(texture.GetAllocState(), CGUITextureBase::LoadFailed);
  // The file exists from here on, yet the state stays at failed: a failure sticks to the name
  // until another one is set.
  ASSERT_TRUE(WritePng(Media("missing.png"), 8, 4, std::vector<uint32_t>(32, 0xFFFFFFFF)));
  texture.Process(30);
  EXPECT_EQ(texture.GetAllocState(), CGUITextureBase::LoadFailed) << "not retried";

  // Hidden and dynamically allocated: the frames go back.
  EXPECT_TRUE(texture.SetFileName("pic.png"));
  texture.Process(40);
  ASSERT_EQ(texture.GetAllocState(), CGUITextureBase::Loaded);
  // Both conditions matter: the frames are given up when the control is hidden and allocates
  // dynamically.
  texture.SetAllocateDynamically(true);
  texture.SetVisible(false);
  texture.Process(50);
  EXPECT_EQ(texture.GetAllocState(), CGUITextureBase::NotAllocated);
  EXPECT_FALSE(texture.ReadyToRender());

  // Animations always come from the texture manager.
  CTextureInfo large = Info("/pictures/photo.jpg");
  large.useLarge = true;
  CRecordingTexture animated(0, 0, 10, 10, large);
  // The capital extension shows that letter case does not matter in telling an animation.
  animated.SetFileName("/pictures/spin.GIF");
  EXPECT_FALSE(animated.GetInfo().useLarge);
}

TEST_F(GUITextureAllocationTest, LargePicturesComeFromTheLargeTextureManager)
{
  CTextureInfo info = Info("/pictures/photo.jpg");
  info.useLarge = true;
  CRecordingTexture texture(0, 0, 100, 100, info);

  // Still loading: asked again every frame, the first time as a first request.
  EXPECT_FALSE(texture.Process(0));
  // The state says where the picture comes from, not that it is there: it is LoadedLarge even
  // before any frame has arrived.
  EXPECT_EQ(texture.GetAllocState(), CGUITextureBase::LoadedLarge);
  EXPECT_FALSE(texture.Process(10));
  ASSERT_EQ(m_large.requests.size(), 2u);
  EXPECT_TRUE(m_large.requests[0].first);
  EXPECT_FALSE(m_large.requests[1].first);
  EXPECT_TRUE(m_large.requests[0].useCache);

  // From here the service answers with a 40 x 30 frame, so the third request brings the picture.
  m_large.frames.Set(new CDXTexture(40, 30, FMT_A8R8G8B8), 40, 30);
  EXPECT_TRUE(texture.Process(20));
  EXPECT_EQ(texture.GetTextureWidth(), 40.0f);
  EXPECT_TRUE(texture.ReadyToRender());
  texture.Process(30);
  EXPECT_EQ(m_large.requests.size(), 3u) << "not asked once the frames are there";

  texture.FreeResources(false);
  ASSERT_EQ(m_large.drops.size(), 1u);
  // A picture that loaded normally passes on the caller's flag, here false, and may linger in the
  // manager.
  EXPECT_EQ(m_large.drops[0], std::make_pair(std::string("/pictures/photo.jpg"), false));

  // A failed picture is dropped at once and not asked for again.
  m_large.answer = false;
  texture.Process(40);
  EXPECT_EQ(texture.GetAllocState(), CGUITextureBase::LargeLoadFailed);
  texture.Process(50);
  // The failed attempt was the fourth request; the pass at 50 adds none.
  EXPECT_EQ(m_large.requests.size(), 4u);
  texture.FreeResources(false);
  ASSERT_EQ(m_large.drops.size(), 2u);
  // The drop is immediate although FreeResources was called with false.
  EXPECT_TRUE(m_large.drops[1].second);
  EXPECT_FALSE(m_log.Has("Unable to release"));
}

// Opaque colours as alpha, red, green, blue, one byte each.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000, kGrey = 0xFF808080;

// Draws GUI textures on a headless 64 x 64 target and reads pixels back.
class GUITextureRenderTest : public GUITextureAllocationTest
{
protected:
  // The base fixture runs first because it resets the context and sets the texture path. Viewport
  // and camera are then matched to the 64 x 64 target, so one GUI unit covers one pixel and probe
  // positions can be read straight from the layout.
  void SetUp() override
  {
    GUITextureAllocationTest::SetUp();
    m_rs.SetBackBufferSize(64, 64);
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    m_rs.SetViewPort(CRect(0, 0, 64, 64));
    m_rs.SetCameraPosition(CPoint(32, 32), 64, 64);
    ASSERT_TRUE(m_rs.BeginRender());
  }

  // Cached textures hold device resources, so the manager is emptied while the render system still
  // exists. The base fixture then empties it once more, which finds nothing left.
  void TearDown() override
  {
    CGUITextureManager::GetInstance().Cleanup();
    m_rs.DestroyRenderSystem();
    GUITextureAllocationTest::TearDown();
  }

  // Clears, then draws the texture as it stands at the time.
  void Draw(CGUITextureBase& texture, unsigned int time = 0)
  {
    // Grey marks untouched pixels, so a probe can also show where the texture did not draw.
    m_rs.ClearBuffers(kGrey);
    texture.Process(time);
    texture.Render();
  }

  uint32_t Pixel(int x, int y)
  {
    const auto pixels = m_rs.ReadBackBuffer(x, y, 1, 1);
    // A failed read gives a value far from each colour probed here, so it shows up as a mismatch.
    return pixels.empty() ? 0xDEADBEEFu : pixels[0];
  }

  // Compares red, green and blue with a tolerance of 3 steps for rounding in the blend: 0x40
  // matches 0x43 but not 0x44. Alpha is left out.
  static bool Near(uint32_t want, uint32_t got)
  {
    for (int shift : {16, 8, 0})
      if (std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) > 3)
        return false;
    return true;
  }

  struct Probe
  {
    int x, y;
    uint32_t colour;
  };
  // Checks each point and goes on after a mismatch, so one run reports all wrong probes.
  void ExpectProbes(const std::vector<Probe>& probes, const std::string& what)
  {
    for (const Probe& probe : probes)
    {
      const uint32_t got = Pixel(probe.x, probe.y);
      EXPECT_TRUE(Near(probe.colour, got))
          << what << " at (" << probe.x << ", " << probe.y << "): want " << std::hex << probe.colour
          << " got " << got;
    }
  }

  CRenderSystemDX m_rs;

  // Declared after the render system it refers to, so it is destroyed first.
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
};

TEST_F(GUITextureRenderTest, EveryAspectModeDrawsWhereItsLayoutSays)
{
  // 32 x 16: left half red, right half blue.
  std::vector<uint32_t> halves;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      halves.push_back(x < 16 ? kRed : kBlue);
  ASSERT_TRUE(WritePng(Media("halves.png"), 32, 16, halves));

  using A = CTextureAspect;
  // The picture is twice as wide as it is high. Kept in 64 x 64 it fills rows 16 to 48, or 0 to 32
  // when aligned to the top. Scaled into the 32 x 32 box it would be 64 wide and is cut to columns
  // 16 to 48. Centred it keeps its own size, columns 16 to 48 and rows 24 to 40. The grey probes
  // lie just outside these areas.
  const struct
  {
    const char* what;
    CTextureAspect aspect;
    CRect box; // x, y, width, height
    std::vector<Probe> probes;
  } cases[] = {
      {"stretch", Aspect(A::AspectStretch), {0, 0, 64, 64}, {{8, 4, kRed}, {56, 60, kBlue}}},
      {"keep",
       Aspect(A::AspectKeep),
       {0, 0, 64, 64},
       {{32, 8, kGrey}, {8, 32, kRed}, {56, 32, kBlue}, {32, 56, kGrey}}},
      {"keep top",
       Aspect(A::AspectKeep, A::AlignTop),
       {0, 0, 64, 64},
       {{8, 8, kRed}, {8, 40, kGrey}}},
      {"scale",
       Aspect(A::AspectScale),
       {16, 16, 32, 32},
       {{8, 32, kGrey}, {20, 32, kRed}, {44, 32, kBlue}, {56, 32, kGrey}, {32, 8, kGrey}}},
      {"centre",
       Aspect(A::AspectCentre),
       {0, 0, 64, 64},
       {{8, 32, kGrey}, {20, 32, kRed}, {44, 32, kBlue}, {32, 20, kGrey}, {32, 44, kGrey}}},
  };
  for (const auto& c : cases)
  {
    CGUITextureD3D texture(c.box.x1, c.box.y1, c.box.x2, c.box.y2, Info("halves.png"));
    texture.SetAspectRatio(c.aspect);
    Draw(texture);
    ExpectProbes(c.probes, c.what);
    // Each case gives its texture back before the next one loads the same file.
    texture.FreeResources(true);
  }
}

TEST_F(GUITextureRenderTest, BordersKeepTheirWidthWhileTheCentreStretches)
{
  // 16 x 16: a 4-pixel green ring round a blue middle.
  std::vector<uint32_t> ring;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ring.push_back(x < 4 || x >= 12 || y < 4 || y >= 12 ? kGreen : kBlue);
  ASSERT_TRUE(WritePng(Media("ring.png"), 16, 16, ring));

  // With borders the ring stays 4 pixels wide, so (8, 8) already lies in the blue middle.
  CGUITextureD3D framed(0, 0, 64, 32, Info("ring.png", CRect(4, 4, 4, 4)));
  Draw(framed);
  ExpectProbes({{1, 1, kGreen},
                {32, 1, kGreen},
                {1, 16, kGreen},
                {62, 30, kGreen},
                {32, 16, kBlue},
                {8, 8, kBlue},
                {32, 40, kGrey}},
               "nine pieces");

  // Without borders the ring grows with the picture, four times across and twice down. It is then
  // 16 wide and 8 high, which puts the same point (8, 8) in the green.
  CGUITextureD3D plain(0, 0, 64, 32, Info("ring.png"));
  Draw(plain);
  ExpectProbes({{8, 8, kGreen}, {32, 16, kBlue}}, "one stretched piece");
}

TEST_F(GUITextureRenderTest, TheEightOrientationsMirrorAndTurnThePicture)
{
  // 4 x 4 in quadrants: red, green over blue, white.
  std::vector<uint32_t> quadrants;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      quadrants.push_back(y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite));
  ASSERT_TRUE(WritePng(Media("quadrants.png"), 4, 4, quadrants));

  // What shows top-left, top-right, bottom-left, bottom-right.
  const uint32_t shown[8][4] = {
      {kRed, kGreen, kBlue, kWhite}, // as stored
      {kGreen, kRed, kWhite, kBlue}, // mirrored left-right
      {kWhite, kBlue, kGreen, kRed}, // turned 180 degrees
      {kBlue, kWhite, kRed, kGreen}, // mirrored top-bottom
      {kRed, kBlue, kGreen, kWhite}, // transposed
      {kBlue, kRed, kWhite, kGreen}, // turned right
      {kWhite, kGreen, kBlue, kRed}, // transposed the other way
      {kGreen, kWhite, kRed, kBlue}, // turned left
  };
  for (int orientation = 0; orientation < 8; ++orientation)
  {
    CGUITextureD3D texture(0, 0, 32, 32, Info("quadrants.png", CRect(), orientation));
    Draw(texture);
    // The probes sit near the corners, well away from x or y 16, where filtering blends
    // neighbouring quadrants.
    ExpectProbes({{4, 4, shown[orientation][0]},
                  {28, 4, shown[orientation][1]},
                  {4, 28, shown[orientation][2]},
                  {28, 28, shown[orientation][3]}},
                 "orientation " + std::to_string(orientation));
    texture.FreeResources(true);
  }
}

// White times the mask shows the mask itself. With orientation 1 its white half moves from left to
// right, so the mask is mirrored along with the picture.
TEST_F(GUITextureRenderTest, DiffuseMasksMultiplyAndFollowTheDescriptionOrientation)
{
  ASSERT_TRUE(WritePng(Media("white.png"), 8, 8, std::vector<uint32_t>(64, kWhite)));
  std::vector<uint32_t> mask;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      mask.push_back(x < 4 ? kWhite : kBlack);
  ASSERT_TRUE(WritePng(Media("mask.png"), 8, 8, mask));

  const struct
  {
    int orientation;
    uint32_t left, right;
  } cases[] = {{0, kWhite, kBlack}, {1, kBlack, kWhite}};
  for (const auto& c : cases)
  {
    CTextureInfo info = Info("white.png", CRect(), c.orientation);
    info.diffuse = "mask.png";
    CGUITextureD3D texture(0, 0, 64, 64, info);
    Draw(texture);
    ExpectProbes({{8, 32, c.left}, {56, 32, c.right}},
                 "orientation " + std::to_string(c.orientation));
    texture.FreeResources(true);
  }

  // Tinted and faded over the background.
  CGUITextureD3D tinted(0, 0, 64, 64, Info("white.png"));
  tinted.SetDiffuseColor(0xFF00FF00);
  tinted.SetAlpha(0x80);
  Draw(tinted);
  // Half green over grey: green is about 0x80 + 0x40 = 0xC0, while red and blue keep half of 0x80,
  // which is 0x40.
  ExpectProbes({{32, 32, 0xFF40C040}}, "half-faded green over grey");
}

// Each texel covers 8 x 8 pixels, so the four changed ones fill 24 to 40 and filtering at (32, 32)
// mixes equal values. Grey halves the green tint to 0x80, which over grey stays 0x80, with red and
// blue at 0x40. Clear texels let the background through.
TEST_F(GUITextureRenderTest, OnlyAnAllWhitePictureDrawsAsItsTintAlone)
{
  // 8 x 8 white but for the case's texels (3..4, 3..4), tinted green at
  // half alpha over grey; the probe sits between them.
  const struct
  {
    const char* name;
    uint32_t texel;
    uint32_t probe;
    bool plain;
  } cases[] = {
      {"all white", kWhite, 0xFF40C040, true},
      {"grey texels", kGrey, 0xFF408040, false},
      {"clear texels", 0x00FFFFFF, kGrey, false},
  };
  for (const auto& c : cases)
  {
    std::vector<uint32_t> texels(64, kWhite);
    // Row times 8 plus column, for rows and columns 3 and 4.
    for (int at : {3 * 8 + 3, 3 * 8 + 4, 4 * 8 + 3, 4 * 8 + 4})
      texels[at] = c.texel;
    std::string file = std::string(c.name) + ".png";
    std::replace(file.begin(), file.end(), ' ', '-');
    ASSERT_TRUE(WritePng(Media(file), 8, 8, texels));
    CGUITextureD3D texture(0, 0, 64, 64, Info(file));
    texture.SetDiffuseColor(0xFF00FF00);
    texture.SetAlpha(0x80);
    Draw(texture);
    ExpectProbes({{32, 32, c.probe}}, c.name);
    // The shader method is still the one the draw selected. Default is expected just for the
    // all-white picture, whose texels would not alter the tint.
    EXPECT_EQ(m_rs.GetGUIShader()->GetMethod() == GuiShaderMethod::Default, c.plain) << c.name;
    texture.FreeResources(true);
  }
}

TEST_F(GUITextureRenderTest, AnimatedGifsShowEachFrameForItsDelay)
{
  // Three solid frames with delays of 100, 200 and 300, played twice.
  ASSERT_TRUE(
      WriteGif(Media("spin.gif"), 8, 8, {0xFF0000, 0x00FF00, 0x0000FF}, {100, 200, 300}, 2));
  CGUITextureD3D texture(0, 0, 64, 64, Info("spin.gif"));
  // The changes fall at 1100, 1300 and 1600, counted from the first draw at 1000. After the second
  // round ends at 2200 the blue frame stays.
  const struct
  {
    unsigned int time;
    uint32_t colour;
  } steps[] = {{1000, kRed},   {1099, kRed},  {1100, kGreen}, {1300, kBlue}, {1600, kRed},
               {1700, kGreen}, {1900, kBlue}, {2200, kBlue},  {5000, kBlue}};
  for (const auto& step : steps)
  {
    Draw(texture, step.time);
    ExpectProbes({{32, 32, step.colour}}, "at " + std::to_string(step.time));
  }
}

TEST_F(GUITextureRenderTest, PlainQuadsDrawWithOrWithoutATexture)
{
  m_rs.ClearBuffers(kGrey);
  // Without a texture the quad is filled with its colour alone.
  CGUITextureD3D::DrawQuad(CRect(0, 0, 32, 64), 0xFFFF00FF);
  std::vector<uint32_t> blue(16 * 4, kBlue);
  CDXTexture texture;
  texture.LoadFromMemory(16, 4, 0, FMT_A8R8G8B8, true,
                         reinterpret_cast<const unsigned char*>(blue.data()));
  // A white tint leaves the texture's blue unchanged. The quad ends at y 32, so the probe at (40,
  // 48) still finds the background.
  CGUITextureD3D::DrawQuad(CRect(32, 0, 64, 32), 0xFFFFFFFF, &texture);
  ExpectProbes({{8, 8, 0xFFFF00FF}, {40, 8, kBlue}, {40, 48, kGrey}}, "quads");
}

} // namespace
