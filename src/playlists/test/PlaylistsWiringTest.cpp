/*
 * Checks what other modules get once the playlist code is wired in. The first test calls
 * WirePlaylists and then asks the subtitle and the library services the same question about each
 * item. The second registers the playlist file directory and opens a PLS file through the
 * directory factory, as a folder listing.
 */
#include "playlists/PlaylistsWiring.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/library/LibraryServices.h"
#include "filesystem/util/SubtitleServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "playlists/PlaylistFileDirectory.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{

TEST(PlaylistsWiringTest, AnswersWhetherAnItemIsAPlaylist)
{
  // Has to run before the services are asked, as it is what installs their isPlaylist answers.
  WirePlaylists();
  struct Case
  {
    const char* path;
    const char* mime;
    bool isPlaylist;
  };
  for (const Case& c : {Case{"/music/list.WPL", "", true}, Case{"/music/a.mp3", "", false},
                        Case{"http://example.com/live.m3u8", "audio/x-mpegurl", false},
                        Case{"http://example.com/live", "audio/x-mpegurl", true}})
  {
    SCOPED_TRACE(c.path);
    CFileItem item;
    item.SetPath(c.path);
    item.SetMimeType(c.mime);
    // The two service sets each hold an isPlaylist of their own, so both are checked against the
    // same expectation.
    EXPECT_EQ(GetServices<SubtitleServices>()->isPlaylist(item), c.isPlaylist);
    EXPECT_EQ(GetServices<LibraryServices>()->isPlaylist(item), c.isPlaylist);
  }
}

TEST(PlaylistsWiringTest, PlaylistFilesOpenAsFoldersOfTheirEntries)
{
  testsupport::WireVfs();
  // The factory can offer a playlist as a folder only after this registration.
  XFILE::CPlaylistFileDirectory::Register();
  testsupport::CTempFolder folder;
  const std::string many = folder.Folder() + "many.pls";
  const std::string one = folder.Folder() + "one.m3u";
  // Title2 stands before File2 on purpose: the title must be joined to its entry by number, not by
  // the order of the lines. File1 is relative and resolves against the playlist's own folder.
  testsupport::WriteFile(many, "[playlist]\nFile1=a.mp3\nTitle2=Second\nFile2=http://x/b\n");
  testsupport::WriteFile(one, "http://x/stream\n");

  CFileItem item(many, false);
  std::unique_ptr<XFILE::IFileDirectory> directory(
      XFILE::CFileDirectoryFactory::Create(CURL(many), &item));
  ASSERT_NE(directory, nullptr);
  CFileItemList items;
  ASSERT_TRUE(directory->GetDirectory(CURL(many), items));
  ASSERT_EQ(items.Size(), 2);
  EXPECT_EQ(items[0]->GetPath(), folder.Folder() + "a.mp3");
  EXPECT_EQ(items[1]->GetLabel(), "Second");

  // One entry, often a link to a stream, stays a file.
  CFileItem single(one, false);
  // A null result tells the caller to treat the path as a plain file.
  EXPECT_EQ(XFILE::CFileDirectoryFactory::Create(CURL(one), &single), nullptr);
}

} // namespace
