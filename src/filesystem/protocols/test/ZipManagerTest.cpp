/*
 * Checks the shared CZipManager against archives that zip builds in a scratch tree, using unzip's
 * listing and byte-level edits as the reference. Names asks for a whole list, which takes the
 * archive's modification time into account, while Finds looks up one member directly. The manager
 * is a singleton that keeps lists between calls, so the order of listing, changing, setting times
 * and dropping decides what a test sees. Refusals show in the result and in the captured log.
 */
#include "filesystem/protocols/ZipManager.h"

#include "filesystem/protocols/test/ZipFixture.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using ziptest::ZipUrl;

namespace
{

class ZipManagerTest : public ziptest::CZipTest
{
protected:
  // Returns the names in the manager's own order. A refusal is told from an empty archive by ok
  // alone; with a null ok the outcome is dropped.
  static std::vector<std::string> Names(const std::string& archive, bool* ok = nullptr)
  {
    std::vector<ZipMemberInfo> members;
    const bool listed = CZipManager::GetInstance().GetZipList(CURL(ZipUrl(archive)), members);
    if (ok != nullptr)
      *ok = listed;
    std::vector<std::string> names;
    for (const ZipMemberInfo& member : members)
      names.push_back(member.name);
    return names;
  }

  // Calls FindMember without listing first, so a new modification time goes unnoticed here until
  // Names runs.
  static bool Finds(const std::string& archive, const std::string& member)
  {
    ZipMemberInfo info;
    return CZipManager::GetInstance().FindMember(CURL(ZipUrl(archive, member)), info);
  }

  // Makes three members, not two: zip -r also stores the folder d/ beside a.txt and d/b.txt. The
  // counts of 3 in the tests below rest on this.
  std::string TwoMembers(const std::string& archive)
  {
    m_tree.Write("in/a.txt", "alpha");
    m_tree.Write("in/d/b.txt", "beta");
    return Zip("in", archive, {"-r", "."});
  }
};

// The low byte goes first: 32 is written as 0x20, 0x00. The caller must keep at + 1 inside bytes.
void PutLittleEndian16(std::string& bytes, size_t at, uint16_t value)
{
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

} // namespace

TEST_F(ZipManagerTest, ListsTheCentralDirectoryAsUnzipDoes)
{
  m_tree.Write("in/d.txt", "dee");
  m_tree.Write("in/a/b/c.txt", ziptest::TextOfSize(20000, 1));
  m_tree.Write("in/stored.bin", "raw");
  // The first run leaves stored.bin out and the second adds it with -0, so one archive holds both
  // a deflated and an uncompressed member.
  const std::string archive = Zip("in", "tree.zip", {"-r", ".", "-x", "stored.bin"});
  Zip("in", "tree.zip", {"-0", "stored.bin"});

  EXPECT_EQ(Names(archive), StoredNames(archive));

  std::vector<ZipMemberInfo> members;
  ASSERT_TRUE(CZipManager::GetInstance().GetZipList(CURL(ZipUrl(archive)), members));
  for (const ZipMemberInfo& member : members)
  {
    if (member.name == "a/b/c.txt")
    {
      EXPECT_EQ(member.method, 8);
      EXPECT_EQ(member.uncompressedSize, 20000u);
      EXPECT_LT(member.compressedSize, 20000u);
    }
    if (member.name == "stored.bin")
    {
      EXPECT_EQ(member.method, 0);
      EXPECT_EQ(member.compressedSize, 3u);
      // The data lies right after the local header, its name and extra field.
      const std::string bytes = testsupport::ReadFile(archive);
      EXPECT_EQ(bytes.substr(static_cast<size_t>(member.dataOffset), 3), "raw");
    }
  }
}

TEST_F(ZipManagerTest, EndRecordIsFoundWithinItsRangeOnly)
{
  const std::string plain = TwoMembers("plain.zip");
  const std::string bytes = testsupport::ReadFile(plain);
  const size_t end = bytes.rfind("PK\x05\x06");
  // Without an archive comment the end record is the last 22 bytes, with its comment length at
  // offset 20.
  ASSERT_EQ(end, bytes.size() - 22);

  std::string longest = bytes;
  PutLittleEndian16(longest, end + 20, 65535);
  longest += std::string(65535, 'c');

  // A fake end record in the comment, nearer to the end, describes an empty
  // directory: it is the one taken.
  std::string twoRecords = bytes;
  // The 4 signature bytes and 18 zeros make a full 22-byte record that counts no members, so
  // listing succeeds and is empty. The real record's comment length becomes 22 + 10 = 32 to cover
  // it.
  const std::string fake = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  PutLittleEndian16(twoRecords, end + 20, static_cast<uint16_t>(fake.size() + 10));
  twoRecords += std::string(10, 'c') + fake;

  // The two cases with trailing bytes mark the limit: a record starting 65,556 + 22 = 65,578 bytes
  // before the end is found, one starting a byte earlier is not.
  const struct
  {
    const char* what;
    std::string content;
    bool lists;
    size_t members;
  } cases[] = {
      {"comment of 65,535 bytes", longest, true, 3},
      {"65,556 bytes after the record", bytes + std::string(65556, 'g'), true, 3},
      {"65,557 bytes after the record", bytes + std::string(65557, 'g'), false, 0},
      {"two end records", twoRecords, true, 0},
  };
  for (const auto& c : cases)
  {
    testsupport::CLogCapture log;
    const std::string archive = m_tree.Write(std::string(c.what) + ".zip", c.content);
    bool ok = false;
    EXPECT_EQ(Names(archive, &ok).size(), c.members) << c.what;
    EXPECT_EQ(ok, c.lists) << c.what;
    EXPECT_EQ(log.Has("ZipManager: broken file " + archive + "!"), !c.lists) << c.what;
  }
}

TEST_F(ZipManagerTest, RefusesWhatIsNoPlainZipArchive)
{
  const std::string plain = TwoMembers("plain.zip");
  Zip("in", "zip64.zip", {"-fz", "a.txt"});
  m_tree.Write("in/secret.txt", "hidden");
  Zip("in", "encrypted.zip", {"-P", "password", "secret.txt"});

  std::string split = testsupport::ReadFile(plain);
  split.replace(0, 4, "PK00");

  // The three short files carry a local header's signature and grow from 4 + 16 = 20 to 22 bytes;
  // the expected message changes between 20 and 21.
  const struct
  {
    const char* name;
    std::string content; // empty: the archive made above
    bool lists;
    const char* logged;
  } cases[] = {
      {"text.zip", "this is no archive at all", false, "ZipManager: not a zip file!"},
      {"tiny.zip", "PK", false, "ZipManager: not a zip file!"},
      {"twenty.zip", std::string("PK\x03\x04", 4) + std::string(16, '\0'), false,
       "ZipManager: Invalid zip file length: 20"},
      {"twentyone.zip", std::string("PK\x03\x04", 4) + std::string(17, '\0'), false,
       "ZipManager: broken file"},
      {"twentytwo.zip", std::string("PK\x03\x04", 4) + std::string(18, '\0'), false,
       "ZipManager: broken file"},
      {"zip64.zip", "", false, "ZIP64 archive"},
      {"split.zip", split, true,
       "CZipManager::GetZipList: ZIP split archive header found. Trying to process as a single "
       "archive.."},
      // Listed: only opening its member is refused.
      {"encrypted.zip", "", true, ""},
  };
  for (const auto& c : cases)
  {
    testsupport::CLogCapture log;
    const std::string archive = c.content.empty() ? m_tree.Path(c.name)
                                                  : m_tree.Write(c.name, c.content);
    bool ok = false;
    Names(archive, &ok);
    EXPECT_EQ(ok, c.lists) << c.name;
    EXPECT_TRUE(log.Has(c.logged)) << c.name << "\n" << log.Text();
  }

  testsupport::CLogCapture log;
  bool ok = true;
  Names(m_tree.Path("missing.zip"), &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Has("CZipManager::GetZipList: failed to stat file zip://"));

  // A refused file leaves nothing behind: a ZIP written in its place, with
  // the same time, is read.
  const std::string text = m_tree.Path("text.zip");
  // Taken before the copy, because writing the file changes its time, and a new time alone would
  // cause a reread.
  const time_t time = ziptest::ModificationTime(text);
  std::filesystem::copy_file(plain, text, std::filesystem::copy_options::overwrite_existing);
  ziptest::SetModificationTime(text, time);
  EXPECT_EQ(Names(text), Names(plain));
}

TEST_F(ZipManagerTest, ANewModificationTimeRereadsTheArchiveAndDropForgetsIt)
{
  const std::string archive = TwoMembers("changing.zip");
  const time_t first = ziptest::ModificationTime(archive);
  ASSERT_EQ(Names(archive).size(), 3u);

  m_tree.Write("in/new.txt", "new");
  Zip("in", "changing.zip", {"new.txt"});
  ziptest::SetModificationTime(archive, first);
  EXPECT_EQ(Names(archive).size(), 3u) << "same time: the list is kept";
  EXPECT_FALSE(Finds(archive, "new.txt"));

  ziptest::SetModificationTime(archive, first + 10);
  EXPECT_FALSE(Finds(archive, "new.txt")) << "a look-up alone trusts the list";
  EXPECT_EQ(Names(archive).size(), 4u);
  EXPECT_TRUE(Finds(archive, "new.txt"));

  Zip("in", "changing.zip", {"-d", "new.txt"});
  // The list of four was read at this same time, so the deleted member is still found until the
  // archive is dropped.
  ziptest::SetModificationTime(archive, first + 10);
  EXPECT_TRUE(Finds(archive, "new.txt"));
  CZipManager::GetInstance().DropArchive(ZipUrl(archive, "anything"));
  EXPECT_FALSE(Finds(archive, "new.txt"));
  EXPECT_EQ(Names(archive).size(), 3u);
}

TEST_F(ZipManagerTest, LongNamesAreCutAndLookUpsAreExact)
{
  const std::string folder(200, 'f');
  const std::string file(100, 'n');
  m_tree.Write("in/" + folder + "/" + file, "long");
  m_tree.Write("in/Case.txt", "case");
  const std::string archive = Zip("in", "names.zip", {"-r", "."});

  // The 200 + 1 + 100 = 301 characters are cut to 254, which leaves 53 of the n's.
  const std::string cut = (folder + "/" + file).substr(0, 254);
  const std::vector<std::string> names = Names(archive);
  EXPECT_NE(std::find(names.begin(), names.end(), cut), names.end());
  EXPECT_TRUE(Finds(archive, cut));
  EXPECT_TRUE(Finds(archive, "Case.txt"));
  EXPECT_FALSE(Finds(archive, "case.txt"));
  EXPECT_FALSE(Finds(archive, "Case.tx"));
}

TEST_F(ZipManagerTest, DosTimesAreLocalTimes)
{
  struct tm local
  {};
  // tm_year counts from 1900 and the zeroed tm_mon is January, so this is noon on 1 January 2016,
  // local time.
  local.tm_year = 116;
  local.tm_mday = 1;
  local.tm_hour = 12;
  local.tm_isdst = 0;
  const int64_t expected = mktime(&local);
  // 2016-01-01 12:00:00: year 36 after 1980, month 1, day 1; 12 hours.
  EXPECT_EQ(CZipManager::DosTimeToSeconds((36 << 9) | (1 << 5) | 1, 12 << 11), expected);
  // The seconds field counts in steps of two, so 3 means 6 seconds.
  EXPECT_EQ(CZipManager::DosTimeToSeconds((36 << 9) | (1 << 5) | 1, (12 << 11) | 3), expected + 6);
}

TEST_F(ZipManagerTest, ThreadsShareTheIndex)
{
  const std::string first = TwoMembers("first.zip");
  const std::string second = m_tree.Path("second.zip");
  std::filesystem::copy_file(first, second);

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
  {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 150; ++i)
      {
        const std::string& archive = (i + t) % 2 ? first : second;
        // Another thread can drop the archive between these two calls, so Finds must also succeed
        // when the list is gone.
        if (Names(archive).size() != 3 || !Finds(archive, "a.txt"))
          ++failures;
        if (i % 7 == t)
          CZipManager::GetInstance().DropArchive(ZipUrl(archive));
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures, 0);
}
