// The song record: its credits from a scanned item's tag, merging a scraped
// song, and its serialised form.

#include "music/Song.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "settings/AdvancedSettings.h"

#include <gtest/gtest.h>

namespace
{

class SongTest : public ::testing::Test
{
protected:
  // Wiring is repeated before each test, so none depends on another having run first.
  void SetUp() override
  {
    CAdvancedSettings::GetInstance().Initialize();
    WireMusic();
  }
};

TEST_F(SongTest, CreditsFromTheScannedTag)
{
  struct Case
  {
    std::vector<std::string> artists;
    std::vector<std::string> ids;
    std::vector<std::string> hints;
    std::vector<std::string> names;
    std::vector<std::string> joins;
  };
  // Without ids, the artists name the credits. With three ids and two hints, the hints name the
  // first two and "Solo" the third. An id with neither hint nor artist is itself the name. Where
  // there are ids they set the number of credits, so two ids drop "C". The join phrase is " / "
  // after each credit but the last, which has an empty one.
  const Case cases[] = {
      {{"A", "B"}, {}, {}, {"A", "B"}, {" / ", ""}},
      {{"Solo"}, {"i1", "i2", "i3"}, {"H1", "H2"}, {"H1", "H2", "Solo"}, {" / ", " / ", ""}},
      {{}, {"i1"}, {}, {"i1"}, {""}},
      {{"A", "B", "C"}, {"i1", "i2"}, {}, {"A", "B"}, {" / ", ""}},
  };
  for (const Case& c : cases)
  {
    CFileItem item("/music/x.mp3", false);
    MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
    tag.SetArtist(c.artists, true);
    tag.SetArtistDesc("");
    tag.SetMusicBrainzArtistID(c.ids);
    tag.SetMusicBrainzArtistHints(c.hints);
    CSong song(item);
    // The sizes must match before the loop, which indexes the credits by the expected names.
    ASSERT_EQ(c.names.size(), song.artistCredits.size());
    for (size_t i = 0; i < c.names.size(); ++i)
    {
      EXPECT_EQ(c.names[i], song.artistCredits[i].GetArtist());
      EXPECT_EQ(c.joins[i], song.artistCredits[i].GetJoinPhrase());
    }
    EXPECT_EQ("/music/x.mp3", song.strFileName) << "no url: the item's path";
  }

  CSong bare;
  bare.artistCredits = {CArtistCredit("A", " / "), CArtistCredit("B", "")};
  // The text is each name followed by its own join phrase: "A" + " / " + "B" + "".
  EXPECT_EQ("A / B", bare.GetArtistString());
}

TEST_F(SongTest, MergingAScrapedSongAppendsOnlyTheMissingCredits)
{
  CSong song;
  song.strTitle = "Mine";
  song.artistCredits = {CArtistCredit("One", "")};
  CSong scraped;
  scraped.strTitle = "Theirs";
  scraped.iTrack = 4;
  scraped.artistCredits = {CArtistCredit("X", ""), CArtistCredit("Two", ""),
                           CArtistCredit("Three", "")};
  // Each merge starts from a fresh copy of song, so the second is not affected by the first.
  CSong merged = song;
  // Without override the title is kept and the unset track is filled with 4. Credits are matched
  // by position and not by name: "One" holds the first place, so "X" is dropped, and "Two" and
  // "Three" are appended from the second place on.
  merged.MergeScrapedSong(scraped, false);
  EXPECT_EQ("Mine", merged.strTitle);
  EXPECT_EQ(4, merged.iTrack);
  EXPECT_EQ((std::vector<std::string>{"One", "Two", "Three"}), merged.GetArtist());
  merged = song;
  // With override the scraped title and the whole list of credits replace the song's own.
  merged.MergeScrapedSong(scraped, true);
  EXPECT_EQ("Theirs", merged.strTitle);
  EXPECT_EQ((std::vector<std::string>{"X", "Two", "Three"}), merged.GetArtist());
}

TEST_F(SongTest, TheRatingSerialisesAsItsCharacterCode)
{
  CSong song;
  song.rating = '3';
  song.strMood = "Calm / Dark";
  CVariant value;
  song.Serialize(value);
  // The character '3' has the code 51, so a reader of this value has to turn it back into a digit.
  EXPECT_EQ(51, value["rating"].asInteger());
  EXPECT_EQ("Calm / Dark", value["mood"].asString());

  // The tag filled from it gets the digit, the song's gains and its id.
  song.idSong = 9;
  song.replayGain.ParseGain(ReplayGain::Track, "-6.5 dB");
  song.replayGain.ParsePeak(ReplayGain::Track, "0.9");
  MUSIC_INFO::CMusicInfoTag tag;
  tag.SetSong(song);
  EXPECT_TRUE(tag.Loaded());
  EXPECT_EQ('3', tag.GetRating());
  EXPECT_EQ("song", tag.GetType());
  EXPECT_EQ(9, tag.GetDatabaseId());
  EXPECT_FLOAT_EQ(-6.5f, tag.GetReplayGain().Get(ReplayGain::Track).gain);
  // Only the track gain and peak were parsed, so the album's entry must stay invalid and not
  // borrow them.
  EXPECT_FALSE(tag.GetReplayGain().Get(ReplayGain::Album).Valid());
}

// A record read into again must not keep what the last song hung on it.
TEST_F(SongTest, ClearingForgetsCreditsArtistTextCueSheetAndGains)
{
  CSong song;
  song.idSong = 4;
  song.strArtistDesc = "A feat. B";
  song.artistCredits = {CArtistCredit("A", " feat. "), CArtistCredit("B", "")};
  song.strCueSheet = "FILE x WAVE";
  song.replayGain.ParseGain(ReplayGain::Track, "-6.5 dB");
  song.Clear();
  // The cleared id is -1 and not 0, so a reused record does not pass for a stored song.
  EXPECT_EQ(-1, song.idSong);
  EXPECT_EQ("", song.strArtistDesc);
  EXPECT_TRUE(song.artistCredits.empty());
  EXPECT_EQ("", song.strCueSheet);
  EXPECT_FALSE(song.replayGain.Get(ReplayGain::Track).Valid());
  // The artist text can be built from credits, so it is checked as well as the fields themselves.
  EXPECT_EQ("", song.GetArtistString());
}

} // namespace
