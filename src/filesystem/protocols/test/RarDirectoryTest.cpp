/*
 * Compares how RAR archives list as folders with bsdtar's account of the same fixtures, or with
 * small archives built in the test. There are two ways in: the directory class takes an archive
 * URL and shows one folder level, while the manager can also give the members as one flat list.
 * List turns items back into paths inside the archive, so a listing compares as a plain set of
 * names. Other tests cover the factory that decides whether an archive file becomes a folder, and
 * damaged archives, whose failure has to stay distinct from an empty listing.
 */
#include "filesystem/protocols/RarDirectory.h"

#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/protocols/RarManager.h"
#include "filesystem/protocols/test/RarFolderFixture.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/ArchiveLevels.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using rarfoldertest::RarUrl;
using rartest::Stored;

namespace
{

// What one listing shows: paths inside the archive, '/' ending folders.
using Listing = std::set<std::string>;

// bsdtar's names folded into folder levels: each folder a member lies in
// appears once in its parent, whether the archive records it or not.
std::map<std::string, Listing> Fold(const std::vector<rartest::OracleEntry>& entries)
{
  // The trailing slash is what marks a recorded folder once only names are left. An empty folder
  // needs it most, as no member's path would imply it.
  std::vector<std::string> paths;
  for (const rartest::OracleEntry& entry : entries)
    paths.push_back(entry.folder ? entry.name + "/" : entry.name);
  return testsupport::FoldArchivePaths(paths);
}

// The helpers check with EXPECT, so a failed check marks the test while the helper still returns
// what it gathered.
class RarDirectoryTest : public rarfoldertest::CRarFolderTest
{
protected:
  // The listing of folder inside the archive, with the checks every
  // listing must pass.
  Listing List(const std::string& url, CFileItemList* itemsOut = nullptr)
  {
    XFILE::CRarDirectory directory;
    CFileItemList items;
    EXPECT_TRUE(directory.GetDirectory(CURL(url), items)) << url;
    CURL parsed(url);
    // Item paths are base, name and options in that order. For a listing of "a/" with "?flags=8",
    // a path ending in "a/b.txt?flags=8" loses the base up to "a/" and the options, which leaves
    // "b.txt"; the folder prefix then makes it "a/b.txt".
    std::string base = parsed.GetWithoutOptions();
    PathUtils::AddSlashAtEnd(base);
    Listing listing;
    for (int i = 0; i < items.Size(); ++i)
    {
      const CFileItem& item = *items[i];
      std::string path = item.GetPath();
      EXPECT_EQ(path.rfind(base, 0), 0u) << path;
      EXPECT_TRUE(TextUtils::EndsWith(path, parsed.GetOptions())) << path;
      path = path.substr(base.size(), path.size() - base.size() - parsed.GetOptions().size());
      EXPECT_EQ(item.m_bIsFolder, !path.empty() && path.back() == '/') << path;
      // The slash goes on only when there is a folder: at the root it would turn "c.txt" into
      // "/c.txt". With it, the URLs "a" and "a/" give the same listing.
      std::string folder = parsed.GetFileName();
      if (!folder.empty())
        PathUtils::AddSlashAtEnd(folder);
      // A set would swallow a repeated name without a trace, so the result of the insertion is
      // checked.
      EXPECT_TRUE(listing.insert(folder + path).second) << path << " listed twice";
    }
    // The items keep the order the directory gave them, which the sorted set loses.
    if (itemsOut != nullptr)
      itemsOut->Append(items);
    return listing;
  }

  // Asks the manager for the files of the whole archive under their full paths, with no folder
  // items. Names and sizes are appended in step, so the same index means the same member. Vectors
  // keep order and duplicates, so comparing them covers both.
  static std::vector<std::string> Unmasked(const std::string& archive,
                                           std::vector<int64_t>* sizes = nullptr)
  {
    CFileItemList items;
    EXPECT_TRUE(CRarManager::GetInstance().ListMembers(items, archive, false, ""));
    std::vector<std::string> names;
    for (int i = 0; i < items.Size(); ++i)
    {
      EXPECT_EQ(items[i]->GetLabel(), items[i]->GetPath());
      EXPECT_FALSE(items[i]->m_bIsFolder);
      names.push_back(items[i]->GetPath());
      if (sizes != nullptr)
        sizes->push_back(items[i]->m_dwSize);
    }
    return names;
  }
};

// Volumes stand in set order, and the first is the one the test opens.
struct FixtureCase
{
  const char* label;
  std::vector<const char*> volumes;
};

} // namespace

TEST_F(RarDirectoryTest, ListingsAreThoseOfBsdtar)
{
  // No case passes a password, so the encrypted fixture has to list without one.
  const FixtureCase cases[] = {
      {"plain", {"read_format_rar.rar"}},
      {"unicode", {"read_format_rar_unicode.rar"}},
      {"windows", {"read_format_rar_windows.rar"}},
      {"normal", {"read_format_rar_compress_normal.rar"}},
      {"subblock", {"read_format_rar_subblock.rar"}},
      {"sfx", {"read_format_rar_sfx.exe"}},
      {"encrypted data", {"read_format_rar4_encrypted.rar"}},
      {"stored set",
       {"rar_multivolume_uncompressed_files.part01.rar",
        "rar_multivolume_uncompressed_files.part02.rar",
        "rar_multivolume_uncompressed_files.part03.rar",
        "rar_multivolume_uncompressed_files.part04.rar",
        "rar_multivolume_uncompressed_files.part05.rar",
        "rar_multivolume_uncompressed_files.part06.rar",
        "rar_multivolume_uncompressed_files.part07.rar",
        "rar_multivolume_uncompressed_files.part08.rar",
        "rar_multivolume_uncompressed_files.part09.rar",
        "rar_multivolume_uncompressed_files.part10.rar"}},
      {"compressed set",
       {"rar_multivolume_multiple_files.part1.rar", "rar_multivolume_multiple_files.part2.rar",
        "rar_multivolume_multiple_files.part3.rar", "rar_multivolume_multiple_files.part4.rar",
        "rar_multivolume_multiple_files.part5.rar", "rar_multivolume_multiple_files.part6.rar"}},
  };
  for (const FixtureCase& c : cases)
  {
    SCOPED_TRACE(c.label);
    std::vector<std::string> volumes;
    for (const char* volume : c.volumes)
      volumes.push_back(Fixture(volume));
    // bsdtar is handed the full list of volumes, while the listing gets only the first and has to
    // find the others itself.
    const std::vector<rartest::OracleEntry> oracle = rartest::OracleList(volumes, m_tree);
    // Two empty lists would agree with each other, so an oracle that returned nothing ends the
    // test here.
    ASSERT_FALSE(oracle.empty());
    const std::string& archive = volumes.front();

    // Fold's keys are the folders, with "" for the root, so each level is requested by a URL of
    // its own.
    for (const auto& [folder, expected] : Fold(oracle))
      EXPECT_EQ(List(RarUrl(archive, folder)), expected) << "at \"" << folder << "\"";

    std::vector<std::string> files;
    std::vector<int64_t> fileSizes;
    for (const rartest::OracleEntry& entry : oracle)
    {
      if (entry.folder)
        continue;
      files.push_back(entry.name);
      // bsdtar shows links with size 0; their data is the target text.
      fileSizes.push_back(entry.link ? static_cast<int64_t>(entry.linkTarget.size()) : entry.size);
    }
    // Unlike the sets above, these vectors also compare the order of the members.
    std::vector<int64_t> sizes;
    EXPECT_EQ(Unmasked(archive, &sizes), files);
    EXPECT_EQ(sizes, fileSizes);
  }
}

TEST_F(RarDirectoryTest, FoldersAreListedOnceWhetherRecordedOrImplied)
{
  // Attributes depend on the host. 0x41ED is a Unix mode, a directory with 0755, while 0x10 is the
  // Windows directory attribute. 0x81B0, a regular file with 0660, also has bit 0x10 set, so
  // testing that bit without looking at the host would turn "mode" into a folder.
  Stored unixFolder{"u", ""};
  unixFolder.attributes = 0x41ED;
  Stored windowsFolder{"w", ""};
  windowsFolder.host = 2;
  windowsFolder.attributes = 0x10;
  Stored unixFile{"mode", "x"};
  // 0x10 is no folder bit of a Unix host.
  unixFile.attributes = 0x81B0;
  // Folders "a" and "a/e" are implied by members alone, "u" is recorded and has a member, "w" is
  // recorded and empty. Members of "a" are split by c.txt, so comparing with just the previous
  // entry would list "a" twice.
  const std::string archive = m_tree.Write("edges.rar", rartest::Archive({{"a/b.txt", "bee"},
                                                                          {"c.txt", "sea"},
                                                                          {"a/d.txt", "dee"},
                                                                          {"a/e/f.txt", "eff"},
                                                                          unixFolder,
                                                                          windowsFolder,
                                                                          {"u/g.txt", "gee"},
                                                                          unixFile}));

  struct Case
  {
    const char* folder;
    Listing expected;
  } cases[] = {
      {"", {"a/", "c.txt", "u/", "w/", "mode"}},
      {"a/", {"a/b.txt", "a/d.txt", "a/e/"}},
      {"a", {"a/b.txt", "a/d.txt", "a/e/"}},
      {"a/e/", {"a/e/f.txt"}},
      {"u/", {"u/g.txt"}},
      // A folder the archive records with nothing in it.
      {"w/", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(List(RarUrl(archive, c.folder)), c.expected) << c.folder;

  // The options of the requested URL have to reappear on the items, or opening a listed file would
  // lose them.
  CFileItemList items;
  List(RarUrl(archive, "a/", "", "?flags=8"), &items);
  // Asserted because the indexing below needs three items. They come in archive order: b.txt,
  // d.txt, then e, which f.txt implies.
  ASSERT_EQ(items.Size(), 3);
  const CFileItem& file = *items[0];
  EXPECT_EQ(file.GetLabel(), "b.txt");
  EXPECT_EQ(file.GetPath(), RarUrl(archive, "a/b.txt", "", "?flags=8"));
  EXPECT_EQ(file.m_dwSize, 3);
  // 0x30 is RAR's mark for a member stored without compression.
  EXPECT_EQ(file.m_idepth, 0x30) << "the depth field holds the compression method";
  EXPECT_EQ(file.m_iDriveType, 0);
  EXPECT_EQ(items[2]->GetLabel(), "e");
  EXPECT_TRUE(items[2]->m_bIsFolder);

  // Relative paths of a masked listing of the manager.
  CFileItemList masked;
  ASSERT_TRUE(CRarManager::GetInstance().ListMembers(masked, archive, true, "a/"));
  EXPECT_EQ(masked[0]->GetPath(), "b.txt");
  EXPECT_EQ(masked[2]->GetPath(), "e/");

  // A password goes with every item, so that its members open with it.
  CFileItemList secret;
  List(RarUrl(archive, "", "pw"), &secret);
  EXPECT_EQ(CURL(secret[1]->GetPath()).GetUserName(), "pw");

  testsupport::CLogCapture log;
  XFILE::CRarDirectory directory;
  CFileItemList none;
  // Neither "nothing/" nor "w/" has items to show, yet the recorded folder exists and the other
  // does not. An empty result alone therefore cannot decide between success and failure.
  EXPECT_FALSE(directory.GetDirectory(CURL(RarUrl(archive, "nothing/")), none));
  EXPECT_FALSE(directory.Exists(CURL(RarUrl(archive, "nothing/"))));
  EXPECT_TRUE(directory.Exists(CURL(RarUrl(archive, "w/"))));
  EXPECT_TRUE(log.Has("XFILE::CRarDirectory::GetDirectory: rar lib returned no files in archive"));
}

TEST_F(RarDirectoryTest, AnArchiveWithoutMembersListsEmpty)
{
  // No members at the root is a valid empty folder, while a subfolder that the archive does not
  // mention is an error.
  const std::string archive = m_tree.Write("empty.rar", rartest::Archive({}));
  XFILE::CRarDirectory directory;
  CFileItemList items;
  EXPECT_TRUE(directory.GetDirectory(CURL(RarUrl(archive, "")), items));
  EXPECT_EQ(items.Size(), 0);
  EXPECT_FALSE(directory.GetDirectory(CURL(RarUrl(archive, "sub/")), items));
  // Cut before its end block it is no archive.
  const std::string whole = rartest::Archive({});
  // There are no members with or without the last three bytes, so the failure has to come from the
  // archive's structure and not from the empty result.
  const std::string cut = m_tree.Write("cut.rar", whole.substr(0, whole.size() - 3));
  EXPECT_FALSE(directory.GetDirectory(CURL(RarUrl(cut, "")), items));
}

TEST_F(RarDirectoryTest, OnlyArchivesOfSeveralRootEntriesContainFiles)
{
  // The entries at the root decide. "onefolder.rar" has two files but the single root entry "d",
  // so it gives false; two files side by side give true.
  const struct
  {
    const char* name;
    std::vector<Stored> members;
    bool containsFiles;
  } cases[] = {
      {"one.rar", {{"only.txt", "1"}}, false},
      {"onefolder.rar", {{"d/a.txt", "1"}, {"d/b.txt", "2"}}, false},
      {"two.rar", {{"a.txt", "1"}, {"b.txt", "2"}}, true},
  };
  for (const auto& c : cases)
  {
    const std::string archive = m_tree.Write(c.name, rartest::Archive(c.members));
    XFILE::CRarDirectory directory;
    // The plain file path and the archive URL must give the same answer.
    EXPECT_EQ(directory.ContainsFiles(CURL(archive)), c.containsFiles) << c.name;
    EXPECT_EQ(directory.ContainsFiles(CURL(RarUrl(archive))), c.containsFiles) << c.name;
  }
  XFILE::CRarDirectory directory;
  EXPECT_FALSE(directory.ContainsFiles(CURL(m_tree.Write("text.rar", "no archive"))));
}

TEST_F(RarDirectoryTest, ArchiveFilesBecomeFoldersAndLaterVolumesHide)
{
  const std::string set = "rar_multivolume_uncompressed_files.part";
  std::vector<std::string> volumes;
  for (int i = 1; i <= 10; ++i)
  {
    const std::string name = set + (i < 10 ? "0" : "") + std::to_string(i) + ".rar";
    volumes.push_back(m_tree.Write("set/" + name, testsupport::ReadFile(Fixture(name))));
  }
  const std::string single = m_tree.Write("single.rar",
                                          rartest::Archive({{"movie.mkv", "frames"}}));

  // Only direct children of the root count; deeper files are folded into their top folder.
  const size_t rootEntries = Fold(rartest::OracleList(volumes, m_tree))[""].size();
  for (size_t i = 0; i < volumes.size(); ++i)
  {
    // Create answers through its result and through the item, which it changes. The first volume
    // gives an object and the item's path becomes the archive URL; a later volume gives null and
    // sets the folder flag; a single stored member gives null and the member's URL.
    CFileItem item(volumes[i], false);
    std::unique_ptr<XFILE::IFileDirectory> folder(
        XFILE::CFileDirectoryFactory::Create(CURL(volumes[i]), &item));
    if (i == 0)
    {
      ASSERT_NE(folder, nullptr);
      EXPECT_EQ(item.GetPath(), RarUrl(volumes[0]));
      CFileItemList items;
      ASSERT_TRUE(XFILE::CDirectory::GetDirectory(item.GetPath(), items));
      EXPECT_EQ(static_cast<size_t>(items.Size()), rootEntries);
      continue;
    }
    EXPECT_EQ(folder, nullptr) << volumes[i];
    EXPECT_TRUE(item.m_bIsFolder) << volumes[i] << " is hidden as a later volume";
  }

  // One stored member takes the archive's place: it plays straight from it.
  CFileItem item(single, false);
  EXPECT_EQ(XFILE::CFileDirectoryFactory::Create(CURL(single), &item), nullptr);
  EXPECT_EQ(item.GetPath(), RarUrl(single, "movie.mkv"));
  EXPECT_FALSE(item.m_bIsFolder);
}

// Cut inside its third member's header, an archive is damaged: it lists as
// a failure that names it, not as a folder of the two members before.
TEST_F(RarDirectoryTest, AnArchiveCutAfterSomeMembersFailsToList)
{
  const std::vector<Stored> members = {
      {"one.txt", "first"}, {"two.txt", "second"}, {"three.txt", "third"}};
  const std::string whole = m_tree.Write("whole.rar", rartest::Archive(members));
  // Built from single blocks so that the cut falls at a known place: two complete members, then
  // the first 12 bytes of the third.
  const std::string firstTwo = rartest::Marker() + rartest::MainBlock() +
                               rartest::FileBlock(members[0]) + rartest::FileBlock(members[1]);
  const std::string cut = m_tree.Write("cut.rar",
                                       firstTwo + rartest::FileBlock(members[2]).substr(0, 12));

  testsupport::CLogCapture log;
  XFILE::CRarDirectory directory;
  CFileItemList items;
  EXPECT_FALSE(directory.GetDirectory(CURL(RarUrl(cut)), items));
  EXPECT_EQ(items.Size(), 0);
  EXPECT_FALSE(directory.ContainsFiles(CURL(RarUrl(cut))));
  // GetDirectory and ContainsFiles each report the damage, hence two messages. The count is taken
  // before the open below, which could add another.
  EXPECT_EQ(log.Count("ERROR: CRarManager: " + cut + " is damaged after 2 members, not listed"), 2u)
      << log.Text();
  XFILE::CFile file;
  // This member lies whole ahead of the cut and must not open either: the damage counts for the
  // entire archive.
  EXPECT_FALSE(file.Open(RarUrl(cut, "one.txt")));

  // The uncut archive lists its three members, which pins the failures above on the cut.
  EXPECT_EQ(List(RarUrl(whole)), (Listing{"one.txt", "two.txt", "three.txt"}));
}

TEST_F(RarDirectoryTest, MalformedArchivesAreRefusedOrReadSafely)
{
  // Two outcomes are accepted: the listing is refused with a logged reason, or it succeeds and the
  // members are read as far as they go. Names and contents are not compared.
  const char* malformed[] = {
      "read_format_rar_invalid1.rar",
      "read_format_rar_overflow.rar",
      "read_format_rar_noeof.rar",
      "read_format_rar_endarc_huge.rar",
      "read_format_rar_newsub_huge.rar",
      "read_format_rar_symlink_huge.rar",
      "read_format_rar_unbound_staticdata.rar",
      "read_format_rar_ppmd_use_after_free.rar",
      "read_format_rar_ppmd_use_after_free2.rar",
      "read_format_rar5_stored.rar",
      "read_format_rar5_compressed.rar",
  };
  const auto start = std::chrono::steady_clock::now();
  for (const char* name : malformed)
  {
    SCOPED_TRACE(name);
    // Made anew for each archive, so that a message about one cannot satisfy the check for the
    // next.
    testsupport::CLogCapture log;
    const std::string archive = Fixture(name);
    XFILE::CRarDirectory directory;
    CFileItemList items;
    if (!directory.GetDirectory(CURL(RarUrl(archive)), items))
    {
      EXPECT_TRUE(log.Has("likely corrupt"));
      continue;
    }
    for (const std::string& member : Unmasked(archive))
    {
      XFILE::CFile file;
      if (!file.Open(RarUrl(archive, member)))
        continue;
      char buffer[65536];
      int64_t total = 0;
      ssize_t got = 0;
      // Ends on an error as well as at the end, so a member may fail midway. It may not yield more
      // bytes than the length it states.
      while ((got = file.Read(buffer, sizeof(buffer))) > 0)
        total += got;
      EXPECT_LE(total, file.GetLength()) << member;
    }
  }
  // One limit for the eleven archives together, listing and reading included.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));

  // In the loop above either outcome would do for these two; here refusal is required, with the
  // format version as the logged cause.
  for (const char* name : {"read_format_rar5_stored.rar", "read_format_rar5_compressed.rar"})
  {
    testsupport::CLogCapture log;
    XFILE::CRarDirectory directory;
    CFileItemList items;
    EXPECT_FALSE(directory.GetDirectory(CURL(RarUrl(Fixture(name))), items)) << name;
    EXPECT_TRUE(log.Has("RAR 5 is not supported")) << name;
  }
}
