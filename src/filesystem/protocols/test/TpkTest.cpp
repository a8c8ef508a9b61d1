#include "filesystem/protocols/BundleReaderCache.h"
#include "filesystem/protocols/TpkDirectory.h"
#include "filesystem/protocols/TpkFile.h"

#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "rendering/lib/TPKFReader.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

using testsupport::ReadFile;

namespace
{

// Size of a table entry with a single frame, 304 bytes: the zero-padded path, two 4-byte numbers
// and one 40-byte frame record, which thus starts 264 bytes into the entry. A member with more
// frames has a longer entry.
constexpr size_t EntrySize = 256 + 4 + 4 + 40;

// Without a member the address names the root folder of the bundle.
std::string TpkUrl(const std::string& bundle, const std::string& member = "")
{
  return PathUtils::CreateArchivePath("tpk", CURL(bundle), member, "").Get();
}

class TpkTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    CVfsTest::SetUp();
    // A skip during set-up keeps the test body from running, so a machine without the tool reports
    // the tests as skipped and not as failed.
    if (!testsupport::HaveTool("convert"))
      GTEST_SKIP() << "ImageMagick is missing";
  }

  // A picture for the bundle tool, and its pixels as the bundle stores them.
  void Picture(const std::string& path, const std::string& size, const std::string& colour)
  {
    const std::string file = m_tree.Path("in/" + path);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // Colour type 6 is RGBA, which keeps an alpha channel even for opaque colours.
    ASSERT_EQ(testsupport::RunTool(
                  {"convert", "-size", size, "xc:" + colour, "-define", "png:color-type=6", file}),
              0);
    // Lies outside "in", so it is never packed, and each picture overwrites it.
    const std::string raw = m_tree.Path("raw.bgra");
    ASSERT_EQ(testsupport::RunTool({"convert", file, "-depth", "8", "BGRA:" + raw}), 0);
    std::string key = path;
    // The bundle keeps its members in lower case: "Buttons/Focus.png" is looked up and listed as
    // "buttons/focus.png", and the key has to match that.
    std::transform(key.begin(), key.end(), key.begin(), ::tolower);
    m_pixels[key] = ReadFile(raw);
  }

  std::string Bundle(const std::string& name, bool store = false)
  {
    const std::string tool = std::string(PEMTAR_SOURCE_DIR) + "/tools/make-texture-bundle";
    std::vector<std::string> args = {tool, m_tree.Path("in"), m_tree.Path(name)};
    // The option goes right behind the tool's name, ahead of the two paths.
    if (store)
      args.insert(args.begin() + 1, "--store");
    // A fatal assertion cannot be used in a function that returns a value, so a failed run is
    // recorded and the path returned all the same.
    EXPECT_EQ(testsupport::RunTool(args, "", "", true), 0);
    return m_tree.Path(name);
  }

  // Reads in pieces of the given size until nothing more comes. Failures come back as marker
  // texts, which match no pixels and so fail the caller's comparison.
  static std::string ReadAll(const std::string& url, size_t piece)
  {
    XFILE::CFile file;
    if (!file.Open(url))
      return "<not opened>";
    std::string content;
    std::vector<char> buffer(piece);
    ssize_t read = 0;
    while ((read = file.Read(buffer.data(), buffer.size())) > 0)
      content.append(buffer.data(), static_cast<size_t>(read));
    return read < 0 ? "<read error>" : content;
  }

  // Folders are entered with -1, so that they cannot be confused with an empty file. The map drops
  // the listing order.
  static std::map<std::string, int64_t> List(const std::string& url)
  {
    XFILE::CTpkDirectory directory;
    CFileItemList items;
    EXPECT_TRUE(directory.GetDirectory(CURL(url), items)) << url;
    std::map<std::string, int64_t> listing;
    for (int i = 0; i < items.Size(); ++i)
      listing[items[i]->GetPath()] = items[i]->m_bIsFolder ? -1 : items[i]->m_dwSize;
    return listing;
  }

  // The tool's bundle with its two pictures made one member of two frames.
  std::string TwoFrames(const std::string& from, const std::string& name)
  {
    const std::string bundle = ReadFile(from);
    // The header is the first five bytes and a 4-byte entry count, low byte first, so the entries
    // start at byte 9. The explicit lengths here and below are needed because the literals contain
    // zero bytes.
    std::string table = bundle.substr(0, 5) + std::string("\x01\0\0\0", 4);
    std::string path = "anim/two.gif";
    path.resize(256, '\0');
    table += path + std::string("\x03\0\0\0\x02\0\0\0", 8);
    // Takes the frame record out of each old entry, at bytes 273 and 577. The new table ends at
    // byte 353 and the old one at 617; the rest of the old table is left as filler, so the offsets
    // inside the records need no change.
    for (size_t entry = 0; entry < 2; ++entry)
      table += bundle.substr(9 + entry * EntrySize + 264, 40);
    // The frames' bytes stay where the records point.
    return m_tree.Write(name, table + bundle.substr(table.size()));
  }

  std::map<std::string, std::string> m_pixels;
};

} // namespace

TEST_F(TpkTest, ListsAndReadsWhatTheBundleToolWrites)
{
  // Mixed case, nested folders and a half-transparent colour are all needed by the checks below.
  Picture("Buttons/Focus.png", "20x10", "#102030");
  Picture("Buttons/Nested/Deep.png", "3x7", "rgba(10,200,30,0.5)");
  Picture("Logo.png", "64x64", "#ff8000");

  // The two runs use different file names, so the second cannot be served by the reader of the
  // first.
  for (const bool store : {false, true})
  {
    const std::string bundle = Bundle(store ? "stored.tpk" : "packed.tpk", store);
    SCOPED_TRACE(bundle);

    // The bundle file itself lists as the root of its tpk:// path.
    const std::map<std::string, int64_t> root = {
        {TpkUrl(bundle, "buttons/"), -1},
        {TpkUrl(bundle, "logo.png"), 64 * 64 * 4},
    };
    EXPECT_EQ(List(bundle), root);
    EXPECT_EQ(List(TpkUrl(bundle)), root);
    const std::map<std::string, int64_t> buttons = {
        {TpkUrl(bundle, "buttons/focus.png"), 20 * 10 * 4},
        {TpkUrl(bundle, "buttons/nested/"), -1},
    };
    EXPECT_EQ(List(TpkUrl(bundle, "buttons")), buttons);

    for (const auto& [member, pixels] : m_pixels)
    {
      // The large piece exceeds every member, the biggest having 16384 bytes; seven bytes make
      // most reads start in the middle of a 4-byte pixel.
      for (const size_t piece : {size_t{65536}, size_t{7}})
        EXPECT_TRUE(ReadAll(TpkUrl(bundle, member), piece) == pixels) << member << " " << piece;
    }
    EXPECT_TRUE(ReadAll(TpkUrl(bundle, "Buttons/FOCUS.png"), 4096) == m_pixels["buttons/focus.png"])
        << "members are looked up in lower case";

    XFILE::CTpkFile file;
    struct stat info
    {};
    ASSERT_EQ(file.Stat(CURL(TpkUrl(bundle)), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    ASSERT_EQ(file.Stat(CURL(TpkUrl(bundle, "logo.png")), &info), 0);
    EXPECT_EQ(info.st_size, 64 * 64 * 4);
    EXPECT_EQ(file.Stat(CURL(TpkUrl(bundle, "absent.png")), &info), -1);
    EXPECT_FALSE(file.Exists(CURL(TpkUrl(bundle, "absent.png"))));
    EXPECT_TRUE(file.Exists(CURL(TpkUrl(bundle, "logo.png"))));

    ASSERT_TRUE(file.Open(CURL(TpkUrl(bundle, "logo.png"))));
    // An open file refuses another Open until it is closed.
    EXPECT_FALSE(file.Open(CURL(TpkUrl(bundle, "logo.png")))) << "already open";
    CTPKFFrame frame;
    ASSERT_TRUE(file.GetFirstFrameRecord(frame));
    EXPECT_EQ(frame.width, 64u);
    EXPECT_EQ(frame.height, 64u);
    file.Close();
    // The frame record is only to be had while the file is open.
    EXPECT_FALSE(file.GetFirstFrameRecord(frame));
  }

  // Through the front object a bundle file is a folder of tpk:// items.
  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(m_tree.Path("packed.tpk"), items, "", 0));
  EXPECT_EQ(items.Size(), 2);
}

TEST_F(TpkTest, ReadsAcrossFramesAndSeeksBack)
{
  // These give 2400 and 400 bytes, 2800 together. The expected content relies on the tool entering
  // a.png before b.png, since the frames are taken in table order.
  Picture("a.png", "30x20", "#112233");
  Picture("b.png", "10x10", "rgba(1,2,3,0.25)");
  for (const bool store : {false, true})
  {
    const std::string bundle = TwoFrames(Bundle("frames.tpk", store),
                                         store ? "two-stored.tpk" : "two-packed.tpk");
    const std::string whole = m_pixels["a.png"] + m_pixels["b.png"];
    const int64_t first = static_cast<int64_t>(m_pixels["a.png"].size());
    const int64_t length = static_cast<int64_t>(whole.size());

    XFILE::CTpkFile file;
    ASSERT_TRUE(file.Open(CURL(TpkUrl(bundle, "anim/two.gif"))));
    EXPECT_EQ(file.GetLength(), length);

    // One read from inside the first frame into the second.
    ASSERT_EQ(file.Seek(first - 100, SEEK_SET), first - 100);
    std::string bytes(300, '\0');
    // Starting at 2300, the read takes the last 100 bytes of the first frame and 200 of the
    // second.
    ASSERT_EQ(file.Read(bytes.data(), bytes.size()), 300);
    EXPECT_TRUE(bytes == whole.substr(static_cast<size_t>(first - 100), 300));

    // Each seek is followed by a read of up to 64 bytes, which the relative one counts on: after
    // the read at 2405 the position is 2469, and 2402 back from there is 67. Unlike the last byte,
    // the end itself is refused as a target.
    const struct
    {
      int64_t offset;
      int whence;
      int64_t position; // -1: refused
    } seeks[] = {
        {10, SEEK_SET, 10},
        {first + 5, SEEK_SET, first + 5},
        {-(first + 5) + 3, SEEK_CUR, 3 + 64},
        {-1, SEEK_END, length - 1},
        {0, SEEK_END, -1},
        {length, SEEK_SET, -1},
        {-1, SEEK_SET, -1},
        {0, 3, -1},
    };
    int64_t position = file.GetPosition();
    for (const auto& seek : seeks)
    {
      const int64_t result = file.Seek(seek.offset, seek.whence);
      EXPECT_EQ(result, seek.position) << seek.offset << "/" << seek.whence;
      // A refused seek leaves the position alone, so the next read must go on where the last one
      // stopped, at the end with zero bytes.
      if (result >= 0)
        position = result;
      std::string piece(64, '\0');
      const ssize_t read = file.Read(piece.data(), piece.size());
      ASSERT_GE(read, 0);
      piece.resize(static_cast<size_t>(read));
      EXPECT_TRUE(piece == whole.substr(static_cast<size_t>(position), 64)) << position;
      position += read;
    }
  }
}

TEST_F(TpkTest, ABundleRewrittenOrReplacedIsOpenedAgain)
{
  Picture("old.png", "4x4", "#000000");
  const std::string bundle = Bundle("changing.tpk");
  CBundleReaderCache& cache = CBundleReaderCache::GetInstance();
  const std::shared_ptr<CTPKFReader> first = cache.AcquireReader(CURL(TpkUrl(bundle)));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.AcquireReader(CURL(TpkUrl(bundle, "old.png"))), first) << "one reader per bundle";
  EXPECT_EQ(cache.FindReader(CURL(TpkUrl(bundle))), first);

  // The tool replaces the file by a rename: the open file never changes.
  std::filesystem::remove(m_tree / "in/old.png");
  Picture("new.png", "4x4", "#ffffff");
  Bundle("changing.tpk");
  // Acquiring is what notices the new file: the cache opens another reader and closes the old one,
  // even though this test still holds a pointer to it.
  const std::shared_ptr<CTPKFReader> second = cache.AcquireReader(CURL(TpkUrl(bundle)));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(first->IsOpen()) << "the replaced reader is closed";
  EXPECT_TRUE(second->Exists("new.png"));
  EXPECT_TRUE(ReadAll(TpkUrl(bundle, "new.png"), 4096) == m_pixels["new.png"]);

  // Rewritten in place, within the same second.
  const std::string renamed = ReadFile(bundle);
  std::string edited = renamed;
  const size_t name = edited.find("new.png");
  ASSERT_NE(name, std::string::npos);
  // Both names have seven characters, so no offset moves and the file size does not give the
  // change away.
  edited.replace(name, 7, "one.png");
  testsupport::WriteFile(bundle, edited);
  const std::shared_ptr<CTPKFReader> third = cache.AcquireReader(CURL(TpkUrl(bundle)));
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(third->Exists("one.png"));

  // The cache lets go of the reader and closes it; the pointer held here stays valid but refers to
  // a closed reader.
  cache.ReleaseReader(CURL(TpkUrl(bundle)));
  EXPECT_FALSE(third->IsOpen());
  EXPECT_EQ(cache.FindReader(CURL(TpkUrl(bundle))), nullptr);
}

TEST_F(TpkTest, ThreadsShareOneReader)
{
  Picture("x.png", "200x100", "#345678");
  Picture("y.png", "100x200", "#876543");
  const std::string bundle = Bundle("shared.tpk");
  std::vector<std::thread> threads;
  // Each thread counts its own mismatches here, and the sum is checked once after all have been
  // joined.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 6; ++t)
  {
    threads.emplace_back([&, t] {
      const std::string member = t % 2 ? "x.png" : "y.png";
      for (int i = 0; i < 60; ++i)
      {
        // A member has 80000 bytes and takes more than one read, so the threads' reads can
        // interleave. The lookup in m_pixels is only a shared read because both keys exist
        // already; a missing key would be inserted and race.
        if (ReadAll(TpkUrl(bundle, member), 65536) != m_pixels[member])
          ++wrong;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(TpkTest, ABrokenFrameFailsTheReadAndClosesTheFile)
{
  Picture("a.png", "16x16", "#123456");
  const std::string bundle = Bundle("broken.tpk");
  std::string bytes = ReadFile(bundle);
  // The LZO stream of the only frame, cut short.
  bytes.resize(bytes.size() - 8);
  const std::string broken = m_tree.Write("cut.tpk", bytes);

  XFILE::CTpkFile file;
  // Opening succeeds since the table at the front is intact; the damage shows only when the frame
  // is unpacked for the first read.
  ASSERT_TRUE(file.Open(CURL(TpkUrl(broken, "a.png"))));
  char buffer[64];
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(file.GetPosition(), -1) << "closed";
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), -1);
}
