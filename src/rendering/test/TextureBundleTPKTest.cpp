/*
 * Drives the packed texture bundle reader with bundles built byte by byte in the test and, in one
 * test, with those the repository's own tool writes. A test composes a frame table and pixel data,
 * stores them as Textures.tpk or a theme's bundle in the fixture's media folder, and then asks a
 * fresh reader for names, textures or animations. The theme name reaches the reader through a
 * service that reads a global, so it must be set before the bundle is opened. Textures, and the
 * arrays an animation load hands out, belong to the test and are deleted there.
 */
#include "rendering/TextureBundleTPK.h"

#include "rendering/TextureBundle.h"
#include "rendering/TextureBundleServices.h"
#include "rendering/TextureDX.h"
#include "rendering/lib/TPKFReader.h"
#include "rendering/lib/TextureFormat.h"
#include "rendering/test/BundleTestFixture.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <lzo/lzo1x.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using bundletest::Lzo;
using bundletest::PixelAt;
using bundletest::Put32;

// Read by the service installed in SetUp at the moment it is called, so a test can change the
// theme without installing the service again.
std::string g_theme;

// Low half first, then the high half.
void Put64(std::string& out, uint64_t v)
{
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// One row of the frame table plus its bytes. The data size is not a field here because Bundle
// takes it from the string, while `unpacked` is free to disagree with the picture, which is what
// the damage cases need.
struct Frame
{
  uint32_t width, height, format;
  std::string data; // as stored
  uint64_t unpacked;
  uint32_t duration;
};

// A bundle of one entry whose frames follow the table in order.
std::string Bundle(const std::string& path, uint32_t loops, const std::vector<Frame>& frames)
{
  // Five bytes of mark and a four-byte entry count make the 9 in the offset sum below.
  std::string out = "TPKF2";
  Put32(out, 1);
  std::string name = path;
  // The name field has a fixed width. A longer name would be cut here without notice.
  name.resize(256, '\0');
  out += name;
  Put32(out, loops);
  Put32(out, static_cast<uint32_t>(frames.size()));
  // Frame data starts after the mark and count (9), the one entry (256 for the name and 4 + 4 for
  // loops and frame count, so 264) and 40 bytes for each frame row. With one frame the first
  // offset is 313, with two it is 353. A new table field must change these numbers too, or the
  // offsets point into the table.
  uint64_t offset = 9 + 264 + 40 * frames.size();
  for (const Frame& f : frames)
  {
    Put32(out, f.width);
    Put32(out, f.height);
    Put32(out, f.format);
    Put64(out, f.data.size());
    Put64(out, f.unpacked);
    Put32(out, f.duration);
    // Offsets count from the start of the file. The sum moves on by the stored size, not the
    // unpacked one, because the data is laid out back to back as stored.
    Put64(out, offset);
    offset += f.data.size();
  }
  for (const Frame& f : frames)
    out += f.data;
  return out;
}

// Gives count * 4 bytes of a single colour: four pixels for a 2 x 2 picture are 16 bytes.
std::string Pixels(unsigned int count, uint32_t bgra)
{
  std::string out;
  for (unsigned int i = 0; i < count; ++i)
    Put32(out, bgra);
  return out;
}

class TextureBundleTPKTest : public bundletest::BundleTestFixture
{
protected:
  TextureBundleTPKTest() : BundleTestFixture("pemtar-tpkbundle") {}

  void SetUp() override
  {
    BundleTestFixture::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the
    // folder work would go on with a half-made fixture.
    if (HasFatalFailure())
      return;
    std::filesystem::create_directories(m_temp.Root() / "skin/media");

    m_bundleServices.Update(
        [](TextureBundleServices& services) { services.getSkinTheme = [] { return g_theme; }; });
    // The global outlives each test. Setting it here keeps the theme of one test from leaking into
    // the next.
    g_theme = "SKINDEFAULT";
  }

  std::string Media(const std::string& name) const { return m_temp.Path("skin/media/" + name); }
  void WriteBundle(const std::string& name, const std::string& content) const
  {
    m_temp.Write("skin/media/" + name, content);
  }

  // A member, so that the replaced service stays in place for the whole test body.
  testsupport::CScopedServices<TextureBundleServices> m_bundleServices;
};

TEST_F(TextureBundleTPKTest, LoadsPicturesFromBundlesTheToolWrites)
{
  if (!testsupport::HaveTool("convert"))
    GTEST_SKIP() << "ImageMagick is missing";
  std::filesystem::create_directories(m_temp.Root() / "in/Buttons");
  ASSERT_EQ(testsupport::RunTool(
                {"convert", "-size", "20x10", "xc:#102030", m_temp.Path("in/Buttons/Focus.png")}),
            0);
  const std::string tool = std::string(PEMTAR_SOURCE_DIR) + "/tools/make-texture-bundle";

  // Both forms the tool can write must load to the same picture. The second pass writes to the
  // same output path and uses a new reader.
  for (const bool store : {false, true})
  {
    std::vector<std::string> args = {tool, m_temp.Path("in"), Media("Textures.tpk")};
    // The option goes right after the program's own path, ahead of the input and output.
    if (store)
      args.insert(args.begin() + 1, "--store");
    ASSERT_EQ(testsupport::RunTool(args), 0);

    CTextureBundleTPK bundle;
    // Spaces around the name, a backslash and mixed case all have to resolve to the entry made
    // from Buttons/Focus.png.
    EXPECT_TRUE(bundle.HasFile("  Buttons\\Focus.PNG "));
    EXPECT_FALSE(bundle.HasFile("buttons/other.png"));
    CBaseTexture* texture = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(bundle.LoadTexture("buttons/focus.png", texture, width, height)) << store;
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 10);
    ASSERT_NE(dynamic_cast<CDXTexture*>(texture), nullptr) << "a texture the GPU can take";
    EXPECT_EQ(texture->GetTextureFormat(), FMT_A8R8G8B8);
    EXPECT_FALSE(texture->HasAlpha());
    ASSERT_EQ(texture->GetWidth(), 20u);
    ASSERT_EQ(texture->GetHeight(), 10u);
    ASSERT_NE(texture->GetPixels(), nullptr);
    // Rows at the format's own pitch: a skewed copy would miss the corners.
    for (const auto& [x, y] : std::vector<std::pair<unsigned int, unsigned int>>{
             {0, 0}, {19, 0}, {0, 9}, {19, 9}, {7, 4}})
      EXPECT_EQ(PixelAt(*texture, x, y), 0xFF102030u) << x << "," << y;
    EXPECT_FALSE(texture->IsLoadedToGPU());
    delete texture;

    std::vector<std::string> items;
    bundle.GetTexturesFromPath("BUTTONS", items);
    EXPECT_EQ(items, std::vector<std::string>{"buttons/focus.png"});
    // Emptied so that the last check can only see what the second call adds.
    items.clear();
    bundle.GetTexturesFromPath("C:\\skin", items);
    EXPECT_TRUE(items.empty()) << "drive-letter paths list nothing";
  }
}

TEST_F(TextureBundleTPKTest, LoadsAnimationsWithDelaysAndLoops)
{
  // Four different pixels, left to right and top to bottom: (0,0) red, (1,0) green, (0,1) blue,
  // (1,1) half-transparent white. With one colour throughout, swapped rows or columns would go
  // unseen.
  const std::string first = Pixels(1, 0xFFFF0000) + Pixels(1, 0xFF00FF00) + Pixels(1, 0xFF0000FF) +
                            Pixels(1, 0x80FFFFFF);
  WriteBundle("Textures.tpk",
              Bundle("anim.gif", 3,
                     {{2, 2, FMT_A8R8G8B8, Lzo(first), 16, 40},
                      {2, 2, FMT_A8R8G8B8 | FMT_OPAQUE, Pixels(4, 0xFF00FF00), 16, 70}}));
  CTextureBundleTPK bundle;
  ASSERT_TRUE(bundle.HasFile("anim.gif"));
  CBaseTexture** textures = nullptr;
  int* delays = nullptr;
  int width = 0, height = 0, loops = 0;
  // The return value is the frame count. The first frame is packed and the second stored as it is,
  // so one animation takes both paths.
  ASSERT_EQ(bundle.LoadAnim("anim.gif", textures, width, height, loops, delays), 2);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(loops, 3);
  EXPECT_EQ(delays[0], 40);
  EXPECT_EQ(delays[1], 70);
  EXPECT_TRUE(textures[0]->HasAlpha());
  EXPECT_FALSE(textures[1]->HasAlpha());
  EXPECT_EQ(PixelAt(*textures[0], 1, 0), 0xFF00FF00u) << "the packed frame is unpacked";
  EXPECT_EQ(PixelAt(*textures[0], 0, 1), 0xFF0000FFu) << "rows at the format's own pitch";
  EXPECT_EQ(PixelAt(*textures[0], 1, 1), 0x80FFFFFFu);
  EXPECT_EQ(PixelAt(*textures[1], 1, 1), 0xFF00FF00u);
  EXPECT_EQ(textures[1]->GetTextureFormat(), FMT_A8R8G8B8) << "without the opaque flag";
  // The caller owns each texture as well as the two arrays.
  for (int i = 0; i < 2; ++i)
    delete textures[i];
  delete[] textures;
  delete[] delays;
}

TEST_F(TextureBundleTPKTest, DamagedFramesGiveNoTexture)
{
  const std::string pixels = Pixels(4, 0xFF112233);
  std::string lzo = Lzo(pixels);
  std::string garbage = lzo;
  // Spoils the packed stream but keeps its length, so the sizes in the table still look right and
  // only unpacking can notice.
  garbage[0] = static_cast<char>(0xFF);
  struct Case
  {
    // A 2 x 2 picture needs 2 * 2 * 4 = 16 bytes. Declaring 8 or 64 is refused by that sum before
    // unpacking; a stream that yields only 8 bytes under a declared 16 passes the sum and fails in
    // the unpacker.
    const char* what;
    // The 65536 x 65536 frame declares exactly its picture size, 2^34 bytes, so comparing those
    // two sizes would not stop it. The last frame's size, 4 * (2^32 - 1)^2, does not fit in 64
    // bits.
    Frame frame;
    // Tells which of the two stages has to refuse the frame, so a case cannot pass by failing for
    // another reason.
    const char* message;
  } cases[] = {
      {"unpacked size smaller than the picture",
       {2, 2, FMT_A8R8G8B8, pixels.substr(0, 8), 8, 0},
       "Invalid data"},
      {"unpacked size larger than the picture", {2, 2, FMT_A8R8G8B8, lzo, 64, 0}, "Invalid data"},
      {"unpacks to fewer bytes",
       {2, 2, FMT_A8R8G8B8, Lzo(pixels.substr(0, 8)), 16, 0},
       "Decompression error"},
      {"broken stream", {2, 2, FMT_A8R8G8B8, garbage, 16, 0}, "Decompression error"},
      {"huge picture from a tiny frame",
       {65536, 65536, FMT_A8R8G8B8, lzo, uint64_t{65536} * 65536 * 4, 0},
       "Invalid data"},
      {"picture size beyond 64 bits from an empty frame",
       {0xFFFFFFFF, 0xFFFFFFFF, FMT_A8R8G8B8, "", 0, 0},
       "Invalid data"},
  };
  for (const Case& c : cases)
  {
    // A new capture for each case, so that a message from an earlier one cannot satisfy the check.
    testsupport::CLogCapture log;
    WriteBundle("Textures.tpk", Bundle("x.png", 0, {c.frame}));
    CTextureBundleTPK bundle;
    // The index itself is sound in each case; only the frame is damaged. Finding the name must
    // therefore still succeed.
    ASSERT_TRUE(bundle.HasFile("x.png")) << c.what;
    CBaseTexture* texture = nullptr;
    int width = 0, height = 0;
    EXPECT_FALSE(bundle.LoadTexture("x.png", texture, width, height)) << c.what;
    EXPECT_TRUE(log.Has(std::string("Error loading texture: x.png: ") + c.message)) << c.what;

    // The same frame again, straight from the file reader, to show that UnpackFrame refuses it by
    // itself and does not lean on checks made in LoadTexture.
    CTPKFReader reader;
    ASSERT_TRUE(reader.Open(Media("Textures.tpk")));
    CTPKFFile file;
    ASSERT_TRUE(reader.Get("x.png", file));
    EXPECT_EQ(CTextureBundleTPK::UnpackFrame(reader, file.frames[0]), nullptr) << c.what;
  }

  // A frame whose bytes lie past the end of the file.
  std::string truncated = Bundle("x.png", 0, {{2, 2, FMT_A8R8G8B8, pixels, 16, 0}});
  // The table still promises 16 bytes, but the file now ends after 15 of them.
  truncated.resize(truncated.size() - 1);
  WriteBundle("Textures.tpk", truncated);
  CTextureBundleTPK bundle;
  CBaseTexture* texture = nullptr;
  int width = 0, height = 0;
  ASSERT_TRUE(bundle.HasFile("x.png"));
  EXPECT_FALSE(bundle.LoadTexture("x.png", texture, width, height));

  // A failing later frame drops the textures made before it.
  WriteBundle("Textures.tpk",
              Bundle("a.gif", 0,
                     {{2, 2, FMT_A8R8G8B8, pixels, 16, 0}, {2, 2, FMT_A8R8G8B8, garbage, 16, 0}}));
  CTextureBundleTPK animation;
  CBaseTexture** textures = nullptr;
  int* delays = nullptr;
  int loops = 0;
  ASSERT_TRUE(animation.HasFile("a.gif"));
  EXPECT_EQ(animation.LoadAnim("a.gif", textures, width, height, loops, delays), 0);
  // The pointer array is still handed out after the failure, with its slot cleared, so the caller
  // frees the arrays but has no texture to delete.
  EXPECT_EQ(textures[0], nullptr);
  delete[] textures;
  delete[] delays;
}

TEST_F(TextureBundleTPKTest, UnpackFrameGivesTheStoredOrUnpackedPixels)
{
  // Six pixels for 3 x 2, 24 bytes. Both frames hold the same picture, once packed and once
  // stored, and the table has no field that says which is which beyond the data size beside the
  // unpacked size.
  const std::string pixels = Pixels(6, 0x80402010);
  WriteBundle("Textures.tpk", Bundle("a.png", 0,
                                     {{3, 2, FMT_A8R8G8B8, Lzo(pixels), 24, 0},
                                      {3, 2, FMT_A8R8G8B8, pixels, 24, 0}}));
  CTPKFReader reader;
  ASSERT_TRUE(reader.Open(Media("Textures.tpk")));
  CTPKFFile file;
  ASSERT_TRUE(reader.Get("a.png", file));
  for (const CTPKFFrame& frame : file.frames)
  {
    const std::unique_ptr<uint8_t[]> unpacked = CTextureBundleTPK::UnpackFrame(reader, frame);
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(unpacked.get()), 24), pixels);
  }
}

TEST_F(TextureBundleTPKTest, AChangedBundleIsReadAgain)
{
  WriteBundle("Textures.tpk", Bundle("old.png", 0, {{1, 1, FMT_A8R8G8B8, Pixels(1, 0), 4, 0}}));
  CTextureBundleTPK bundle;
  // Makes the reader open and index the first bundle; without it there would be nothing to reload.
  ASSERT_TRUE(bundle.HasFile("old.png"));

  testsupport::CLogCapture log;
  // Replaced by a rename, as installers do: the open file is the old one.
  m_temp.Write("new.tpk", Bundle("new.png", 0, {{1, 1, FMT_A8R8G8B8, Pixels(1, 0), 4, 0}}));
  // The two files are written within moments of each other. Ten seconds ahead makes the
  // modification times differ even where the file system keeps them coarsely.
  std::filesystem::last_write_time(m_temp.Root() / "new.tpk",
                                   std::filesystem::file_time_type::clock::now() +
                                       std::chrono::seconds(10));
  std::filesystem::rename(m_temp.Root() / "new.tpk", Media("Textures.tpk"));
  EXPECT_TRUE(bundle.HasFile("new.png"));
  EXPECT_TRUE(log.Has("Texture bundle has changed, reloading"));
  EXPECT_FALSE(bundle.HasFile("old.png"));
}

TEST_F(TextureBundleTPKTest, ThemeBundleIsNamedAfterTheThemeInsideTheMediaFolder)
{
  WriteBundle("Dark.tpk", Bundle("dark.png", 0, {{1, 1, FMT_A8R8G8B8, Pixels(1, 0), 4, 0}}));
  // What an escaping theme value would reach.
  m_temp.Write("skin/escaped.tpk", Bundle("escaped.png", 0, {}));
  // Real files wait at both places, one and two folders above the media folder, so a theme that
  // climbed out would find something to open and the refusal is not just a missing file.
  m_temp.Write("escaped.tpk", Bundle("escaped.png", 0, {}));
  struct Case
  {
    // "Dark" and "Dark.xml" both lead to Dark.tpk, so an extension is dropped. "skindefault"
    // differs in case from the value SetUp uses, and neither it nor an empty theme opens a bundle.
    // The rest climb with slashes, with backslashes, through a made-up folder, or by an absolute
    // path.
    const char* theme;
    bool opens;
  } cases[] = {
      {"Dark", true},
      {"Dark.xml", true},
      {"skindefault", false},
      {"", false},
      {"../escaped", false},
      {"../../escaped", false},
      {"a/../../escaped", false},
      {"..\\escaped", false},
      {"/tmp/escaped", false},
  };
  for (const Case& c : cases)
  {
    g_theme = c.theme;
    CTextureBundleTPK bundle;
    // Has to come before OpenBundle, which then looks for the theme's file in place of
    // Textures.tpk.
    bundle.SetThemeBundle(true);
    EXPECT_EQ(bundle.OpenBundle(), c.opens) << c.theme;
    EXPECT_FALSE(bundle.HasFile("escaped.png")) << c.theme;
  }
}

TEST_F(TextureBundleTPKTest, BundleSlotKeepsToTheReaderThatHeldFiles)
{
  CTextureBundle slot;
  // A miss while no bundle exists must not settle the slot: the same object has to find the file
  // written next.
  EXPECT_FALSE(slot.HasFile("a.png")) << "no bundle of either kind";
  WriteBundle("Textures.tpk",
              Bundle("a.png", 0, {{1, 1, FMT_A8R8G8B8, Pixels(1, 0xFF0000FF), 4, 0}}));
  EXPECT_TRUE(slot.HasFile("A.PNG"));
  CBaseTexture* texture = nullptr;
  int width = 0, height = 0;
  ASSERT_TRUE(slot.LoadTexture("a.png", texture, width, height));
  EXPECT_EQ(PixelAt(*texture, 0, 0), 0xFF0000FFu);
  delete texture;
  // The texture deleted above was the caller's own; this closes only what the slot holds.
  slot.Cleanup();
  EXPECT_EQ(CTextureBundle::Normalize(" A\\B "), "a/b");

  // After a clean-up the bundle is opened again on the next request.
  EXPECT_TRUE(slot.HasFile("a.png"));
  texture = nullptr;
  ASSERT_TRUE(slot.LoadTexture("a.png", texture, width, height));
  EXPECT_EQ(PixelAt(*texture, 0, 0), 0xFF0000FFu);
  delete texture;
}

// A process may end by exit() with the texture manager's bundles still open
// (a lost X connection does): the reader cache must outlive them.
TEST_F(TextureBundleTPKTest, ABundleHeldByAStaticGivesItsReaderBackAtExit)
{
  // In this style the child process starts the test binary anew and runs the test from its
  // beginning, so it has its own fixture, its own temporary folder and its own bundle file.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteBundle("Textures.tpk", Bundle("a.png", 0, {{1, 1, FMT_A8R8G8B8, Pixels(1, 0), 4, 0}}));
  // The static is destroyed inside std::exit(0). A crash in that step changes the exit status and
  // fails the check, while status 2 marks a bundle that never opened, in which case the
  // destruction would have had nothing to prove.
  EXPECT_EXIT(
      {
        static CTextureBundle held;
        if (!held.HasFile("a.png"))
          std::_Exit(2);
        // exit() skips the fixture's destructor, which would remove this.
        std::filesystem::remove_all(m_temp.Folder());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
