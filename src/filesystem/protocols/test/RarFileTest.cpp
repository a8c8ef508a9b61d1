/*
 * Opens archive members as files and compares their bytes with an oracle's or with data packed in
 * the test. Stored members are streamed and leave nothing on disk; compressed ones are extracted
 * to a copy in a cache folder, which later opens share through a use count. Some tests go through
 * CFile, others call CacheMember directly, where a success is paired with ReleaseMember so that a
 * purge can take the copy. The manager is a singleton whose state outlasts a single call, and
 * dialogs, clock and free space are scripted to make prompts, time limits and full disks
 * repeatable.
 */
#include "filesystem/protocols/RarFile.h"

#include "filesystem/protocols/RarDirectory.h"

#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/RarManager.h"
#include "filesystem/protocols/test/RarFolderFixture.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using rarfoldertest::RarUrl;
using rartest::Stored;

namespace
{

constexpr const char* StoredSet = "rar_multivolume_uncompressed_files.part";
// A member at the archive root. The compressed fixture has a second file of this name under
// testdir/, which is a different member.
constexpr const char* Html = "LibarchiveAddingTest.html";

// Everything from the file's position on.
std::string ReadRest(XFILE::CFile& file)
{
  // Ends on 0 as well as on an error, so a failed read shows as a string that is too short. A test
  // that has to tell the two apart calls Read itself.
  std::string out;
  char buffer[7000];
  ssize_t got = 0;
  while ((got = file.Read(buffer, sizeof(buffer))) > 0)
    out.append(buffer, static_cast<size_t>(got));
  return out;
}

// Read may hand over fewer bytes than asked for, so the loop goes on until size bytes are there.
// At the end of the file or on an error the result is shorter: asking for 100 with 20 left gives
// 20.
std::string ReadSome(XFILE::CFile& file, size_t size)
{
  std::string out(size, '\0');
  size_t done = 0;
  while (done < size)
  {
    const ssize_t got = file.Read(out.data() + done, size - done);
    if (got <= 0)
      break;
    done += static_cast<size_t>(got);
  }
  out.resize(done);
  return out;
}

class RarFileTest : public rarfoldertest::CRarFolderTest
{
protected:
  std::vector<std::string> StoredVolumes() const
  {
    std::vector<std::string> volumes;
    for (int i = 1; i <= 10; ++i)
      volumes.push_back(
          Fixture(std::string(StoredSet) + (i < 10 ? "0" : "") + std::to_string(i) + ".rar"));
    return volumes;
  }

  // Separates two states that both mean no reader: 0 for a copy that is kept but unread, -1 for a
  // member the manager has no record of.
  int UseCount(const std::string& archive, const std::string& member)
  {
    const auto record = CRarManager::GetInstance().FindCachedMember(archive, member);
    return record ? record->useCount : -1;
  }
};

} // namespace

TEST_F(RarFileTest, StoredMembersStreamAcrossVolumesAndSeek)
{
  const std::vector<std::string> volumes = StoredVolumes();
  const std::string& archive = volumes.front();
  for (const char* member : {"LibarchiveAddingTest.html", "testdir/LibarchiveAddingTest2.html",
                             "testdir/testsubdir/LibarchiveAddingTest2.html"})
  {
    SCOPED_TRACE(member);
    const std::string oracle = OracleBytes(volumes, member);
    // An empty or wrong oracle would make the comparisons below worthless, so its size is pinned
    // first.
    ASSERT_EQ(oracle.size(), 20111u);
    XFILE::CFile file;
    ASSERT_TRUE(file.Open(RarUrl(archive, member)));
    EXPECT_EQ(file.GetLength(), 20111);
    EXPECT_EQ(ReadRest(file), oracle);
    char rest[10];
    EXPECT_EQ(file.Read(rest, sizeof(rest)), 0) << "at the end nothing is read";

    const int64_t length = file.GetLength();
    EXPECT_EQ(file.Seek(0, SEEK_END), length);
    // The position may equal the length but not pass it; a refused seek answers -1.
    EXPECT_EQ(file.Seek(length + 1, SEEK_SET), -1);
    EXPECT_EQ(file.Seek(length, SEEK_SET), length);
    EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
    EXPECT_EQ(ReadSome(file, 1000), oracle.substr(0, 1000));
    // Reading 1000 bytes put the position at 1000, so -100 lands on 900. The 300 bytes read from
    // there run to 1200, past the end of the first read, so bytes given out before and bytes still
    // to come have to join up.
    EXPECT_EQ(file.Seek(-100, SEEK_CUR), 900);
    EXPECT_EQ(file.Seek(0, SEEK_CUR), 900);
    EXPECT_EQ(ReadSome(file, 300), oracle.substr(900, 300));
    EXPECT_EQ(file.Seek(15000, SEEK_SET), 15000);
    EXPECT_EQ(ReadRest(file), oracle.substr(15000));
    EXPECT_EQ(file.Seek(-20, SEEK_END), length - 20);
    EXPECT_EQ(ReadRest(file), oracle.substr(oracle.size() - 20));
    EXPECT_EQ(file.Seek(-1, SEEK_SET), -1);
  }

  struct stat info
  {};
  EXPECT_EQ(XFILE::CFile::Stat(RarUrl(archive, Html), &info), 0);
  EXPECT_EQ(info.st_size, 20111);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(XFILE::CFile::Stat(RarUrl(archive, "testdir/"), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode)) << "a folder of the archive stats as a folder";
  EXPECT_EQ(XFILE::CFile::Stat(RarUrl(archive, "none.txt"), &info), -1);
  EXPECT_TRUE(XFILE::CFile::Exists(RarUrl(archive, Html), false));
  EXPECT_FALSE(XFILE::CFile::Exists(RarUrl(archive, "none.txt"), false));
  // Here the archive itself is missing, not just the member; both cases answer false.
  EXPECT_FALSE(XFILE::CFile::Exists(RarUrl(m_tree.Path("gone.rar"), Html), false));
  EXPECT_TRUE(TempFiles().empty()) << "stored members are never extracted to disk";
}

TEST_F(RarFileTest, LargeStoredMemberSeeksOutsideTheWindow)
{
  // Noise differs from place to place, so bytes taken from a wrong offset would not match.
  const std::string data = rartest::Noise(900000, 7);
  const std::string archive = m_tree.Write(
      "big.rar", rartest::Archive({{"small.txt", "x"}, {"big.bin", data}}));

  XFILE::CFile file;
  ASSERT_TRUE(file.Open(RarUrl(archive, "big.bin")));
  ASSERT_EQ(file.GetLength(), 900000);
  EXPECT_EQ(ReadSome(file, 1000), data.substr(0, 1000));
  // Across two hand-overs in one read.
  EXPECT_EQ(ReadSome(file, 400000), data.substr(1000, 400000));
  // The order of the rows matters, as each seek starts where the last read ended. The first row
  // ends at 705000, so 650000 is 55000 back, and 10 lies far behind that. 899990 plus 10 bytes
  // ends exactly at 900000.
  const struct
  {
    int64_t offset;
    size_t count;
  } seeks[] = {
      {700000, 5000}, // forward: the unpacker skips ahead
      {650000, 2000}, // backward, maybe inside the window
      {10, 300000}, // before the window: extraction starts over
      {899990, 10}, // the last bytes
      {262144, 262144}, // a buffer's size from a buffer's size on
      {0, 1},
  };
  for (const auto& seek : seeks)
  {
    SCOPED_TRACE(seek.offset);
    ASSERT_EQ(file.Seek(seek.offset, SEEK_SET), seek.offset);
    EXPECT_EQ(file.GetPosition(), seek.offset);
    EXPECT_EQ(ReadSome(file, seek.count), data.substr(seek.offset, seek.count));
  }
  file.Close();
  EXPECT_EQ(file.GetLength(), 0);
}

TEST_F(RarFileTest, StoredMemberCutShortFailsWithoutHanging)
{
  const std::string data = rartest::Noise(900000, 3);
  const std::string archive = m_tree.Write("cut.rar", rartest::Archive({{"cut.bin", data}}));

  testsupport::CLogCapture log;
  const auto start = std::chrono::steady_clock::now();
  XFILE::CFile file;
  ASSERT_TRUE(file.Open(RarUrl(archive, "cut.bin")));
  // Reading a little first makes sure the member is in use when the archive shrinks.
  EXPECT_EQ(ReadSome(file, 1000), data.substr(0, 1000));
  // The archive loses its end while the member is read (a share that goes
  // away): the unpacker fails midway.
  std::filesystem::resize_file(archive, 300000);
  std::string buffer(65536, '\0');
  // Counts the 1000 bytes already read, so total stays the position in the member.
  int64_t total = 1000;
  ssize_t got = 0;
  // The last value of got is needed after the loop, because it tells an error (-1) from the end
  // (0).
  while ((got = file.Read(buffer.data(), buffer.size())) > 0)
    total += got;
  EXPECT_EQ(got, -1) << "a damaged member is no short member";
  EXPECT_LT(total, 900000);
  EXPECT_EQ(file.Read(buffer.data(), buffer.size()), -1) << "and stays failed";
  // A seek back starts it over.
  EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
  // These bytes lie within the 300000 that are left, so they can be read again although the rest
  // is gone.
  EXPECT_EQ(ReadSome(file, 100), data.substr(0, 100));
  file.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(RarFileTest, CompressedMembersAreExtractedOnceAndShared)
{
  const std::string archive = Fixture("read_format_rar_compress_normal.rar");
  const std::string member = "testdir/LibarchiveAddingTest.html";
  std::string oracle;
  ASSERT_TRUE(rartest::OracleBytes(archive, member, m_tree, oracle));
  const std::string url = RarUrl(archive, member);

  // Nothing extracted yet: flags=8 opens only a copy made before.
  XFILE::CFile onlyCopy;
  EXPECT_FALSE(onlyCopy.Open(url + "?flags=8"));

  XFILE::CFile first;
  ASSERT_TRUE(first.Open(url));
  // The copy keeps the member's file name but not its testdir/ folder.
  const std::string copy = Temp() + "rarfolder0000/LibarchiveAddingTest.html";
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"rarfolder0000/LibarchiveAddingTest.html"});
  EXPECT_EQ(first.GetLength(), static_cast<int64_t>(oracle.size()));
  EXPECT_EQ(ReadRest(first), oracle);
  EXPECT_EQ(first.Seek(100, SEEK_SET), 100);
  EXPECT_EQ(ReadSome(first, 50), oracle.substr(100, 50));
  EXPECT_EQ(UseCount(archive, member), 1);

  // The next opens read the same copy.
  testsupport::WriteFile(copy, "marked");
  // The copy on disk now holds a text that differs from the member, so reading it back proves that
  // this open did not extract again.
  XFILE::CFile second;
  ASSERT_TRUE(second.Open(url));
  EXPECT_EQ(ReadRest(second), "marked");
  EXPECT_EQ(UseCount(archive, member), 2);
  // The open that failed before any copy existed now succeeds, and it counts as a reader like the
  // others.
  ASSERT_TRUE(onlyCopy.Open(url + "?flags=8"));
  EXPECT_EQ(UseCount(archive, member), 3);
  onlyCopy.Close();
  second.Close();
  first.Close();
  // With the last reader gone the record stays at 0 and does not disappear: the copy waits for the
  // next open or a purge.
  EXPECT_EQ(UseCount(archive, member), 0);
  // One release more than there were opens. At -1 the next open would bring the count to 0 while a
  // file still reads the copy, so it would look unread.
  CRarManager::GetInstance().ReleaseMember(archive, member);
  EXPECT_EQ(UseCount(archive, member), 0) << "never below 0";

  // flags=1 extracts again.
  XFILE::CFile again;
  // The bytes must be the member's again and not "marked", which shows that the old copy was
  // replaced.
  ASSERT_TRUE(again.Open(url + "?flags=1"));
  EXPECT_EQ(ReadRest(again), oracle);
  again.Close();

  // cache= names the folder the copy goes to.
  const std::string elsewhere = m_tree.Folder() + "elsewhere/";
  XFILE::CFile other;
  // Html at the root is another member than the one above, so its copy is made separately.
  ASSERT_TRUE(other.Open(RarUrl(archive, Html) + "?cache=" + elsewhere));
  EXPECT_TRUE(std::filesystem::exists(elsewhere + "rarfolder0000/" + Html));
  other.Close();

  // The purge of the orderly shutdown takes the copies no file reads.
  XFILE::CFile reading;
  ASSERT_TRUE(reading.Open(url));
  // Two copies are on record in different folders, one with a reader and one without. The purge
  // has to find the unread one outside the usual cache folder too.
  CRarManager::GetInstance().PurgeCache(false);
  EXPECT_TRUE(std::filesystem::exists(copy)) << "a copy being read stays";
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "rarfolder0000/" + Html));
  reading.Close();
  CRarManager::GetInstance().PurgeCache(true);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(RarFileTest, CompressedMembersReadAcrossVolumes)
{
  const struct
  {
    const char* set;
    int volumes;
    std::vector<const char*> members;
  } sets[] = {
      // The second member begins in the third volume.
      {"rar_multivolume_multiple_files.part", 6, {"LibarchiveAddingTest2.html", Html}},
      {"rar_multivolume_single_file.part", 3, {Html}},
  };
  for (const auto& set : sets)
  {
    std::vector<std::string> volumes;
    // These sets number their volumes with one digit, unlike StoredSet.
    for (int i = 1; i <= set.volumes; ++i)
      volumes.push_back(Fixture(set.set + std::to_string(i) + ".rar"));
    for (const char* member : set.members)
    {
      SCOPED_TRACE(std::string(set.set) + " " + member);
      XFILE::CFile file;
      // The URL names the first volume even for the member whose data begins in the third.
      ASSERT_TRUE(file.Open(RarUrl(volumes.front(), member)));
      EXPECT_EQ(ReadRest(file), OracleBytes(volumes, member));
    }
  }
}

TEST_F(RarFileTest, LargeMembersAreConfirmedAndDeclinesRemembered)
{
  const std::string archive = Fixture("read_format_rar_compress_normal.rar");
  CRarManager& manager = CRarManager::GetInstance();
  std::string cached;

  // The limit is 50 MiB: 50 * 1,048,576 = 52,428,800 passes without a question, and one byte more
  // asks. The size is what the caller states, so a small fixture is enough to reach it.
  const struct
  {
    int64_t size;
    bool asked;
  } sizes[] = {{52428800, false}, {52428801, true}};
  for (const auto& c : sizes)
  {
    SCOPED_TRACE(c.size);
    const size_t before = m_dialogs->Questions().size();
    ASSERT_TRUE(manager.CacheMember(cached, archive, Html, RARFILE_AUTODELETE, Temp(), c.size));
    EXPECT_EQ(m_dialogs->Questions().size(), before + (c.asked ? 1 : 0));
    // Release comes before purge, since a copy with a reader stays. Left in place, the copy could
    // serve the next round without an extraction.
    manager.ReleaseMember(archive, Html);
    manager.PurgeCache(true);
  }
  const rarfoldertest::Question question = m_dialogs->Questions().back();
  EXPECT_EQ(question.heading, 120);
  EXPECT_EQ(question.line0, 645);
  EXPECT_EQ(question.line1, Html);
  EXPECT_EQ(question.line2, "");

  // "No" fails the open, and again for 3 s without asking.
  m_dialogs->answer = RarQuestionAnswer::No;
  const std::string member = "testdir/LibarchiveAddingTest.html";
  EXPECT_FALSE(manager.CacheMember(cached, archive, member, 0, Temp(), 52428801));
  // One question came from the loop above and one from this call.
  EXPECT_EQ(m_dialogs->Questions().size(), 2u);
  EXPECT_TRUE(TempFiles().empty()) << "nothing is kept of a declined member";
  // At 2999 ms the refusal still holds and no question is asked. That attempt does not start the
  // time anew, because 1 ms later, at 3000, the question comes back.
  m_clock.now += 2999;
  EXPECT_FALSE(manager.CacheMember(cached, archive, member, 0, Temp(), 52428801));
  EXPECT_EQ(m_dialogs->Questions().size(), 2u);
  m_clock.now += 1;
  m_dialogs->answer = RarQuestionAnswer::Yes;
  EXPECT_TRUE(manager.CacheMember(cached, archive, member, 0, Temp(), 52428801));
  EXPECT_EQ(m_dialogs->Questions().size(), 3u);
  manager.ReleaseMember(archive, member);

  // Nobody to ask: the open asked for the member, so it is extracted.
  manager.PurgeCache(true);
  {
    // Default services without dialogs take over until the block ends. The purge just before
    // matters: a copy still cached could make the call succeed without an extraction.
    testsupport::CScopedServices<RarManagerServices> noDialogs;
    EXPECT_TRUE(manager.CacheMember(cached, archive, member, 0, Temp(), 52428801));
    manager.ReleaseMember(archive, member);
  }
}

TEST_F(RarFileTest, ProgressShowsForLongLargeExtractionsOnly)
{
  const std::string archive = Fixture("read_format_rar_binary_data.rar");
  const std::string member = "random_data.bin";
  CRarManager& manager = CRarManager::GetInstance();
  std::string cached;
  rarfoldertest::CScriptedProgressDialog& dialog = m_dialogs->progress;

  // Every reading of the clock is 250 ms later.
  m_clock.step = 250;
  // The clock step makes an extraction look long without any waiting, so the stated size decides
  // here: 1,048,576 shows nothing, one byte more shows the dialog.
  ASSERT_TRUE(manager.CacheMember(cached, archive, member, RARFILE_AUTODELETE, Temp(), 1048576));
  EXPECT_EQ(m_dialogs->progressRequests, 0) << "1 MiB extracts without progress";
  manager.ReleaseMember(archive, member);
  manager.PurgeCache(true);

  ASSERT_TRUE(manager.CacheMember(cached, archive, member, RARFILE_AUTODELETE, Temp(), 1048577));
  EXPECT_EQ(dialog.opened, 1);
  EXPECT_EQ(dialog.closed, 1);
  EXPECT_EQ(dialog.heading, member);
  EXPECT_TRUE(dialog.barShown);
  ASSERT_FALSE(dialog.percentages.empty());
  EXPECT_LE(dialog.percentages.back(), 100);
  manager.ReleaseMember(archive, member);
  manager.PurgeCache(true);

  // Quick extractions never show it, whatever the size.
  m_clock.step = 0;
  // The counters add up over the test and are cleared for this part. With a step of 0 no time
  // passes on the clock, so even AlwaysShowProgress in place of a size brings up no dialog.
  dialog.opened = dialog.closed = 0;
  ASSERT_TRUE(manager.CacheMember(cached, archive, member, RARFILE_AUTODELETE, Temp(),
                                  CRarManager::AlwaysShowProgress));
  EXPECT_EQ(dialog.opened, 0);
  manager.ReleaseMember(archive, member);
  manager.PurgeCache(true);

  // Cancel stops the extraction and keeps nothing.
  m_clock.step = 250;
  dialog.cancel = true;
  EXPECT_FALSE(manager.CacheMember(cached, archive, member, RARFILE_AUTODELETE, Temp(),
                                   CRarManager::AlwaysShowProgress));
  // What counts is that a dialog that was opened is also closed when the user cancels.
  EXPECT_EQ(dialog.closed, dialog.opened);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(RarFileTest, PasswordsOpenEncryptedMembersAndStayOutOfTheLog)
{
  // Set up ahead of the first open, so that the checks at the end cover what the whole test
  // logged.
  testsupport::CLogCapture log;
  const std::string plain = Fixture("read_format_rar4_encrypted.rar");
  const std::string names = Fixture("read_format_rar4_encrypted_filenames.rar");
  // The order of the rows carries checks of its own. b.txt opens with its password first, and
  // opens with none or a wrong one must still fail afterwards: an earlier success grants nothing.
  // d.txt goes the other way round, so a failure must not block the right password. The two
  // members also need different passwords within one archive.
  const struct
  {
    const std::string& archive;
    const char* member;
    const char* password;
    bool opens;
  } cases[] = {
      {plain, "a.txt", "", true},          {plain, "b.txt", "password", true},
      {plain, "b.txt", "", false},         {plain, "b.txt", "wrong-s3cret", false},
      {plain, "d.txt", "password", false}, {plain, "d.txt", "password2", true},
      {names, "c.txt", "password", true},  {names, "c.txt", "wrong-s3cret", false},
      {names, "c.txt", "", false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.member) + " with \"" + c.password + "\"");
    XFILE::CFile file;
    const std::string url = RarUrl(c.archive, c.member, c.password);
    ASSERT_EQ(file.Open(url), c.opens);
    if (c.opens)
    {
      EXPECT_EQ(ReadRest(file), std::string("This is from ") + c.member);
    }
  }
  XFILE::CRarDirectory directory;
  CFileItemList items;
  // Here the password decides whether there is a listing at all, not just whether a member opens.
  EXPECT_TRUE(directory.GetDirectory(CURL(RarUrl(names, "", "password")), items));
  EXPECT_EQ(items.Size(), 4);
  EXPECT_FALSE(directory.GetDirectory(CURL(RarUrl(names, "", "wrong-s3cret")), items));

  // A password longer than the library takes is cut.
  const std::string stored = m_tree.Write("stored.rar", rartest::Archive({{"s.txt", "stored"}}));
  XFILE::CFile file;
  // The member is not encrypted, so the open succeeds whatever becomes of the 128 characters. The
  // log line gives their number and not the text.
  ASSERT_TRUE(file.Open(RarUrl(stored, "s.txt", std::string(128, 'p'))));
  EXPECT_TRUE(log.Has("OpenInArchive: Supplied password is too long 128"));

  // The bare word "password" could not be checked this way, because the message above contains it.
  EXPECT_FALSE(log.Has("wrong-s3cret"));
  EXPECT_FALSE(log.Has("password2"));
  // A run of 127 is found in the full password as well as in one cut by a single character, so
  // neither may appear.
  EXPECT_FALSE(log.Has(std::string(127, 'p')));
}

TEST_F(RarFileTest, ReplacedArchivesAreListedAgain)
{
  const std::string archive = m_tree.Write("changing.rar",
                                           rartest::Archive({{"a.txt", "one"}, {"b.txt", "bee"}}));
  XFILE::CFile file;
  ASSERT_TRUE(file.Open(RarUrl(archive, "a.txt")));
  EXPECT_EQ(ReadRest(file), "one");
  file.Close();

  // The path stays the same, but a.txt moves to second place with other contents, so a listing
  // remembered from the old archive would lead to the wrong bytes.
  m_tree.Write("changing.rar", rartest::Archive({{"c.txt", "sea"}, {"a.txt", "three"}}));
  ASSERT_TRUE(file.Open(RarUrl(archive, "a.txt")));
  EXPECT_EQ(ReadRest(file), "three");
  file.Close();
  // Starts as true, so that false has to come from the call. The return value tells whether the
  // lookup worked, found whether the member is there.
  bool found = true;
  ASSERT_TRUE(CRarManager::GetInstance().HasMember(found, archive, "b.txt"));
  EXPECT_FALSE(found);
}

TEST_F(RarFileTest, ShortSpaceFreesOnlyUnreadCopiesOfTheManager)
{
  const std::string archive = Fixture("read_format_rar_compress_normal.rar");
  CRarManager& manager = CRarManager::GetInstance();
  // Files the manager did not make, lying in its cache folder. Their 200,000 bytes take up space,
  // but it may not delete them to gain room.
  const std::string foreign[] = {Temp() + "cookies.dat", Temp() + "filecache000.cache"};
  for (const std::string& path : foreign)
    testsupport::WriteFile(path, std::string(100000, 'f'));

  // The volume holds 150,000 bytes more than the files in the cache folder.
  const auto used = [this] {
    uint64_t bytes = 0;
    for (const std::string& file : TempFiles())
      bytes += std::filesystem::file_size(Temp() + file);
    return bytes;
  };
  // Free space is worked out anew from the folder at each query, so deleting a copy really gives
  // room. With the two foreign files alone, 200,000 bytes are free.
  manager.SetFreeSpaceQuery([&](const std::string&) { return 400000 - used(); });

  std::string unread;
  std::string read;
  ASSERT_TRUE(manager.CacheMember(unread, archive, Html, RARFILE_AUTODELETE, Temp(), 20111));
  manager.ReleaseMember(archive, Html);
  // Held until near the end of the test, so it counts as being read. The copy before it was
  // released, which leaves it as the one candidate for deletion.
  ASSERT_TRUE(
      manager.CacheMember(read, archive, "testdir/test.txt", RARFILE_AUTODELETE, Temp(), 20));
  // 400,000 - 200,000 - 20,111 - 20 bytes free: room for the third member
  // only once the unread copy goes.
  std::string third;
  // Free at first are 400,000 - 220,131 = 179,869 bytes, less than the 190,000 stated. Without the
  // unread copy of 20,111 bytes there are 199,980, which is enough.
  ASSERT_TRUE(manager.CacheMember(third, archive, "testdir/LibarchiveAddingTest.html",
                                  RARFILE_AUTODELETE, Temp(), 190000));
  EXPECT_FALSE(manager.FindCachedMember(archive, Html)) << "the unread copy went";
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{"cookies.dat", "filecache000.cache",
                                                   "rarfolder0000/LibarchiveAddingTest.html",
                                                   "rarfolder0000/test.txt"}));
  manager.ReleaseMember(archive, "testdir/LibarchiveAddingTest.html");

  // No own copy is free to go: the extraction fails and nothing else goes.
  std::string none;
  // Even without the third copy, the foreign files and the 20 bytes being read leave 199,980 free,
  // short of the 400,000 stated.
  EXPECT_FALSE(manager.CacheMember(none, archive, Html, RARFILE_AUTODELETE, Temp(), 400000));
  for (const std::string& path : foreign)
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(std::filesystem::exists(read));
  manager.ReleaseMember(archive, "testdir/test.txt");
  // The query refers to locals of this test and the manager outlives them, so it has to be taken
  // out before the test returns.
  manager.SetFreeSpaceQuery(nullptr);
}

TEST_F(RarFileTest, ListingsGoOnWhileAMemberIsExtracted)
{
  const std::string archive = Fixture("read_format_rar_compress_normal.rar");
  const std::string other = Fixture("read_format_rar.rar");
  bool listedMeanwhile = false;
  // Runs while CacheMember waits for the answer. A second thread lists another archive in that
  // time; if the manager stayed locked during the question, the wait would run out after 10 s and
  // the flag would be false. get() comes after the ready check, so it does not block.
  m_dialogs->whileAsking = [&] {
    auto listing = std::async(std::launch::async, [&] {
      CFileItemList items;
      return CRarManager::GetInstance().ListMembers(items, other, true, "");
    });
    listedMeanwhile = listing.wait_for(std::chrono::seconds(10)) == std::future_status::ready &&
                      listing.get();
  };
  std::string cached;
  // The stated size is one byte above the 50 MiB limit, which is what brings up the question.
  ASSERT_TRUE(CRarManager::GetInstance().CacheMember(cached, archive, Html, RARFILE_AUTODELETE,
                                                     Temp(), 52428801));
  EXPECT_TRUE(listedMeanwhile);
  CRarManager::GetInstance().ReleaseMember(archive, Html);
}

TEST_F(RarFileTest, WholeArchivesExtractAsBsdtarDoes)
{
  const std::string archive = Fixture("read_format_rar.rar");
  const std::string ours = m_tree.Folder() + "ours/";
  const std::string theirs = m_tree.Folder() + "theirs";
  // bsdtar needs the target of -C to exist, while ExtractArchive is given a folder the test has
  // not made.
  std::filesystem::create_directories(theirs);
  CRarManager::GetInstance().ExtractArchive(archive, ours);
  ASSERT_EQ(testsupport::RunTool({"bsdtar", "-xf", archive, "-C", theirs}, "",
                                 m_tree.Path("bsdtar.txt"), true),
            0);

  // Maps each relative path to the file's contents, to "/" for a folder or to an arrow and the
  // target for a link, so two trees compare in one step. Links are tested first, because
  // is_directory follows them and would take a link to a folder for the folder itself.
  const auto tree = [](const std::string& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
      const std::string name = std::filesystem::relative(entry.path(), root).string();
      if (entry.is_symlink())
        entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
      else if (entry.is_directory())
        entries[name] = "/";
      else
        entries[name] = testsupport::ReadFile(entry.path().string());
    }
    return entries;
  };
  // bsdtar writes no links of RAR archives; the library writes the
  // target's name.
  std::map<std::string, std::string> extracted = tree(ours);
  EXPECT_EQ(extracted["testlink"], "test.txt");
  // Taken out after its own check, as bsdtar's tree has no entry to match it.
  extracted.erase("testlink");
  EXPECT_EQ(extracted, tree(theirs));

  testsupport::CLogCapture log;
  // The call's failure is recognised by its log line. The capture begins after the good
  // extraction, so the line cannot come from there.
  CRarManager::GetInstance().ExtractArchive(m_tree.Write("bad.rar", "no archive"), ours);
  EXPECT_TRUE(log.Has("rarmanager::extractarchive error while extracting"));
}
