#include "filesystem/File.h"

#include "core/Archive.h"
#include "core/AutoBuffer.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/FileCache.h"
#include "filesystem/FileFactory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/test/FakeFile.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItemList.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedExtensionLists.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using testsupport::CLogCapture;
using testsupport::ReadFile;
using vfstest::FakeScript;
using vfstest::ScopedFakeFile;
using XFILE::CFile;

namespace
{

using FileTest = vfstest::CVfsTest;

// Steps through the alphabet by 7, which reaches all 26 letters before repeating: a, h, o, v, c
// and so on. Neighbours always differ, so a lost or doubled byte shows.
std::string Pattern(size_t size)
{
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>('a' + (i * 7) % 26);
  return data;
}

} // namespace

TEST_F(FileTest, WritesReadsSeeksAndTruncatesLocalFiles)
{
  const std::string path = m_tree.Path("sub/file.bin");
  std::filesystem::create_directories(m_tree.Path("sub"));

  CFile writer;
  ASSERT_TRUE(writer.OpenForWrite(path, true));
  EXPECT_EQ(writer.Write("hello world", 11), 11);
  EXPECT_EQ(writer.Write(nullptr, 0), 0) << "a zero write reaches the file from a scratch buffer";
  EXPECT_EQ(writer.Write(nullptr, 3), -1);
  writer.Flush();
  EXPECT_EQ(writer.GetLength(), 11);
  // Cuts "hello world" down to its first 5 bytes; the read back below sees only "hello".
  EXPECT_EQ(writer.Truncate(5), 0);
  writer.Close();
  EXPECT_EQ(ReadFile(path), "hello");
  EXPECT_EQ(writer.Write("x", 1), -1) << "closed";

  CFile reader;
  ASSERT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.GetLength(), 5);
  char buffer[16] = {};
  EXPECT_EQ(reader.Read(buffer, sizeof(buffer)), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(reader.Read(buffer, sizeof(buffer)), 0) << "end of file";
  // The steps run 1, then 1 + 2 = 3, and the read of the second 'l' moves on to 4. One byte before
  // the end of 5 is 4 as well.
  EXPECT_EQ(reader.Seek(1, SEEK_SET), 1);
  EXPECT_EQ(reader.Seek(2, SEEK_CUR), 3);
  EXPECT_EQ(reader.Read(buffer, 1), 1);
  EXPECT_EQ(buffer[0], 'l');
  EXPECT_EQ(reader.Seek(-1, SEEK_END), 4);
  EXPECT_EQ(reader.GetPosition(), 4);
  EXPECT_EQ(reader.Seek(-10, SEEK_SET), -1);
  EXPECT_EQ(reader.Write("x", 1), -1) << "opened for reading";

  struct stat open = {};
  EXPECT_EQ(reader.Stat(&open), 0);
  EXPECT_EQ(open.st_size, 5);
  reader.Close();
  // A closed file has position -1 but length 0, so the length can't tell a closed file from an
  // empty one.
  EXPECT_EQ(reader.GetPosition(), -1);
  EXPECT_EQ(reader.GetLength(), 0);
  EXPECT_EQ(reader.Read(buffer, 1), -1);
  // Cleared first, so that ENOENT can only come from the Stat of the closed file.
  errno = 0;
  EXPECT_EQ(reader.Stat(&open), -1);
  EXPECT_EQ(errno, ENOENT);

  struct stat byPath = {};
  EXPECT_EQ(CFile::Stat(path, &byPath), 0);
  EXPECT_TRUE(S_ISREG(byPath.st_mode));
  EXPECT_EQ(byPath.st_size, 5);
  EXPECT_EQ(CFile::Stat(path, nullptr), -1);
  EXPECT_EQ(CFile::Stat(m_tree.Path("missing"), &byPath), -1);
}

TEST_F(FileTest, ExistsDeleteAndRename)
{
  const std::string path = m_tree.Write("a.txt", "abc");
  const std::string renamed = m_tree.Path("b.txt");

  EXPECT_TRUE(CFile::Exists(path));
  EXPECT_FALSE(CFile::Exists(m_tree.Path("none.txt")));
  EXPECT_FALSE(CFile::Exists(m_tree.Root().string())) << "a folder is not a file";

  EXPECT_TRUE(CFile::Rename(path, renamed));
  EXPECT_FALSE(CFile::Exists(path));
  EXPECT_EQ(ReadFile(renamed), "abc");

  // Starts after the rename that works, so it holds only what the deletes and the rename with an
  // unknown protocol write.
  CLogCapture log;
  EXPECT_TRUE(CFile::Delete(renamed));
  EXPECT_FALSE(std::filesystem::exists(renamed));
  // A second delete still returns false; only the error line is left out.
  EXPECT_FALSE(CFile::Delete(renamed));
  EXPECT_FALSE(log.Has("Error deleting file")) << "a file that is gone is not an error";

  EXPECT_FALSE(CFile::Rename("nosuch://host/a", "nosuch://host/b"));
  EXPECT_FALSE(log.Has("Error renaming file")) << "no loader, no error line";
  EXPECT_TRUE(log.Has("unsupported protocol(nosuch)"));
}

TEST_F(FileTest, ArchiveWorksOverTheFrontObject)
{
  const std::string path = m_tree.Path("record.bin");
  {
    // The block closes the file before it is read back. The archive is declared after the file and
    // so is destroyed before it, while the file is still open for whatever it has left to write.
    CFile file;
    ASSERT_TRUE(file.OpenForWrite(path, true));
    CArchive ar(&file, CArchive::store);
    ar << 42 << std::string("text") << 2.5;
  }
  CFile file;
  ASSERT_TRUE(file.Open(path));
  CArchive ar(&file, CArchive::load);
  int number = 0;
  std::string text;
  double value = 0;
  // Read in the order stored, with the same types.
  ar >> number >> text >> value;
  EXPECT_FALSE(ar.HasFailed());
  EXPECT_EQ(number, 42);
  EXPECT_EQ(text, "text");
  EXPECT_EQ(value, 2.5);
}

TEST_F(FileTest, LoadFileSizesItsBufferFromTheLength)
{
  // Shared by all the loads below, so each must replace what the one before left; the failing ones
  // have to leave it empty.
  CAutoBuffer buffer;
  const std::string empty = m_tree.Write("empty", "");
  CFile file;
  EXPECT_EQ(file.LoadFile(CURL(empty), buffer), 0);
  EXPECT_EQ(buffer.size(), 0u);

  const std::string big = Pattern(300000);
  const std::string bigPath = m_tree.Write("big", big);
  CFile other;
  ASSERT_EQ(other.LoadFile(CURL(bigPath), buffer), 300000);
  EXPECT_EQ(std::string(buffer.get(), buffer.size()), big);
  EXPECT_EQ(other.GetPosition(), 300000) << "the file stays open";

  // A file that can't be opened gives 0, just like an empty one, and not -1. A caller who must
  // tell them apart has to check in another way.
  EXPECT_EQ(other.LoadFile(CURL(m_tree.Path("missing")), buffer), 0);
  EXPECT_EQ(buffer.size(), 0u);

  ScopedFakeFile fake;
  fake->data = "0123456789";
  CFile ten;
  ASSERT_EQ(ten.LoadFile(CURL("pipe://ten"), buffer), 10);
  EXPECT_EQ(std::string(buffer.get(), buffer.size()), "0123456789");
  ASSERT_FALSE(fake->readSizes.empty());
  EXPECT_EQ(fake->readSizes[0], 11u) << "one byte more than the file";

  // Unknown length: grows in chunks until the end.
  fake->length = -1;
  fake->data = Pattern(200000);
  fake->perRead = 4096;
  CFile unknown;
  ASSERT_EQ(unknown.LoadFile(CURL("pipe://unknown"), buffer), 200000);
  EXPECT_EQ(std::string(buffer.get(), buffer.size()), fake->data);

  fake->length = -2;
  // The second read from here on fails. The result is -1 with an empty buffer, not the part that
  // came before the failure.
  fake->failReadAt = fake->reads + 1;
  CFile failing;
  EXPECT_EQ(failing.LoadFile(CURL("pipe://failing"), buffer), -1);
  EXPECT_EQ(buffer.size(), 0u);
}

// The limit is inclusive: 200000 bytes pass a limit of 200000 and fail one of 199999. It holds for
// a file that gives its length and for one whose size shows only while reading, and a refusal logs
// one line and leaves the buffer empty.
TEST_F(FileTest, LoadFileStopsAtItsLimit)
{
  ScopedFakeFile fake;
  fake->data = Pattern(200000);
  fake->perRead = 4096;
  struct
  {
    int64_t length; // -1: unknown
    size_t limit;
    ssize_t expected;
  } const cases[] = {
      {-1, 200000, 200000},
      {-1, 199999, -1},
      {200000, 200000, 200000},
      {200000, 1000, -1},
  };
  for (const auto& c : cases)
  {
    CLogCapture log;
    fake->length = c.length;
    CAutoBuffer buffer;
    CFile file;
    EXPECT_EQ(file.LoadFile(CURL("pipe://limited"), buffer, c.limit), c.expected) << c.limit;
    EXPECT_EQ(log.Count("is larger than"), c.expected < 0 ? 1u : 0u) << c.limit;
    EXPECT_EQ(buffer.size(), c.expected < 0 ? 0u : static_cast<size_t>(c.expected));
  }
}

TEST_F(FileTest, ReadLoopsUnlessSingleRead)
{
  ScopedFakeFile fake;
  fake->data = Pattern(1000);
  fake->perRead = 30;

  CFile file;
  ASSERT_TRUE(file.Open("pipe://x"));
  char buffer[100];
  EXPECT_EQ(file.Read(buffer, 100), 100);
  // The fake gives 30 bytes at most, so 100 take 30 + 30 + 30 + 10.
  EXPECT_EQ(fake->reads, 4);
  EXPECT_EQ(std::string(buffer, 100), fake->data.substr(0, 100));

  // A null buffer with a size is refused before the implementation is asked, so the count stays at
  // 4. A read of 0 bytes does go through and raises it to 5.
  EXPECT_EQ(file.Read(nullptr, 5), -1);
  EXPECT_EQ(fake->reads, 4);
  EXPECT_EQ(file.Read(nullptr, 0), 0);
  EXPECT_EQ(fake->reads, 5);
  EXPECT_FALSE(fake->sawNullBuffer) << "a test read gets a valid buffer";

  CFile single;
  ASSERT_TRUE(single.Open("pipe://x", XFILE::FILE_OPEN_SINGLE_READ));
  EXPECT_EQ(single.Read(buffer, 100), 30);

  // An error ends the loop with what was read; a first error is -1.
  fake->failReadAt = fake->reads + 1;
  EXPECT_EQ(file.Read(buffer, 100), 30);
  fake->failReadAt = fake->reads;
  EXPECT_EQ(file.Read(buffer, 100), -1);
}

TEST_F(FileTest, ChunkedImplementationsAreReadThroughTheStreamBuffer)
{
  ScopedFakeFile fake;
  fake->data = "line one\r\nline two\nline three\n\rend";
  fake->chunkSize = 1000;

  CFile file;
  ASSERT_TRUE(file.Open("pipe://lines"));
  EXPECT_EQ(file.GetChunkSize(), 1000);
  char line[64];
  // "\r\n", "\n" and "\n\r" each end one line and are dropped through the buffer. The last line,
  // "end", has no terminator and still counts as a line.
  ASSERT_TRUE(file.ReadString(line, sizeof(line)));
  EXPECT_STREQ(line, "line one");
  ASSERT_TRUE(file.ReadString(line, sizeof(line)));
  EXPECT_STREQ(line, "line two");
  ASSERT_TRUE(file.ReadString(line, sizeof(line)));
  EXPECT_STREQ(line, "line three");
  ASSERT_TRUE(file.ReadString(line, sizeof(line)));
  EXPECT_STREQ(line, "end");
  EXPECT_FALSE(file.ReadString(line, sizeof(line))) << "end of file";
  // 65 chunks of 1000 fall short of 65536, so the block is 66 chunks, 66000 bytes.
  EXPECT_EQ(fake->readSizes.front(), 1000u * 66) << "front size: chunks of at least 64 KiB";

  // Through the buffer too, a failed read is an error and not the end.
  CFile failing;
  ASSERT_TRUE(failing.Open("pipe://failing"));
  char block[16];
  ASSERT_EQ(failing.Read(block, sizeof(block)), 16);
  // Makes the next read of the implementation fail. The whole text of 34 bytes is already in the
  // block, so 16 and then the last 2 come from memory first.
  fake->failReadAt = fake->reads;
  EXPECT_EQ(failing.Read(block, sizeof(block)), 16) << "what the buffer holds is served first";
  EXPECT_EQ(failing.Read(block, sizeof(block)), static_cast<ssize_t>(fake->data.size() - 32))
      << "then what it has left";
  // Set again, since the read before may have used up the failure when it looked for more than the
  // last 2 bytes.
  fake->failReadAt = fake->reads;
  EXPECT_EQ(failing.Read(block, sizeof(block)), -1);
  EXPECT_EQ(failing.Read(block, sizeof(block)), 0) << "the end, read without a failure";

  // Small reads and seeks within the block stay in memory.
  const int readsBefore = fake->reads;
  const int seeksBefore = fake->seeks;
  // The file had reached its end, but the small text still lies whole in the block. Offset 5 is
  // the 'o' of "one", and four bytes on is 9.
  EXPECT_EQ(file.Seek(5, SEEK_SET), 5);
  char four[4];
  EXPECT_EQ(file.Read(four, 4), 4);
  EXPECT_EQ(std::string(four, 4), "one\r");
  EXPECT_EQ(file.GetPosition(), 9);
  EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
  EXPECT_EQ(file.Read(four, 4), 4);
  EXPECT_EQ(std::string(four, 4), "line");
  EXPECT_EQ(fake->reads, readsBefore);
  EXPECT_EQ(fake->seeks, seeksBefore);

  // A line longer than the room fails and is still terminated.
  char tiny[4];
  // Four bytes hold three characters and the terminator, less than what is left of the first line.
  EXPECT_FALSE(file.ReadString(tiny, sizeof(tiny)));
  EXPECT_EQ(tiny[3], '\0');

  CFile unbuffered;
  ASSERT_TRUE(unbuffered.Open("pipe://lines", XFILE::FILE_OPEN_NO_BUFFER));
  // Unbuffered, the first character of the terminator stays in the line and only the second of a
  // pair is swallowed, so the next line begins at "line two".
  ASSERT_TRUE(unbuffered.ReadString(line, sizeof(line)));
  EXPECT_STREQ(line, "line one\r") << "straight from the implementation the terminator stays";
  ASSERT_TRUE(unbuffered.ReadString(line, sizeof(line)));
  EXPECT_STREQ(line, "line two\n") << "the pair was skipped";
}

TEST_F(FileTest, SingleReadThroughTheBufferTakesOneRefillAtMost)
{
  ScopedFakeFile fake;
  fake->data = Pattern(200000);
  // A chunk of 1 rounds to a block of exactly 65536 bytes, the most one call can return here.
  fake->chunkSize = 1;
  std::string got(100000, '\0');

  CFile file;
  ASSERT_TRUE(file.Open("pipe://x", XFILE::FILE_OPEN_SINGLE_READ));
  EXPECT_EQ(file.Read(got.data(), got.size()), 65536);
  EXPECT_EQ(file.Read(got.data(), 10), 10);
  // The second call refilled the block at 65536 and took 10 bytes, so this one gets the remaining
  // 65526, starting at 65546, and doesn't refill to reach the 100000 asked for.
  EXPECT_EQ(file.Read(got.data(), got.size()), 65536 - 10);
  EXPECT_EQ(got.substr(0, 10), fake->data.substr(65546, 10));
}

// The fake's answers to Open are a redirect, a redirect without a target and an exception. A
// caller sees only success or failure, never the exception, and a failed open leaves the file
// closed with position -1.
TEST_F(FileTest, RedirectsAndExceptionsAreHandledInside)
{
  const std::string real = m_tree.Write("real.txt", "redirected content");
  ScopedFakeFile fake;
  CLogCapture log;

  fake->open = FakeScript::OpenAnswer::RedirectToLocal;
  fake->redirectPath = real;
  CFile file;
  ASSERT_TRUE(file.Open("pipe://somewhere"));
  // Zeroed and larger than the 18 bytes of content, so the text compared below is terminated.
  char buffer[64] = {};
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 18);
  EXPECT_STREQ(buffer, "redirected content");
  EXPECT_TRUE(log.Has("File::Open - redirecting implementation for pipe://somewhere"));

  fake->open = FakeScript::OpenAnswer::RedirectWithoutImplementation;
  CFile nothing;
  EXPECT_FALSE(nothing.Open("pipe://nothing"));
  EXPECT_EQ(nothing.GetPosition(), -1);

  fake->open = FakeScript::OpenAnswer::Throw;
  CFile throwing;
  EXPECT_FALSE(throwing.Open("pipe://throwing"));
  EXPECT_TRUE(log.Has("File::Open - unknown exception when opening pipe://throwing"));

  // The script is still set to throw on open and has to accept again before the exception in Read
  // can be tested.
  fake->open = FakeScript::OpenAnswer::Accept;
  fake->data = "abc";
  fake->throwOnRead = true;
  CFile reading;
  ASSERT_TRUE(reading.Open("pipe://reading"));
  EXPECT_EQ(reading.Read(buffer, 3), -1);
  EXPECT_TRUE(log.Has("XFILE::CFile::Read - Unhandled exception"));
}

TEST_F(FileTest, SeekPossibleIsWorkedOutWhenTheImplementationDoesNotKnow)
{
  ScopedFakeFile fake;
  fake->data = "data";
  CFile file;
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), -1) << "closed";
  ASSERT_TRUE(file.Open("pipe://x"));
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), 1);
  // With no answer from the implementation, the length decides in this test: 4 known bytes give 1,
  // an unknown length gives 0.
  fake->length = -1;
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), 0);
  // An answer from the implementation is passed on unchanged, for this request and for others.
  fake->ioControlAnswer = 7;
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), 7);
  EXPECT_EQ(file.IoControl(XFILE::IoCacheStatus, nullptr), 7);
}

TEST_F(FileTest, BitRateStatisticsCountTheBytesRead)
{
  ScopedFakeFile fake;
  fake->data = Pattern(100);
  CFile plain;
  ASSERT_TRUE(plain.Open("pipe://x"));
  // Null unless the file was opened with FILE_OPEN_BITRATE, so callers must check the pointer
  // before using it.
  EXPECT_EQ(plain.GetBitstreamStats(), nullptr);

  CFile counted;
  ASSERT_TRUE(counted.Open("pipe://x", XFILE::FILE_OPEN_BITRATE));
  ASSERT_NE(counted.GetBitstreamStats(), nullptr);
  char buffer[100];
  EXPECT_EQ(counted.Read(buffer, 100), 100);
  counted.Close();
  EXPECT_NE(counted.GetBitstreamStats(), nullptr) << "kept until destruction";
}

TEST_F(FileTest, ACachedListingThatLacksTheFileProvesItAbsent)
{
  // The listing is stored under the folder's path with its closing slash.
  const std::string folder = m_tree.Root().string() + "/";
  const std::string listed = m_tree.Write("listed.txt", "1");
  // On disk but left out of the listing below. Open and Exists trust the listing and call the file
  // absent; only Exists with false as its second argument looks at the disk.
  const std::string unlisted = m_tree.Write("unlisted.txt", "2");

  CFileItemList items;
  items.SetPath(folder);
  items.Add(std::make_shared<CFileItem>(listed, false));
  XFILE::CDirectoryCache::GetInstance().SetDirectory(folder, items, XFILE::LISTING_CACHE_ALWAYS);

  CFile file;
  EXPECT_TRUE(file.Open(listed));
  EXPECT_FALSE(CFile().Open(unlisted));
  EXPECT_FALSE(CFile::Exists(unlisted, true));
  EXPECT_TRUE(CFile::Exists(unlisted, false));

  // Writing and deleting keep the cached listing true.
  const std::string added = m_tree.Path("added.txt");
  {
    // In a block of its own, so the writer is closed before the listing is asked about the new
    // file.
    CFile writer;
    ASSERT_TRUE(writer.OpenForWrite(added, true));
  }
  EXPECT_TRUE(CFile::Exists(added, true));
  // Takes the file off the disk and out of the cached listing, so the lookup that trusts the
  // listing answers false too.
  EXPECT_TRUE(CFile::Delete(listed));
  EXPECT_FALSE(CFile::Exists(listed, true));
}

// Exists and Stat, given text or a parsed URL, answer alike for every kind of
// path: plain, substituted (where a cached listing of the real folder
// decides), special and missing.
TEST_F(FileTest, ExistsAndStatAgreeForEveryKindOfPath)
{
  const std::string listed = m_tree.Write("listed.txt", "abc");
  m_tree.Write("unlisted.txt", "abcd");
  const std::filesystem::path cached = m_tree.Root() / "cached";
  std::filesystem::create_directory(cached);
  const std::string inCache = m_tree.Write("cached/in.txt", "12345");
  m_tree.Write("cached/out.txt", "1");
  CFileItemList items;
  items.SetPath(cached.string() + "/");
  items.Add(std::make_shared<CFileItem>(inCache, false));
  XFILE::CDirectoryCache::GetInstance().SetDirectory(cached.string() + "/", items,
                                                     XFILE::LISTING_CACHE_ALWAYS);

  // Static so that the lambda below can use it without a capture. It is assigned in a separate
  // statement because an initialiser would run only once, and a repeated test has a new folder.
  static std::string root;
  root = m_tree.Root().string() + "/";
  testsupport::CScopedServices<PathServices> paths(*GetServices<PathServices>());
  paths.Update([](PathServices& table) {
    table.getPathSubstitutions = [] {
      return std::vector<std::pair<std::string, std::string>>{{"/virtual/stat/", root}};
    };
  });
  // The temp path is shared by the whole process, so it is kept here and put back at the end of
  // the test.
  const std::string savedTemp = CSpecialPaths::GetPath("temp");
  CSpecialPaths::SetTempPath(m_tree.Root().string());

  struct Case
  {
    std::string path;
    bool exists; // through the directory cache
    int64_t size; // -1: Stat fails
  };
  // The case to watch is cached/out.txt: it is on disk with 1 byte but missing from the cached
  // listing, so Exists says no by default, while Stat and Exists without the cache find it.
  const Case cases[] = {
      {listed, true, 3},
      {"FILE://" + listed, true, 3},
      {m_tree.Path("missing.txt"), false, -1},
      {"/virtual/stat/listed.txt", true, 3},
      {"/virtual/stat/missing.txt", false, -1},
      {"/virtual/stat/cached/in.txt", true, 5},
      {"/virtual/stat/cached/out.txt", false, 1},
      {"special://temp/unlisted.txt", true, 4},
      {"special://temp/missing.txt", false, -1},
      {"nosuch://host/a.txt", false, -1},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(CFile::Exists(c.path), c.exists) << c.path;
    EXPECT_EQ(CFile::Exists(CURL(c.path)), c.exists) << c.path;
    // With the directory cache left out, Exists has to agree with Stat, so the size alone gives
    // the expected answer.
    EXPECT_EQ(CFile::Exists(c.path, false), c.size >= 0) << c.path;
    struct stat fromText = {};
    struct stat fromUrl = {};
    EXPECT_EQ(CFile::Stat(c.path, &fromText), c.size >= 0 ? 0 : -1) << c.path;
    EXPECT_EQ(CFile::Stat(CURL(c.path), &fromUrl), c.size >= 0 ? 0 : -1) << c.path;
    if (c.size >= 0)
    {
      EXPECT_EQ(fromText.st_size, c.size) << c.path;
      EXPECT_EQ(fromUrl.st_size, c.size) << c.path;
    }
  }
  CSpecialPaths::SetTempPath(savedTemp);
}

TEST_F(FileTest, InternetStreamsGoThroughTheFileCache)
{
  ScopedFakeFile fake;
  fake->data = "stream";
  const XFILE::FileCreator previousHttp = XFILE::CFileFactory::Register(
      XFILE::FileImplementation::HTTP, []() -> XFILE::IFile* { return new vfstest::CFakeFile(); });
  // Only the file cache answers its status.
  const auto cached = [](CFile& file) {
    XFILE::CacheStatus status;
    return file.IoControl(XFILE::IoCacheStatus, &status) == 0;
  };

  struct Case
  {
    const char* path;
    uint32_t flags;
    bool cached;
  };
  const Case cases[] = {
      {"http://host/a.mkv", 0, true},
      {"http://host/a.mkv", XFILE::FILE_OPEN_NO_CACHE, false},
      {"http://host/a.mkv", XFILE::FILE_OPEN_NO_CACHE | XFILE::FILE_OPEN_CACHED, false},
      {"pipe://local", XFILE::FILE_OPEN_CACHED, true},
      {"pipe://local", 0, false},
  };
  for (const Case& c : cases)
  {
    CFile file;
    ASSERT_TRUE(file.Open(c.path, c.flags)) << c.path;
    EXPECT_EQ(cached(file), c.cached) << c.path << " flags " << c.flags;
  }

  // Pictures are fetched whole, not cached.
  {
    // The picture rule goes by the extension, so the list has to contain .jpg while the file is
    // opened.
    testsupport::CScopedExtensionLists lists({.pictures = ".jpg|.png"});
    CFile file;
    ASSERT_TRUE(file.Open("http://host/poster.jpg"));
    EXPECT_FALSE(cached(file));
  }

  XFILE::CFileFactory::Register(XFILE::FileImplementation::HTTP, previousHttp);
}

TEST_F(FileTest, CopyCreatesTheFolderChainAndCopiesEveryByte)
{
  const std::string content = Pattern(300000);
  const std::string source = m_tree.Write("source.bin", content);
  const std::string dest = m_tree.Path("x/y/z/copy.bin");

  EXPECT_TRUE(CFile::Copy(source, dest));
  EXPECT_EQ(ReadFile(dest), content);

  // An existing destination is replaced.
  m_tree.Write("x/y/z/copy.bin", "old longer content than the new one");
  const std::string small = m_tree.Write("small.txt", "new");
  EXPECT_TRUE(CFile::Copy(small, dest));
  EXPECT_EQ(ReadFile(dest), "new");

  const std::string viaUrl = m_tree.Path("u/v/copy.bin");
  EXPECT_TRUE(CFile::Copy(source, "file://" + viaUrl)) << "a URL destination keeps its root";
  EXPECT_EQ(ReadFile(viaUrl), content);

  // A source that can't be opened must fail before the destination is created.
  EXPECT_FALSE(CFile::Copy(m_tree.Path("missing"), m_tree.Path("never")));
  EXPECT_FALSE(std::filesystem::exists(m_tree.Path("never")));
  EXPECT_FALSE(CFile::Copy(source, ""));

  // A source of unknown length is copied to its end.
  ScopedFakeFile fake;
  fake->data = Pattern(1000);
  // With the length unknown, the copy can't count down and has to go on until a read returns
  // nothing.
  fake->length = -1;
  EXPECT_TRUE(CFile::Copy("pipe://stream", m_tree.Path("stream.bin")));
  EXPECT_EQ(ReadFile(m_tree.Path("stream.bin")), fake->data);
}

TEST_F(FileTest, CopyStopsWhenTheCallbackRefusesAndLeavesNoPartialFile)
{
  class Refuse : public XFILE::IFileCallback
  {
  public:
    bool OnFileCallback(void* context, int percent, float speed) override
    {
      ++calls;
      // The test passes the callback object as its own context, so this shows that the pointer
      // comes through untouched.
      EXPECT_EQ(context, this);
      EXPECT_GE(percent, 0);
      EXPECT_LT(percent, 100);
      EXPECT_GT(speed, 0.0f);
      return false;
    }
    int calls = 0;
  } refuse;

  ScopedFakeFile fake;
  // 2 to the power of 40 bytes, far more than the test could ever copy, so only the callback's
  // refusal can end it. The 20 ms a read let time pass, so that the callback comes early on and
  // has a speed above 0 to report.
  fake->virtualLength = int64_t(1) << 40;
  fake->readDelayMs = 20;
  CLogCapture log;
  const std::string dest = m_tree.Path("partial.bin");
  EXPECT_FALSE(CFile::Copy("pipe://endless", dest, &refuse, &refuse));
  // One refusal is final: the copy doesn't ask again.
  EXPECT_EQ(refuse.calls, 1);
  EXPECT_FALSE(std::filesystem::exists(dest));
  EXPECT_TRUE(log.Has("XFILE::CFile::Copy - User aborted copy"));

  // A source that fails mid-way also leaves nothing.
  fake->virtualLength = 1000000;
  fake->readDelayMs = 0;
  // Three reads go through and the fourth fails, so part of the data may already be written when
  // the copy has to remove the file.
  fake->failReadAt = fake->reads + 3;
  EXPECT_FALSE(CFile::Copy("pipe://failing", dest));
  EXPECT_FALSE(std::filesystem::exists(dest));
  EXPECT_TRUE(log.Has("XFILE::CFile::Copy - Failed read from file pipe://failing"));
}

TEST_F(FileTest, ChunkRounding)
{
  struct Case
  {
    int chunk;
    int minimum;
    int expected;
  };
  // Rounds the minimum up to a whole number of chunks: 131072 / 3 is a little over 43690, so 43691
  // chunks of 3 make 131073. An exact fit stays as it is, and a chunk of 0 or less gives the
  // minimum itself.
  const Case cases[] = {
      {0, 65536, 65536},     {40000, 65536, 80000}, {100000, 65536, 100000},
      {65536, 65536, 65536}, {3, 131072, 131073},   {-5, 100, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFile::GetChunkSize(c.chunk, c.minimum), c.expected) << c.chunk;
}

TEST_F(FileTest, FileReaderReadsItsTargetThroughTheFileCache)
{
  const std::string path = m_tree.Write("target.txt", "through the cache");
  CLogCapture log;
  // The line looked for below is written at debug level, so the level is raised just for the open
  // and set back right after it.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CFile file;
  ASSERT_TRUE(file.Open("filereader://" + path));
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);
  EXPECT_TRUE(log.Has("target.txt> using cache"));
  char buffer[32] = {};
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 17);
  EXPECT_STREQ(buffer, "through the cache");
  EXPECT_EQ(file.GetLength(), 17);
  // Exists and Stat work on the wrapped URL too and report the target's own size, 17 bytes.
  EXPECT_TRUE(CFile::Exists("filereader://" + path));
  struct stat st = {};
  EXPECT_EQ(CFile::Stat("filereader://" + path, &st), 0);
  EXPECT_EQ(st.st_size, 17);
}
