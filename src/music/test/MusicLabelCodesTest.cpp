// The label masks' music codes read an item's music tag through the
// program's wiring of the music library.

#include "items/FileItem.h"
#include "items/ItemLabelFormatter.h"
#include "items/MusicTagServices.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

namespace
{

TEST(MusicLabelCodesTest, MusicCodesReadTheTag)
{
  CAdvancedSettings::GetInstance().Initialize();
  testsupport::WireVfs();
  WireSettings();
  WireMusic();
  CFileItem song("/music/road/01.mp3", false);
  MUSIC_INFO::CMusicInfoTag& tag = *song.GetMusicInfoTag();
  tag.SetTitle("Dawn");
  tag.SetArtist("Band");
  tag.SetAlbum("Road");
  tag.SetGenre("Rock");
  tag.SetTrackNumber(3);
  tag.SetDiscNumber(12);
  tag.SetDuration(185);
  tag.SetYear(1999);
  tag.SetLoaded(true);
  CFileItem bare("/music/road/02.mp3", false);
  bare.GetMusicInfoTag();

  struct Case
  {
    const char* mask;
    const char* song;
    const char* bare;
  };
  const Case cases[] = {
      {"[%N. ]%A - %T", "03. Band - Dawn", ""},
      {"%S-%N %B (%Y) %G", "12-03 Road (1999) Rock", ""},
      {"%D", "03:05", ""},
  };
  for (const Case& c : cases)
  {
    const CItemLabelFormatter formatter(c.mask, "");
    EXPECT_EQ(c.song, formatter.GetContent(0, &song)) << c.mask;
    EXPECT_EQ(c.bare, formatter.GetContent(0, &bare)) << c.mask << ": an empty tag adds nothing";
  }

  // A tag table installed after labels were made is the one the next label reads.
  const CItemLabelFormatter formatter("%T", "");
  EXPECT_EQ("Dawn", formatter.GetContent(0, &song));
  {
    testsupport::CScopedServices<MusicTagServices> other;
    other.Update([](MusicTagServices& tags) {
      tags.labelContent = [](const MUSIC_INFO::CMusicInfoTag&, char) {
        return std::string("Dusk");
      };
    });
    EXPECT_EQ("Dusk", formatter.GetContent(0, &song));
  }
  EXPECT_EQ("Dawn", formatter.GetContent(0, &song));
}

} // namespace
