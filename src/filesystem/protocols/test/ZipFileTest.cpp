/*
 * Reads zip members through CZipFile and CFile and compares the bytes with those of the unzip, dd
 * and gzip tools. Reading in order inflates on the fly, while seeking back in a large member may
 * go through a temporary copy shared between readers, whose creation and removal is counted in the
 * temp folder. The singleton CZipManager keeps what it knows of an archive between calls, so tests
 * that change an archive have to take care that it is looked at afresh. Further tests cover
 * refused and damaged archives, unpacking from memory and full extraction.
 */
#include "filesystem/protocols/ZipFile.h"

#include "filesystem/File.h"
#include "filesystem/protocols/ZipManager.h"
#include "filesystem/protocols/test/ZipFixture.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::ReadFile;
using ziptest::ZipUrl;

namespace
{

// Tests put members exactly at this size, one byte above it and 100 bytes above it.
constexpr size_t FourMiB = 4194304;

class ZipFileTest : public ziptest::CZipTest
{
protected:
  // Everything CFile reads from path, in reads of piece bytes.
  static std::string ReadAll(const std::string& path, size_t piece = 65536)
  {
    XFILE::CFile file;
    // Failures come back as marker texts, which no expected content equals. A comparison then
    // fails visibly, and the test of damaged members can expect "<read error>" directly.
    if (!file.Open(path))
      return "<not opened>";
    std::string content;
    std::vector<char> buffer(piece);
    while (true)
    {
      const ssize_t read = file.Read(buffer.data(), buffer.size());
      // A negative result is an error and 0 the regular end. Treating both alike would let damaged
      // data pass as a short file.
      if (read < 0)
        return "<read error>";
      if (read == 0)
        break;
      content.append(buffer.data(), static_cast<size_t>(read));
    }
    return content;
  }

  // dd's bytes of the unpacked member at offset.
  std::string Dd(const std::string& unpacked, int64_t offset, size_t count)
  {
    std::string output;
    // The two iflag values make skip and count mean bytes; otherwise they would count blocks of
    // 65536. An offset at the end of the file gives empty output.
    EXPECT_EQ(testsupport::RunToolForOutput({"dd", "if=" + unpacked, "bs=65536",
                                             "iflag=skip_bytes,count_bytes",
                                             "skip=" + std::to_string(offset),
                                             "count=" + std::to_string(count), "status=none"},
                                            output),
              0);
    return output;
  }

  // Reads up to count bytes from the current position. One Read may deliver less than asked for,
  // so it repeats until the count is reached or nothing more comes. The result is cut to what
  // arrived, so near the end it is shorter; an error looks the same as the end here.
  static std::string ReadAt(XFILE::CZipFile& file, size_t count)
  {
    std::string bytes(count, '\0');
    size_t done = 0;
    while (done < count)
    {
      const ssize_t read = file.Read(bytes.data() + done, count - done);
      if (read <= 0)
        break;
      done += static_cast<size_t>(read);
    }
    bytes.resize(done);
    return bytes;
  }
};

} // namespace

TEST_F(ZipFileTest, MembersReadAsUnzipGivesThem)
{
  m_tree.Write("in/stored.txt", ziptest::TextOfSize(70000, 2));
  m_tree.Write("in/empty.txt", "");
  m_tree.Write("in/small.txt", "small member");
  m_tree.Write("in/deep/er/text.txt", ziptest::TextOfSize(300000, 3));
  m_tree.Write("in/exact.txt", ziptest::TextOfSize(FourMiB, 4));
  m_tree.Write("in/large.txt", ziptest::TextOfSize(FourMiB + 1, 5));
  const std::string archive = Zip("in", "all.zip", {"-r", ".", "-x", "stored.txt"});
  // Added in a second run with -0, so that the archive holds stored members as well as deflated
  // ones.
  Zip("in", "all.zip", {"-0", "stored.txt"});

  for (const std::string& name : StoredNames(archive))
  {
    // Names ending in '/' are folder records and have no content to read.
    if (name.back() == '/')
      continue;
    // Two piece sizes, so that the results cannot depend on reads lining up with an internal
    // buffer.
    for (const size_t piece : {size_t{65536}, size_t{1000}})
      EXPECT_EQ(ReadAll(ZipUrl(archive, name), piece), Unzipped(archive, name))
          << name << " in reads of " << piece;
  }

  // Read in order, nothing needed a temporary copy; "?cache=no" never makes one.
  EXPECT_EQ(TemporaryFileCount(), 0u);
  XFILE::CZipFile direct;
  ASSERT_TRUE(direct.Open(CURL(ZipUrl(archive, "large.txt") + "?cache=no")));
  ReadAt(direct, 1000);
  // Deflate data cannot be entered in the middle, so going back from 1000 to 10 without a copy
  // means inflating again from the start.
  EXPECT_EQ(direct.Seek(10), 10);
  EXPECT_EQ(ReadAt(direct, 10), Unzipped(archive, "large.txt").substr(10, 10));
  EXPECT_EQ(TemporaryFileCount(), 0u);

  XFILE::CZipFile file;
  ASSERT_TRUE(file.Open(CURL(ZipUrl(archive, "exact.txt"))));
  EXPECT_EQ(file.GetLength(), static_cast<int64_t>(FourMiB));
  EXPECT_FALSE(file.Open(CURL(ZipUrl(archive, "absent.txt"))));
}

TEST_F(ZipFileTest, TemporaryCopiesBelongToTheirArchiveAndVersion)
{
  // Both archives hold a member of the same name and size but with different text. A copy looked
  // up by name or size alone would return the wrong bytes.
  m_tree.Write("one/big.txt", ziptest::TextOfSize(FourMiB + 100, 6));
  m_tree.Write("two/big.txt", ziptest::TextOfSize(FourMiB + 100, 7));
  const std::string first = Zip("one", "first.zip", {"big.txt"});
  const std::string second = Zip("two", "second.zip", {"big.txt"});
  // What an older build left under the member's bare name is not used.
  m_tree.Write("temp/big.txt", "stale");
  // Counts the copies in the temp folder, leaving out the planted big.txt, and checks at the same
  // time that no unfinished ".tmp" file remains.
  const auto copies = [this] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_tree / "temp"))
    {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << "nothing of the writer is left";
      if (name != "big.txt")
        names.push_back(name);
    }
    return names.size();
  };
  // Reads a piece, seeks back to the start and reads again.
  const auto reread = [](XFILE::CZipFile& file, const std::string& url) {
    EXPECT_TRUE(file.Open(CURL(url)));
    const std::string piece = ReadAt(file, 1000);
    // Going back is what brings the copy into being: reading the same member in order leaves the
    // count at 0.
    EXPECT_EQ(file.Seek(0), 0);
    return piece == ReadAt(file, 1000) ? piece : "<differs>";
  };

  // Read in order, a member is inflated on the fly.
  EXPECT_TRUE(ReadAll(ZipUrl(first, "big.txt")) == Unzipped(first, "big.txt"));
  EXPECT_EQ(copies(), 0u);

  XFILE::CZipFile a;
  XFILE::CZipFile b;
  XFILE::CZipFile other;
  EXPECT_EQ(reread(a, ZipUrl(first, "big.txt")), Unzipped(first, "big.txt").substr(0, 1000));
  EXPECT_EQ(reread(b, ZipUrl(first, "big.txt")), Unzipped(first, "big.txt").substr(0, 1000));
  EXPECT_EQ(copies(), 1u) << "one copy for both readers";
  EXPECT_EQ(reread(other, ZipUrl(second, "big.txt")), Unzipped(second, "big.txt").substr(0, 1000));
  EXPECT_EQ(copies(), 2u) << "the same name in another archive";

  // The first archive edited in place: its next copy has the new bytes.
  const time_t time = ziptest::ModificationTime(first);
  m_tree.Write("one/big.txt", ziptest::TextOfSize(FourMiB + 100, 8));
  // Removed first, since zip would otherwise update the existing archive instead of making a new
  // one.
  std::filesystem::remove(first);
  Zip("one", "first.zip", {"big.txt"});
  // The rebuilt archive could get the same time as the old one when the test runs fast; ten
  // seconds more make the change certain to be seen.
  ziptest::SetModificationTime(first, time + 10);
  std::vector<ZipMemberInfo> members;
  ASSERT_TRUE(CZipManager::GetInstance().GetZipList(CURL(ZipUrl(first)), members));
  XFILE::CZipFile edited;
  EXPECT_EQ(reread(edited, ZipUrl(first, "big.txt")), Unzipped(first, "big.txt").substr(0, 1000));
  // Readers a and b still hold the copy of the old version, so the new one is a third file and
  // does not replace theirs.
  EXPECT_EQ(copies(), 3u);

  // Each copy goes with its last reader.
  a.Close();
  // Still three, because b goes on reading the copy that a has just given up.
  EXPECT_EQ(copies(), 3u);
  b.Close();
  other.Close();
  edited.Close();
  EXPECT_EQ(copies(), 0u);

  // And what a run left behind goes at the next start.
  m_tree.Write("temp/zip-0123-left.txt", "left");
  XFILE::CZipFile::RemoveTemporaryCopies();
  EXPECT_EQ(copies(), 0u);
  EXPECT_TRUE(std::filesystem::exists(m_tree / "temp" / "big.txt"));
}

TEST_F(ZipFileTest, SeeksMatchTheUnpackedFile)
{
  m_tree.Write("in/deflated.txt", ziptest::TextOfSize(1500000, 9));
  m_tree.Write("in/stored.txt", ziptest::TextOfSize(300000, 10));
  const std::string archive = Zip("in", "seek.zip", {"deflated.txt"});
  Zip("in", "seek.zip", {"-0", "stored.txt"});

  for (const char* name : {"deflated.txt", "stored.txt"})
  {
    // The unpacked bytes are written to disk so that dd can cut the expected pieces from them.
    const std::string unpacked = m_tree.Write(std::string("out/") + name, Unzipped(archive, name));
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(unpacked));
    XFILE::CZipFile file;
    ASSERT_TRUE(file.Open(CURL(ZipUrl(archive, name))));

    // Each row starts where the read after the previous one ended. After 200000 and 1000 bytes
    // read, +1000 gives 202000; after another 1000 bytes, -150000 gives 53000. Seeking exactly to
    // the end is allowed, while one byte beyond it, a negative position and the unknown origin 7
    // are refused.
    const struct
    {
      int64_t offset;
      int whence;
      int64_t position; // -1: refused
    } seeks[] = {
        {200000, SEEK_SET, 200000}, {1000, SEEK_CUR, 202000}, // after reading 1000 bytes
        {-150000, SEEK_CUR, 53000}, {0, SEEK_SET, 0},           {-5000, SEEK_END, size - 5000},
        {size, SEEK_SET, size},     {size + 1, SEEK_SET, -1},   {-1, SEEK_SET, -1},
        {1, SEEK_END, -1},          {123457, SEEK_SET, 123457}, {0, 7, -1},
    };
    int64_t position = 0;
    for (const auto& seek : seeks)
    {
      const int64_t result = file.Seek(seek.offset, seek.whence);
      EXPECT_EQ(result, seek.position) << name << " " << seek.offset << "/" << seek.whence;
      // A refused seek leaves the expected position as it was, so the read below must continue
      // from there.
      if (result >= 0)
        position = result;
      EXPECT_EQ(file.GetPosition(), position) << name << ": a refused seek moves nothing";
      const std::string bytes = ReadAt(file, 1000);
      EXPECT_EQ(bytes, Dd(unpacked, position, 1000)) << name << " at " << position;
      // Advances by what was really read, which is 0 at the end of the member.
      position += static_cast<int64_t>(bytes.size());
    }
    // Seeking to where the member stands returns at once, without a restart.
    EXPECT_EQ(file.Seek(position, SEEK_SET), position);
  }
}

TEST_F(ZipFileTest, EncryptedAndZip64MembersAreRefused)
{
  m_tree.Write("in/secret.txt", "hidden text");
  // -P encrypts the member with a password, and -fz in the next line forces the ZIP64 format even
  // for this tiny file.
  const std::string encrypted = Zip("in", "encrypted.zip", {"-P", "password", "secret.txt"});
  const std::string zip64 = Zip("in", "zip64.zip", {"-fz", "secret.txt"});

  testsupport::CLogCapture log;
  XFILE::CFile file;
  EXPECT_FALSE(file.Open(ZipUrl(encrypted, "secret.txt")));
  EXPECT_TRUE(log.Has("FileZip: encrypted file, not supported!"));
  // Here the manager refuses the archive as a whole, so the message names the archive. The
  // encrypted member above is refused by the file object when it is opened.
  EXPECT_FALSE(file.Open(ZipUrl(zip64, "secret.txt")));
  EXPECT_TRUE(log.Has("ZipManager: ZIP64 archive " + zip64 + " is not supported"));
}

TEST_F(ZipFileTest, StatusOfMembersAndOfTheRoot)
{
  const std::string member = m_tree.Write("in/dated.txt", "dated");
  struct tm local
  {};
  // 116 years after 1900 is 2016, and tm_mon left at 0 is January. Noon sharp also suits the zip
  // time format, which keeps only even seconds.
  local.tm_year = 116;
  local.tm_mday = 1;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const time_t noon = mktime(&local);
  // Set before zipping, because zip copies the file's time into the archive.
  ziptest::SetModificationTime(member, noon);
  const std::string archive = Zip("in", "dated.zip", {"dated.txt"});
  // Zip stores local time without a daylight saving mark, and the expected value reads it as
  // standard time. The first mktime may have set tm_isdst to 1 where January is summer, so it is
  // reset; there the two results differ.
  local.tm_isdst = 0;
  const time_t expected = mktime(&local);

  XFILE::CZipFile file;
  struct stat info
  {};
  ASSERT_EQ(file.Stat(CURL(ZipUrl(archive, "dated.txt")), &info), 0);
  EXPECT_EQ(info.st_size, 5);
  EXPECT_EQ(info.st_mtime, expected);
  // The archive gives one time per member, which fills all three fields.
  EXPECT_EQ(info.st_atime, expected);
  EXPECT_EQ(info.st_ctime, expected);

  info = {};
  ASSERT_EQ(file.Stat(CURL(ZipUrl(archive)), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(file.Stat(CURL(ZipUrl(archive, "absent.txt")), &info), -1);
  EXPECT_EQ(file.Stat(CURL(ZipUrl(m_tree.Path("absent.zip"))), &info), -1);
  EXPECT_TRUE(file.Exists(CURL(ZipUrl(archive, "dated.txt"))));
  // Member names are matched with regard to case.
  EXPECT_FALSE(file.Exists(CURL(ZipUrl(archive, "Dated.txt"))));

  // The open member: the archive's identity mixed with the member's CRC.
  struct stat archiveInfo
  {};
  ASSERT_EQ(stat(archive.c_str(), &archiveInfo), 0);
  ASSERT_TRUE(file.Open(CURL(ZipUrl(archive, "dated.txt"))));
  info = {};
  ASSERT_EQ(file.Stat(&info), 0);
  EXPECT_EQ(info.st_size, 5);
  EXPECT_EQ(info.st_mtime, expected);
  // For example, a device 5 and an inode 3 give 5 ^ 3 = 6, and shifted by 16 bits 393216.
  EXPECT_EQ(info.st_dev, (archiveInfo.st_dev ^ archiveInfo.st_ino) << 16);
  EXPECT_NE(info.st_ino, archiveInfo.st_ino);
  file.Close();
  // After Close this form has no member to describe, so it fails with ENOENT.
  EXPECT_EQ(file.Stat(&info), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(ZipFileTest, CorruptDataFailsTheRead)
{
  m_tree.Write("in/text.txt", ziptest::TextOfSize(200000, 11));
  const std::string archive = Zip("in", "corrupt.zip", {"text.txt"});
  std::string bytes = ReadFile(archive);
  std::vector<ZipMemberInfo> members;
  // The listing supplies dataOffset, the place where the member's compressed bytes begin.
  ASSERT_TRUE(CZipManager::GetInstance().GetZipList(CURL(ZipUrl(archive)), members));
  ASSERT_EQ(members.size(), 1u);
  // Block type 3 does not exist.
  bytes[static_cast<size_t>(members[0].dataOffset)] = '\x07';
  testsupport::WriteFile(archive, bytes);

  XFILE::CZipFile file;
  // Opening still succeeds, as the headers are intact; the damage shows only once data is
  // inflated.
  ASSERT_TRUE(file.Open(CURL(ZipUrl(archive, "text.txt"))));
  char buffer[4096];
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), -1) << "the failed file stays closed";
}

TEST_F(ZipFileTest, UnpacksArchivesHeldInMemory)
{
  m_tree.Write("in/first.xml", ziptest::TextOfSize(50000, 12));
  m_tree.Write("in/second.xml", "<second/>");
  m_tree.Write("in/stored.xml", "<stored/>");
  const std::string archive = Zip("in", "download.zip", {"first.xml", "second.xml"});
  Zip("in", "download.zip", {"-0", "stored.xml"});
  const std::string data = ReadFile(archive);
  // The members are joined in the order in which they lie in the archive, with nothing between
  // them.
  const std::string expected = Unzipped(archive, "first.xml") + Unzipped(archive, "second.xml") +
                               "<stored/>";

  // Existing text must be kept and appended to, while the returned number counts only the new
  // bytes.
  std::string out = "kept:";
  EXPECT_EQ(XFILE::CZipFile::UnpackLocalMembers(out, data), static_cast<int>(expected.size()));
  EXPECT_EQ(out, "kept:" + expected);

  // Sizes from the data are held to what the data holds.
  std::string claimsMore = data;
  // Bytes 22 to 25 of the first local header now claim 4294967295 bytes. The output must stay the
  // same, so the claim may not decide how much is produced.
  claimsMore[22] = claimsMore[23] = claimsMore[24] = claimsMore[25] = '\xFF'; // uncompressed
  out.clear();
  EXPECT_EQ(XFILE::CZipFile::UnpackLocalMembers(out, claimsMore),
            static_cast<int>(expected.size()));
  EXPECT_EQ(out, expected);

  // A local header has 30 fixed bytes: 18 to 21 hold the compressed size and byte 6 the low half
  // of the flags, where 0x08 announces sizes that follow the data. Each case cuts or alters the
  // beginning of the archive, so the first member is already refused.
  const struct
  {
    const char* what;
    std::string data;
    const char* logged;
  } refused[] = {
      {"compressed size beyond the data", data.substr(0, 30) + std::string(4, '\xFF'),
       "FileZip: member data beyond the end of the buffer, not unpacked!"},
      {"truncated", data.substr(0, 1000), "FileZip: member data beyond the end of the buffer"},
      {"data descriptor", data.substr(0, 6) + "\x08" + data.substr(7),
       "FileZip: extended local header, not supported!"},
      {"no header", "plain text, not zipped", ""},
  };
  for (const auto& c : refused)
  {
    testsupport::CLogCapture log;
    std::string result;
    // A refusal yields 0 and leaves the output empty, without partial content.
    EXPECT_EQ(XFILE::CZipFile::UnpackLocalMembers(result, c.data), 0) << c.what;
    EXPECT_TRUE(result.empty()) << c.what;
    EXPECT_TRUE(log.Has(c.logged)) << c.what;
  }

  // A gzip download as one stream.
  const std::string text = m_tree.Write("gz/index.xml", ziptest::TextOfSize(40000, 13));
  // -k keeps the original beside the .gz file, since it is needed for the comparison.
  ASSERT_EQ(testsupport::RunTool({"gzip", "-k", text}), 0);
  out.clear();
  // The last argument makes the data be taken as one gzip stream instead of a row of zip members.
  EXPECT_EQ(XFILE::CZipFile::UnpackLocalMembers(out, ReadFile(text + ".gz"), true), 40000);
  EXPECT_EQ(out, ReadFile(text));
}

TEST_F(ZipFileTest, InflatesGzipText)
{
  const std::string text = m_tree.Write("gz/addons.xml", ziptest::TextOfSize(100000, 14));
  ASSERT_EQ(testsupport::RunTool({"gzip", "-k", "-9", text}), 0);
  const std::string packed = ReadFile(text + ".gz");

  std::string out;
  EXPECT_TRUE(XFILE::CZipFile::InflateGzipText(packed, out));
  EXPECT_EQ(out, ReadFile(text));

  std::string garbage = packed;
  // The exclusive or flips four bits in each of two bytes, so both are certain to change while the
  // length stays the same.
  garbage[20] ^= 0x5A;
  garbage[21] ^= 0x5A;
  const struct
  {
    const char* what;
    std::string data;
  } bad[] = {
      {"not gzip", "<addons/>"},
      {"damaged", garbage},
      {"truncated", packed.substr(0, packed.size() / 2)},
  };
  // The truncated text begins as a valid stream, so inflating some of it is not enough for
  // success: the end of the stream has to be reached.
  for (const auto& c : bad)
  {
    testsupport::CLogCapture log;
    out.clear();
    EXPECT_FALSE(XFILE::CZipFile::InflateGzipText(c.data, out)) << c.what;
    EXPECT_TRUE(log.Has("FileZip: failed to decompress. zlib error")) << c.what;
  }
}

TEST_F(ZipFileTest, ExtractAllCopiesTheTreeAndKeepsNamesInside)
{
  m_tree.Write("in/top.txt", "top");
  m_tree.Write("in/sub/inner.txt", ziptest::TextOfSize(10000, 15));
  m_tree.Write("in/zz/x", "climb");
  m_tree.Write("in/qabs", "absolute");
  const std::string archive = Zip("in", "extract.zip", {"-r", "."});
  // Both patched names keep their length of four characters: "zz/x" becomes "../x" and "qabs"
  // becomes "/abs".
  ziptest::PatchName(archive, "zz/x", "../x");
  ziptest::PatchName(archive, "qabs", "/abs");

  testsupport::CLogCapture log;
  const std::string destination = m_tree.Folder() + "out/";
  // Refused members are logged and passed over; the extraction goes on and still reports success.
  EXPECT_TRUE(CZipManager::GetInstance().ExtractAllMembers(CURL(archive), destination));
  EXPECT_EQ(ReadFile(destination + "top.txt"), "top");
  EXPECT_EQ(ReadFile(destination + "sub/inner.txt"), ReadFile(m_tree.Path("in/sub/inner.txt")));
  // From "out/", the name "../x" would have landed here, in the parent folder.
  EXPECT_FALSE(std::filesystem::exists(m_tree / "x"));
  EXPECT_FALSE(std::filesystem::exists("/abs"));
  // The absolute name is not bent into a relative one inside the destination either.
  EXPECT_FALSE(std::filesystem::exists(destination + "abs"));
  EXPECT_TRUE(log.Has("refusing member ../x"));
  EXPECT_TRUE(log.Has("refusing member /abs"));
}

// A member whose bytes do not match its recorded CRC or size is not served
// as good, stored or deflated, read whole or through a copy.
TEST_F(ZipFileTest, DamagedMembersFailAtTheirEnd)
{
  const std::string text = ziptest::TextOfSize(100000, 12);
  m_tree.Write("in/text.txt", text);
  // Writes value at the given place with the lowest byte first, as zip stores numbers: 0x12345678
  // becomes 78 56 34 12.
  const auto patch = [](std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  // Offsets of the CRC and the uncompressed size in the local and the
  // central header.
  const auto patchBoth = [&](const std::string& archive, size_t local, size_t central,
                             uint32_t value) {
    std::string bytes = ReadFile(archive);
    // The first match of each signature is the right one, since the archive holds a single member.
    // Both headers receive the same value, so they agree with each other and only the data
    // contradicts them.
    patch(bytes, bytes.find("PK\x03\x04") + local, value);
    patch(bytes, bytes.find("PK\x01\x02") + central, value);
    testsupport::WriteFile(archive, bytes);
  };
  struct
  {
    const char* name;
    std::vector<std::string> args;
    bool crc; // else the size
  } const cases[] = {
      {"stored-crc.zip", {"-0", "text.txt"}, true},
      {"deflated-crc.zip", {"text.txt"}, true},
      {"deflated-size.zip", {"text.txt"}, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string archive = Zip("in", c.name, c.args);
    // Shows that the archive was good, so the later failure can only come from the patch. It also
    // makes the manager read the archive.
    EXPECT_TRUE(ReadAll(ZipUrl(archive, "text.txt")) == text) << "sound before the patch";
    if (c.crc)
      patchBoth(archive, 14, 16, 0x12345678);
    else
      patchBoth(archive, 22, 24, 1000);
    // The patch keeps the file's length and perhaps its time, so the manager might go on using the
    // old CRC and size. Dropping the archive makes it read the headers again.
    CZipManager::GetInstance().DropArchive(ZipUrl(archive));
    testsupport::CLogCapture log;
    // A checksum can be judged only after the last byte, so the read has to run to the end to meet
    // the error. The wrong size, 1000 instead of 100000, is reported with the same message.
    EXPECT_EQ(ReadAll(ZipUrl(archive, "text.txt"), 4096), "<read error>");
    EXPECT_TRUE(log.Has("is damaged (CRC error)")) << log.Text();

    // A seek away leaves nothing to check; the bytes still match the archive.
    XFILE::CZipFile file;
    ASSERT_TRUE(file.Open(CURL(ZipUrl(archive, "text.txt"))));
    ASSERT_EQ(file.Seek(500), 500);
    // Bytes 500 to 599 lie within the 1000 that the patched size allows, so this holds for the
    // size case too.
    EXPECT_EQ(ReadAt(file, 100), text.substr(500, 100));
  }
}
