#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/binary/kinds/BinaryAddonKindsWiring.h"
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "jobs/JobManager.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/cdrip/CDDARipJob.h"
#include "music/cdrip/CDDARipper.h"
#include "music/cdrip/CdRipWiring.h"
#include "music/cdrip/CdTrackTags.h"
#include "music/cdrip/RipNames.h"
#include "music/tags/MusicInfoTagLoaderFactory.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/MediaManager.h"
#include "profiles/ProfilesManager.h"
#include "settings/Settings.h"
#include "testsupport/DiscImages.h"
#include "testsupport/DiscInDrive.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/SambaServer.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using MUSIC_CDRIP::CCDDARipJob;

namespace
{

// Bytes in one CD audio sector; at 75 sectors a second, one second is 176400 bytes.
constexpr int kSector = 2352;

// Builds a tag with the album artist left unset, so folder names made from it fall back to the
// track's artist. It is marked as loaded, so it counts as a filled tag.
MUSIC_INFO::CMusicInfoTag Tag(const std::string& artist, const std::string& album,
                              const std::string& title, int track)
{
  MUSIC_INFO::CMusicInfoTag tag;
  tag.SetArtist(artist);
  tag.SetAlbum(album);
  tag.SetTitle(title);
  tag.SetTrackNumber(track);
  tag.SetLoaded(true);
  return tag;
}

CFileItem Track(const MUSIC_INFO::CMusicInfoTag& tag)
{
  WireMusic();
  CFileItem item(TextUtils::Format("Track %02i", tag.GetTrackNumber()));
  item.SetPath(TextUtils::Format("cdda://local/%02i.cdda", tag.GetTrackNumber()));
  *item.GetMusicInfoTag() = tag;
  return item;
}

// The folder and file of a track for a name format; tag values never
// leave the recording folder.
TEST(RipNamesTest, FoldersAndFilesFollowTheFormatAndStayInside)
{
  struct Case
  {
    const char* name;
    const char* format;
    MUSIC_INFO::CMusicInfoTag tag;
    std::string folder;
    std::string file;
  };
  // 254 + 2 + 4 = 260 bytes. The two-byte character takes bytes 254 and 255, across the limit of
  // 255, so the cut has to fall before it and 254 bytes remain.
  const std::string longTitle = std::string(254, 'x') + "\xc3\xa9" + "tail";
  // Each row goes through both functions with one format. "../../x" turns into ".._.._x", a plain
  // name once its slashes are gone, while ".." as a whole value turns into "_". The limit applies
  // to the label, so ".flac" is added after the cut.
  const Case cases[] = {
      {"artist, album, number and title", "%A/%B/%N. %T", Tag("Artist", "Album", "Title", 3),
       "Artist/Album", "03. Title.flac"},
      {"no folder in the format", "%N - %T", Tag("Artist", "Album", "Title", 3), "",
       "03 - Title.flac"},
      {"an empty label", "%A/%T", Tag("Artist", "Album", "", 5), "Artist", "Track-05.flac"},
      {"slashes in values", "%A/%B/%T", Tag("AC/DC", "Back/In", "a/b\\c", 1), "AC_DC/Back_In",
       "a_b_c.flac"},
      {"parent folders as values", "%A/%B/%T", Tag("..", ".", "../../x", 1), "_/_", ".._.._x.flac"},
      {"control characters", "%A/%T", Tag("Art\x01ist\n", "Album", "Ti\ttle", 1), "Artist",
       "Title.flac"},
      {"a long title cut on a character", "%T", Tag("A", "B", longTitle, 1), "",
       std::string(254, 'x') + ".flac"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MUSIC_CDRIP::FormatAlbumFolderName(c.format, c.tag), c.folder);
    EXPECT_EQ(
        MUSIC_CDRIP::FormatTrackFileName(c.format, Track(c.tag), c.tag.GetTrackNumber(), ".flac"),
        c.file);
  }
  const std::string unknown = MUSIC_CDRIP::FormatAlbumFolderName("%B/%T",
                                                                 Tag("Artist", "", "Title", 1));
  // The fallback name ends in the current date and time, so the test checks the start of it and
  // that something follows.
  EXPECT_EQ(unknown.rfind("Unknown Album ", 0), 0u) << unknown;
  EXPECT_GT(unknown.size(), std::string("Unknown Album ").size());
  EXPECT_EQ(MUSIC_CDRIP::FormatAlbumFolderName("%A/%T", Tag("", "", "T", 1)), "Unknown Artist");
}

// Adds the disc, the encoder add-ons and the measuring tools to the loaded settings. A test calls
// Album before it uses m_tracks, and InstallEncoders only if it needs the add-ons.
class RipperTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    testsupport::WireVfs();
    WireMusic();
    ASSERT_TRUE(testsupport::HaveTool("sox") && testsupport::HaveTool("ffprobe"));
  }

  // Four tones made by sox in one .bin, each a whole number of sectors,
  // with CD-Text in the .cue.
  std::string Album()
  {
    // Tracks last 1.5, 2.5, 3.5 and 4.5 seconds and sound at 220, 440, 660 and 880 Hz, so a rip of
    // the wrong track differs in both length and pitch.
    std::string bin;
    std::string cue = "PERFORMER \"The Band\"\nTITLE \"The Album\"\nFILE \"album.bin\" BINARY\n";
    int lsn = 0;
    for (int track = 1; track <= 4; ++track)
    {
      const std::string raw = m_folder.Path("t" + std::to_string(track) + ".raw");
      EXPECT_EQ(
          testsupport::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e",
                                "signed-integer", "-t", "raw", raw, "synth",
                                std::to_string(track) + ".5", "sine", std::to_string(220 * track)},
                               "", "", true),
          0);
      std::string audio = testsupport::ReadFile(raw);
      // Rounds up to whole sectors: 1.5 seconds are 112.5 sectors, so track 1 takes 113 and track
      // 2 starts at sector 113.
      audio.resize((audio.size() + kSector - 1) / kSector * kSector, '\0');
      // Kept after the padding, since a rip reads whole sectors and so returns the silence too.
      m_tracks.push_back(audio);
      cue += TextUtils::Format("  TRACK %02d AUDIO\n    TITLE \"Song %d\"\n    PERFORMER \"Singer "
                               "%d\"\n    INDEX 01 %s\n",
                               track, track, track, testsupport::Msf(lsn).c_str());
      lsn += static_cast<int>(audio.size() / kSector);
      bin += audio;
    }
    // The image is written before the cue sheet, whose path is what the caller puts in the drive.
    m_folder.Write("album.bin", bin);
    return m_folder.Write("album.cue", cue);
  }

  // The shipped encoders as installed add-ons of the user's.
  void InstallEncoders()
  {
    // The add-ons are copied before the manager starts, so that it finds them when Init looks
    // through the folder. The wiring and the databases also have to be in place by then.
    std::filesystem::create_directories(std::filesystem::path(Path("home")) / "addons");
    for (const char* id : {"audioencoder.vrin.builtin.aac", "audioencoder.pemtar.flac",
                           "audioencoder.pemtar.lame", "audioencoder.pemtar.vorbis"})
      std::filesystem::copy(std::filesystem::path(PEMTAR_ADDONS_DIR) / id,
                            std::filesystem::path(Path("home")) / "addons" / id,
                            std::filesystem::copy_options::recursive);
    WireAddons();
    WireBinaryAddonKinds();
    CDatabaseManager::GetInstance().Initialize(true);
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
    // Set last: TearDown shuts the manager and the databases down only when all the steps above
    // have succeeded.
    m_addons = true;
  }

  // The add-ons and databases go before the base class takes the settings and folders away from
  // under them.
  void TearDown() override
  {
    if (m_addons)
    {
      ADDON::CAddonMgr::GetInstance().DeInit();
      CDatabaseManager::GetInstance().Deinitialize();
    }
    LoadedSettingsTest::TearDown();
  }

  // The level of the difference between the decoded file and the track,
  // against the track, in dB.
  double DifferenceDb(const std::string& file, const std::string& pcm)
  {
    // The decoded PCM stays in this file after the call; the add-on test measures its size to get
    // the playing time.
    const std::string decoded = m_folder.Path("decoded.raw");
    EXPECT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-i", file, "-f", "s16le", "-ar",
                                    "44100", "-ac", "2", decoded},
                                   "", "", true),
              0);
    const std::string source = m_folder.Write("source.raw", pcm);
    std::string output;
    // Reads both files as 16-bit samples and compares them over the shorter length. The result is
    // ten times the logarithm of the difference's energy over the track's, so -20 means one
    // hundredth. The "or" values keep silence and identical files from dividing by zero or taking
    // the logarithm of zero.
    testsupport::RunToolForOutput({"/usr/bin/python3", "-c",
                                   "import sys, array, math\n"
                                   "a = array.array('h', open(sys.argv[1], 'rb').read())\n"
                                   "b = array.array('h', open(sys.argv[2], 'rb').read())\n"
                                   "n = min(len(a), len(b))\n"
                                   "s = sum(x * x for x in a[:n]) or 1\n"
                                   "d = sum((a[i] - b[i]) ** 2 for i in range(n)) or 1e-9\n"
                                   "print(10 * math.log10(d / s))\n",
                                   source, decoded},
                                  output, true);
    // No output gives 0.0, which fails a check for a low level instead of passing it.
    return output.empty() ? 0.0 : std::atof(output.c_str());
  }

  // The tags mutagen reads, as "key=value" lines in its own key names.
  std::string Mutagen(const std::string& file)
  {
    // The easy mode gives the tags of different formats the same key names, so one set of checks
    // serves FLAC, MP3 and Ogg. Of a key with several values the first is printed.
    std::string output;
    testsupport::RunToolForOutput({"/usr/bin/python3", "-c",
                                   "import sys, mutagen\n"
                                   "f = mutagen.File(sys.argv[1], easy=True)\n"
                                   "for k in sorted(f.tags.keys()):\n"
                                   "    print('%s=%s' % (k, f.tags[k][0]))\n",
                                   file},
                                  output, true);
    return output;
  }

  double Duration(const std::string& file)
  {
    std::string output;
    testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-show_entries", "format=duration",
                                   "-of", "default=nw=1:nk=1", file},
                                  output, true);
    // If ffprobe prints nothing this is 0, far from any expected length.
    return std::atof(output.c_str());
  }

  testsupport::CTempFolder m_folder{"pemtar-rip"};
  // The PCM of the disc's tracks, padded to sectors; index 0 is track 1. Filled by Album.
  std::vector<std::string> m_tracks;
  // Whether InstallEncoders ran to its end and TearDown has something to undo.
  bool m_addons = false;
};

// A track rips through cdda:// and the built-in AAC encoder: the file
// holds the track's length and its CD-Text tags.
TEST_F(RipperTest, ATrackRipsWithItsLengthAndCdText)
{
  testsupport::CDiscInDrive disc(Album());
  CSettings::Get().SetString(CSettings::SETTING_AUDIOCDS_ENCODER, "audioencoder.vrin.builtin.aac");
  // The tag loaders read a track's CD-Text through the program's wiring.
  WireCdRip();
  MUSIC_INFO::CMusicInfoTag tag;
  // The item carries a number but no names, so the title and artists checked below can come only
  // from the disc.
  const auto loader = MUSIC_INFO::CMusicInfoTagLoaderFactory::CreateLoader(
      Track(Tag("", "", "", 3)));
  ASSERT_NE(loader, nullptr);
  ASSERT_TRUE(loader->Load("cdda://local/03.cdda", tag));
  EXPECT_EQ(tag.GetTitle(), "Song 3");
  EXPECT_EQ(tag.GetArtistString(), "Singer 3");
  EXPECT_EQ(tag.GetAlbum(), "The Album");
  // The disc's PERFORMER becomes the album artist and the track's own PERFORMER the artist, which
  // keeps the two apart in the file.
  EXPECT_EQ(tag.GetAlbumArtistString(), "The Band");
  EXPECT_EQ(tag.GetTrackNumber(), 3);

  const std::string output = m_folder.Path("out/03. Song 3.m4a");
  std::filesystem::create_directories(m_folder.Path("out"));
  CCDDARipJob job("cdda://local/03.cdda", output, tag, false);
  ASSERT_TRUE(job.DoWork());
  // Track 3 has 263 sectors, about 3.507 seconds at 44100 samples of 4 bytes a second.
  const double expected = static_cast<double>(m_tracks[2].size()) / (44100.0 * 4);
  EXPECT_NEAR(Duration(output), expected, 0.030);

  std::string tags;
  testsupport::RunToolForOutput(
      {"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", output},
      tags, true);
  // Read back with ffprobe, so the tags are checked in the file itself and not in the object
  // handed to the job.
  EXPECT_NE(tags.find("TAG:title=Song 3"), std::string::npos) << tags;
  EXPECT_NE(tags.find("TAG:artist=Singer 3"), std::string::npos) << tags;
  EXPECT_NE(tags.find("TAG:album_artist=The Band"), std::string::npos) << tags;
  EXPECT_NE(tags.find("TAG:album=The Album"), std::string::npos) << tags;
}

// The tag loaders over a ten-track disc whose track 7 has no CD-Text: the
// tracks are named by their CD-Text (as cd-info reads it), track 7 gets
// its length alone, a number the disc lacks gets nothing, and a cached
// CDDB answer is taken over the CD-Text.
TEST_F(RipperTest, TrackTagsComeFromTheCddbCacheOrTheDiscsText)
{
  ASSERT_TRUE(testsupport::HaveTool("cd-info"));
  // The image is silent, since this test is about names and lengths. The lengths differ from track
  // to track, so a duration also shows which track was read.
  std::string cue = "PERFORMER \"Disc Band\"\nTITLE \"Disc Album\"\nFILE \"ten.bin\" BINARY\n";
  int lsn = 0;
  for (int track = 1; track <= 10; ++track)
  {
    cue += TextUtils::Format("  TRACK %02d AUDIO\n", track);
    if (track != 7)
      cue += TextUtils::Format("    TITLE \"Text %d\"\n    PERFORMER \"Voice %d\"\n", track, track);
    cue += "    INDEX 01 " + testsupport::Msf(lsn) + "\n";
    lsn += 75 * (track + 1); // track n lasts n + 1 seconds
  }
  // The tracks add up to 65 seconds: 4875 sectors of zeros.
  m_folder.Write("ten.bin", std::string(static_cast<size_t>(lsn) * kSector, '\0'));
  const std::string image = m_folder.Write("ten.cue", cue);
  std::string info;
  // cd-info reads the same cue sheet independently. If it did not see the texts either, the image
  // would be at fault and not the loader.
  testsupport::RunToolForOutput({"cd-info", "--no-device-info", "--no-cddb", image}, info, true);
  ASSERT_NE(info.find("TITLE: Text 3"), std::string::npos) << info;
  ASSERT_NE(info.find("PERFORMER: Voice 3"), std::string::npos) << info;

  testsupport::CDiscInDrive disc(image);
  WireCdRip();
  // The CDDB cache lies in the profile's database folder.
  CProfilesManager::GetInstance().Load();
  // Loads the tag of a track by its path, with a fresh loader each time so that nothing carries
  // over from an earlier load.
  const auto load = [](int track, MUSIC_INFO::CMusicInfoTag& tag) {
    const auto loader = MUSIC_INFO::CMusicInfoTagLoaderFactory::CreateLoader(
        Track(Tag("", "", "", track)));
    EXPECT_NE(loader, nullptr);
    return loader != nullptr &&
           loader->Load(TextUtils::Format("cdda://local/%02i.cdda", track), tag);
  };

  MUSIC_INFO::CMusicInfoTag third;
  ASSERT_TRUE(load(3, third));
  EXPECT_EQ(third.GetTitle(), "Text 3");
  EXPECT_EQ(third.GetArtistString(), "Voice 3");
  EXPECT_EQ(third.GetAlbum(), "Disc Album");
  EXPECT_EQ(third.GetDuration(), 4);
  MUSIC_INFO::CMusicInfoTag seventh;
  // The result tells whether names were found. It is false for track 7, although the tag still
  // receives the 8 seconds known from the disc's layout.
  EXPECT_FALSE(load(7, seventh));
  EXPECT_EQ(seventh.GetDuration(), 8);
  EXPECT_TRUE(seventh.GetTitle().empty());
  // Just below the first track, just above the last, and far beyond; the duration must stay 0 for
  // them all.
  for (int missing : {0, 11, 99})
  {
    MUSIC_INFO::CMusicInfoTag tag;
    EXPECT_FALSE(load(missing, tag)) << missing;
    EXPECT_EQ(tag.GetDuration(), 0) << missing;
  }

  // The disc's answer as the CDDB look-up caches it in the profile.
  const auto cdInfo = CMediaManager::GetInstance().GetCdInfo();
  ASSERT_NE(cdInfo, nullptr);
  const std::filesystem::path cache = CSpecialPaths::TranslatePath(
      CProfilesManager::GetInstance().GetCDDBFolder());
  std::filesystem::create_directories(cache);
  std::string answer = "# xmcd\nDTITLE=Cached Band / Cached Album\nDYEAR=1999\nDGENRE=Rock\n";
  // The cache counts titles from 0, so TTITLE2 is "Cached 3", the title of track 3.
  for (int track = 0; track < 10; ++track)
    answer += TextUtils::Format("TTITLE%d=Cached %d\n", track, track + 1);
  // Would be track 99 if titles alone decided which tracks exist; the last check makes sure that
  // the disc decides.
  answer += "TTITLE98=Beyond\n";
  // The stream is a temporary that closes at the end of this statement, so the answer is complete
  // on disk before the next load reads it. The name is the id in hexadecimal without leading
  // zeros.
  std::ofstream(cache / TextUtils::Format("%x.cddb", cdInfo->GetCddbDiscId())) << answer;
  MUSIC_INFO::CMusicInfoTag cached;
  ASSERT_TRUE(load(3, cached));
  EXPECT_EQ(cached.GetTitle(), "Cached 3");
  // The cached record has one artist for the whole disc, and it replaces the track's CD-Text
  // performer "Voice 3".
  EXPECT_EQ(cached.GetArtistString(), "Cached Band");
  EXPECT_EQ(cached.GetAlbum(), "Cached Album");
  EXPECT_EQ(cached.GetYear(), 1999);
  // The length still comes from the disc: the cached answer has none.
  EXPECT_EQ(cached.GetDuration(), 4);
  MUSIC_INFO::CMusicInfoTag beyond;
  EXPECT_FALSE(load(99, beyond)) << "a title the disc has no track for";
  EXPECT_TRUE(beyond.GetTitle().empty());
}

// A read error half-way leaves no truncated file that a scan would take
// for a song.
TEST_F(RipperTest, AFailedRipLeavesNoFile)
{
  // Album must run first, since the sector counts below come from m_tracks.
  const std::string cue = Album();
  // Track 4 reads well for its first 50 sectors, then fails.
  int failFrom = 50;
  // Tracks 1 to 3 have 113, 188 and 263 sectors, so track 4 starts at sector 564 and reading fails
  // from sector 614 on.
  for (size_t track = 0; track < 3; ++track)
    failFrom += static_cast<int>(m_tracks[track].size() / kSector);
  testsupport::CDiscInDrive disc(cue, [failFrom](OpticalDriveServices& drive) {
    // The original function is copied out before it is replaced; the wrapper would otherwise call
    // itself.
    auto real = drive.cdioReadAudioSectors;
    drive.cdioReadAudioSectors = [failFrom, real](void* cdio, void* buffer, int lsn, int sectors) {
      // A read that merely reaches past the limit fails as a whole, so no partly good block gets
      // through.
      return lsn + sectors > failFrom ? -1 : real(cdio, buffer, lsn, sectors);
    };
  });
  CSettings::Get().SetString(CSettings::SETTING_AUDIOCDS_ENCODER, "audioencoder.vrin.builtin.aac");
  ASSERT_NE(CMediaManager::GetInstance().GetCdInfo(), nullptr);
  testsupport::CLogCapture log;
  const std::string output = m_folder.Path("failed.m4a");
  CCDDARipJob job("cdda://local/04.cdda", output, Tag("A", "B", "C", 4), false);
  // Fifty sectors are two thirds of a second, so the failure comes after encoding has begun and
  // there is an output file to remove.
  EXPECT_FALSE(job.DoWork());
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_TRUE(log.Has("CDDARipper: Error ripping cdda://local/04.cdda")) << log.Text();
}

// The encoder add-ons rip track 3: FLAC to the very bytes of the track,
// MP3 and Ogg Vorbis to its length and sound; every file tagged with the
// track's artist and the album's artist apart.
TEST_F(RipperTest, TheEncoderAddonsRipTheTrackFaithfully)
{
  ASSERT_TRUE(testsupport::HaveTool("flac") && testsupport::HaveTool("ffmpeg"));
  testsupport::CDiscInDrive disc(Album());
  InstallEncoders();
  MUSIC_INFO::CMusicInfoTag tag;
  // The tag comes from the CD-Text, so the test covers the way from the disc to the tags in the
  // encoded file.
  ASSERT_TRUE(MUSIC_CDRIP::LoadCdTrackTag("cdda://local/03.cdda", tag));
  const std::string& pcm = m_tracks[2];
  const double expected = static_cast<double>(pcm.size()) / (44100.0 * 4);

  struct Case
  {
    const char* encoder;
    const char* extension;
  };
  for (const Case& c :
       {Case{"audioencoder.pemtar.flac", ".flac"}, Case{"audioencoder.pemtar.lame", ".mp3"},
        Case{"audioencoder.pemtar.vorbis", ".ogg"}})
  {
    SCOPED_TRACE(c.encoder);
    // The setting is read by name for each job, so one loop can go through the add-ons with the
    // same disc and tag.
    CSettings::Get().SetString(CSettings::SETTING_AUDIOCDS_ENCODER, c.encoder);
    const std::string output = m_folder.Path(std::string("track3") + c.extension);
    CCDDARipJob job("cdda://local/03.cdda", output, tag, false);
    ASSERT_TRUE(job.DoWork());
    if (std::string(c.extension) == ".flac")
    {
      // Decoded to headerless little-endian signed samples, the layout of the image, so the bytes
      // can be compared directly.
      const std::string raw = m_folder.Path("flac.raw");
      ASSERT_EQ(testsupport::RunTool({"flac", "-d", "-s", "-f", "--force-raw-format",
                                      "--endian=little", "--sign=signed", "-o", raw, output},
                                     "", "", true),
                0);
      // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both tracks' raw bytes on a
      // failure.
      EXPECT_TRUE(testsupport::ReadFile(raw) == pcm) << "FLAC is lossless";
    }
    else
    {
      // What a player plays: ffprobe's duration of an MP3 leaves out the
      // encoder delay its information frame tells.
      EXPECT_LT(DifferenceDb(output, pcm), -20.0);
      // Uses the file that DifferenceDb has just decoded, so that call has to stay before this
      // one.
      const double played = static_cast<double>(
                                std::filesystem::file_size(m_folder.Path("decoded.raw"))) /
                            (44100.0 * 4);
      EXPECT_NEAR(played, expected, 0.030);
    }
    const std::string tags = Mutagen(output);
    EXPECT_NE(tags.find("title=Song 3"), std::string::npos) << tags;
    // The line "albumartist=The Band" also contains "artist=", but with another value, so this
    // match proves the track's own artist.
    EXPECT_NE(tags.find("artist=Singer 3"), std::string::npos) << tags;
    EXPECT_NE(tags.find("albumartist=The Band"), std::string::npos) << tags;
    EXPECT_NE(tags.find("album=The Album"), std::string::npos) << tags;
    EXPECT_NE(tags.find("tracknumber=3"), std::string::npos) << tags;
  }
}

// A whole disc queues a job per track into the album's folder; only the
// last track's job ejects the disc.
TEST_F(RipperTest, TheDiscRipsIntoTheAlbumFolderAndEjectsOnce)
{
  testsupport::CDiscInDrive disc(Album());
  InstallEncoders();
  WireCdRip();
  CSettings& settings = CSettings::Get();
  settings.SetString(CSettings::SETTING_AUDIOCDS_ENCODER, "audioencoder.pemtar.flac");
  settings.SetString(CSettings::SETTING_AUDIOCDS_RECORDINGPATH, m_folder.Path("rips"));
  // The folder part "%A/%B" takes the album artist and the album, so the tracks share one folder
  // although each has its own singer.
  settings.SetString(CSettings::SETTING_AUDIOCDS_TRACKPATHFORMAT, "%A/%B/%N. %T");
  settings.SetBool(CSettings::SETTING_AUDIOCDS_EJECTONRIP, true);
  testsupport::CLogCapture log;

  ASSERT_TRUE(MUSIC_CDRIP::CCDDARipper::GetInstance().RipCD());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Both conditions are needed. The processing count may be 0 before a job has started or between
  // two jobs, and the last track's message alone could come while its job is still at work.
  while (CJobManager::GetInstance().IsProcessing("cdrip") > 0 ||
         !log.Has("Finished ripping cdda://local/04.cdda"))
  {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << log.Text();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (int track = 1; track <= 4; ++track)
  {
    const std::string file = m_folder.Path(
        TextUtils::Format("rips/The Band/The Album/%02i. Song %i.flac", track, track));
    // The names come from the CD-Text: track 2 becomes "02. Song 2.flac".
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
  }
  // The count catches an ejection after each track, and the order below one that comes while a
  // track is still to be ripped.
  EXPECT_EQ(log.Count("Ejecting CD"), 1u);
  const std::string text = log.Text();
  // Both texts are known to be in the log here, the loop and the count having seen to that, so
  // neither position can be npos.
  EXPECT_GT(text.find("Ejecting CD"), text.find("Finished ripping cdda://local/04.cdda"));
}

// A track for a network folder is encoded into a local temporary file and
// copied at the end; neither a good nor a failed copy leaves that file.
TEST_F(RipperTest, ANetworkFolderRipsThroughALocalTemporaryFile)
{
  testsupport::CSambaServer& samba = testsupport::CSambaServer::Shared();
  if (!samba.Running())
    GTEST_SKIP() << "no Samba server (it needs root): " << samba.ErrorLog();
  testsupport::CDiscInDrive disc(Album());
  ASSERT_NE(CMediaManager::GetInstance().GetCdInfo(), nullptr);
  CSettings::Get().SetString(CSettings::SETTING_AUDIOCDS_ENCODER, "audioencoder.vrin.builtin.aac");
  // The target folder is made beforehand, while the second job's folder "missing" is left out on
  // purpose.
  std::filesystem::create_directories(samba.GuestFolder() / "rip");
  const std::string temp = Path("temp");
  // Counts the files in the temporary folder whose name starts with "riptrack".
  const auto leftovers = [&temp] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp))
      count += entry.path().filename().string().rfind("riptrack", 0) == 0 ? 1 : 0;
    return count;
  };

  testsupport::CLogCapture log;
  CCDDARipJob copied("cdda://local/01.cdda", samba.Url("guest/rip/01.m4a"), Tag("A", "B", "C", 1),
                     false);
  EXPECT_TRUE(copied.DoWork()) << log.Text();
  // More than an empty or barely started file; the point here is that the copy reached the share.
  EXPECT_GT(std::filesystem::file_size(samba.GuestFolder() / "rip" / "01.m4a"), 1000u);
  EXPECT_EQ(leftovers(), 0);

  // The same track with a folder that does not exist on the share. The encoding succeeds locally
  // and the copy fails, which is the case where a temporary file could stay behind.
  CCDDARipJob refused("cdda://local/01.cdda", samba.Url("guest/missing/01.m4a"),
                      Tag("A", "B", "C", 1), false);
  EXPECT_FALSE(refused.DoWork());
  // The message names the local temporary folder as the source, which shows that the job got as
  // far as copying.
  EXPECT_TRUE(log.Has("CDDARipper: Error copying file from " + temp)) << log.Text();
  EXPECT_EQ(leftovers(), 0);
}

// The queue refuses a second job for the same track and file.
TEST_F(RipperTest, TheSameTrackAndFileQueueOnce)
{
  // Two separate job objects with the same track and output must count as one. The ripper is a
  // single shared instance, so the jobs are cancelled at the end to keep them from running on into
  // another test.
  auto& ripper = MUSIC_CDRIP::CCDDARipper::GetInstance();
  const auto tag = Tag("A", "B", "C", 2);
  // No disc: the jobs fail at once, which does not matter here.
  EXPECT_TRUE(
      ripper.AddJob(new CCDDARipJob("cdda://local/02.cdda", m_folder.Path("a.m4a"), tag, false)));
  EXPECT_FALSE(
      ripper.AddJob(new CCDDARipJob("cdda://local/02.cdda", m_folder.Path("a.m4a"), tag, false)));
  ripper.CancelJobs();
}

} // namespace
