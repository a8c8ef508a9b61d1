/*
 * Runs CPictureInfoLoader over real folders and tells from GetTagReads whether tags came from the
 * pictures or from the cache file of an earlier visit. Each test lists a folder with List, loads
 * it with Run and then looks at the items and at the path CacheFile gives. The picture folder is
 * built once and shared, while the temp path, where the cache files go, is new for each test.
 */
#include "pictures/PictureInfoLoader.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/windows/lib/IProgressCallback.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pictures/PictureInfoTag.h"
#include "pictures/PictureInfoWiring.h"
#include "pictures/test/PictureFixtures.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/Eventually.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

using testsupport::CTempFolder;

namespace
{

constexpr int Pictures = 30;

// Collects the paths the loader reports. The lock is needed because loading can go on after Load
// has returned, so reports may come from another thread. Being a set, it counts a path reported
// twice once.
class CCountingObserver : public IBackgroundLoaderObserver
{
public:
  void OnItemLoaded(CFileItem* item) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paths.insert(item->GetPath());
  }
  std::set<std::string> Paths()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths;
  }

private:
  std::mutex m_mutex;
  std::set<std::string> m_paths;
};

// Stops the pass after a number of steps, as a cancelled progress dialog does.
class CStoppingProgress : public IProgressCallback
{
public:
  explicit CStoppingProgress(int steps) : m_steps(steps) {}
  // With 10 steps this stays false until the tenth step is counted. The counter is atomic because
  // the loader may advance and ask from different threads.
  bool Abort() override { return m_done >= m_steps; }
  void SetProgressMaximum(int maximum) override { m_maximum = maximum; }
  void AdvanceProgress(int steps) override { m_done += steps; }
  std::atomic<int> m_maximum{0};

private:
  const int m_steps;
  std::atomic<int> m_done{0};
};

class PictureInfoLoaderTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    WirePictureInfo();
  }
  // Setting the pointer back to null lets SetUp build the folder again if the suite is run a
  // second time in one process.
  static void TearDownTestSuite()
  {
    delete s_folder;
    s_folder = nullptr;
  }

  // One folder for the suite: thirty tagged pictures, two videos, a comic
  // archive and a subfolder, and a folder of folders.
  static void SetUpFolder()
  {
    if (!picturetest::HaveTools())
      return;
    s_folder = new CTempFolder("pemtar-picinfo");
    const std::string first = s_folder->Path("pictures/photo00.jpg");
    // Creates the parent "pictures" as well, which must exist before convert can write the first
    // photo into it.
    std::filesystem::create_directories(s_folder->Path("pictures/subfolder"));
    picturetest::MakeTaggedJpeg(first);
    // Starts at 1 because photo00 is the source of the copies. The zero keeps two digits, so 7
    // gives photo07.jpg, the name a test uses later.
    for (int i = 1; i < Pictures; ++i)
      std::filesystem::copy_file(first,
                                 s_folder->Path("pictures/photo" + std::string(i < 10 ? "0" : "") +
                                                std::to_string(i) + ".jpg"));
    s_folder->Write("pictures/clip1.mp4", "not really a video");
    s_folder->Write("pictures/clip2.avi", "not really a video");
    s_folder->Write("pictures/comic.cbz", "not really a comic");
    s_folder->Write("folders/a/x.txt", "");
    s_folder->Write("folders/b/x.txt", "");
  }

  void SetUp() override
  {
    if (!picturetest::HaveTools())
      GTEST_SKIP() << "ImageMagick and exiftool are needed";
    // Built by the first test that gets past the tool check; later tests find the pointer set.
    if (s_folder == nullptr)
      SetUpFolder();
    CAdvancedSettings::GetInstance().Initialize();
    // Read before SetTempPath replaces it, so that TearDown can put it back.
    m_previousTemp = CSpecialPaths::GetPath("temp");
    std::filesystem::create_directories(m_temp.Path("temp"));
    CSpecialPaths::SetTempPath(m_temp.Path("temp") + "/");
  }
  void TearDown() override { CSpecialPaths::SetTempPath(m_previousTemp); }

  static std::string Folder(const std::string& name) { return s_folder->Path(name) + "/"; }

  // ASSERT_TRUE needs a function returning void, so the list is handed back through the parameter.
  static void List(const std::string& folder, CFileItemList& items)
  {
    items.Clear();
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(folder, items));
    items.SetPath(folder);
  }

  // Translated into a real path because std::filesystem knows nothing of the special paths.
  std::string CacheFile(const CFileItemList& items) const
  {
    return CSpecialPaths::TranslatePath(items.GetDiscFileCache(0));
  }

  // Waits for the loader to finish and then stops its thread. Observers and progress objects are
  // declared after the loader in the tests and so are destroyed before it; no thread may still be
  // using them by then.
  static void Run(CPictureInfoLoader& loader, CFileItemList& items)
  {
    loader.Load(items);
    ASSERT_TRUE(testsupport::Eventually([&] { return !loader.IsLoading(); }));
    loader.StopThread();
  }

  // Changes to it last for the rest of the suite, such as the later file time given to photo07.
  static CTempFolder* s_folder;
  // A member and therefore new for each test: a cache file left by one test would otherwise spare
  // the next one its reads, or be found where none is expected.
  CTempFolder m_temp{"pemtar-picinfo-temp"};
  std::string m_previousTemp;
};

CTempFolder* PictureInfoLoaderTest::s_folder = nullptr;

TEST_F(PictureInfoLoaderTest, SecondVisitCopiesTagsFromTheCacheFile)
{
  CFileItemList items;
  List(Folder("pictures"), items);
  // 30 pictures, 2 videos, 1 comic and 1 subfolder make 34 entries.
  ASSERT_EQ(Pictures + 4, items.Size());

  CPictureInfoLoader loader;
  CCountingObserver observer;
  loader.SetObserver(&observer);
  Run(loader, items);
  EXPECT_EQ(Pictures, loader.GetTagReads());
  const std::string cacheFile = CacheFile(items);
  ASSERT_TRUE(std::filesystem::exists(cacheFile));
  EXPECT_EQ(static_cast<size_t>(Pictures), observer.Paths().size());
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    // The videos, the comic and the subfolder must get neither a tag nor a report to the observer.
    const bool picture = item->GetPath().ends_with(".jpg");
    EXPECT_EQ(picture, item->HasPictureInfoTag()) << item->GetPath();
    if (picture)
    {
      EXPECT_EQ("Canon", item->GetPictureInfoTag()->GetInfo(922));
    }
    EXPECT_EQ(picture, observer.Paths().count(item->GetPath()) == 1) << item->GetPath();
  }

  // The second visit reads no file and leaves the cache file alone.
  const auto written = std::filesystem::last_write_time(cacheFile) - std::chrono::hours(1);
  // Set back by an hour so that a rewrite shows as a different time, even if it comes within the
  // same clock tick as the first write.
  std::filesystem::last_write_time(cacheFile, written);
  CFileItemList again;
  List(Folder("pictures"), again);
  CPictureInfoLoader second;
  Run(second, again);
  EXPECT_EQ(0, second.GetTagReads());
  EXPECT_EQ(written, std::filesystem::last_write_time(cacheFile));
  // No picture was read on this visit, so a make found here can only come from the cache file.
  for (int i = 0; i < again.Size(); ++i)
  {
    if (again.Get(i)->GetPath().ends_with(".jpg"))
    {
      EXPECT_EQ("Canon", again.Get(i)->GetPictureInfoTag()->GetInfo(922));
    }
  }

  // A picture changed since then is read again, and the cache file renewed.
  const std::string touched = s_folder->Path("pictures/photo07.jpg");
  std::filesystem::last_write_time(touched, std::filesystem::last_write_time(touched) +
                                                std::chrono::hours(2));
  CFileItemList third;
  List(Folder("pictures"), third);
  CPictureInfoLoader loader3;
  Run(loader3, third);
  // The other 29 pictures are still served from the cache; one changed file must not make the
  // whole folder be read again.
  EXPECT_EQ(1, loader3.GetTagReads());
  EXPECT_NE(written, std::filesystem::last_write_time(cacheFile));
}

TEST_F(PictureInfoLoaderTest, FoldersOnlyReadAndWriteNothing)
{
  CFileItemList items;
  List(Folder("folders"), items);
  // The two subfolders a and b; the text files lie inside them and are not listed.
  ASSERT_EQ(2, items.Size());
  CPictureInfoLoader loader;
  Run(loader, items);
  EXPECT_EQ(0, loader.GetTagReads());
  EXPECT_FALSE(std::filesystem::exists(CacheFile(items)));
}

TEST_F(PictureInfoLoaderTest, StoppedPassWritesNoCacheFile)
{
  CFileItemList items;
  List(Folder("pictures"), items);
  CPictureInfoLoader loader;
  CStoppingProgress progress(10);
  loader.SetProgressCallback(&progress);
  Run(loader, items);
  // 33 steps, one fewer than the 34 entries listed.
  EXPECT_EQ(Pictures + 3, progress.m_maximum);
  // Only a range is checked, because the number of reads need not match the ten steps exactly when
  // the pass stops.
  EXPECT_GT(loader.GetTagReads(), 0);
  EXPECT_LT(loader.GetTagReads(), Pictures);
  // Most pictures have no tag yet at this point, so a cache file written now would record an
  // unfinished pass.
  EXPECT_FALSE(std::filesystem::exists(CacheFile(items)));
}

} // namespace
