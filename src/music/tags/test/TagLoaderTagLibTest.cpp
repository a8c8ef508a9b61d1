// The TagLib loader over files made at test time: tones from ffmpeg, wavpack
// and mpcenc, tags written by mutagen, metaflac and id3v2, and what mutagen
// reads back as the oracle. Reading never changes a file.

#include "music/tags/TagLoaderTagLib.h"
#include "core/CharsetConverter.h"
#include "core/JsonParser.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "music/MusicInfoTag.h"
#include "music/tags/TagLibVFSStream.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime has it; g++ ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

using MUSIC_INFO::CMusicInfoTag;
using MUSIC_INFO::CTagLoaderTagLib;
using MUSIC_INFO::EmbeddedArt;
namespace fs = std::filesystem;

namespace
{

// Makes audio files in a temporary folder, loads them with CTagLoaderTagLib and compares the tag
// with what was written, or with the JSON a mutagen script prints. Tone and Python3 run the
// outside tools on m_root, so a test first makes its tones and then has a script tag them. The
// later tests cover files that cannot be loaded, memory use when a tag declares a false size, the
// picture bound, and the stream adapter used directly.
const char* const Python = "/usr/bin/python3";

class TagLoaderTagLibTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    CAdvancedSettings::GetInstance().Initialize();
    testsupport::WireVfs();
  }

  // The settings object is shared by the whole process, and TheReadersEdgeCases changes this value
  // row by row. Setting it here keeps the tests independent of their order.
  void SetUp() override { CAdvancedSettings::GetInstance().prioritiseAPEv2tags = false; }

  // Runs a python3 script of mutagen calls against the folder.
  void Python3(const std::string& script)
  {
    // Each call overwrites the same step.py; the script finds the folder in sys.argv[1].
    testsupport::WriteFile(m_root.Path("step.py"), script);
    // A failed ASSERT only returns from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_EQ(0, testsupport::RunTool({Python, m_root.Path("step.py"), m_root.Folder()}, "", "",
                                      false, std::chrono::seconds(60)));
  }

  // Makes a two second 440 Hz tone and returns its full path. The format follows from the
  // extension of the name unless the codec arguments say otherwise.
  std::string Tone(const std::string& name, const std::vector<std::string>& codec = {})
  {
    std::vector<std::string> args = {"ffmpeg",
                                     "-v",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:sample_rate=44100:duration=2"};
    // The codec arguments must stand after the input and before the output path, since ffmpeg
    // applies options to the next file named.
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back("-y");
    args.push_back(m_root.Path(name));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a string.
    EXPECT_EQ(0, testsupport::RunTool(args));
    return m_root.Path(name);
  }

  testsupport::CTempFolder m_root{"pemtar-tags"};
};

std::vector<std::string> Strings(const CVariant& list)
{
  std::vector<std::string> values;
  for (unsigned int i = 0; i < list.size(); ++i)
    values.push_back(list[i].asString());
  return values;
}

// Every format of the loader's table, tagged with the same values: each
// mapped field is what mutagen reads back, the duration what it measures.
TEST_F(TagLoaderTagLibTest, EveryFormatReadsWhatMutagenWrote)
{
  std::string json;
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {Python, PEMTAR_TEST_DATA "/make_tagged.py", m_root.Folder()}, json));
  const CVariant oracle = CJsonParser::Parse(json.data(), json.size());
  ASSERT_TRUE(oracle.isMember("full.mp3")) << json;
  // Fixes the number of formats, so a script that leaves one out fails here instead of quietly
  // shortening the loop.
  ASSERT_EQ(12u, oracle.size());
  // Taken after the script has written its files and before the first load, so a difference at the
  // end can only come from reading.
  std::map<std::string, std::string> before;
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root.Folder()))
    before[entry.path().string()] = testsupport::ReadFile(entry.path());

  const std::string cover = testsupport::ReadFile(m_root.Path("cover.png"));
  for (auto it = oracle.memberBegin(); it != oracle.memberEnd(); ++it)
  {
    SCOPED_TRACE(it->first);
    const CVariant& want = it->second;
    CMusicInfoTag tag;
    EmbeddedArt art;
    ASSERT_TRUE(CTagLoaderTagLib().Load(m_root.Path(it->first), tag, &art));
    EXPECT_TRUE(tag.Loaded());
    EXPECT_EQ(m_root.Path(it->first), tag.GetURL());
    EXPECT_EQ(want["title"].asString(), tag.GetTitle());
    // Two values, or one text with the separator (ASF's single author).
    EXPECT_EQ(TextUtils::Join(Strings(want["artist"]), " / "),
              TextUtils::Join(tag.GetArtist(), " / "));
    // The joined comparison alone would also accept one unsplit text, so the count proves that
    // even a single author field was split into two artists.
    EXPECT_EQ(2u, tag.GetArtist().size());
    EXPECT_EQ("Alpha / Beta", tag.GetArtistString());
    EXPECT_EQ(want["album"].asString(), tag.GetAlbum());
    EXPECT_EQ(std::vector<std::string>{want["albumartist"].asString()}, tag.GetAlbumArtist());
    EXPECT_EQ(std::vector<std::string>{want["genre"].asString()}, tag.GetGenre());
    EXPECT_EQ(want["track"].asInteger(), tag.GetTrackNumber());
    EXPECT_EQ(want["disc"].asInteger(), tag.GetDiscNumber());
    EXPECT_EQ(want["year"].asInteger(), tag.GetYear());
    EXPECT_EQ(want["comment"].asString(), tag.GetComment());
    EXPECT_EQ(want["mood"].asString(), tag.GetMood());
    EXPECT_EQ(want["lyrics"].asString(), tag.GetLyrics());
    if (it->first != "full.wma")
    {
      EXPECT_EQ(want["compilation"].asBoolean(), tag.GetCompilation());
    }
    EXPECT_EQ(std::vector<std::string>{want["mbartist"].asString()}, tag.GetMusicBrainzArtistID());
    EXPECT_EQ(want["mbalbum"].asString(), tag.GetMusicBrainzAlbumID());
    EXPECT_EQ(want["mbtrack"].asString(), tag.GetMusicBrainzTrackID());
    // strtod takes the leading number and stops at whatever follows, so a unit after the gain does
    // no harm.
    EXPECT_NEAR(std::strtod(want["gain"].asString().c_str(), nullptr),
                tag.GetReplayGain().Get(ReplayGain::Track).gain, 1e-4);
    EXPECT_NEAR(0.5, tag.GetReplayGain().Get(ReplayGain::Track).peak, 1e-4);
    EXPECT_NEAR(std::strtod(want["again"].asString().c_str(), nullptr),
                tag.GetReplayGain().Get(ReplayGain::Album).gain, 1e-4);
    EXPECT_NEAR(0.75, tag.GetReplayGain().Get(ReplayGain::Album).peak, 1e-4);
    // A full second of slack, since the oracle's duration is fractional and encoders may pad the
    // sound.
    EXPECT_NEAR(want["duration"].asDouble(), tag.GetDuration(), 1.0);
    // Art is compared only where the oracle names some. Matches then ties the cover details kept
    // in the tag to the picture handed out separately.
    if (!want["art"].asString().empty())
    {
      EXPECT_EQ("image/png", art.mime);
      EXPECT_EQ(cover, std::string(art.data.begin(), art.data.end()));
      EXPECT_TRUE(tag.GetCoverArtInfo().Matches(art));
    }
  }

  // The tracker module is checked on its own, for its title alone.
  CMusicInfoTag module;
  ASSERT_TRUE(CTagLoaderTagLib().Load(m_root.Path("tracker.mod"), module));
  EXPECT_EQ("Module Title", module.GetTitle());
  EXPECT_TRUE(module.Loaded());

  for (const auto& [path, bytes] : before)
    EXPECT_EQ(bytes, testsupport::ReadFile(path)) << path << " changed by reading it";
}

// The rules of the readers, one file each, the tags written by mutagen.
TEST_F(TagLoaderTagLibTest, TheReadersEdgeCases)
{
  // The script copies the base tones and tags the copies, so no case sees the frames of another.
  // vorbis.oga is used by one case and is tagged in place.
  Tone("base.mp3", {"-c:a", "libmp3lame"});
  Tone("base.flac", {"-c:a", "flac"});
  Tone("base.m4a", {"-c:a", "aac"});
  Tone("vorbis.oga", {"-c:a", "libvorbis", "-f", "ogg"});
  ASSERT_NO_FATAL_FAILURE(Python3(R"PY(
import base64, shutil, struct, sys, zlib
from mutagen.apev2 import APEv2
from mutagen.flac import FLAC, Picture
from mutagen.id3 import ID3, POPM, TCON, TIT2, TPE1, TXXX
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggvorbis import OggVorbis
d = sys.argv[1] + '/'
def mp3(name, *frames):
    shutil.copy(d + 'base.mp3', d + name)
    tag = ID3()
    for frame in frames:
        tag.add(frame)
    tag.save(d + name)
def png(red):
    raw = b'\0' + bytes([red, 0, 0])
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
mp3('ape.mp3', TIT2(encoding=3, text='ID3 Title'),
    TXXX(encoding=3, desc='REPLAYGAIN_TRACK_GAIN', text=['-3 dB']),
    TXXX(encoding=3, desc='REPLAYGAIN_TRACK_PEAK', text=['0.9']))
ape = APEv2()
ape['Title'] = 'APE Title'
ape.save(d + 'ape.mp3')
mp3('onetext.mp3', TPE1(encoding=3, text=['A / B']))
mp3('twofields.mp3', TPE1(encoding=3, text=['A', 'B']))
mp3('mbid.mp3', TXXX(encoding=3, desc='musicbrainz ARTIST id',
    text=['0383DADF-2a4e-4d10-a46a-e9e041da8eb3/9c9f1380-2516-4fc9-a3e6-f9f61941d090']))
mp3('unicode.mp3', TIT2(encoding=1, text='\u00dcn\u00efc\u00f8d\u00e9 \u2013 \u65e5\u672c \U0001f600'),
    TPE1(encoding=3, text=['\u00c6r\u00f8', '\u03a3\U0001f3b5']))
# A UTF-16 title with a lone surrogate, which no encoder writes.
title = b'\x01\xff\xfeA\x00\x00\xd8B\x00'
frame = b'TIT2' + struct.pack('>I', len(title)) + b'\0\0' + title
size = bytes([(len(frame) >> s) & 0x7f for s in (21, 14, 7, 0)])
open(d + 'surrogate.mp3', 'wb').write(b'ID3\x03\0\0' + size + frame + open(d + 'base.mp3', 'rb').read())
mp3('tcon17.mp3', TCON(encoding=3, text=['17']))
mp3('tcon256.mp3', TCON(encoding=3, text=['256']))
mp3('own255.mp3', POPM(email='ratings@pemtar.org', rating=255))
mp3('own50.mp3', POPM(email='ratings@pemtar.org', rating=50))
mp3('other1.mp3', POPM(email='Banshee', rating=1))
shutil.copy(d + 'base.flac', d + 'rating.flac')
f = FLAC(d + 'rating.flac'); f['RATING'] = '100'; f.save()
shutil.copy(d + 'base.flac', d + 'pictures.flac')
f = FLAC(d + 'pictures.flac')
xiph = Picture(); xiph.type = 3; xiph.mime = 'image/png'; xiph.data = png(10)
f['METADATA_BLOCK_PICTURE'] = base64.b64encode(xiph.write()).decode()
block = Picture(); block.type = 3; block.mime = 'image/png'; block.data = png(250)
f.add_picture(block)
f.save()
open(d + 'block.png', 'wb').write(block.data)
f = OggVorbis(d + 'vorbis.oga'); f['TITLE'] = 'Vorbis in oga'; f.save()
shutil.copy(d + 'base.m4a', d + 'covr.m4a')
f = MP4(d + 'covr.m4a'); f['covr'] = [MP4Cover(png(99), imageformat=MP4Cover.FORMAT_PNG)]; f.save()
open(d + 'covr.png', 'wb').write(png(99))
)PY"));
  // An ID3v1 tag in Latin-1 bytes, as old taggers wrote it.
  std::string latin1 = testsupport::ReadFile(m_root.Path("base.mp3"));
  // An ID3v1 tag is a block of 128 bytes at the very end of the file: "TAG", the title from offset
  // 3, the artist from offset 33. Each replace puts in as many bytes as it takes out (3, 5 and 7),
  // so the length stays 128.
  std::string v1(128, '\0');
  v1.replace(0, 3, "TAG");
  v1.replace(3, 5, "Caf\xe9!");
  v1.replace(33, 7, "M\xf6tley\x81");
  latin1 += v1;
  testsupport::WriteFile(m_root.Path("latin1.mp3"), latin1);

  struct Case
  {
    const char* file;
    // Lets one file be loaded under both settings, as ape.mp3 is.
    bool preferApe;
    std::function<void(const CMusicInfoTag&, const EmbeddedArt&)> check;
  };
  const std::string block = testsupport::ReadFile(m_root.Path("block.png"));
  const std::string covr = testsupport::ReadFile(m_root.Path("covr.png"));
  // Ratings are compared as digit characters, not numbers. Under one POPM email 255 gives '5' and
  // 50 gives '0', while a rating of 1 under another email gives '1'; the FLAC comment's 100 gives
  // '5'.
  const Case cases[] = {
      {"ape.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         EXPECT_EQ("ID3 Title", t.GetTitle());
         EXPECT_FLOAT_EQ(-3.0f, t.GetReplayGain().Get(ReplayGain::Track).gain);
       }},
      {"ape.mp3", true,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         EXPECT_EQ("APE Title", t.GetTitle());
         // The APE tag holds only a title, so no track gain is left once it is preferred; the
         // ID3v2 tag's -3 dB must not show through.
         EXPECT_FALSE(t.GetReplayGain().Get(ReplayGain::Track).Valid())
             << "the APE reader's gain replaces the ID3v2 one";
       }},
      {"onetext.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         // One text holding the separator and two separate values (the next row) must end in the
         // same artist list and the same description.
         EXPECT_EQ((std::vector<std::string>{"A", "B"}), t.GetArtist());
         EXPECT_EQ("A / B", t.GetArtistDesc());
       }},
      {"twofields.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         EXPECT_EQ((std::vector<std::string>{"A", "B"}), t.GetArtist());
         EXPECT_EQ("A / B", t.GetArtistDesc());
       }},
      {"mbid.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         // One field holds both ids with a slash between them. It is split, the upper case
         // 0383DADF becomes 0383dadf, and the field is found although its description is in mixed
         // case.
         EXPECT_EQ((std::vector<std::string>{"0383dadf-2a4e-4d10-a46a-e9e041da8eb3",
                                             "9c9f1380-2516-4fc9-a3e6-f9f61941d090"}),
                   t.GetMusicBrainzArtistID());
       }},
      {"unicode.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         // The literal is cut into pieces because a hex escape swallows every hex digit after it:
         // "\xaf" followed directly by "c" would be read as one escape. The title is stored as
         // UTF-16, so the emoji is a surrogate pair in the file and must become one sequence of
         // four bytes.
         EXPECT_EQ("\xc3\x9cn\xc3\xaf"
                   "c\xc3\xb8"
                   "d\xc3\xa9 \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
                   t.GetTitle());
         EXPECT_EQ((std::vector<std::string>{"\xc3\x86r\xc3\xb8", "\xce\xa3\xf0\x9f\x8e\xb5"}),
                   t.GetArtist());
       }},
      {"surrogate.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         // The title is A, the lone surrogate D800, then B. Only valid UTF-8 is demanded, not a
         // particular replacement.
         EXPECT_NE(0, CUtf8Utils::CheckUtf8(t.GetTitle())) << t.GetTitle();
       }},
      {"tcon17.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         // The text "17" is an ID3 genre number and is turned into its name.
         EXPECT_EQ(std::vector<std::string>{"Rock"}, t.GetGenre());
       }},
      {"tcon256.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         // 256 is outside the numbered genres, so the text is kept. Cut to a byte it would be 0,
         // which is a genre of its own.
         EXPECT_EQ(std::vector<std::string>{"256"}, t.GetGenre());
       }},
      {"own255.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) { EXPECT_EQ('5', t.GetRating()); }},
      {"own50.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) { EXPECT_EQ('0', t.GetRating()); }},
      {"other1.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) { EXPECT_EQ('1', t.GetRating()); }},
      {"rating.flac", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) { EXPECT_EQ('5', t.GetRating()); }},
      {"vorbis.oga", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         // The .oga extension fits FLAC as well as Vorbis, so the name does not settle the codec.
         // This row is the Vorbis side; the factory test loads the FLAC one.
         EXPECT_EQ("Vorbis in oga", t.GetTitle());
         EXPECT_TRUE(t.Loaded());
       }},
      {"pictures.flac", false,
       [&block](const CMusicInfoTag&, const EmbeddedArt& a) {
         // The two pictures differ in their red value, 250 in the block and 10 in the comment, so
         // comparing the bytes shows which one was taken.
         EXPECT_EQ(block, std::string(a.data.begin(), a.data.end()))
             << "the picture block wins over the comment's picture";
       }},
      {"covr.m4a", false,
       [&covr](const CMusicInfoTag& t, const EmbeddedArt& a) {
         EXPECT_EQ("image/png", a.mime);
         EXPECT_EQ(covr, std::string(a.data.begin(), a.data.end()));
         // The tag keeps the size of the cover, which must agree with the bytes handed out.
         EXPECT_EQ(covr.size(), t.GetCoverArtInfo().size);
       }},
      {"latin1.mp3", false,
       [](const CMusicInfoTag& t, const EmbeddedArt&) {
         EXPECT_EQ("Caf\xc3\xa9!", t.GetTitle());
         // The artist ends in byte 0x81, which is no printable Latin-1 character. What it becomes
         // is left open: the text must be valid UTF-8 and begin with the converted name.
         EXPECT_NE(0, CUtf8Utils::CheckUtf8(t.GetArtistString())) << t.GetArtistString();
         EXPECT_EQ(0u, t.GetArtistString().find("M\xc3\xb6tley"));
       }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.file) + (c.preferApe ? " preferring APE" : ""));
    // Set before the load, because the preference takes effect while the file is read.
    CAdvancedSettings::GetInstance().prioritiseAPEv2tags = c.preferApe;
    // A new tag and art for each row, so nothing carries over from the row before.
    CMusicInfoTag tag;
    EmbeddedArt art;
    ASSERT_TRUE(CTagLoaderTagLib().Load(m_root.Path(c.file), tag, &art));
    c.check(tag, art);
  }
}

TEST_F(TagLoaderTagLibTest, UnreadableFilesLoadNothing)
{
  testsupport::WriteFile(m_root.Path("junk.mp4"), "not a file of that kind");
  testsupport::WriteFile(m_root.Path("song.xyz"), "x");
  testsupport::WriteFile(m_root.Path("noext"), "x");
  // One name for each way to fail: a known extension over foreign bytes, an unknown extension, no
  // extension, and two files that were never written.
  for (const char* name : {"junk.mp4", "song.xyz", "noext", "missing.flac", "song.mpp"})
  {
    CMusicInfoTag tag;
    // A title set beforehand shows that a failed load leaves the caller's tag as it was.
    tag.SetTitle("kept");
    EXPECT_FALSE(CTagLoaderTagLib().Load(m_root.Path(name), tag)) << name;
    EXPECT_EQ("kept", tag.GetTitle()) << name;
  }
  // A stream's type stands in for the name's.
  const std::string mp3 = Tone("stream.mp3", {"-c:a", "libmp3lame", "-metadata", "title=Hinted"});
  // Without an extension in the name, only the "mp3" argument can tell the loader what to read.
  fs::rename(mp3, m_root.Path("stream"));
  CMusicInfoTag tag;
  EXPECT_TRUE(CTagLoaderTagLib().Load(m_root.Path("stream"), tag, "mp3"));
  EXPECT_EQ("Hinted", tag.GetTitle());
}

#if defined(__SANITIZE_ADDRESS__)
// Atomic because the hook runs on whichever thread allocates.
std::atomic<size_t> largestAllocation{0};

// Keeps the largest size seen, without a lock. When the exchange fails, seen is reloaded with the
// current value, so the loop ends as soon as another thread has stored something at least as
// large. It runs inside malloc and so must not allocate, or it would call itself.
void NoteAllocation(const volatile void*, size_t size)
{
  size_t seen = largestAllocation.load(std::memory_order_relaxed);
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size))
  {}
}

// The runtime takes the hooks as a pair, so there has to be one for frees even though nothing is
// counted.
void NoteFree(const volatile void*) {}
#endif

// Writes the size form of ID3v2: four bytes of seven bits each, highest first, with the top bit
// clear. 40000 becomes 00 02 38 40 (2 * 16384 + 56 * 128 + 64). Bits above the lowest 28 are
// dropped, so the value must be below 268435456.
std::string SyncSafe(uint32_t value)
{
  std::string bytes;
  for (int shift = 21; shift >= 0; shift -= 7)
    bytes += static_cast<char>((value >> shift) & 0x7f);
  return bytes;
}

// A file of a few hundred bytes whose ID3v2 tag holds a compressed frame
// declaring 1.2 GB of text, and no sound TagLib can time: the length is
// asked of FFmpeg, which takes the declared size on trust.
TEST_F(TagLoaderTagLibTest, ATagDeclaringAGigabyteIsNotGivenOne)
{
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the allocations are seen through the sanitizer's hooks";
#else
  const uint32_t declared = 1200000000;
  // A frame header is the id, the size and two flag bytes. In ID3v2.4 the flags 0x09 mean
  // compressed and preceded by a data length. The explicit 2 is needed because the literal holds a
  // zero byte, where a plain C string would end.
  std::string frame = "TIT2" + SyncSafe(40000) + std::string("\x00\x09", 2);
  // Eight bits to a byte here, unlike SyncSafe, whose 28 bits could not hold this number:
  // 1200000000 is written as 47 86 8C 00.
  for (int shift = 24; shift >= 0; shift -= 8)
    frame += static_cast<char>((declared >> shift) & 0xff);
  frame += std::string(200, 'x');
  // The tag claims 50000 bytes and the frame 40000, yet the whole file is 224: a 10 byte header
  // and a 214 byte frame.
  const std::string file = std::string("ID3\x04\x00\x00", 6) + SyncSafe(50000) + frame;
  testsupport::WriteFile(m_root.Path("declared.mp3"), file);

  // The call returns the number of hook pairs installed, so 1 means that this pair is in place and
  // is the only one.
  ASSERT_EQ(1, __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree));
  // Cleared after the hooks are in, so allocations made while setting up do not count.
  largestAllocation = 0;
  CMusicInfoTag tag;
  // The result is ignored on purpose: the file may load or fail, only the memory asked for
  // matters.
  CTagLoaderTagLib().Load(m_root.Path("declared.mp3"), tag);
  const size_t largest = largestAllocation;
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  // 512 MiB is 536870912 bytes, well under the 1200000000 declared, so a buffer of the declared
  // size fails the test while ordinary work has ample room.
  EXPECT_LT(largest, size_t{512} << 20);
#endif
}

// A tag may claim a picture of any size: art above the bound is not copied,
// the rest of the tag is.
TEST_F(TagLoaderTagLibTest, APictureAboveTheBoundIsNotCopied)
{
  Tone("big.mp3", {"-c:a", "libmp3lame"});
  // The picture is 17 MiB plus 4 bytes, 17825796 against a bound of 16777216. Only its start looks
  // like a PNG, which is enough as the test never decodes it.
  ASSERT_NO_FATAL_FAILURE(Python3(R"PY(
import sys
from mutagen.id3 import ID3, APIC, TIT2
d = sys.argv[1] + '/'
tag = ID3()
tag.add(TIT2(encoding=3, text='Big'))
tag.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=b'\x89PNG' + bytes(17 * 1024 * 1024)))
tag.save(d + 'big.mp3')
)PY"));
  CMusicInfoTag tag;
  EmbeddedArt art;
  ASSERT_TRUE(CTagLoaderTagLib().Load(m_root.Path("big.mp3"), tag, &art));
  EXPECT_EQ("Big", tag.GetTitle());
  EXPECT_TRUE(art.data.empty());
  // The cover details must stay empty as well, or the tag would announce a picture the caller
  // never received.
  EXPECT_EQ(0u, tag.GetCoverArtInfo().size);
}

// The stream never writes, whatever TagLib asks, and keeps its position
// inside the file; a position TagLib's long cannot hold is -1.
TEST_F(TagLoaderTagLibTest, TheStreamIsReadOnlyAndBounded)
{
  const std::string path = m_root.Path("sparse.bin");
  testsupport::WriteFile(path, "0123456789");
  // Grows the file to 2147483748 bytes without writing them, so on a file system with holes it
  // takes hardly any disk space. The length is needed to reach positions beyond 2147483647.
  fs::resize_file(path, (int64_t{1} << 31) + 100);
  MUSIC_INFO::TagLibVFSStream stream(path, false);
  ASSERT_TRUE(stream.isOpen());
  EXPECT_TRUE(stream.readOnly());
  EXPECT_EQ("0123", std::string(stream.readBlock(4).data(), 4));
  // The read left the position at 4, so the target is -6.
  stream.seek(-10, TagLib::IOStream::Current);
  EXPECT_EQ(0, stream.tell()) << "a target before the start is the start";
  // 2147483648 is one more than a signed 32-bit number can hold, yet it lies inside the file.
  stream.seek(int64_t{1} << 31);
  EXPECT_EQ(-1, stream.tell());
  // The target is 200 past the end. Even held at the length, 2147483748, it is still too large to
  // report.
  stream.seek(200, TagLib::IOStream::End);
  EXPECT_EQ(-1, stream.tell());
  // A position that could not be reported does not spoil the stream: the next seek works as usual.
  stream.seek(50);
  EXPECT_EQ(50, stream.tell());
  EXPECT_EQ(0u, stream.readBlock(0).size());

  // These four are the calls by which TagLib changes a file. Here they must do nothing.
  stream.writeBlock("xx");
  stream.insert("abc", 2, 1);
  stream.removeBlock(0, 5);
  stream.truncate(3);
  // The size would give away the truncate, the insert and the removal; the first ten bytes, read
  // past the stream with an ifstream, would show an insert at 2 or a removal at 0.
  EXPECT_EQ((int64_t{1} << 31) + 100, static_cast<int64_t>(fs::file_size(path)));
  std::string head(10, '\0');
  {
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), 10);
  }
  EXPECT_EQ("0123456789", head);

  // A block asked for past the end is only as long as what is left.
  testsupport::WriteFile(m_root.Path("small.bin"), "abcdef");
  MUSIC_INFO::TagLibVFSStream small(m_root.Path("small.bin"), true);
  small.seek(100);
  EXPECT_EQ(6, small.tell()) << "past the end stays at the length";
  small.seek(2);
  // A gigabyte is asked for at position 2 of 6, so the four bytes left are what comes back.
  EXPECT_EQ("cdef", std::string(small.readBlock(1u << 30).data(), 4));
}

} // namespace
