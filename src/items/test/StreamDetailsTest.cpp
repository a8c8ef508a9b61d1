/*
 * Checks how a CStreamDetails container picks its best streams, labels pictures, compares, copies,
 * archives and serializes. The helpers at the top add streams through NewStream and set their
 * fields. Tests that look at index 0 then rely on DetermineBest, a copy or a load having settled
 * the best stream, while indexes from 1 follow the order of adding. Archive tests send the same
 * data through a real file descriptor or a memory file, and compare some of it byte by byte. The
 * subtitle test replaces a services table to control the preferred language.
 */
#include "items/StreamDetails.h"

#include "core/Archive.h"
#include "core/Variant.h"
#include "items/StreamDetailsServices.h"
#include "testsupport/MemoryArchiveFile.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Lets CArchive work on a POSIX descriptor. The object owns the descriptor and closes it on
// destruction, so copying is deleted: two copies would close the same number twice. It has to
// outlive the archive that uses it, which the tests ensure by declaring it first.
class CPosixFile : public IArchiveFile
{
public:
  explicit CPosixFile(int fd) : m_fd(fd) {}
  ~CPosixFile() override { ::close(m_fd); }
  CPosixFile(const CPosixFile&) = delete;
  CPosixFile& operator=(const CPosixFile&) = delete;

  // open() reports failure as -1, and the constructor takes that value unchecked, so callers test
  // this before handing the file to an archive.
  bool IsOpen() const { return m_fd >= 0; }

  ssize_t Read(void* buffer, size_t size) override
  {
    ssize_t done;
    // A signal can interrupt the call before any byte moves, which is no real failure, so it is
    // repeated. Short counts, 0 at the end of the file and other errors go back to the caller
    // unchanged.
    do
      done = ::read(m_fd, buffer, size);
    while (done < 0 && errno == EINTR);
    return done;
  }

  ssize_t Write(const void* buffer, size_t size) override
  {
    ssize_t done;
    do
      done = ::write(m_fd, buffer, size);
    while (done < 0 && errno == EINTR);
    return done;
  }

private:
  int m_fd;
};

// The container keeps the stream that NewStream returns. The pointer handed back is for setting
// further fields and must not be deleted by the caller. The cast is valid because the kind
// requested is VIDEO. DetermineBest is left to the caller, once all streams are in.
CStreamDetailVideo* AddVideo(CStreamDetails& details, int width, int height,
                             const std::string& codec = "h264", float aspect = 1.78f)
{
  auto* video = static_cast<CStreamDetailVideo*>(details.NewStream(CStreamDetail::VIDEO));
  video->m_iWidth = width;
  video->m_iHeight = height;
  video->m_strCodec = codec;
  video->m_fAspect = aspect;
  return video;
}

CStreamDetailAudio* AddAudio(CStreamDetails& details, int channels, const std::string& codec,
                             const std::string& language = "eng")
{
  auto* audio = static_cast<CStreamDetailAudio*>(details.NewStream(CStreamDetail::AUDIO));
  audio->m_iChannels = channels;
  audio->m_strCodec = codec;
  audio->m_strLanguage = language;
  return audio;
}

CStreamDetailSubtitle* AddSubtitle(CStreamDetails& details, const std::string& language)
{
  auto* subtitle = static_cast<CStreamDetailSubtitle*>(details.NewStream(CStreamDetail::SUBTITLE));
  subtitle->m_strLanguage = language;
  return subtitle;
}

// Which stream of its kind is best, counted from 1.
int BestOf(const CStreamDetails& details, CStreamDetail::StreamType type)
{
  // Index 0 yields the best stream itself, not a copy, so comparing addresses finds its position
  // even when two streams have identical fields.
  const CStreamDetail* best = details.GetNthStream(type, 0);
  // The loop ends at the null pointer returned past the last stream, so no count is needed.
  for (int n = 1; const CStreamDetail* item = details.GetNthStream(type, n); ++n)
  {
    if (item == best)
      return n;
  }
  // Reached when the kind has no streams: index 1 is already null. The tables below therefore
  // write 0 for a kind they leave out.
  return 0;
}

// Takes int so that values such as 0xff can be listed without a narrowing error in braces.
// Appending one char at a time keeps zero bytes, where building from a C string would stop at the
// first.
std::string Bytes(std::initializer_list<int> bytes)
{
  std::string text;
  for (int byte : bytes)
    text.push_back(static_cast<char>(byte));
  return text;
}

// Does not check whether the archive failed, so a test sees exactly what a bad load leaves behind.
// The stream added beforehand would show up in the counts if loading failed to clear old content.
CStreamDetails Loaded(const std::string& bytes)
{
  testsupport::CMemoryArchiveFile file(bytes);
  CArchive ar(&file, CArchive::load);
  CStreamDetails details;
  AddVideo(details, 1, 1); // replaced by the load
  details.Archive(ar);
  return details;
}

} // namespace

TEST(StreamDetailsTest, BestStreams)
{
  struct Case
  {
    const char* name;
    std::vector<std::pair<int, std::string>> audio; // channels, codec
    std::vector<std::pair<int, int>> video; // width, height
    int bestAudio;
    int bestVideo;
  };
  // Channels outrank codec: 6-channel ac3 beats 2-channel flac. On a tie the earlier stream stays
  // best. Pictures compare by area: 3840 x 2160 = 8294400 beats 2073600 and 921600, so the middle
  // one wins. The last row's area is 2500000000, above the 32-bit signed limit of 2147483647.
  const Case cases[] = {
      {"a higher codec rank", {{6, "ac3"}, {6, "dca"}}, {}, 2, 0},
      {"a lower codec rank", {{6, "flac"}, {6, "truehd"}}, {}, 1, 0},
      {"more channels first", {{2, "flac"}, {6, "ac3"}}, {}, 2, 0},
      {"unknown codecs tie", {{2, "opus"}, {2, "vorbis"}}, {}, 1, 0},
      {"equal pictures", {}, {{1920, 1080}, {1920, 1080}}, 0, 1},
      {"a larger picture", {}, {{1280, 720}, {3840, 2160}, {1920, 1080}}, 0, 2},
      // 50000 x 50000 overflows a 32-bit product into a negative one.
      {"an absurd size", {}, {{1920, 1080}, {50000, 50000}}, 0, 2},
  };
  for (const Case& c : cases)
  {
    CStreamDetails details;
    for (const auto& [channels, codec] : c.audio)
      AddAudio(details, channels, codec);
    for (const auto& [width, height] : c.video)
      AddVideo(details, width, height);
    // Has to follow the adding, since the choice is made among the streams present at that moment.
    details.DetermineBest();
    EXPECT_EQ(BestOf(details, CStreamDetail::AUDIO), c.bestAudio) << c.name;
    EXPECT_EQ(BestOf(details, CStreamDetail::VIDEO), c.bestVideo) << c.name;
  }
}

TEST(StreamDetailsTest, BestSubtitleFollowsThePreferredLanguage)
{
  struct Case
  {
    const char* preferred;
    std::vector<std::string> languages;
    int best;
  };
  // A later stream takes over when it matches the preference and the current best does not. For
  // "eng", the pair "ger", "eng" gives 2, while "fre", "fre" has no match and stays at 1.
  const Case cases[] = {
      {"eng", {"", "eng"}, 2},
      {"eng", {"fre", "fre"}, 1},
      {"eng", {"en", "eng"}, 1}, // the same language in two codes
      {"eng", {"ger", "eng"}, 2},
      {"eng", {"ger", "fre"}, 1},
      {"eng", {"eng", ""}, 1},
      {"", {"", "ger"}, 2}, // labelled beats unlabelled without a preference
      {"", {"ger", "eng"}, 1},
  };
  for (const Case& c : cases)
  {
    // Declared inside the loop, so one row's services object is gone before the next row installs
    // its getter.
    testsupport::CScopedServices<StreamDetailsServices> services;
    // The lambda stores its own string, so the getter does not depend on the table row's pointer.
    const std::string preferred = c.preferred;
    services.Update([preferred](StreamDetailsServices& table) {
      table.getSubtitleLanguage = [preferred] { return preferred; };
    });
    CStreamDetails details;
    for (const std::string& language : c.languages)
      AddSubtitle(details, language);
    details.DetermineBest();
    // The failure message indexes two languages, so a new row needs at least two entries.
    EXPECT_EQ(BestOf(details, CStreamDetail::SUBTITLE), c.best)
        << c.preferred << ": " << c.languages[0] << ", " << c.languages[1];
  }
}

TEST(StreamDetailsTest, ResolutionAndAspectLabels)
{
  struct Resolution
  {
    int width;
    int height;
    const char* label;
  };
  // Width counts as well as height: 1920 x 800 is "1080" and 1280 x 544 is "720", although both
  // are lower than their label. A zero in either dimension gives an empty label, and so does 2560
  // x 1440, which lies between the labelled sizes.
  const Resolution resolutions[] = {
      {1920, 800, "1080"}, {1280, 544, "720"},   {3840, 1600, "4K"}, {2560, 1440, ""},
      {0, 1080, ""},       {720, 0, ""},         {720, 480, "480"},  {768, 576, "576"},
      {960, 544, "540"},   {50000, 50000, "4K"}, // a 32-bit product would be negative
  };
  for (const Resolution& r : resolutions)
    EXPECT_EQ(CStreamDetails::DescribeResolution(r.width, r.height), r.label)
        << r.width << "x" << r.height;

  struct Aspect
  {
    float aspect;
    const char* label;
  };
  // Two rows guard the borders between labels. 1.3499 is 0.0199 from 1.33 and 0.0201 from 1.37,
  // yet must give "1.37"; 2.6529 must likewise give "2.76" although 2.55 is closer. Choosing by
  // smallest difference would fail both. 1.0 falls to the lowest label listed, and zero has none.
  const Aspect aspects[] = {
      {1.7777f, "1.78"}, {2.39f, "2.40"},   {1.3499f, "1.37"}, {0.0f, ""},
      {1.0f, "1.33"},    {1.85f, "1.85"},   {2.2f, "2.20"},    {2.35f, "2.35"},
      {2.55f, "2.55"},   {2.6529f, "2.76"}, {1.66f, "1.66"},
  };
  for (const Aspect& a : aspects)
    EXPECT_EQ(CStreamDetails::DescribeAspect(a.aspect), a.label) << a.aspect;
}

TEST(StreamDetailsTest, Equality)
{
  // The defaults describe the base object. A case changes one field of them, so a wrong result
  // points at that field.
  struct Streams
  {
    std::string videoCodec = "h264";
    int width = 1920;
    int height = 1080;
    int duration = 5400;
    float aspect = 1.78f;
    std::string stereoMode = "left_right";
    std::string audioCodec = "ac3";
    std::string audioLanguage = "eng";
    int channels = 6;
    std::string subtitleLanguage = "eng";
    int subtitles = 1;
  };
  const auto build = [](const Streams& streams) {
    CStreamDetails details;
    CStreamDetailVideo* video = AddVideo(details, streams.width, streams.height, streams.videoCodec,
                                         streams.aspect);
    video->m_iDuration = streams.duration;
    video->m_strStereoMode = streams.stereoMode;
    AddAudio(details, streams.channels, streams.audioCodec, streams.audioLanguage);
    for (int i = 0; i < streams.subtitles; ++i)
      AddSubtitle(details, streams.subtitleLanguage);
    details.DetermineBest();
    return details;
  };

  struct Case
  {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(Streams&);
    bool equal;
  };
  // Stereo mode is not part of equality. Aspects have a tolerance: a difference of 0.01 is still
  // equal, 0.08 is not. Codecs compare with case, and languages as text: "en" and "eng" differ
  // here although the choice of best subtitle treats them as one language.
  const Case cases[] = {
      {"the same streams", [](Streams&) {}, true},
      {"another stereo mode", [](Streams& s) { s.stereoMode = ""; }, true},
      {"aspects 1.77 and 1.78", [](Streams& s) { s.aspect = 1.77f; }, true},
      {"aspects 1.70 and 1.78", [](Streams& s) { s.aspect = 1.70f; }, false},
      {"another video codec", [](Streams& s) { s.videoCodec = "hevc"; }, false},
      {"another width", [](Streams& s) { s.width = 1280; }, false},
      {"another height", [](Streams& s) { s.height = 800; }, false},
      {"another duration", [](Streams& s) { s.duration = 1; }, false},
      {"an audio codec in capitals", [](Streams& s) { s.audioCodec = "AC3"; }, false},
      {"another audio language", [](Streams& s) { s.audioLanguage = "ger"; }, false},
      {"other channels", [](Streams& s) { s.channels = 2; }, false},
      {"another subtitle language", [](Streams& s) { s.subtitleLanguage = "en"; }, false},
      {"one subtitle more", [](Streams& s) { s.subtitles = 2; }, false},
  };
  const CStreamDetails base = build(Streams());
  for (const Case& c : cases)
  {
    Streams streams;
    c.change(streams);
    const CStreamDetails other = build(streams);
    // Compared in both directions because the operator must be symmetric, for instance when one
    // side has an extra subtitle.
    EXPECT_EQ(other == base, c.equal) << c.name;
    EXPECT_EQ(base == other, c.equal) << c.name;
  }
  EXPECT_TRUE(base == base);
}

TEST(StreamDetailsTest, ReadersAndMissingStreams)
{
  CStreamDetails details;
  // Missing streams are reported by value: -1 for numbers such as channels, an empty string for
  // text.
  EXPECT_EQ(details.GetAudioChannels(0), -1);
  EXPECT_EQ(details.GetVideoCodec(0), "");
  EXPECT_EQ(details.NewStream(static_cast<CStreamDetail::StreamType>(3)), nullptr);

  // The smaller picture goes in first, so the best stream is number 2. Index 0 and index 2 then
  // reach the same hevc stream, and index 1 the mpeg2 one.
  AddVideo(details, 1280, 720, "mpeg2");
  AddVideo(details, 1920, 1080, "hevc", 2.39f)->m_iDuration = 5400;
  AddAudio(details, 2, "aac", "ger");
  details.DetermineBest();

  EXPECT_EQ(details.GetVideoStreamCount(), 2);
  EXPECT_EQ(details.GetAudioStreamCount(), 1);
  EXPECT_EQ(details.GetSubtitleStreamCount(), 0);
  EXPECT_EQ(details.GetVideoCodec(0), "hevc");
  EXPECT_EQ(details.GetVideoCodec(1), "mpeg2");
  EXPECT_EQ(details.GetVideoCodec(-4), "mpeg2") << "a negative index gives the first";
  EXPECT_EQ(details.GetVideoCodec(3), "");
  EXPECT_EQ(details.GetVideoWidth(0), 1920);
  EXPECT_EQ(details.GetVideoHeight(2), 1080);
  EXPECT_EQ(details.GetVideoDuration(0), 5400);
  EXPECT_FLOAT_EQ(details.GetVideoAspect(0), 2.39f);
  EXPECT_EQ(details.GetAudioLanguage(0), "ger");
  EXPECT_EQ(details.GetAudioChannels(1), 2);
  EXPECT_EQ(details.GetAudioChannels(2), -1);
  EXPECT_EQ(details.GetSubtitleLanguage(0), "");
  EXPECT_EQ(details.GetNthStream(static_cast<CStreamDetail::StreamType>(7), 0), nullptr);
}

TEST(StreamDetailsTest, CopiesAreDeepAndOwnTheirStreams)
{
  CStreamDetails original;
  CStreamDetailAudio* first = AddAudio(original, 2, "aac");
  AddAudio(original, 6, "ac3");
  original.DetermineBest();

  CStreamDetails copy = original;
  // Changes the original after copying. If the copy shared its streams, it would now report "mp3".
  first->m_strCodec = "mp3";
  EXPECT_EQ(copy.GetAudioCodec(1), "aac");
  EXPECT_EQ(copy.GetAudioCodec(0), "ac3");
  EXPECT_NE(copy.GetNthStream(CStreamDetail::AUDIO, 0),
            original.GetNthStream(CStreamDetail::AUDIO, 0));
  // Copied streams must point back to their new container; a pointer to the original would dangle
  // once that is destroyed.
  for (int n = 1; n <= 2; ++n)
    EXPECT_EQ(copy.GetNthStream(CStreamDetail::AUDIO, n)->m_pParent, &copy);

  const CStreamDetails& same = copy;
  // Self-assignment through a reference: an operator that cleared its own streams before copying
  // would end with none.
  copy = same;
  EXPECT_EQ(copy.GetAudioStreamCount(), 2);
  copy.Reset();
  EXPECT_EQ(copy.GetAudioStreamCount(), 0);
  // Reset must also forget the best stream, or index 0 would return a deleted object.
  EXPECT_EQ(copy.GetNthStream(CStreamDetail::AUDIO, 0), nullptr);
}

// A file written by the archive and read back: the streams in their order,
// the same best streams, and the stored layout.
TEST(StreamDetailsTest, ArchiveThroughAFile)
{
  // Kinds are interleaved and the best video and audio are not the first of their kind, so a load
  // that regrouped streams or simply took the first would be noticed.
  CStreamDetails stored;
  AddSubtitle(stored, "fre");
  AddVideo(stored, 1280, 720, "mpeg2", 1.33f);
  AddAudio(stored, 2, "aac", "fre");
  AddVideo(stored, 1920, 1080, "hevc", 2.39f)->m_strStereoMode = "top_bottom";
  AddAudio(stored, 6, "dca", "eng");
  AddSubtitle(stored, "");
  AddAudio(stored, 6, "ac3", "ger");
  stored.DetermineBest();

  testsupport::CTempFolder folder("pemtar-streams");
  const std::string path = folder.Path("details.bin");
  {
    // The braces end the archive first and then close the descriptor, before the path is opened
    // again for reading.
    CPosixFile file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.IsOpen());
    CArchive ar(&file, CArchive::store);
    stored.Archive(ar);
    // Pushes out buffered bytes before the failure check, so that an error in writing them can
    // still be seen.
    ar.FlushBuffer();
    ASSERT_FALSE(ar.HasFailed());
  }
  CStreamDetails loaded;
  {
    CPosixFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    CArchive ar(&file, CArchive::load);
    loaded.Archive(ar);
    ASSERT_FALSE(ar.HasFailed());
  }

  // DetermineBest is not called on the loaded object; the load has to settle the best streams
  // itself.
  EXPECT_TRUE(loaded == stored);
  // Needed beside the equality check, which ignores stereo mode. Index 0 compares the best
  // streams, 1 to 3 the order; where a kind has just two streams, index 3 must be empty on both
  // sides.
  for (int n = 0; n <= 3; ++n)
  {
    EXPECT_EQ(loaded.GetAudioCodec(n), stored.GetAudioCodec(n)) << n;
    EXPECT_EQ(loaded.GetAudioLanguage(n), stored.GetAudioLanguage(n)) << n;
    EXPECT_EQ(loaded.GetVideoCodec(n), stored.GetVideoCodec(n)) << n;
    EXPECT_EQ(loaded.GetStereoMode(n), stored.GetStereoMode(n)) << n;
    EXPECT_EQ(loaded.GetSubtitleLanguage(n), stored.GetSubtitleLanguage(n)) << n;
  }
  EXPECT_EQ(loaded.GetAudioCodec(0), "dca");
  EXPECT_EQ(loaded.GetVideoCodec(0), "hevc");
  EXPECT_EQ(loaded.GetSubtitleLanguage(0), "fre");

  // The layout: the count, then each stream's type and its fields.
  CStreamDetails small;
  AddVideo(small, 640, 480, "vp8", 1.5f)->m_iDuration = 7;
  AddSubtitle(small, "en");
  testsupport::CMemoryArchiveFile memory;
  {
    // There is no explicit flush here, so the archive has to be destroyed before memory.data is
    // read.
    CArchive ar(&memory, CArchive::store);
    small.Archive(ar);
  }
  // Integers are 32-bit, low byte first, and strings carry their length in front. After the count
  // 2 and type 0 come "vp8", the float 1.5 (0x3fc00000), height 480 (0x1e0), width 640 (0x280),
  // duration 7 and a zero length for the empty stereo mode. Type 2 and "en" follow. Height
  // precedes width; changing the order or a size makes stored archives unreadable.
  EXPECT_EQ(memory.data, Bytes({2, 0, 0,    0,    0,    0, 0, 0, 3,    0, 0, 0, 'v', 'p', '8',
                                0, 0, 0xc0, 0x3f, 0xe0, 1, 0, 0, 0x80, 2, 0, 0, 7,   0,   0,
                                0, 0, 0,    0,    0,    2, 0, 0, 0,    2, 0, 0, 0,   'e', 'n'}));
}

TEST(StreamDetailsTest, DamagedArchivesLoadNoStreams)
{
  // Unknown types are skipped without a record.
  CStreamDetails skipped = Loaded(
      Bytes({2, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 'd', 'e'}));
  // Type 7 is followed directly by the next type, 2, so the loader must consume no further bytes
  // for it. Guessing a record there would misread the "de" subtitle.
  EXPECT_EQ(skipped.GetSubtitleStreamCount(), 1);
  EXPECT_EQ(skipped.GetSubtitleLanguage(0), "de");
  EXPECT_EQ(skipped.GetVideoStreamCount(), 0);

  struct Case
  {
    const char* name;
    std::string bytes;
  };
  // The first count is 2147483647, followed by one complete subtitle; that stream must be dropped
  // too, not kept as a partial result. The second row ends after the codec, before the aspect.
  const Case cases[] = {
      // A count far beyond the file ends with the file's bytes.
      {"a huge count", Bytes({0xff, 0xff, 0xff, 0x7f, 2, 0, 0, 0, 2, 0, 0, 0, 'd', 'e'})},
      {"a record cut short", Bytes({1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 'h', '2', '6', '4'})},
      {"no count", ""},
  };
  for (const Case& c : cases)
  {
    const CStreamDetails details = Loaded(c.bytes);
    EXPECT_EQ(details.GetVideoStreamCount() + details.GetAudioStreamCount() +
                  details.GetSubtitleStreamCount(),
              0)
        << c.name;
    EXPECT_EQ(details.GetNthStream(CStreamDetail::VIDEO, 0), nullptr) << c.name;
  }
}

TEST(StreamDetailsTest, SerializedForm)
{
  CVariant empty(CVariant::VariantTypeObject);
  CStreamDetails().Serialize(empty);
  // The three keys exist as empty arrays even without streams, so a reader of the result need not
  // test for missing keys.
  for (const char* kind : {"video", "audio", "subtitle"})
  {
    EXPECT_TRUE(empty[kind].isArray()) << kind;
    EXPECT_TRUE(empty[kind].empty()) << kind;
  }

  CStreamDetails details;
  CStreamDetailVideo* video = AddVideo(details, 1920, 800, "hevc", 2.4f);
  video->m_iDuration = 60;
  video->m_strStereoMode = "mono";
  AddAudio(details, 6, "ac3", "eng");
  AddAudio(details, 2, "aac", "ger");
  CVariant value(CVariant::VariantTypeObject);
  details.Serialize(value);

  // Asserts the size first, as the checks below index into the array.
  ASSERT_EQ(value["video"].size(), 1u);
  const CVariant& v = value["video"][0u];
  EXPECT_EQ(v["codec"], CVariant("hevc"));
  EXPECT_EQ(v["aspect"].type(), CVariant::VariantTypeDouble);
  EXPECT_FLOAT_EQ(v["aspect"].asFloat(), 2.4f);
  EXPECT_EQ(v["width"], CVariant(1920));
  EXPECT_EQ(v["height"], CVariant(800));
  EXPECT_EQ(v["duration"], CVariant(60));
  EXPECT_EQ(v["stereomode"], CVariant("mono"));
  ASSERT_EQ(value["audio"].size(), 2u);
  // Array positions count from 0 in the order of adding, unlike GetNthStream, where 0 means the
  // best. Position 1 is therefore the second audio stream, aac.
  EXPECT_EQ(value["audio"][1u]["codec"], CVariant("aac"));
  EXPECT_EQ(value["audio"][1u]["language"], CVariant("ger"));
  EXPECT_EQ(value["audio"][1u]["channels"], CVariant(2));
  EXPECT_TRUE(value["subtitle"].isArray());
  EXPECT_TRUE(value["subtitle"].empty());
}
