/*
 * Checks how the texture manager finds, shares, keeps and frees textures, using a skin folder
 * built in a temporary directory. The tests write pictures, animations or a bundle there, load
 * them by name, and look at the returned arrays and the log. Pixel colours serve as markers: a
 * file is rewritten in another colour to show whether a load came from memory or from disk. The
 * tests that go through the waiting time move the system clock ahead instead of sleeping.
 */
#include "rendering/gui/TextureManager.h"
#include "rendering/gui/TextureManagerServices.h"
#include "testsupport/VfsWiring.h"

#include "core/SystemClock.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "rendering/Texture.h"
#include "rendering/TextureBundleServices.h"
#include "rendering/TextureBundleTPK.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TextureTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace texturetest;

namespace
{

// The service lambdas capture nothing, so they read the folders of the running test from these two
// globals.
std::string g_mediaDir;
std::string g_skinPath;

// Gives 0 when there is no texture or no pixel data, so a failed load shows up as a wrong colour
// instead of a crash. The bytes are copied because the pixel pointer need not be aligned for a
// 32-bit read.
uint32_t FirstPixel(const CBaseTexture* texture)
{
  uint32_t value = 0;
  if (texture != nullptr && texture->GetPixels() != nullptr)
    std::memcpy(&value, texture->GetPixels(), 4);
  return value;
}

class TextureManagerTest : public ::testing::Test
{
protected:
  // Runs once, before the first fixture is made, so the file system services are in place when the
  // members below are constructed.
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    m_paths.Update(
        [](SpecialPathServices& paths) { paths.getMediaDir = [] { return g_mediaDir; }; });
    // An empty theme name leaves only the skin's own Textures.tpk in play.
    m_bundles.Update([](TextureBundleServices& bundles) {
      bundles.getSkinTheme = [] { return std::string(); };
    });
    m_services.Update(
        [](TextureManagerServices& services) { services.getSkinPath = [] { return g_skinPath; }; });

    // The closing slash matters, because Media() and the tests append to this path directly.
    g_skinPath = m_temp.Folder() + "skin/";
    g_mediaDir = g_skinPath;
    std::filesystem::create_directories(Media());
    // Made only after the services and the folder are ready, so the manager never sees the state
    // of an earlier test.
    m_manager = std::make_unique<CGUITextureManager>();
    m_manager->SetTexturePath(g_skinPath);
  }

  void TearDown() override
  {
    // The manager goes first, while the replaced services are still in place; the members that
    // hold them are destroyed after TearDown. The clock offset is global and would otherwise carry
    // over into the next test.
    m_manager.reset();
    VrinThreads::test::SetSystemClockOffset(0);
  }

  std::string Media(const std::string& name = "") const { return g_skinPath + "media/" + name; }

  // Has to be called before the first lookup that should find the bundle.
  void WriteBundle(const std::vector<BundleEntry>& entries)
  {
    WriteFile(Media("Textures.tpk"), MakeBundle(entries));
  }

  testsupport::CTempFolder m_temp{"pemtar-texman"};
  testsupport::CLogCapture m_log;
  std::unique_ptr<CGUITextureManager> m_manager;
  // Starts from the services already in place, so that SetUp replaces the media folder only and
  // the other entries stay usable.
  testsupport::CScopedServices<SpecialPathServices> m_paths{*GetServices<SpecialPathServices>()};
  testsupport::CScopedServices<TextureBundleServices> m_bundles;
  testsupport::CScopedServices<TextureManagerServices> m_services;
};

TEST_F(TextureManagerTest, NamesThatCannotBeLoadedGiveTheEmptyArraySilently)
{
  const struct
  {
    const char* name;
    bool canLoad;
  } cases[] = {
      {"-", false},         {"smb://server/share/a.png", false}, {"http://host/a.png", false},
      {"button.png", true}, {"/pictures/a.png", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CGUITextureManager::CanLoad(c.name), c.canLoad) << c.name;

  for (const char* name : {"-", "smb://server/share/a.png"})
  {
    // The 7s are markers: a failed lookup has to overwrite both, with -1 for no bundle and 0 for
    // no loaded frames.
    int bundle = 7, size = 7;
    std::string path;
    EXPECT_FALSE(m_manager->HasTexture(name, &path, &bundle, &size)) << name;
    EXPECT_EQ(bundle, -1);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(m_manager->Load(name).size(), 0u) << name;
  }
  // Names that can never be loaded are skipped without a log line, unlike files that are tried and
  // fail.
  EXPECT_FALSE(m_log.Has("Texture manager")) << m_log.Text();

  // A full local path is not tested before the load.
  std::string path;
  // So a true result for a full path does not promise a picture: the load further down still gives
  // an empty array.
  EXPECT_TRUE(m_manager->HasTexture("/nonexistent/picture.png", &path));
  EXPECT_EQ(path, "/nonexistent/picture.png");
  EXPECT_EQ(m_manager->Load("/nonexistent/picture.png").size(), 0u);
}

TEST_F(TextureManagerTest, LoadsAreSharedUntilTheLastRelease)
{
  // Three by two pixels, all of one colour, so any pixel stands for the picture.
  ASSERT_TRUE(WritePng(Media("button.png"), 3, 2, std::vector<uint32_t>(6, 0xFF336699)));
  const CTextureArray& first = m_manager->Load("button.png");
  const CTextureArray& second = m_manager->Load("button.png");
  ASSERT_EQ(first.size(), 1u) << m_log.Text();
  // The same address shows that the second load raised a count on one entry and did not make
  // another.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first.m_width, 3);
  EXPECT_EQ(first.m_height, 2);
  // A still picture is kept as an animation of one frame, with a delay of 100 and no loops.
  EXPECT_EQ(first.m_delays, std::vector<int>{100});
  EXPECT_EQ(first.m_loops, 0);
  // The texture's own width is stored apart from the picture's width, as the two need not be
  // equal.
  EXPECT_EQ(first.m_texWidth, static_cast<int>(first.m_textures[0]->GetTextureWidth()));
  EXPECT_EQ(FirstPixel(first.m_textures[0]), 0xFF336699u);

  int size = 0;
  // Two loads need two releases, so the entry is still in use after this one.
  m_manager->ReleaseTexture("button.png");
  EXPECT_TRUE(m_manager->HasTexture("button.png", nullptr, nullptr, &size));
  EXPECT_EQ(size, 1) << "one reference left";
  m_manager->ReleaseTexture("button.png");
  // The name is still found, because the file is on disk. The size of 0 is what tells that nothing
  // is loaded under it.
  EXPECT_TRUE(m_manager->HasTexture("button.png", nullptr, nullptr, &size));
  EXPECT_EQ(size, 0) << "unused now";
  EXPECT_FALSE(m_log.Has("Unable to release"));
  // One release more than there were loads: it changes nothing and is logged once.
  m_manager->ReleaseTexture("button.png");
  EXPECT_EQ(m_log.Count("CGUITextureManager::ReleaseTexture: Unable to release texture button.png"),
            1u);
}

TEST_F(TextureManagerTest, ReleasedTexturesComeBackUntilTheyAreFreed)
{
  ASSERT_TRUE(WritePng(Media("a.png"), 2, 2, std::vector<uint32_t>(4, 0xFF102030)));
  // Keeps the address only, to compare it after the texture has been released and loaded again.
  const CBaseTexture* texture = m_manager->Load("a.png").m_textures.at(0);
  m_manager->ReleaseTexture("a.png");
  // From here on the colour tells the source: 0xFF102030 means the texture kept in memory,
  // 0xFF203040 a fresh read from disk.
  ASSERT_TRUE(WritePng(Media("a.png"), 2, 2, std::vector<uint32_t>(4, 0xFF203040)));

  // Nothing is read: the same texture comes back with the old picture.
  const CTextureArray& again = m_manager->Load("a.png");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again.m_textures[0], texture);
  EXPECT_EQ(FirstPixel(again.m_textures[0]), 0xFF102030u);

  // The housekeeping delay keeps it; once it has passed, it is freed.
  constexpr unsigned int None = std::numeric_limits<unsigned int>::max();
  // The load above took the texture back into use, so nothing is waiting and the answer is the
  // largest unsigned value.
  EXPECT_EQ(m_manager->MillisUntilUnusedFreed(5000), None);
  m_manager->ReleaseTexture("a.png");
  // Just released, so almost the full 5000 ms remain. The lower bound leaves a second for the time
  // that passes between the calls.
  EXPECT_GT(m_manager->MillisUntilUnusedFreed(5000), 4000u);
  EXPECT_LE(m_manager->MillisUntilUnusedFreed(5000), 5000u);
  // The texture has waited far less than 5000 ms, so this call must leave it alone; the next load
  // still shows the old colour.
  m_manager->FreeUnusedTextures(5000);
  ASSERT_EQ(FirstPixel(m_manager->Load("a.png").m_textures.at(0)), 0xFF102030u);
  m_manager->ReleaseTexture("a.png");
  // Puts the clock 6000 ms ahead, past the 5000 ms delay, so the remaining time is 0 and the next
  // call frees the texture. The load after that has to read the rewritten file.
  VrinThreads::test::SetSystemClockOffset(6000);
  EXPECT_EQ(m_manager->MillisUntilUnusedFreed(5000), 0u);
  m_manager->FreeUnusedTextures(5000);
  EXPECT_EQ(m_manager->MillisUntilUnusedFreed(5000), None);
  EXPECT_EQ(FirstPixel(m_manager->Load("a.png").m_textures.at(0)), 0xFF203040u);

  // Released at once: never taken back, read again.
  ASSERT_TRUE(WritePng(Media("b.png"), 2, 2, std::vector<uint32_t>(4, 0xFF405060)));
  ASSERT_EQ(m_manager->Load("b.png").size(), 1u);
  // The second argument skips the waiting period, so the new colour is read without moving the
  // clock.
  m_manager->ReleaseTexture("b.png", true);
  ASSERT_TRUE(WritePng(Media("b.png"), 2, 2, std::vector<uint32_t>(4, 0xFF708090)));
  const CTextureArray& secondB = m_manager->Load("b.png");
  ASSERT_EQ(secondB.size(), 1u);
  EXPECT_EQ(FirstPixel(secondB.m_textures[0]), 0xFF708090u);
}

TEST_F(TextureManagerTest, BundlesComeFirstAndHoldStillsAndAnimations)
{
  // No single frame has both the greatest width and the greatest height, so taking the size from
  // one frame would fail the checks below.
  BundleEntry animation{"anim.gif",
                        3,
                        {SolidFrame(10, 10, 0xFFFF0000, 100), SolidFrame(20, 5, 0xFF00FF00, 200),
                         SolidFrame(5, 30, 0xFF0000FF, 300)}};
  BundleEntry still{"icons/still.png", 0, {SolidFrame(4, 2, 0xFFABCDEF)}};
  BundleFrame broken = SolidFrame(4, 4, 0xFF000000);
  broken.pixels.resize(8); // shorter than the picture it claims
  WriteBundle({animation, still, {"broken.png", 0, {broken}}});
  // A loose file of the same name loses to the bundle.
  std::filesystem::create_directories(Media("icons"));
  // One by one pixel and another colour, so size and colour both show which of the two files was
  // loaded.
  ASSERT_TRUE(WritePng(Media("icons/still.png"), 1, 1, {0xFF111111}));
  ASSERT_TRUE(WritePng(Media("loose.png"), 1, 1, {0xFF222222}));

  // Nothing is listed until a lookup has found the bundle in use.
  std::vector<std::string> items;
  m_manager->GetBundleTexturesFromPath("icons", items);
  EXPECT_TRUE(items.empty());

  int bundle = -1;
  // Backslashes and capitals in the name still find the entry stored as icons/still.png.
  ASSERT_TRUE(m_manager->HasTexture("Icons\\Still.PNG", nullptr, &bundle));
  EXPECT_EQ(bundle, 1);
  m_manager->GetBundleTexturesFromPath("icons", items);
  EXPECT_EQ(items, std::vector<std::string>{"icons/still.png"});

  const CTextureArray& frames = m_manager->Load("anim.gif");
  ASSERT_EQ(frames.size(), 3u) << m_log.Text();
  EXPECT_EQ(frames.m_delays, (std::vector<int>{100, 200, 300}));
  // The array takes the largest width and height over all frames: 20 from the second and 30 from
  // the third.
  EXPECT_EQ(frames.m_width, 20);
  EXPECT_EQ(frames.m_height, 30);
  EXPECT_EQ(frames.m_loops, 3);
  EXPECT_EQ(FirstPixel(frames.m_textures[1]), 0xFF00FF00u);

  const CTextureArray& picture = m_manager->Load("icons/still.png");
  ASSERT_EQ(picture.size(), 1u);
  EXPECT_EQ(picture.m_delays, std::vector<int>{100});
  EXPECT_EQ(picture.m_loops, 0);
  EXPECT_EQ(picture.m_width, 4);
  EXPECT_EQ(FirstPixel(picture.m_textures[0]), 0xFFABCDEFu)
      << "from the bundle, not the loose file";

  // Another spelling is another texture, made from the same bundle file.
  const CTextureArray& upper = m_manager->Load("ICONS/still.png");
  ASSERT_EQ(upper.size(), 1u);
  // Loaded textures are told apart by the name exactly as given, although the lookup in the bundle
  // ignores case. Each spelling therefore has its own entry, with its own releases.
  EXPECT_NE(&upper, &picture);
  EXPECT_EQ(FirstPixel(upper.m_textures[0]), 0xFFABCDEFu);

  // Bundle-only lookups never read a loose file.
  EXPECT_EQ(m_manager->Load("loose.png", true).size(), 0u);
  EXPECT_EQ(m_manager->Load("loose.png").size(), 1u);

  // The entry is found in the bundle but its pixels are too short, so the load gives an empty
  // array and one log line.
  EXPECT_EQ(m_manager->Load("broken.png").size(), 0u);
  EXPECT_EQ(m_log.Count("Texture manager unable to load bundled file: broken.png"), 1u);
}

TEST_F(TextureManagerTest, LooseAnimationsKeepEveryFrameAndItsDelay)
{
  // Six by four pixels, three frames with a different delay each, and two loops; every value
  // differs so that mixed-up fields are noticed.
  ASSERT_TRUE(
      WriteGif(Media("spin.gif"), 6, 4, {0xFF0000, 0x00FF00, 0x0000FF}, {100, 200, 300}, 2));
  const CTextureArray& frames = m_manager->Load("spin.gif");
  ASSERT_EQ(frames.size(), 3u) << m_log.Text();
  EXPECT_EQ(frames.m_delays, (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(frames.m_loops, 2);
  EXPECT_EQ(frames.m_width, 6);
  EXPECT_EQ(frames.m_height, 4);
  // The mask drops the alpha byte, so only the colour of the frame is compared.
  EXPECT_EQ(FirstPixel(frames.m_textures[0]) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(FirstPixel(frames.m_textures[2]) & 0xFFFFFF, 0x0000FFu);

  // A broken animation is an error inside the skin, and nobody's business
  // outside it.
  WriteFile(Media("bad.gif"), "GIF89a but not really");
  // The same broken content outside the skin folder, loaded by its full path. Both loads fail, and
  // only the log differs.
  WriteFile(m_temp.Path("bad.gif"), "GIF89a but not really");
  EXPECT_EQ(m_manager->Load("bad.gif").size(), 0u);
  EXPECT_EQ(m_manager->Load(m_temp.Path("bad.gif")).size(), 0u);
  EXPECT_EQ(m_log.Count("Texture manager unable to load file: " + Media("bad.gif")), 1u);
  EXPECT_EQ(m_log.Count("Texture manager unable to load file: " + m_temp.Path("bad.gif")), 0u);
}

TEST_F(TextureManagerTest, TexturePathsAreSearchedInOrderAndNamesStayInside)
{
  const std::string first = m_temp.Folder() + "first/";
  const std::string second = m_temp.Folder() + "second/";
  std::filesystem::create_directories(first + "media/folder");
  std::filesystem::create_directories(second + "media");
  ASSERT_TRUE(WritePng(second + "media/only.png", 1, 1, {0xFF000000}));
  ASSERT_TRUE(WritePng(first + "media/both.png", 1, 1, {0xFF000000}));
  ASSERT_TRUE(WritePng(second + "media/both.png", 1, 1, {0xFF000000}));

  m_manager->SetTexturePath(first);
  // An empty path between the two must not disturb the search order.
  m_manager->AddTexturePath("");
  m_manager->AddTexturePath(second);
  // The first folder has no such file, so the search goes on to the second. For both.png it stops
  // at the first match.
  EXPECT_EQ(m_manager->GetTexturePath("only.png"), second + "media/only.png");
  EXPECT_EQ(m_manager->GetTexturePath("both.png"), first + "media/both.png");
  // Folders are found only when the second argument asks for them; without it the same name gives
  // an empty string.
  EXPECT_EQ(m_manager->GetTexturePath("folder", true), first + "media/folder");
  EXPECT_EQ(m_manager->GetTexturePath("folder"), "");
  // A full path comes back unchanged, although no such file was made.
  EXPECT_EQ(m_manager->GetTexturePath("/any/full/path.png"), "/any/full/path.png");
  m_manager->RemoveTexturePath(first);
  EXPECT_EQ(m_manager->GetTexturePath("both.png"), second + "media/both.png");

  // A skin name that climbs out of the media folder finds nothing.
  ASSERT_TRUE(WritePng(second + "secret.png", 1, 1, {0xFF000000}));
  // The names climb with a slash, with a backslash, and after first entering a folder: x/../../
  // goes one level down and two up.
  for (const char* name : {"../secret.png", "..\\secret.png", "x/../../secret.png"})
  {
    EXPECT_EQ(m_manager->GetTexturePath(name), "") << name;
    EXPECT_FALSE(m_manager->HasTexture(name)) << name;
  }
  // Starts with two dots but has no parent step in it, so it has to be found. Refusing any name
  // that merely contains two dots would break it.
  ASSERT_TRUE(WritePng(second + "media/..dots.png", 1, 1, {0xFF000000}));
  EXPECT_EQ(m_manager->GetTexturePath("..dots.png"), second + "media/..dots.png");
}

TEST_F(TextureManagerTest, CleanupReportsAndFreesWhatIsStillLoaded)
{
  ASSERT_TRUE(WritePng(Media("kept.png"), 1, 1, {0xFF000000}));
  ASSERT_TRUE(WritePng(Media("dropped.png"), 1, 1, {0xFF000000}));
  ASSERT_EQ(m_manager->Load("kept.png").size(), 1u);
  ASSERT_EQ(m_manager->Load("dropped.png").size(), 1u);
  // No longer in use but not yet freed, so Cleanup meets one texture in use and one waiting. Only
  // the first is worth a log line.
  m_manager->ReleaseTexture("dropped.png");
  m_manager->Cleanup();
  EXPECT_EQ(m_log.Count("CGUITextureManager::Cleanup: Having to cleanup texture kept.png"), 1u);
  EXPECT_FALSE(m_log.Has("cleanup texture dropped.png"));
  // Starts at 1 so that the 0 below must come from the lookup. The return value is not checked,
  // because the file is still on disk.
  int size = 1;
  m_manager->HasTexture("kept.png", nullptr, nullptr, &size);
  EXPECT_EQ(size, 0);
}

} // namespace
