#include "core/SystemClock.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "filesystem/protocols/MultiPathDirectoryServices.h"
#include "filesystem/protocols/MultiPathFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using testsupport::CTempFolder;
using XFILE::CMultiPathDirectory;

namespace
{

std::vector<std::string> Paths(const std::string& url, bool* found = nullptr)
{
  std::vector<std::string> paths = {"left over"};
  const bool result = CMultiPathDirectory::GetPaths(url, paths);
  if (found != nullptr)
    *found = result;
  return paths;
}

TEST(MultiPathUrls, BuildAndTakeApart)
{
  struct Case
  {
    std::string url;
    std::vector<std::string> members;
    std::string first;
  };
  const Case cases[] = {
      {"multipath://", {}, ""},
      {"multipath:///", {}, ""},
      {"multipath://a%2f/", {"a/"}, "a/"},
      // Empty members name no folder and are skipped.
      {"multipath://a%2f//b%2f/", {"a/", "b/"}, "a/"},
      {"multipath:////b%2f/", {"b/"}, "b/"},
      {"multipath://C%3a%5cMovies%5c/smb%3a%2f%2fserver%2ffilms%2f/",
       {"C:\\Movies\\", "smb://server/films/"},
       "C:\\Movies\\"},
      {"multipath://a+b%2f/%zz/", {"a b/", "%zz"}, "a b/"},
      {"multipath://no%2fslash", {"no/slash"}, ""},
  };
  for (const Case& test : cases)
  {
    bool found = false;
    EXPECT_EQ(Paths(test.url, &found), test.members) << test.url;
    EXPECT_EQ(found, !test.members.empty()) << test.url;
    EXPECT_EQ(CMultiPathDirectory::GetFirstPath(test.url), test.first) << test.url;
  }

  const std::string movies = "multipath://C%3a%5cMovies%5c/smb%3a%2f%2fserver%2ffilms%2f/";
  EXPECT_EQ(CMultiPathDirectory::BuildUrl(
                std::vector<std::string>{"C:\\Movies\\", "smb://server/films/"}),
            movies);
  EXPECT_EQ(CMultiPathDirectory::BuildUrl(std::set<std::string>{"b/", "a/"}),
            "multipath://a%2f/b%2f/");
  std::string appended = "multipath://";
  CMultiPathDirectory::AppendMember(appended, "C:\\a\\");
  EXPECT_EQ(appended, "multipath://C%3a%5ca%5c/");
  std::string noSlash = "multipath://a%2f";
  CMultiPathDirectory::AppendMember(noSlash, "b/");
  EXPECT_EQ(noSlash, "multipath://a%2f/b%2f/");

  EXPECT_TRUE(CMultiPathDirectory::ContainsPath(movies, "smb://server/films/"));
  EXPECT_TRUE(CMultiPathDirectory::ContainsPath(movies, "C:\\Movies\\"));
  EXPECT_FALSE(CMultiPathDirectory::ContainsPath(movies, "c:\\movies\\"));
  EXPECT_FALSE(CMultiPathDirectory::ContainsPath(movies, "smb://server/films"));
  EXPECT_FALSE(CMultiPathDirectory::ContainsPath("multipath://a%2f//", ""));

  CFileItemList items;
  for (const char* path : {"/x/", "/y/", "/z/"})
    items.Add(std::make_shared<CFileItem>(path, true));
  EXPECT_EQ(CMultiPathDirectory::BuildUrl(items, {2, 0}), "multipath://%2fz%2f/%2fx%2f/");

  testsupport::CScopedServices<MultiPathDirectoryServices> services;
  EXPECT_FALSE(CMultiPathDirectory::AnyPathSupportsWrite(movies)) << "empty: no";
  std::vector<std::string> asked;
  services.Update([&asked](MultiPathDirectoryServices& table) {
    table.supportsWriteFileOperations = [&asked](const std::string& path) {
      asked.push_back(path);
      return path.rfind("smb://", 0) == 0;
    };
  });
  EXPECT_TRUE(CMultiPathDirectory::AnyPathSupportsWrite(movies));
  EXPECT_EQ(asked, (std::vector<std::string>{"C:\\Movies\\", "smb://server/films/"}));
  EXPECT_FALSE(CMultiPathDirectory::AnyPathSupportsWrite("multipath://"));
}

// A member that takes its time: the clock moves on by more than the
// progress dialog's delay while it lists.
class CSlowDirectory : public XFILE::IDirectory
{
public:
  static unsigned s_offset;
  bool GetDirectory(const CURL&, CFileItemList& items) override
  {
    s_offset += 3001;
    VrinThreads::test::SetSystemClockOffset(s_offset);
    items.Add(std::make_shared<CFileItem>("slow.txt"));
    return true;
  }
};
unsigned CSlowDirectory::s_offset = 0;

class MultiPathTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    m_savedTemp = CSpecialPaths::GetPath("temp");
    CSpecialPaths::SetTempPath(m_special.Folder());
    m_local.Write("Music/a.mp3", "a");
    m_local.Write("music/lower.mp3", "l");
    m_local.Write("Films/f.mkv", "f");
    m_local.Write("only-first.txt", "first");
    m_local.Write("both.txt", "from the first");
    m_special.Write("Music/b.mp3", "b");
    m_special.Write("Music.txt", "a file beside the folder");
    m_special.Write("second-only.txt", "in the second member");
    m_special.Write("both.txt", "from the second");
  }

  void TearDown() override
  {
    CSpecialPaths::SetTempPath(m_savedTemp);
    VrinThreads::test::SetSystemClockOffset(0);
  }

  std::string Url() const
  {
    return CMultiPathDirectory::BuildUrl(
        std::vector<std::string>{m_local.Folder(), "special://temp/"});
  }

  CTempFolder m_local{"pemtar-multipath-local"};
  CTempFolder m_special{"pemtar-multipath-special"};
  std::string m_savedTemp;
};

// "Music" of both members becomes one multipath folder; "music" stays apart
// (labels compare exactly); files keep their members' paths.
TEST_F(MultiPathTest, MergesFoldersOfTheSameLabel)
{
  CMultiPathDirectory directory;
  CFileItemList items;
  ASSERT_TRUE(directory.GetDirectory(CURL(Url()), items));

  std::vector<std::string> listed;
  for (int i = 0; i < items.Size(); ++i)
    listed.push_back((items[i]->m_bIsFolder ? "[" : "") + items[i]->GetLabel() + " " +
                     items[i]->GetPath());
  const std::string local = m_local.Folder();
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "[Films " + local + "Films/",
                        "[Music " + CMultiPathDirectory::BuildUrl(std::vector<std::string>{
                                        local + "Music/", "special://temp/Music/"}),
                        "[music " + local + "music/",
                        "both.txt " + local + "both.txt",
                        "both.txt special://temp/both.txt",
                        "Music.txt special://temp/Music.txt",
                        "only-first.txt " + local + "only-first.txt",
                        "second-only.txt special://temp/second-only.txt",
                    }));

  CFileItemList merged;
  ASSERT_TRUE(
      XFILE::CDirectory::GetDirectory(items[1]->GetPath(), merged, "", XFILE::LIST_BYPASS_CACHE));
  std::set<std::string> labels;
  for (int i = 0; i < merged.Size(); ++i)
    labels.insert(merged[i]->GetLabel());
  EXPECT_EQ(labels, (std::set<std::string>{"a.mp3", "b.mp3"}));
}

// A member that cannot be listed is logged and skipped; only when every
// member fails does the listing fail.
TEST_F(MultiPathTest, UnreadableMembersAreSkipped)
{
  testsupport::CLogCapture log;
  const std::string missing = m_local.Path("missing") + "/";
  CMultiPathDirectory directory;
  CFileItemList items;
  ASSERT_TRUE(directory.GetDirectory(CURL(CMultiPathDirectory::BuildUrl(std::vector<std::string>{
                                         missing, m_local.Folder(), "special://temp/"})),
                                     items));
  EXPECT_EQ(items.Size(), 8);
  EXPECT_TRUE(log.Has("Error Getting Directory (" + missing + ")"));

  EXPECT_FALSE(directory.GetDirectory(
      CURL(CMultiPathDirectory::BuildUrl(std::vector<std::string>{missing})), items));
  EXPECT_FALSE(directory.GetDirectory(CURL("multipath://"), items));
  EXPECT_FALSE(directory.GetDirectory(CURL("multipath:///"), items));

  EXPECT_TRUE(directory.Exists(
      CURL(CMultiPathDirectory::BuildUrl(std::vector<std::string>{missing, "special://temp/"}))));
  EXPECT_FALSE(
      directory.Exists(CURL(CMultiPathDirectory::BuildUrl(std::vector<std::string>{missing}))));
}

// After three seconds of listing the progress dialog shows the members as
// they are listed, without user details, and closes at the end.
TEST_F(MultiPathTest, ProgressDialogAfterThreeSeconds)
{
  const auto saved = XFILE::CDirectoryFactory::Register(XFILE::DirectoryImplementation::Events, [] {
    return static_cast<XFILE::IDirectory*>(new CSlowDirectory);
  });
  std::vector<std::string> calls;
  testsupport::CScopedServices<MultiPathDirectoryServices> services;
  services.Update([&calls](MultiPathDirectoryServices& table) {
    table.openProgress = [&calls](int heading, int line0, int steps) {
      calls.push_back("open " + std::to_string(heading) + " " + std::to_string(line0) + " " +
                      std::to_string(steps));
      return true;
    };
    table.setProgressLine = [&calls](const std::string& line) { calls.push_back("line " + line); };
    table.advanceProgress = [&calls] { calls.push_back("step"); };
    table.closeProgress = [&calls] { calls.push_back("close"); };
  });

  const std::string url = CMultiPathDirectory::BuildUrl(std::vector<std::string>{
      "events://slow/", "special://temp/", "smb://user:secret@127.0.0.1/share/"});
  CMultiPathDirectory directory;
  CFileItemList items;
  EXPECT_TRUE(directory.GetDirectory(CURL(url), items));
  XFILE::CDirectoryFactory::Register(XFILE::DirectoryImplementation::Events, saved);

  EXPECT_EQ(calls,
            (std::vector<std::string>{"open 15310 15311 6", "line special://temp/", "step", "step",
                                      "line smb://127.0.0.1/share/", "step", "step", "close"}));
  for (const std::string& call : calls)
    EXPECT_EQ(call.find("secret"), std::string::npos);
}

// Files open, exist and stat in the first member that has them.
TEST_F(MultiPathTest, FilesComeFromTheFirstMemberThatHasThem)
{
  const std::string folder = Url();
  struct Case
  {
    const char* name;
    const char* content; // null: in no member
  };
  for (const Case& test :
       {Case{"second-only.txt", "in the second member"}, Case{"both.txt", "from the first"},
        Case{"only-first.txt", "first"}, Case{"nowhere.txt", nullptr}, Case{"..", nullptr}})
  {
    SCOPED_TRACE(test.name);
    const CURL url(folder + test.name);
    XFILE::CMultiPathFile file;
    EXPECT_EQ(file.Exists(url), test.content != nullptr);
    struct stat status;
    status.st_size = 12345;
    EXPECT_EQ(file.Stat(url, &status), test.content != nullptr ? 0 : -1);
    if (test.content == nullptr)
    {
      EXPECT_EQ(status.st_size, 12345) << "the record is left as it was";
      EXPECT_FALSE(file.Open(url));
      continue;
    }
    EXPECT_EQ(status.st_size, static_cast<off_t>(strlen(test.content)));
    ASSERT_TRUE(file.Open(url));
    char buffer[64] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), static_cast<ssize_t>(strlen(test.content)));
    EXPECT_STREQ(buffer, test.content);
    file.Close();
    EXPECT_FALSE(file.OpenForWrite(url, true)) << "read-only";
    EXPECT_FALSE(file.Delete(url));
  }
  EXPECT_FALSE(XFILE::CMultiPathFile().Exists(CURL("multipath://x.txt")));
}

// Removing tries every member, also after the first success.
TEST_F(MultiPathTest, RemoveTriesEveryMember)
{
  const std::string missing = m_local.Path("gone") + "/";
  const std::string first = m_local.Path("empty1") + "/";
  const std::string second = m_local.Path("empty2") + "/";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  CMultiPathDirectory directory;
  EXPECT_TRUE(directory.Remove(
      CURL(CMultiPathDirectory::BuildUrl(std::vector<std::string>{missing, first, second}))));
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  // A folder that still holds files stays.
  EXPECT_FALSE(directory.Remove(
      CURL(CMultiPathDirectory::BuildUrl(std::vector<std::string>{m_local.Folder() + "Music/"}))));
  EXPECT_FALSE(directory.Remove(CURL("multipath://")));
}

} // namespace
