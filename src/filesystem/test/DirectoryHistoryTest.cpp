#include "filesystem/DirectoryHistory.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(DirectoryHistory, SelectedItemKeysIgnoreCaseAndTrailingSeparator)
{
  struct Case
  {
    const char* directory;
    const char* item;
    const char* lookup;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\Music\\", "Song.mp3", "c:\\music", "Song.mp3"},
      {"smb://Host/Share/", "Movie.MKV", "SMB://host/share", "Movie.MKV"},
      {"/home/u/Videos", "Clip/", "/home/u/videos/", "Clip"},
      {"/a", "x", "/b", ""},
  };
  for (const Case& c : cases)
  {
    CDirectoryHistory history;
    history.SetSelectedItem(c.item, c.directory);
    EXPECT_EQ(history.GetSelectedItem(c.lookup), c.expected) << c.directory << " / " << c.lookup;
  }
}

TEST(DirectoryHistory, SelectedItemReplacedButNotByEmpty)
{
  CDirectoryHistory history;
  history.SetSelectedItem("first", "/music");
  history.SetSelectedItem("", "/Music/");
  EXPECT_EQ(history.GetSelectedItem("/music"), "first");
  history.SetSelectedItem("second", "/MUSIC/");
  EXPECT_EQ(history.GetSelectedItem("/music"), "second");
  EXPECT_EQ(history.GetSelectedItem("/other"), "");
}

TEST(DirectoryHistory, AddPathKeepsOneEntryAndItsFilter)
{
  CDirectoryHistory history;
  history.AddPath("videodb://movies/", "");
  history.AddPath("videodb://movies/", "");
  history.AddPath("videodb://movies/", "f");
  history.AddPath("videodb://movies/", "");
  EXPECT_EQ(history.GetParentPath(true), "f");
  EXPECT_EQ(history.GetParentPath(), "videodb://movies/");
  EXPECT_EQ(history.RemoveParentPath(), "videodb://movies/");
  EXPECT_EQ(history.GetParentPath(), "");
  EXPECT_EQ(history.RemoveParentPath(), "");

  // The same path in another case is another folder.
  history.AddPath("/Media", "");
  history.AddPath("/media", "");
  EXPECT_EQ(history.RemoveParentPath(), "/media");
  EXPECT_EQ(history.GetParentPath(true), "/Media");
}

TEST(DirectoryHistory, StackOrderFrontAndSearchClearing)
{
  CDirectoryHistory history;
  history.AddPath("musicsearch://abba/", "");
  history.AddPath("/music/", "");
  history.AddPath("musicsearch://queen/", "");
  history.AddPath("/music/rock/", "");
  history.AddPathFront("root", "");
  history.AddPathFront("root", "");
  history.ClearSearchHistory();

  EXPECT_EQ(history.RemoveParentPath(), "/music/rock/");
  EXPECT_EQ(history.RemoveParentPath(), "/music/");
  EXPECT_EQ(history.RemoveParentPath(), "root");
  EXPECT_EQ(history.RemoveParentPath(), "root");
  EXPECT_EQ(history.RemoveParentPath(), "");

  history.AddPath("/a", "");
  history.AddPath("/b", "");
  history.ClearPathHistory();
  EXPECT_EQ(history.GetParentPath(), "");
  EXPECT_FALSE(history.IsInHistory("/a"));
}

TEST(DirectoryHistory, IsInHistoryComparesWithTrailingSeparator)
{
  CDirectoryHistory history;
  history.AddPath("smb://h/s/", "");
  history.AddPath("/local/folder", "");
  const std::pair<const char*, bool> cases[] = {
      {"smb://h/s", true},      {"smb://h/s/", true},    {"smb://H/S", false},
      {"/local/folder/", true}, {"/local/folder", true}, {"/local", false},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(history.IsInHistory(path), expected) << path;
}

} // namespace
