/*
 * Runs the program and picture thumb loaders over real files in a temporary folder and checks both
 * the art on the items and the rows written to the texture database. A test builds its files,
 * hands a list to a loader, waits for the background pass to end and then reads the results, so
 * art is compared after the loader's thread is done with the items. Folder and comic thumbs are
 * made by direct calls instead, with no thread. The tests share the fixture's folder and database
 * helpers, and a second loader shows what was remembered apart from the first one.
 */
#include "pictures/ThumbLoader.h"
#include "core/Event.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "pictures/PictureInfoWiring.h"
#include "pictures/PictureThumbLoader.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/test/TextureCacheFixture.h"
#include "testsupport/Eventually.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace
{

class ThumbLoaderTest : public CTextureCacheFixture
{
protected:
  void SetUp() override
  {
    CTextureCacheFixture::SetUp();
    WirePictureInfo();
  }

  // The path table as the database file holds it; background caching jobs
  // may hold the file's lock for a moment.
  std::string PathRow(const std::string& path, const std::string& expected = "")
  {
    // The row comes back as type and texture joined by a space, such as "thumb
    // /tmp/apps/game/folder.jpg", or as an empty string when there is none. It keeps the last
    // value read, so a failed comparison prints what the table really held.
    std::string row;
    testsupport::Eventually(
        [&] {
          const Rows rows = Query("SELECT type, texture FROM path WHERE url = '" + path + "'");
          row = rows.empty() ? std::string() : rows[0][0] + " " + rows[0][1];
          // An expected row may be written a little later and is polled for up to five seconds. An
          // empty expectation gets no waiting time, because there is no event to wait for.
          return row == expected;
        },
        std::chrono::seconds(expected.empty() ? 0 : 5));
    return row;
  }

  // Takes a full source path but a target relative to the test folder, and returns the full target
  // path, ready to compare with an item's art.
  std::string Copy(const std::string& from, const std::string& to)
  {
    std::filesystem::copy_file(from, m_folder.Path(to));
    return m_folder.Path(to);
  }

  // The list is filled on the loader's thread, so it must outlive this call and is read by the
  // tests after it. A failed assertion here returns from Pass alone, and the calling test runs on.
  static void Pass(CThumbLoader& loader, CFileItemList& items)
  {
    loader.Load(items);
    ASSERT_TRUE(testsupport::Eventually([&] { return !loader.IsLoading(); }));
    loader.StopThread();
  }

  static CFileItemPtr Folder(const std::string& path)
  {
    // The slash becomes part of the item's path and so of its key in the path table, which is why
    // rows for folders are looked up with folder + "/".
    return std::make_shared<CFileItem>(path + "/", true);
  }
};

TEST_F(ThumbLoaderTest, ProgramItemsGetLocalThumbsRememberedByPath)
{
  const std::string folder = m_folder.Path("apps/game");
  std::filesystem::create_directories(folder);
  const std::string folderJpg = MakePicture("apps/game/folder.jpg", 32, 32);
  m_folder.Write("apps/game.exe", "MZ");
  m_folder.Write("apps/other.exe", "MZ");
  // game.exe is expected to take the .tbn file of the same base name beside it. other.exe has no
  // such file and must end with neither art nor a row.
  const std::string tbn = Copy(MakePicture("apps/game.jpg", 16, 16), "apps/game.tbn");
  const std::string own = MakePicture("apps/own.png", 8, 8);

  CFileItemList items;
  items.SetPath(m_folder.Path("apps") + "/");
  items.Add(Folder(folder));
  items.Add(std::make_shared<CFileItem>(m_folder.Path("apps/game.exe"), false));
  items.Add(std::make_shared<CFileItem>(m_folder.Path("apps/other.exe"), false));
  auto withArt = std::make_shared<CFileItem>(m_folder.Path("apps/own.exe"), false);
  // Art set before the pass must survive it, and must not be written to the path table as if it
  // had been found.
  withArt->SetArt("thumb", own);
  items.Add(withArt);
  items.Add(std::make_shared<CFileItem>("addons://repos/", true));
  // The parent entry points at the folder that does have a folder.jpg, so an empty thumb shows
  // that the entry itself is passed over, not that there was nothing to find.
  auto parent = std::make_shared<CFileItem>("..");
  parent->SetPath(m_folder.Path("apps/game") + "/");
  items.Add(parent);
  // This item has a label but no path. It must not leave a row with an empty url, which any other
  // item without a path would then match.
  items.Add(std::make_shared<CFileItem>("nameless"));

  CProgramThumbLoader loader;
  Pass(loader, items);
  EXPECT_EQ(folderJpg, items.Get(0)->GetArt("thumb"));
  EXPECT_EQ("thumb " + folderJpg, PathRow(folder + "/", "thumb " + folderJpg));
  EXPECT_EQ(tbn, items.Get(1)->GetArt("thumb"));
  EXPECT_EQ("", items.Get(2)->GetArt("thumb"));
  EXPECT_EQ("", PathRow(m_folder.Path("apps/other.exe")));
  EXPECT_EQ(own, items.Get(3)->GetArt("thumb"));
  EXPECT_EQ("", PathRow(m_folder.Path("apps/own.exe")));
  EXPECT_EQ("", items.Get(4)->GetArt("thumb"));
  EXPECT_EQ("", items.Get(5)->GetArt("thumb"));
  EXPECT_FALSE(loader.LoadItemCached(items.Get(5).get()));
  EXPECT_EQ("", items.Get(6)->GetArt("thumb"));
  EXPECT_TRUE(Query("SELECT url FROM path WHERE url = ''").empty());

  // Set art is still cached in the background.
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return !Query("SELECT id FROM texture WHERE url = '" + own + "'").empty(); }));

  // The next pass takes the folder's thumb from the table, not the disk.
  std::filesystem::remove(folderJpg);
  CFileItemList again;
  again.Add(Folder(folder));
  CProgramThumbLoader second;
  Pass(second, again);
  EXPECT_EQ(folderJpg, again.Get(0)->GetArt("thumb"));
}

// Holds the pass inside its first item until the test has looked up art.
class CHeldObserver : public IBackgroundLoaderObserver
{
public:
  void OnItemLoaded(CFileItem*) override
  {
    // Signals first and then waits: the test learns that the pass has begun, and the pass stays
    // open until the test sets m_release.
    m_inPass.Set();
    m_release.Wait();
  }
  CEvent m_inPass{true};
  CEvent m_release{true};
};

TEST_F(ThumbLoaderTest, LookUpsAwayFromThePassUseTheirOwnConnection)
{
  CFileItem item(m_folder.Path("x.exe"), false);
  CProgramThumbLoader loader;
  loader.SetCachedImage(item, "thumb", "stored.png");
  EXPECT_EQ("stored.png", loader.GetCachedImage(item, "thumb"));
  // An item without a path has no key to look up and yields an empty string.
  EXPECT_EQ("", loader.GetCachedImage(CFileItem(), "thumb"));

  // While the pass holds the loader's connection on its thread, this thread
  // reads and writes through one of its own, and the pass still closes its
  // own at the end.
  CFileItemList items;
  items.Add(std::make_shared<CFileItem>(m_folder.Path("y.exe"), false));
  CHeldObserver observer;
  loader.SetObserver(&observer);
  loader.Load(items);
  // The calls below must overlap the pass, so the test goes on after the observer has reported
  // from inside it.
  ASSERT_TRUE(observer.m_inPass.WaitMSec(20000));
  loader.SetCachedImage(item, "icon", "icon.png");
  EXPECT_EQ("icon.png", loader.GetCachedImage(item, "icon"));
  observer.m_release.Set();
  ASSERT_TRUE(testsupport::Eventually([&] { return !loader.IsLoading(); }));
  loader.StopThread();
  // Read once more after the pass has ended: the value was stored, and the loader still serves
  // this thread.
  EXPECT_EQ("icon.png", loader.GetCachedImage(item, "icon"));
}

TEST_F(ThumbLoaderTest, PictureFolderThumbs)
{
  // A folder.jpg wins whatever the count, so five pictures with one give that file. Without it,
  // three pictures give the first picture's thumb, and four or six give a tiled image.
  struct Case
  {
    const char* name;
    int pictures;
    bool folderJpg;
  } cases[] = {
      {"withfolderjpg", 5, true}, {"three", 3, false}, {"four", 4, false}, {"six", 6, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string folder = m_folder.Path(std::string("pics/") + c.name);
    std::filesystem::create_directories(folder);
    // Written from the highest number down, so p1.jpg is the last picture created. That the
    // "three" folder yields p1.jpg shows the choice goes by name and not by creation order.
    for (int i = c.pictures; i > 0; --i)
      MakePicture(std::string("pics/") + c.name + "/p" + std::to_string(i) + ".jpg", 40, 30);
    std::string folderJpg;
    if (c.folderJpg)
      folderJpg = MakePicture(std::string("pics/") + c.name + "/folder.jpg", 20, 20);

    CFileItem item(folder + "/", true);
    CPictureThumbLoader::MakeFolderThumb(&item);
    // Art may hold a special path, so it is translated before it is compared with real files.
    const std::string thumb = CSpecialPaths::TranslatePath(item.GetArt("thumb"));
    if (c.folderJpg)
    {
      EXPECT_EQ(folderJpg, thumb);
      EXPECT_EQ("thumb " + folderJpg, PathRow(folder + "/", "thumb " + folderJpg));
    }
    else if (c.pictures < 4)
    {
      EXPECT_EQ(CImageUrlUtils::GetWrappedThumbURL(folder + "/p1.jpg"), thumb);
    }
    else
    {
      // The tiled image is a 360 by 360 PNG under the thumbnails folder, while the path table
      // remembers the "picturefolder" image URL and not the name of that file.
      EXPECT_EQ(".png", std::filesystem::path(thumb).extension());
      EXPECT_EQ(0u, thumb.find(Thumbnails()));
      EXPECT_EQ("360 360 srgba", Identify(thumb));
      const std::string url = CImageUrlUtils::GetWrappedImageURL(folder + "/", "picturefolder");
      EXPECT_EQ("thumb " + url, PathRow(folder + "/", "thumb " + url));
    }
  }

  CFileItem add("add", true);
  CPictureThumbLoader::MakeFolderThumb(&add);
  EXPECT_EQ("", add.GetArt("thumb"));
}

TEST_F(ThumbLoaderTest, ComicArchiveThumbs)
{
  if (!testsupport::HaveTool("zip"))
    GTEST_SKIP() << "zip is needed";
  const auto zip = [&](const std::string& archive, const std::string& from,
                       const std::vector<std::string>& members) {
    // The script changes into the source folder first, so members are stored as "a.jpg" and not
    // with their full path. args[2] is the script text, to which the quoted member names are
    // appended; -r lets a folder such as "inner" be named as a member.
    std::vector<std::string> args = {
        "sh", "-c", "cd '" + m_folder.Path(from) + "' && zip -qr '" + m_folder.Path(archive) + "'"};
    for (const std::string& member : members)
      args[2] += " '" + member + "'";
    return testsupport::RunTool(args);
  };
  std::filesystem::create_directories(m_folder.Path("comics/src/inner"));
  for (const char* name : {"b.jpg", "a.jpg", "c.jpg", "d.jpg", "e.jpg", "cover.jpg"})
    MakePicture(std::string("comics/src/") + name, 30, 40);
  MakePicture("comics/src/inner/z.jpg", 30, 40);
  // A .tbn file beside the archive is preferred to the picture inside it.
  ASSERT_EQ(0, zip("comics/tbn.cbz", "comics/src", {"a.jpg"}));
  const std::string tbn = Copy(m_folder.Path("comics/src/a.jpg"), "comics/tbn.tbn");
  // The cover is expected although a.jpg comes before it by name.
  ASSERT_EQ(0, zip("comics/cover.cbz", "comics/src", {"a.jpg", "cover.jpg"}));
  // b.jpg is stored first, yet a.jpg is expected, so the order is by name. Five pictures in a
  // comic still give one picture, where a plain folder of four would be tiled.
  ASSERT_EQ(0, zip("comics/five.cbz", "comics/src", {"b.jpg", "a.jpg", "c.jpg", "d.jpg", "e.jpg"}));
  ASSERT_EQ(0, zip("comics/folders.cbz", "comics/src", {"inner"}));

  CFileItem withTbn(m_folder.Path("comics/tbn.cbz"), false);
  CPictureThumbLoader::MakeFolderThumb(&withTbn);
  EXPECT_EQ(tbn, withTbn.GetArt("thumb"));

  CFileItem cover(m_folder.Path("comics/cover.cbz"), false);
  CPictureThumbLoader::MakeFolderThumb(&cover);
  EXPECT_NE(std::string::npos, cover.GetArt("thumb").find("cover.jpg")) << cover.GetArt("thumb");

  CFileItem five(m_folder.Path("comics/five.cbz"), false);
  CPictureThumbLoader::MakeFolderThumb(&five);
  // The image URL carries the wrapped path as its host name, so the end of that name tells which
  // archive and member were chosen.
  EXPECT_TRUE(CURL(five.GetArt("thumb")).GetHostName().ends_with(".cbz/a.jpg"))
      << five.GetArt("thumb");

  // With no picture at its top level, the archive is searched in its subfolder.
  CFileItem folders(m_folder.Path("comics/folders.cbz"), false);
  CPictureThumbLoader::MakeFolderThumb(&folders);
  EXPECT_TRUE(CURL(folders.GetArt("thumb")).GetHostName().ends_with(".cbz/inner/z.jpg"))
      << folders.GetArt("thumb");
}

TEST_F(ThumbLoaderTest, PicturePassAndRegenerate)
{
  std::filesystem::create_directories(m_folder.Path("shots"));
  const std::string picture = MakePicture("shots/one.jpg", 40, 30);
  CFileItemList items;
  items.SetPath(m_folder.Path("shots") + "/");
  items.Add(std::make_shared<CFileItem>(picture, false));
  auto drive = std::make_shared<CFileItem>(m_folder.Path("shots") + "/", true);
  // An entry marked as a share or drive gets no thumb, though its folder holds a picture.
  drive->m_bIsShareOrDrive = true;
  items.Add(drive);
  // A text file yields no picture of its own, so its thumb can come from the stored row alone.
  auto remembered = std::make_shared<CFileItem>(m_folder.Path("shots/notes.txt"), false);
  items.Add(remembered);
  {
    CPictureThumbLoader loader;
    loader.SetCachedImage(*remembered, "thumb", "remembered.png");
    Pass(loader, items);
  }
  const std::string wrapped = CImageUrlUtils::GetWrappedThumbURL(picture);
  EXPECT_EQ(wrapped, items.Get(0)->GetArt("thumb"));
  EXPECT_EQ("", items.Get(1)->GetArt("thumb"));
  EXPECT_EQ("remembered.png", items.Get(2)->GetArt("thumb"));
  EXPECT_EQ("DefaultPicture.png", items.Get(0)->GetIconImage());

  // Regenerating drops the old art from the cache and the path table.
  items.Get(0)->SetArt("thumb", "old.png");
  CPictureThumbLoader seeded;
  seeded.SetCachedImage(*items.Get(0), "thumb", "old.png");
  CPictureThumbLoader regenerating;
  regenerating.SetRegenerateThumbs(true);
  CFileItemList one;
  // The list holds the same item object as items, so what the pass changes is read back through
  // items.Get(0).
  one.Add(items.Get(0));
  Pass(regenerating, one);
  EXPECT_EQ(wrapped, items.Get(0)->GetArt("thumb"));
  EXPECT_EQ("", PathRow(picture));
  // The flag lasts one pass.
  items.Get(0)->SetArt("thumb", "kept.png");
  // The same loader runs again without the flag being set anew, so existing art is left as it is.
  Pass(regenerating, one);
  EXPECT_EQ("kept.png", items.Get(0)->GetArt("thumb"));
}

} // namespace
