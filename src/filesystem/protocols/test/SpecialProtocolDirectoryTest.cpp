#include "filesystem/protocols/SpecialProtocolDirectory.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

// special://profile/ and special://temp/ below a scratch folder, reached
// through the factories.
class SpecialProtocolVfsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    ASSERT_TRUE(m_folder.IsValid());
    // Later paths are appended without a separator, so this value has to end in a slash.
    m_root = m_folder.Folder();
    fs::create_directories(m_root + "profile/addon_data/plugin.x");
    fs::create_directories(m_root + "temp");
    std::ofstream(m_root + "profile/guisettings.xml") << "<settings/>";
    std::ofstream(m_root + "profile/notes.txt") << "n";
    // The dot file is what separates listings that drop hidden items from those that keep them.
    std::ofstream(m_root + "profile/.hidden") << "h";
    std::ofstream(m_root + "profile/addon_data/plugin.x/settings.xml") << "s";
    CSpecialPaths::SetProfilePath(m_root + "profile/");
    CSpecialPaths::SetTempPath(m_root + "temp/");
  }
  // A set makes the comparison independent of the order in which the file system returns entries.
  static std::set<std::string> Paths(const CFileItemList& items)
  {
    std::set<std::string> paths;
    for (int i = 0; i < items.Size(); ++i)
      paths.insert(items[i]->GetPath());
    return paths;
  }

  // A failed open gives a marker text, so it can't be mistaken for an empty file.
  static std::string ReadAll(const std::string& path)
  {
    XFILE::CFile file;
    if (!file.Open(path))
      return "<not opened>";
    std::string text;
    char buffer[64];
    ssize_t count;
    // Zero ends the loop at the end of the file and a negative count ends it on an error. Only the
    // bytes actually read are appended, as the buffer isn't terminated.
    while ((count = file.Read(buffer, sizeof(buffer))) > 0)
      text.append(buffer, static_cast<size_t>(count));
    return text;
  }

  testsupport::CTempFolder m_folder{"pemtar-specialvfs"};
  std::string m_root;
};

TEST_F(SpecialProtocolVfsTest, ListingShowsSpecialPaths)
{
  struct Case
  {
    const char* path;
    const char* mask;
    int flags;
    std::set<std::string> expected;
  };
  // The first two rows differ only in the closing slash and must list the same children. The
  // ".xml" mask removes notes.txt but keeps the addon_data folder, since masks apply to files
  // only.
  const Case cases[] = {
      {"special://profile/",
       "",
       0,
       {"special://profile/addon_data/", "special://profile/guisettings.xml",
        "special://profile/notes.txt"}},
      {"special://profile",
       "",
       0,
       {"special://profile/addon_data/", "special://profile/guisettings.xml",
        "special://profile/notes.txt"}},
      {"special://profile/",
       ".xml",
       0,
       {"special://profile/addon_data/", "special://profile/guisettings.xml"}},
      {"special://profile/",
       "",
       XFILE::LIST_KEEP_HIDDEN,
       {"special://profile/addon_data/", "special://profile/guisettings.xml",
        "special://profile/notes.txt", "special://profile/.hidden"}},
      {"special://profile/addon_data/plugin.x/",
       "",
       0,
       {"special://profile/addon_data/plugin.x/settings.xml"}},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    // The same folder is listed with different masks and flags, so a cached result must not answer
    // for a later row.
    const int flags = c.flags | XFILE::LIST_BYPASS_CACHE;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(c.path, items, c.mask, flags)) << c.path;
    EXPECT_EQ(Paths(items), c.expected) << c.path << " mask " << c.mask;
    EXPECT_EQ(items.GetPath(), c.path);
  }
}

TEST_F(SpecialProtocolVfsTest, InnerListingKeepsHiddenItems)
{
  // Calling the protocol class directly, without a mask or flags, still returns .hidden. Hiding is
  // therefore done by the outer CDirectory call.
  XFILE::CSpecialProtocolDirectory directory;
  CFileItemList items;
  // Switched on before the listing, so the index exists while entries are added and their paths
  // change.
  items.SetFastLookup(true);
  ASSERT_TRUE(directory.GetDirectory(CURL("special://profile/"), items));
  EXPECT_EQ(Paths(items).count("special://profile/.hidden"), 1u);
  // The look-up follows the rewritten paths.
  EXPECT_TRUE(items.Contains("special://profile/notes.txt"));
  EXPECT_FALSE(items.Contains(m_root + "profile/notes.txt"));
}

TEST_F(SpecialProtocolVfsTest, ListingFailures)
{
  // An unknown root, a missing folder below a known root, and a root name without a location must
  // all fail.
  for (const char* path :
       {"special://nosuchroot/", "special://profile/missing/", "special://userhome/"})
  {
    CFileItemList items;
    EXPECT_FALSE(XFILE::CDirectory::GetDirectory(path, items, "", XFILE::LIST_BYPASS_CACHE))
        << path;
  }
}

TEST_F(SpecialProtocolVfsTest, FileOperationsRunOnTheRealFolder)
{
  {
    // The inner block ends this object's life before the file is examined on disk.
    XFILE::CFile file;
    ASSERT_TRUE(file.OpenForWrite("special://temp/a.txt", true));
    EXPECT_EQ(file.Write("hello", 5), 5);
  }
  EXPECT_TRUE(fs::exists(m_root + "temp/a.txt"));
  EXPECT_TRUE(XFILE::CFile::Exists("special://temp/a.txt", false));
  EXPECT_EQ(ReadAll("special://temp/a.txt"), "hello");

  struct stat info
  {};
  ASSERT_EQ(XFILE::CFile::Stat("special://temp/a.txt", &info), 0);
  EXPECT_EQ(info.st_size, 5);

  // Source and target lie under different roots, so both arguments need translating.
  EXPECT_TRUE(XFILE::CFile::Rename("special://temp/a.txt", "special://profile/b.txt"));
  EXPECT_FALSE(fs::exists(m_root + "temp/a.txt"));
  EXPECT_EQ(ReadAll("special://profile/b.txt"), "hello");
  EXPECT_TRUE(XFILE::CFile::Delete("special://profile/b.txt"));
  EXPECT_FALSE(fs::exists(m_root + "profile/b.txt"));
  EXPECT_FALSE(XFILE::CFile::Exists("special://profile/b.txt", false));
}

TEST_F(SpecialProtocolVfsTest, DirectoryOperationsRunOnTheRealFolder)
{
  EXPECT_TRUE(XFILE::CDirectory::Create("special://temp/sub"));
  EXPECT_TRUE(fs::is_directory(m_root + "temp/sub"));
  EXPECT_TRUE(XFILE::CDirectory::Exists("special://temp/sub", false));
  EXPECT_TRUE(XFILE::CDirectory::Remove("special://temp/sub"));
  EXPECT_FALSE(fs::exists(m_root + "temp/sub"));
  EXPECT_FALSE(XFILE::CDirectory::Exists("special://temp/sub", false));
}

TEST_F(SpecialProtocolVfsTest, UntranslatablePathsFail)
{
  const std::string path = "special://nosuchroot/x.txt";
  XFILE::CFile file;
  EXPECT_FALSE(file.Open(path));
  // Called after a failed open, so the same object can go on to the write attempt.
  file.Close();
  EXPECT_FALSE(file.OpenForWrite(path, true));
  file.Close();
  EXPECT_FALSE(XFILE::CFile::Exists(path, false));
  struct stat info
  {};
  // Stat reports failure as -1, unlike the calls around it, which return false.
  EXPECT_EQ(XFILE::CFile::Stat(path, &info), -1);
  EXPECT_FALSE(XFILE::CFile::Delete(path));
  EXPECT_FALSE(XFILE::CDirectory::Create("special://nosuchroot/d"));
  EXPECT_FALSE(XFILE::CDirectory::Exists("special://nosuchroot/", false));
}

} // namespace
