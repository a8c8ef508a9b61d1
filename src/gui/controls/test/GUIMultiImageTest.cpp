/*
 * Checks how a multi-image control finds its pictures and which one it shows as time passes. A
 * folder path is listed by a background job, whose result the control takes over during a later
 * Step, so tests repeat Step until the list has arrived. A single picture or a folder in the
 * texture bundle is there after one Step. The fixture replaces the picture extension service with
 * one that can hold the listing worker, so a test can free or destroy the control while a job is
 * still running.
 */
#include "gui/controls/GUIMultiImage.h"

#include "filesystem/protocols/SpecialPathServices.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/test/ControlRenderFixture.h"
#include "gui/lib/GUIMessage.h"
#include "jobs/JobManager.h"
#include "paths/PathServices.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScriptedInfoManager.h"

#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>

namespace
{

// Kept outside the fixture, so the media folder service can read it without capturing a fixture
// pointer.
std::string& MediaDir()
{
  static std::string dir;
  return dir;
}

class GUIMultiImageTest : public rendertest::PictureRenderTest
{
protected:
  GUIMultiImageTest() : PictureRenderTest({GuiControlMultiImage}) {}

  void SetUp() override
  {
    PictureRenderTest::SetUp();
    // The base class may skip the test, and a skip does not leave this function by itself. Without
    // the return the rest of the set-up would still run.
    if (IsSkipped())
      return;
    MediaDir() = m_temp.Folder();
    m_paths.Update([this](PathServices& table) {
      table.getPictureExtensions = [this]() -> const std::string& {
        // Listing workers wait here while a test holds them.
        if (std::this_thread::get_id() != m_gui)
        {
          m_workerWaiting = true;
          while (m_holdWorkers)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        static const std::string list(".png|.jpg");
        return list;
      };
    });
    m_special.Update(
        [](SpecialPathServices& table) { table.getMediaDir = [] { return MediaDir(); }; });
    // The names tell byte order from other orders: capitals come before the underscore and the
    // underscore before small letters, and a10 comes before a2 because 1 is less than 2. The
    // expected order is B, _x, a10, a2, b.
    for (const char* name : {"b.png", "B.png", "a10.png", "a2.png", "_x.png"})
      MakePicture(std::string("slides/") + name, 8, 8, "red");
  }

  void TearDown() override
  {
    // Workers must be let go before the base class tears down, or one still held would keep
    // spinning in the loop above.
    m_holdWorkers = false;
    PictureRenderTest::TearDown();
  }

  // The pictures of slides/ in the order of `LC_ALL=C ls`.
  std::vector<std::string> ListedInByteOrder()
  {
    // The expected order comes from a separate tool and not from a sort in the test, so it does
    // not share a mistake with the control.
    std::string output;
    EXPECT_EQ(0, testsupport::RunToolForOutput(
                     {"env", "LC_ALL=C", "ls", m_temp.Path("media/slides")}, output));
    std::vector<std::string> files;
    std::istringstream lines(output);
    for (std::string name; std::getline(lines, name);)
      files.push_back(m_temp.Path("media/slides/" + name));
    return files;
  }

  std::unique_ptr<CGUIMultiImage> Make(const std::string& path, const std::string& extra = "")
  {
    std::unique_ptr<CGUIControl> control = FromXml(
        "<control type=\"multiimage\" id=\"7\"><left>10</left><top>10</top>"
        "<width>100</width><height>100</height><imagepath>" +
        path + "</imagepath>" + extra + "</control>");
    EXPECT_NE(nullptr, control) << m_log.Text();
    EXPECT_EQ(GuiControlMultiImage, control ? control->GetControlType() : 0);
    return std::unique_ptr<CGUIMultiImage>(dynamic_cast<CGUIMultiImage*>(control.release()));
  }

  // Steps until the listing has been taken over.
  bool Listed(CGUIMultiImage& image, std::size_t count, unsigned int time = 0)
  {
    // The count alone is not enough: the description must be filled too, which shows that a
    // picture has been chosen. Each try uses the same time, so waiting for the worker does not
    // move the slide show on.
    return testsupport::Eventually([&] {
      Step(image, time);
      return image.GetFiles().size() == count && !image.GetDescription().empty();
    });
  }

  const std::thread::id m_gui = std::this_thread::get_id();
  std::atomic<bool> m_holdWorkers{false};
  std::atomic<bool> m_workerWaiting{false};
  testsupport::CScopedServices<PathServices> m_paths{*GetServices<PathServices>()};
  testsupport::CScopedServices<SpecialPathServices> m_special{*GetServices<SpecialPathServices>()};
};

TEST_F(GUIMultiImageTest, AFolderIsListedAndShownInByteOrder)
{
  const std::vector<std::string> expected = ListedInByteOrder();
  ASSERT_EQ(5u, expected.size());

  std::unique_ptr<CGUIMultiImage> image = Make(
      "slides", "<timeperimage>1000</timeperimage><fadetime>500</fadetime>"
                "<pauseatend>2000</pauseatend>");
  ASSERT_TRUE(Listed(*image, 5, 100)) << m_log.Text();
  EXPECT_EQ(expected, image->GetFiles());
  EXPECT_EQ(expected[0], image->GetDescription());

  // Each picture shows more than 1000 + 500 ms; the last more than 3500 ms.
  const struct
  {
    unsigned int time;
    std::size_t shown;
  } steps[] = {{1600, 0}, {1601, 1}, {3101, 1}, {3102, 2},
               {4603, 3}, {6104, 4}, {9604, 4}, {9605, 0}};
  for (const auto& step : steps)
  {
    Step(*image, step.time);
    EXPECT_EQ(expected[step.shown], image->GetDescription()) << step.time;
  }

  // Shuffled: the same pictures, not always in order.
  bool unsorted = false;
  // A shuffle may by chance give the sorted order, one time in 120 for five pictures if all orders
  // are equally likely. Hence up to six tries, ending at the first different order. Sorting each
  // result shows that no picture was lost or doubled.
  for (int attempt = 0; attempt < 6 && !unsorted; ++attempt)
  {
    std::unique_ptr<CGUIMultiImage> shuffled = Make("slides", "<randomize>true</randomize>");
    ASSERT_TRUE(Listed(*shuffled, 5));
    std::vector<std::string> files = shuffled->GetFiles();
    unsorted = files != expected;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(expected, files);
  }
  EXPECT_TRUE(unsorted);
}

TEST_F(GUIMultiImageTest, LoopsSinglePicturesAndBundles)
{
  // Loop off: the last picture stays.
  std::unique_ptr<CGUIMultiImage> once = Make("slides",
                                              "<timeperimage>100</timeperimage><loop>false</loop>");
  ASSERT_TRUE(Listed(*once, 5)) << m_log.Text();
  // Steps of 101 are just longer than the 100 per picture, and about fifty of them go far past the
  // fifth one. A looping show would have moved off the last picture.
  for (unsigned int time = 0; time <= 5000; time += 101)
    Step(*once, time);
  EXPECT_EQ(once->GetFiles().back(), once->GetDescription());

  // One picture needs no listing and never changes.
  std::unique_ptr<CGUIMultiImage> single = Make("slides/a2.png", "<timeperimage>10</timeperimage>");
  Step(*single, 0);
  // A single picture keeps the path as it was given, while a listed folder yields full paths.
  EXPECT_EQ(std::vector<std::string>{"slides/a2.png"}, single->GetFiles());
  for (unsigned int time : {100u, 200u})
    Step(*single, time);
  EXPECT_EQ("slides/a2.png", single->GetDescription());

  // A folder of the skin's bundle is read from the bundle, at once.
  MakePicture("bundle-in/bundled/one.png", 4, 4, "blue");
  MakePicture("bundle-in/bundled/two.png", 4, 4, "green");
  const std::string tool = std::string(PEMTAR_SOURCE_DIR) + "/tools/make-texture-bundle";
  ASSERT_EQ(0, testsupport::RunTool({tool, "--store", m_temp.Path("media/bundle-in"),
                                     m_temp.Path("media/Textures.tpk")}));
  // With the loose pictures gone, the bundle is the one place left that they can come from.
  std::filesystem::remove_all(m_temp.Path("media/bundle-in"));
  CGUITextureManager::GetInstance().Cleanup();
  // As a skin's: its textures are read from the bundle first.
  ASSERT_TRUE(CGUITextureManager::GetInstance().HasTexture("bundled/one.png"));
  std::unique_ptr<CGUIMultiImage> bundled = Make("bundled");
  Step(*bundled, 0);
  EXPECT_EQ((std::vector<std::string>{"bundled/one.png", "bundled/two.png"}), bundled->GetFiles());
  std::vector<uint32_t> pixels;
  for (unsigned int time : {16u, 32u})
    pixels = Frame(*bundled, time);
  // The control covers 10 to 110 in both directions. The counted area leaves out one pixel at each
  // edge, so 98 by 98 pixels must be blue, the colour of the first picture.
  EXPECT_EQ(98 * 98, Count(pixels, CRect(11, 11, 109, 109), rendertest::kBlue)) << m_log.Text();
}

TEST_F(GUIMultiImageTest, AnEmptyNewPathKeepsThePictures)
{
  testsupport::CScriptedInfoManager info;
  const int slides = info.AddInfo("Skin.Slides", "slides");
  // The long time per picture keeps the slide show still, so a changed description can come only
  // from the changed path.
  std::unique_ptr<CGUIMultiImage> image = Make("$INFO[Skin.Slides]",
                                               "<timeperimage>100000</timeperimage>");
  ASSERT_TRUE(Listed(*image, 5)) << m_log.Text();
  const std::string first = image->GetDescription();

  info.SetLabel(slides, "");
  // An empty path is treated as no news: the five pictures and the current one stay. A path that
  // leads nowhere is different and clears both, as the last step shows.
  Step(*image, 10);
  EXPECT_EQ(5u, image->GetFiles().size());
  EXPECT_EQ(first, image->GetDescription());

  info.SetLabel(slides, "slides/b.png");
  ASSERT_TRUE(Listed(*image, 1, 20));
  EXPECT_EQ("slides/b.png", image->GetDescription());

  // A path that is neither a picture nor a folder: an empty list, nothing shown.
  info.SetLabel(slides, "nowhere");
  EXPECT_TRUE(testsupport::Eventually([&] {
    Step(*image, 30);
    return image->GetFiles().empty() && image->GetDescription().empty();
  }));
}

TEST_F(GUIMultiImageTest, AListingEndingAfterTheControlLetGoIsDropped)
{
  for (const bool destroy : {false, true})
  {
    // The hold is set before the Step that starts the job, and the test then waits for the worker
    // to arrive. The control is therefore let go in the middle of a listing in both rounds, once
    // by freeing and once by destruction.
    m_holdWorkers = true;
    m_workerWaiting = false;
    std::unique_ptr<CGUIMultiImage> image = Make("slides");
    Step(*image, 0);
    ASSERT_TRUE(testsupport::Eventually([&] { return m_workerWaiting.load(); }));
    if (destroy)
      image.reset();
    else
      image->FreeResources(false);
    m_holdWorkers = false;
    // Waits until the job manager has no such job left, so a late result has had its chance to
    // arrive before the list is checked.
    ASSERT_TRUE(testsupport::Eventually(
        [] { return CJobManager::GetInstance().IsProcessing("multiimage") == 0; }));
    if (!destroy)
    {
      EXPECT_TRUE(image->GetFiles().empty());
      EXPECT_EQ("", image->GetDescription());
    }
  }

  // A completion reported after a free is ignored as well.
  std::unique_ptr<CGUIMultiImage> image = Make("slides/a2.png");
  Step(*image, 0);
  image->FreeResources(false);
  // Reports a finished job by hand, as successful and with a file in it. The freed control must
  // still not take the list.
  CGUIMultiImage::CMultiImageJob job("slides");
  job.m_files = {"late.png"};
  image->OnJobComplete(1, true, &job);
  EXPECT_TRUE(image->GetFiles().empty());
}

} // namespace
