// The label masks' music codes read an item's music tag through the
// program's wiring of the music library.

#include "core/TextUtils.h"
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

// One song carries every value the masks ask for, so each expected label can be traced back to a
// setter below.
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
  // Asking for the tag is enough to give a fresh item one, as the dereference for song above
  // relies on. This leaves bare with an empty tag, not with none.
  bare.GetMusicInfoTag();

  struct Case
  {
    const char* mask;
    const char* song;
    const char* bare;
  };
  // Track 3 is padded to "03", while disc 12 already fills two digits. A duration of 185 seconds
  // is 3 * 60 + 5, so "%D" gives "03:05". For the bare item the mask's literal text, such as " - "
  // and the parentheses, must vanish along with the empty codes.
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
  // This one formatter serves all three checks around the swap, so a table remembered at
  // construction would show up as "Dawn" inside the block.
  EXPECT_EQ("Dawn", formatter.GetContent(0, &song));
  {
    testsupport::CScopedServices<MusicTagServices> other;
    other.Update([](MusicTagServices& tags) {
      // The replacement ignores both the tag and the code, so "Dusk" can only have come from it.
      tags.labelContent = [](const MUSIC_INFO::CMusicInfoTag&, char, std::string& text) {
        text += "Dusk";
      };
    });
    EXPECT_EQ("Dusk", formatter.GetContent(0, &song));
  }
  EXPECT_EQ("Dawn", formatter.GetContent(0, &song));

  // Several genres are joined with the separator, as the tag reads them.
  tag.SetGenre("Rock / Jazz / Blues");
  // The tag is a reference into song, so the new genre is seen without setting it on the item
  // again.
  EXPECT_EQ("Rock / Jazz / Blues", CItemLabelFormatter("%G", "").GetContent(0, &song));
}

TEST(MusicLabelCodesTest, NumbersAndDurationsAsTheTimeFormatWritesThem)
{
  CAdvancedSettings::GetInstance().Initialize();
  testsupport::WireVfs();
  WireSettings();
  WireMusic();
  struct Case
  {
    int track;
    int seconds;
    const char* label;
  };
  // The rows sit at the edges of the format: 59 and 3599 are the last values before a larger unit
  // is needed, and 3600 brings in the hours. 3661 is 3600 + 60 + 1, giving "01:01:01". Two digits
  // are a minimum and not a limit, as track 100 and the 100 hours of 360000 seconds show. Zero
  // counts as not set for both codes, and the space between them goes too.
  const Case cases[] = {
      {1, 1, "01 00:01"},           {9, 59, "09 00:59"},
      {10, 185, "10 03:05"},        {99, 3599, "99 59:59"},
      {100, 3600, "100 01:00:00"},  {7, 3661, "07 01:01:01"},
      {12, 360000, "12 100:00:00"}, {0, 0, ""},
  };
  const CItemLabelFormatter formatter("%N %D", "");
  for (const Case& c : cases)
  {
    CFileItem song("/music/road/01.mp3", false);
    song.GetMusicInfoTag()->SetTrackNumber(c.track);
    song.GetMusicInfoTag()->SetDuration(c.seconds);
    EXPECT_EQ(c.label, formatter.GetContent(0, &song)) << c.track << " " << c.seconds;
    // The same text as the time format's own.
    if (c.seconds > 0)
    {
      // Zero is left out of this comparison because the label writes nothing for it.
      const CItemLabelFormatter duration("%D", "");
      EXPECT_EQ(TextUtils::SecondsToTimeString(c.seconds), duration.GetContent(0, &song));
    }
  }
}

} // namespace
