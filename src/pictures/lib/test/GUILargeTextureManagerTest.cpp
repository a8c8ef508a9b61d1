#include "pictures/lib/GUILargeTextureManager.h"
#include "TextureCacheFixture.h"
#include "pictures/lib/ImageLoader.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureCacheJob.h"
#include "pictures/lib/TextureDetails.h"
#include "rendering/Texture.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace
{

using namespace std::chrono_literals;

class GUILargeTextureManagerTest : public CTextureCacheFixture
{
protected:
  void SetUp() override
  {
    CTextureCacheFixture::SetUp();
    m_manager.SetClock([this] { return m_frameTime.load(); });
    m_manager.SetLoaderHook([this](CImageLoader&) { ++m_loaders; });
  }

  // Polls as the GUI does, frame after frame, until the loader has completed.
  bool Loaded(const std::string& path, CTextureArray& texture)
  {
    return testsupport::Eventually([&] {
      m_manager.GetImage(path, texture, false);
      return m_manager.QueuedCount() == 0;
    });
  }

  std::atomic<unsigned int> m_frameTime{10000};
  std::atomic<int> m_loaders{0};
  CGUILargeTextureManager m_manager;
};

TEST_F(GUILargeTextureManagerTest, ControlsShareOneLoadAndAReleasedImageWaitsBeforeItGoes)
{
  const std::string path = MakePicture("fanart.jpg", 64, 32);
  CTextureArray first;
  CTextureArray second;
  EXPECT_TRUE(m_manager.GetImage(path, first, true));
  EXPECT_TRUE(m_manager.GetImage(path, second, true));
  EXPECT_EQ(1, m_loaders.load());
  EXPECT_EQ(2, m_manager.GetRefCount(path));

  ASSERT_TRUE(Loaded(path, first));
  ASSERT_TRUE(m_manager.GetImage(path, first, false));
  ASSERT_EQ(1u, first.size());
  EXPECT_EQ(64, first.m_width);
  CBaseTexture* const loaded = first.m_textures[0];

  m_manager.ReleaseImage(path);
  m_manager.ReleaseImage(path);
  EXPECT_EQ(0, m_manager.GetRefCount(path));
  // Asked for again within the grace period: the same texture, no new load.
  m_frameTime += 1999;
  CTextureArray again;
  EXPECT_TRUE(m_manager.GetImage(path, again, true));
  ASSERT_EQ(1u, again.size());
  EXPECT_EQ(loaded, again.m_textures[0]);
  EXPECT_EQ(1, m_loaders.load());

  m_manager.ReleaseImage(path);
  const unsigned int timeToDelete = m_frameTime + CGUILargeTextureManager::DeleteDelayMillis;
  m_frameTime = timeToDelete;
  m_manager.PurgeUnreferencedImages(false);
  EXPECT_TRUE(m_manager.GetImage(path, again, false));
  m_frameTime = timeToDelete + 1;
  m_manager.PurgeUnreferencedImages(false);
  CTextureArray gone;
  EXPECT_TRUE(m_manager.GetImage(path, gone, false));
  EXPECT_EQ(0u, gone.size());
  EXPECT_EQ(0, m_manager.GetRefCount(path));
}

TEST_F(GUILargeTextureManagerTest, ReleaseImmediatelyAndPurgeImmediately)
{
  const std::string path = MakePicture("poster.jpg", 32, 32);
  CTextureArray texture;
  m_manager.GetImage(path, texture, true);
  ASSERT_TRUE(Loaded(path, texture));
  m_manager.ReleaseImage(path, true);
  EXPECT_EQ(0, m_manager.GetRefCount(path));

  m_manager.GetImage(path, texture, true);
  ASSERT_TRUE(Loaded(path, texture));
  m_manager.ReleaseImage(path);
  m_manager.PurgeUnreferencedImages(true);
  EXPECT_EQ(0, m_manager.GetRefCount(path));
  EXPECT_EQ(2, m_loaders.load());
}

TEST_F(GUILargeTextureManagerTest, ReleasingAQueuedImageCancelsItsLoad)
{
  const std::string path = MakePicture("slow.jpg", 32, 32);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> started{false};
  m_manager.SetLoaderHook([&](CImageLoader& loader) {
    ++m_loaders;
    loader.SetClock([&, released] {
      started = true;
      released.wait();
      return 0u;
    });
  });

  // Without the cache the loader times its direct load, where it is held.
  CTextureArray texture;
  EXPECT_TRUE(m_manager.GetImage(path, texture, true, false));
  ASSERT_TRUE(testsupport::Eventually([&] { return started.load(); }));
  m_manager.ReleaseImage(path);
  EXPECT_EQ(0u, m_manager.QueuedCount());
  release.set_value();

  // The loader runs to its end unheard: nothing turns up as allocated.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(0, m_manager.GetRefCount(path));
  CTextureArray none;
  m_manager.GetImage(path, none, false);
  EXPECT_EQ(0u, none.size());
}

TEST_F(GUILargeTextureManagerTest, AnImageBeingCachedElsewhereIsShownOnceCached)
{
  // The listing's thumb loader queues the caching of a thumb as the list
  // asks to show it.
  CTextureCache& cache = CTextureCache::GetInstance();
  const std::string thumb = CImageUrlUtils::GetWrappedThumbURL(MakePicture("race.jpg", 64, 32));
  auto job = std::make_unique<CTextureCacheJob>(CImageUrlUtils::UnwrapImageURL(thumb));
  cache.OnJobProgress(1, 0, 0, job.get());

  CTextureArray texture;
  EXPECT_TRUE(m_manager.GetImage(thumb, texture, true));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(1u, m_manager.QueuedCount());
  ASSERT_TRUE(job->CacheTexture());
  cache.OnCachingComplete(true, *job);

  ASSERT_TRUE(Loaded(thumb, texture));
  EXPECT_TRUE(m_manager.GetImage(thumb, texture, false));
  ASSERT_EQ(1u, texture.size());
  EXPECT_EQ(64, texture.m_width);
}

TEST_F(GUILargeTextureManagerTest, FailedLoadAnswersFalseUntilReleased)
{
  const std::string path = m_folder.Path("missing.jpg");
  CTextureArray texture;
  EXPECT_TRUE(m_manager.GetImage(path, texture, true));
  ASSERT_TRUE(Loaded(path, texture));
  EXPECT_FALSE(m_manager.GetImage(path, texture, false));
  EXPECT_FALSE(m_manager.GetImage(path, texture, false));
  EXPECT_EQ(1, m_loaders.load());
  m_manager.ReleaseImage(path, true);
  EXPECT_TRUE(m_manager.GetImage(path, texture, true));
  EXPECT_EQ(2, m_loaders.load());
}

TEST_F(GUILargeTextureManagerTest, LoaderLogsLoadsSlowerThanAHundredMilliseconds)
{
  const std::string path = MakePicture("timed.jpg", 16, 16);
  testsupport::CLogCapture log;
  for (const unsigned int took : {100u, 101u})
  {
    CImageLoader loader(path, false);
    unsigned int reading = 0;
    loader.SetClock([&] { return reading++ == 0 ? 5000u : 5000u + took; });
    EXPECT_TRUE(loader.DoWork());
    ASSERT_NE(nullptr, loader.m_texture);
    EXPECT_EQ(took > 100, log.Has("took " + std::to_string(took) + " ms to load")) << took;
  }

  CImageLoader missing(m_folder.Path("missing.jpg"), false);
  EXPECT_FALSE(missing.DoWork());
  EXPECT_TRUE(log.Has("Direct texture file loading failed"));

  // Through the cache, the picture is cached first and then loaded.
  CImageLoader cached(path, true);
  EXPECT_TRUE(cached.DoWork());
  EXPECT_NE(nullptr, cached.m_texture);
  CTextureDetails details;
  EXPECT_NE("", CTextureCache::GetInstance().GetCachedImage(path, details));
}

} // namespace
