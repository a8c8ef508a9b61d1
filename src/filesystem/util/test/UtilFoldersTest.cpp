#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/util/DriveServices.h"
#include "filesystem/util/Util.h"
#include "paths/PathServices.h"
#include "testsupport/ScopedExtensionLists.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include "core/Environment.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

// A temporary tree as "special://temp/", with the special-path and path seams saved.
class UtilProgramFolders : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    m_savedTemp = CSpecialPaths::GetPath("temp");
    Root() = m_tree.Root().string() + "/";
    CSpecialPaths::SetTempPath(Root() + "temp/");
    std::filesystem::create_directories(Root() + "temp");
  }

  void TearDown() override { CSpecialPaths::SetTempPath(m_savedTemp); }

  static std::string& Root()
  {
    static std::string root;
    return root;
  }

  // The files left under a folder of the tree, relative to it.
  std::set<std::string> Files(const std::string& folder) const
  {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_tree.Path(folder)))
    {
      if (entry.is_regular_file())
        names.insert(std::filesystem::relative(entry.path(), m_tree.Path(folder)).string());
    }
    return names;
  }

  vfstest::TempTree m_tree;
  testsupport::CScopedServices<PathServices> m_paths{*GetServices<PathServices>()};

private:
  testsupport::CScopedServices<SpecialPathServices> m_special{*GetServices<SpecialPathServices>()};
  testsupport::CScopedServices<DriveServices> m_drives;
  std::string m_savedTemp;
};

class ScopedVariable
{
public:
  ScopedVariable(const std::string& name, const std::string& value)
      : m_name(name), m_saved(CEnvironment::getenv(name))
  {
    if (value.empty())
      CEnvironment::unsetenv(name);
    else
      CEnvironment::SetVariable(name, value, CEnvironment::AddOrReplace);
  }
  ~ScopedVariable()
  {
    if (m_saved.empty())
      CEnvironment::unsetenv(m_name);
    else
      CEnvironment::SetVariable(m_name, m_saved, CEnvironment::AddOrReplace);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
  std::string m_name;
  std::string m_saved;
};

TEST(UtilHomePath, EnvironmentFirstElseTheProgramFolder)
{
  const std::filesystem::path program = CUtil::GetExecutablePath();
  EXPECT_EQ(program.filename(), "filesystemutil_tests");
  const std::string programFolder = program.parent_path().string();
  const std::string parentApp =
      (std::filesystem::current_path() / "../app").lexically_normal().string();

  const struct
  {
    const char* variable; // "" for MIVO_HOME
    const char* value; // "" for unset
    std::string expected;
  } cases[] = {
      {"", "", programFolder},
      {"", "/opt/pemtar/", "/opt/pemtar"},
      {"", "../app", parentApp},
      {"PEMTAR_TEST_HOME", "/opt/a/../b", "/opt/b"},
      {"PEMTAR_TEST_HOME", "", programFolder},
  };
  for (const auto& c : cases)
  {
    const std::string name = c.variable[0] != '\0' ? c.variable : "MIVO_HOME";
    const ScopedVariable variable(name, c.value);
    std::string path;
    CUtil::ResolveHomePath(path, c.variable);
    EXPECT_EQ(path, c.expected) << name << "=" << c.value;
  }
  EXPECT_EQ(CUtil::GetFrameworksFolder(), "");
}

TEST_F(UtilProgramFolders, CacheDeletionByPrefix)
{
  const std::vector<std::string> caches = {"mdb-00000001.fi", "vdb-00000002.fi", "sp-00000003.fi",
                                           "r-00000004.fi",   "00000005.fi",     "notes.txt"};
  const struct
  {
    void (*run)();
    std::set<std::string> left;
  } cases[] = {
      {&CUtil::DeleteVideoDatabaseDirectoryCache,
       {"mdb-00000001.fi", "r-00000004.fi", "00000005.fi", "notes.txt"}},
      {&CUtil::DeleteMusicDatabaseDirectoryCache,
       {"vdb-00000002.fi", "r-00000004.fi", "00000005.fi", "notes.txt"}},
      {[] { CUtil::DeleteDirectoryCache("r-"); },
       {"mdb-00000001.fi", "vdb-00000002.fi", "sp-00000003.fi", "00000005.fi", "notes.txt"}},
      {[] { CUtil::DeleteDirectoryCache(); }, {"notes.txt"}},
  };
  for (const auto& c : cases)
  {
    for (const std::string& name : caches)
      m_tree.Write("temp/" + name, "cache");
    c.run();
    EXPECT_EQ(Files("temp"), c.left);
  }
}

TEST_F(UtilProgramFolders, TemporaryFontsAndDatabaseFilesGo)
{
  m_tree.Write("temp/fonts/arial.ttf", "font");
  m_tree.Write("temp/fonts/sub/keep.ttf", "font");
  m_tree.Write("db/MyVideos.db", "db");
  m_tree.Write("db/MyVideos.db.tmp", "partial");

  // Without a profiles manager there is no database folder to clean.
  CUtil::DeleteDatabaseTempFiles();
  EXPECT_EQ(Files("db").size(), 2u);

  SpecialPathServices special;
  special.getDatabaseFolder = [] { return Root() + "db/"; };
  CServiceStore<SpecialPathServices>::Install(special);
  CUtil::DeleteDatabaseTempFiles();
  CUtil::DeleteTempFonts();
  EXPECT_EQ(Files("db"), std::set<std::string>({"MyVideos.db"}));
  EXPECT_EQ(Files("temp/fonts"), std::set<std::string>({"sub/keep.ttf"}));
  EXPECT_TRUE(std::filesystem::is_directory(m_tree.Path("temp/fonts")));
}

TEST_F(UtilProgramFolders, RecursiveListingsGoDepthFirst)
{
  for (const char* file : {"a/1.mkv", "a/b/2.mkv", "a/b/c/3.mkv", "a/b/c/skip.txt", "a/d/4.mkv"})
    m_tree.Write(std::string("lib/") + file, "x");

  CFileItemList files;
  CUtil::ListFilesRecursively(m_tree.Path("lib"), files, ".mkv", 0);
  std::multiset<std::string> names;
  for (const CFileItemPtr& item : files.GetList())
    names.insert(PathUtils::GetFileName(item->GetPath()));
  EXPECT_EQ(names, std::multiset<std::string>({"1.mkv", "2.mkv", "3.mkv", "4.mkv"}));

  CFileItemList folders;
  CUtil::ListFoldersRecursively(m_tree.Path("lib"), folders, 0);
  std::vector<std::string> paths;
  for (const CFileItemPtr& item : folders.GetList())
    paths.push_back(item->GetPath());
  ASSERT_EQ(paths.size(), 4u);
  // Each folder comes right before the folders inside it.
  for (size_t i = 0; i < paths.size(); ++i)
  {
    std::string parent = PathUtils::GetParentPath(paths[i]);
    if (parent == m_tree.Path("lib") + "/")
      continue;
    const auto at = std::find(paths.begin(), paths.end(), parent);
    ASSERT_NE(at, paths.end()) << paths[i];
    EXPECT_LT(static_cast<size_t>(at - paths.begin()), i) << paths[i];
  }
}

TEST_F(UtilProgramFolders, FileMd5MatchesMd5sum)
{
  std::string content;
  for (int i = 0; i < 3000; ++i)
    content += static_cast<char>((i * 7 + 3) % 256);
  const std::string path = m_tree.Write("data.bin", content);
  const std::string empty = m_tree.Write("empty.bin", "");

  // As md5sum prints them, upper-cased.
  EXPECT_EQ(CUtil::FileMd5(path), "BB3132C5A6978FAF98B3C4C00122CC2F");
  EXPECT_EQ(CUtil::FileMd5(empty), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(CUtil::FileMd5(m_tree.Path("missing.bin")), "");
}

TEST_F(UtilProgramFolders, PicturesAndDriveIcons)
{
  m_paths.Update(testsupport::WithExtensionLists({.pictures = ".png|.jpg"}));
  const struct
  {
    const char* path;
    bool picture;
  } pictures[] = {{"/p/a.JPG", true},
                  {"/p/a.tbn", true},
                  {"/p/a.dds", true},
                  {"/p/a.gif", false},
                  {"/p/png", false}};
  for (const auto& c : pictures)
    EXPECT_EQ(CUtil::IsPicture(c.path), c.picture) << c.path;

  static bool hasDisc;
  static bool videoCD;
  DriveServices drives;
  drives.hasCdInfo = [] { return hasDisc; };
  drives.isFirstTrackVideoCD = [] { return videoCD; };
  const struct
  {
    bool disc;
    bool vcd;
    const char* path;
    const char* icon;
  } icons[] = {
      {false, false, "iso9660://", "DefaultDVDEmpty.png"},
      {true, false, "dvd://1", "DefaultDVDFull.png"},
      {true, true, "iso9660://", "DefaultVCD.png"},
      {true, false, "iso9660://", "DefaultDVDRom.png"},
      {true, false, "cdda://local/", "DefaultCDDA.png"},
      {true, false, "/media/films/", "unchanged"},
  };
  CServiceStore<DriveServices>::Install(drives);
  for (const auto& c : icons)
  {
    hasDisc = c.disc;
    videoCD = c.vcd;
    std::string icon = "unchanged";
    CUtil::GetDriveIcon(c.path, icon);
    EXPECT_EQ(icon, c.icon) << c.path;
  }
  CServiceStore<DriveServices>::Install({});
  std::string icon;
  CUtil::GetDriveIcon("cdda://local/", icon);
  EXPECT_EQ(icon, "DefaultDVDEmpty.png");
}

TEST_F(UtilProgramFolders, SkinThemesLeaveTheMainBundleOut)
{
  for (const char* file : {"Textures.tpk", "Dark.tpk", "Light.xpr", "textures.XPR", "font.ttf"})
    m_tree.Write(std::string("skin/media/") + file, "x");
  SpecialPathServices special;
  special.getMediaDir = [] { return Root() + "skin/"; };
  CServiceStore<SpecialPathServices>::Install(special);

  std::vector<std::string> names = {"zebra", "aqua"};
  CUtil::ListSkinThemes(names);
  EXPECT_EQ(names, std::vector<std::string>({"aqua", "Dark", "Light", "zebra"}));
}

TEST(UtilStat, NarrowingAndWidening)
{
  vfstest::CapturedLog log;
  const long long gigabyte = 1LL << 30;
  CUtil::Stat64 wide;
  wide.dev = 7;
  wide.mode = 0100644;
  wide.nlink = 2;
  wide.size = 3 * gigabyte;
  wide.mtime = 0x123456789LL;

  CUtil::Stat32 narrow;
  CUtil::NarrowStat(narrow, wide);
  EXPECT_EQ(narrow.size, 0);
  EXPECT_EQ(narrow.dev, 7u);
  EXPECT_EQ(narrow.mode, 0100644);
  EXPECT_EQ(narrow.nlink, 2);
  EXPECT_EQ(narrow.mtime, 0x23456789);
  EXPECT_EQ(log.Count("WARNING: File is larger than 32bit stat can handle, file size will be "
                      "reported as 0 bytes"),
            1u);

  CUtil::Stat64i32 sized;
  wide.size = gigabyte;
  CUtil::NarrowStatSize(sized, wide);
  EXPECT_EQ(sized.size, gigabyte);
  EXPECT_EQ(sized.mtime, 0x123456789LL);
  wide.size = (1LL << 31);
  CUtil::NarrowStatSize(sized, wide);
  EXPECT_EQ(sized.size, 0);

  narrow.size = -1;
  narrow.atime = -5;
  CUtil::WidenStat(wide, narrow);
  EXPECT_EQ(wide.size, -1);
  EXPECT_EQ(wide.atime, -5);
  EXPECT_EQ(wide.mode, 0100644);
}

} // namespace
