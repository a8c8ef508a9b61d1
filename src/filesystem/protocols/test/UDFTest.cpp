/*
 * Builds a small disc image with genisoimage and checks that the UDF reader gives back the tree it
 * was made from. MakeTree writes the files and remembers their contents, MakeImage packs them, and
 * Listed walks the image folder by folder to a map that Expected derives from the disk. Further
 * tests cover path lookup, seeking and status calls. The last one patches single fields of an
 * image at byte level, with the Get and Put helpers, and requires the reader to come back in
 * reasonable time with the expected outcome.
 */
#include "filesystem/protocols/UDFDirectory.h"
#include "filesystem/protocols/UDFFile.h"
#include "filesystem/protocols/udf25.h"

#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

using testsupport::ReadFile;

namespace
{

// Block size of the images; descriptors are looked for at multiples of it.
constexpr size_t Block = 2048;

std::string RandomBytes(size_t size, uint32_t seed)
{
  // This generator yields the same sequence for a seed on every platform, so runs are repeatable,
  // while a block read from the wrong place would still show.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

std::string UdfUrl(const std::string& image, const std::string& inner = "")
{
  return PathUtils::CreateArchivePath("udf", CURL(image), inner, "").Get();
}

uint16_t Get16(const std::string& b, size_t at)
{
  // Low byte first: 05 01 reads as 261. The casts to unsigned come before the shift because a
  // plain char may be negative and would then set the upper bits.
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

uint32_t Get32(const std::string& b, size_t at)
{
  // The upper half is widened before the shift, since a 16-bit value would be promoted to a signed
  // int and could overflow it.
  return Get16(b, at) | uint32_t{Get16(b, at + 2)} << 16;
}

// Overwrites in place and never grows the string, so the bytes must already be there.
void Put16(std::string& b, size_t at, uint16_t v)
{
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& b, size_t at, uint32_t v)
{
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

class UDFTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    CVfsTest::SetUp();
    if (!testsupport::HaveTool("genisoimage"))
      GTEST_SKIP() << "genisoimage is missing";
  }

  // The tree every test images.
  void MakeTree()
  {
    m_files["a.txt"] = "alpha\n";
    m_files["Sub/B.txt"] = "bravo";
    // 5243003 bytes, so the file ends in a partly filled block.
    m_files["Sub/Deeper/big.bin"] = RandomBytes(5 * 1024 * 1024 + 123, 1);
    m_files["Sub/Deeper/Mixed.Case.txt"] = "mixed";
    // Two names that differ only in case need a case-sensitive file system for the tree.
    m_files["same.txt"] = "lower";
    m_files["SAME.TXT"] = "UPPER CASE";
    m_files["zero.txt"] = "";
    // Names outside ASCII, stored with one byte and with two per character.
    m_files["Caf\u00e9.txt"] = "latin";
    m_files["Sub/\u65e5\u672c.txt"] = "cjk";
    for (const auto& [path, content] : m_files)
      m_tree.Write("tree/" + path, content);
    // An empty folder has no file to create it along the way, so it is made separately.
    std::filesystem::create_directories(m_tree / "tree/Empty");
  }

  std::string MakeImage(const std::string& name = "disc.iso")
  {
    const std::string image = m_tree.Path(name);
    // The character set is given so that the names do not depend on the locale of the machine.
    EXPECT_EQ(testsupport::RunTool({"genisoimage", "-quiet", "-udf", "-input-charset", "utf-8",
                                    "-o", image, m_tree.Path("tree")},
                                   "", "", true),
              0);
    return image;
  }

  // folder ("" the root, else ending in '/') -> name -> size (-1 a folder).
  using Tree = std::map<std::string, std::map<std::string, int64_t>>;

  // Reads the expected tree from the disk in the form Listed produces: "Sub/Deeper/big.bin"
  // becomes the name "big.bin" under the folder "Sub/Deeper/".
  Tree Expected() const
  {
    Tree tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_tree / "tree"))
    {
      const std::string relative =
          std::filesystem::relative(entry.path(), m_tree / "tree").string();
      const std::string folder = PathUtils::GetDirectory(relative);
      const std::string name = PathUtils::GetFileName(relative);
      tree[folder][name] = entry.is_directory() ? -1 : static_cast<int64_t>(entry.file_size());
      // Merely naming the key creates it, which gives an empty folder its entry; Listed does the
      // same for every folder it visits.
      if (entry.is_directory())
        tree[relative + "/"];
    }
    tree[""];
    return tree;
  }

  // Crafted images (listable false) may fail at any folder.
  Tree Listed(const std::string& image, bool listable = true) const
  {
    Tree tree;
    // Folders still to be visited. They are taken from the back, but the order does not matter
    // because the result is a sorted map.
    std::vector<std::string> folders = {""};
    while (!folders.empty())
    {
      const std::string folder = folders.back();
      folders.pop_back();
      XFILE::CUDFDirectory directory;
      CFileItemList items;
      const bool listed = directory.GetDirectory(CURL(UdfUrl(image, folder)), items);
      EXPECT_TRUE(listed || !listable) << folder;
      auto& level = tree[folder];
      for (int i = 0; i < items.Size(); ++i)
      {
        const CFileItem& item = *items[i];
        const std::string name = item.GetLabel();
        // The path of an item must be the very address that opens it, with a slash at the end for
        // folders only.
        EXPECT_EQ(item.GetPath(), UdfUrl(image, folder + name) + (item.m_bIsFolder ? "/" : ""));
        level[name] = item.m_bIsFolder ? -1 : item.m_dwSize;
        if (item.m_bIsFolder)
          folders.push_back(folder + name + "/");
      }
    }
    return tree;
  }

  static std::string ReadAll(const std::string& url)
  {
    XFILE::CFile file;
    if (!file.Open(url))
      return "<not opened>";
    std::string content;
    // Not a multiple of the block size: the second read starts 368 bytes into a block.
    char buffer[70000];
    ssize_t read = 0;
    while ((read = file.Read(buffer, sizeof(buffer))) > 0)
      content.append(buffer, static_cast<size_t>(read));
    return read < 0 ? "<read error>" : content;
  }

  std::map<std::string, std::string> m_files;
};

} // namespace

TEST_F(UDFTest, ListsTheTreeAndReadsItByteExact)
{
  MakeTree();
  const std::string image = MakeImage();

  EXPECT_EQ(Listed(image), Expected());
  for (const auto& [path, content] : m_files)
  {
    // Empty files are left to the status test.
    if (content.empty())
      continue;
    EXPECT_EQ(ReadAll(UdfUrl(image, path)), content) << path;
  }

  // The image itself, through the front object, is the folder of its root.
  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(image, items, "", 0));
  EXPECT_EQ(static_cast<size_t>(items.Size()), Expected()[""].size());
  // Searching backwards from position 0 can only match at the start, so this tests for the prefix.
  for (int i = 0; i < items.Size(); ++i)
    EXPECT_EQ(items[i]->GetPath().rfind(UdfUrl(image), 0), 0u) << items[i]->GetPath();
}

TEST_F(UDFTest, PathsResolveLikeTheirCleanForm)
{
  MakeTree();
  const std::string image = MakeImage();
  const struct
  {
    const char* path;
    const char* content; // null: not found
  } cases[] = {
      {"Sub/B.txt", "bravo"},
      {"/Sub//B.txt", "bravo"},
      {"Sub/Deeper/mixed.case.TXT", "mixed"},
      {"sub/deeper/MIXED.CASE.txt", "mixed"},
      // Both spellings exist: each opens its own.
      {"same.txt", "lower"},
      {"SAME.TXT", "UPPER CASE"},
      // Neither spelling: the first in the directory's order.
      {"Same.Txt", "UPPER CASE"},
      {"Sub/missing.txt", nullptr},
      {"a.txt/inside", nullptr},
  };
  for (const auto& c : cases)
  {
    // Uses the reader directly, without the file classes, and a new one for each path so that no
    // state carries over.
    udf25 reader;
    ASSERT_TRUE(reader.file_open(image));
    std::unique_ptr<UDFOpenFile> file = reader.OpenEntry(c.path);
    ASSERT_EQ(file != nullptr, c.content != nullptr) << c.path;
    if (!file)
      continue;
    // Longer than any of the contents, so the returned count, and with it the resized string,
    // shows the true file length.
    std::string bytes(64, '\0');
    bytes.resize(static_cast<size_t>(
        reader.ReadFile(*file, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())));
    EXPECT_EQ(bytes, c.content) << c.path;
  }

  // Nothing but slashes, or nothing at all, resolves to the root folder.
  for (const char* root : {"", "/", "//"})
  {
    udf25 reader;
    ASSERT_TRUE(reader.file_open(image));
    uint64_t size = 0;
    EXPECT_NE(reader.LookupPath(root, size), nullptr) << "\"" << root << "\"";
  }
}

TEST_F(UDFTest, SeeksAndReadsInsideAFile)
{
  MakeTree();
  const std::string image = MakeImage();
  const std::string& big = m_files["Sub/Deeper/big.bin"];
  const int64_t size = static_cast<int64_t>(big.size());

  XFILE::CUDFFile file;
  ASSERT_TRUE(file.Open(CURL(UdfUrl(image, "Sub/Deeper/big.bin"))));
  EXPECT_EQ(file.GetLength(), size);
  const int64_t Kept = -1;
  // The steps build on each other: 3000000 plus the 4096 bytes read, less 1000000, gives 2004096.
  // Seeking exactly to the end is allowed and reads nothing, one byte further is refused.
  const struct
  {
    int64_t offset;
    int whence;
    int64_t target; // Kept: refused, the position stays
  } seeks[] = {
      {3000000, SEEK_SET, 3000000},
      {-1000000, SEEK_CUR, 2004096},
      {-4096, SEEK_END, size - 4096},
      {size, SEEK_SET, size},
      {size + 1, SEEK_SET, Kept},
      {12345, SEEK_SET, 12345},
      {-1, SEEK_SET, Kept},
      {1, SEEK_END, Kept},
      {0, 9, Kept},
      {0, SEEK_SET, 0},
  };
  int64_t position = 0;
  for (const auto& seek : seeks)
  {
    if (seek.target != Kept)
      position = seek.target;
    // A refused seek on an open file returns the unchanged position, not -1; only after Close does
    // it return -1.
    EXPECT_EQ(file.Seek(seek.offset, seek.whence), position) << seek.offset << "/" << seek.whence;
    EXPECT_EQ(file.GetPosition(), position);
    std::string bytes(4096, '\0');
    const ssize_t read = file.Read(bytes.data(), bytes.size());
    ASSERT_GE(read, 0);
    bytes.resize(static_cast<size_t>(read));
    EXPECT_TRUE(bytes == big.substr(static_cast<size_t>(position), 4096)) << position;
    position += read;
  }
  file.Close();
  char c = 0;
  EXPECT_EQ(file.Read(&c, 1), -1);
  EXPECT_EQ(file.Seek(0, SEEK_SET), -1);
  EXPECT_EQ(file.GetPosition(), -1);
}

TEST_F(UDFTest, StatusAndExistence)
{
  MakeTree();
  const std::string image = MakeImage();
  XFILE::CUDFFile file;
  struct stat info
  {};

  ASSERT_EQ(file.Stat(CURL(UdfUrl(image)), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  ASSERT_EQ(file.Stat(CURL(UdfUrl(image, "Sub/B.txt")), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_size, 5);
  // A folder is an entry with data: a regular file of the data's length.
  ASSERT_EQ(file.Stat(CURL(UdfUrl(image, "Sub")), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_GT(info.st_size, 0);

  // Cleared first so that the 2, which is ENOENT, can only come from the call below.
  errno = 0;
  EXPECT_EQ(file.Stat(CURL(UdfUrl(image, "Sub/none.txt")), &info), -1);
  EXPECT_EQ(errno, 2);
  EXPECT_EQ(XFILE::CFile::Stat(UdfUrl(image, "none"), &info), -1);

  EXPECT_TRUE(file.Exists(CURL(UdfUrl(image, "Sub/Deeper/big.bin"))));
  EXPECT_FALSE(file.Exists(CURL(UdfUrl(image, "Sub/Deeper/small.bin"))));
  XFILE::CUDFDirectory directory;
  EXPECT_TRUE(directory.Exists(CURL(UdfUrl(image, "Sub/Deeper"))));
  EXPECT_FALSE(directory.Exists(CURL(UdfUrl(image, "Nowhere"))));
  EXPECT_TRUE(directory.ContainsFiles(CURL(image)));

  // A listed empty file is there, with nothing in it.
  ASSERT_EQ(file.Stat(CURL(UdfUrl(image, "zero.txt")), &info), 0);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(ReadAll(UdfUrl(image, "zero.txt")), "");

  // Has to exist before the failing calls, whose message it is to catch.
  testsupport::CLogCapture log;
  const std::string missing = m_tree.Path("missing.iso");
  EXPECT_EQ(file.Stat(CURL(UdfUrl(missing, "a.txt")), &info), -1);
  EXPECT_FALSE(directory.GetDirectory(CURL(UdfUrl(missing)), *std::make_unique<CFileItemList>()));
  EXPECT_TRUE(log.Has("file_open - Could not open input"));
}

TEST_F(UDFTest, CraftedImagesStayInsideTheirBuffers)
{
  // The lengths differ so that each file's entry can be found by its length alone.
  m_files["one.txt"] = std::string(3000, 'a');
  m_files["two.txt"] = std::string(5000, 'b');
  for (const auto& [path, content] : m_files)
    m_tree.Write("tree/" + path, content);
  const std::string original = ReadFile(MakeImage("plain.iso"));

  // The blocks of each descriptor kind, and the partition's start.
  std::map<uint16_t, std::vector<size_t>> tags;
  // Sorts the blocks by the 16-bit tag at their start. File contents do no harm here: two letters
  // "a" read as 24929, far from the tags used below.
  for (size_t b = 0; b * Block < original.size(); ++b)
    tags[Get16(original, b * Block)].push_back(b);
  ASSERT_FALSE(tags[5].empty());
  const uint32_t partitionStart = Get32(original, tags[5][0] * Block + 188);
  // Gives the byte offset of the file entry with this data length, or 0 if there is none.
  auto entryOf = [&](uint64_t length) -> size_t {
    for (size_t b : tags[261])
      if (Get32(original, b * Block + 56) == length)
        return b * Block;
    return 0;
  };
  const size_t one = entryOf(3000);
  ASSERT_NE(one, 0u);
  // The allocation descriptors follow the 176 fixed bytes of the entry and its extended
  // attributes, whose length is stored at 168.
  const size_t oneArea = one + 176 + Get32(original, one + 168);
  const size_t rootFid = tags[257][0] * Block;

  std::string loop = original;
  {
    // The entry's one extent continues in an allocation extent that points to
    // itself.
    const size_t aed = loop.size();
    loop.append(Block, '\0');
    Put16(loop, aed, 258);
    Put32(loop, aed + 20, 8);
    // The top two bits hold the extent type, where 3 means that the descriptors continue
    // elsewhere; the lower 30 bits hold the length, here one descriptor of 8 bytes. Its position
    // counts from the start of the partition, not of the image.
    Put32(loop, aed + 24, (3u << 30) | 8);
    Put32(loop, aed + 28, static_cast<uint32_t>(aed / Block - partitionStart));
    // Zero in these flags selects the short 8-byte descriptors that are written here.
    Put16(loop, one + 34, 0);
    Put32(loop, oneArea, (3u << 30) | 8);
    Put32(loop, oneArea + 4, static_cast<uint32_t>(aed / Block - partitionStart));
  }
  std::string outside = original;
  Put32(outside, oneArea + 4, 0x7FFFFF00);
  std::string hugeArea = original;
  Put32(hugeArea, one + 172, 0xFFFFFFF0);
  std::string hugeEa = original;
  Put32(hugeEa, one + 168, 0xFFFFFFF0);
  std::string longIdentifier = original;
  Put16(longIdentifier, rootFid + 36, 0xFFFF);
  std::string longPartition = original;
  Put32(longPartition, tags[5][0] * Block + 192, 0xFFFFFFFF);
  // The file set and terminating descriptors gone: the partition is searched
  // to the image's end.
  std::string noFileSet = longPartition;
  for (const uint16_t tag : {uint16_t{256}, uint16_t{8}})
  {
    for (size_t b : tags[tag])
    {
      // Only blocks inside the partition lose their tag. The terminating descriptors before it
      // belong to the volume's own descriptors and stay as they are.
      if (b >= partitionStart)
        Put16(noFileSet, b * Block, 0);
    }
  }
  std::string blockSize = original;
  for (size_t b : tags[6])
    Put32(blockSize, b * Block + 212, 512);
  std::string hugeDirectory = original;
  for (size_t b : tags[261])
  {
    // File type 4 marks a folder. The new length keeps the type bits at zero and sets all 30
    // length bits, one byte less than 1 GiB.
    if (original[b * Block + 27] == 4)
      Put32(hugeDirectory, b * Block + 176 + Get32(original, b * Block + 168), 0x3FFFFFFF);
  }

  const struct
  {
    const char* what;
    // A reference, to avoid another copy of each image; the strings above live until the test
    // ends.
    const std::string& image;
    bool oneReads; // one.txt opens and reads whole
  } cases[] = {
      {"allocation extents in a loop", loop, false},
      {"extent outside the image", outside, false},
      {"descriptor area past its block", hugeArea, false},
      {"extended attributes past the block", hugeEa, false},
      {"identifier past the directory", longIdentifier, false},
      {"partition longer than the image", longPartition, true},
      {"no file set descriptor", noFileSet, false},
      {"logical block size 512", blockSize, true},
      {"directory extent of 1 GiB", hugeDirectory, true},
  };
  for (const auto& c : cases)
  {
    const auto start = std::chrono::steady_clock::now();
    const std::string image = m_tree.Write(std::string("crafted/") + c.what + ".iso", c.image);
    const std::string one = ReadAll(UdfUrl(image, "one.txt"));
    // An open or read failure arrives as a marker text and so counts as not reading whole, as do
    // shortened contents.
    EXPECT_EQ(one == m_files["one.txt"], c.oneReads) << c.what;
    // The listing may come out incomplete or fail, so its result is dropped; what counts is that
    // it returns within the time allowed below.
    Listed(image, false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.what;
  }
}
