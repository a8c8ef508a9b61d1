/*
 * Pins down the bytes CArchive writes and how it behaves on damaged input, and checks the rates
 * BitstreamStats reports. The tests of good data share one record: Expected() fills it,
 * Values::Archive stores or loads it in a fixed order, and the result is compared with
 * archive-values.bin or, through ExpectEqual, field by field. The tests of bad data build their
 * input from Int32 and Bytes and check both HasFailed and what is left in the target.
 * CMemoryArchiveFile takes the place of a real file, with a settable read chunk and write
 * capacity. A storing archive writes its last bytes on destruction, so the final file contents are
 * checked after its scope ends.
 */
#include "core/Archive.h"
#include "core/BitstreamStats.h"
#include "core/DateTime.h"
#include "core/Speed.h"
#include "core/Temperature.h"
#include "core/Variant.h"
#include "testsupport/LogCapture.h"
#include "testsupport/MemoryArchiveFile.h"
#include "testsupport/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using testsupport::CLogCapture;
using testsupport::CMemoryArchiveFile;
using testsupport::ReadFile;

std::string Fixture(const char* name)
{
  return ReadFile(std::filesystem::path(PEMTAR_TEST_DATA) / name);
}

// Takes int so that bytes above 0x7F can be listed without a cast; only the low eight bits of each
// are kept.
std::string Bytes(std::initializer_list<int> bytes)
{
  std::string out;
  for (int b : bytes)
    out.push_back(static_cast<char>(b));
  return out;
}

// Low byte first, as the archive lays out its integers, whatever the host's byte order: Int32(-3)
// gives FD FF FF FF.
std::string Int32(int32_t value)
{
  return Bytes({value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, (value >> 24) & 0xFF});
}

// The values of archive-values.bin, in file order.
struct Values
{
  bool b = false;
  char c = 0;
  int i = 0;
  unsigned int u = 0;
  float f = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  double d = 0;
  std::string str;
  std::wstring wstr;
  std::vector<std::string> strings;
  CVariant object;
  CVariant boolean;
  CVariant null;
  CVariant array;
  CDateTime date;
  CDateTime invalidDate;
  CSpeed speed;
  CTemperature temperature;
  CTemperature invalidTemperature;
  // Stored last, so it stays 0 if anything before it failed, and comes out wrong if an earlier
  // value took too many or too few bytes.
  int sentinel = 0;

  // Both branches must name the fields in the same order, which is also the order in the fixture.
  // Adding or moving a field changes the fixture and the byte offsets used in the truncation test.
  void Archive(CArchive& ar)
  {
    if (ar.IsStoring())
      ar << b << c << i << u << f << i64 << u64 << d << str << wstr << strings << object << boolean
         << null << array << date << invalidDate << speed << temperature << invalidTemperature
         << sentinel;
    else
      ar >> b >> c >> i >> u >> f >> i64 >> u64 >> d >> str >> wstr >> strings >> object >>
          boolean >> null >> array >> date >> invalidDate >> speed >> temperature >>
          invalidTemperature >> sentinel;
  }
};

// The fields null, invalidDate and invalidTemperature are not set here and keep their default
// state, so the record also covers values that hold nothing.
Values Expected()
{
  Values v;
  v.b = true;
  v.c = 'x';
  v.i = -2;
  v.u = 0xDEADBEEF;
  v.f = 1.5f;
  v.i64 = -3;
  v.u64 = 0x0102030405060708ULL;
  v.d = 2.5;
  v.str = "abc";
  // The last character lies above U+FFFF and takes two UTF-16 units, so the string is stored as
  // four units, eight bytes.
  v.wstr = L"h\u00e9\U0001F600";
  v.strings = {"a", ""};
  v.object = CVariant(CVariant::VariantTypeObject);
  v.object["b"] = 1;
  v.object["a"] = "x";
  v.boolean = true;
  v.array = CVariant(CVariant::VariantTypeArray);
  // The elements differ in kind: unsigned, double, wide string, empty array and constNull, so one
  // array covers several payload layouts.
  v.array.push_back(CVariant(7u));
  v.array.push_back(0.5);
  v.array.push_back(std::wstring(L"w"));
  v.array.push_back(CVariant(CVariant::VariantTypeArray));
  v.array.push_back(CVariant(CVariant::VariantTypeConstNull));
  v.date.SetDateTime(2016, 10, 28, 12, 34, 56);
  // 36 km/h is 10 m/s and, below, 20 degrees Celsius is 68 Fahrenheit, the units in which
  // ExpectEqual compares.
  v.speed = CSpeed::CreateFromKilometresPerHour(36);
  v.temperature = CTemperature::CreateFromCelsius(20);
  v.sentinel = 0x01020304;
  return v;
}

// Null values never compare equal, so compare kinds and then payloads.
bool SameVariant(const CVariant& a, const CVariant& b)
{
  // The size check must come first: the std::equal calls below get no end for the second range and
  // would run past a shorter one.
  if (a.type() != b.type() || a.size() != b.size())
    return false;
  if (a.isNull())
    return true;
  if (a.isArray())
    return std::equal(a.arrayBegin(), a.arrayEnd(), b.arrayBegin(), SameVariant);
  if (a.type() == CVariant::VariantTypeObject)
    return std::equal(a.memberBegin(), a.memberEnd(), b.memberBegin(),
                      [](const auto& x, const auto& y) {
                        return x.first == y.first && SameVariant(x.second, y.second);
                      });
  return a == b;
}

void ExpectEqual(const Values& want, const Values& got)
{
  EXPECT_EQ(want.b, got.b);
  EXPECT_EQ(want.c, got.c);
  EXPECT_EQ(want.i, got.i);
  EXPECT_EQ(want.u, got.u);
  EXPECT_EQ(want.f, got.f);
  EXPECT_EQ(want.i64, got.i64);
  EXPECT_EQ(want.u64, got.u64);
  EXPECT_EQ(want.d, got.d);
  EXPECT_EQ(want.str, got.str);
  EXPECT_EQ(want.wstr, got.wstr);
  EXPECT_EQ(want.strings, got.strings);
  EXPECT_TRUE(SameVariant(want.object, got.object));
  EXPECT_TRUE(SameVariant(want.boolean, got.boolean));
  EXPECT_TRUE(SameVariant(want.null, got.null));
  EXPECT_TRUE(SameVariant(want.array, got.array));
  // An invalid date is compared by its validity alone, further down, since its text carries no
  // meaning here.
  EXPECT_EQ(want.date.GetAsDBDateTime(), got.date.GetAsDBDateTime());
  EXPECT_EQ(want.date.IsValid(), got.date.IsValid());
  EXPECT_EQ(want.invalidDate.IsValid(), got.invalidDate.IsValid());
  EXPECT_EQ(want.speed.To(CSpeed::UnitMetresPerSecond), got.speed.To(CSpeed::UnitMetresPerSecond));
  EXPECT_EQ(want.temperature.To(CTemperature::UnitFahrenheit),
            got.temperature.To(CTemperature::UnitFahrenheit));
  EXPECT_EQ(want.invalidTemperature.IsValid(), got.invalidTemperature.IsValid());
  EXPECT_EQ(want.sentinel, got.sentinel);
}

} // namespace

// Comparing raw bytes catches a changed width, order or byte order even when storing and loading
// still agree with each other.
TEST(Archive, StoresEachTypeByteForByteAsTheFixture)
{
  CMemoryArchiveFile file;
  {
    CArchive ar(&file, CArchive::store);
    Values v = Expected();
    v.Archive(ar);
    EXPECT_FALSE(ar.HasFailed());
  }
  EXPECT_EQ(Fixture("archive-values.bin"), file.data);
}

TEST(Archive, LoadsTheFixtureWhateverChunksTheFileReadsIn)
{
  // One byte at a time splits every longer value across reads, three splits the 4-byte ones
  // unevenly, 4096 is the size of a full buffer, and the last sets no limit.
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{4096}, std::numeric_limits<size_t>::max()})
  {
    SCOPED_TRACE(chunk);
    CMemoryArchiveFile file(Fixture("archive-values.bin"), chunk);
    CArchive ar(&file, CArchive::load);
    Values v;
    v.Archive(ar);
    EXPECT_FALSE(ar.HasFailed());
    ExpectEqual(Expected(), v);
  }
}

TEST(Archive, EveryTruncationFailsVisiblyAndLaterValuesAreDefaults)
{
  const std::string full = Fixture("archive-values.bin");
  // Stops one short of the full length, because the complete record loads without failure.
  for (size_t length = 0; length < full.size(); ++length)
  {
    SCOPED_TRACE(length);
    CMemoryArchiveFile file(full.substr(0, length));
    CArchive ar(&file, CArchive::load);
    Values v;
    v.Archive(ar);
    EXPECT_TRUE(ar.HasFailed());
    EXPECT_EQ(0, v.sentinel);
    // The fixed-size values take 1+1+4+4+4+8+8+8 = 38 bytes; a 4-byte length and three characters
    // bring that to 45.
    if (length < 45) // cut before the end of "abc"
    {
      EXPECT_EQ("", v.str);
    }
    // The date is a 4-byte state and a 16-byte record, here bytes 172 to 191.
    if (length < 192) // cut before the end of the date
    {
      EXPECT_FALSE(v.date.IsValid());
    }
  }
}

TEST(Archive, ShortReadIsLoggedWithRequestedAndObtainedCounts)
{
  CLogCapture log;
  CMemoryArchiveFile file(Bytes({0x07, 0x00}));
  CArchive ar(&file, CArchive::load);
  // Starts at -1 so that the 0 below shows the failed load reset it; the one byte 0x07 that did
  // arrive must not leak through as 7.
  int value = -1;
  ar >> value;
  EXPECT_EQ(0, value);
  EXPECT_TRUE(ar.HasFailed());
  EXPECT_NE(
      std::string::npos,
      log.Text().find(
          "CArchive::streamin_bufferwrap: can't stream in: requested 4 bytes, was read 2 bytes"));
}

// The buffer holds 4096 bytes. Checking the recorded write sizes before and after destruction
// tells writes caused by a full buffer from the final flush.
TEST(Archive, FullBufferIsWrittenAtOnceAndTheRestOnDestruction)
{
  struct Case
  {
    size_t ints;
    std::string extra;
    std::vector<size_t> writesBeforeEnd;
    std::vector<size_t> writesAtEnd;
  };
  // 1024 ints fill the buffer exactly, so nothing is left for the end; "a" then adds a 4-byte
  // length and one byte, 5. The long string takes 4 + 10000 = 10004 bytes: two full buffers and
  // 1812.
  const Case cases[] = {
      {1024, "", {4096}, {4096}},
      {1024, "a", {4096}, {4096, 5}},
      {0, std::string(10000, 'z'), {4096, 4096}, {4096, 4096, 1812}},
      {1, "", {}, {4}},
  };
  for (const Case& c : cases)
  {
    CMemoryArchiveFile file;
    {
      CArchive ar(&file, CArchive::store);
      for (size_t i = 0; i < c.ints; ++i)
        ar << static_cast<int>(i);
      if (!c.extra.empty())
        ar << c.extra;
      EXPECT_EQ(c.writesBeforeEnd, file.writes);
    }
    EXPECT_EQ(c.writesAtEnd, file.writes);

    CMemoryArchiveFile back(file.data);
    CArchive ar(&back, CArchive::load);
    int value = -1;
    for (size_t i = 0; i < c.ints; ++i)
      ar >> value;
    std::string extra;
    if (!c.extra.empty())
      ar >> extra;
    // A case without ints never loads into value, which keeps its -1; with 1024 ints the last one
    // loaded is 1023.
    EXPECT_EQ(c.ints ? static_cast<int>(c.ints - 1) : -1, value);
    EXPECT_EQ(c.extra, extra);
    EXPECT_FALSE(ar.HasFailed());
  }
}

TEST(Archive, RefusedWriteFailsOnceAndLaterStoresAreDropped)
{
  CLogCapture log;
  for (size_t capacity : {size_t{0}, size_t{100}})
  {
    CMemoryArchiveFile file;
    file.capacity = capacity;
    {
      CArchive ar(&file, CArchive::store);
      // These ints make 40000 bytes, nearly ten buffers, so at most two writes shows that the
      // archive stops trying once the file has refused.
      for (int i = 0; i < 10000; ++i)
        ar << i;
      EXPECT_TRUE(ar.HasFailed());
      EXPECT_LE(file.writes.size(), 2u);
    }
    EXPECT_LE(file.data.size(), capacity);
  }

  CMemoryArchiveFile file;
  file.capacity = 0;
  CArchive ar(&file, CArchive::store);
  ar << std::string("small");
  // The short string only sits in the buffer until now, so the refusal first shows at this
  // explicit flush.
  ar.FlushBuffer();
  EXPECT_TRUE(ar.HasFailed());
  EXPECT_NE(std::string::npos, log.Text().find("CArchive::FlushBuffer: Error flushing buffer"));
}

TEST(Archive, DamagedCountsAndKindsFailWithoutAllocatingForThem)
{
  // A complete, well-formed value: a thousand arrays of one element each around a null. Only a
  // limit on depth can make it fail, and the 100 levels in VariantLoadingRules must stay within
  // that limit.
  std::string deep;
  for (int i = 0; i < 1000; ++i)
    deep += Int32(CVariant::VariantTypeArray) + Int32(1);
  deep += Int32(CVariant::VariantTypeNull);

  enum Target
  {
    String,
    WideString,
    Strings,
    Variant
  };
  struct Case
  {
    const char* name;
    Target target;
    std::string bytes;
  };
  // The counts promise up to 0x7FFFFFFF elements while only a few bytes follow, so a loader that
  // reserved memory by the count would ask for gigabytes before noticing the end.
  const Case cases[] = {
      {"huge string", String, Int32(0x7FFFFFFF) + "abc"},
      {"negative string", String, Int32(-1) + "abc"},
      {"huge wide string", WideString, Int32(0x7FFFFFFF) + "ab"},
      {"huge string list", Strings, Int32(0x7FFFFFFF) + Int32(1) + "a"},
      {"negative string list", Strings, Int32(-3)},
      {"unknown kind", Variant, Int32(10)},
      {"negative kind", Variant, Int32(-1)},
      {"huge array", Variant, Int32(CVariant::VariantTypeArray) + Int32(0x7FFFFFFF) + Int32(8)},
      {"negative object", Variant, Int32(CVariant::VariantTypeObject) + Int32(-5)},
      {"huge object", Variant,
       Int32(CVariant::VariantTypeObject) + Int32(0x7FFFFFFF) + Int32(0) + Int32(8)},
      {"nesting without end", Variant, deep},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CMemoryArchiveFile file(c.bytes);
    CArchive ar(&file, CArchive::load);
    // Every target starts with old contents, so an empty or null result proves that the failed
    // load cleared it and left no partial value behind.
    std::string str = "old";
    std::wstring wstr = L"old";
    std::vector<std::string> strings{"old"};
    CVariant variant("old");
    switch (c.target)
    {
      case String:
        ar >> str;
        EXPECT_EQ("", str);
        break;
      case WideString:
        ar >> wstr;
        EXPECT_EQ(L"", wstr);
        break;
      case Strings:
        ar >> strings;
        EXPECT_TRUE(strings.empty());
        break;
      case Variant:
        ar >> variant;
        EXPECT_TRUE(variant.isNull());
        break;
    }
    EXPECT_TRUE(ar.HasFailed());
  }
}

TEST(Archive, VariantLoadingRules)
{
  // Nesting that real records use still loads.
  std::string nested;
  for (int i = 0; i < 100; ++i)
    nested += Int32(CVariant::VariantTypeArray) + Int32(1);
  // The explicit length 8 is needed, as the string would otherwise end at the first NUL and lose
  // most of the 64-bit integer.
  nested += Int32(CVariant::VariantTypeInteger) + std::string("\x05\0\0\0\0\0\0\0", 8);
  {
    CMemoryArchiveFile file(nested);
    CArchive ar(&file, CArchive::load);
    CVariant v;
    ar >> v;
    EXPECT_FALSE(ar.HasFailed());
    const CVariant* inner = &v;
    for (int i = 0; i < 100; ++i)
      inner = &(*inner)[0u];
    EXPECT_EQ(5, inner->asInteger());
  }

  // A repeated key keeps the last value; a loaded constNull is constNull.
  {
    // The count says three members, but "a" comes twice: first as constNull, then as the string
    // "2". Two members remain, and no failure is reported.
    CMemoryArchiveFile file(Int32(CVariant::VariantTypeObject) + Int32(3) + Int32(1) + "a" +
                            Int32(CVariant::VariantTypeConstNull) + Int32(1) + "a" +
                            Int32(CVariant::VariantTypeString) + Int32(1) + "2" + Int32(1) + "c" +
                            Int32(CVariant::VariantTypeConstNull));
    CArchive ar(&file, CArchive::load);
    CVariant v;
    ar >> v;
    EXPECT_FALSE(ar.HasFailed());
    EXPECT_EQ(2u, v.size());
    EXPECT_EQ("2", v["a"].asString());
    EXPECT_EQ(CVariant::VariantTypeConstNull, v["c"].type());
  }

  // The shared constNull target stays as it is.
  {
    // ConstNullValue is one static object, so a string loaded into it would stay there for the
    // rest of the process. Loading into it does not count as a failure either.
    CMemoryArchiveFile file(Int32(CVariant::VariantTypeString) + Int32(3) + "abc");
    CArchive ar(&file, CArchive::load);
    ar >> CVariant::ConstNullValue;
    EXPECT_EQ(CVariant::VariantTypeConstNull, CVariant::ConstNullValue.type());
    EXPECT_FALSE(ar.HasFailed());
  }
}

TEST(Archive, WideStringsAreUtf16WithUnpairedSurrogatesReplaced)
{
  CMemoryArchiveFile stored;
  {
    CArchive ar(&stored, CArchive::store);
    // 0xD800 is half of a surrogate pair and 0x110000 lies beyond the last code point. Each is
    // stored as U+FFFD, bytes FD FF, so the count stays 3.
    ar << std::wstring{L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)};
  }
  EXPECT_EQ(Int32(3) + Bytes({'a', 0, 0xFD, 0xFF, 0xFD, 0xFF}), stored.data);

  // Loading meets a low surrogate with nothing before it and, at the very end, a high surrogate
  // with nothing after it. Each becomes one U+FFFD and the 'b' between them survives.
  CMemoryArchiveFile file(Int32(3) + Bytes({0x00, 0xDC, 'b', 0, 0x3D, 0xD8}));
  CArchive ar(&file, CArchive::load);
  std::wstring wstr;
  ar >> wstr;
  EXPECT_EQ((std::wstring{static_cast<wchar_t>(0xFFFD), L'b', static_cast<wchar_t>(0xFFFD)}), wstr);
}

// An archive failure and an invalid date are separate results: a record of full length with bad
// contents leaves the archive usable, and only the cut one makes it fail.
TEST(Archive, DamagedDateRecordIsNeverValid)
{
  struct Case
  {
    const char* name;
    std::string bytes;
    bool failed;
  };
  // The first two bytes are the year, 0x07E0 = 2016, and the next two the month. The odd state
  // case holds a plausible date, so it is the state 7 alone that makes it invalid.
  const Case cases[] = {
      {"month 13", Int32(1) + Bytes({0xE0, 0x07, 13, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       false},
      {"zero record", Int32(1) + std::string(16, '\0'), false},
      {"cut record", Int32(1) + Bytes({0xE0, 0x07, 1, 0}), true},
      {"odd state", Int32(7) + Bytes({0xE0, 0x07, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CMemoryArchiveFile file(c.bytes);
    CArchive ar(&file, CArchive::load);
    // Starts out valid, so the check below shows that loading took the old date away.
    CDateTime date(2020, 1, 1, 0, 0, 0);
    ar >> date;
    EXPECT_FALSE(date.IsValid());
    EXPECT_EQ(c.failed, ar.HasFailed());
  }
}

TEST(BitstreamStats, RateIsMeasuredOverAtLeastTwoSeconds)
{
  BitstreamStats stats;
  EXPECT_EQ(0.0, stats.CurrentRate());
  EXPECT_EQ(0.0, stats.PeakRate());
  // Before the first measurement the lowest rate is -1, which keeps it apart from a measured rate
  // of 0.
  EXPECT_EQ(-1.0, stats.LowestRate());

  stats.Begin();
  stats.AddBytes(10240); // 81920 bits: reaches the sample threshold at once
  EXPECT_EQ(0.0, stats.CurrentRate());
  EXPECT_EQ(-1.0, stats.LowestRate());

  // The offset is in nanoseconds and counts from the real clock, not from the previous offset, so
  // 12000000000 further down means eight seconds after this point.
  test::SetBitstreamCounterOffset(4000000000LL); // four seconds later
  stats.UpdateRate();
  // 10240 bytes are 81920 bits, over four seconds 20480 bits per second. The 5 percent margin
  // allows for the real time that passes while the test runs.
  EXPECT_NEAR(81920.0 / 4.0, stats.CurrentRate(), 81920.0 / 4.0 * 0.05);
  EXPECT_EQ(stats.CurrentRate(), stats.PeakRate());
  EXPECT_EQ(stats.CurrentRate(), stats.LowestRate());
  const double first = stats.CurrentRate();

  stats.AddBytes(1000); // below the threshold: nothing measured yet
  EXPECT_EQ(first, stats.CurrentRate());
  test::SetBitstreamCounterOffset(12000000000LL); // eight seconds more
  stats.UpdateRate();
  // 1000 bytes are 8000 bits, over eight seconds 1000 bits per second. That is below the first
  // rate, so the lowest moves and the peak stays.
  EXPECT_NEAR(8000.0 / 8.0, stats.CurrentRate(), 8000.0 / 8.0 * 0.05);
  EXPECT_EQ(first, stats.PeakRate());
  EXPECT_EQ(stats.CurrentRate(), stats.LowestRate());
  // The offset is shared by the whole process, so it is put back for tests that run later.
  test::SetBitstreamCounterOffset(0);
}
