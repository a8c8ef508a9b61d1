#include "jobs/services/FileUtils.h"
#include "core/DateTime.h"
#include "filesystem/protocols/StackDirectory.h"
#include "items/FileItem.h"
#include "items/MediaSource.h"
#include "jobs/services/FileUtilsServices.h"
#include "jobs/services/test/FileOpsTestSupport.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using fileops_test::TempTree;

class ScriptedYesNo : public IYesNoDialog
{
public:
  void SetHeading(const std::string& text) override { heading = text; }
  void SetLine(int line, const std::string& text) override { lines.at(line) = text; }
  void Open() override { ++opened; }
  bool IsConfirmed() const override { return confirm; }

  std::string heading;
  std::vector<std::string> lines = std::vector<std::string>(3);
  int opened = 0;
  bool confirm = false;
};

ScriptedYesNo* g_dialog = nullptr;

struct Keyboard
{
  bool accept = true;
  std::string answer;
  std::string shown;
  std::string heading;
  bool allowEmpty = true;
} g_keyboard;

struct SharedSource
{
  const char* type;
  std::string path;
  int lock;
  bool allowSharing;
};
std::vector<SharedSource> g_sources;
std::string g_playlists;

class FileUtilsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_tree.Valid());
    g_dialog = &m_dialog;
    g_keyboard = Keyboard();
    g_sources.clear();
    g_playlists.clear();

    FileUtilsServices services;
    services.getYesNoDialog = []() -> IYesNoDialog* { return g_dialog; };
    services.showKeyboardInput = [](std::string& text, const std::string& heading,
                                    bool allowEmpty) {
      g_keyboard.shown = text;
      g_keyboard.heading = heading;
      g_keyboard.allowEmpty = allowEmpty;
      text = g_keyboard.answer;
      return g_keyboard.accept;
    };
    services.getPlaylistsPath = []() { return g_playlists; };
    services.getMatchingSource = [](const std::string& type, const std::string& path,
                                    CMediaSource& source) {
      for (const SharedSource& shared : g_sources)
      {
        if (type == shared.type && path.compare(0, shared.path.size(), shared.path) == 0)
        {
          source.path = shared.path;
          source.hasLock = shared.lock;
          source.allowSharing = shared.allowSharing;
          return true;
        }
      }
      return false;
    };
    services.getLockedSourcePaths = [] {
      std::vector<std::string> paths;
      for (const SharedSource& shared : g_sources)
        if (shared.lock == CMediaSource::LockStateLocked)
          paths.push_back(shared.path);
      return paths;
    };
    CServiceStore<FileUtilsServices>::Install(services);
  }
  void TearDown() override { g_dialog = nullptr; }

  testsupport::CScopedServices<FileUtilsServices> m_services;
  ScriptedYesNo m_dialog;
  TempTree m_tree;
};

TEST_F(FileUtilsTest, DeleteItemAsksUnlessForced)
{
  EXPECT_FALSE(CFileUtils::DeleteItem(std::shared_ptr<CFileItem>()));
  auto parent = std::make_shared<CFileItem>(m_tree.Folder(""), true);
  parent->SetLabel("..");
  EXPECT_FALSE(CFileUtils::DeleteItem(parent, true));
  EXPECT_EQ(0, m_dialog.opened);

  // Declined: nothing happens; the line shows the path without credentials.
  EXPECT_FALSE(CFileUtils::DeleteItem("smb://user:secret@host/share/file.avi"));
  EXPECT_EQ(1, m_dialog.opened);
  EXPECT_EQ("string 122", m_dialog.heading);
  EXPECT_EQ((std::vector<std::string>{"string 125", "smb://host/share/file.avi", ""}),
            m_dialog.lines);

  m_tree.Write("tree/a.txt", "a");
  m_tree.Write("tree/sub/b.txt", "b");
  EXPECT_FALSE(CFileUtils::DeleteItem(m_tree.Folder("tree")));
  EXPECT_TRUE(TempTree::Exists(m_tree.Path("tree/sub/b.txt")));

  m_dialog.confirm = true;
  EXPECT_TRUE(CFileUtils::DeleteItem(m_tree.Folder("tree")));
  EXPECT_FALSE(TempTree::Exists(m_tree.Path("tree")));

  // Forced, or with no dialog to ask: deleted straight away.
  m_dialog.confirm = false;
  const int opened = m_dialog.opened;
  const std::string forced = m_tree.Write("forced.txt", "f");
  EXPECT_TRUE(CFileUtils::DeleteItem(forced, true));
  EXPECT_FALSE(TempTree::Exists(forced));
  g_dialog = nullptr;
  const std::string unasked = m_tree.Write("unasked.txt", "u");
  EXPECT_TRUE(CFileUtils::DeleteItem(unasked));
  EXPECT_FALSE(TempTree::Exists(unasked));
  EXPECT_EQ(opened, m_dialog.opened);

  EXPECT_FALSE(CFileUtils::DeleteItem(m_tree.Path("missing.txt"), true));
}

TEST_F(FileUtilsTest, RenameFileTakesTheNameFromTheKeyboard)
{
  fileops_test::CapturedLog log;
  const std::string file = m_tree.Write("old.txt", "content");
  m_tree.Write("folder/inner.txt", "inner");

  g_keyboard.accept = false;
  g_keyboard.answer = "ignored.txt";
  EXPECT_FALSE(CFileUtils::RenameFile(file));
  EXPECT_TRUE(TempTree::Exists(file));

  g_keyboard.accept = true;
  g_keyboard.answer = "new.txt";
  EXPECT_TRUE(CFileUtils::RenameFile(file));
  EXPECT_EQ("old.txt", g_keyboard.shown);
  EXPECT_EQ("string 16013", g_keyboard.heading);
  EXPECT_FALSE(g_keyboard.allowEmpty);
  EXPECT_EQ("content", TempTree::Read(m_tree.Path("new.txt")));
  EXPECT_FALSE(TempTree::Exists(file));
  EXPECT_TRUE(log.Has("FileUtils: rename " + file + "->" + m_tree.Path("new.txt")));

  // A folder, named with its trailing slash.
  g_keyboard.answer = "renamed";
  EXPECT_TRUE(CFileUtils::RenameFile(m_tree.Folder("folder")));
  EXPECT_EQ("folder", g_keyboard.shown);
  EXPECT_EQ("inner", TempTree::Read(m_tree.Path("renamed/inner.txt")));

  CServiceStore<FileUtilsServices>::Install({});
  EXPECT_FALSE(CFileUtils::RenameFile(m_tree.Path("new.txt")));
  EXPECT_TRUE(TempTree::Exists(m_tree.Path("new.txt")));
}

TEST_F(FileUtilsTest, RemoteAccessAllowed)
{
  g_playlists = "/data/playlists/";
  g_sources = {
      {"video", "/media/shared/", CMediaSource::LockStateNone, true},
      {"music", "/media/locked/", CMediaSource::LockStateLocked, true},
      {"pictures", "/media/private/", CMediaSource::LockStateNone, false},
      {"files", "/media/open/", CMediaSource::LockStateOpen, true},
  };
  const auto inZip = [](const std::string& archive, const std::string& file) {
    return PathUtils::CreateArchivePath("zip", CURL(archive), file).Get();
  };

  static const struct
  {
    std::string path;
    bool expected;
  } cases[] = {
      {"musicdb://albums/1/", true},
      {"VideoDB://movies/titles/", true},
      {"special://profile/addon_data/plugin.x/settings.xml", false}, // its passwords
      {"plugin://plugin.video.x/?a=b", true},
      {"special://profile/guisettings.xml", false},
      {"/data/playlists/party.m3u", true},
      {"/data/playlists", true},
      {"/data/playlistsecret.txt", false}, // a sibling, not inside
      {"/data/other.m3u", false},
      {"/media/shared/film.mkv", true},
      {"/media/shared/../../etc/passwd", false}, // canonical form first
      {"/media/locked/song.flac", false},
      {"/media/private/photo.jpg", false},
      {"/media/open/doc.txt", true},
      {inZip("/media/shared/archive.zip", "inner/file.txt"), true},
      {inZip("/media/locked/archive.zip", "inner/file.txt"), false},
      {inZip(inZip("/media/shared/outer.zip", "inner.zip"), "file.txt"), true},
      {"/home/user/.ssh/id_rsa", false},
      // A root admits what lies below it, never a climb out of it.
      {"sources://video/%2e%2e/", false},
      {"sources://video/%2E%2E%2fetc/", false},
      {"musicdb://albums/..\\..\\", false},
      {"videodb://movies/titles/a..b/", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, CFileUtils::RemoteAccessAllowed(c.path)) << c.path;

  // Without settings and sources only the fixed roots are shared.
  CServiceStore<FileUtilsServices>::Install({});
  EXPECT_FALSE(CFileUtils::RemoteAccessAllowed("/media/shared/film.mkv"));
  EXPECT_FALSE(CFileUtils::RemoteAccessAllowed("/data/playlists/party.m3u"));
  EXPECT_TRUE(CFileUtils::RemoteAccessAllowed("library://music/"));
}

// Links inside shared places: one out of them is refused, one into another
// shared place or inside a source that is itself a link is not.
TEST_F(FileUtilsTest, RemoteAccessFollowsLinksToWhereTheyLead)
{
  namespace fs = std::filesystem;
  m_tree.Write("outside/secret.mkv", "s");
  m_tree.Write("shared/film.mkv", "f");
  m_tree.Write("other/clip.mkv", "c");
  m_tree.Write("real/inside.mkv", "i");
  fs::create_directory_symlink("../outside", m_tree.Path("shared/away"));
  fs::create_symlink("../outside/secret.mkv", m_tree.Path("shared/secret.mkv"));
  fs::create_directory_symlink("../other", m_tree.Path("shared/other"));
  fs::create_directory_symlink("real", m_tree.Path("linked"));
  fs::create_directory_symlink("../real", m_tree.Path("real/self"));
  g_sources = {
      {"video", m_tree.Folder("shared"), CMediaSource::LockStateNone, true},
      {"music", m_tree.Folder("other"), CMediaSource::LockStateNone, true},
      {"pictures", m_tree.Folder("linked"), CMediaSource::LockStateNone, true},
  };
  const auto inZip = [](const std::string& archive, const std::string& file) {
    return PathUtils::CreateArchivePath("zip", CURL(archive), file).Get();
  };

  static const struct
  {
    std::string path;
    bool allowed;
    bool leaves;
  } cases[] = {
      {"shared/film.mkv", true, false},         {"shared/away/", false, true},
      {"shared/away/secret.mkv", false, true},  {"shared/secret.mkv", false, true},
      {"shared/away/missing.mkv", false, true}, {"shared/other/clip.mkv", true, false},
      {"linked/inside.mkv", true, false},       {"linked/self/inside.mkv", true, false},
      {"outside/secret.mkv", false, false},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.allowed, CFileUtils::RemoteAccessAllowed(m_tree.Path(c.path))) << c.path;
    EXPECT_EQ(c.leaves, CFileUtils::LeavesThroughLink(m_tree.Path(c.path))) << c.path;
  }
  EXPECT_FALSE(CFileUtils::RemoteAccessAllowed(inZip(m_tree.Path("shared/away/a.zip"), "f.txt")));
  EXPECT_TRUE(CFileUtils::RemoteAccessAllowed(inZip(m_tree.Path("shared/a.zip"), "f.txt")));
  EXPECT_FALSE(CFileUtils::LeavesThroughLink("musicdb://albums/1/"));
}

// A locked source holds what lies in it however a client names it: by a
// ".." from an open source, through a link in one, by the real folder of a
// locked source that is itself a link, in a stack or an archive.
TEST_F(FileUtilsTest, ALockedSourceHoldsWhatLiesInItHoweverItIsNamed)
{
  namespace fs = std::filesystem;
  m_tree.Write("open/cartoon.mkv", "c");
  m_tree.Write("locked/film.mkv", "f");
  m_tree.Write("real/late.mkv", "l");
  m_tree.Write("elsewhere/clip.mkv", "e");
  fs::create_directory_symlink("../locked", m_tree.Path("open/peek"));
  fs::create_directory_symlink("real", m_tree.Path("alias"));
  g_sources = {
      {"video", m_tree.Folder("open"), CMediaSource::LockStateNone, true},
      {"video", m_tree.Folder("locked"), CMediaSource::LockStateLocked, true},
      {"music", m_tree.Folder("alias"), CMediaSource::LockStateLocked, true},
      {"video", "smb://nas/open/", CMediaSource::LockStateNone, true},
      {"video", "smb://nas/locked/", CMediaSource::LockStateLocked, true},
  };
  const std::string zip =
      PathUtils::CreateArchivePath("zip", CURL(m_tree.Path("locked/x.zip")), "inner.mkv").Get();
  const struct
  {
    std::string path;
    bool locked;
  } cases[] = {
      {m_tree.Path("locked/film.mkv"), true},
      {m_tree.Folder("locked"), true},
      {m_tree.Path("open/cartoon.mkv"), false},
      {m_tree.Path("open/../locked/film.mkv"), true},
      {m_tree.Path("open/peek/film.mkv"), true},
      {m_tree.Path("alias/late.mkv"), true},
      {m_tree.Path("real/late.mkv"), true},
      {"file://" + m_tree.Path("locked/film.mkv"), true},
      {"stack://" + m_tree.Path("open/cartoon.mkv") + " , " + m_tree.Path("locked/film.mkv"), true},
      {zip, true},
      {"smb://nas/open/../locked/film.mkv", true},
      {m_tree.Path("elsewhere/clip.mkv"), false},
      {"http://example.org/clip.mkv", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.locked, CFileUtils::IsInLockedSource(c.path)) << c.path;

  // Unlocked, the same source holds nothing back.
  for (SharedSource& source : g_sources)
    source.lock = CMediaSource::LockStateOpen;
  EXPECT_FALSE(CFileUtils::IsInLockedSource(m_tree.Path("locked/film.mkv")));
  EXPECT_FALSE(CFileUtils::IsInLockedSource("smb://nas/open/../locked/film.mkv"));
}

CDateTime LocalDate(time_t time)
{
  tm local{};
  localtime_r(&time, &local);
  CDateTime date;
  date = local;
  return date;
}

TEST_F(FileUtilsTest, ModificationDateChoosesBetweenModifiedAndChanged)
{
  fileops_test::CapturedLog log;
  EXPECT_FALSE(CFileUtils::GetModificationDate("", false).IsValid());
  EXPECT_TRUE(log.Has("CFileUtils::GetModificationDate empty strFileNameAndPath variable"));
  EXPECT_FALSE(CFileUtils::GetModificationDate(m_tree.Path("missing"), false).IsValid());

  const std::string file = m_tree.Write("dated.mkv", "x");
  const time_t past = 978307200; // 2001-01-01
  const time_t future = std::time(nullptr) + 86400;
  static const struct
  {
    bool futureModified;
    bool useLatest;
    bool expectModified;
  } cases[] = {
      {false, false, true}, // the modification time
      {false, true, false}, // the later one: the status change
      {true, false, false}, // a modification time ahead of now is not taken
      {true, true, false}, // the later one is ahead of now: the earlier one
  };
  for (const auto& c : cases)
  {
    const timespec times[2] = {{past, 0}, {c.futureModified ? future : past, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, file.c_str(), times, 0));
    struct stat buffer;
    ASSERT_EQ(0, ::stat(file.c_str(), &buffer));
    const CDateTime expected = LocalDate(c.expectModified ? buffer.st_mtime : buffer.st_ctime);
    const CDateTime date = CFileUtils::GetModificationDate(file, c.useLatest);
    EXPECT_TRUE(date.IsValid());
    EXPECT_EQ(expected.GetAsDBDateTime(), date.GetAsDBDateTime())
        << c.futureModified << c.useLatest;
  }

  // A stack is dated by its first file.
  const std::string second = m_tree.Write("dated-2.mkv", "y");
  std::string stack;
  ASSERT_TRUE(XFILE::CStackDirectory::ConstructStackPath({file, second}, stack));
  const timespec times[2] = {{past, 0}, {past, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, file.c_str(), times, 0));
  EXPECT_EQ(LocalDate(past).GetAsDBDateTime(),
            CFileUtils::GetModificationDate(stack, false).GetAsDBDateTime());
}

} // namespace
