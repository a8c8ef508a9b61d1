/*
 * Runs the caching job on real pictures and checks the two things it leaves behind: its details
 * and the file under the thumbnails folder. Most cases build a job from a source path or image
 * URL, run it on the test's own thread and read m_details, so neither the queue nor the database
 * takes part. The hash ties the cases together: it is taken from the source, kept in the details
 * and given to a later job, which then writes nothing if it still matches. The DDS job starts from
 * the file the caching job wrote. Job equality is checked last, as a queue relies on it.
 */
#include "pictures/lib/TextureCacheJob.h"
#include "TextureCacheFixture.h"
#include "jobs/JobManager.h"
#include "jobs/JobQueue.h"
#include "paths/PathUtils.h"
#include "pictures/lib/TextureDetails.h"
#include "rendering/DDSImage.h"
#include "rendering/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

namespace
{

using TextureCacheJobTest = CTextureCacheFixture;

TEST_F(TextureCacheJobTest, HashIsModificationTimeAndSize)
{
  const std::string empty = m_folder.Path("empty.jpg");
  std::ofstream(empty).close();
  // Both times are set to one second after the epoch, so an empty file must hash to d1s0.
  utimbuf times{1, 1};
  ASSERT_EQ(0, utime(empty.c_str(), &times));
  EXPECT_EQ("d1s0", CTextureCacheJob::GetImageHash(empty));

  // A fresh picture has no fixed time or size, so the expected hash is built from what stat
  // reports.
  const std::string sized = MakePicture("sized.jpg", 8, 8);
  struct stat status
  {};
  ASSERT_EQ(0, stat(sized.c_str(), &status));
  EXPECT_EQ("d" + std::to_string(status.st_mtime) + "s" + std::to_string(status.st_size),
            CTextureCacheJob::GetImageHash(sized));

  // A missing source gives an empty hash, and its job fails before it creates the thumbnails
  // folder.
  EXPECT_EQ("", CTextureCacheJob::GetImageHash(m_folder.Path("missing.jpg")));
  CTextureCacheJob missing(m_folder.Path("missing.jpg"));
  EXPECT_FALSE(missing.CacheTexture());
  EXPECT_FALSE(std::filesystem::exists(Thumbnails()));
}

TEST_F(TextureCacheJobTest, ImageUrlsDecodeToSourceSizeAndOptions)
{
  struct Case
  {
    std::string url;
    std::string source;
    unsigned int width, height;
    int algorithm;
    std::string info;
  };
  // size=thumb gives 360 by 360 and wins over width=100. A leading zero means octal, so 010 is 8,
  // while 0x100 comes out as 0. Blanks around a number are accepted, a negative or unreadable
  // number becomes 0, and a huge one is cut to 8192. A scaling name that isn't known falls back to
  // 0. The flipped option takes the place of the music type in info.
  const Case cases[] = {
      {"/plain.jpg", "/plain.jpg", 0, 0, 0, ""},
      {"image://video@%2fa.mkv/", "", 0, 0, 0, ""},
      {"image://%2fa.jpg/transform?size=thumb&width=100", "/a.jpg", 360, 360, 0, ""},
      {"image://%2fa.jpg/transform?width=010&height=0x100", "/a.jpg", 8, 0, 0, ""},
      {"image://%2fa.jpg/transform?width=abc&height=%2020%20", "/a.jpg", 0, 20, 0, ""},
      {"image://%2fa.jpg/transform?width=-5&height=99999999", "/a.jpg", 0, 8192, 0, ""},
      {"image://%2fa.jpg/transform?scaling_algorithm=Lanczos", "/a.jpg", 0, 0, 10, ""},
      {"image://%2fa.jpg/transform?scaling_algorithm=cubic", "/a.jpg", 0, 0, 0, ""},
      {"image://music@%2fa.mp3/", "/a.mp3", 0, 0, 0, "music"},
      {"image://music@%2fa.mp3/transform?flipped", "/a.mp3", 0, 0, 0, "flipped"},
  };
  for (const Case& c : cases)
  {
    // The outputs start with values no case expects, which proves that they are written even for a
    // plain path or a refused video URL.
    unsigned int width = 1;
    unsigned int height = 1;
    int algorithm = 1;
    std::string info = "x";
    EXPECT_EQ(c.source, CTextureCacheJob::DecodeImageURL(c.url, width, height, algorithm, info))
        << c.url;
    EXPECT_EQ(c.width, width) << c.url;
    EXPECT_EQ(c.height, height) << c.url;
    EXPECT_EQ(c.algorithm, algorithm) << c.url;
    EXPECT_EQ(c.info, info) << c.url;
  }

  // Nothing is cached for a type this cache never makes.
  CTextureCacheJob video("image://video@%2fa.mkv/");
  EXPECT_FALSE(video.CacheTexture());
}

TEST_F(TextureCacheJobTest, ArchivesAreNoPicturesAndFlippedMirrors)
{
  const std::string jpeg = MakePicture("real.jpg", 16, 8);
  for (const std::string extension : {".zip", ".rar", ".cbz", ".cbr"})
  {
    // The copy holds valid JPEG data, so a null result can only come from the extension.
    const std::string archive = m_folder.Path("picture" + extension);
    std::filesystem::copy_file(jpeg, archive);
    EXPECT_EQ(nullptr,
              std::unique_ptr<CBaseTexture>(CTextureCacheJob::LoadImage(archive, 0, 0, "")))
        << extension;
  }
  const std::unique_ptr<CBaseTexture> plain(CTextureCacheJob::LoadImage(jpeg, 0, 0, ""));
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(16u, plain->GetWidth());
  const std::unique_ptr<CBaseTexture> flipped(CTextureCacheJob::LoadImage(jpeg, 0, 0, "flipped"));
  ASSERT_NE(nullptr, flipped);
  // Flipping toggles the lowest orientation bit, so 0 becomes 1; the pixels are not compared.
  EXPECT_EQ(plain->GetOrientation() ^ 1, flipped->GetOrientation());
  // Without the music UI there is no embedded art: the path is tried as a picture.
  const std::unique_ptr<CBaseTexture> music(CTextureCacheJob::LoadImage(jpeg, 0, 0, "music"));
  EXPECT_NE(nullptr, music);
}

TEST_F(TextureCacheJobTest, AlphaIsCachedAsPngAndAnUnchangedSourceWritesNothing)
{
  struct Case
  {
    std::string name;
    bool alpha;
    std::string extension, identified;
  };
  const Case cases[] = {{"opaque.jpg", false, ".jpg", "64 32 srgb"},
                        {"clear.png", true, ".png", "64 32 srgba"}};
  for (const Case& c : cases)
  {
    const std::string source = MakePicture(c.name, 64, 32, c.alpha);
    CTextureCacheJob job(source);
    ASSERT_TRUE(job.CacheTexture()) << c.name;
    // GetCacheFile gives a name without extension; the job adds .png for a picture with alpha and
    // .jpg otherwise.
    EXPECT_EQ(CTextureCache::GetCacheFile(source) + c.extension, job.m_details.file);
    EXPECT_EQ(64u, job.m_details.width);
    EXPECT_EQ(32u, job.m_details.height);
    EXPECT_TRUE(job.m_details.updateable);
    EXPECT_EQ(c.identified, Identify(CTextureCache::GetCachedPath(job.m_details.file)));

    // Given the hash of the first run, the job succeeds but leaves the file name empty, which is
    // how a caller tells "unchanged" from "written".
    CTextureCacheJob recheck(source, job.m_details.hash);
    ASSERT_TRUE(recheck.CacheTexture());
    EXPECT_EQ("", recheck.m_details.file);
    EXPECT_EQ(job.m_details.hash, recheck.m_details.hash);
  }
  EXPECT_FALSE(CTextureCacheJob::IsUpdateableUrl("https://host/a.jpg"));
  EXPECT_TRUE(CTextureCacheJob::IsUpdateableUrl("/a.jpg"));
}

TEST_F(TextureCacheJobTest, NothingIsCachedWithoutAThumbnailsFolder)
{
  const std::string source = MakePicture("homeless.jpg", 16, 16);
  CSpecialPaths::SetMasterProfilePath("");
  CTextureCacheJob job(source);
  EXPECT_FALSE(job.CacheTexture());
  // With no profile the cached path is empty, so the bare cache path is checked as well: a file
  // written there would land relative to the working directory.
  EXPECT_EQ("", CTextureCache::GetCachedPath(job.m_cachePath + ".jpg"));
  EXPECT_FALSE(std::filesystem::exists(job.m_cachePath + ".jpg"));
  EXPECT_FALSE(std::filesystem::exists(Thumbnails()));
}

TEST_F(TextureCacheJobTest, DdsTwinIsReadBackByTheDdsLoader)
{
  const std::string source = MakePicture("fanart.jpg", 64, 32);
  CTextureCacheJob job(source);
  ASSERT_TRUE(job.CacheTexture());
  const std::string cached = CTextureCache::GetCachedPath(job.m_details.file);

  CTextureDDSJob dds(cached);
  ASSERT_TRUE(dds.DoWork());
  CDDSImage image;
  ASSERT_TRUE(image.ReadFile(PathUtils::ReplaceExtension(cached, ".dds")));
  EXPECT_EQ(64u, image.GetWidth());
  EXPECT_EQ(32u, image.GetHeight());

  // A source that is already a .dds is refused; its twin would have the same name.
  CTextureDDSJob again(PathUtils::ReplaceExtension(cached, ".dds"));
  EXPECT_FALSE(again.DoWork());
}

TEST_F(TextureCacheJobTest, QueueRefusesEqualJobs)
{
  CTextureDetails one;
  one.id = 1;
  one.file = "a.jpg";
  one.width = 10;
  CTextureDetails other = one;
  other.width = 11;

  // Batches are equal when they have the same length and equal entries; a width of 11 instead of
  // 10 is enough to tell two apart.
  const CTextureUseCountJob batch({one, one});
  const CTextureUseCountJob same({one, one});
  const CTextureUseCountJob shorter({one});
  const CTextureUseCountJob different({one, other});
  EXPECT_TRUE(batch == &same);
  EXPECT_FALSE(batch == &shorter);
  EXPECT_FALSE(batch == &different);

  // Caching jobs compare by path without regard to case, and the old hash plays no part. A job of
  // another type is never equal.
  const CTextureCacheJob first("/a.jpg");
  const CTextureCacheJob upper("/A.JPG", "d1s1");
  const CTextureCacheJob elsewhere("/b.jpg");
  EXPECT_TRUE(first == &upper);
  EXPECT_FALSE(first == &elsewhere);
  EXPECT_FALSE(first == &batch);

  // Held by the paused manager, the first batch is still running when the
  // equal one comes.
  CJobManager::GetInstance().PauseJobs();
  {
    CJobQueue queue(false, 1, JobPriority::LowPausable);
    EXPECT_TRUE(queue.AddJob(new CTextureUseCountJob({one, one})));
    EXPECT_FALSE(queue.AddJob(new CTextureUseCountJob({one, one})));
    EXPECT_TRUE(queue.AddJob(new CTextureUseCountJob({one})));
    // Cancelled before the manager resumes, so that these made-up uses are not left to run.
    queue.CancelJobs();
  }
  CJobManager::GetInstance().UnPauseJobs();
}

} // namespace
