/*
 * Checks CTPKFReader against bundles built byte by byte, and at the end against those written by
 * the bundle tool. FileRecord lists go through Table, which serialises them with Put32 and Put64;
 * Write then stores the bytes in the fixture's temporary folder and returns the path for Open. The
 * layout is spelled out here apart from the reader, so a field read in the wrong order or width
 * shows up as a failure.
 */
#include "rendering/lib/TPKFReader.h"

#include "rendering/lib/TextureFormat.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Members stand in file order and take 40 bytes there: 3 x 4, 2 x 8, 4 and 8. Table writes them
// one by one because the struct itself may hold padding.
struct FrameRecord
{
  uint32_t width, height, format;
  uint64_t packed, unpacked;
  uint32_t duration;
  uint64_t offset;
};

struct FileRecord
{
  std::string path; // up to 256 bytes, NUL-padded
  uint32_t loop;
  std::vector<FrameRecord> frames;
};

// The cast keeps the low eight bits, so the least significant byte goes first: 513 becomes 01 02
// 00 00.
void Put32(std::string& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>(v >> (8 * i));
}

void Put64(std::string& out, uint64_t v)
{
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// A count of ~0u stands for the real number of files; another value lets a test write a head that
// disagrees with its records.
std::string Table(const std::vector<FileRecord>& files, char version = '2', uint32_t count = ~0u)
{
  std::string out = "TPKF";
  out += version;
  Put32(out, count == ~0u ? static_cast<uint32_t>(files.size()) : count);
  for (const FileRecord& file : files)
  {
    std::string name = file.path;
    name.resize(256, '\0');
    out += name;
    Put32(out, file.loop);
    Put32(out, static_cast<uint32_t>(file.frames.size()));
    for (const FrameRecord& f : file.frames)
    {
      Put32(out, f.width);
      Put32(out, f.height);
      Put32(out, f.format);
      Put64(out, f.packed);
      Put64(out, f.unpacked);
      Put32(out, f.duration);
      Put64(out, f.offset);
    }
  }
  return out;
}

class TPKFReaderTest : public ::testing::Test
{
protected:
  std::string Write(const std::string& name, const std::string& content)
  {
    return m_temp.Write(name, content);
  }
  testsupport::CTempFolder m_temp{"pemtar-tpk"};
};

TEST_F(TPKFReaderTest, ReadsTheTableAndFramesOfAHandMadeBundle)
{
  // Two pixels of 4 bytes: packed and unpacked size are both 8, so the frame counts as not packed.
  const FrameRecord still{2, 1, FMT_A8R8G8B8 | FMT_OPAQUE, 8, 8, 0, 313 + 304};
  std::string bundle = Table(
      {{"a/b.png", 0, {still}},
       {"anim.gif", 7, {{1, 1, FMT_A8R8G8B8, 4, 4, 50, 0}, {1, 1, FMT_A8R8G8B8, 4, 4, 60, 4}}}});
  // One still (264 + 40) and one animation (264 + 80) after the 9-byte head.
  ASSERT_EQ(bundle.size(), 9u + 304u + 344u);
  bundle += std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

  CTPKFReader reader;
  ASSERT_TRUE(reader.Open(Write("t.tpk", bundle)));
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_EQ(reader.GetHeaderSize(), 9u + 304u + 344u);
  EXPECT_TRUE(reader.Exists("a/b.png"));
  EXPECT_FALSE(reader.Exists("A/B.png")) << "paths are looked up exactly as stored";

  CTPKFFile file;
  // Neither frame of the animation carries FMT_OPAQUE, so both have alpha, and their sizes add up
  // to 4 + 4 = 8.
  ASSERT_TRUE(reader.Get("anim.gif", file));
  EXPECT_EQ(file.loop, 7u);
  ASSERT_EQ(file.frames.size(), 2u);
  EXPECT_EQ(file.frames[1].duration, 60u);
  EXPECT_EQ(file.GetUnpackedSize(), 8u);
  EXPECT_TRUE(file.frames[0].HasAlpha());

  ASSERT_TRUE(reader.Get("a/b.png", file));
  EXPECT_FALSE(file.frames[0].HasAlpha());
  EXPECT_EQ(file.frames[0].GetFormat(), FMT_A8R8G8B8);
  EXPECT_FALSE(file.frames[0].IsPacked());
  // Frame data may lie anywhere: this one points at the bytes after the table.
  file.frames[0].offset = 9 + 304 + 344;
  std::vector<uint8_t> buffer(8);
  ASSERT_TRUE(reader.Load(file.frames[0], buffer.data()));
  EXPECT_EQ(buffer[7], 8);

  const std::vector<CTPKFFile> files = reader.GetFiles();
  ASSERT_EQ(files.size(), 2u);
  // The map sorts by byte, and '/' (0x2F) comes before 'n', so this path precedes "anim.gif".
  EXPECT_EQ(files[0].path, "a/b.png");

  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.Exists("a/b.png"));
}

// The truncated record keeps 20 of its 40 bytes: width, height, format and packed size are read,
// then the unpacked size comes up short. The wrong magic case has a full nine bytes, so only its
// letters can make it fail.
TEST_F(TPKFReaderTest, EdgesOfTheTable)
{
  const std::string longName(256, 'x');
  struct Case
  {
    const char* what;
    std::string content;
    bool opens;
  } cases[] = {
      {"empty bundle", Table({}), true},
      {"anything may follow the table", Table({}) + "trailing", true},
      {"version 3", Table({}, '3'), false},
      {"wrong magic", "TPKX2" + std::string(4, '\0'), false},
      {"count larger than the records", Table({{"a", 0, {}}}, '2', 2), false},
      {"truncated frame record",
       Table({{"a", 0, {{1, 1, 16, 4, 4, 0, 0}}}}).substr(0, 9 + 264 + 20), false},
      {"256-byte name without NUL", Table({{longName, 0, {}}}), true},
      {"two records of one path", Table({{"same", 1, {}}, {"same", 2, {}}}), true},
      {"empty file", "", false},
  };
  // Every case reuses one file name; the reader is destroyed, and its file closed, before the next
  // Write.
  for (const Case& c : cases)
  {
    CTPKFReader reader;
    EXPECT_EQ(reader.Open(Write("case.tpk", c.content)), c.opens) << c.what;
  }

  CTPKFReader reader;
  ASSERT_TRUE(reader.Open(Write("long.tpk", Table({{longName, 0, {}}}))));
  EXPECT_TRUE(reader.Exists(longName));
  ASSERT_TRUE(reader.Open(Write("dup.tpk", Table({{"same", 1, {}}, {"same", 2, {}}}))));
  CTPKFFile file;
  ASSERT_TRUE(reader.Get("same", file));
  EXPECT_EQ(file.loop, 1u) << "the first record of a path wins";
  EXPECT_FALSE(CTPKFReader().Open(""));
}

// Load takes the frame as given and does not look it up in the table, so a hand-made one will do.
// The file has 13 bytes, a 9-byte head and "abcd", which leaves exactly four at offset 9.
TEST_F(TPKFReaderTest, LoadRefusesFramesItCannotRead)
{
  CTPKFReader reader;
  ASSERT_TRUE(reader.Open(Write("t.tpk", Table({}) + "abcd")));
  CTPKFFrame frame;
  frame.packedSize = 4;
  frame.offset = 9;
  std::vector<uint8_t> buffer(8);
  EXPECT_TRUE(reader.Load(frame, buffer.data()));
  EXPECT_EQ(std::memcmp(buffer.data(), "abcd", 4), 0);
  frame.packedSize = 5;
  EXPECT_FALSE(reader.Load(frame, buffer.data())) << "past the end";
  // Refused before any read, so the 8-byte buffer is not overrun.
  frame.packedSize = uint64_t{1} << 32;
  EXPECT_FALSE(reader.Load(frame, buffer.data())) << "packed sizes of 2^32 and more";
  reader.Close();
  frame.packedSize = 4;
  EXPECT_FALSE(reader.Load(frame, buffer.data())) << "closed";
}

TEST_F(TPKFReaderTest, ReadsWhatTheBundleToolWrites)
{
  if (!testsupport::HaveTool("convert"))
    GTEST_SKIP() << "ImageMagick is missing";
  std::filesystem::create_directories(m_temp.Root() / "in/Buttons");
  ASSERT_EQ(testsupport::RunTool(
                {"convert", "-size", "20x10", "xc:#102030", m_temp.Path("in/Buttons/Focus.png")}),
            0);
  ASSERT_EQ(testsupport::RunTool(
                {"convert", "-size", "3x2", "xc:rgba(255,0,0,0.5)", m_temp.Path("in/half.png")}),
            0);
  const std::string tool = std::string(PEMTAR_SOURCE_DIR) + "/tools/make-texture-bundle";
  // The same folder is bundled twice, with and without --store, so that one set of checks covers
  // packed and raw frames.
  ASSERT_EQ(testsupport::RunTool({tool, m_temp.Path("in"), m_temp.Path("Textures.tpk")}), 0);
  ASSERT_EQ(testsupport::RunTool({tool, "--store", m_temp.Path("in"), m_temp.Path("Stored.tpk")}),
            0);

  for (const char* bundle : {"Textures.tpk", "Stored.tpk"})
  {
    CTPKFReader reader;
    ASSERT_TRUE(reader.Open(m_temp.Path(bundle))) << bundle;
    CTPKFFile file;
    ASSERT_TRUE(reader.Get("buttons/focus.png", file)) << "names are stored normalised";
    ASSERT_EQ(file.frames.size(), 1u);
    const CTPKFFrame& frame = file.frames[0];
    EXPECT_EQ(frame.width, 20u);
    EXPECT_EQ(frame.height, 10u);
    EXPECT_EQ(frame.GetFormat(), FMT_A8R8G8B8);
    EXPECT_FALSE(frame.HasAlpha());
    EXPECT_EQ(frame.unpackedSize, 20u * 10u * 4u);
    // IsPacked only compares the two sizes: the packed frame must differ from 800 bytes, while the
    // stored one has 800 for both.
    EXPECT_EQ(frame.IsPacked(), std::string(bundle) == "Textures.tpk")
        << "a flat picture packs well";
    ASSERT_TRUE(reader.Get("half.png", file));
    EXPECT_TRUE(file.frames[0].HasAlpha());
  }

  // A picture the tool cannot read fails the run and leaves no bundle behind.
  m_temp.Write("in/broken.png", "\x89PNG\r\n\x1a\n garbage");
  // The folder still holds the two good pictures, so a single bad one is enough to fail the run.
  EXPECT_EQ(
      testsupport::RunTool({tool, m_temp.Path("in"), m_temp.Path("Broken.tpk")}, "", "", true), 1);
  EXPECT_FALSE(std::filesystem::exists(m_temp.Path("Broken.tpk")));
}

} // namespace
