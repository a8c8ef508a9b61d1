#include "filesystem/sources/SourcesDirectory.h"
#include "filesystem/sources/VirtualDirectory.h"

#include "filesystem/Directory.h"
#include "filesystem/sources/SourcesDirectoryServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "paths/URL.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using XFILE::CSourcesDirectory;
using XFILE::CVirtualDirectory;

namespace
{

CMediaSource Source(const std::string& name, const std::string& path,
                    int driveType = CMediaSource::DriveTypeLocal)
{
  CMediaSource source;
  source.name = name;
  source.path = path;
  source.driveType = driveType;
  return source;
}

// What the media manager, the source settings and the skin would answer.
struct Machine
{
  std::vector<CMediaSource> removable;
  bool opticalDrive = false;
  std::map<std::string, bool> audioDiscs; // device path -> audio CD
  std::string label;
  std::string uniqueId;
  std::string discPath;
  std::map<std::string, std::vector<CMediaSource>> sources;
  bool removableTexture = false;
  int masterLockMode = 0;
};

class SourcesDirectoryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    XFILE::CSourcesDirectory::Register();
    m_services.Update([this](SourcesDirectoryServices& s) {
      s.getRemovableDrives = [this] { return m_machine.removable; };
      s.hasOpticalDrive = [this] { return m_machine.opticalDrive; };
      s.isAudioDisc = [this](const std::string& path) {
        const auto it = m_machine.audioDiscs.find(path);
        return it != m_machine.audioDiscs.end() && it->second;
      };
      s.getDiskLabel = [this](const std::string&) { return m_machine.label; };
      s.getDiskUniqueId = [this](const std::string&) { return m_machine.uniqueId; };
      s.getDiscPath = [this] { return m_machine.discPath; };
      s.getSources = [this](const std::string& type) {
        std::optional<std::vector<CMediaSource>> list;
        const auto it = m_machine.sources.find(type);
        if (it != m_machine.sources.end())
          list = it->second;
        return list;
      };
      s.hasTexture = [this](const std::string& name) {
        return m_machine.removableTexture && name == "DefaultRemovableDisk.png";
      };
      s.getMasterLockMode = [this] { return m_machine.masterLockMode; };
    });
  }

  static std::vector<std::string> Paths(const CFileItemList& items)
  {
    std::vector<std::string> paths;
    for (int i = 0; i < items.Size(); ++i)
      paths.push_back(items[i]->GetPath());
    return paths;
  }

  Machine m_machine;
  testsupport::CScopedServices<SourcesDirectoryServices> m_services;
};

TEST_F(SourcesDirectoryTest, TopLevelListsTheSourcesThenTheRemovableDrives)
{
  m_machine.removable = {Source("Stick", "/media/stick", CMediaSource::DriveTypeRemovable)};
  CVirtualDirectory directory;
  directory.SetSources({Source("Films", "/srv/films"), Source("Music", "/srv/music")});

  const std::vector<std::string> expected = {"/srv/films/", "/srv/music/", "/media/stick/"};
  for (const std::string& path : {std::string(), std::string("files://")})
  {
    SCOPED_TRACE(path);
    CFileItemList items;
    items.Add(std::make_shared<CFileItem>("left over"));
    ASSERT_TRUE(directory.GetDirectory(CURL(path), items));
    EXPECT_EQ(items.GetPath(), path);
    std::vector<std::string> got = Paths(items);
    // Only the empty path clears the list first.
    if (!path.empty())
    {
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.front(), "");
      got.erase(got.begin());
    }
    EXPECT_EQ(got, expected);
    for (int i = 0; i < items.Size(); ++i)
      EXPECT_TRUE(items[i]->m_bIsFolder || items[i]->GetLabel() == "left over");
  }

  directory.SetAddRemovableDrives(false);
  CFileItemList items;
  ASSERT_TRUE(directory.GetDirectory(CURL(""), items));
  EXPECT_EQ(items.Size(), 2);
}

TEST_F(SourcesDirectoryTest, DeeperPathsAreListedAsUsual)
{
  testsupport::CTempFolder tree("pemtar-virtual");
  tree.Write("films/a.mkv", "x");
  tree.Write("films/b.avi", "y");
  CVirtualDirectory directory;
  directory.SetSources({Source("Films", tree.Path("films"))});
  CFileItemList items;
  ASSERT_TRUE(directory.GetDirectory(CURL(tree.Path("films") + "/"), items));
  EXPECT_EQ(items.Size(), 2);
}

TEST_F(SourcesDirectoryTest, OpticalDrivesShowTheirDisc)
{
  m_machine.opticalDrive = true;
  m_machine.audioDiscs["/dev/cdrom"] = true;
  m_machine.label = "HOLIDAY";
  m_machine.uniqueId = "removable://HOLIDAY_7";
  CVirtualDirectory directory;
  directory.SetSources({Source("CD", "/dev/cdrom", CMediaSource::DriveTypeOptical),
                        Source("DVD", "/dev/sr1", CMediaSource::DriveTypeOptical),
                        Source("Empty", "", CMediaSource::DriveTypeOptical)});

  std::vector<CMediaSource> shown;
  directory.GetSources(shown);
  ASSERT_EQ(shown.size(), 2u) << "an empty drive disappears";
  EXPECT_EQ(shown[0].path, "cdda://local/");
  EXPECT_EQ(shown[0].mediaLabel, "Audio-CD");
  EXPECT_EQ(shown[0].discId, "");
  EXPECT_EQ(shown[1].path, "/dev/sr1");
  EXPECT_EQ(shown[1].mediaLabel, "HOLIDAY");
  EXPECT_EQ(shown[1].discId, "removable://HOLIDAY_7");

  // A mounted image stands in for the empty drive.
  m_machine.discPath = "iso9660://";
  directory.GetSources(shown);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].path, "iso9660://");

  // Without an optical drive no disc is taken for an audio CD.
  m_machine.opticalDrive = false;
  directory.GetSources(shown);
  EXPECT_EQ(shown[0].path, "/dev/cdrom");
  EXPECT_EQ(shown[0].mediaLabel, "HOLIDAY");
}

TEST_F(SourcesDirectoryTest, IsSourceComparesPathsWithoutTheirEndings)
{
  const std::vector<CMediaSource> sources = {Source("Movies", "C:\\Movies"),
                                             Source("Shows", "/srv/shows/"), Source("Root", "/")};
  CVirtualDirectory directory;
  const struct
  {
    const char* path;
    bool source;
    const char* name;
  } cases[] = {
      {"C:/Movies/", true, "Movies"},
      {"C:\\Movies", true, "Movies"},
      {"C:/movies/", false, ""}, // case counts
      {"/srv/shows", true, "Shows"},
      {"/srv/shows//", true, "Shows"},
      {"/srv/show", false, ""},
      {"/srv/shows/season1", false, ""},
      {"/", true, "Root"},
      {"//", true, "Root"},
      {"", false, ""}, // the list of sources is none of them
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path);
    std::string name;
    EXPECT_EQ(directory.IsSource(c.path, &sources, &name), c.source);
    EXPECT_EQ(name, c.name);
  }

  directory.SetSources(sources);
  EXPECT_TRUE(directory.IsSource("/srv/shows"));
}

TEST_F(SourcesDirectoryTest, IsInSourceOfRealFolders)
{
  testsupport::CTempFolder tree("pemtar-insource");
  tree.Write("films/a.mkv", "x");
  tree.Write("other/b.mkv", "y");
  CVirtualDirectory directory;
  directory.SetSources({Source("Films", tree.Path("films")),
                        Source("Disc", "iso9660://", CMediaSource::DriveTypeOptical)});
  m_machine.discPath = "iso9660://";

  EXPECT_TRUE(directory.IsInSource(tree.Path("films/a.mkv")));
  EXPECT_TRUE(directory.IsInSource(tree.Path("films")));
  EXPECT_FALSE(directory.IsInSource(tree.Path("other/b.mkv")));
  // A path on an optical drive lies in a source that is itself on one.
  EXPECT_TRUE(directory.IsInSource("iso9660://VIDEO_TS/VIDEO_TS.IFO"));
  directory.SetSources({Source("Films", tree.Path("films"))});
  EXPECT_FALSE(directory.IsInSource("iso9660://VIDEO_TS/VIDEO_TS.IFO"));
}

TEST_F(SourcesDirectoryTest, SourcesProtocolListsOneTypeThenTheRemovableDrives)
{
  m_machine.sources["video"] = {Source("Films", "/srv/films"), Source("Shows", "/srv/shows")};
  m_machine.removable = {Source("Stick", "/media/stick", CMediaSource::DriveTypeRemovable)};

  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("sources://video/", items));
  EXPECT_EQ(Paths(items),
            (std::vector<std::string>{"/srv/films/", "/srv/shows/", "/media/stick/"}));

  CFileItemList none;
  EXPECT_FALSE(XFILE::CDirectory::GetDirectory("sources://nosuch/", none));
  EXPECT_TRUE(XFILE::CDirectory::Exists("sources://nosuch/"));
}

TEST_F(SourcesDirectoryTest, IconsAndTheLockOverlay)
{
  const struct
  {
    CMediaSource source;
    bool removableTexture;
    const char* icon;
  } cases[] = {
      {Source("Add-ons", "addons://sources/video/"), false, "DefaultHardDisk.png"},
      {Source("Library", "videodb://movies/titles/"), false, "DefaultFolder.png"},
      {Source("Playlists", "special://musicplaylists/"), false, "DefaultFolder.png"},
      {Source("Share", "smb://server/share/"), false, "DefaultNetwork.png"},
      {Source("Image", "iso9660://"), false, "DefaultDVDRom.png"},
      {Source("CD", "cdda://local/"), false, "DefaultCDDA.png"},
      {Source("Stick", "/media/stick", CMediaSource::DriveTypeRemovable), true,
       "DefaultRemovableDisk.png"},
      {Source("Stick", "/media/stick", CMediaSource::DriveTypeRemovable), false,
       "DefaultHardDisk.png"},
      {Source("Disk", "/srv/films"), true, "DefaultHardDisk.png"},
      // No disc information: the empty-drive icon.
      {Source("Drive", "/dev/sr0", CMediaSource::DriveTypeOptical), false, "DefaultDVDEmpty.png"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.source.path);
    m_machine.removableTexture = c.removableTexture;
    CFileItemList items;
    ASSERT_TRUE(CSourcesDirectory().GetDirectory({c.source}, items));
    ASSERT_EQ(items.Size(), 1);
    EXPECT_EQ(items[0]->GetIconImage(), c.icon);
    EXPECT_TRUE(items[0]->m_bIsFolder);
    EXPECT_TRUE(items[0]->m_bIsShareOrDrive);
  }

  // A source named after its path shows no credentials.
  const CMediaSource share = Source("smb://user:secret@server/films",
                                    "smb://user:secret@server/films");
  CFileItemList shares;
  ASSERT_TRUE(CSourcesDirectory().GetDirectory({share}, shares));
  EXPECT_EQ(shares[0]->GetLabel().find("secret"), std::string::npos) << shares[0]->GetLabel();
  EXPECT_EQ(shares[0]->GetPath(), "smb://user:secret@server/films/");

  CMediaSource search = Source("Search", "musicsearch://");
  CMediaSource locked = Source("Locked", "/srv/private");
  locked.hasLock = CMediaSource::LockStateLocked;
  for (const int lockMode : {0, 1})
  {
    m_machine.masterLockMode = lockMode;
    CFileItemList items;
    ASSERT_TRUE(CSourcesDirectory().GetDirectory({search, locked}, items));
    EXPECT_FALSE(items[0]->m_bCanQueue);
    EXPECT_EQ(items[1]->GetOverlayIcon(),
              lockMode != 0 ? CGUIListItem::ICON_OVERLAY_LOCKED : CGUIListItem::ICON_OVERLAY_NONE);
  }
}

} // namespace
