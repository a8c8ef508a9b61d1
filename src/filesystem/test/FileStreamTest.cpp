/*
 * Tests the stream buffer over a scripted fake file, and then the stream class over real files.
 * The fake counts its reads and seeks, so the tests can tell a seek answered from the buffer's
 * block from one passed on to the file. A buffer has to be attached to an open-ended file object
 * that outlives it, and its block is filled by the first read, not by Attach.
 */
#include "filesystem/FileStream.h"
#include "filesystem/FileStreamBuffer.h"
#include "testsupport/VfsWiring.h"

#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/test/FakeFile.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::CLogCapture;
using vfstest::CFakeFile;
using vfstest::ScopedFakeFile;
using XFILE::CFileStreamBuffer;

namespace
{

// Each character is the last digit of its position, so a single character shows where a read
// landed: position 199997 holds '7'.
std::string Digits(size_t size)
{
  std::string data(size, '0');
  for (size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>('0' + i % 10);
  return data;
}

} // namespace

TEST(FileStreamBuffer, FrontSizeIsAWholeNumberOfChunksOfAtLeast64KiB)
{
  struct Case
  {
    int chunk;
    size_t front;
  };
  // The smallest multiple of the chunk that reaches 65536: one chunk of 40000 is too small, two
  // make 80000, and 100000 is enough alone. Chunk 0 falls back to 65536.
  const Case cases[] = {{40000, 80000}, {100000, 100000}, {0, 65536}};
  for (const Case& c : cases)
  {
    ScopedFakeFile fake;
    fake->data = "x";
    fake->chunkSize = c.chunk;
    CFakeFile file;
    CFileStreamBuffer buffer(0);
    buffer.Attach(&file);
    EXPECT_EQ(buffer.sgetc(), 'x');
    ASSERT_EQ(fake->readSizes.size(), 1u);
    EXPECT_EQ(fake->readSizes[0], c.front) << c.chunk;
  }
}

TEST(FileStreamBuffer, SeeksStayInTheBlockWhenTheyCan)
{
  ScopedFakeFile fake;
  fake->data = Digits(200000);
  CFakeFile file;
  CFileStreamBuffer buffer(0);
  buffer.Attach(&file);

  char got[10];
  ASSERT_EQ(buffer.sgetn(got, 10), 10);
  EXPECT_EQ(fake->reads, 1);

  EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur), 10);
  EXPECT_EQ(fake->seeks, 0) << "a seek by 0 does not reach the file";

  // The first block covers positions 0 to 65535, so 1010 and 5 are only moves of the read pointer.
  EXPECT_EQ(buffer.pubseekoff(1000, std::ios_base::cur), 1010);
  EXPECT_EQ(buffer.pubseekpos(5), 5);
  EXPECT_EQ(buffer.sgetc(), '5');
  EXPECT_EQ(fake->seeks, 0);
  EXPECT_EQ(fake->reads, 1);

  // Beyond the block, or before its beginning: the file seeks, the next read refills.
  EXPECT_EQ(buffer.pubseekpos(150000), 150000);
  EXPECT_EQ(fake->seeks, 1);
  EXPECT_EQ(buffer.sgetc(), '0');
  EXPECT_EQ(fake->reads, 2);
  // The refill began at 150000 and no back area was asked for, so even 10 bytes back are out of
  // the block.
  EXPECT_EQ(buffer.pubseekoff(-10, std::ios_base::cur), 149990);
  EXPECT_EQ(fake->seeks, 2);
  EXPECT_EQ(buffer.pubseekoff(-3, std::ios_base::end), 199997);
  EXPECT_EQ(buffer.sgetc(), '7');
  EXPECT_EQ(buffer.pubseekoff(-1, std::ios_base::beg), -1);
}

TEST(FileStreamBuffer, BackSizeKeepsReadDataBeforeTheRefill)
{
  ScopedFakeFile fake;
  fake->data = Digits(70000);
  CFakeFile file;
  CFileStreamBuffer buffer(16);
  buffer.Attach(&file);
  std::string all(65536, '\0');
  ASSERT_EQ(buffer.sgetn(all.data(), 65536), 65536);
  EXPECT_EQ(buffer.sgetc(), '6') << "the refill";
  EXPECT_EQ(fake->reads, 2);
  // 65536 - 16 = 65520 is the oldest byte a back area of 16 keeps, so this is the farthest step
  // back that needs no seek.
  EXPECT_EQ(buffer.pubseekoff(-16, std::ios_base::cur), 65520);
  EXPECT_EQ(fake->seeks, 0) << "the kept bytes are still there";
  EXPECT_EQ(buffer.sgetc(), '0');
}

TEST(FileStreamBuffer, AReadErrorEndsTheStreamWithAWarning)
{
  ScopedFakeFile fake;
  fake->data = "abc";
  // Counted from 0 and good for one read only: the first fails, the second delivers.
  fake->failReadAt = 0;
  CLogCapture log;
  CFakeFile file;
  CFileStreamBuffer buffer(0);
  buffer.Attach(&file);
  EXPECT_EQ(buffer.sgetc(), std::streambuf::traits_type::eof());
  EXPECT_TRUE(log.Has("XFILE::CFileStreamBuffer::underflow: Error reading file - assuming eof"));
  EXPECT_EQ(buffer.sgetc(), 'a') << "the next refill tries again";
}

TEST(FileStream, ParsesAnyUrlAndFailsCleanly)
{
  testsupport::WireVfs();
  testsupport::CTempFolder tree;
  const std::string path = tree.Write("numbers.txt", "12 34\nword\n");

  XFILE::CFileStream stream;
  ASSERT_TRUE(stream.Open(CURL(path)));
  int a = 0;
  int b = 0;
  std::string word;
  stream >> a >> b >> word;
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(word, "word");
  // Offset 3 is the '3' of "12 34", so the number is parsed again from its first digit.
  stream.seekg(3);
  stream >> b;
  EXPECT_EQ(b, 34);

  XFILE::CFileStream bad;
  EXPECT_FALSE(bad.Open(CURL("nosuch://host/file")));
  EXPECT_TRUE(bad.fail());
  EXPECT_FALSE(bad.Open(CURL(tree.Path("missing.txt"))));
  EXPECT_TRUE(bad.fail());
  ASSERT_TRUE(bad.Open(CURL(path)));
  EXPECT_TRUE(bad.good()) << "a later open starts afresh";
}
