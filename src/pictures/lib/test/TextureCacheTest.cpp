/*
 * Drives the process-wide texture cache through its whole cycle: look up a URL, cache it, check it
 * again, export it and clear it. A lookup goes from the URL to a database row and from there to a
 * file in the thumbnails folder, so the cases compare the returned path with both. Some cases call
 * the cache's job callbacks by hand to fix the order in which a claim, a wait and a completion
 * happen. The cache and its batch of uses outlive a single test, while the profile and database
 * are new each time. Work done by background jobs is polled for, not assumed finished.
 */
#include "pictures/lib/TextureCache.h"
#include "TextureCacheFixture.h"
#include "filesystem/protocols/ImageFileServices.h"
#include "paths/PathUtils.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCacheJob.h"
#include "pictures/lib/TextureDetails.h"
#include "testsupport/Eventually.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using TextureCacheTest = CTextureCacheFixture;

TEST_F(TextureCacheTest, DirectImagesAreUsedInPlace)
{
  struct Case
  {
    std::string url;
    bool direct;
  };
  const Case cases[] = {
      {"-", false},
      {"DefaultFolder.png", true},
      {"special://skin/media/a.png", true},
      {"special://temp/a.png", true},
      {"resource://resource.images/a.png", true},
      {"special://thumbnails/0/01234567.jpg", true},
      {Thumbnails() + "/0/01234567.jpg", true},
      {"/media/poster.jpg", false},
      {"http://host/a.jpg", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.direct, CTextureCache::IsDirectImage(c.url)) << c.url;
  // The database is new and has no row for this name, so the answer comes from the direct rule
  // alone.
  CTextureDetails details;
  EXPECT_EQ("DefaultFolder.png",
            CTextureCache::GetInstance().GetCachedImage("DefaultFolder.png", details));
}

TEST_F(TextureCacheTest, CachedImagesAreFoundAndRecheckedADayLater)
{
  CTextureCache& cache = CTextureCache::GetInstance();
  CDateTime now = CDateTime::GetCurrentDateTime();
  // The clock reads the local variable by reference, so assigning to now moves the cache's time.
  cache.SetClock([&now] { return now; });
  const std::string source = MakePicture("poster.jpg", 64, 32);
  // The wrapped and the plain form must lead to the same entry: the picture is cached under one
  // and looked up under both.
  const std::string wrapped = CImageUrlUtils::GetWrappedImageURL(source);

  CTextureDetails details;
  EXPECT_EQ("", cache.GetCachedImage(wrapped, details));
  EXPECT_FALSE(cache.HasCachedImage(source));
  const std::string cached = cache.CacheImage(wrapped);
  ASSERT_EQ(CTextureCache::GetCachedPath(CTextureCache::GetCacheFile(source) + ".jpg"), cached);
  EXPECT_TRUE(std::filesystem::exists(cached));
  EXPECT_TRUE(cache.HasCachedImage(wrapped));
  EXPECT_EQ(cached, GetServices<ImageFileServices>()->lookupCachedImage(wrapped));

  // A DDS twin is preferred while no check is due, and never while one is.
  const std::string dds = PathUtils::ReplaceExtension(cached, ".dds");
  // A copy of the JPEG will do as the twin, because the lookup goes by the file's presence and
  // does not decode it.
  std::filesystem::copy_file(cached, dds);
  bool needsRecaching = true;
  EXPECT_EQ(dds, cache.CheckCachedImage(source, true, needsRecaching));
  EXPECT_FALSE(needsRecaching);

  CDateTimeSpan hours;
  // The span is 0 days and 25 hours, one hour past the day after which a source is due for a
  // check.
  hours.SetDateTimeSpan(0, 25, 0, 0);
  now = now + hours;
  EXPECT_EQ(cached, cache.CheckCachedImage(source, true, needsRecaching));
  EXPECT_TRUE(needsRecaching);

  // An unchanged source only renews the check.
  cache.BackgroundCacheImage(source);
  // The recheck runs as a background job. Once a lookup at the moved time no longer asks for
  // recaching, the new check time has been stored.
  ASSERT_TRUE(testsupport::Eventually([&] {
    cache.CheckCachedImage(source, false, needsRecaching);
    return !needsRecaching;
  }));

  // Clearing an unknown URL must leave other entries alone. Clearing the source removes its row,
  // the cached file and the DDS twin together; a twin left behind would have no row leading to it.
  // An id without a row returns false.
  cache.ClearCachedImage(m_folder.Path("unknown.jpg"));
  EXPECT_TRUE(std::filesystem::exists(cached));
  cache.ClearCachedImage(source);
  EXPECT_FALSE(std::filesystem::exists(cached));
  EXPECT_FALSE(std::filesystem::exists(dds));
  EXPECT_EQ("", cache.GetCachedImage(source, details));
  EXPECT_FALSE(cache.ClearCachedImage(12345));
}

TEST_F(TextureCacheTest, DdsFanartQueuesATwinOnlyWhenAFileWasWritten)
{
  // With this setting on, a finished caching queues a second job for the DDS twin. TearDown
  // switches it off again, as the settings object is shared between tests.
  CAdvancedSettings::GetInstance().useDDSFanart = true;
  CTextureCache& cache = CTextureCache::GetInstance();
  const std::string source = MakePicture("twin.jpg", 64, 32);
  const std::string cached = cache.CacheImage(source);
  ASSERT_NE("", cached);
  const std::string dds = PathUtils::ReplaceExtension(cached, ".dds");
  // The twin is made by a job of its own after CacheImage has returned, so its file has to be
  // waited for.
  ASSERT_TRUE(testsupport::Eventually([&] { return std::filesystem::exists(dds); }));
  bool needsRecaching = true;
  EXPECT_EQ(dds, cache.CheckCachedImage(source, true, needsRecaching));

  // An unchanged recheck writes no file, so no twin is made again.
  std::filesystem::remove(dds);
  // The current hash makes the job succeed with an empty file name, and the completion must then
  // queue nothing.
  CTextureCacheJob recheck(source, CTextureCacheJob::GetImageHash(source));
  ASSERT_TRUE(recheck.CacheTexture());
  cache.OnCachingComplete(true, recheck);
  // That nothing happens can only be shown by waiting: a twin queued by mistake gets 300 ms to
  // appear.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(std::filesystem::exists(dds));
}

TEST_F(TextureCacheTest, SecondCallerWaitsForTheFirstAndGetsItsPath)
{
  CTextureCache& cache = CTextureCache::GetInstance();
  const std::string source = MakePicture("shared.jpg", 64, 32);

  // A queued job claims the URL as it starts, as the manager reports it.
  auto job = std::make_unique<CTextureCacheJob>(source);
  // This first progress report marks the URL as being cached, before any file or row exists.
  cache.OnJobProgress(1, 0, 0, job.get());
  auto waiter = std::async(std::launch::async, [&] { return cache.CacheImage(source); });
  // The timeout shows that the second caller is blocked and has not started caching the picture
  // itself.
  EXPECT_EQ(std::future_status::timeout, waiter.wait_for(200ms));

  ASSERT_TRUE(job->CacheTexture());
  // Completion stores the row and releases the URL, in an order that lets the woken caller find
  // the path.
  cache.OnCachingComplete(true, *job);
  ASSERT_EQ(std::future_status::ready, waiter.wait_for(10s));
  const std::string cached = waiter.get();
  EXPECT_EQ(CTextureCache::GetCachedPath(job->m_details.file), cached);
  // One row and one file prove that the waiter took over the first result and did not cache the
  // picture again.
  EXPECT_EQ((Rows{{"1"}}), Query("SELECT count(*) FROM texture"));
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Thumbnails()))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(1u, files);
}

TEST_F(TextureCacheTest, JobEndingWithoutACompletionGivesItsUrlBack)
{
  CTextureCache& cache = CTextureCache::GetInstance();
  const std::string source = MakePicture("cancelled.jpg", 64, 32);
  auto job = std::make_unique<CTextureCacheJob>(source);
  cache.OnJobProgress(1, 0, 0, job.get());
  auto waiter = std::async(std::launch::async, [&] { return cache.CacheImage(source); });
  EXPECT_EQ(std::future_status::timeout, waiter.wait_for(200ms));

  // Cancelled while it ran: the manager deletes it unreported.
  job.reset();
  // Deleting the job has to release the claim, or the waiter would block for good. It wakes with
  // an empty path and does not try the caching itself.
  ASSERT_EQ(std::future_status::ready, waiter.wait_for(5s));
  EXPECT_EQ("", waiter.get());
  // Nobody holds the URL any more, so caching it now works.
  EXPECT_NE("", cache.CacheImage(source));
}

TEST_F(TextureCacheTest, FailedCachingRecordsNothing)
{
  CTextureCache& cache = CTextureCache::GetInstance();
  const std::string text = m_folder.Path("notes.txt");
  testsupport::WriteFile(text, "not a picture");
  EXPECT_EQ("", cache.CacheImage(text));
  EXPECT_EQ("", cache.CacheImage(m_folder.Path("missing.jpg")));
  // Neither the undecodable file nor the missing one may leave a row, since a row would send later
  // lookups to a file that was never written.
  EXPECT_EQ((Rows{{"0"}}), Query("SELECT count(*) FROM texture"));
}

TEST_F(TextureCacheTest, ExportCopiesTheCachedFile)
{
  CTextureCache& cache = CTextureCache::GetInstance();
  const std::string source = MakePicture("export.jpg", 64, 32);
  const std::string cached = cache.CacheImage(source);
  ASSERT_NE("", cached);

  const std::string destination = m_folder.Path("exported");
  // The destination is given without extension and gets that of the cached file, so "exported"
  // becomes "exported.jpg".
  EXPECT_TRUE(cache.Export(source, destination, false));
  EXPECT_EQ("64 32 srgb", Identify(destination + ".jpg"));

  testsupport::WriteFile(destination + ".jpg", "older");
  // The capture starts before the refused overwrite, so the check below shows that a refusal
  // because of an existing file is not logged as a failed export.
  testsupport::CLogCapture log;
  EXPECT_FALSE(cache.Export(source, destination, false));
  EXPECT_EQ("older", testsupport::ReadFile(destination + ".jpg"));
  EXPECT_TRUE(cache.Export(source, destination, true));
  EXPECT_EQ("64 32 srgb", Identify(destination + ".jpg"));
  EXPECT_FALSE(log.Has("CTextureCache::Export"));

  // No folder can be made below a file.
  const std::string lost = m_folder.Path("export.jpg/x.jpg");
  EXPECT_FALSE(cache.Export(source, lost));
  EXPECT_TRUE(log.Has("CTextureCache::Export failed exporting"));
  EXPECT_FALSE(std::filesystem::exists(lost + ".part"));
  EXPECT_FALSE(cache.Export(m_folder.Path("never.jpg"), destination, true));

  // Nothing is written through a link in the copy's place, nor in that of
  // its temporary name.
  const std::string mine = m_folder.Path("mine.txt");
  testsupport::WriteFile(mine, "mine");
  std::filesystem::create_symlink(mine, m_folder.Path("linked.jpg"));
  // Overwriting is allowed here, so the refusal is due to the link and not to the existing name.
  EXPECT_FALSE(cache.Export(source, m_folder.Path("linked"), true));
  // The copy is first written as the final name plus .part, so exporting to "parted" goes through
  // "parted.jpg.part".
  std::filesystem::create_symlink(mine, m_folder.Path("parted.jpg.part"));
  EXPECT_FALSE(cache.Export(source, m_folder.Path("parted"), true));
  EXPECT_EQ("mine", testsupport::ReadFile(mine));
  EXPECT_FALSE(std::filesystem::exists(m_folder.Path("parted.jpg")));
}

TEST_F(TextureCacheTest, UsesAreWrittenAHundredAtATime)
{
  CTextureCache& cache = CTextureCache::GetInstance();
  // A size of its own: uses left over from earlier tests name rows by id,
  // width and height, and ids start again in each test's database.
  const std::string source = MakePicture("counted.jpg", 48, 24);
  ASSERT_NE("", cache.CacheImage(source));
  bool needsRecaching = false;
  // Gives -1 unless there is exactly one sizes row, so a missing or doubled row cannot pass for a
  // count.
  const auto useCount = [&] {
    const Rows rows = Query("SELECT usecount FROM sizes");
    return rows.size() == 1 ? std::stoi(rows[0][0]) : -1;
  };
  const auto settled = [&](int count) {
    return testsupport::Eventually([&] { return useCount() == count; });
  };

  // The batch is process-wide and may hold uses of earlier tests: a hundred
  // lookups write it exactly once, and what was written tells what is left.
  for (int i = 0; i < 100; ++i)
    cache.CheckCachedImage(source, false, needsRecaching);
  ASSERT_TRUE(testsupport::Eventually([&] { return useCount() > 1; }));
  // The poll ends at the first count above 1; the pause lets any rest of the batch land before the
  // count is read.
  std::this_thread::sleep_for(200ms);
  const int written = useCount();
  // The row starts at 1 when the picture is cached. If 30 older uses were waiting, the 70th lookup
  // fills the batch: written is 71, and 100 - 70 leaves 30 uses in the next batch.
  const int left = 100 - (written - 1);

  // Fills the batch to 99, one short of a write. With 30 left that takes 69 lookups, and the
  // stored count must stay at 71.
  for (int i = left; i < 99; ++i)
    cache.CheckCachedImage(source, false, needsRecaching);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(written, useCount());
  // The hundredth use writes the batch. It holds uses of this row alone by now, so the count grows
  // by exactly 100, from 71 to 171 in the example.
  cache.CheckCachedImage(source, false, needsRecaching);
  EXPECT_TRUE(settled(written + 100));
}

TEST_F(TextureCacheTest, WebImagesAreCachedFromTheServer)
{
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  // The file must lie in the server's root before the cache asks for it; the source picture stays
  // in the test folder.
  std::filesystem::copy_file(MakePicture("web.jpg", 64, 32), nginx.Root() / "web.jpg");
  CTextureCache& cache = CTextureCache::GetInstance();

  const std::string cached = cache.CacheImage(nginx.Url("web.jpg"));
  ASSERT_NE("", cached);
  EXPECT_EQ("64 32 srgb", Identify(cached));
  // Web images are never checked again.
  EXPECT_EQ((Rows{{""}}), Query("SELECT lasthashcheck FROM texture"));

  // An error answer from the server counts as failed caching: the path is empty and the row of the
  // first picture remains the only one.
  EXPECT_EQ("", cache.CacheImage(nginx.Url("missing.jpg")));
  EXPECT_EQ((Rows{{"1"}}), Query("SELECT count(*) FROM texture"));
}

} // namespace
