#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/test/VfsTestSupport.h"
#include "filesystem/util/Util.h"
#include "filesystem/util/test/UtilTestServices.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using UtilQualifyFilename = utiltest::UtilTest;
using UtilMakeLegalPath = utiltest::UtilTest;
using UtilWriteSupport = utiltest::UtilTest;

TEST_F(UtilQualifyFilename, RelativeEntriesBecomeAbsolute)
{
  const struct
  {
    const char* base;
    const char* name;
    const char* expected;
  } cases[] = {
      {"smb://server/music/", "../other/song.mp3", "smb://server/other/song.mp3"},
      {"/media/music/lists/", "../albums/./a.mp3", "/media/music/albums/a.mp3"},
      {"/media/music/lists/", "../../video/b.mkv", "/media/video/b.mkv"},
      {"/media/music/lists/", "song.mp3", "/media/music/lists/song.mp3"},
      {"C:\\Music\\Lists\\", "..\\.\\a.mp3", "C:\\Music\\a.mp3"},
      // Absolute names stay as they are.
      {"/media/music/", "C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
      {"/media/music/", "\\\\server\\share\\a.mp3", "\\\\server\\share\\a.mp3"},
      {"/media/music/", "http://host/../a.mp3", "http://host/../a.mp3"},
  };
  for (const auto& c : cases)
  {
    std::string name = c.name;
    CUtil::QualifyFilename(c.base, name);
    EXPECT_EQ(name, c.expected) << c.base << " + " << c.name;
  }
}

TEST_F(UtilMakeLegalPath, ComponentsAfterTheFirstAreMadeLegal)
{
  m_paths->multiPaths["multipath://x/"] = {"/media/A:B/", "/media/other/"};
  const struct
  {
    const char* path;
    int type;
    const char* expected;
  } cases[] = {
      {"/media/music/AC:DC?/Live*.flac", CUtil::LegalWin32Compat, "/media/music/AC_DC_/Live_.flac"},
      {"/media/music/AC:DC?/Live*.flac", CUtil::LegalBasic, "/media/music/AC:DC_/Live*.flac"},
      {"/media/music/The End. /", CUtil::LegalWin32Compat, "/media/music/The End/"},
      {"smb://server/share/AC:DC*/", CUtil::LegalWin32Compat, "smb://server/share/AC_DC_/"},
      {"nfs://server/export/a<b>", CUtil::LegalWin32Compat, "nfs://server/export/a_b_"},
      {"C:\\Music\\A|B\\", CUtil::LegalWin32Compat, "C:\\Music\\A_B\\"},
      // A name from a disc or a scraper cannot climb out of the folder.
      {"/media/rips/../../etc/x", CUtil::LegalBasic, "/media/rips/__/__/etc/x"},
      // Stacks and multi-paths: the first member, with the Windows rule.
      {"stack:///media/a:1.avi , /media/a:2.avi", CUtil::LegalBasic, "/media/a_1.avi"},
      {"multipath://x/", CUtil::LegalBasic, "/media/A_B/"},
      // Other protocols are left alone.
      {"http://host/a?b=c", CUtil::LegalWin32Compat, "http://host/a?b=c"},
      {"", CUtil::LegalWin32Compat, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CUtil::MakeLegalPath(c.path, c.type), c.expected) << c.path;
}

TEST_F(UtilWriteSupport, ByProtocol)
{
  m_paths->multiPaths["multipath://writable/"] = {"http://host/a/", "/media/b/"};
  m_paths->multiPaths["multipath://readonly/"] = {"http://host/a/", "ftp://host/b/"};
  const struct
  {
    const char* path;
    bool expected;
  } cases[] = {
      {"/media/videos/", true},
      {"smb://server/share/", true},
      {"nfs://server/export/", true},
      {"dav://server/files/", true},
      {"http://server/files/", false},
      {"upnp://uuid/1/", false},
      // Of the PVR paths only recordings accept delete and rename.
      {"pvr://recordings/tv/a.pvr", true},
      {"pvr://recordings/tv/", false},
      {"pvr://channels/tv/All channels/", false},
      {"stack:///media/a.avi , /media/b.avi", true},
      {"stack://http://host/a.avi , http://host/b.avi", false},
      {"multipath://writable/", true},
      {"multipath://readonly/", false},
      {"multipath://unknown/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CUtil::SupportsWriteFileOperations(c.path), c.expected) << c.path;
}

// Folders on the local disk and through special://temp/.
class UtilFolders : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    m_savedTemp = CSpecialPaths::GetPath("temp");
    CSpecialPaths::SetTempPath(m_tree.Root().string() + "/");
  }
  void TearDown() override { CSpecialPaths::SetTempPath(m_savedTemp); }

  vfstest::TempTree m_tree;
  std::string m_savedTemp;
};

TEST_F(UtilFolders, CreateDirectoryExACreatesEveryParent)
{
  const std::string deep = m_tree.Path("a/b/c");
  EXPECT_TRUE(CUtil::CreateDirectoryExA(deep));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_TRUE(CUtil::CreateDirectoryExA(deep + "/"));
  EXPECT_TRUE(CUtil::CreateDirectoryExA("special://temp/x/y/"));
  EXPECT_TRUE(std::filesystem::is_directory(m_tree.Path("x/y")));

  // A file in the way.
  m_tree.Write("file", "");
  EXPECT_FALSE(CUtil::CreateDirectoryExA(m_tree.Path("file/sub")));

  vfstest::CapturedLog log;
  EXPECT_FALSE(CUtil::CreateDirectoryExA("http://user:secret@host/folder/"));
  EXPECT_TRUE(log.Has("CUtil::CreateDirectoryExA called with an unsupported path: http://"));
  EXPECT_FALSE(log.Has("secret"));
}

TEST_F(UtilFolders, NextFreeFileName)
{
  for (const char* name : {"shot000.png", "shot001.png", "shot003.png", "shot002.jpg"})
    m_tree.Write(name, "x");
  const std::string shots = m_tree.Path("shot%03d.png");
  EXPECT_EQ(CUtil::GetNextFilename(shots, 999), m_tree.Path("shot002.png"));
  EXPECT_EQ(CUtil::GetNextFilename("special://temp/shot%03d.png", 999),
            "special://temp/shot002.png");
  EXPECT_EQ(CUtil::GetNextFilename(shots, 1), "");
  EXPECT_EQ(CUtil::GetNextFilename(m_tree.Path("shot.png"), 999), "");
  // An unreadable folder gives the first name; a '%' of the folder is no format.
  EXPECT_EQ(CUtil::GetNextFilename(m_tree.Path("100%s%n/shot%03d.png"), 9),
            m_tree.Path("100%s%n/shot000.png"));
}

TEST_F(UtilFolders, NextFreeFolderName)
{
  std::filesystem::create_directory(m_tree.Path("Rip0000"));
  m_tree.Write("Rip0001", "");
  EXPECT_EQ(CUtil::GetNextFolderName(m_tree.Path("Rip%04d")), m_tree.Path("Rip0002"));
  EXPECT_EQ(CUtil::GetNextFolderName(m_tree.Path("Rip")), "");
}

} // namespace
