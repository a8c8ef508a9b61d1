// Storing and loading 10,000 fully filled video records through CArchive
// (the item-list cache's form), against a bare writer and reader of the same
// bytes (memcpy into a std::vector, back into a plain struct), in the same
// run. Prints the time ratio of the two; the goal is at most 1.5.

#include "BenchMain.h"
#include "core/Archive.h"
#include "video/VideoInfoTag.h"
#include "video/test/FilledTags.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

constexpr int Records = 10000;

// A file kept in memory, so no disk time enters the comparison. Writing appends at the end and
// reading goes on from pos, so what was written can be read from the start without a seek.
class CVectorFile : public IArchiveFile
{
public:
  ssize_t Read(void* buffer, size_t size) override
  {
    // Cuts a read at the end of the data: with 10 bytes held and pos at 8, a request for 4 returns
    // 2, and the next returns 0. Since pos moves only by what was copied, it does not pass the end
    // and the subtraction cannot wrap.
    const size_t count = std::min(size, bytes.size() - pos);
    std::memcpy(buffer, bytes.data() + pos, count);
    pos += count;
    return static_cast<ssize_t>(count);
  }
  ssize_t Write(const void* buffer, size_t size) override
  {
    const auto* from = static_cast<const char*>(buffer);
    bytes.insert(bytes.end(), from, from + size);
    return static_cast<ssize_t>(size);
  }
  std::vector<char> bytes;
  size_t pos = 0;
};

// The same record as plain members: what a reader of the bytes needs.
struct BareRecord
{
  struct Member
  {
    std::string name, role, thumb, thumbXml;
    int order = 0;
  };
  // BareLoad fills all eight lists, 27 of the texts and 17 of the numbers through running indexes.
  // Another list in the format needs a larger array here.
  std::vector<std::string> lists[8];
  std::string texts[30];
  std::vector<Member> cast;
  std::map<int, std::string> seasons;
  int numbers[24] = {};
  float floats[2] = {};
  double doubles[2] = {};
  SystemTime dates[3];
  std::vector<std::string> streamTexts;
  std::vector<int> streamNumbers;
};

// Appends values to a buffer owned by the caller, which has to outlive the writer. Numbers go out
// as they lie in memory, so the bytes are meant for a reader on the same kind of machine.
struct BareWriter
{
  std::vector<char>& out;
  void Raw(const void* data, size_t size)
  {
    const auto* from = static_cast<const char*>(data);
    out.insert(out.end(), from, from + size);
  }
  void Int(int v) { Raw(&v, 4); }
  void Float(float v) { Raw(&v, 4); }
  void Double(double v) { Raw(&v, 8); }
  void Text(const std::string& s)
  {
    // The length goes first in four bytes, without a terminator: "abc" takes 7 bytes and an empty
    // text takes 4.
    Int(static_cast<int>(s.size()));
    Raw(s.data(), s.size());
  }
  void List(const std::vector<std::string>& l)
  {
    // The count goes first, then each text with its own length, so a list of "a" and "bc" takes 4
    // + 5 + 6 = 15 bytes.
    Int(static_cast<int>(l.size()));
    for (const auto& s : l)
      Text(s);
  }
  void Date(const CDateTime& d)
  {
    // A flag of 0 stands alone for an invalid date and takes four bytes; a valid one is followed
    // by the whole SystemTime.
    Int(d.IsValid() ? 1 : 0);
    if (!d.IsValid())
      return;
    SystemTime st;
    d.GetAsSystemTime(st);
    Raw(&st, sizeof(st));
  }
};

// The counterpart of BareWriter. The bytes hold no field names or types, so values must be asked
// for in exactly the order and the widths they were written in.
struct BareReader
{
  const std::vector<char>& in;
  size_t pos = 0;
  void Raw(void* data, size_t size)
  {
    std::memcpy(data, in.data() + pos, size);
    pos += size;
  }
  int Int()
  {
    int v;
    Raw(&v, 4);
    return v;
  }
  float Float()
  {
    float v;
    Raw(&v, 4);
    return v;
  }
  double Double()
  {
    double v;
    Raw(&v, 8);
    return v;
  }
  std::string Text()
  {
    const int n = Int();
    // Built straight from the buffer in one copy, which is why pos is moved by hand afterwards.
    std::string s(in.data() + pos, static_cast<size_t>(n));
    pos += static_cast<size_t>(n);
    return s;
  }
  std::vector<std::string> List()
  {
    // The count is read first and sizes the vector, then each slot is filled in order.
    std::vector<std::string> l(static_cast<size_t>(Int()));
    for (auto& s : l)
      s = Text();
    return l;
  }
  void Date(SystemTime& out)
  {
    // With a flag of 0 no more bytes follow and the target keeps the value it had.
    if (Int() == 1)
      Raw(&out, sizeof(out));
  }
};

// Writes one record field by field in the order CVideoInfoTag::Archive uses. BareLoad mirrors this
// order, so a field added, moved or removed here has to change there as well. The benchmark
// compares only the total length of the two outputs, so two fields of equal size that change
// places would go unnoticed.
void BareStore(const CVideoInfoTag& t, std::vector<char>& out)
{
  BareWriter w{out};
  w.List(t.m_director);
  w.List(t.m_writingCredits);
  w.List(t.m_genre);
  w.List(t.m_country);
  // The loop goes over pointers, so the strings are not copied before they are written; an
  // initializer list of strings would copy each one.
  for (const std::string* s : {&t.m_strTagLine, &t.m_strPlotOutline, &t.m_strPlot,
                               &t.GetPictureURL().m_spoof, &t.GetPictureURL().m_xml,
                               &t.m_fanart.m_xml, &t.m_strTitle, &t.m_strSortTitle, &t.m_strVotes})
    w.Text(*s);
  w.List(t.m_studio);
  w.Text(t.m_strTrailer);
  // The count lets the reader size its cast before it reads the entries.
  w.Int(static_cast<int>(t.GetCastEntries().size()));
  for (const CastEntry& c : t.GetCastEntries())
  {
    w.Text(c.name);
    w.Text(c.role);
    w.Int(c.order);
    w.Text(c.thumb);
    w.Text(c.thumbUrl.m_xml);
  }
  w.Text(t.m_strSet);
  w.Int(t.m_iSetId);
  w.Text(t.GetSetOverview());
  w.List(t.GetTags());
  w.Int(t.m_duration);
  for (const std::string* s :
       {&t.GetFile(), &t.m_strPath, &t.m_strIMDBNumber, &t.m_strMPAARating, &t.m_strFileNameAndPath,
        &t.m_strOriginalTitle, &t.GetEpisodeGuide()})
    w.Text(*s);
  w.Date(t.GetPremiered());
  w.Text(t.GetStatus());
  w.Text(t.GetProductionCode());
  w.Date(t.GetFirstAired());
  w.Text(t.GetShowTitle());
  w.Text(t.GetAlbum());
  w.List(t.GetArtist());
  w.Int(t.m_playCount);
  w.Date(t.m_lastPlayed);
  for (int v : {t.m_iTop250, t.m_iYear, t.GetSeason(), t.GetEpisode()})
    w.Int(v);
  w.Text(t.GetUniqueId());
  w.Float(t.m_fRating);
  for (int v : {t.m_iUserRating, t.m_iDbId, t.m_iFileId, t.GetSpecialSortSeason(),
                t.GetSpecialSortEpisode(), t.GetBookmarkId(), t.GetTrack()})
    w.Int(v);
  const CStreamDetails& d = t.GetStreamDetails();
  // One total for all three kinds. Each stream then starts with its type, 0 for video, 1 for audio
  // or 2 for subtitles, which tells the reader which fields follow.
  w.Int(d.GetVideoStreamCount() + d.GetAudioStreamCount() + d.GetSubtitleStreamCount());
  // Streams are numbered from 1 in these calls, hence the start at 1 and the inclusive end.
  for (int i = 1; i <= d.GetVideoStreamCount(); ++i)
  {
    w.Int(0);
    w.Text(d.GetVideoCodec(i));
    w.Float(d.GetVideoAspect(i));
    // Height goes before width, as the archive has it.
    w.Int(d.GetVideoHeight(i));
    w.Int(d.GetVideoWidth(i));
    w.Int(d.GetVideoDuration(i));
    w.Text(d.GetStereoMode(i));
  }
  for (int i = 1; i <= d.GetAudioStreamCount(); ++i)
  {
    w.Int(1);
    w.Text(d.GetAudioCodec(i));
    w.Text(d.GetAudioLanguage(i));
    w.Int(d.GetAudioChannels(i));
  }
  for (int i = 1; i <= d.GetSubtitleStreamCount(); ++i)
  {
    w.Int(2);
    w.Text(d.GetSubtitleLanguage(i));
  }
  w.List(t.GetShowLink());
  // Written as a count and then pairs of number and name, in the map's own order.
  w.Int(static_cast<int>(t.GetNamedSeasons().size()));
  for (const auto& [n, name] : t.GetNamedSeasons())
  {
    w.Int(n);
    w.Text(name);
  }
  w.Float(t.GetEpisodeBookmark());
  w.Text(t.m_basePath);
  w.Int(t.m_parentPathID);
  w.Double(t.GetResumePoint().timeInSeconds);
  w.Double(t.GetResumePoint().totalTimeInSeconds);
  w.Int(t.GetShowId());
  // This date is stored as text, unlike the three that go through Date, so the reader takes it
  // with Text.
  w.Text(t.m_dateAdded.GetAsDBDateTime());
  w.Text(t.m_type);
  w.Int(t.GetSeasonId());
}

// Reads one record back in the order BareStore wrote it. The three running indexes give each value
// the next free slot of its kind, so the slots carry no names and only the order of the reads
// matters.
void BareLoad(BareReader& rd, BareRecord& r)
{
  int list = 0, text = 0, number = 0;
  for (int i = 0; i < 4; ++i)
    r.lists[list++] = rd.List();
  for (int i = 0; i < 9; ++i)
    r.texts[text++] = rd.Text();
  r.lists[list++] = rd.List();
  r.texts[text++] = rd.Text();
  // The record is used again for each load, so resize keeps the members that are already there and
  // their strings can reuse their memory. Each field of a member is then overwritten.
  r.cast.resize(static_cast<size_t>(rd.Int()));
  for (auto& c : r.cast)
  {
    c.name = rd.Text();
    c.role = rd.Text();
    c.order = rd.Int();
    c.thumb = rd.Text();
    c.thumbXml = rd.Text();
  }
  r.texts[text++] = rd.Text();
  r.numbers[number++] = rd.Int();
  r.texts[text++] = rd.Text();
  r.lists[list++] = rd.List();
  r.numbers[number++] = rd.Int();
  // Matches the seven strings that BareStore writes in one loop, from the file name to the episode
  // guide.
  for (int i = 0; i < 7; ++i)
    r.texts[text++] = rd.Text();
  rd.Date(r.dates[0]);
  r.texts[text++] = rd.Text();
  r.texts[text++] = rd.Text();
  rd.Date(r.dates[1]);
  r.texts[text++] = rd.Text();
  r.texts[text++] = rd.Text();
  r.lists[list++] = rd.List();
  r.numbers[number++] = rd.Int();
  rd.Date(r.dates[2]);
  for (int i = 0; i < 4; ++i)
    r.numbers[number++] = rd.Int();
  r.texts[text++] = rd.Text();
  r.floats[0] = rd.Float();
  for (int i = 0; i < 7; ++i)
    r.numbers[number++] = rd.Int();
  const int streams = rd.Int();
  // Streams are appended below, so without this the lists would grow over all the loads of a
  // reused record.
  r.streamTexts.clear();
  r.streamNumbers.clear();
  for (int i = 0; i < streams; ++i)
  {
    const int type = rd.Int();
    // Read before the type is looked at, because each kind has a text straight after its type: the
    // codec for video and audio, the language for subtitles.
    r.streamTexts.push_back(rd.Text());
    if (type == 0)
    {
      float aspect = rd.Float();
      // The aspect is cut to a whole number, so 1.78 is kept as 1; the value is read for its cost
      // and not used later.
      r.streamNumbers.push_back(static_cast<int>(aspect));
      // Height, width and duration, in that order.
      for (int k = 0; k < 3; ++k)
        r.streamNumbers.push_back(rd.Int());
      r.streamTexts.push_back(rd.Text());
    }
    else if (type == 1)
    {
      // Audio has its language and channel count left. Subtitles, type 2, have nothing more to
      // read.
      r.streamTexts.push_back(rd.Text());
      r.streamNumbers.push_back(rd.Int());
    }
  }
  r.lists[list++] = rd.List();
  // Needed because emplace leaves an existing key alone: a name from the record before would
  // otherwise stay.
  r.seasons.clear();
  // The count is read once, in the loop's start, and then counted down; zero or less reads no
  // pairs.
  for (int i = rd.Int(); i > 0; --i)
  {
    // Read in a statement of its own because C++ does not fix the order in which arguments are
    // evaluated. With both reads inside emplace, the name could be taken before the number.
    const int n = rd.Int();
    r.seasons.emplace(n, rd.Text());
  }
  r.floats[1] = rd.Float();
  r.texts[text++] = rd.Text();
  r.numbers[number++] = rd.Int();
  r.doubles[0] = rd.Double();
  r.doubles[1] = rd.Double();
  r.numbers[number++] = rd.Int();
  r.texts[text++] = rd.Text();
  r.texts[text++] = rd.Text();
  // The last field, so pos now stands at the first byte of the next record.
  r.numbers[number++] = rd.Int();
}

double g_ratio = 0;

void BM_ArchiveAgainstBareBytes(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  // Filled once and then copied 10,000 times, before any timing. The copies are not const because
  // the loop below calls Archive on them through a plain reference.
  static const CVideoInfoTag filled = videotest::FilledTag();
  static std::vector<CVideoInfoTag> tags(Records, filled);
  Clock::duration bareTime{};
  Clock::duration archiveTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    size_t bareBytes = 0;
    {
      // The buffer lives in this inner block, so growing it and freeing it both count as part of
      // the plain side's time. The archive side does the same with its file.
      std::vector<char> bytes;
      for (const CVideoInfoTag& tag : tags)
        BareStore(tag, bytes);
      bareBytes = bytes.size();
      BareReader reader{bytes};
      // One record takes all the loads in turn, so its strings and lists can keep their memory
      // from one to the next.
      BareRecord record;
      for (int i = 0; i < Records; ++i)
      {
        BareLoad(reader, record);
        // Nothing else uses what was loaded, so this keeps the compiler from leaving the work out.
        benchmark::DoNotOptimize(record.cast.size());
      }
    }
    const Clock::time_point middle = Clock::now();
    size_t archiveBytes = 0;
    {
      CVectorFile file;
      {
        // The storing archive ends with this block, so anything it still writes when it is
        // destroyed has reached the file before the size is taken and loading starts.
        CArchive ar(&file, CArchive::store);
        for (CVideoInfoTag& tag : tags)
          tag.Archive(ar);
      }
      archiveBytes = file.bytes.size();
      // The second archive uses the same file and starts at the first byte, because writing does
      // not move the read position.
      CArchive ar(&file, CArchive::load);
      for (int i = 0; i < Records; ++i)
      {
        // A new tag for each load, so that no field can seem to be loaded when it is only left
        // over from the record before.
        CVideoInfoTag loaded;
        loaded.Archive(ar);
        benchmark::DoNotOptimize(loaded.GetCastEntries().size());
      }
      // Asked once after all the loads, so a failure in any record that the archive remembers is
      // enough to mark the run.
      if (ar.HasFailed())
        state.SkipWithError("the records did not load back");
    }
    const Clock::time_point end = Clock::now();
    bareTime += middle - start;
    archiveTime += end - middle;
    // The plain side is a fair yardstick only if both formats have the same length. A field added
    // to Archive but not to BareStore shows up here.
    if (archiveBytes != bareBytes)
      state.SkipWithError("the two writers wrote different bytes");
  }
  // Above 1 means that CArchive was slower; 1.2 would be a fifth more time than the plain copy.
  g_ratio = std::chrono::duration<double>(archiveTime).count() /
            std::chrono::duration<double>(bareTime).count();
  state.counters["archive_over_bare_time"] = g_ratio;
}
BENCHMARK(BM_ArchiveAgainstBareBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
  // Runs the benchmarks with the given arguments and prints the ratio that the last call of the
  // benchmark function left in g_ratio.
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d video records through CArchive / bare bytes time = %.2f (goal <= 1.5)\n",
                Records, g_ratio);
  });
}
