/*
 * Checks how a file item is matched to a playlist loader and how a list swaps a playlist entry for
 * that playlist's content. The first test runs a table of paths and MIME types through IsPlaylist,
 * the default icon and Create, with KindOf turning the created object into a short name to
 * compare. The second leaves the MIME type unset, so a local web server has to supply it. The
 * third writes small M3U files to a temporary folder and expands them inside a list.
 */
#include "playlists/PlaylistLoaderFactory.h"
#include "items/FileItem.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListASX.h"
#include "playlists/PlayListB4S.h"
#include "playlists/PlayListM3U.h"
#include "playlists/PlayListPLS.h"
#include "playlists/PlayListRAM.h"
#include "playlists/PlayListURL.h"
#include "playlists/PlayListWPL.h"
#include "playlists/PlayListXML.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

using PLAYLIST::CPlayList;
using PLAYLIST::CPlaylistLoaderFactory;

namespace
{

// The format class's name, "none" for no loader.
std::string KindOf(CPlayList* created)
{
  // Takes ownership, so the created object is deleted on return whichever name is given back.
  std::unique_ptr<CPlayList> playlist(created);
  if (!playlist)
    return "none";
  // typeid on the referenced object yields its dynamic type, and the comparison is exact: an
  // instance of a class derived from one of these does not match its base and ends as "other".
  const CPlayList& p = *playlist;
  if (typeid(p) == typeid(PLAYLIST::CPlayListM3U))
    return "M3U";
  if (typeid(p) == typeid(PLAYLIST::CPlayListPLS))
    return "PLS";
  if (typeid(p) == typeid(PLAYLIST::CPlayListURL))
    return "URL";
  if (typeid(p) == typeid(PLAYLIST::CPlayListASX))
    return "ASX";
  if (typeid(p) == typeid(PLAYLIST::CPlayListRAM))
    return "RAM";
  if (typeid(p) == typeid(PLAYLIST::CPlayListB4S))
    return "B4S";
  if (typeid(p) == typeid(PLAYLIST::CPlayListWPL))
    return "WPL";
  if (typeid(p) == typeid(PLAYLIST::CPlayListXML))
    return "XML";
  return "other";
}

TEST(PlaylistLoaderFactoryTest, ChoosesByMimeTypeThenExtension)
{
  struct Case
  {
    const char* path;
    const char* mime;
    const char* kind;
    bool isPlaylist;
  };
  // The two expectations can differ: audio/x-scpls creates a PLS loader although IsPlaylist is
  // false, while an mp3 typed "playlist" counts as a playlist but gets no loader. A known type
  // beats the extension (text/html on page.m3u gives PLS), and an unknown one leaves the choice to
  // the extension. An m3u8 path gets no loader even with audio/x-mpegurl.
  const Case cases[] = {
      {"/music/song.M3U", "", "M3U", true},
      {"/music/a.strm", "", "M3U", true},
      {"/music/list.m3u8", "", "none", false},
      {"/music/a.pls", "", "PLS", true},
      {"/music/a.url", "", "URL", true},
      {"/music/a.asx", "", "ASX", true},
      {"/music/a.ram", "", "RAM", true},
      {"/music/a.b4s", "", "B4S", true},
      {"/music/a.wpl", "", "WPL", true},
      {"/music/list.PXML", "", "XML", true},
      {"/music/a.mp3", "", "none", false},
      {"http://example.com/list.m3u8", "audio/x-mpegurl", "none", false},
      {"http://example.com/live", "audio/x-mpegurl", "M3U", true},
      {"http://example.com/page.m3u", "text/html", "PLS", true},
      {"http://example.com/a.pls", "application/x-unknown", "PLS", true},
      {"http://example.com/a", "Playlist", "PLS", true},
      {"http://example.com/a", "audio/x-scpls", "PLS", false},
      {"http://example.com/a", "video/x-ms-wax", "ASX", false},
      {"http://example.com/a", "video/x-ms-asf", "ASX", false},
      {"http://example.com/a", "audio/x-pn-realaudio", "RAM", true},
      {"http://example.com/a", "application/vnd.ms-wpl", "WPL", false},
      {"/music/a.mp3", "playlist", "none", true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.path) + " " + c.mime);
    CFileItem item;
    item.SetPath(c.path);
    item.SetMimeType(c.mime);
    EXPECT_EQ(CPlaylistLoaderFactory::IsPlaylist(item), c.isPlaylist);
    // Listings give the same items the playlist icon: the item model holds
    // its own copy of this test.
    CFileItem listed(item);
    // The icon is filled in on the copy, so Create below still gets the item as the table set it
    // up.
    listed.FillInDefaultIcon();
    EXPECT_EQ(listed.GetIconImage() == "DefaultPlaylist.png", c.isPlaylist)
        << listed.GetIconImage();
    EXPECT_EQ(KindOf(CPlaylistLoaderFactory::Create(item)), c.kind);
  }
  EXPECT_TRUE(CPlaylistLoaderFactory::IsPlaylist(std::string("/x/list.PXML")));
  EXPECT_FALSE(CPlaylistLoaderFactory::IsPlaylist(std::string("/x/list.m3u8")));
}

TEST(PlaylistLoaderFactoryTest, AsksTheServerForTheMimeTypeOfAStream)
{
  testsupport::WireVfs();
  // An empty types block drops nginx's extension table, so each location answers with its
  // default_type.
  testsupport::CNginxServer nginx(
      "    location /radio { types { } default_type audio/x-mpegurl; }\n"
      "    location /page { types { } default_type audio/x-scpls; }\n");
  ASSERT_TRUE(nginx.Running());
  testsupport::WriteFile(nginx.Root() / "radio", "#EXTM3U\nhttp://example.com/live\n");
  testsupport::WriteFile(nginx.Root() / "page", "[playlist]\nFile1=http://example.com/a\n");

  for (const auto& [path, kind] : {std::pair<std::string, std::string>{"radio", "M3U"},
                                   std::pair<std::string, std::string>{"page", "PLS"}})
  {
    CFileItem item;
    // Neither a MIME type nor an extension is given here, so the right loader can only come from
    // the server's answer.
    item.SetPath(nginx.Url(path));
    std::unique_ptr<CPlayList> playlist(CPlaylistLoaderFactory::Create(item));
    // release() hands the object to KindOf, which deletes it; keeping it in the unique_ptr as well
    // would delete it twice.
    EXPECT_EQ(KindOf(playlist.release()), kind) << path << " " << item.GetMimeType();
  }
}

TEST(PlaylistLoaderFactoryTest, ExpandEntryReplacesAPlaylistByItsEntries)
{
  testsupport::WireVfs();
  testsupport::CTempFolder folder;
  const std::string self = folder.Folder() + "self.m3u";
  const std::string two = folder.Folder() + "two.m3u";
  // The file's only entry is the file itself in other letter case, so the comparison with its own
  // path has to ignore case.
  testsupport::WriteFile(self, "SELF.M3U\n");
  testsupport::WriteFile(two, "x.mp3\ny.mp3\n");

  CPlayList list;
  for (const std::string& path : {std::string("/a.mp3"), self, two, std::string("/b.mp3")})
  {
    auto item = std::make_shared<CFileItem>(path);
    item->SetPath(path);
    list.Add(item);
  }
  // Entry 1 holds nothing but itself and entry 0 is no playlist: both calls fail and must leave
  // the four entries in place.
  EXPECT_FALSE(list.ExpandEntry(1));
  EXPECT_FALSE(list.ExpandEntry(0));
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list[1]->GetPath(), self);

  // Entry 2 goes and its two entries take its place: 4 - 1 + 2 = 5, with /b.mp3 moving from index
  // 3 to 4.
  EXPECT_TRUE(list.ExpandEntry(2));
  ASSERT_EQ(list.size(), 5);
  EXPECT_EQ(list[2]->GetPath(), folder.Folder() + "x.mp3");
  EXPECT_EQ(list[3]->GetPath(), folder.Folder() + "y.mp3");
  EXPECT_EQ(list[4]->GetPath(), "/b.mp3");
  // Going back to the unshuffled order must keep the inserted entries where the expansion put
  // them, not move them to the end.
  list.Unshuffle();
  EXPECT_EQ(list[3]->GetPath(), folder.Folder() + "y.mp3");
}

} // namespace
