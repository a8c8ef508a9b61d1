// The library against real archives: listings and member bytes against
// bsdtar and the members' own checksums, to folders and through the memory
// sink.

#include "filesystem/protocols/lib/RarNames.h"
#include "filesystem/protocols/lib/RarPort.h"
#include "filesystem/protocols/lib/test/RarFixtures.h"
#include "testsupport/LogCapture.h"
#include "testsupport/RarStreamReader.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using rartest::Crc;
using testsupport::CTempFolder;
using testsupport::ReadFile;

namespace
{

// One row of the table: which files to open, how to open them and which checks apply to the
// result.
struct Fixture
{
  // Becomes part of the test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  // One archive, the volumes of a set in order, or the stem of cut pieces.
  std::vector<const char*> files;
  // When set, only the first entry of files is used, as the stem, and the joined pieces count as
  // one volume.
  bool pieces;
  // bsdtar's bytes are right for every member.
  bool bsdtarBytes;
  // Encrypted members: without a password they must fail clearly.
  std::vector<const char*> refused;
};

// Must stay ahead of the table: objects at namespace scope are initialised in order within a file,
// and the rows copy this one.
const std::vector<const char*> none;

// A row whose bytes are not compared with bsdtar's is still held to the size and checksum that the
// archive records for each member.
const Fixture fixtures[] = {
    {"plain", {"read_format_rar.rar"}, false, true, none},
    {"normal", {"read_format_rar_compress_normal.rar"}, false, true, none},
    {"best", {"read_format_rar_compress_best.rar"}, false, true, none},
    {"multi_lzss_blocks", {"read_format_rar_multi_lzss_blocks.rar"}, false, false, none},
    {"lowdist_reset", {"read_format_rar3_lowdist_reset.rar"}, false, false, none},
    {"binary", {"read_format_rar_binary_data.rar"}, false, true, none},
    {"unicode", {"read_format_rar_unicode.rar"}, false, true, none},
    {"windows", {"read_format_rar_windows.rar"}, false, true, none},
    {"subblock", {"read_format_rar_subblock.rar"}, false, true, none},
    {"sfx", {"read_format_rar_sfx.exe"}, false, true, none},
    {"filter", {"read_format_rar_filter.rar"}, false, true, none},
    {"ppmd", {"read_format_rar_ppmd_lzss_conversion.rar"}, false, false, none},
    {"encrypted4", {"read_format_rar4_encrypted.rar"}, false, true, {"b.txt", "d.txt"}},
    {"single_file_set",
     {"rar_multivolume_single_file.part1.rar", "rar_multivolume_single_file.part2.rar",
      "rar_multivolume_single_file.part3.rar"},
     false,
     false,
     none},
    {"multiple_files_set",
     {"rar_multivolume_multiple_files.part1.rar", "rar_multivolume_multiple_files.part2.rar",
      "rar_multivolume_multiple_files.part3.rar", "rar_multivolume_multiple_files.part4.rar",
      "rar_multivolume_multiple_files.part5.rar", "rar_multivolume_multiple_files.part6.rar"},
     false,
     false,
     none},
    {"uncompressed_set",
     {"rar_multivolume_uncompressed_files.part01.rar",
      "rar_multivolume_uncompressed_files.part02.rar",
      "rar_multivolume_uncompressed_files.part03.rar",
      "rar_multivolume_uncompressed_files.part04.rar",
      "rar_multivolume_uncompressed_files.part05.rar",
      "rar_multivolume_uncompressed_files.part06.rar",
      "rar_multivolume_uncompressed_files.part07.rar",
      "rar_multivolume_uncompressed_files.part08.rar",
      "rar_multivolume_uncompressed_files.part09.rar",
      "rar_multivolume_uncompressed_files.part10.rar"},
     false,
     false,
     none},
    {"ppmd_set",
     {"read_format_rar_multivolume.part0001.rar", "read_format_rar_multivolume.part0002.rar",
      "read_format_rar_multivolume.part0003.rar", "read_format_rar_multivolume.part0004.rar"},
     false,
     false,
     none},
    {"split", {"read_splitted_rar"}, true, true, none},
    {"split_seek", {"splitted_rar_seek_support"}, true, true, none},
    {"large_split", {"read_large_splitted_rar"}, true, false, none},
};

// Every test runs once per row. SetUp turns the row into a list of volumes, and the tests then
// open the first of them and set the library's answers against bsdtar's or the archive's own
// records.
class RarFixtureTest : public ::testing::TestWithParam<Fixture>
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    m_dir = rartest::FixtureDir();
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so Archive() is not
    // reached while m_volumes is empty.
    if (m_dir.empty())
      GTEST_SKIP() << "RAR fixtures not found: set PEMTAR_FIXTURES to the shared fixtures "
                      "folder (default " PEMTAR_FIXTURES_DIR ")";
    if (!testsupport::HaveTool("bsdtar"))
      GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed: run tools/install-deps";
    const Fixture& fixture = GetParam();
    if (fixture.pieces)
    {
      m_volumes.push_back(rartest::JoinPieces(m_dir, fixture.files[0], m_temp));
    }
    else
    {
      for (const char* file : fixture.files)
        m_volumes.push_back(m_dir + "/" + file);
    }
  }

  // Only the first volume is handed over; the library has to find the rest of a set by itself.
  // Needs a completed SetUp, since front() of an empty vector is undefined.
  std::string Archive() const { return m_volumes.front(); }

  bool IsRefused(const std::string& name) const
  {
    for (const char* later : GetParam().refused)
      if (name == later)
        return true;
    return false;
  }

  // A copy of what the listing says about a member, which stays valid after the library's list is
  // freed.
  struct Member
  {
    std::string name;
    int64_t size;
    uint32_t crc;
    bool folder;
  };

  // Walks the library's linked list in archive order and copies each entry before the list is
  // released.
  std::vector<Member> List() const
  {
    std::vector<Member> members;
    RarListEntry* list = nullptr;
    const int count = RarPortList(Archive().c_str(), &list);
    for (RarListEntry* entry = list; entry != nullptr; entry = entry->next)
    {
      const std::wstring wide = entry->wideName;
      // The wide name wins and the narrow one serves only when it is empty. The size comes in two
      // 32-bit halves, and the high one is widened before the shift because shifting a 32-bit
      // value by 32 is undefined. A high half of 1 and a low half of 0 give 4294967296.
      members.push_back(
          {wide.empty() ? std::string(entry->name) : RarPort::WideToUtf8(wide),
           static_cast<int64_t>((static_cast<uint64_t>(entry->highUnpackedSize) << 32) |
                                entry->unpackedSize),
           entry->fileCrc, (entry->attributes & 0x10) != 0});
    }
    RarPortFreeList(list);
    // A failure code returned in place of a count shows up here too. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    EXPECT_EQ(count, static_cast<int>(members.size()));
    return members;
  }

  std::string m_dir;
  CTempFolder m_temp{"pemtar-rar"};
  std::vector<std::string> m_volumes;
};

} // namespace

TEST_P(RarFixtureTest, ListsWhatBsdtarLists)
{
  const std::vector<rartest::OracleEntry> oracle = rartest::OracleList(m_volumes, m_temp);
  const std::vector<Member> members = List();
  // Must stop the test on a mismatch, since the loop indexes both lists with the same i. Comparing
  // by position also checks the order.
  ASSERT_EQ(members.size(), oracle.size());
  for (size_t i = 0; i < members.size(); ++i)
  {
    EXPECT_EQ(members[i].name, oracle[i].name) << i;
    // bsdtar shows links with size 0; their data is the target text.
    const int64_t size = oracle[i].link ? static_cast<int64_t>(oracle[i].linkTarget.size())
                                        : oracle[i].size;
    EXPECT_EQ(members[i].size, size) << members[i].name;
  }
}

TEST_P(RarFixtureTest, ExtractsEveryMemberWhole)
{
  const std::vector<rartest::OracleEntry> oracle = rartest::OracleList(m_volumes, m_temp);
  const std::vector<Member> members = List();
  ASSERT_EQ(members.size(), oracle.size());
  const Fixture& fixture = GetParam();
  // With nothing refused, the whole archive at once; else member by member,
  // each into a folder of its own.
  const bool whole = fixture.refused.empty();
  const std::string all = m_temp.Folder() + "all";
  if (whole)
  {
    // A null member name takes every member, and 1 is the result for success.
    ASSERT_EQ(
        RarPortExtract(Archive().c_str(), all.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr),
        1);
  }
  for (size_t i = 0; i < members.size(); ++i)
  {
    const Member& member = members[i];
    std::string path = all + "/" + member.name;
    if (!whole && !oracle[i].folder)
    {
      // The index keeps members with the same last name apart, and a file left by an earlier
      // member cannot pass for this one.
      const std::string folder = m_temp.Folder() + "member" + std::to_string(i);
      const bool refused = IsRefused(member.name);
      EXPECT_EQ(RarPortExtract(Archive().c_str(), folder.c_str(), member.name.c_str(), nullptr,
                               nullptr, nullptr, nullptr),
                refused ? 0 : 1)
          << member.name;
      // Extracting a single member drops its folders: "dir/b.txt" lands as "b.txt" directly in the
      // target folder.
      path = folder + "/" + RarPort::PathLastComponent(member.name);
      if (refused)
      {
        EXPECT_FALSE(std::filesystem::exists(path)) << "a failed member is not left behind";
        continue;
      }
    }
    if (oracle[i].folder)
    {
      // Member by member, folders are not extracted, so there is nothing on disk to look for.
      if (whole)
      {
        EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
      }
      continue;
    }
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), member.size) << path;
    // The checksum comes from the archive's listing, so this check works without bsdtar's bytes.
    EXPECT_EQ(Crc(bytes), member.crc) << path;
    if (oracle[i].link)
    {
      // A link is expected to read back as its target text, and that settles the check without
      // asking bsdtar for bytes.
      EXPECT_EQ(bytes, oracle[i].linkTarget) << path;
      continue;
    }
    std::string expected;
    // The comparison is left out when the row rules it out or when bsdtar's bytes cannot be had;
    // the size and checksum have been checked by then.
    if (fixture.bsdtarBytes && rartest::OracleBytes(Archive(), member.name, m_temp, expected))
    {
      // Compared inside EXPECT_TRUE so that a mismatch prints the path and not two whole binary
      // files.
      EXPECT_TRUE(bytes == expected) << path << " differs from bsdtar's bytes";
    }
  }
}

TEST_P(RarFixtureTest, StreamsEveryMemberThroughTheMemorySink)
{
  for (const Member& member : List())
  {
    // Folders have no bytes to stream, and refused members need a password that is not given here.
    if (member.folder || IsRefused(member.name))
      continue;
    testsupport::CRarStreamReader reader;
    ASSERT_TRUE(reader.Open(Archive(), member.name)) << member.name;
    std::string bytes;
    char chunk[70000];
    ssize_t got = 0;
    // A read may return less than the chunk holds, so only the returned count is appended. The
    // loop ends on 0 as well as on a negative result.
    while ((got = reader.Read(chunk, sizeof(chunk))) > 0)
      bytes.append(chunk, static_cast<size_t>(got));
    // Tells a clean end from a read error, as both leave the loop.
    EXPECT_EQ(got, 0) << member.name;
    reader.Close();
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), member.size) << member.name;
    EXPECT_EQ(Crc(bytes), member.crc) << member.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, RarFixtureTest, ::testing::ValuesIn(fixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                           // Names each run after its row, so a failure shows the label where
                           // GoogleTest would otherwise print an index.
                           return std::string(info.param.label);
                         });
