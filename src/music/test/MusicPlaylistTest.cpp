// Playlist files keep a song's duration and title in its music tag: an M3U
// read and written through the program's wiring gives the same lines back.

#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "playlists/PlayListM3U.h"
#include "playlists/PlaylistPlayerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

namespace
{

TEST(MusicPlaylistTest, M3UDurationsAndTitlesSurviveLoadAndSave)
{
  CAdvancedSettings::GetInstance().Initialize();
  testsupport::WireVfs();
  WireSettings();
  WireMusic();
  const testsupport::CTempFolder folder("pemtar-music");
  // The text is both the input and the expected output, so it has to be in exactly the form Save
  // writes: the same line order, full paths and a final newline.
  const std::string text = "#EXTM3U\n"
                           "#EXTINF:215,Artist - Title\n" +
                           folder.Path("song.mp3") +
                           "\n"
                           "#EXTINF:42,Second\n"
                           "#EXT-KX-OFFSET:7500,10650\n" +
                           folder.Path("image.flac") + "\n";
  testsupport::WriteFile(folder.Path("in.m3u"), text);
  PLAYLIST::CPlayListM3U list;
  ASSERT_TRUE(list.Load(folder.Path("in.m3u")));
  // A wrong count has to end the test here, since the entries are indexed below.
  ASSERT_EQ(2, list.size());
  ASSERT_TRUE(list[0]->HasMusicInfoTag());
  EXPECT_EQ(215, list[0]->GetMusicInfoTag()->GetDuration());
  // A duration and title from the list alone do not mark the tag as loaded. The second entry,
  // which has an offset line, is marked so.
  EXPECT_FALSE(list[0]->GetMusicInfoTag()->Loaded());
  ASSERT_TRUE(list[1]->HasMusicInfoTag());
  EXPECT_EQ("Second", list[1]->GetMusicInfoTag()->GetTitle());
  EXPECT_TRUE(list[1]->GetMusicInfoTag()->Loaded()) << "a track of an image names itself";
  EXPECT_EQ(42, list[1]->GetMusicInfoTag()->GetDuration());

  ASSERT_TRUE(list.Save(folder.Path("out.m3u")));
  EXPECT_EQ(text, testsupport::ReadFile(folder.Path("out.m3u")));

  // The id is asked for through the services table, not read from the tag directly. An item tagged
  // as song 31 gives 31, and one whose tag was never filled gives -1.
  list[0]->GetMusicInfoTag()->SetDatabaseId(31, "song");
  EXPECT_EQ(31, GetServices<PlaylistPlayerServices>()->getSongDatabaseId(*list[0]));
  CFileItem bare("/x.mp3", false);
  EXPECT_EQ(-1, GetServices<PlaylistPlayerServices>()->getSongDatabaseId(bare));
}

} // namespace
