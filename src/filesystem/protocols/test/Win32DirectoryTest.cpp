/*
 * Runs CWin32Directory against real entries in a temporary folder and compares its answers with
 * what was put on disk. The tests prepare entries with std::filesystem, streams and utime, so the
 * class under test does not produce the input it is judged by. Listing results are turned into
 * maps keyed by label, which frees the expectations from the order in which a folder returns its
 * entries. Times are set last, after a file's content is written, because a later write would
 * replace them.
 */
#include "filesystem/protocols/Win32Directory.h"
#include "core/DateTime.h"
#include "core/Variant.h"
#include "filesystem/IDirectory.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;
using XFILE::CWin32Directory;

namespace
{

class Win32DirectoryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp keeps gtest from running the test body, so no test works on an
    // empty root path.
    ASSERT_TRUE(m_folder.IsValid());
    m_root = m_folder.Folder();
  }

  // Plain concatenation: m_root has to end with a separator, and name may itself hold one, as in
  // "new/inside".
  std::string Path(const std::string& name) const { return m_root + name; }

  void WriteFile(const std::string& name, size_t size) const
  {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. Its size is therefore settled, and a time set afterwards by utime stays.
    std::ofstream(Path(name), std::ios::binary) << std::string(size, 'x');
  }

  // Lists path with a fresh directory object and returns the items by label. The expected argument
  // is the result GetDirectory has to give; a mismatch is recorded but does not stop the test. Two
  // items with the same label would collapse into one, so callers compare the map's size. Looking
  // up an absent label with [] yields a null pointer, which is why sizes or counts are asserted
  // before items are dereferenced.
  std::map<std::string, CFileItemPtr> List(const std::string& path, bool expected = true)
  {
    CWin32Directory dir;
    CFileItemList items;
    EXPECT_EQ(dir.GetDirectory(CURL(path), items), expected) << path;
    std::map<std::string, CFileItemPtr> byLabel;
    for (int i = 0; i < items.Size(); ++i)
      byLabel[items[i]->GetLabel()] = items[i];
    return byLabel;
  }

  testsupport::CTempFolder m_folder{"pemtar-win32dir"};
  std::string m_root;
};

} // namespace

TEST_F(Win32DirectoryTest, ListsEntriesAsItems)
{
  WriteFile("film.avi", 1234);
  WriteFile(".hidden.nfo", 5);
  fs::create_directory(Path("Season 1"));
  fs::create_directory(Path(".config"));
  fs::create_symlink(Path("Season 1"), Path("linked"));
  // Nothing called "gone" is created, so this link has no target. It still has to be listed.
  fs::create_symlink(Path("gone"), Path("dangling"));
  // 2001-02-03 04:05:06 local time.
  struct tm local = {};
  // struct tm counts years from 1900 and months from 0, so 101 and 1 mean February 2001.
  local.tm_year = 101;
  local.tm_mon = 1;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  local.tm_sec = 6;
  // A negative value lets mktime work out whether daylight saving applies on that date, so the
  // hour reads back as 4 in any time zone.
  local.tm_isdst = -1;
  struct utimbuf times = {mktime(&local), mktime(&local)};
  ASSERT_EQ(utime(Path("film.avi").c_str(), &times), 0);

  // The base is the same with and without the final separator.
  for (const std::string& base : {m_root, m_root.substr(0, m_root.size() - 1)})
  {
    auto items = List(base);
    // Two files, two folders and two links make six; the "." and ".." entries must not be counted.
    ASSERT_EQ(items.size(), 6u) << base;

    const CFileItem& film = *items["film.avi"];
    EXPECT_EQ(film.GetPath(), Path("film.avi"));
    EXPECT_FALSE(film.m_bIsFolder);
    EXPECT_EQ(film.m_dwSize, 1234);
    EXPECT_EQ(film.m_dateTime, CDateTime(2001, 2, 3, 4, 5, 6));
    EXPECT_FALSE(film.HasProperty("file:hidden"));

    const CFileItem& season = *items["Season 1"];
    EXPECT_EQ(season.GetPath(), Path("Season 1/"));
    EXPECT_TRUE(season.m_bIsFolder);
    EXPECT_EQ(season.m_dwSize, 0) << "folders carry no size";

    EXPECT_TRUE(items["linked"]->m_bIsFolder) << "a link to a folder lists as a folder";
    // With no target to ask, the link falls back to being listed as a file.
    EXPECT_FALSE(items["dangling"]->m_bIsFolder);

    for (const char* hidden : {".config", ".hidden.nfo"})
      EXPECT_TRUE(items[hidden]->GetProperty("file:hidden").asBoolean()) << hidden;
  }
}

// Asked for, each folder carries the time its own stat gives the fast folder
// hash: the modification time, else the status change time.
TEST_F(Win32DirectoryTest, FolderTimesAreTheirStatTimesWhenAskedFor)
{
  WriteFile("film.avi", 3);
  fs::create_directory(Path("Dated"));
  fs::create_directory(Path("Undated"));
  struct utimbuf dated = {1400000000, 1400000000};
  // A modification time of 0 counts as none, which forces the fallback to the status change time.
  // utime cannot set that one; the system stamps it with the current time.
  struct utimbuf undated = {0, 0};
  ASSERT_EQ(utime(Path("Dated").c_str(), &dated), 0);
  ASSERT_EQ(utime(Path("Undated").c_str(), &undated), 0);
  struct stat status
  {};
  // Read after utime, because that call itself renews the status change time.
  ASSERT_EQ(stat(Path("Undated").c_str(), &status), 0);
  // Were this 0 as well, the fallback could not be told from the modification time.
  ASSERT_NE(status.st_ctime, 0);

  for (const bool asked : {false, true})
  {
    CWin32Directory dir;
    dir.SetFlags(asked ? XFILE::LIST_FOLDER_TIMES : 0);
    CFileItemList items;
    ASSERT_TRUE(dir.GetDirectory(CURL(m_root), items));
    std::map<std::string, CFileItemPtr> byLabel;
    for (int i = 0; i < items.Size(); ++i)
      byLabel[items[i]->GetLabel()] = items[i];
    ASSERT_EQ(byLabel.size(), 3u);
    // Files do not get the property, even when folder times are asked for.
    EXPECT_FALSE(byLabel["film.avi"]->HasProperty(XFILE::FolderTimeProperty));
    EXPECT_EQ(byLabel["Dated"]->HasProperty(XFILE::FolderTimeProperty), asked);
    EXPECT_EQ(byLabel["Undated"]->HasProperty(XFILE::FolderTimeProperty), asked);
    if (!asked)
      continue;
    EXPECT_EQ(byLabel["Dated"]->GetProperty(XFILE::FolderTimeProperty).asInteger(), 1400000000);
    EXPECT_EQ(byLabel["Undated"]->GetProperty(XFILE::FolderTimeProperty).asInteger(),
              status.st_ctime);
  }
}

TEST_F(Win32DirectoryTest, EntriesSharingOrNotTheirTimeKeepTheirOwnDates)
{
  const CDateTime dates[] = {CDateTime(2001, 2, 3, 4, 5, 6), CDateTime(2019, 8, 7, 6, 5, 4)};
  std::map<std::string, CDateTime> expected;
  for (int i = 0; i < 8; ++i)
  {
    const std::string name = "file" + std::to_string(i);
    WriteFile(name, static_cast<size_t>(i));
    // Files 0, 3 and 6 get the 2001 date and the other five the 2019 one. Equal and different
    // times are thus mixed, and a converted date wrongly carried from one entry to another would
    // show up.
    const CDateTime& date = dates[i % 3 == 0 ? 0 : 1];
    struct tm local = {};
    date.GetAsTm(local);
    local.tm_isdst = -1;
    struct utimbuf times = {mktime(&local), mktime(&local)};
    ASSERT_EQ(utime(Path(name).c_str(), &times), 0);
    expected[name] = date;
  }

  auto items = List(m_root);
  ASSERT_EQ(items.size(), expected.size());
  for (const auto& [name, date] : expected)
  {
    EXPECT_EQ(items[name]->m_dateTime, date) << name;
    // The last digit of the name is the number of bytes written: "file5" holds 5.
    EXPECT_EQ(items[name]->m_dwSize, static_cast<int64_t>(name.back() - '0')) << name;
  }
}

TEST_F(Win32DirectoryTest, ListingEdgeCases)
{
  fs::create_directory(Path("empty"));
  WriteFile("plain.txt", 1);
  // Not UTF-8: such names cannot be carried in labels and paths.
  WriteFile("bad\xff.avi", 1);
  // The byte C3 opens a two-byte UTF-8 sequence, but a space follows it instead of a continuation
  // byte. In the "caf" name below, A9 completes the sequence, so that name is valid.
  WriteFile("a much longer bad\xc3 name.avi", 1);
  WriteFile("good.avi", 1);
  WriteFile("caf\xc3\xa9 in a long name.avi", 1);

  // An empty folder is a successful listing without items, unlike the missing folder and the plain
  // file below, where the call itself fails.
  EXPECT_TRUE(List(Path("empty")).empty());
  List(Path("missing"), false);
  List(Path("plain.txt"), false);
  List("", false);
  List("smb://host/share/", false);

  auto items = List(m_root);
  // Uses count rather than [], which would insert the label it looks for.
  EXPECT_EQ(items.count("bad\xff.avi"), 0u);
  EXPECT_EQ(items.count("a much longer bad\xc3 name.avi"), 0u);
  EXPECT_EQ(items.count("good.avi"), 1u);
  EXPECT_EQ(items.count("caf\xc3\xa9 in a long name.avi"), 1u);

  // file:// URLs of this machine are local folders too; paths keep the URL form.
  auto viaUrl = List("file://" + m_root);
  ASSERT_EQ(viaUrl.count("good.avi"), 1u);
  EXPECT_EQ(viaUrl["good.avi"]->GetPath(), "file://" + m_root + "good.avi");
}

TEST_F(Win32DirectoryTest, RootListingHasNoDoubledSeparator)
{
  auto items = List("/");
  // Without entries the loop below would check nothing and pass.
  ASSERT_FALSE(items.empty());
  for (const auto& [label, item] : items)
  {
    // The base is already a separator here, so a folder labelled "tmp" must come out as "/tmp/"
    // and not "//tmp/".
    EXPECT_EQ(item->GetPath(), "/" + label + (item->m_bIsFolder ? "/" : "")) << label;
  }
}

TEST_F(Win32DirectoryTest, CreateExistsRemove)
{
  CWin32Directory dir;
  WriteFile("file", 1);

  EXPECT_TRUE(dir.Create(CURL(Path("new/"))));
  EXPECT_TRUE(fs::is_directory(Path("new")));
  EXPECT_TRUE(dir.Create(CURL(Path("new")))) << "an existing folder counts as created";
  EXPECT_FALSE(dir.Create(CURL(Path("file")))) << "a file of that name is no folder";
  EXPECT_FALSE(dir.Create(CURL(Path("a/b/c")))) << "only the last component is made";
  EXPECT_TRUE(dir.Create(CURL(Path(".cache"))));
  EXPECT_FALSE(dir.Create(CURL("")));

  EXPECT_TRUE(dir.Exists(CURL(Path("new/"))));
  EXPECT_TRUE(dir.Exists(CURL(Path(".cache"))));
  EXPECT_TRUE(dir.Exists(CURL("/")));
  EXPECT_FALSE(dir.Exists(CURL(Path("file"))));
  EXPECT_FALSE(dir.Exists(CURL(Path("missing"))));
  EXPECT_FALSE(dir.Exists(CURL("")));

  WriteFile("new/inside", 1);
  EXPECT_FALSE(dir.Remove(CURL(Path("new/")))) << "only empty folders go";
  // Emptied by other means, so that the same Remove call that has just failed can now succeed.
  fs::remove(Path("new/inside"));
  EXPECT_TRUE(dir.Remove(CURL(Path("new/"))));
  EXPECT_FALSE(fs::exists(Path("new")));
  EXPECT_TRUE(dir.Remove(CURL(Path("missing")))) << "a folder that is not there counts as removed";
  EXPECT_FALSE(dir.Remove(CURL("")));
}
