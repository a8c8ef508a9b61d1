#include "filesystem/protocols/OverrideDirectory.h"
#include "filesystem/protocols/OverrideFile.h"

#include "filesystem/DirectoryCache.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

using testsupport::ReadFile;

namespace
{

// "alias://name" stands for <root>/name.
std::string Translate(const std::string& root, const CURL& url)
{
  if (!url.IsProtocol("alias"))
    return "";
  return root + "/" + url.GetHostName() +
         (url.GetFileName().empty() ? "" : "/" + url.GetFileName());
}

class CAliasFile : public XFILE::COverrideFile
{
public:
  CAliasFile(std::string root, bool writable) : COverrideFile(writable), m_root(std::move(root)) {}

protected:
  std::string TranslatePath(const CURL& url) override { return Translate(m_root, url); }

private:
  std::string m_root;
};

class CAliasDirectory : public XFILE::COverrideDirectory
{
public:
  explicit CAliasDirectory(std::string root) : m_root(std::move(root)) {}
  // The tests reach only Create, Exists and Remove, so listing is a stub.
  bool GetDirectory(const CURL&, CFileItemList&) override { return false; }

protected:
  std::string TranslatePath(const CURL& url) override { return Translate(m_root, url); }

private:
  std::string m_root;
};

using OverrideTest = vfstest::CVfsTest;

} // namespace

TEST_F(OverrideTest, ReadOnlyRefusesEveryWriteWithoutTouchingTheRealFile)
{
  const std::string real = m_tree.Write("real.txt", "original");
  CAliasFile file(m_tree.Root().string(), false);
  const CURL alias("alias://real.txt");

  EXPECT_FALSE(file.OpenForWrite(alias, true));
  EXPECT_FALSE(file.Delete(alias));
  EXPECT_FALSE(file.Rename(alias, CURL("alias://renamed.txt")));
  EXPECT_EQ(ReadFile(real), "original");
  EXPECT_FALSE(std::filesystem::exists(m_tree.Path("renamed.txt")));

  ASSERT_TRUE(file.Open(alias));
  // The refused write must not move the position either: the read that follows still gets all 8
  // bytes.
  EXPECT_EQ(file.Write("x", 1), -1);
  // Zero-filled so that the 8 characters read are terminated for the string comparison.
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 8);
  EXPECT_STREQ(buffer, "original");
  EXPECT_EQ(file.GetLength(), 8);
  EXPECT_EQ(file.Seek(1, SEEK_SET), 1);
  EXPECT_EQ(file.GetPosition(), 1);
  file.Close();
  EXPECT_EQ(ReadFile(real), "original");

  EXPECT_TRUE(file.Exists(alias));
  EXPECT_FALSE(file.Exists(CURL("alias://missing.txt")));
  struct stat st = {};
  EXPECT_EQ(file.Stat(alias, &st), 0);
  EXPECT_EQ(st.st_size, 8);
  EXPECT_FALSE(file.Open(CURL("other://real.txt"))) << "an untranslatable URL fails";
}

TEST_F(OverrideTest, WritableAliasesPassEveryOperationOn)
{
  CAliasFile file(m_tree.Root().string(), true);
  ASSERT_TRUE(file.OpenForWrite(CURL("alias://made.txt"), true));
  EXPECT_EQ(file.Write("made", 4), 4);
  file.Close();
  EXPECT_EQ(ReadFile(m_tree.Path("made.txt")), "made");

  EXPECT_TRUE(file.Rename(CURL("alias://made.txt"), CURL("alias://moved.txt")));
  EXPECT_EQ(ReadFile(m_tree.Path("moved.txt")), "made");
  EXPECT_TRUE(file.Delete(CURL("alias://moved.txt")));
  EXPECT_FALSE(std::filesystem::exists(m_tree.Path("moved.txt")));
}

TEST_F(OverrideTest, StatOfTheOpenFile)
{
  m_tree.Write("x.txt", "xyz");
  CAliasFile file(m_tree.Root().string(), false);
  struct stat st;
  // Garbage beforehand, so the zero size and mode expected below can only come from Stat clearing
  // the structure itself.
  std::memset(&st, 0x5A, sizeof(st));
  // Reset so that ENOENT cannot be left over from an earlier call.
  errno = 0;
  EXPECT_EQ(file.Stat(&st), -1) << "before any open";
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode, 0u);
  EXPECT_EQ(file.Stat(nullptr), -1);

  ASSERT_TRUE(file.Open(CURL("alias://x.txt")));
  ASSERT_EQ(file.Stat(&st), 0);
  EXPECT_EQ(st.st_size, 3);
}

TEST_F(OverrideTest, DirectoriesRunOnTheRealFolder)
{
  CAliasDirectory directory(m_tree.Root().string());
  EXPECT_TRUE(directory.Create(CURL("alias://sub/")));
  EXPECT_TRUE(std::filesystem::is_directory(m_tree.Path("sub")));
  EXPECT_TRUE(directory.Exists(CURL("alias://sub/")));

  // A cached listing of the parent that lacks the folder answers for it.
  CFileItemList items;
  const std::string parent = m_tree.Root().string() + "/";
  items.SetPath(parent);
  XFILE::CDirectoryCache::GetInstance().SetDirectory(parent, items, XFILE::LISTING_CACHE_ALWAYS);
  EXPECT_FALSE(directory.Exists(CURL("alias://sub/")));
  // Without this the planted listing would go on hiding the folder, and the last Exists would
  // answer false whether or not Remove had worked.
  XFILE::CDirectoryCache::GetInstance().Clear();

  EXPECT_TRUE(directory.Remove(CURL("alias://sub/")));
  EXPECT_FALSE(std::filesystem::exists(m_tree.Path("sub")));
  EXPECT_FALSE(directory.Exists(CURL("alias://sub/")));
}
