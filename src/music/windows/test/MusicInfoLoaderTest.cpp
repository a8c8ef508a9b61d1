// The music info loader over a library in a folder of the test's own: where
// each item's tag comes from (the listing's previous results, the library,
// the file), what the settings change, and what a damaged cache file does.
#include "music/windows/MusicInfoLoader.h"

#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/tags/MusicTagsWiring.h"
#include "pictures/lib/PicturesWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace
{

// Finds out where the loader takes each tag from, by comparing titles and by counting its library
// lookups and file reads. A test fills a listing with items of a fixed date, runs the loader to
// its end and looks at the same items, which the loader has filled in place. The library knows
// just one song, titled "Stored", and no audio file is ever created on disk, so a title shows its
// source. Everything goes through Run, since Load returns while the loading may still be going on.
class MusicInfoLoaderTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // An ASSERT that fails in the base class leaves only the base class's SetUp, so it has to be
    // asked for here.
    if (HasFatalFailure())
      return;
    testsupport::WireVfs();
    WireMusic();
    WireMusicTags();
    WireMusicDatabase();
    WirePictures();
    CAdvancedSettings::GetInstance().Initialize();
    CDatabaseManager::GetInstance().Initialize(false);

    // The library knows one song of folder "lib/".
    CMusicDatabase db;
    ASSERT_TRUE(db.Open());
    CAlbum album;
    album.strAlbum = "Blue";
    album.artistCredits = {CArtistCredit("Band", "", "")};
    CSong song;
    song.strFileName = File("lib/1.mp3");
    song.strTitle = "Stored";
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
    ASSERT_TRUE(db.AddAlbum(album));
    db.Close();
  }
  void TearDown() override
  {
    // The databases go down while the settings of the base class are still there.
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // Only builds the path; nothing is created.
  std::string File(const std::string& relative) const { return m_files.Path(relative); }

  // The date is fixed at 12:00 plus the given minute. Two items of the same path and minute look
  // like an unchanged file, while a later minute makes it look newer.
  static std::shared_ptr<CFileItem> Item(const std::string& path, int minute = 0)
  {
    auto item = std::make_shared<CFileItem>(path, false);
    item->m_dateTime = CDateTime(2020, 1, 1, 12, minute, 0);
    return item;
  }

  // Gives an empty string for an item without a tag, which a tag without a title gives as well.
  static std::string Title(const CFileItem& item)
  {
    return item.HasMusicInfoTag() ? item.GetMusicInfoTag()->GetTitle() : "";
  }

  // Waits until the loader reports that it is done, for at most 20 seconds, so a loader that hangs
  // fails the test and does not block it. The final ASSERT leaves only this method, so callers
  // wrap it in ASSERT_NO_FATAL_FAILURE.
  void Run(CFileItemList& items)
  {
    m_loader.Load(items);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_loader.IsLoading() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(m_loader.IsLoading());
  }

  // The folders are declared before the loader and so are destroyed after it.
  testsupport::CTempFolder m_db{"pemtar-musicinfodb"};
  testsupport::CTempFolder m_files{"pemtar-musicinfo"};
  dbtest::CScopedDatabaseFolder m_databases{m_db};
  MUSIC_INFO::CMusicInfoLoader m_loader;
};

TEST_F(MusicInfoLoaderTest, AnUnchangedFileReusesTheListingsCachedTag)
{
  const std::string folder = File("loose") + "/";
  {
    // The listing as a previous run left it.
    CFileItemList cached(folder);
    auto item = Item(folder + "a.mp3");
    item->GetMusicInfoTag()->SetTitle("Cached");
    item->GetMusicInfoTag()->SetLoaded();
    item->SetArt("thumb", "special://temp/a.jpg");
    cached.Add(item);
    cached.Add(Item(folder + "b.mp3"));
    // The cache is found again through the folder's path, so the listings below are built with the
    // same one.
    ASSERT_TRUE(cached.Save(0));
  }

  CFileItemList same(folder);
  same.Add(Item(folder + "a.mp3"));
  ASSERT_NO_FATAL_FAILURE(Run(same));
  EXPECT_EQ(Title(*same[0]), "Cached");
  EXPECT_EQ(same[0]->GetArt("thumb"), "special://temp/a.jpg");
  // Neither the library nor the file was asked: the tag and the art both came from the saved
  // listing.
  EXPECT_EQ(m_loader.DatabaseHits(), 0u);
  EXPECT_EQ(m_loader.TagReads(), 0u);

  // A newer file: the library, then the file, are asked.
  CFileItemList changed(folder);
  // Five minutes later than the cached 12:00, so the saved tag no longer counts.
  changed.Add(Item(folder + "a.mp3", 5));
  ASSERT_NO_FATAL_FAILURE(Run(changed));
  EXPECT_NE(Title(*changed[0]), "Cached");
  // Counts the lookup and not a find: the library holds no song of this folder, so the file is
  // tried as well.
  EXPECT_EQ(m_loader.DatabaseHits(), 1u);
  EXPECT_EQ(m_loader.TagReads(), 1u);
}

TEST_F(MusicInfoLoaderTest, TheLibraryAndTheSettingsDecideWhereTagsComeFrom)
{
  CSettings::Get().SetBool(CSettings::SETTING_MUSICFILES_USETAGS, false);
  const std::string lib = File("lib") + "/";
  const std::string other = File("other") + "/";
  // Two folders alternating, as in a search result.
  CFileItemList items("");
  items.Add(Item(lib + "1.mp3"));
  items.Add(Item(other + "x.mp3"));
  items.Add(Item(lib + "2.mp3"));
  items.Add(Item("cdda://local/1.cdda"));
  ASSERT_NO_FATAL_FAILURE(Run(items));
  EXPECT_EQ(Title(*items[0]), "Stored");
  // Not in the library and tags off: nothing, except for an audio CD.
  EXPECT_FALSE(items[1]->GetMusicInfoTag()->Loaded());
  // Each item lies in another folder than the one before it, which makes four lookups, though
  // "lib" comes up twice.
  EXPECT_EQ(m_loader.DatabaseHits(), 4u);
  // The single read is the CD track's, made although reading tags is switched off.
  EXPECT_EQ(m_loader.TagReads(), 1u);
}

// False means nothing was loaded: the property says the full tag is already there, a folder has no
// tag to read, and null is accepted.
TEST_F(MusicInfoLoaderTest, ExtraTagInfoIsLoadedOnce)
{
  CFileItem item(File("lib/1.mp3"), false);
  item.SetProperty("hasfullmusictag", "true");
  EXPECT_FALSE(MUSIC_INFO::CMusicInfoLoader::LoadExtraTagInfo(&item));
  CFileItem folder(File("lib") + "/", true);
  EXPECT_FALSE(MUSIC_INFO::CMusicInfoLoader::LoadExtraTagInfo(&folder));
  EXPECT_FALSE(MUSIC_INFO::CMusicInfoLoader::LoadExtraTagInfo(nullptr));
}

TEST_F(MusicInfoLoaderTest, ADamagedCacheFileIsDroppedNotRead)
{
  testsupport::CLogCapture log;
  const auto damage = [](const std::string& path) {
    // The length 12 covers four raw bytes and the eight characters of " garbage"; binary mode
    // keeps them as they are.
    std::ofstream(path, std::ios::binary) << std::string("\xff\xff\xff\x7f garbage", 12);
  };
  // The loader's own file: ignored, then written anew from this run.
  const std::string own = File("own.fi");
  damage(own);
  m_loader.UseCacheFile(own);
  CFileItemList items(File("lib") + "/");
  items.Add(Item(File("lib/1.mp3")));
  ASSERT_NO_FATAL_FAILURE(Run(items));
  EXPECT_EQ(Title(*items[0]), "Stored");
  EXPECT_TRUE(log.Has("ignoring damaged cache file"));
  CFileItemList again(File("lib") + "/");
  again.Add(Item(File("lib/1.mp3")));
  ASSERT_NO_FATAL_FAILURE(Run(again));
  EXPECT_EQ(Title(*again[0]), "Stored");
  // No lookup this time, although the title is right: the file written by the first run was read.
  // The count starts again with each run.
  EXPECT_EQ(m_loader.DatabaseHits(), 0u);

  // The listing's cache: deleted, and nothing new to write back.
  m_loader.UseCacheFile("");
  CFileItemList listing(File("nfo") + "/");
  listing.Add(Item(File("nfo/info.nfo")));
  const std::string cache = CSpecialPaths::TranslatePath(listing.GetDiscFileCache(0));
  damage(cache);
  ASSERT_NO_FATAL_FAILURE(Run(listing));
  // A file still here would mean that the damaged one was kept or a new one was written.
  EXPECT_FALSE(std::filesystem::exists(cache));
}

} // namespace
