/*
 * Exercises volume naming, disk file access, error codes and time conversion, one test for each.
 * The file system is wired once for the suite, before its first test. Files are written to a
 * temporary folder that belongs to the fixture object, and GoogleTest builds a new one for every
 * test.
 */
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/File.h"
#include "filesystem/protocols/lib/RarTime.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

using namespace RarPort;
using testsupport::CTempFolder;

namespace
{

class RarFileLayerTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }
  // The state outlives a test because it belongs to the thread, so a code left by one test would
  // otherwise show up in the next.
  void SetUp() override { ErrorState::Current().Reset(); }

  CTempFolder m_tree{"pemtar-rarfile"};
};

} // namespace

TEST_F(RarFileLayerTest, NamesTheNextVolume)
{
  struct Case
  {
    const char* name;
    bool oldNumbering;
    const char* next;
  };
  // Old numbering carries from the digits into the letter, so r99 gives s00. New numbering widens
  // when it overflows, part99 to part100, but keeps a leading zero's width, part09 to part10. The
  // dot in "dir.v2" must not pass for an extension, and an upper case extension stays upper case.
  const Case cases[] = {
      {"movie.rar", true, "movie.r00"},
      {"movie.r00", true, "movie.r01"},
      {"movie.r09", true, "movie.r10"},
      {"movie.r99", true, "movie.s00"},
      {"movie.exe", true, "movie.r00"},
      {"movie", true, "movie.r00"},
      {"dir.v2/movie.RAR", true, "dir.v2/movie.R00"},
      {"movie.part1.rar", false, "movie.part2.rar"},
      {"movie.part9.rar", false, "movie.part10.rar"},
      {"movie.part09.rar", false, "movie.part10.rar"},
      {"movie.part99.rar", false, "movie.part100.rar"},
      {"movie.part1.exe", false, "movie.part2.rar"},
      // A set renamed to the old scheme has no number to count on.
      {"movie.rar", false, "movie.r00"},
      {"movie.r00", false, "movie.r01"},
      {"cd1/movie.part1.rar", false, "cd1/movie.part2.rar"},
  };
  for (const Case& c : cases)
  {
    std::string name = c.name;
    AdvanceVolumeName(name, c.oldNumbering);
    EXPECT_EQ(name, c.next) << c.name;
  }
}

TEST_F(RarFileLayerTest, ReadsSeeksAndCreates)
{
  const std::string path = m_tree.Write("data.bin", "0123456789");
  File file;
  ASSERT_TRUE(file.OpenExisting(path));
  char buffer[16] = {};
  EXPECT_EQ(file.ReadBytes(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Past the end nothing moves and the length comes back.
  EXPECT_EQ(file.SeekTo(100), 10);
  EXPECT_EQ(file.Position(), 4);
  EXPECT_EQ(file.SeekTo(8), 8);
  // Ten bytes less the position 8 leaves 2, so a short count is a normal result.
  EXPECT_EQ(file.ReadBytes(buffer, 16), 2);
  EXPECT_EQ(file.ReadByte(), 0) << "nothing left";
  EXPECT_FALSE(file.ReadFailed()) << "the end is no read error";
  const int closes = file.CloseCount();
  file.CloseFile();
  EXPECT_EQ(file.CloseCount(), closes + 1);

  File created;
  const std::string deep = m_tree.Path("out/a/b/file.txt");
  ASSERT_TRUE(created.CreateNew(deep)) << "missing folders are created first";
  EXPECT_TRUE(created.WriteBytes("xyz", 3));
  created.CloseFile();
  EXPECT_EQ(testsupport::ReadFile(deep), "xyz");

  EXPECT_GT(FreeDiskSpace(deep), 0);
  EXPECT_EQ(FreeDiskSpace("/no/such/folder/file.txt"), 1457664) << "the fallback size";

  // A plain file stands where the folder is needed, so creation must fail and also leave its code
  // in this thread's state.
  File blocked;
  m_tree.Write("plainfile", "x");
  EXPECT_FALSE(blocked.CreateNew(m_tree.Path("plainfile/inside.txt")));
  EXPECT_EQ(ErrorState::Current().Code(), RAR_CREATE_ERROR);
}

TEST_F(RarFileLayerTest, ErrorRecordsBelongToTheirThread)
{
  ErrorState::Current().Record(RAR_CRC_ERROR);
  std::thread([] {
    EXPECT_EQ(ErrorState::Current().Code(), RAR_SUCCESS);
    ErrorState::Current().Record(RAR_CREATE_ERROR);
  }).join();
  EXPECT_EQ(ErrorState::Current().Code(), RAR_CRC_ERROR);

  // While the scope lives, Current() on that thread means this object. The join comes before the
  // reads below, so they need no lock.
  ErrorState bound;
  std::thread([&bound] {
    CScopedErrorState scoped(bound);
    ErrorState::Current().RecordIfNone(RAR_WARNING);
    ErrorState::Current().RecordIfNone(RAR_CRC_ERROR);
  }).join();
  EXPECT_EQ(bound.Code(), RAR_WARNING) << "a code is only set while none is";
  // The second record leaves the code alone but is still counted.
  EXPECT_EQ(bound.ErrorCount(), 2);
  bound.RaiseTo(RAR_FATAL_ERROR);
  bound.RaiseTo(RAR_WARNING);
  EXPECT_EQ(bound.Code(), RAR_FATAL_ERROR);
}

TEST_F(RarFileLayerTest, ReadsTimes)
{
  RarTimeValue time;
  time.SetFromText("20161028");
  EXPECT_EQ(time.year, 2016);
  EXPECT_EQ(time.month, 10);
  EXPECT_EQ(time.day, 28);
  EXPECT_EQ(time.hour, 0);
  // Counted from 0: 274 days precede October in a leap year, plus 27.
  EXPECT_EQ(time.yearDay, 301);
  // The same object is reused, so the month 10 and day 28 from before must be overwritten.
  time.SetFromText("2016");
  EXPECT_EQ(time.month, 1);
  EXPECT_EQ(time.day, 1);
  time.SetFromText("2016-02-29 13:45:10");
  EXPECT_EQ(time.hour, 13);
  EXPECT_EQ(time.minute, 45);
  EXPECT_EQ(time.second, 10);

  // 2011-06-26 12:34:56 as MS-DOS time.
  const uint32_t dos = (31u << 25) | (6u << 21) | (26u << 16) | (12u << 11) | (34u << 5) | 28u;
  // MS-DOS time counts seconds in twos, so 28 stands for 56; an odd second would not survive the
  // round trip.
  time.SetDos(dos);
  EXPECT_EQ(time.year, 2011);
  EXPECT_EQ(time.second, 56);
  EXPECT_EQ(time.GetDos(), dos);

  RarTimeValue older;
  older.SetFromText("2010");
  EXPECT_TRUE(older < time);
  EXPECT_TRUE(time >= older);
  RarTimeValue recent;
  recent.SetAgeText("2d5h");
  RarTimeValue now;
  now.SetUnix(::time(nullptr));
  // The age is 190800 seconds; the tolerance covers the time between the two clock readings.
  EXPECT_NEAR(static_cast<double>(now.GetUnix() - recent.GetUnix()), 2 * 86400 + 5 * 3600, 5);
}
