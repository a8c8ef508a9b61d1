/*
 * Lists zip archives through CZipDirectory and compares the folders and files it shows with the
 * names stored in the archive. The archives are made by the zip tool from a small tree, and names
 * the tool would not store as wanted are patched in afterwards. Expected listings are computed
 * from the stored names by a separate folding helper, so the class is measured against an
 * independent result. Other tests check item details, the plain archive path as a folder, and
 * members whose names lead outside.
 */
#include "filesystem/protocols/ZipDirectory.h"

#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/test/ZipFixture.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/ArchiveLevels.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using ziptest::ZipUrl;

namespace
{

// What one listing shows: the path inside the archive, '/' ending folders.
using Listing = std::set<std::string>;

// The stored names folded into folder levels, as unzip lists them: each
// folder a member lies in appears once in its parent, recorded or not.
std::map<std::string, Listing> Fold(const std::vector<std::string>& names)
{
  return testsupport::FoldArchivePaths(names);
}

class ZipDirectoryTest : public ziptest::CZipTest
{
protected:
  // Lists one folder of the archive and returns the item paths with the archive's own URL cut off,
  // the form that Fold produces. On the way it checks that each path begins with that URL, that
  // the folder flag agrees with a final '/', and that no path comes twice. Passing itemsOut also
  // hands the items over; null skips that.
  Listing List(const std::string& archive, const std::string& folder,
               CFileItemList* itemsOut = nullptr)
  {
    XFILE::CZipDirectory directory;
    CFileItemList items;
    EXPECT_TRUE(directory.GetDirectory(CURL(ZipUrl(archive, folder)), items)) << folder;
    const std::string root = ZipUrl(archive);
    Listing listing;
    for (int i = 0; i < items.Size(); ++i)
    {
      const CFileItem& item = *items[i];
      std::string path = item.GetPath();
      EXPECT_EQ(path.rfind(root, 0), 0u) << path;
      path.erase(0, root.size());
      EXPECT_EQ(item.m_bIsFolder, !path.empty() && path.back() == '/') << path;
      // The set would swallow a repeated path without notice, so the result of the insertion is
      // checked.
      EXPECT_TRUE(listing.insert(path).second) << path << " listed twice";
    }
    if (itemsOut != nullptr)
      itemsOut->Append(items);
    return listing;
  }

  // Folder a mixes files and subfolders, while a/g holds nothing but another folder. When folders
  // are not recorded, a/g can only be derived from the path of i.txt two levels below.
  void MakeTree()
  {
    m_tree.Write("in/d.txt", "d");
    m_tree.Write("in/a/b/c.txt", "c");
    m_tree.Write("in/a/b/e.txt", "e");
    m_tree.Write("in/a/f.txt", ziptest::TextOfSize(5000, 20));
    m_tree.Write("in/a/g/h/i.txt", "i");
  }
};

} // namespace

TEST_F(ZipDirectoryTest, ListingsFoldTheStoredNamesIntoFolders)
{
  MakeTree();
  const std::string withFolders = Zip("in", "folders.zip", {"-r", "."});
  // -D: no records for folders, which are then only implied by their members.
  const std::string implied = Zip("in", "implied.zip", {"-r", "-D", "."});
  // Written after the first two archives are made, so only the third contains it.
  m_tree.Write("in/x_y.txt", "backslash");
  const std::string backslash = Zip("in", "backslash.zip", {"-r", "-D", "."});
  ziptest::PatchName(backslash, "x_y.txt", "x\\y.txt");

  for (const std::string& archive : {withFolders, implied, backslash})
  {
    const std::vector<std::string> names = StoredNames(archive);
    // Fold yields one entry per folder level, so nested folders are listed as well as the root.
    for (const auto& [folder, expected] : Fold(names))
      EXPECT_EQ(List(archive, folder), expected) << archive << " at \"" << folder << "\"";
  }

  // A member stored with a backslash opens by the path it is listed under.
  XFILE::CFile file;
  ASSERT_TRUE(file.Open(ZipUrl(backslash, "x/y.txt")));
  char text[16] = {};
  // "backslash" has nine characters; the zeroed buffer supplies the terminator for the comparison
  // below.
  EXPECT_EQ(file.Read(text, sizeof(text)), 9);
  EXPECT_STREQ(text, "backslash");
}

TEST_F(ZipDirectoryTest, ItemsCarrySizeMethodLabelAndOptions)
{
  MakeTree();
  m_tree.Write("in/raw.bin", "stored bytes");
  const std::string archive = Zip("in", "items.zip", {"-r", "-D", ".", "-x", "raw.bin"});
  // A second run on the same archive adds raw.bin with -0, uncompressed, so one archive holds both
  // storage methods.
  Zip("in", "items.zip", {"-0", "raw.bin"});

  XFILE::CZipDirectory directory;
  CFileItemList items;
  ASSERT_TRUE(directory.GetDirectory(CURL(ZipUrl(archive, "a") + "?cache=no"), items));
  std::map<std::string, const CFileItem*> byLabel;
  for (int i = 0; i < items.Size(); ++i)
    byLabel[items[i]->GetLabel()] = items[i].get();
  // Folder a shows b, f.txt and g; the files deeper down must not appear at this level.
  ASSERT_EQ(byLabel.size(), 3u);
  EXPECT_EQ(byLabel["f.txt"]->m_dwSize, 5000);
  // m_idepth carries the zip compression method: 8 is deflate and 0, checked further down for
  // raw.bin, is stored.
  EXPECT_EQ(byLabel["f.txt"]->m_idepth, 8);
  EXPECT_EQ(byLabel["f.txt"]->GetPath(), ZipUrl(archive, "a/f.txt") + "?cache=no");
  EXPECT_TRUE(byLabel["b"]->m_bIsFolder);
  EXPECT_EQ(byLabel["b"]->m_dwSize, 0);
  EXPECT_EQ(byLabel["b"]->GetPath(), ZipUrl(archive, "a/b/") + "?cache=no");

  items.Clear();
  ASSERT_TRUE(directory.GetDirectory(CURL(ZipUrl(archive)), items));
  // Without this flag the test would pass even if raw.bin were missing, since the loop would
  // simply skip the check.
  bool sawStored = false;
  for (int i = 0; i < items.Size(); ++i)
  {
    if (items[i]->GetLabel() != "raw.bin")
      continue;
    sawStored = true;
    EXPECT_EQ(items[i]->m_idepth, 0);
  }
  EXPECT_TRUE(sawStored);
  EXPECT_EQ(directory.GetCacheType(CURL(ZipUrl(archive))), XFILE::LISTING_CACHE_ALWAYS);
}

TEST_F(ZipDirectoryTest, TheArchiveItselfListsAsItsRoot)
{
  MakeTree();
  const std::string archive = Zip("in", "tree.zip", {"-r", "."});
  m_tree.Write("in/only.txt", "one");
  const std::string single = Zip("in", "single.zip", {"only.txt"});

  XFILE::CZipDirectory directory;
  CFileItemList plain;
  ASSERT_TRUE(directory.GetDirectory(CURL(archive), plain));
  EXPECT_EQ(plain.Size(), static_cast<int>(List(archive, "").size()));

  // Through the front object the file is a folder of zip:// items.
  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(archive, items, "", 0));
  ASSERT_EQ(items.Size(), plain.Size());
  for (int i = 0; i < items.Size(); ++i)
    EXPECT_EQ(items[i]->GetPath().rfind(ZipUrl(archive), 0), 0u) << items[i]->GetPath();

  // Several entries count as a folder worth entering. An archive with one single file does not,
  // and neither does one that does not exist.
  EXPECT_TRUE(directory.ContainsFiles(CURL(ZipUrl(archive))));
  EXPECT_FALSE(directory.ContainsFiles(CURL(ZipUrl(single))));
  EXPECT_FALSE(directory.ContainsFiles(CURL(ZipUrl(m_tree.Path("absent.zip")))));
  EXPECT_FALSE(directory.GetDirectory(CURL(ZipUrl(m_tree.Path("absent.zip"))), items));
}

TEST_F(ZipDirectoryTest, MembersNamedOutsideTheArchiveAreNotListed)
{
  // Each placeholder is patched to a hostile name of the same length.
  const std::vector<std::pair<std::string, std::string>> hostile = {
      {"zz/up.txt", "../up.txt"},       {"q/yy/zz/x.txt", "q/../../x.txt"},
      {"Atmp/abs.txt", "/tmp/abs.txt"}, {"D/dot.txt", "./dot.txt"},
      {"a/D/in.txt", "a/./in.txt"},     {"Cz/drive.txt", "C:/drive.txt"},
  };
  m_tree.Write("in/ok.txt", "ok");
  m_tree.Write("in/a/fine.txt", "fine");
  for (const auto& [placeholder, name] : hostile)
    m_tree.Write("in/" + placeholder, "hostile");
  const std::string archive = Zip("in", "hostile.zip", {"-r", "-D", "."});
  // Patched in place after zipping: zip records name lengths and offsets, so only a name of equal
  // length leaves the rest of the archive valid.
  for (const auto& [placeholder, name] : hostile)
    ziptest::PatchName(archive, placeholder, name);

  testsupport::CLogCapture log;
  // The refused names must not leave folders behind either: "q/../../x.txt" may not make a "q/"
  // appear. "a/" is listed because of a/fine.txt.
  EXPECT_EQ(List(archive, ""), (Listing{"ok.txt", "a/"}));
  EXPECT_EQ(List(archive, "a"), (Listing{"a/fine.txt"}));
  // One line a listing, whatever the number of such members.
  EXPECT_EQ(log.Count("are not listed"), 2u) << log.Text();
}
