/*
 * Checks how Archive recognizes and walks RAR files, mostly on bytes put together by the rartest
 * builders. A test writes such a string to a temporary folder, opens and identifies it through the
 * fixture, then steps with ReadBlock and SkipToNextBlock while comparing header fields. Refusals
 * are judged by the return value together with the code in the shared ErrorState, which is why
 * that state is reset before a test and between cases. Only the compressed sub-block test needs a
 * fixture file from disk, and it is skipped when the fixtures are not found.
 */
#include "filesystem/protocols/lib/Archive.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/test/RarBuilder.h"
#include "filesystem/protocols/lib/test/RarFixtures.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RarPort;
using rartest::Stored;
using testsupport::CTempFolder;

namespace
{

class RarArchiveTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }
  void SetUp() override { ErrorState::Current().Reset(); }

  // Opens the bytes as an archive and identifies it.
  bool Open(Archive& archive, const std::string& bytes, const std::string& name = "a.rar")
  {
    // The bytes go through a real file. Tests that reuse the default name are finished with one
    // archive before they write the next.
    return archive.OpenExisting(m_tree.Write(name, bytes)) && archive.Identify(true);
  }

  CTempFolder m_tree{"pemtar-rararc"};
};

// A program stub of the size with 'R's that start no marker.
std::string Stub(size_t size)
{
  // The fixed seed gives the same stub on every run. An 'R' at 0, 1000, 2000 and so on offers
  // false starts to a search for the marker: a stub of 5000 bytes has five.
  std::string stub = rartest::Noise(size, 7);
  for (size_t i = 0; i < size; i += 1000)
    stub[i] = 'R';
  return stub;
}

} // namespace

TEST_F(RarArchiveTest, FindsAnArchiveAfterAProgramStub)
{
  const std::string archive = rartest::Archive({{"test.txt", "hello"}});
  Archive found;
  ASSERT_TRUE(Open(found, Stub(100 * 1024) + archive, "sfx.exe"));
  // The stub's 102400 bytes are exactly the offset at which the marker begins. The first ReadBlock
  // then returns the file block, so Identify has already consumed the main block.
  EXPECT_EQ(found.sfxSize, 100 * 1024);
  ASSERT_GT(found.ReadBlock(), 0);
  EXPECT_EQ(found.GetHeaderType(), FILE_HEAD);
  EXPECT_EQ(found.fileHead.fileName, "test.txt");

  Archive tooFar;
  EXPECT_FALSE(Open(tooFar, Stub(600 * 1024) + archive, "far.exe"))
      << "only the first 512 KiB are searched";
  Archive nothing;
  EXPECT_FALSE(Open(nothing, Stub(4000), "plain.exe"));
  // Four bytes are fewer than the seven of the old marker, so even a correct beginning must be
  // refused.
  Archive tiny;
  EXPECT_FALSE(Open(tiny, "Rar!", "tiny.rar"));
}

TEST_F(RarArchiveTest, RefusesTheFiveFormat)
{
  testsupport::CLogCapture log;
  // The length is given because the bytes contain zeros, at which a plain literal would end. The
  // seventh byte is 01 where the old marker has 00.
  const std::string rar5("Rar!\x1A\x07\x01\x00\x33\x92\xB5\xE5\x0A\x01\x05\x06\x00\x05\x01\x01\x80"
                         "\x80\x00",
                         23);
  Archive plain;
  EXPECT_FALSE(Open(plain, rar5, "five.rar"));
  // The flag stays readable after the refusal, so a caller can tell this format from a file that
  // is no archive.
  EXPECT_TRUE(plain.rar5);
  Archive afterStub;
  EXPECT_FALSE(Open(afterStub, Stub(5000) + rar5, "five.exe"));
  EXPECT_TRUE(afterStub.rar5);
  EXPECT_TRUE(log.Has("RAR 5 is not supported"));
}

TEST_F(RarArchiveTest, ReadsFileBlockFields)
{
  // With sizeOfData off both sizes come from the fields, so packSize must be set to the real 3
  // bytes; otherwise the next block would not be found.
  Stored unknown{"unknown.bin", "abc"};
  unknown.sizeOfData = false;
  unknown.packSize = 3;
  unknown.unpSize = 0xFFFFFFFF;
  // Only 1023 characters of this name are kept. The following block is still found because the
  // step uses the header's size and not the length of the shortened name.
  Stored longName{std::string(2000, 'n'), "x"};
  Stored separators{"a\\b/c.txt", "y"};
  Stored large{"large.bin", "z"};
  // This flag makes the builder write the high halves. With 2 above and 5 below, the size is 2 *
  // 4294967296 + 5 = 8589934597.
  large.flags = 0x0100;
  large.sizeOfData = false;
  large.packSize = 1;
  large.unpSize = 5;
  large.highUnp = 2;

  Archive archive;
  ASSERT_TRUE(Open(archive, rartest::Archive({unknown, longName, separators, large})));
  ASSERT_GT(archive.ReadBlock(), 0);
  EXPECT_EQ(archive.fileHead.fullUnpSize, 0x7FFFFFFF00000000LL) << "unknown size";
  archive.SkipToNextBlock();
  ASSERT_GT(archive.ReadBlock(), 0);
  EXPECT_EQ(archive.fileHead.fileName.size(), 1023u);
  archive.SkipToNextBlock();
  ASSERT_GT(archive.ReadBlock(), 0) << "the next block follows the header size";
  EXPECT_EQ(archive.fileHead.fileName, "a/b/c.txt");
  archive.SkipToNextBlock();
  ASSERT_GT(archive.ReadBlock(), 0);
  EXPECT_EQ(archive.fileHead.fullUnpSize, (2LL << 32) | 5);
  archive.SkipToNextBlock();
  ASSERT_GT(archive.ReadBlock(), 0);
  EXPECT_EQ(archive.GetHeaderType(), ENDARC_HEAD);
  // Reading on after the end block gives 0 with the code still RAR_SUCCESS; the broken blocks
  // below also give 0 but must set an error.
  EXPECT_EQ(archive.ReadBlock(), 0);
  EXPECT_EQ(ErrorState::Current().Code(), RAR_SUCCESS);
}

TEST_F(RarArchiveTest, RefusesBrokenBlocks)
{
  struct Case
  {
    const char* label;
    std::string block;
  };
  Stored huge{"huge", "h"};
  huge.flags = 0x0100;
  huge.sizeOfData = false;
  huge.packSize = 1;
  // The packed size becomes 0xFFFFFFFF00000001, too large for a signed 64-bit file position.
  huge.highPack = 0xFFFFFFFF;
  std::string tinyHeader = rartest::Block(0x74, 0x8000, "");
  // Bytes 5 and 6 hold the header size, low byte first, so the 7 written by Block becomes 3.
  tinyHeader[5] = 3;
  tinyHeader[6] = 0;
  const Case cases[] = {
      {"offsets beyond 64 bits", rartest::FileBlock(huge)},
      {"header size below 7", tinyHeader},
      {"header beyond the end", rartest::Block(0x74, 0x8000, std::string(40, 'x')).substr(0, 20)},
  };
  for (const Case& c : cases)
  {
    // Without this reset the error of one case would let the next one pass unnoticed.
    ErrorState::Current().Reset();
    Archive archive;
    // Marker and main block are whole, so opening must succeed and the failure has to come from
    // ReadBlock.
    ASSERT_TRUE(Open(archive, rartest::Marker() + rartest::MainBlock() + c.block)) << c.label;
    EXPECT_EQ(archive.ReadBlock(), 0) << c.label;
    EXPECT_NE(ErrorState::Current().Code(), RAR_SUCCESS) << c.label;
  }

  Stored bad{"bad.txt", "data"};
  bad.breakChecksum = true;
  Archive archive;
  ASSERT_TRUE(Open(archive, rartest::Archive({bad})));
  EXPECT_GT(archive.ReadBlock(), 0) << "a file block with a bad checksum is still returned";
  EXPECT_TRUE(archive.brokenFileHeader);
  EXPECT_EQ(ErrorState::Current().Code(), RAR_CRC_ERROR);
}

TEST_F(RarArchiveTest, ScansAheadForCommentsAndVolumes)
{
  Stored comment{"CMT", ""};
  Stored badComment = comment;
  badComment.breakChecksum = true;
  const std::string withComment = rartest::Marker() + rartest::MainBlock() +
                                  rartest::FileBlock(comment, 0x7A) +
                                  rartest::FileBlock({"a.txt", "a"}) + rartest::EndBlock();
  Archive commented;
  ASSERT_TRUE(Open(commented, withComment));
  // Known right after Identify, before the test has read any block itself.
  EXPECT_TRUE(commented.mainComment);
  ASSERT_GT(commented.ReadBlock(), 0) << "the scan leaves the position where it was";
  EXPECT_EQ(commented.GetHeaderType(), NEWSUB_HEAD);

  // "- ???" goes onto the name of a sub-block with a bad checksum.
  Archive broken;
  ASSERT_TRUE(Open(broken, rartest::Marker() + rartest::MainBlock() +
                               rartest::FileBlock(badComment, 0x7A) + rartest::EndBlock()));
  EXPECT_FALSE(broken.mainComment);

  Stored continued{"movie.avi", "tail"};
  continued.flags = 0x0001;
  Archive later;
  ASSERT_TRUE(Open(later, rartest::Archive({continued}, 0x0001 | 0x0010)));
  EXPECT_TRUE(later.volume);
  EXPECT_TRUE(later.notFirstVolume);
  Archive first;
  // Differs from the archive above in the added 0x0100 main flag and in a member without the
  // 0x0001 flag.
  ASSERT_TRUE(Open(first, rartest::Archive({{"movie.avi", "head"}}, 0x0001 | 0x0010 | 0x0100)));
  EXPECT_FALSE(first.notFirstVolume);
}

TEST_F(RarArchiveTest, UnpacksCompressedSubBlockData)
{
  const std::string dir = rartest::FixtureDir();
  if (dir.empty())
    GTEST_SKIP() << "RAR fixtures not found: set PEMTAR_FIXTURES";
  Archive archive;
  ASSERT_TRUE(archive.OpenExisting(dir + "/read_format_rar_subblock.rar"));
  ASSERT_TRUE(archive.Identify(true));
  EXPECT_TRUE(archive.mainComment);
  ASSERT_GT(archive.FindBlock(NEWSUB_HEAD), 0);
  ASSERT_TRUE(archive.subHead.CmpName("CMT"));
  std::vector<uint8_t> comment;
  ASSERT_TRUE(archive.ReadSubBlockData(&comment));
  EXPECT_EQ(comment.size(), static_cast<size_t>(archive.subHead.fullUnpSize));
  // The checksum runs from all ones and is inverted at the end, the same way the builder computes
  // it for stored data.
  EXPECT_EQ(~RarCrc32(0xFFFFFFFF, comment.data(), comment.size()), archive.subHead.fileCrc);
}
