#include "core/Event.h"
#include "items/FileItem.h"
#include "jobs/Job.h"
#include "pictures/PictureInfoWiring.h"
#include "pictures/PictureThumbLoader.h"
#include "pictures/PictureThumbServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include <atomic>
#include <string>

#include <gtest/gtest.h>

namespace
{

// The counters are atomic because jobs change them on worker threads while the test reads them.
std::atomic<int> g_created{0};
// Counts jobs whose work has started; it does not go down when they finish.
std::atomic<int> g_running{0};
// Goes up in the constructor and down in the destructor, so it shows whether a refused job was
// deleted. SetUp leaves it alone, since it returns to zero by itself.
std::atomic<int> g_alive{0};
CEvent g_release(true);

// Stands in for the video library's extraction job: equal when the list
// path and target are, and held in its work until the test lets it go.
class CHeldExtraction : public CJob
{
public:
  CHeldExtraction(std::string listPath, std::string target)
      : m_listPath(std::move(listPath)), m_target(std::move(target))
  {
    ++g_created;
    ++g_alive;
  }
  ~CHeldExtraction() override { --g_alive; }
  bool DoWork() override
  {
    ++g_running;
    g_release.Wait();
    // Reports failure, as no thumb file was written.
    return false;
  }
  bool operator==(const CJob* job) const override
  {
    const auto* other = dynamic_cast<const CHeldExtraction*>(job);
    // A job of another type casts to null and compares as unequal.
    return other != nullptr && other->m_listPath == m_listPath && other->m_target == m_target;
  }

private:
  std::string m_listPath;
  std::string m_target;
};

class VideoThumbTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
  }
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    CAdvancedSettings::GetInstance().Initialize();
    WirePictureInfo();
    g_created = 0;
    g_running = 0;
    g_release.Reset();
  }

  static PictureThumbServices StandIn()
  {
    PictureThumbServices video;
    video.getEmbeddedThumbURL = [](const CFileItem& item) {
      return "image://video@" + item.GetPath() + "/";
    };
    video.createThumbExtractor = [](const CFileItem&, const std::string& listPath,
                                    const std::string& target) -> CJob* {
      return new CHeldExtraction(listPath, target);
    };
    return video;
  }
};

TEST_F(VideoThumbTest, OneExtractionAtATimeAndOnlyWhenBothSettingsAreOn)
{
  testsupport::CScopedServices<PictureThumbServices> video(StandIn());
  CFileItem clip("/pictures/holiday/clip.mp4", false);
  ASSERT_TRUE(clip.IsVideo());

  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_EXTRACTTHUMB, true));
  // With one of the two settings off, not even the job object may be created.
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_EXTRACTFLAGS, false));
  {
    CPictureThumbLoader loader;
    loader.LoadItemCached(&clip);
    EXPECT_EQ(0, g_created);
  }

  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_EXTRACTFLAGS, true));
  CPictureThumbLoader loader;
  loader.LoadItemCached(&clip);
  // The first job must be at work before the second request, so that the request meets a running
  // job and not a finished one.
  ASSERT_TRUE(testsupport::Eventually([] { return g_running == 1; }));
  // An equal job while the first runs is refused (and deleted at once).
  loader.LoadItemCached(&clip);
  // Two jobs were built but one is left alive: the second was compared, refused and destroyed.
  EXPECT_EQ(2, g_created);
  EXPECT_EQ(1, g_alive);
  EXPECT_EQ("", clip.GetArt("thumb"));
  g_release.Set();
  // Waits for the held job to be destroyed, so that it does not run on into the next test.
  EXPECT_TRUE(testsupport::Eventually([] { return g_alive == 0; }));
}

TEST_F(VideoThumbTest, WithoutTheVideoArtLoaderNothingIsQueued)
{
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_EXTRACTTHUMB, true));
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_EXTRACTFLAGS, true));
  CFileItem clip("/pictures/holiday/clip.mp4", false);
  CPictureThumbLoader loader;
  // The item still counts as handled: it has no thumb but receives the default video icon.
  EXPECT_TRUE(loader.LoadItemCached(&clip));
  EXPECT_EQ(0, g_created);
  EXPECT_EQ("", clip.GetArt("thumb"));
  EXPECT_EQ("DefaultVideo.png", clip.GetIconImage());
}

} // namespace
