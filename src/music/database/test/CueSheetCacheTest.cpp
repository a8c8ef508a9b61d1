// Songs cut from one file by a cue sheet take their own track's replay gain.
#include "music/database/CueSheetCache.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "settings/AdvancedSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

const char* const Sheet = "REM REPLAYGAIN_ALBUM_GAIN -3.50 dB\n"
                          "REM REPLAYGAIN_ALBUM_PEAK 0.900000\n"
                          "FILE \"old name.flac\" WAVE\n"
                          "  TRACK 01 AUDIO\n"
                          "    REM REPLAYGAIN_TRACK_GAIN -2.00 dB\n"
                          "    REM REPLAYGAIN_TRACK_PEAK 0.500000\n"
                          "    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n"
                          "    REM REPLAYGAIN_TRACK_GAIN -6.25 dB\n"
                          "    REM REPLAYGAIN_TRACK_PEAK 0.750000\n"
                          "    INDEX 01 03:00:00\n";

class CueSheetCacheTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CAdvancedSettings::GetInstance().Initialize();
    WireMusic();
  }

  // A song cut from /music/image.flac, with the gain its own tags gave.
  static std::shared_ptr<CFileItem> CutSong(int track)
  {
    auto item = std::make_shared<CFileItem>("/music/image.flac", false);
    MUSIC_INFO::CMusicInfoTag& tag = *item->GetMusicInfoTag();
    tag.SetURL("/music/image.flac");
    tag.SetTrackNumber(track);
    ReplayGain gain;
    gain.ParseGain(ReplayGain::Track, "1.5");
    gain.ParsePeak(ReplayGain::Track, "0.1");
    tag.SetReplayGain(gain);
    return item;
  }
  static float TrackGain(const CFileItem& item)
  {
    return item.GetMusicInfoTag()->GetReplayGain().Get(ReplayGain::Track).gain;
  }
};

TEST_F(CueSheetCacheTest, EachCutSongTakesItsOwnTracksGainFromOneParse)
{
  CCueSheetCache cache;
  const auto first = CutSong(1);
  const auto second = CutSong(2);
  cache.Load(Sheet, first);
  // The sheet of that file is parsed already: a text that would not parse
  // is not looked at again.
  cache.Load("not a cue sheet", second);
  EXPECT_FLOAT_EQ(-2.0f, TrackGain(*first));
  EXPECT_FLOAT_EQ(-6.25f, TrackGain(*second));
  EXPECT_FLOAT_EQ(-3.5f, first->GetMusicInfoTag()->GetReplayGain().Get(ReplayGain::Album).gain);
}

TEST_F(CueSheetCacheTest, NoSheetOrABadOneKeepsTheTagsGain)
{
  CCueSheetCache cache;
  const auto empty = CutSong(1);
  cache.Load("", empty);
  EXPECT_FLOAT_EQ(1.5f, TrackGain(*empty));

  const auto bad = CutSong(1);
  cache.Load("not a cue sheet", bad);
  EXPECT_FLOAT_EQ(1.5f, TrackGain(*bad));
  // A sheet that failed is parsed again for the next song of the file.
  const auto next = CutSong(2);
  cache.Load(Sheet, next);
  EXPECT_FLOAT_EQ(-6.25f, TrackGain(*next));

  // A track the sheet does not have leaves the gain too.
  const auto missing = CutSong(7);
  cache.Load(Sheet, missing);
  EXPECT_FLOAT_EQ(1.5f, TrackGain(*missing));
}

} // namespace
