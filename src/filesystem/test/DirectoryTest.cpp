#include "filesystem/Directory.h"
#include "core/CriticalSection.h"
#include "core/Variant.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/DirectoryEntry.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/DirectoryServices.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::CLogCapture;
using XFILE::CDirectory;
using XFILE::CDirectoryCache;
using XFILE::DirectoryImplementation;

namespace
{

// What the probe protocol lists and what it saw. Shared with every probe
// object, so that a background job that outlives its test touches live data.
struct ProbeState
{
  std::mutex lock;
  std::vector<std::string> names = {"a.avi", "b.mkv"};
  int cacheType = XFILE::LISTING_CACHE_ON_REQUEST;
  bool fail = false;
  bool throwOnList = false;
  bool needsKeyboard = false;
  std::chrono::milliseconds duration{0};
  CCriticalSection* guiLock = nullptr;
  // Listed as it is, as a folder of live objects (a play queue) lists them.
  std::shared_ptr<CFileItem> shared;
  // The items the last listing made.
  std::vector<std::weak_ptr<CFileItem>> made;

  std::atomic<int> listings{0};
  std::atomic<int> cancels{0};
  std::atomic<bool> guiLockWasFree{false};
  int lastFlags = -1;
  std::thread::id listedOn;
};

std::shared_ptr<ProbeState> g_probe;

class CProbeDirectory : public XFILE::IFileDirectory
{
public:
  CProbeDirectory() : m_state(g_probe) {}

  bool GetDirectory(const CURL& url, CFileItemList& items) override
  {
    ProbeState& state = *m_state;
    ++state.listings;
    std::vector<std::string> names;
    std::shared_ptr<CFileItem> shared;
    {
      std::lock_guard lock(state.lock);
      state.lastFlags = m_flags;
      state.listedOn = std::this_thread::get_id();
      names = state.names;
      shared = state.shared;
    }
    if (state.throwOnList)
      throw std::runtime_error("probe");
    if (state.guiLock && state.guiLock->TryLock())
    {
      state.guiLockWasFree = true;
      state.guiLock->Unlock();
    }
    const auto end = std::chrono::steady_clock::now() + state.duration;
    while (std::chrono::steady_clock::now() < end)
    {
      if (m_cancelled)
        return false;
      std::this_thread::sleep_for(2ms);
    }
    if (state.needsKeyboard)
    {
      std::string input;
      if (!GetKeyboardInput(CVariant("Search"), input))
        return false;
      names.push_back(input);
    }
    if (state.fail)
      return false;
    std::vector<std::weak_ptr<CFileItem>> made;
    for (const std::string& name : names)
    {
      auto item = std::make_shared<CFileItem>(url.Get() + name, false);
      item->SetLabel(name);
      made.push_back(item);
      items.Add(std::move(item));
    }
    {
      std::lock_guard lock(state.lock);
      state.made = std::move(made);
    }
    if (shared)
      items.Add(std::move(shared));
    return true;
  }

  float GetProgress() const override { return 42.0f; }
  void CancelDirectory() override
  {
    m_cancelled = true;
    ++m_state->cancels;
  }
  int GetCacheType(const CURL& /*url*/) const override { return m_state->cacheType; }
  bool ContainsFiles(const CURL& /*url*/) override { return true; }

private:
  std::shared_ptr<ProbeState> m_state;
  std::atomic<bool> m_cancelled{false};
};

XFILE::IDirectory* NewProbe()
{
  return new CProbeDirectory();
}

// An archive whose listing is empty when its own name says so.
class CArchiveProbe : public XFILE::IFileDirectory
{
public:
  bool GetDirectory(const CURL& url, CFileItemList& items) override
  {
    if (url.GetHostName().find("empty") != std::string::npos)
      return true;
    for (const char* name : {"one.mp3", "two.mp3"})
      items.Add(std::make_shared<CFileItem>(url.Get() + name, false));
    return true;
  }
  bool ContainsFiles(const CURL& /*url*/) override { return true; }
};

XFILE::IDirectory* NewArchiveProbe()
{
  return new CArchiveProbe();
}

bool ShowHidden()
{
  return true;
}

class DirectoryTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    m_root = m_folder.Folder();
    g_probe = std::make_shared<ProbeState>();
    m_savedEvents = XFILE::CDirectoryFactory::Register(DirectoryImplementation::Events, &NewProbe);
    CDirectoryCache::GetInstance().Clear();
  }

  void TearDown() override
  {
    XFILE::CDirectoryFactory::Register(DirectoryImplementation::Events, m_savedEvents);
    CDirectoryCache::GetInstance().Clear();
  }

  void WriteFile(const std::string& name) const { std::ofstream(m_root + name) << "x"; }

  static std::set<std::string> Labels(const CFileItemList& items)
  {
    std::set<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
      labels.insert(items[i]->GetLabel());
    return labels;
  }

  testsupport::CTempFolder m_folder{"pemtar-directory"};
  std::string m_root;
  XFILE::DirectoryCreator m_savedEvents = nullptr;
  testsupport::CScopedServices<PathServices> m_paths{*GetServices<PathServices>()};
  testsupport::CScopedServices<DirectoryServices> m_services;
  testsupport::CScopedServices<DirectoryPromptServices> m_prompts;
};

} // namespace

TEST_F(DirectoryTest, MasksAndHiddenRulesOnARealFolder)
{
  for (const char* name : {"a.avi", "b.MKV", "c.txt", ".secret.avi"})
    WriteFile(name);
  fs::create_directory(m_root + "sub");
  fs::create_directory(m_root + ".hidden");

  struct Case
  {
    const char* mask;
    int flags;
    bool showHidden;
    std::set<std::string> labels;
  };
  const Case cases[] = {
      {"", 0, false, {"a.avi", "b.MKV", "c.txt", "sub"}},
      // Folders pass any mask; the mask's case and final "|" do not matter.
      {".avi|.mkv", 0, false, {"a.avi", "b.MKV", "sub"}},
      // The same rules where no copy is stored on the way.
      {".avi|.mkv", XFILE::LIST_BYPASS_CACHE, false, {"a.avi", "b.MKV", "sub"}},
      {".AVI", XFILE::LIST_KEEP_HIDDEN, false, {"a.avi", ".secret.avi", "sub", ".hidden"}},
      {"", 0, true, {"a.avi", "b.MKV", "c.txt", ".secret.avi", "sub", ".hidden"}},
  };
  for (const Case& c : cases)
  {
    DirectoryServices services;
    if (c.showHidden)
      services.showHiddenFiles = &ShowHidden;
    CServiceStore<DirectoryServices>::Install(services);

    CFileItemList items;
    ASSERT_TRUE(CDirectory::GetDirectory(m_root, items, c.mask, c.flags)) << c.mask;
    EXPECT_EQ(Labels(items), c.labels) << c.mask << " " << c.flags;
    EXPECT_EQ(items.GetPath(), m_root);
  }
}

TEST_F(DirectoryTest, CacheTypesAndFlagsDecideWhatIsListedAgain)
{
  using namespace XFILE;
  const std::string path = "events://probe/";
  struct Step
  {
    int cacheType;
    int flags;
    bool clearFirst;
    bool reachesProtocol;
  };
  const Step steps[] = {
      {LISTING_CACHE_ON_REQUEST, 0, false, true},
      {LISTING_CACHE_ON_REQUEST, 0, false, true}, // stored, but not asked for
      {LISTING_CACHE_ON_REQUEST, LIST_READ_CACHE, false, false},
      // A stored listing still serves a caller that bypasses the cache...
      {LISTING_CACHE_ON_REQUEST, LIST_READ_CACHE | LIST_BYPASS_CACHE, false, false},
      // ...but a fresh listing that bypasses it stores nothing.
      {LISTING_CACHE_ON_REQUEST, LIST_BYPASS_CACHE, true, true},
      {LISTING_CACHE_ON_REQUEST, LIST_READ_CACHE, false, true},
      {LISTING_CACHE_ALWAYS, 0, true, true},
      {LISTING_CACHE_ALWAYS, LIST_ALLOW_PROMPT, false, false},
      {LISTING_CACHE_NONE, 0, true, true},
      {LISTING_CACHE_NONE, LIST_READ_CACHE, false, true},
  };
  for (const Step& step : steps)
  {
    if (step.clearFirst)
      CDirectoryCache::GetInstance().Clear();
    g_probe->cacheType = step.cacheType;
    const int before = g_probe->listings;
    CFileItemList items;
    ASSERT_TRUE(CDirectory::GetDirectory(path, items, "", step.flags));
    EXPECT_EQ(g_probe->listings - before, step.reachesProtocol ? 1 : 0)
        << "type " << step.cacheType << " flags " << step.flags;
    EXPECT_EQ(items.Size(), 2);
    EXPECT_EQ(items.GetPath(), path);
    if (step.reachesProtocol)
    {
      EXPECT_EQ(g_probe->lastFlags, step.flags);
    }
  }

  // A bypassing listing leaves a stored entry alone, stale or not.
  CDirectoryCache::GetInstance().Clear();
  g_probe->cacheType = LISTING_CACHE_ON_REQUEST;
  CFileItemList first;
  ASSERT_TRUE(CDirectory::GetDirectory(path, first));
  g_probe->names = {"new.avi"};
  CFileItemList fresh;
  ASSERT_TRUE(CDirectory::GetDirectory(path, fresh, "", LIST_BYPASS_CACHE));
  EXPECT_EQ(Labels(fresh), std::set<std::string>{"new.avi"});
  CFileItemList stored;
  ASSERT_TRUE(CDirectory::GetDirectory(path, stored, "", LIST_READ_CACHE));
  EXPECT_EQ(Labels(stored), (std::set<std::string>{"a.avi", "b.mkv"}));
}

TEST_F(DirectoryTest, CreateExistsRemoveKeepTheCacheHonest)
{
  CFileItemList items;
  ASSERT_TRUE(CDirectory::GetDirectory(m_root, items, "", 0));

  // Made behind the front object's back: the cached listing denies it.
  fs::create_directory(m_root + "outside");
  EXPECT_FALSE(CDirectory::Exists(m_root + "outside/"));
  EXPECT_TRUE(CDirectory::Exists(m_root + "outside/", false));

  ASSERT_TRUE(CDirectory::Create(m_root + "made"));
  EXPECT_TRUE(fs::is_directory(m_root + "made"));
  EXPECT_TRUE(CDirectory::Exists(m_root + "made"));
  EXPECT_TRUE(CDirectory::Create(m_root + "made/")) << "an existing folder counts as created";

  ASSERT_TRUE(CDirectory::GetDirectory(m_root, items, "", 0));
  ASSERT_TRUE(CDirectory::Remove(m_root + "made/"));
  EXPECT_FALSE(fs::exists(m_root + "made"));
  EXPECT_FALSE(CDirectory::Exists(m_root + "made"));

  CLogCapture log;
  EXPECT_FALSE(CDirectory::Create(m_root + "no/such/parent"));
  fs::create_directory(m_root + "full");
  WriteFile("full/file");
  EXPECT_FALSE(CDirectory::Remove(m_root + "full"));
  EXPECT_FALSE(CDirectory::Exists("nosuch://host/folder/", false));
  const std::string text = log.Text();
  EXPECT_NE(text.find("XFILE::CDirectory::Create - Error creating " + m_root + "no/such/parent"),
            std::string::npos);
  EXPECT_NE(text.find("XFILE::CDirectory::Remove - Error removing " + m_root + "full"),
            std::string::npos);
  EXPECT_NE(text.find("XFILE::CDirectory::Exists - Error checking for nosuch://host/folder/"),
            std::string::npos);
}

TEST_F(DirectoryTest, ListingAgainReplacesTheStoredCopy)
{
  const std::string folder = m_root + "films/";
  fs::create_directory(folder);
  for (const char* name : {"a.avi", "b.avi", "c.avi"})
    WriteFile(std::string("films/") + name);

  CFileItemList first;
  ASSERT_TRUE(CDirectory::GetDirectory(folder, first));
  for (int i = 0; i < first.Size(); ++i)
    first[i]->SetLabel("edited");
  fs::remove(folder + "b.avi");
  std::ofstream(folder + "a longer name than any before.mkv") << "12345";

  CFileItemList second;
  ASSERT_TRUE(CDirectory::GetDirectory(folder, second));
  const std::set<std::string> now{"a.avi", "c.avi", "a longer name than any before.mkv"};
  EXPECT_EQ(Labels(second), now);
  for (int i = 0; i < second.Size(); ++i)
    second[i]->SetPath("edited");

  CFileItemList stored;
  ASSERT_TRUE(CDirectory::GetDirectory(folder, stored, "", XFILE::LIST_READ_CACHE));
  EXPECT_EQ(Labels(stored), now);
  for (int i = 0; i < stored.Size(); ++i)
  {
    const CFileItem& item = *stored[i];
    EXPECT_EQ(item.GetPath(), folder + item.GetLabel());
    EXPECT_EQ(item.m_dwSize, item.GetLabel().back() == 'v' ? 5 : 1) << item.GetLabel();
  }

  // A listing that fails leaves nothing stale behind.
  fs::remove_all(folder);
  CLogCapture log;
  CFileItemList gone;
  EXPECT_FALSE(CDirectory::GetDirectory(folder, gone));
  EXPECT_FALSE(CDirectory::GetDirectory(folder, gone, "", XFILE::LIST_READ_CACHE));
}

TEST_F(DirectoryTest, FailuresAreLoggedRedactedAndNeverThrown)
{
  CLogCapture log;
  CFileItemList items;
  EXPECT_FALSE(CDirectory::GetDirectory("nosuch://host/folder/", items));
  EXPECT_FALSE(CDirectory::GetDirectory(m_root + "missing/", items));

  g_probe->fail = true;
  EXPECT_FALSE(CDirectory::GetDirectory("events://user:secret@probe/", items));
  g_probe->fail = false;
  g_probe->throwOnList = true;
  EXPECT_FALSE(CDirectory::GetDirectory("events://probe/thrown/", items));

  const std::string text = log.Text();
  EXPECT_EQ(text.find("Error getting nosuch://"), std::string::npos)
      << "the factory's warning is enough";
  EXPECT_NE(text.find("XFILE::CDirectory::GetDirectory - Error getting " + m_root + "missing/"),
            std::string::npos);
  EXPECT_NE(text.find("Error getting events://USERNAME:PASSWORD@probe/"), std::string::npos);
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_NE(text.find("XFILE::CDirectory::GetDirectory - Unhandled exception"), std::string::npos);
  EXPECT_NE(text.find("Error getting events://probe/thrown/"), std::string::npos);
}

namespace
{
std::string g_substitutedRoot;

std::vector<std::pair<std::string, std::string>> Substitutions()
{
  return {{"/virtual/videos/", g_substitutedRoot}};
}
} // namespace

TEST_F(DirectoryTest, ResultsCarryTheCallersPaths)
{
  WriteFile("film.avi");
  fs::create_directory(m_root + "extras");
  g_substitutedRoot = m_root;
  m_paths.Update([](PathServices& paths) { paths.getPathSubstitutions = &Substitutions; });

  CFileItemList items;
  ASSERT_TRUE(CDirectory::GetDirectory("/virtual/videos/", items));
  std::set<std::string> itemPaths;
  for (int i = 0; i < items.Size(); ++i)
    itemPaths.insert(items[i]->GetPath());
  EXPECT_EQ(itemPaths,
            (std::set<std::string>{"/virtual/videos/film.avi", "/virtual/videos/extras/"}));
  EXPECT_EQ(items.GetPath(), "/virtual/videos/");
}

// A listing's entries are what its items hold, in their order, under the
// same rules; where only items would be exact there are none.
TEST_F(DirectoryTest, EntriesAreWhatTheListingsItemsHold)
{
  for (const char* name : {"a.mp3", "B.MP3", "c.txt", ".secret.mp3", "10.mp3"})
    WriteFile(name);
  std::ofstream(m_root + "long.mp3") << "a longer file";
  fs::create_symlink(m_root + "long.mp3", m_root + "link.mp3");
  fs::create_symlink(m_root + "gone.mp3", m_root + "dangling.mp3");
  // A folder whose name ends like an archive is a folder all the same.
  for (const char* name : {"sub", ".hidden", "disc.zip", "party.m3u"})
    fs::create_directory(m_root + name);
  WriteFile("disc.zip/inner.mp3");

  struct Case
  {
    const char* mask;
    int flags;
    bool showHidden;
  };
  const Case cases[] = {
      {".mp3", 0, false},
      {".MP3|.txt", XFILE::LIST_BYPASS_CACHE, false},
      {"", XFILE::LIST_KEEP_HIDDEN, false},
      {".mp3", 0, true},
  };
  for (const Case& c : cases)
  {
    DirectoryServices services;
    if (c.showHidden)
      services.showHiddenFiles = &ShowHidden;
    CServiceStore<DirectoryServices>::Install(services);
    CDirectory::CListingHints hints;
    hints.mask = c.mask;
    hints.flags = c.flags;

    std::vector<XFILE::CDirectoryEntry> entries;
    ASSERT_TRUE(CDirectory::GetEntries(m_root, hints, entries)) << c.mask;
    CDirectoryCache::GetInstance().Clear();
    CFileItemList items;
    ASSERT_TRUE(CDirectory::GetDirectory(m_root, items, hints));
    ASSERT_EQ(entries.size(), static_cast<size_t>(items.Size())) << c.mask;
    for (size_t i = 0; i < entries.size(); ++i)
    {
      const XFILE::CDirectoryEntry& entry = entries[i];
      const CFileItem& item = *items[static_cast<int>(i)];
      EXPECT_EQ(entry.name, item.GetLabel());
      EXPECT_EQ(entry.path, item.GetPath());
      EXPECT_EQ(entry.isFolder, item.m_bIsFolder) << entry.path;
      EXPECT_EQ(entry.size, item.m_dwSize) << entry.path;
      EXPECT_TRUE(entry.time == item.m_dateTime) << entry.path;
      struct stat info
      {};
      ASSERT_EQ(stat(entry.path.c_str(), &info), entry.name == "dangling.mp3" ? -1 : 0);
      if (entry.name != "dangling.mp3")
      {
        EXPECT_EQ(entry.device, static_cast<uint64_t>(info.st_dev)) << entry.path;
        EXPECT_EQ(entry.inode, static_cast<uint64_t>(info.st_ino)) << entry.path;
      }
    }
  }

  CFileItemList inside;
  ASSERT_TRUE(CDirectory::GetDirectory(m_root + "disc.zip/", inside));
  EXPECT_EQ(Labels(inside), std::set<std::string>{"inner.mp3"});

  // A file that may open as a folder, a substituted path, a protocol that
  // lists items only, a folder that is not there.
  WriteFile("sub/list.m3u");
  g_substitutedRoot = m_root;
  m_paths.Update([](PathServices& paths) { paths.getPathSubstitutions = &Substitutions; });
  for (const std::string& folder : {m_root + "sub/", std::string("/virtual/videos/"),
                                    std::string("events://probe/"), m_root + "missing/"})
  {
    std::vector<XFILE::CDirectoryEntry> entries{XFILE::CDirectoryEntry{}};
    EXPECT_FALSE(CDirectory::GetEntries(folder, {}, entries)) << folder;
    EXPECT_TRUE(entries.empty()) << folder;
  }
  EXPECT_EQ(g_probe->listings, 0);
  std::vector<XFILE::CDirectoryEntry> entries;
  CDirectory::CListingHints noFileFolders;
  noFileFolders.flags = XFILE::LIST_NO_FILE_FOLDERS;
  EXPECT_TRUE(CDirectory::GetEntries(m_root + "sub/", noFileFolders, entries));
  EXPECT_EQ(entries.size(), 1u);
}

// A listing opens local archives, feeds and playlists as folders; what lies
// on an internet stream waits for the user to open it, and a disc image for
// the user to browse into it (a click plays it).
TEST(FileFolderKinds, ListingsOpenWhatNeedsNoFetch)
{
  struct Case
  {
    const char* path;
    bool listed; // FileFolderAlways
    bool clicked; // FileFolderAlways | FileFolderOnClick
    bool opened; // FileFolderAll
  };
  const Case cases[] = {
      {"/music/album.zip", true, true, true},
      {"/music/set.part01.rar", true, true, true},
      {"/music/set.001", true, true, true},
      {"smb://host/share/news.rss", true, true, true},
      {"/music/party.m3u", true, true, true},
      {"/music/mix.xsp", true, true, true},
      {"/skin/media/Textures.tpk", true, true, true},
      {"/films/disc.iso", false, false, true},
      {"http://host/album.zip", false, true, true},
      {"/music/song.mp3", false, false, false},
      {"/music/", false, false, false},
      // Types in any case, behind options, and feeds by their protocol.
      {"/music/PARTY.M3U", true, true, true},
      {"/music/Album.Zip", true, true, true},
      {"/films/Show.STRM", true, true, true},
      {"ftp://host/list.pls|utf8=0", true, true, true},
      {"rss://host/feed", false, true, true},
      {"/music.zip/song.mp3", false, false, false},
      {"/films/DISC.ISO", false, false, true},
      // Near misses of the types: cut short, longer, or a bare dot.
      {"/music/album.zi", false, false, false},
      {"/music/album.zipx", false, false, false},
      {"/music/name.", false, false, false},
      {"/music/list.PXML", true, true, true},
      {"/music.m3u8", false, false, false},
  };
  for (const Case& c : cases)
  {
    const CFileItem item(c.path, false);
    EXPECT_EQ(c.listed, XFILE::CFileDirectoryFactory::IsFileFolder(item, XFILE::FileFolderAlways))
        << c.path;
    EXPECT_EQ(c.clicked, XFILE::CFileDirectoryFactory::IsFileFolder(
                             item, XFILE::FileFolderAlways | XFILE::FileFolderOnClick))
        << c.path;
    EXPECT_EQ(c.opened, XFILE::CFileDirectoryFactory::IsFileFolder(item, XFILE::FileFolderAll))
        << c.path;
  }
}

TEST_F(DirectoryTest, ArchivesAndFeedsBecomeFolders)
{
  for (const char* name : {"music.zip", "empty.zip", "news.rss", "song.mp3"})
    WriteFile(name);
  // Hidden files among them, removed in the same pass that finds the
  // archives: the archives are found at their places among the files kept.
  for (const char* name : {".a", ".b.zip", ".c", ".d.rss", ".e", ".f"})
    WriteFile(name);
  const auto savedZip = XFILE::CDirectoryFactory::Register(DirectoryImplementation::Zip,
                                                           &NewArchiveProbe);
  const auto savedRss = XFILE::CDirectoryFactory::Register(DirectoryImplementation::RSS,
                                                           &NewArchiveProbe);
  CFileItemList items;
  const auto sorted = [&items] {
    std::pair<std::set<std::string>, std::set<std::string>> foldersAndFiles;
    for (int i = 0; i < items.Size(); ++i)
      (items[i]->m_bIsFolder ? foldersAndFiles.first : foldersAndFiles.second)
          .insert(items[i]->GetLabel());
    return foldersAndFiles;
  };
  ASSERT_TRUE(CDirectory::GetDirectory(m_root, items));
  auto [folders, files] = sorted();
  EXPECT_EQ(folders, (std::set<std::string>{"music.zip", "news.rss"}));
  EXPECT_EQ(files, std::set<std::string>{"song.mp3"}) << "an empty archive is dropped";

  // The mask goes first: what it drops is never opened.
  ASSERT_TRUE(CDirectory::GetDirectory(m_root, items, ".zip|.mp3"));
  std::tie(folders, files) = sorted();
  EXPECT_EQ(folders, std::set<std::string>{"music.zip"});
  EXPECT_EQ(files, std::set<std::string>{"song.mp3"});

  ASSERT_TRUE(CDirectory::GetDirectory(m_root, items, "", XFILE::LIST_NO_FILE_FOLDERS));
  EXPECT_EQ(items.Size(), 4);
  EXPECT_EQ(items.GetFolderCount(), 0);

  XFILE::CDirectoryFactory::Register(DirectoryImplementation::Zip, savedZip);
  XFILE::CDirectoryFactory::Register(DirectoryImplementation::RSS, savedRss);
}

namespace
{

// The GUI as a background listing sees it: this test's thread is the GUI
// thread, the dialog cancels after a number of polls.
struct GuiStandIn
{
  std::thread::id guiThread;
  CCriticalSection guiLock;
  std::atomic<int> frames{0};
  bool hasDialog = true;

  class CBusyDialog : public XFILE::IBusyDialog
  {
  public:
    void Open() override
    {
      ++opens;
      openedAt = std::chrono::steady_clock::now();
    }
    void SetProgress(float value) override { progress = value; }
    bool IsCanceled() const override { return ++polls >= cancelAfterPolls; }
    void Close() override { ++closes; }

    int opens = 0;
    int closes = 0;
    float progress = 0.0f;
    mutable int polls = 0;
    int cancelAfterPolls = 1000000;
    std::chrono::steady_clock::time_point openedAt;
  } dialog;
};

GuiStandIn* g_gui = nullptr;

DirectoryServices GuiServices()
{
  DirectoryServices services;
  services.isGuiThread = [] { return std::this_thread::get_id() == g_gui->guiThread; };
  services.getGuiLock = [] { return &g_gui->guiLock; };
  services.getBusyDialog = []() -> XFILE::IBusyDialog* {
    return g_gui->hasDialog ? &g_gui->dialog : nullptr;
  };
  services.processRenderLoop = [] { ++g_gui->frames; };
  return services;
}

class DirectoryGuiTest : public DirectoryTest
{
protected:
  void SetUp() override
  {
    DirectoryTest::SetUp();
    m_gui.guiThread = std::this_thread::get_id();
    g_gui = &m_gui;
    CServiceStore<DirectoryServices>::Install(GuiServices());
    g_probe->guiLock = &m_gui.guiLock;
    g_probe->cacheType = XFILE::LISTING_CACHE_NONE;
  }
  void TearDown() override
  {
    DirectoryTest::TearDown();
    g_gui = nullptr;
  }

  // Lists while holding the GUI lock twice, as window code does.
  bool ListOnGuiThread(const std::string& path, CFileItemList& items, bool allowThreads = true)
  {
    CScopedLock outer(m_gui.guiLock);
    CScopedLock inner(m_gui.guiLock);
    const bool result = CDirectory::GetDirectory(path, items, "", 0, allowThreads);
    m_levelsHeldAfter = m_gui.guiLock.Exit(0);
    m_gui.guiLock.Restore(m_levelsHeldAfter);
    return result;
  }

  GuiStandIn m_gui;
  unsigned m_levelsHeldAfter = 0;
};

bool ConfirmKeyboard(const CVariant& heading, std::string& input)
{
  input = "typed:" + heading.asString();
  return true;
}

} // namespace

TEST_F(DirectoryGuiTest, SlowListingShowsTheBusyDialogAndCanBeCancelled)
{
  g_probe->duration = 5s;
  m_gui.dialog.cancelAfterPolls = 20;
  CLogCapture log;

  CFileItemList items;
  items.Add(std::make_shared<CFileItem>("stale", false));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ListOnGuiThread("events://probe/slow/", items));

  EXPECT_EQ(m_gui.dialog.opens, 1);
  EXPECT_EQ(m_gui.dialog.closes, 1);
  EXPECT_GE(m_gui.dialog.openedAt - start, 400ms) << "the dialog waits for the delay";
  EXPECT_EQ(m_gui.dialog.progress, 42.0f);
  EXPECT_GT(m_gui.frames, 0) << "the GUI kept rendering";
  EXPECT_EQ(g_probe->cancels, 1);
  EXPECT_TRUE(g_probe->guiLockWasFree) << "the GUI lock is released while the job lists";
  EXPECT_NE(g_probe->listedOn, std::this_thread::get_id());
  EXPECT_EQ(items.Size(), 0);
  EXPECT_NE(log.Text().find("Error getting events://probe/slow/"), std::string::npos);

  EXPECT_EQ(m_levelsHeldAfter, 2u) << "both levels of the GUI lock are taken back";
}

TEST_F(DirectoryGuiTest, WhereTheGuiThreadLists)
{
  struct Case
  {
    const char* path;
    bool allowThreads;
    bool hasDialog;
    std::chrono::milliseconds duration;
    bool onWorker;
  };
  const Case cases[] = {
      // Fast: no dialog, yet listed by the job.
      {"events://probe/", true, true, 0ms, true},
      {"events://probe/", false, true, 0ms, false},
      // Slow without a dialog: nobody can cancel, so the listing is awaited.
      {"events://probe/", true, false, 700ms, true},
  };
  for (const Case& c : cases)
  {
    m_gui.hasDialog = c.hasDialog;
    g_probe->duration = c.duration;
    CFileItemList items;
    ASSERT_TRUE(ListOnGuiThread(c.path, items, c.allowThreads)) << c.path;
    EXPECT_EQ(items.Size(), 2);
    EXPECT_EQ(items.GetPath(), c.path);
    EXPECT_EQ(g_probe->listedOn != std::this_thread::get_id(), c.onWorker) << c.path;
  }
  EXPECT_EQ(m_gui.dialog.opens, 0);

  // Special paths are listed on the GUI thread itself.
  g_probe->duration = 0ms;
  const auto savedSpecial = XFILE::CDirectoryFactory::Register(
      DirectoryImplementation::SpecialProtocol, &NewProbe);
  CFileItemList items;
  EXPECT_TRUE(ListOnGuiThread("special://probe/", items));
  EXPECT_EQ(g_probe->listedOn, std::this_thread::get_id());
  XFILE::CDirectoryFactory::Register(DirectoryImplementation::SpecialProtocol, savedSpecial);
}

TEST_F(DirectoryGuiTest, AJobsListingLeavesTheLayoutsOfTheItemsItSharesAlone)
{
  // The job's result may be dropped last by its worker, while the GUI thread
  // draws the shared item with its layout.
  std::atomic<int> freed{0};
  testsupport::CScopedServices<GUIListItemServices> layouts;
  layouts.Update([&freed](GUIListItemServices& s) {
    s.deleteLayout = [&freed](CGUIListItemLayout*, bool) { ++freed; };
  });
  int drawn = 0;
  auto* layout = reinterpret_cast<CGUIListItemLayout*>(&drawn);
  auto shown = std::make_shared<CFileItem>("events://probe/shown.mp3", false);
  shown->SetLayout(layout);
  g_probe->shared = shown;

  CFileItemList items;
  ASSERT_TRUE(ListOnGuiThread("events://probe/", items));
  EXPECT_EQ(items.Size(), 3);
  // Only the test and the probe hold it once the job and its result are gone.
  EXPECT_TRUE(testsupport::Eventually([&] { return shown.use_count() == 2; }));
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(shown->GetLayout(), layout);

  g_probe->shared.reset();
  shown->SetLayout(nullptr);
  EXPECT_EQ(freed, 1);
}

TEST_F(DirectoryGuiTest, AJobsOwnItemsChangeHandsAndSharedOnesAreCopied)
{
  auto shown = std::make_shared<CFileItem>("events://probe/shown.mp3", false);
  g_probe->shared = shown;

  CFileItemList items;
  ASSERT_TRUE(ListOnGuiThread("events://probe/", items));
  ASSERT_EQ(items.Size(), 3);
  {
    std::lock_guard lock(g_probe->lock);
    ASSERT_EQ(g_probe->made.size(), 2u);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(items.Get(i), g_probe->made[i].lock()) << i;
  }
  EXPECT_NE(items.Get(2), shown);
  EXPECT_EQ(items.Get(2)->GetPath(), shown->GetPath());
  g_probe->shared.reset();
}

TEST_F(DirectoryGuiTest, RequirementsAreAnsweredOnTheGuiThreadOnly)
{
  g_probe->needsKeyboard = true;
  m_prompts.Update(
      [](DirectoryPromptServices& prompts) { prompts.showKeyboard = &ConfirmKeyboard; });

  CFileItemList items;
  ASSERT_TRUE(ListOnGuiThread("events://probe/search/", items));
  EXPECT_EQ(g_probe->listings, 2) << "listed again within the same call";
  EXPECT_EQ(items.Size(), 3);
  EXPECT_TRUE(items.Contains("events://probe/search/typed:Search"));

  bool result = true;
  std::thread worker([&] { result = CDirectory::GetDirectory("events://probe/search/", items); });
  worker.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(g_probe->listings, 3);
}
