// The entry points on archives built for the case and on the shared ones:
// where members land, how failures are answered, volumes, progress.

#include "filesystem/protocols/lib/RarNames.h"
#include "filesystem/protocols/lib/RarPort.h"
#include "filesystem/protocols/lib/test/RarBuilder.h"
#include "filesystem/protocols/lib/test/RarFixtures.h"
#include "testsupport/LogCapture.h"
#include "testsupport/RarStreamReader.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

using rartest::Stored;
using testsupport::CTempFolder;
using testsupport::ReadFile;

namespace
{

class RarExtractTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  int Extract(const std::string& archive, const char* member = nullptr,
              int64_t* headerOffset = nullptr, RarProgressCallback progress = nullptr,
              void* context = nullptr)
  {
    return RarPortExtract(archive.c_str(), Out().c_str(), member, nullptr, headerOffset, progress,
                          context);
  }

  std::string Out() const { return m_tree.Path("out"); }

  // Every file below the tree, relative to it.
  std::set<std::string> Files() const
  {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_tree.Root()))
      if (entry.is_regular_file())
        files.insert(std::filesystem::relative(entry.path(), m_tree.Root()).string());
    return files;
  }

  std::vector<std::string> ListNames(const std::string& archive, int* count = nullptr)
  {
    RarListEntry* list = nullptr;
    const int listed = RarPortList(archive.c_str(), &list);
    if (count != nullptr)
      *count = listed;
    std::vector<std::string> names;
    for (RarListEntry* entry = list; entry != nullptr; entry = entry->next)
      names.emplace_back(entry->name);
    RarPortFreeList(list);
    return names;
  }

  CTempFolder m_tree{"pemtar-rarx"};
};

} // namespace

TEST_F(RarExtractTest, KeepsEveryMemberBelowTheDestination)
{
  std::vector<Stored> members = {
      {"../../evil.txt", "1"}, {"/abs.txt", "2"},        {"C:\\drive.txt", "3"},
      {"a/../../b.txt", "4"},  {"..\\..\\win.ini", "5"}, {"\\\\srv\\share\\unc.txt", "6"},
  };
  // A Unicode name climbing out; its 8-bit name looks harmless.
  Stored unicode{"harmless.txt", "7"};
  unicode.flags = 0x0200;
  // High byte 0, then flag bytes of four one-byte units: "../../u.txt".
  unicode.nameField = std::string("harmless.txt") + '\0' + std::string("\0\0../.\0./u.\0txt", 15);
  members.push_back(unicode);
  members.push_back({"..", "8"});
  const std::string archive = m_tree.Write("in/hostile.rar", rartest::Archive(members));
  EXPECT_EQ(Extract(archive), 1);
  const std::set<std::string> expected = {"in/hostile.rar", "out/evil.txt", "out/abs.txt",
                                          "out/drive.txt",  "out/b.txt",    "out/win.ini",
                                          "out/unc.txt",    "out/u.txt"};
  EXPECT_EQ(Files(), expected);
}

TEST_F(RarExtractTest, AnswersFailuresAsFailures)
{
  testsupport::CLogCapture log;
  const std::string text = m_tree.Write("in/notes.txt", std::string(5000, 'x'));
  EXPECT_EQ(Extract(text), 0) << "no RAR archive";
  EXPECT_TRUE(log.Has("is not a RAR archive"));
  EXPECT_EQ(Extract(m_tree.Path("in/missing.rar")), 0);
  EXPECT_FALSE(std::filesystem::exists(Out()));
  EXPECT_EQ(Extract("smb://user:secret@nohost/share/a.rar"), 0);
  EXPECT_TRUE(log.Has("RarPort: cannot open smb://"));
  EXPECT_FALSE(log.Has("secret")) << "credentials stay out of the log";

  Stored damaged{"damaged.bin", rartest::Noise(1000)};
  damaged.crcOfData = false;
  damaged.crc = 0x12345678;
  const std::string crcArchive = m_tree.Write("in/crc.rar", rartest::Archive({damaged}));
  EXPECT_EQ(Extract(crcArchive), 0);
  EXPECT_FALSE(std::filesystem::exists(Out() + "/damaged.bin")) << "damaged data is not left";
  EXPECT_TRUE(log.Has("damaged.bin is damaged (CRC error)"));

  // The header promises more than the archive holds.
  const std::string whole = rartest::Archive({{"cut.bin", rartest::Noise(4000)}}, 0, false);
  const std::string cut = m_tree.Write("in/cut.rar", whole.substr(0, whole.size() - 1000));
  EXPECT_EQ(Extract(cut), 0);
  EXPECT_FALSE(std::filesystem::exists(Out() + "/cut.bin"));

  testsupport::CRarStreamReader reader(2000);
  ASSERT_TRUE(reader.Open(crcArchive, "damaged.bin"));
  char buffer[2000];
  EXPECT_EQ(reader.Read(buffer, sizeof(buffer)), -1) << "the stream says the member is damaged";
}

TEST_F(RarExtractTest, NamesThatDifferInCaseAreTwoMembers)
{
  const std::string archive = m_tree.Write(
      "in/case.rar", rartest::Archive({{"A.txt", "upper"}, {"a.txt", "lower"}, {"b", "b"}}));
  int count = 0;
  EXPECT_EQ(ListNames(archive, &count), (std::vector<std::string>{"A.txt", "a.txt", "b"}));
  EXPECT_EQ(count, 3);
}

TEST_F(RarExtractTest, ArchivesThatBreakOffFail)
{
  const Stored one{"one.txt", "1"};
  const Stored two{"two.txt", rartest::Noise(300)};
  const Stored three{"three.txt", "3"};
  const std::string head = rartest::Marker() + rartest::MainBlock();
  const std::string first = head + rartest::FileBlock(one);
  Stored brokenFirst = one;
  brokenFirst.breakChecksum = true;
  Stored huge = two;
  huge.sizeOfData = false;
  huge.packSize = 0xFFFFFFF0u;
  huge.unpSize = 0xFFFFFFF0u;
  std::string hugeHeader = rartest::FileBlock(huge);
  hugeHeader.resize(hugeHeader.size() - two.data.size());
  const struct
  {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut at a block header", first + rartest::FileBlock(two) + rartest::FileBlock(three)},
      {"cut before the second member", first},
      {"corrupt first header",
       head + rartest::FileBlock(brokenFirst) + rartest::FileBlock(two) + rartest::EndBlock()},
      {"huge pack size", first + hugeHeader + rartest::FileBlock(three) + rartest::EndBlock()},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Out());
    EXPECT_EQ(Extract(m_tree.Write("in/broken.rar", c.bytes)), 0);
  }
  EXPECT_EQ(Extract(m_tree.Write("in/whole.rar", rartest::Archive({one, two, three}))), 1);
}

TEST_F(RarExtractTest, ExtractsByNameAndJumpsToTheHeader)
{
  // The second block is broken: only a jump past it reaches the third.
  Stored broken{"broken.txt", "b"};
  std::string brokenBlock = rartest::FileBlock(broken);
  brokenBlock[5] = 2;
  brokenBlock[6] = 0;
  const std::string first = rartest::Marker() + rartest::MainBlock() +
                            rartest::FileBlock({"first.txt", "one"});
  const std::string archive = m_tree.Write(
      "in/jump.rar",
      first + brokenBlock + rartest::FileBlock({"dir/third.txt", "3"}) + rartest::EndBlock());
  int64_t offset = static_cast<int64_t>(first.size() + brokenBlock.size());
  const int64_t headerAt = offset;
  EXPECT_EQ(Extract(archive, "dir/third.txt", &offset), 1);
  EXPECT_EQ(offset, headerAt) << "the member's header position is reported back";
  EXPECT_EQ(ReadFile(Out() + "/third.txt"), "3") << "by name: without the archive's folders";

  int64_t none = -1;
  std::filesystem::remove_all(Out());
  EXPECT_EQ(Extract(archive, "dir/third.txt", &none), 0);
  EXPECT_FALSE(std::filesystem::exists(Out() + "/third.txt")) << "the scan stops at the break";
  EXPECT_EQ(Extract(archive, "first.txt"), 1);
  EXPECT_EQ(ReadFile(Out() + "/first.txt"), "one");
  EXPECT_EQ(Extract(archive, ""), 0) << "an empty name matches nothing";
}

TEST_F(RarExtractTest, StopsWhenProgressSaysSo)
{
  const std::string archive = m_tree.Write(
      "in/big.rar", rartest::Archive({{"big.bin", rartest::Noise(3 << 20)}}));
  struct Calls
  {
    int count = 0;
    int lastPercent = -1;
  } calls;
  const auto stopAtOnce = [](void* context, int percent, const char*) {
    auto* seen = static_cast<Calls*>(context);
    ++seen->count;
    seen->lastPercent = percent;
    return false;
  };
  EXPECT_EQ(Extract(archive, nullptr, nullptr, stopAtOnce, &calls), 2);
  EXPECT_EQ(calls.count, 1);
  EXPECT_FALSE(std::filesystem::exists(Out() + "/big.bin")) << "a cut member is not left";

  const auto goOn = [](void* context, int percent, const char*) {
    static_cast<Calls*>(context)->lastPercent = percent;
    return true;
  };
  EXPECT_EQ(Extract(archive, nullptr, nullptr, goOn, &calls), 1);
  EXPECT_EQ(calls.lastPercent, 100);
  EXPECT_EQ(std::filesystem::file_size(Out() + "/big.bin"), 3u << 20);
}

TEST_F(RarExtractTest, FollowsVolumesUnderEitherNumbering)
{
  RAR_FIXTURES_OR_SKIP(dir);
  testsupport::CLogCapture log;
  const std::string set = dir + "/rar_multivolume_single_file.part";
  // The same set under the old numbering: a part number before ".rar" no more.
  std::filesystem::create_directories(m_tree.Path("renamed"));
  const char* oldNames[] = {"movie.rar", "movie.r00", "movie.r01"};
  for (int i = 0; i < 3; ++i)
    std::filesystem::copy_file(set + std::to_string(i + 1) + ".rar",
                               m_tree.Path(std::string("renamed/") + oldNames[i]));
  int count = 0;
  EXPECT_EQ(ListNames(m_tree.Path("renamed/movie.rar"), &count),
            std::vector<std::string>{"LibarchiveAddingTest.html"});
  EXPECT_EQ(Extract(m_tree.Path("renamed/movie.rar")), 1);
  const std::string renamedBytes = ReadFile(Out() + "/LibarchiveAddingTest.html");
  EXPECT_EQ(renamedBytes.size(), 20111u);

  std::filesystem::remove_all(Out());
  EXPECT_EQ(Extract(set + "1.rar"), 1);
  EXPECT_TRUE(ReadFile(Out() + "/LibarchiveAddingTest.html") == renamedBytes);

  // Starting from a later volume runs again from the first.
  std::filesystem::remove_all(Out());
  EXPECT_EQ(Extract(set + "2.rar"), 1);
  EXPECT_TRUE(ReadFile(Out() + "/LibarchiveAddingTest.html") == renamedBytes);

  // A listing of a set of one member opens the first and the last volume.
  std::filesystem::create_directories(m_tree.Path("gap"));
  std::filesystem::copy_file(set + "1.rar", m_tree.Path("gap/x.part1.rar"));
  std::filesystem::copy_file(set + "3.rar", m_tree.Path("gap/x.part3.rar"));
  EXPECT_EQ(ListNames(m_tree.Path("gap/x.part1.rar"), &count).size(), 1u);
  EXPECT_EQ(count, 1);

  // Extracting needs every volume: a missing one is a failure.
  std::filesystem::remove_all(Out());
  EXPECT_EQ(Extract(m_tree.Path("gap/x.part1.rar")), 0);
  EXPECT_FALSE(std::filesystem::exists(Out() + "/LibarchiveAddingTest.html"));
  EXPECT_TRUE(log.Has("is missing"));
}

TEST_F(RarExtractTest, RefusesEncryptionAndTheFiveFormatClearly)
{
  RAR_FIXTURES_OR_SKIP(dir);
  testsupport::CLogCapture log;
  struct Case
  {
    const char* archive;
    bool lists;
    const char* message;
  };
  const Case cases[] = {
      {"read_format_rar5_stored.rar", false, "RAR 5 is not supported"},
      {"read_format_rar5_compressed.rar", false, "RAR 5 is not supported"},
      {"read_format_rar_encryption_header.rar", false, "the headers are encrypted"},
      {"read_format_rar4_encrypted_filenames.rar", false, "the headers are encrypted"},
      {"read_format_rar_encryption_data.rar", true, "foo.txt is encrypted and no password"},
      {"read_format_rar4_solid_encrypted.rar", true, "a.txt is encrypted and no password"},
  };
  for (const Case& c : cases)
  {
    const std::string archive = dir + "/" + c.archive;
    int count = 0;
    ListNames(archive, &count);
    EXPECT_EQ(count > 0, c.lists) << c.archive;
    EXPECT_EQ(Extract(archive), 0) << c.archive;
    EXPECT_TRUE(log.Has(c.message)) << c.archive;
  }
  EXPECT_FALSE(std::filesystem::exists(Out() + "/foo.txt"));

  // In a partly encrypted archive the plain member still comes out.
  EXPECT_EQ(Extract(dir + "/read_format_rar_encryption_partially.rar", "bar.txt"), 1);
  EXPECT_EQ(std::filesystem::file_size(Out() + "/bar.txt"), 16u);
}

TEST_F(RarExtractTest, ReadsMalformedArchivesSafely)
{
  RAR_FIXTURES_OR_SKIP(dir);
  const char* archives[] = {
      "read_format_rar_invalid1.rar",
      "read_format_rar_overflow.rar",
      "read_format_rar_noeof.rar",
      "read_format_rar_endarc_huge.rar",
      "read_format_rar_newsub_huge.rar",
      "read_format_rar_symlink_huge.rar",
      "read_format_rar_unbound_staticdata.rar",
      "read_format_rar_ppmd_use_after_free.rar",
      "read_format_rar_ppmd_use_after_free2.rar",
      "read_format_rar_seek_data_cursor0.rar",
      "read_format_rar_newsub_rr_over_1m.rar",
  };
  for (const char* name : archives)
  {
    const std::string archive = dir + "/" + name;
    SCOPED_TRACE(name);
    RarListEntry* list = nullptr;
    RarPortList(archive.c_str(), &list);
    std::vector<std::string> members;
    for (RarListEntry* entry = list; entry != nullptr; entry = entry->next)
      members.push_back(RarPort::WideToUtf8(entry->wideName).empty()
                            ? entry->name
                            : RarPort::WideToUtf8(entry->wideName));
    RarPortFreeList(list);
    const int result = Extract(archive);
    EXPECT_TRUE(result == 0 || result == 1);
    for (const std::string& member : members)
    {
      testsupport::CRarStreamReader reader(2000);
      if (!reader.Open(archive, member))
        continue;
      char buffer[4096];
      for (int reads = 0; reads < 64 && reader.Read(buffer, sizeof(buffer)) > 0; ++reads)
      {}
    }
  }
}

TEST_F(RarExtractTest, ReadsTheOldFormat)
{
  // The 1.4 format: its own marker, a 7-byte archive block, 21-byte file
  // blocks and a 16-bit rotating sum of the data.
  const auto oldArchive = [](const std::string& data, uint16_t sum) {
    std::string archive = std::string("RE~^", 4);
    rartest::Put16(archive, 7);
    archive.push_back('\0');
    rartest::Put32(archive, static_cast<uint32_t>(data.size()));
    rartest::Put32(archive, static_cast<uint32_t>(data.size()));
    rartest::Put16(archive, sum);
    rartest::Put16(archive, 21 + 7);
    rartest::Put32(archive, (15u << 25) | (3u << 21) | (1u << 16));
    archive += std::string("\x20\x00\x02\x07\x00", 5); // attributes, flags, version, name, stored
    return archive + "old.txt" + data;
  };
  const std::string data = "old but stored";
  uint32_t sum = 0;
  for (unsigned char c : data)
  {
    sum = (sum + c) & 0xFFFF;
    sum = ((sum << 1) | (sum >> 15)) & 0xFFFF;
  }
  const std::string good = m_tree.Write("in/old.rar", oldArchive(data, static_cast<uint16_t>(sum)));
  EXPECT_EQ(ListNames(good), std::vector<std::string>{"old.txt"});
  EXPECT_EQ(Extract(good), 1);
  EXPECT_EQ(ReadFile(Out() + "/old.txt"), data);

  std::filesystem::remove_all(Out());
  const std::string bad = m_tree.Write("in/bad.rar",
                                       oldArchive(data, static_cast<uint16_t>(sum ^ 1)));
  EXPECT_EQ(Extract(bad), 0);
  EXPECT_FALSE(std::filesystem::exists(Out() + "/old.txt"));
}

TEST_F(RarExtractTest, ExtractsInParallel)
{
  // Good and damaged archives side by side: each run keeps its own result.
  constexpr int runs = 8;
  std::vector<std::string> archives;
  for (int i = 0; i < runs; ++i)
  {
    Stored member{"member.bin", rartest::Noise(300000, static_cast<uint32_t>(i + 1))};
    if (i % 2 == 1)
    {
      member.crcOfData = false;
      member.crc = 0xDEADBEEF;
    }
    archives.push_back(
        m_tree.Write("in/parallel" + std::to_string(i) + ".rar", rartest::Archive({member})));
  }
  std::vector<int> results(runs, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < runs; ++i)
    threads.emplace_back([&, i] {
      const std::string out = m_tree.Path("par" + std::to_string(i));
      results[i] = RarPortExtract(archives[i].c_str(), out.c_str(), nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
    });
  for (std::thread& thread : threads)
    thread.join();
  for (int i = 0; i < runs; ++i)
  {
    const std::string path = m_tree.Path("par" + std::to_string(i) + "/member.bin");
    EXPECT_EQ(results[i], i % 2 == 0 ? 1 : 0) << i;
    EXPECT_EQ(std::filesystem::exists(path), i % 2 == 0) << i;
    if (i % 2 == 0)
    {
      EXPECT_TRUE(ReadFile(path) == rartest::Noise(300000, static_cast<uint32_t>(i + 1))) << i;
    }
  }
}
