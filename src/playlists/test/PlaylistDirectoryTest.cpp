/*
 * Lists the music and video queues and playlist files as if they were folders. The queue tests
 * fill the shared CPlayListPlayer and read it back through CDirectory or CPlaylistDirectory. The
 * file tests write playlists into a temporary folder and open them through CPlaylistFileDirectory
 * or the factory. The player is one instance for the whole process, so the fixture empties both
 * queues before and after each test.
 */
#include "playlists/PlaylistDirectory.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/IDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistFileDirectory.h"
#include "playlists/PlaylistsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace
{

using PLAYLIST::CPlayListPlayer;

class PlaylistDirectoryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    WirePlaylists();
    XFILE::CPlaylistDirectory::Register();
    XFILE::CPlaylistFileDirectory::Register();
    Clear();
  }
  void TearDown() override { Clear(); }

  static void Clear()
  {
    CPlayListPlayer::GetInstance().ClearPlaylist(PLAYLIST::PlaylistMusic);
    CPlayListPlayer::GetInstance().ClearPlaylist(PLAYLIST::PlaylistVideo);
  }

  // Gives null when the factory does not treat the file as a folder, as for a playlist with a
  // single entry; otherwise the caller owns the result.
  static std::unique_ptr<XFILE::IFileDirectory> FileFolder(const std::string& path)
  {
    CFileItem item(path, false);
    return std::unique_ptr<XFILE::IFileDirectory>(
        XFILE::CFileDirectoryFactory::Create(CURL(path), &item));
  }

  testsupport::CTempFolder m_folder;
};

TEST_F(PlaylistDirectoryTest, QueuesListTheirOwnItemsWithPositions)
{
  struct Case
  {
    const char* root;
    int queue;
  };
  for (const Case& c : {Case{"playlistmusic://", PLAYLIST::PlaylistMusic},
                        Case{"playlistvideo://", PLAYLIST::PlaylistVideo}})
  {
    SCOPED_TRACE(c.root);
    CFileItemList empty;
    EXPECT_TRUE(XFILE::CDirectory::GetDirectory(c.root, empty));
    EXPECT_EQ(empty.Size(), 0);

    for (const char* name : {"/a.mp3", "/b.mp3", "/c.mp3"})
      CPlayListPlayer::GetInstance().Add(c.queue, std::make_shared<CFileItem>(name, false));
    CFileItemList items;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(c.root, items));
    ASSERT_EQ(items.Size(), 3);
    EXPECT_EQ(items.GetCacheToDisc(), CFileItemList::CacheType::Never) << "the queue changes";
    const PLAYLIST::CPlayList& queue = CPlayListPlayer::GetInstance().GetPlaylist(c.queue);
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_EQ(items[i].get(), queue[i].get()); // shared, not copied
      EXPECT_EQ(items[i]->GetProperty("playlistposition").asInteger(), i);
      EXPECT_EQ(items[i]->GetProperty("playlisttype").asInteger(), c.queue);
    }
    EXPECT_EQ(items[2]->GetPath(), "/c.mp3");
    Clear();
  }

  // Called directly to show that an address with another scheme is refused, not listed as empty.
  XFILE::CPlaylistDirectory other;
  CFileItemList none;
  EXPECT_FALSE(other.GetDirectory(CURL("file:///music/"), none));
}

TEST_F(PlaylistDirectoryTest, ListingWaitsWhileTheQueueIsHeld)
{
  CPlayListPlayer::GetInstance().Add(PLAYLIST::PlaylistMusic,
                                     std::make_shared<CFileItem>("/a.mp3", false));
  const PLAYLIST::CPlayList& queue = CPlayListPlayer::GetInstance().GetPlaylist(
      PLAYLIST::PlaylistMusic);
  // Atomic because the lister thread writes it while this thread reads it.
  std::atomic<bool> listed{false};
  // Declared outside the block so that the join comes after the lock is released; joining while
  // held is in scope would wait forever.
  std::thread lister;
  {
    // The queue's own changes hold the same lock.
    const auto held = queue.Lock();
    lister = std::thread([&listed] {
      CFileItemList items;
      XFILE::CPlaylistDirectory directory;
      directory.GetDirectory(CURL("playlistmusic://"), items);
      listed = true;
    });
    // Gives the lister time to reach the lock. If the thread starts late the check still passes,
    // so a slow machine cannot make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // An ASSERT would leave the test here and destroy a joinable thread, which terminates the
    // process.
    EXPECT_FALSE(listed);
  }
  lister.join();
  EXPECT_TRUE(listed);
}

TEST_F(PlaylistDirectoryTest, PlaylistFilesListTheirEntriesInOrder)
{
  const std::string pls = m_folder.Folder() + "three.pls";
  // The sequence c, a, b is not alphabetical, so a sorted listing would fail. The mp3 files are
  // never created; entries are listed without them.
  testsupport::WriteFile(pls,
                         "[playlist]\nFile1=c.mp3\nFile2=a.mp3\nFile3=b.mp3\nNumberOfEntries=3\n");
  const std::string two = m_folder.Folder() + "two.m3u";
  testsupport::WriteFile(two, "#EXTM3U\nz.mp3\ny.mp3\n");
  const std::string one = m_folder.Folder() + "one.m3u";
  testsupport::WriteFile(one, "only.mp3\n");

  XFILE::CPlaylistFileDirectory directory;
  CFileItemList items;
  ASSERT_TRUE(directory.GetDirectory(CURL(pls), items));
  ASSERT_EQ(items.Size(), 3);
  const char* expected[] = {"c.mp3", "a.mp3", "b.mp3"};
  for (int i = 0; i < 3; ++i)
  {
    // Relative entries come back joined to the folder of the playlist, and m_iprogramCount holds
    // their zero-based place in the file.
    EXPECT_EQ(items[i]->GetPath(), m_folder.Folder() + expected[i]);
    EXPECT_EQ(items[i]->m_iprogramCount, i);
  }

  // Two entries are enough to count as a folder and one is not; the factory makes the same choice
  // below.
  EXPECT_TRUE(directory.ContainsFiles(CURL(two)));
  EXPECT_FALSE(directory.ContainsFiles(CURL(one)));
  EXPECT_NE(FileFolder(two), nullptr);
  EXPECT_EQ(FileFolder(one), nullptr);

  // A file no loader reads is an empty folder.
  const std::string unknown = m_folder.Folder() + "notes.xyz";
  testsupport::WriteFile(unknown, "a.mp3\nb.mp3\n");
  CFileItemList nothing;
  EXPECT_TRUE(directory.GetDirectory(CURL(unknown), nothing));
  EXPECT_EQ(nothing.Size(), 0);
  EXPECT_FALSE(directory.ContainsFiles(CURL(unknown)));

  // A playlist that cannot be read fails.
  CFileItemList missing;
  // An .m3u file has a loader, unlike .xyz, so its absence is reported as a failure and not as an
  // empty folder.
  EXPECT_FALSE(directory.GetDirectory(CURL(m_folder.Folder() + "gone.m3u"), missing));
}

TEST_F(PlaylistDirectoryTest, RemovingThePlaylistFolderDeletesTheFile)
{
  const std::string two = m_folder.Folder() + "two.m3u";
  // Two entries are needed here, since FileFolder gives null for a playlist with one.
  testsupport::WriteFile(two, "z.mp3\ny.mp3\n");
  const std::unique_ptr<XFILE::IFileDirectory> folder = FileFolder(two);
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->Remove(CURL(two)));
  EXPECT_FALSE(XFILE::CFile::Exists(two));
}

} // namespace
