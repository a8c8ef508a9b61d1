// The loader the factory picks for an item, and what the small loaders read:
// Matroska titles through FFmpeg, Shorten files, library songs.

#include "music/tags/MusicInfoTagLoaderFactory.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/tags/MusicInfoTagLoaderFFmpeg.h"
#include "music/tags/MusicInfoTagLoaderSimple.h"
#include "music/tags/TagLoaderTagLib.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace MUSIC_INFO;

namespace
{

// Checks which loader the factory picks for a path, then runs three of the loaders on files made
// by ffmpeg or on paths alone. KindOf turns the dynamic type of a loader into an enum value, so
// one table can pair paths with expected loaders. The settings, file layer and music wiring are
// set up once for the suite, while each test has its own fixture object and so its own m_root.
class MusicInfoTagLoaderFactoryTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    CAdvancedSettings::GetInstance().Initialize();
    testsupport::WireVfs();
    WireSettings();
    WireMusic();
  }

  testsupport::CTempFolder m_root{"pemtar-tags"};
};

enum class Kind
{
  None,
  TagLib,
  Database,
  FFmpeg,
  SHN,
};

// A dynamic_cast of a pointer gives null when the type does not match, so the types are tried in
// turn. The loader is only looked at and stays with the caller.
Kind KindOf(const IMusicInfoTagLoader* loader)
{
  if (loader == nullptr)
    return Kind::None;
  if (dynamic_cast<const CTagLoaderTagLib*>(loader) != nullptr)
    return Kind::TagLib;
  if (dynamic_cast<const CMusicInfoTagLoaderDatabase*>(loader) != nullptr)
    return Kind::Database;
  if (dynamic_cast<const CMusicInfoTagLoaderFFmpeg*>(loader) != nullptr)
    return Kind::FFmpeg;
  if (dynamic_cast<const CMusicInfoTagLoaderSHN*>(loader) != nullptr)
    return Kind::SHN;
  // A loader of a type not listed above also ends here, so None stands for both no loader and an
  // unlisted one.
  return Kind::None;
}

TEST_F(MusicInfoTagLoaderFactoryTest, TheLoaderFollowsThePathAndItsExtension)
{
  struct Case
  {
    const char* path;
    Kind kind;
  };
  const Case cases[] = {
      {"/music/SONG.MP3", Kind::TagLib},
      {"/music/a.Flac", Kind::TagLib},
      {"/music/a.oggstream", Kind::TagLib},
      {"smb://host/share/a.wv", Kind::TagLib},
      {"/music/a.tta", Kind::TagLib},
      {"http://example.com/radio.mp3", Kind::None},
      {"musicdb://songs/12.mp3", Kind::Database},
      {"musicdb://albums/3/7.flac", Kind::Database},
      {"/music/a.mka", Kind::FFmpeg},
      {"/music/a.DSF", Kind::FFmpeg},
      {"/music/a.shn", Kind::SHN},
      {"/music/a.xyz", Kind::None},
      {"/music/noextension", Kind::None},
  };
  for (const Case& c : cases)
  {
    const CFileItem item(c.path, false);
    // The returned loader is a temporary that lives until the end of the full expression, so the
    // pointer from get() is still valid inside KindOf.
    EXPECT_EQ(c.kind, KindOf(CMusicInfoTagLoaderFactory::CreateLoader(item).get())) << c.path;
  }
}

TEST_F(MusicInfoTagLoaderFactoryTest, TheSmallLoadersAnswerHonestly)
{
  // Matroska audio: the container's TITLE through FFmpeg over the file layer.
  const std::string titled = m_root.Path("titled.mka");
  const std::string bare = m_root.Path("bare.mka");
  for (const std::string& path : {titled, bare})
  {
    std::vector<std::string> args = {"ffmpeg",          "-v",   "error", "-f", "lavfi", "-i",
                                     "sine=duration=1", "-c:a", "flac"};
    // ffmpeg applies options to the output named after them, so the metadata has to go in before
    // the path.
    if (path == titled)
      args.insert(args.end(), {"-metadata", "TITLE=Matroska Song", "-metadata", "ARTIST=A / B",
                               "-metadata", "ALBUM=Container", "-metadata", "PART_NUMBER=4"});
    args.insert(args.end(), {"-y", path});
    ASSERT_EQ(0, testsupport::RunTool(args));
  }
  CMusicInfoTag tag;
  ASSERT_TRUE(CMusicInfoTagLoaderFFmpeg().Load(titled, tag));
  EXPECT_TRUE(tag.Loaded());
  EXPECT_EQ("Matroska Song", tag.GetTitle());
  // The one ARTIST text "A / B" comes back as two artists, split at the separator.
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), tag.GetArtist());
  EXPECT_EQ("Container", tag.GetAlbum());
  EXPECT_EQ(4, tag.GetTrackNumber());
  CMusicInfoTag untitled;
  // Load returns true because the file could be read; Loaded() stays false because it carries no
  // title.
  EXPECT_TRUE(CMusicInfoTagLoaderFFmpeg().Load(bare, untitled));
  EXPECT_FALSE(untitled.Loaded());
  CMusicInfoTag missing;
  EXPECT_FALSE(CMusicInfoTagLoaderFFmpeg().Load(m_root.Path("missing.mka"), missing));

  CMusicInfoTag shn;
  // A duration set beforehand shows that the loader resets it: 99 must become 0.
  shn.SetDuration(99);
  EXPECT_TRUE(CMusicInfoTagLoaderSHN().Load("/music/a.shn", shn));
  EXPECT_FALSE(shn.Loaded());
  EXPECT_EQ(0, shn.GetDuration());
  EXPECT_EQ("/music/a.shn", shn.GetURL());

  // Without the music database no song is found.
  CMusicInfoTag song;
  EXPECT_FALSE(CMusicInfoTagLoaderDatabase().Load("musicdb://songs/12.mp3", song));
  EXPECT_FALSE(song.Loaded());
}

// FLAC in Ogg as ffmpeg writes it has no length TagLib can read: the
// container's is taken, to the second ffprobe gives.
TEST_F(MusicInfoTagLoaderFactoryTest, ALengthTheTagsLackIsTheContainers)
{
  const std::string oga = m_root.Path("seven.oga");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=duration=7", "-c:a", "flac", "-f", "ogg", "-metadata",
                                     "title=Seven", "-y", oga}));
  std::string probed;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-show_entries",
                                              "format=duration", "-of", "default=nw=1:nk=1", oga},
                                             probed));
  CMusicInfoTag tag;
  ASSERT_TRUE(CTagLoaderTagLib().Load(oga, tag));
  EXPECT_EQ("Seven", tag.GetTitle());
  // ffprobe prints fractions of a second, so the two lengths are compared within half a second.
  EXPECT_NEAR(std::atof(probed.c_str()), tag.GetDuration(), 0.5);
  EXPECT_EQ(7, CMusicInfoTagLoaderFFmpeg::ReadDuration(oga));
  EXPECT_EQ(0, CMusicInfoTagLoaderFFmpeg::ReadDuration(m_root.Path("missing.oga")));
}

} // namespace
