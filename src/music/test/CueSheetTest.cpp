// Cue sheets against cuetools: the titles and performers cueprint prints,
// the track starts cuebreakpoints gives, in 1/75 s.

#include "music/CueSheet.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/Song.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{

// Parses one sheet of four tracks in two audio files and compares the songs with what cueprint and
// cuebreakpoints report for the same text. The first test drives the parser directly. The second
// goes through file items, where the sheet comes from a .cue file in a listing or from a music
// tag. Both share the text below, so changing a title, gap or time in it changes numbers expected
// further down. Positions are counted in frames, 75 to the second.
const char* const Sheet = "REM GENRE Rock\n"
                          "REM DATE 1999\n"
                          "REM DISCNUMBER 2\n"
                          "REM REPLAYGAIN_ALBUM_GAIN -3.50 dB\n"
                          "REM REPLAYGAIN_ALBUM_PEAK 0.900000\n"
                          "PERFORMER \"Album Artist\"\n"
                          "TITLE \"The Album\"\n"
                          "FILE \"image.flac\" WAVE\n"
                          "  TRACK 01 AUDIO\n"
                          "    TITLE \"First\"\n"
                          "    PERFORMER \"One\"\n"
                          "    REM REPLAYGAIN_TRACK_GAIN -2.00 dB\n"
                          "    REM REPLAYGAIN_TRACK_PEAK 0.500000\n"
                          "    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n"
                          "    INDEX 00 01:58:70\n"
                          "    INDEX 01 02:00:10\n"
                          "  TRACK 03 AUDIO\n"
                          "    TITLE \"Third\"\n"
                          "    INDEX 01 04:10:00\n"
                          "FILE \"second.wav\" WAVE\n"
                          "  TRACK 04 AUDIO\n"
                          "    TITLE \"Fourth\"\n"
                          "    INDEX 01 00:01:00\n";

// "m:ss.ff" as cuebreakpoints prints it, in 1/75 s.
int Frames(const std::string& text)
{
  int minutes = 0, seconds = 0, frames = 0;
  // The separators are read as characters and dropped. Decimal extraction takes leading zeros as
  // they come, so "08" reads as 8.
  char colon = 0, dot = 0;
  std::istringstream in(text);
  in >> minutes >> colon >> seconds >> dot >> frames;
  // "2:00.10" gives (2 * 60 + 0) * 75 + 10 = 9010.
  return (minutes * 60 + seconds) * 75 + frames;
}

TEST(CueSheetTest, TracksAsCuetoolsReadThem)
{
  CAdvancedSettings::GetInstance().Initialize();
  const testsupport::CTempFolder folder("pemtar-cue");
  testsupport::WriteFile(folder.Path("album.cue"), Sheet);
  std::string printed;
  // The doubled backslash hands cueprint a backslash and an n, which its template turns into a
  // line end, so each track prints on its own line.
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"cueprint", "-t", "%n|%t|%p\\n", folder.Path("album.cue")}, printed));
  std::string breaks;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"cuebreakpoints", folder.Path("album.cue")}, breaks));

  CCueSheet sheet;
  ASSERT_TRUE(sheet.ParseTag(Sheet));
  ASSERT_EQ(4u, sheet.TrackCount());
  // Both streams live outside the loop, since each pass takes the next line where the last one
  // stopped.
  std::istringstream lines(printed);
  std::istringstream points(breaks);
  for (int i = 0; i < 4; ++i)
  {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << printed;
    // The first two bars split number, title and performer, so a title in the sheet must not
    // contain a bar itself. An absent title or performer leaves an empty piece between or after
    // them.
    const size_t bar1 = line.find('|');
    const size_t bar2 = line.find('|', bar1 + 1);
    const int number = std::stoi(line.substr(0, bar1));
    const std::string title = line.substr(bar1 + 1, bar2 - bar1 - 1);
    const std::string performer = line.substr(bar2 + 1);
    CSong song;
    ASSERT_TRUE(sheet.GetSong(i, song));
    SCOPED_TRACE(line);
    // One integer holds the track number in its low 16 bits and the disc above them: track 1 of
    // disc 2 is 2 * 65536 + 1 = 131073.
    EXPECT_EQ(number, song.iTrack & 0xffff);
    EXPECT_EQ(2, song.iTrack >> 16);
    // Track 2 has no TITLE, so the song gets a made-up one, with the number padded to two places
    // by a space. A track without its own PERFORMER takes the one from the head of the sheet.
    EXPECT_EQ(title.empty() ? "Track  2" : title, song.strTitle);
    EXPECT_EQ(performer.empty() ? "Album Artist" : performer, song.GetArtistString());
    EXPECT_EQ("The Album", song.strAlbum);
    EXPECT_EQ(std::vector<std::string>{"Rock"}, song.genre);
    EXPECT_EQ(1999, song.iYear);
    // cuebreakpoints lists the starts after the first of the first file.
    if (i == 1 || i == 2)
    {
      // The second track reads 9010 here and the third 18750. The fourth starts in another file
      // and is checked by its own numbers after the loop.
      std::string point;
      ASSERT_TRUE(std::getline(points, point)) << breaks;
      EXPECT_EQ(Frames(point), song.iStartOffset);
      CSong previous;
      sheet.GetSong(i - 1, previous);
      EXPECT_EQ(song.iStartOffset, previous.iEndOffset) << "a track ends where the next starts";
    }
  }

  CSong first;
  ASSERT_TRUE(sheet.GetSong(0, first));
  EXPECT_FLOAT_EQ(-2.0f, first.replayGain.Get(ReplayGain::Track).gain);
  EXPECT_FLOAT_EQ(-3.5f, first.replayGain.Get(ReplayGain::Album).gain);
  // The end is the next track's INDEX 01 at 9010, not its INDEX 00 at 01:58:70, which would be
  // 8920. The gap before track 2 thus plays as part of track 1.
  EXPECT_EQ((2 * 60 + 0) * 75 + 10, first.iEndOffset);
  // 9010 frames are 120.13 seconds, and the duration keeps the whole seconds.
  EXPECT_EQ(120, first.iDuration);
  CSong third;
  ASSERT_TRUE(sheet.GetSong(2, third));
  EXPECT_EQ(0, third.iEndOffset) << "the last track of a file runs to its end";
  CSong fourth;
  ASSERT_TRUE(sheet.GetSong(3, fourth));
  EXPECT_EQ("second.wav", fourth.strFileName);
  // Times start again at zero with each FILE line, so one second into second.wav is 75.
  EXPECT_EQ(75, fourth.iStartOffset);
  // Valid positions run from 0 to 3; one past either end is refused.
  EXPECT_FALSE(sheet.GetSong(4, fourth));
  EXPECT_FALSE(sheet.GetSong(-1, fourth));

  std::vector<std::string> files;
  sheet.GetMediaFiles(files);
  EXPECT_EQ((std::vector<std::string>{"image.flac", "second.wav"}), files);
  // The new name has to reach the file list and also the songs handed out afterwards, while the
  // other file keeps its name.
  sheet.UpdateMediaFile("image.flac", "/music/Album.flac");
  files.clear();
  sheet.GetMediaFiles(files);
  EXPECT_EQ((std::vector<std::string>{"/music/Album.flac", "second.wav"}), files);
  CSong moved;
  sheet.GetSong(1, moved);
  EXPECT_EQ("/music/Album.flac", moved.strFileName);

  // A sheet that names no track counts as a failed parse.
  EXPECT_FALSE(CCueSheet().ParseTag("REM nothing here\n"));
}

// A listing's .cue file goes to the audio file it names and leaves the
// listing; the file then stands for its tracks, and so does a file whose
// tag embeds a sheet, whatever file name that sheet gives.
TEST(CueSheetTest, ListingsAndItemsMeetTheirSheets)
{
  CAdvancedSettings::GetInstance().Initialize();
  testsupport::WireVfs();
  WireSettings();
  WireMusic();
  const testsupport::CTempFolder folder("pemtar-cue");
  testsupport::WriteFile(folder.Path("album.cue"), Sheet);
  CFileItemList items;
  // Just album.cue exists on disk. The two audio names are items without a file behind them, so
  // the sheet has to find its item by path.
  for (const char* name : {"album.cue", "image.flac", "other.flac"})
    items.Add(std::make_shared<CFileItem>(folder.Path(name), false));
  items.ApplyCueSheets();
  ASSERT_EQ(2, items.Size());
  EXPECT_FALSE(items.Contains(folder.Path("album.cue")));
  const CFileItemPtr image = items.Get(folder.Path("image.flac"));
  ASSERT_NE(nullptr, image);
  ASSERT_TRUE(image->HasCueDocument());
  EXPECT_FALSE(items.Get(folder.Path("other.flac"))->HasCueDocument());

  CFileItemList tracks;
  ASSERT_TRUE(image->LoadTracksFromCueDocument(tracks));
  ASSERT_EQ(3, tracks.Size()) << "the fourth track lies in another file";
  EXPECT_EQ("First", tracks[0]->GetLabel());
  EXPECT_EQ("Track  2", tracks[1]->GetLabel());
  // Track 2 runs from 9010 to 18750, the start of track 3.
  EXPECT_EQ((2 * 60) * 75 + 10, tracks[1]->m_startOffset);
  EXPECT_EQ((4 * 60 + 10) * 75, tracks[1]->m_endOffset);
  // The track carries the item's full path, although the sheet says just "image.flac".
  EXPECT_EQ(folder.Path("image.flac"), tracks[2]->GetPath());
  ASSERT_TRUE(tracks[2]->HasMusicInfoTag());
  EXPECT_EQ("Third", tracks[2]->GetMusicInfoTag()->GetTitle());
  EXPECT_EQ(3, tracks[2]->GetMusicInfoTag()->GetTrackNumber());
  EXPECT_FALSE(tracks[2]->HasCueDocument());
  // Each track carries its sheet, which the library stores for the file.
  for (int i = 0; i < tracks.Size(); ++i)
    EXPECT_EQ(Sheet, tracks[i]->GetMusicInfoTag()->GetCueSheet()) << i;

  CFileItem embedded(folder.Path("Some Rip.flac"), false);
  // The sheet must be in the tag before LoadEmbeddedCue is called, as that is where the call finds
  // it.
  embedded.GetMusicInfoTag()->SetCueSheet(Sheet);
  embedded.GetMusicInfoTag()->SetAlbum("From the file");
  embedded.LoadEmbeddedCue();
  ASSERT_TRUE(embedded.HasCueDocument());
  CFileItemList embeddedTracks;
  ASSERT_TRUE(embedded.LoadTracksFromCueDocument(embeddedTracks));
  EXPECT_EQ(4, embeddedTracks.Size()) << "every track is in the file that embeds the sheet";
  EXPECT_EQ(Sheet, embeddedTracks[3]->GetMusicInfoTag()->GetCueSheet());

  // Without a sheet in the tag the call leaves the item as it was, and asking for tracks returns
  // false.
  CFileItem plain(folder.Path("plain.flac"), false);
  plain.LoadEmbeddedCue();
  EXPECT_FALSE(plain.HasCueDocument());
  CFileItemList none;
  EXPECT_FALSE(plain.LoadTracksFromCueDocument(none));
}

} // namespace
