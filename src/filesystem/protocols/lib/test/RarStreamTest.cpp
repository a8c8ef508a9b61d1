// Members read through the 256 KiB memory sink by a reader thread, with
// seeks inside stored members.

#include "filesystem/protocols/lib/test/RarBuilder.h"
#include "filesystem/protocols/lib/test/RarFixtures.h"
#include "testsupport/RarStreamReader.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using testsupport::CRarStreamReader;
using testsupport::CTempFolder;

namespace
{

constexpr int64_t MiB = 1 << 20;
// Window positions and hand-over counts below are worked out from the reader's own buffer size, so
// they follow it if it changes.
constexpr int64_t WINDOW = CRarStreamReader::BUFFER;

// Gives each test a temporary folder for the archives it builds, and a helper that gathers many
// small reads into one string. The file system wiring is done once for the whole suite, before any
// archive is opened.
class RarStreamTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  // Returns fewer bytes than asked when the reader reports the end or an error, so callers compare
  // the length or the content to notice it. It never asks for more than is left, which keeps the
  // reader's position exact for the next step.
  static std::string ReadUpTo(CRarStreamReader& reader, size_t size)
  {
    std::string bytes;
    // 50,000 does not divide the buffer size, so reads also meet the buffer's end partway through
    // a chunk.
    char chunk[50000];
    while (bytes.size() < size)
    {
      const ssize_t got = reader.Read(chunk, std::min(sizeof(chunk), size - bytes.size()));
      if (got <= 0)
        break;
      bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
  }

  CTempFolder m_tree{"pemtar-rarstream"};
};

} // namespace

TEST_F(RarStreamTest, ReadsAndSeeksAStoredMember)
{
  const std::string content = rartest::Noise(10 * MiB);
  const std::string archive = m_tree.Write(
      "big.rar", rartest::Archive({{"small.txt", "before"}, {"movie.mkv", content}}));

  CRarStreamReader whole;
  ASSERT_TRUE(whole.Open(archive, "movie.mkv"));
  // Asking for one byte more than the member holds makes the loop run until the reader reports the
  // end, and a surplus byte would fail the comparison. The plain bool keeps 10 MiB of noise out of
  // a failure message.
  EXPECT_TRUE(ReadUpTo(whole, content.size() + 1) == content);
  EXPECT_EQ(whole.handOvers, 10 * MiB / WINDOW) << "one hand-over per 256 KiB";

  struct Case
  {
    int64_t target;
    int64_t windowStart;
    int64_t seekTarget;
  };
  // The window is centred on the target but kept inside the member, so its start is clamped to 0
  // and to the size less one window. The seek target counts back from the window's end: start +
  // WINDOW - target. For target 1000 the start is 0 and the value WINDOW - 1000; 100 bytes before
  // the end it is 100.
  const Case cases[] = {
      {1 * MiB, 1 * MiB - WINDOW / 2, WINDOW / 2},
      {10 * MiB - 100, 10 * MiB - WINDOW, 100},
      {1000, 0, WINDOW - 1000},
      {0, 0, WINDOW},
      // Backwards after the others.
      {5 * MiB + 3, 5 * MiB + 3 - WINDOW / 2, WINDOW / 2},
  };
  CRarStreamReader reader;
  ASSERT_TRUE(reader.Open(archive, "movie.mkv"));
  // The odd 17 bytes leave the reader inside a window when the first seek comes.
  EXPECT_EQ(ReadUpTo(reader, 3 * WINDOW + 17).size(), static_cast<size_t>(3 * WINDOW + 17));
  for (const Case& c : cases)
  {
    ASSERT_TRUE(reader.Seek(c.target)) << c.target;
    EXPECT_EQ(reader.lastWindowStart, c.windowStart) << c.target;
    EXPECT_EQ(reader.lastSeekTarget, c.seekTarget) << c.target;
    // 400,000 bytes are more than one window, so reading must go on correctly past the window the
    // seek landed in. Near the end the length shrinks to what is left, 100 bytes in the second
    // case.
    const size_t length = std::min<size_t>(400000, content.size() - c.target);
    EXPECT_TRUE(ReadUpTo(reader, length) == content.substr(c.target, length)) << c.target;
  }
}

TEST_F(RarStreamTest, SeeksInShortMembersAndAcrossVolumes)
{
  const std::string archive = m_tree.Write("short.rar",
                                           rartest::Archive({{"a.txt", "0123456789"}}));
  CRarStreamReader reader;
  ASSERT_TRUE(reader.Open(archive, "a.txt"));
  EXPECT_EQ(ReadUpTo(reader, 4), "0123");
  ASSERT_TRUE(reader.Seek(7));
  // Ten bytes are asked for and three are left, so this read reaches the end of the member. The
  // seek to 2 then has to work from there.
  EXPECT_EQ(ReadUpTo(reader, 10), "789");
  ASSERT_TRUE(reader.Seek(2));
  EXPECT_EQ(ReadUpTo(reader, 3), "234");

  // This skips the rest of the test when the fixtures are absent; the checks on the built archive
  // have already run by then.
  RAR_FIXTURES_OR_SKIP(dir);
  // 20,111 bytes in parts of 6,893, 6,893 and 6,325.
  const std::string set = dir + "/rar_multivolume_single_file.part1.rar";
  CRarStreamReader first;
  ASSERT_TRUE(first.Open(set, "LibarchiveAddingTest.html"));
  const std::string content = ReadUpTo(first, 30000);
  ASSERT_EQ(content.size(), 20111u);
  CRarStreamReader seeking;
  ASSERT_TRUE(seeking.Open(set, "LibarchiveAddingTest.html"));
  EXPECT_EQ(ReadUpTo(seeking, 100), content.substr(0, 100));
  // The parts begin at 0, 6,893 and 13,786. The targets go into the third part, back to the
  // second, to the exact first byte of the third, and to the last byte, where both sides of the
  // comparison hold one byte.
  for (const int64_t target : {15000, 7000, 13786, 20110})
  {
    ASSERT_TRUE(seeking.Seek(target)) << target;
    EXPECT_EQ(ReadUpTo(seeking, 500), content.substr(target, 500)) << target;
  }
}

// Seeks back into the first volume after the writer read ahead past it.
// bsdtar does not follow the volumes: the oracle is the whole member read in
// order, which its header's CRC checks.
TEST_F(RarStreamTest, SeeksBackIntoTheFirstVolumeLand)
{
  RAR_FIXTURES_OR_SKIP(dir);
  const std::string set = dir + "/rar_multivolume_uncompressed_files.part01.rar";
  const std::string member = "testdir/LibarchiveAddingTest2.html";
  CRarStreamReader whole;
  ASSERT_TRUE(whole.Open(set, member));
  const std::string content = ReadUpTo(whole, 30000);
  ASSERT_EQ(content.size(), 20111u);

  struct
  {
    int64_t readAt; // -1: no read before the seek
    size_t readSize;
    int64_t target;
  } const cases[] = {{-1, 0, 3823}, {14586, 1820, 9636}, {-1, 0, 0}, {19000, 100, 10}};
  // A new reader for each case keeps the writer's progress in one from helping or hiding a fault
  // in the next.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.target);
    CRarStreamReader reader;
    ASSERT_TRUE(reader.Open(set, member));
    if (c.readAt >= 0)
    {
      ASSERT_TRUE(reader.Seek(c.readAt));
      EXPECT_EQ(ReadUpTo(reader, c.readSize), content.substr(c.readAt, c.readSize));
    }
    else
    {
      // The writer fills its buffer, reading on past the first volume.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(reader.Seek(c.target));
    EXPECT_TRUE(ReadUpTo(reader, 2000) == content.substr(c.target, 2000));
  }

  // Many readers at once, each with a writer of its own, load the machine.
  std::vector<std::thread> threads;
  // Each thread only counts its success, so a failed open, seek or comparison shows as a total
  // below 32.
  std::atomic<int> landed{0};
  for (int i = 0; i < 32; ++i)
    threads.emplace_back([&, i] {
      CRarStreamReader reader;
      if (!reader.Open(set, member))
        return;
      // The offsets repeat every eight threads: first reads start from 14,586 down to 13,886, and
      // the seeks back land from 3,823 up to 8,723. All the ranges lie inside the 20,111 bytes.
      // The thread number is captured by value because the loop goes on changing it.
      const int64_t first = 14586 - 100 * (i % 8);
      if (!reader.Seek(first) || ReadUpTo(reader, 1820) != content.substr(first, 1820))
        return;
      const int64_t target = 3823 + 700 * (i % 8);
      if (reader.Seek(target) && ReadUpTo(reader, 1000) == content.substr(target, 1000))
        ++landed;
    });
  // The threads use the locals of this test by reference, so all must be joined before the count
  // is read and the test returns.
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(landed.load(), 32);
}

TEST_F(RarStreamTest, QuitEndsTheWriter)
{
  // 4 MiB is many times the buffer, so after a read of 1,000 bytes most of the member is still to
  // be written.
  const std::string archive = m_tree.Write(
      "quit.rar", rartest::Archive({{"movie.mkv", rartest::Noise(4 * MiB)}}));
  CRarStreamReader reader;
  ASSERT_TRUE(reader.Open(archive, "movie.mkv"));
  EXPECT_EQ(ReadUpTo(reader, 1000).size(), 1000u);
  // The writer now waits for the buffer to be emptied.
  const auto start = std::chrono::steady_clock::now();
  // Closing has to wake the waiting writer, since nobody will empty the buffer any more.
  reader.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
