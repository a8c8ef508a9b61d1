/*
 * Tests audio decoder add-ons from their settings through to decoded PCM, using a small test
 * library that reads ".tone" files. Each test installs the add-on with InstallTone, writes its
 * input with WriteTone, and then asks either a copy of the add-on or the service slots the player
 * and file lists use. The library notes its calls in a file named by an environment variable;
 * Calls reads that file, so a test can also show that the library was not reached.
 */
#include "addons/binary/kinds/AudioDecoder.h"
#include "addons/AddonMgr.h"

#include "addons/binary/kinds/test/KindsFixture.h"
#include "audio/streams/AEUtil.h"
#include "filesystem/FileDirectoryServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicWiring.h"
#include "paths/URL.h"
#include "player/audioonly/AudioOnlyServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/AdvancedSettingsServices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using ADDON::CAudioDecoder;

// A ".tone" file: the test decoder's header, then the PCM.
std::string ToneFile(int channels, int rate, int tracks, int flags, const std::string& title,
                     const std::string& artist, const std::string& pcm)
{
  // The 78 bytes are the mark, five 16-bit numbers from offset 4, and two 32-byte texts at 14 and
  // 46. Numbers go low byte first: a rate of 8000, 0x1f40, is stored as 40 1f at offset 6, with
  // its upper half, zero, at 8.
  std::string header(78, '\0');
  std::memcpy(&header[0], "TONE", 4);
  const auto put16 = [&](size_t at, int v) {
    header[at] = static_cast<char>(v & 0xff);
    header[at + 1] = static_cast<char>((v >> 8) & 0xff);
  };
  put16(4, channels);
  put16(6, rate & 0xffff);
  put16(8, (rate >> 16) & 0xffff);
  put16(10, tracks);
  put16(12, flags);
  // A shorter text is padded by the zeros already there; one of 32 bytes or more fills its field
  // with no zero at the end.
  std::memcpy(&header[14], title.data(), std::min<size_t>(32, title.size()));
  std::memcpy(&header[46], artist.data(), std::min<size_t>(32, artist.size()));
  return header + pcm;
}

class AudioDecoderTest : public kindstest::KindsTest
{
protected:
  void SetUp() override
  {
    KindsTest::SetUp();
    WireMusic();
    m_calls = Temp() / "decoder-calls.txt";
    setenv("PEMTAR_TEST_DECODER_LOG", m_calls.c_str(), 1);
  }
  void TearDown() override
  {
    // Cleared so that a later test in the same process does not write to this test's file.
    unsetenv("PEMTAR_TEST_DECODER_LOG");
    KindsTest::TearDown();
  }

  // Both values go into the add-on's description word for word, so a test can also pass texts
  // other than "true".
  void InstallTone(const std::string& tags = "true", const std::string& tracks = "true")
  {
    InstallKind("audiodecoder.tone", PEMTAR_TEST_AUDIODECODER, "mivo.audiodecoder",
                "extension=\".tone|.tn2\" mimetype=\"audio/x-tone\" name=\"tone\" tags=\"" + tags +
                    "\" tracks=\"" + tracks + "\"");
  }

  // Files are stereo at 8000 Hz; with 16-bit samples the default 4000 bytes are 1000 frames, or
  // 125 ms. The tests use flags 1 to get overlong tags from the library and 2 to get a channel
  // list.
  std::string WriteTone(const std::string& name, int tracks, int flags = 0,
                        const std::string& pcm = std::string(4000, '\x11'))
  {
    const std::filesystem::path path = Temp() / name;
    // The stream is a temporary, so the file is written and closed before the path is returned.
    std::ofstream(path, std::ios::binary)
        << ToneFile(2, 8000, tracks, flags, "Sweep", "Oscillator", pcm);
    return path.string();
  }

  std::vector<std::string> Calls() const { return Lines(m_calls); }

  std::filesystem::path m_calls;
};

TEST_F(AudioDecoderTest, TagsAndTracksAreOnlyExactlyTrue)
{
  struct Case
  {
    const char* value;
    bool set;
  };
  // The comparison is exact and heeds case, so "True" and "1" count as unset. Each round installs
  // the add-on anew under the same id.
  for (const Case c : {Case{"true", true}, Case{"True", false}, Case{"yes", false}, Case{"", false},
                       Case{"1", false}})
  {
    SCOPED_TRACE(c.value);
    InstallTone(c.value, c.value);
    auto decoder = Copy<CAudioDecoder>("audiodecoder.tone");
    ASSERT_NE(nullptr, decoder);
    EXPECT_EQ(c.set, decoder->ReadsTags());
    EXPECT_EQ(c.set, decoder->HoldsTracks());
    EXPECT_EQ("tone", decoder->m_CodecName);
    EXPECT_EQ("tonestream", decoder->TrackExtension());
  }
}

// The codec takes a whole element of the list in any case; tag reading and
// folders search the whole text, so the start of an extension matches.
TEST_F(AudioDecoderTest, ExtensionMatchingDiffersBetweenCodecAndTagsOrFolders)
{
  InstallTone();
  auto decoder = Copy<CAudioDecoder>("audiodecoder.tone");
  ASSERT_NE(nullptr, decoder);
  struct Case
  {
    const char* extension;
    bool codec, tags, folder;
  };
  // ".to" is part of ".tone|.tn2" but no element of it, so only the codec refuses it; ".TONE" is
  // the reverse. The empty extension must be refused by all three, although a plain text search
  // would find it anywhere.
  const Case cases[] = {
      {".tone", true, true, true}, {".TONE", true, false, false}, {".tn2", true, true, true},
      {".to", false, true, true},  {"tone", false, true, true},   {".mp3", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(c.codec, decoder->DecodesExtension(c.extension));
    EXPECT_EQ(c.tags, decoder->ReadsTagsOf(c.extension));
    EXPECT_EQ(c.folder, decoder->ListsTracksOf(c.extension));
  }
  EXPECT_TRUE(decoder->DecodesMimeType("audio/x-tone"));
  EXPECT_FALSE(decoder->DecodesMimeType("audio/x-ton"));
  // The service hands over the add-on's list as one unsplit text.
  EXPECT_EQ(std::vector<std::string>{".tone|.tn2"},
            GetServices<AdvancedSettingsServices>()->getAudioDecoderExtensions());
}

// The music list joins the enabled decoders' lists; it follows each change
// of the add-on set however often it was asked in between, and a list read
// in place before a change still reads as it was.
TEST_F(AudioDecoderTest, MusicListFollowsTheEnabledDecoders)
{
  const CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  // This reference is held across all the changes below and compared again at the end; a rebuilt
  // list must neither alter nor free the text behind it. The copy in plain is what it is compared
  // with.
  const std::string& readInPlace = settings.GetMusicExtensions();
  const std::string plain = readInPlace;
  EXPECT_EQ(std::string::npos, plain.find(".tone")) << plain;
  InstallTone();
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  // The steps build on one another and must run in this order. Where a step ends in ", true", the
  // manager's own result is dropped and only the list is judged.
  const struct
  {
    const char* step;
    std::function<bool()> change;
    bool listed;
  } steps[] = {
      {"installed", [] { return true; }, true},
      {"disabled", [&] { return manager.DisableAddon("audiodecoder.tone"); }, false},
      {"enabled", [&] { return manager.EnableAddon("audiodecoder.tone"); }, true},
      {"unregistered", [&] { return manager.UnregisterAddon("audiodecoder.tone"), true; }, false},
      {"found again", [&] { return manager.FindAddons(), true; }, true},
  };
  for (const auto& step : steps)
  {
    SCOPED_TRACE(step.step);
    ASSERT_TRUE(step.change());
    // Asked twice so that a repeated question, with no change in between, is checked as well.
    for (int asked = 0; asked < 2; ++asked)
      EXPECT_EQ(step.listed ? plain + "|.tone|.tn2" : plain, settings.GetMusicExtensions());
  }
  EXPECT_EQ(plain, readInPlace);
}

// The player's codec slot finds the decoder by type or MIME type, and the
// PCM it reads is the file's.
TEST_F(AudioDecoderTest, CodecSlotDecodesTheFilesPcm)
{
  InstallTone();
  std::string pcm(6000, '\0');
  // The bytes repeat only every 256, and 1000 is no multiple of that, so a buffer lost, doubled or
  // swapped while reading would show in the comparison.
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<char>(i * 7);
  const std::string file = WriteTone("song.tone", 1, 0, pcm);
  const auto services = GetServices<AudioOnlyServices>();
  // The second argument says whether the text is a file type (true) or a MIME type (false).
  EXPECT_EQ(nullptr, services->addonCodec(".mp3", true));
  EXPECT_NE(nullptr, services->addonCodec("audio/x-tone", false));
  std::unique_ptr<ICodec> codec = services->addonCodec(".TONE", true);
  ASSERT_NE(nullptr, codec);
  ASSERT_TRUE(codec->Init(file, 0));
  EXPECT_EQ(2, codec->m_Channels);
  EXPECT_EQ(8000, codec->m_SampleRate);
  EXPECT_EQ(16, codec->m_BitsPerSample);
  EXPECT_EQ(3, codec->m_DataFormat);
  // 6000 bytes at 4 per frame are 1500 frames, which at 8000 Hz gives 187 ms, the half cut off by
  // integer division.
  EXPECT_EQ(6000 / 4 * 1000 / 8000, codec->m_TotalTime);
  // This file reports no channel list, so the layout is guessed from the count of two.
  EXPECT_EQ(CAEUtil::GuessChLayout(2), codec->GetChannelInfo());
  std::string read;
  uint8_t buffer[1000];
  int got = 0;
  // A result of 0 means that data came; the first other value ends the loop.
  while (codec->ReadPCM(buffer, sizeof(buffer), &got) == 0)
    read.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
  EXPECT_EQ(pcm, read);
  codec->DeInit();

  // A reported channel list is taken as it is.
  const std::string listed = WriteTone("listed.tone", 1, 2);
  std::unique_ptr<ICodec> second = services->addonCodec(".tone", true);
  ASSERT_NE(nullptr, second);
  ASSERT_TRUE(second->Init(listed, 0));
  const AEChannel layout[] = {AE_CH_FL, AE_CH_FR, AE_CH_NULL};
  EXPECT_EQ(CAEChannelInfo(layout), second->GetChannelInfo());
  second->DeInit();
}

// A file of three tracks opens as a folder of three numbered items with the
// file's tags; a file of one track is no folder and its tag is not read.
TEST_F(AudioDecoderTest, TrackFilesOpenAsFolders)
{
  InstallTone();
  const auto services = GetServices<FileDirectoryServices>();
  const std::string three = WriteTone("three.tone", 3);
  XFILE::IFileDirectory* folder = nullptr;
  ASSERT_TRUE(services->audioDecoderDirectory(CURL(three), ".tone", folder));
  ASSERT_NE(nullptr, folder);
  // The slot returns a raw pointer that the caller has to delete.
  std::unique_ptr<XFILE::IFileDirectory> owned(folder);
  CFileItemList items;
  ASSERT_TRUE(owned->GetDirectory(CURL(three), items));
  ASSERT_EQ(3, items.Size());
  for (int i = 0; i < 3; ++i)
  {
    const MUSIC_INFO::CMusicInfoTag* tag = items[i]->GetMusicInfoTag();
    ASSERT_NE(nullptr, tag);
    EXPECT_EQ(i + 1, tag->GetTrackNumber());
    EXPECT_EQ("Sweep", tag->GetTitle());
    EXPECT_EQ("Oscillator", tag->GetArtistString());
    // Tracks are numbered from 1 and named after the file, so the first is "three-1.tonestream"
    // below the file's own path.
    EXPECT_EQ(three + "/three-" + std::to_string(i + 1) + ".tonestream", items[i]->GetPath());
  }

  // Clears the calls made for the first file, so the list below holds only those for the second.
  std::filesystem::remove(m_calls);
  const std::string one = WriteTone("one.tone", 1);
  folder = nullptr;
  // True with a null folder means that a decoder covers the extension but the file is no folder;
  // false, as for ".mp3" below, means that none covers it.
  EXPECT_TRUE(services->audioDecoderDirectory(CURL(one), ".tone", folder));
  EXPECT_EQ(nullptr, folder);
  EXPECT_EQ(std::vector<std::string>{"tracks " + one}, Calls());

  folder = nullptr;
  EXPECT_FALSE(services->audioDecoderDirectory(CURL(one), ".mp3", folder));
  EXPECT_EQ(nullptr, folder);
}

TEST_F(AudioDecoderTest, TagsAreReadFromRealPathsAndEndInsideTheirBuffers)
{
  InstallTone();
  auto decoder = Copy<CAudioDecoder>("audiodecoder.tone");
  ASSERT_NE(nullptr, decoder);
  // Loads the library without opening a file; Load fails on a copy that skipped this, as the next
  // test shows.
  ASSERT_EQ(ADDON_STATUS_OK, decoder->CAddonDllBase::Create());
  WriteTone("full.tone", 1, 1);
  MUSIC_INFO::CMusicInfoTag tag;
  ASSERT_TRUE(decoder->Load("special://temp/full.tone", tag));
  EXPECT_EQ(std::string(255, 'T'), tag.GetTitle());
  EXPECT_EQ(std::string(255, 'A'), tag.GetArtistString());
  EXPECT_EQ(std::vector<std::string>{"tag " + (Temp() / "full.tone").string()}, Calls());

  MUSIC_INFO::CMusicInfoTag untouched;
  EXPECT_FALSE(decoder->Load("special://temp/missing.tone", untouched));
  EXPECT_EQ("", untouched.GetTitle());
}

TEST_F(AudioDecoderTest, ACopyNotCreatedNeverReachesTheLibrary)
{
  InstallTone();
  const std::string file = WriteTone("song.tone", 3);
  auto decoder = Copy<CAudioDecoder>("audiodecoder.tone");
  ASSERT_NE(nullptr, decoder);
  uint8_t buffer[16];
  // A mark that shows whether ReadPCM wrote a count. It returns 0 here as it does after a good
  // read, so only the untouched -7 tells that nothing was read.
  int got = -7;
  MUSIC_INFO::CMusicInfoTag tag;
  EXPECT_FALSE(decoder->Init(file, 0));
  EXPECT_EQ(0, decoder->ReadPCM(buffer, sizeof(buffer), &got));
  EXPECT_EQ(-7, got);
  EXPECT_EQ(0, decoder->Seek(1000));
  decoder->DeInit();
  EXPECT_FALSE(decoder->Load(file, tag));
  EXPECT_EQ(0, decoder->GetTrackCount(file));
  EXPECT_TRUE(Calls().empty());
}

} // namespace
