// Scanning a tree of tagged files made by ffmpeg and mutagen into a music
// library in a folder of the test's own, through the program's wiring; the
// library is read back with the sqlite3 tool and compared with what mutagen
// reads.

#include "music/scanner/MusicInfoScanner.h"
#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryEntry.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "items/FileItemList.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/scanner/MusicScannerWiring.h"
#include "music/tags/MusicTagsWiring.h"
#include "pictures/lib/PicturesWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace
{

using Rows = std::vector<std::vector<std::string>>;
using MUSIC_INFO::CMusicInfoScanner;

class CScanAnnouncements : public ANNOUNCEMENT::IAnnouncer
{
public:
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    if (flag != ANNOUNCEMENT::AudioLibrary || sender != "vrin")
      return;
    std::scoped_lock lock(m_lock);
    if (message.rfind("OnScan", 0) == 0)
      m_messages.push_back(message);
    else if (message == "OnUpdate" || message == "OnRemove")
      m_changes.push_back(message + " " + data["type"].asString() + " " +
                          std::to_string(data["id"].asInteger()));
  }
  std::vector<std::string> Take()
  {
    std::scoped_lock lock(m_lock);
    return std::exchange(m_messages, {});
  }
  // The library changes told, each as "OnUpdate album 3".
  std::vector<std::string> TakeChanges()
  {
    std::scoped_lock lock(m_lock);
    return std::exchange(m_changes, {});
  }

private:
  std::mutex m_lock;
  std::vector<std::string> m_messages;
  std::vector<std::string> m_changes;
};

// What the scanner tells the windows, as the main loop hands it out. The
// window manager keeps its targets for good: one for the whole binary.
class CScanMessages : public IMsgTargetCallback
{
public:
  static CScanMessages& Get()
  {
    static CScanMessages* messages = [] {
      auto* created = new CScanMessages;
      CGUIWindowManager::GetInstance().AddMsgTarget(created);
      return created;
    }();
    return *messages;
  }
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgScanFinished)
      m_finished.push_back(message.GetMessage());
    return false;
  }
  // The messages queued so far, handed out.
  std::vector<int> Take()
  {
    CGUIWindowManager::GetInstance().DispatchThreadMessages();
    return std::exchange(m_finished, {});
  }

private:
  std::vector<int> m_finished;
};

class MusicInfoScannerTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    s_tree = std::make_unique<testsupport::CTempFolder>("pemtar-musictree");
    const std::string listing = s_tree->Folder() + ".mutagen";
    s_made = testsupport::RunTool(
                 {"/usr/bin/python3", PEMTAR_TEST_DATA "/make_tree.py", s_tree->Folder() + "Src/"},
                 "", listing, false, std::chrono::seconds(120)) == 0;
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);)
    {
      std::vector<std::string> fields;
      std::stringstream split(line);
      for (std::string field; std::getline(split, field, '\t');)
        fields.push_back(field);
      fields.resize(6);
      s_mutagen.push_back(fields);
    }
  }
  static void TearDownTestSuite() { s_tree.reset(); }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(s_made);
    ASSERT_TRUE(m_folder.IsValid());
    testsupport::WireVfs();
    WireSettings();
    WireMusic();
    WireMusicTags();
    WireMusicDatabase();
    WirePictures();
    WireMusicScanner();
    CAdvancedSettings::GetInstance().Initialize();
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(
        testsupport::ShippedEnglishFile(), true));
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(&m_announcements);
  }
  void TearDown() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(&m_announcements);
    CDatabaseManager::GetInstance().Deinitialize();
    CAdvancedSettings::GetInstance().Initialize();
    LoadedSettingsTest::TearDown();
  }

  static std::string Src(const std::string& relative = "")
  {
    return s_tree->Folder() + "Src/" + relative;
  }
  Rows Sql(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(m_folder.Path("ZeZovod56.db"), sql);
  }
  std::string Dump() const
  {
    std::string dump;
    testsupport::RunToolForOutput({"sqlite3", m_folder.Path("ZeZovod56.db"), ".dump"}, dump);
    return dump;
  }
  // A run to its end; false when it did not end in time.
  bool Scan(const std::string& path, int flags = CMusicInfoScanner::ScanBackground)
  {
    CMusicInfoScanner scanner;
    scanner.StartScan(path, flags);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (scanner.IsScanning() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !scanner.IsScanning();
  }

  static std::unique_ptr<testsupport::CTempFolder> s_tree;
  static bool s_made;
  static Rows s_mutagen;
  testsupport::CTempFolder m_folder{"pemtar-musicscandb"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  CScanAnnouncements m_announcements;
};

std::unique_ptr<testsupport::CTempFolder> MusicInfoScannerTest::s_tree;
bool MusicInfoScannerTest::s_made = false;
Rows MusicInfoScannerTest::s_mutagen;

TEST_F(MusicInfoScannerTest, TheLibraryHoldsTheTreeAsMutagenReadsIt)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CScanMessages::Get().Take();
  ASSERT_TRUE(Scan(Src()));
  EXPECT_EQ(CScanMessages::Get().Take(), std::vector<int>{GuiMsgScanFinished});

  // Every tagged file once (the symbolic link back to the root adds none),
  // plus the two tracks of the cue image.
  Rows expected;
  for (const auto& row : s_mutagen)
    expected.push_back({row[0], row[1], row[2], row[3], row[5]});
  // One MusicBrainz album id, two names: one album, named by its first song.
  for (auto& row : expected)
    if (row[3] == "Name Two")
      row[3] = "Name One";
  expected.push_back({Src("Cue/image.flac"), "Cue One", "Omega", "Imaged", "1"});
  expected.push_back({Src("Cue/image.flac"), "Cue Two", "Omega", "Imaged", "2"});
  std::sort(expected.begin(), expected.end());
  Rows songs = Sql("SELECT strPath||strFileName, strTitle, strArtists, strAlbum, iTrack FROM "
                   "songview");
  std::sort(songs.begin(), songs.end());
  EXPECT_EQ(songs, expected);

  EXPECT_EQ(Sql("SELECT strAlbum, strArtists, bCompilation FROM albumview ORDER BY strAlbum"),
            (Rows{{"Diff", "Delta", "0"},
                  {"Hits", "Various artists", "1"},
                  {"Imaged", "Omega", "0"},
                  {"Left", "Beta", "0"},
                  {"Loops", "Loop", "0"},
                  {"Mix", "Various artists", "1"},
                  {"Name One", "", "0"},
                  {"One", "Alpha", "0"},
                  {"Right", "Beta", "0"},
                  {"Same", "Gamma", "0"}}));
  EXPECT_TRUE(log.Has("Album 'Mix' is a compilation as there's no overlapping tracks and there is "
                      "more than one unique artist"));
  EXPECT_TRUE(log.Has("Album 'Hits' is a compilation as there's no overlapping tracks and the "
                      "album artist is 'Various'"));
  EXPECT_EQ(Sql("SELECT strGenre FROM genre ORDER BY strGenre"), (Rows{{"Pop"}, {"Rock"}}));
  // The song credits of the compilation stay with the performers.
  EXPECT_EQ(Sql("SELECT artist.strArtist FROM song_artist JOIN artist USING (idArtist) JOIN song "
                "USING (idSong) WHERE song.strTitle='Mx2'"),
            (Rows{{"Yuri"}}));

  // Art: the one album of a folder takes folder.jpg; the artist's folder
  // gives its thumb and fanart; identical embedded pictures give the album
  // the first song's and the songs none; different ones give each song its
  // own.
  const auto albumThumb = [this](const std::string& album) {
    const Rows rows = Sql("SELECT url FROM art JOIN album ON media_id=idAlbum WHERE "
                          "media_type='album' AND type='thumb' AND strAlbum='" +
                          album + "'");
    return rows.empty() ? std::string() : rows[0][0];
  };
  EXPECT_EQ(albumThumb("One"), Src("Alpha/One/folder.jpg"));
  EXPECT_EQ(albumThumb("Left"), "");
  EXPECT_EQ(albumThumb("Same").rfind("image://music@", 0), 0u);
  EXPECT_NE(albumThumb("Same").find("01.mp3"), std::string::npos);
  EXPECT_EQ(Sql("SELECT count(*) FROM art JOIN song ON media_id=idSong WHERE media_type='song' "
                "AND strTitle LIKE 'Same%'"),
            (Rows{{"0"}}));
  EXPECT_EQ(Sql("SELECT count(*) FROM art JOIN song ON media_id=idSong WHERE media_type='song' "
                "AND type='thumb' AND strTitle LIKE 'Diff%' AND url LIKE 'image://music@%'"),
            (Rows{{"2"}}));
  EXPECT_EQ(Sql("SELECT type, url FROM art JOIN artist ON media_id=idArtist WHERE "
                "media_type='artist' AND strArtist='Alpha' ORDER BY type"),
            (Rows{{"fanart", Src("Alpha/fanart.jpg")}, {"thumb", Src("Alpha/folder.jpg")}}));

  EXPECT_EQ(m_announcements.Take(), (std::vector<std::string>{"OnScanStarted", "OnScanFinished"}));
  // A client hears of each album once, not of each song.
  std::vector<std::string> albums;
  for (const auto& row : Sql("SELECT idAlbum FROM album ORDER BY idAlbum"))
    albums.push_back("OnUpdate album " + row[0]);
  std::vector<std::string> changes = m_announcements.TakeChanges();
  std::sort(changes.begin(), changes.end());
  std::sort(albums.begin(), albums.end());
  EXPECT_EQ(changes, albums);
  EXPECT_TRUE(log.Has("MUSIC_INFO::CMusicInfoScanner::DoScan Scanning dir '" + Src("Alpha/One/") +
                      "' as not in the database"));
  EXPECT_TRUE(log.Has("My Music: Scanning for music info using worker thread, operation took"));
  // The loop is walked once, without ever longer paths.
  EXPECT_FALSE(log.Has("again/again/"));
}

TEST_F(MusicInfoScannerTest, AnUnchangedTreeIsSkippedAndAChangedFolderRescanned)
{
  ASSERT_TRUE(Scan(Src()));
  const std::string before = Dump();
  {
    testsupport::CLogCapture log;
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    m_announcements.TakeChanges();
    ASSERT_TRUE(Scan(""));
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(m_announcements.TakeChanges().empty());
    EXPECT_TRUE(log.Has("DoScan Skipping dir '" + Src("Alpha/One/") + "' due to no change"));
    EXPECT_FALSE(log.Has("Rescanning dir"));
    EXPECT_FALSE(log.Has("as not in the database"));
  }
  {
    // A new time stamp on one file: only its folder.
    const std::string file = Src("Two/a.mp3");
    struct utimbuf times
    {
      1600000100, 1600000100
    };
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    testsupport::CLogCapture log;
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    ASSERT_TRUE(Scan(""));
    EXPECT_EQ(log.Count("Rescanning dir"), 1u);
    EXPECT_TRUE(log.Has("DoScan Rescanning dir '" + Src("Two/") + "' due to change"));
    EXPECT_EQ(Sql("SELECT count(*) FROM song"), (Rows{{std::to_string(s_mutagen.size() + 2)}}));
    // Told: the folder's old songs gone, and its albums stored again.
    std::set<std::string> albums;
    for (const auto& row :
         Sql("SELECT DISTINCT idAlbum FROM songview WHERE strPath='" + Src("Two/") + "'"))
      albums.insert("OnUpdate album " + row[0]);
    std::set<std::string> updates;
    for (const std::string& change : m_announcements.TakeChanges())
    {
      if (change.rfind("OnRemove song ", 0) == 0)
        EXPECT_TRUE(Sql("SELECT idSong FROM song WHERE idSong=" + change.substr(14)).empty())
            << change;
      else
        updates.insert(change);
    }
    EXPECT_EQ(updates, albums);
    times = {1600000000, 1600000000};
    utime(file.c_str(), &times);
  }
  {
    // A listing stored before the scan, of a folder that has since gained a
    // file: the scan sees the file, and no stale listing is left to deny it.
    CFileItemList listed;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(Src("Two/"), listed));
    const std::string added = Src("Two/added.mp3");
    std::filesystem::copy_file(Src("Two/a.mp3"), added);
    testsupport::CLogCapture log;
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    ASSERT_TRUE(Scan(""));
    EXPECT_TRUE(log.Has("DoScan Rescanning dir '" + Src("Two/") + "' due to change"));
    EXPECT_TRUE(XFILE::CFile::Exists(added));
    std::filesystem::remove(added);
    ASSERT_TRUE(Scan(""));
  }
  {
    // The rescan flag reads no stored hash; a folder listed under two
    // paths of the library is scanned once.
    testsupport::CLogCapture log;
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    ASSERT_TRUE(Scan("", CMusicInfoScanner::ScanBackground | CMusicInfoScanner::ScanRescan));
    EXPECT_FALSE(log.Has("Skipping dir '" + Src("Alpha/One/") + "' due to no change"));
    EXPECT_EQ(log.Count("Scanning dir '" + Src("Alpha/One/") + "' as not in the database"), 1u);
  }
  {
    // A root named beyond ASCII finds the stored hashes of its folders too.
    const std::filesystem::path root = m_folder / "Müsik";
    std::filesystem::create_directories(root / "Ä");
    std::filesystem::copy_file(Src("Alpha/One/01.mp3"), root / "Ä" / "01.mp3");
    const std::string path = root.string() + "/";
    ASSERT_TRUE(Scan(path));
    testsupport::CLogCapture log;
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    ASSERT_TRUE(Scan(path));
    EXPECT_TRUE(log.Has("Skipping dir '" + path + "Ä/' due to no change"));
    EXPECT_FALSE(log.Has("as not in the database"));
  }
}

TEST_F(MusicInfoScannerTest, TheFolderHashIsTheListingsMd5)
{
  ASSERT_TRUE(Scan(Src("Alpha/")));
  // Path bytes, size and Windows file time, 8 little-endian bytes each, in
  // label order, as 32 upper-case digits.
  const std::string script = R"(
import hashlib, os, struct, sys
folder = sys.argv[1]
md5 = hashlib.md5()
for name in sorted(os.listdir(folder), key=str.lower):
    path = os.path.join(folder, name)
    st = os.stat(path)
    md5.update(path.encode())
    md5.update(struct.pack('<q', st.st_size))
    md5.update(struct.pack('<q', (int(st.st_mtime) + 11644473600) * 10000000))
print(md5.hexdigest().upper())
)";
  const std::string scriptPath = m_folder.Path("hash.py");
  std::ofstream(scriptPath) << script;
  std::string hash;
  ASSERT_EQ(
      testsupport::RunToolForOutput({"/usr/bin/python3", scriptPath, Src("Alpha/One/")}, hash), 0);
  hash.erase(hash.find_last_not_of('\n') + 1);
  EXPECT_EQ(Sql("SELECT strHash FROM path WHERE strPath='" + Src("Alpha/One/") + "'"),
            (Rows{{hash}}));
}

// An unchanged folder is told by its entries, a changed one hashed from its
// items: both must give the stored hash, or every folder would be rescanned.
TEST_F(MusicInfoScannerTest, TheEntriesHashIsTheItemsHash)
{
  const std::filesystem::path traps = m_folder / "Order";
  std::filesystem::create_directories(traps / "Disc 2");
  std::filesystem::create_directories(traps / "Disc 1");
  long stamp = 1600000000;
  for (const char* name : {"b.mp3", "A.mp3", "10.mp3", "2.mp3", "\xc3\xa9t\xc3\xa9.mp3", "ete.mp3",
                           "Zed.flac", "cover.jpg", "notes.txt"})
  {
    std::ofstream(traps / name) << name;
    const struct utimbuf times
    {
      stamp, stamp
    };
    utime((traps / name).c_str(), &times);
    stamp += 7;
  }

  std::vector<std::string> folders = {traps.string() + "/", Src()};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Src()))
  {
    if (entry.is_directory() && !entry.is_symlink())
      folders.push_back(entry.path().string() + "/");
  }
  const std::string mask = CAdvancedSettings::GetInstance().GetMusicExtensions() +
                           "|.jpg|.tbn|.lrc|.cdg";
  XFILE::CDirectory::CListingHints hints;
  hints.mask = mask;
  hints.flags = XFILE::LIST_BYPASS_CACHE;
  for (const std::string& folder : folders)
  {
    std::vector<XFILE::CDirectoryEntry> entries;
    if (!XFILE::CDirectory::GetEntries(folder, hints, entries))
    {
      EXPECT_NE(folder, folders.front()) << "listed as items only";
      continue;
    }
    CFileItemList items;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(folder, items, mask, XFILE::LIST_BYPASS_CACHE));
    CMusicInfoScanner::SortListingByLabel(entries);
    CMusicInfoScanner::SortListingByLabel(items);
    std::vector<std::string> byEntries;
    std::vector<std::string> byItems;
    for (const XFILE::CDirectoryEntry& entry : entries)
      byEntries.push_back(entry.path);
    for (int i = 0; i < items.Size(); ++i)
      byItems.push_back(items[i]->GetPath());
    EXPECT_EQ(byEntries, byItems) << folder;
    std::string entriesHash;
    std::string itemsHash;
    CMusicInfoScanner::ComputeListingHash(entries, entriesHash);
    CMusicInfoScanner::ComputeListingHash(items, itemsHash);
    EXPECT_EQ(entriesHash, itemsHash) << folder;
  }
}

// The scanner hashes a folder in this order: it must stay the list sort's,
// or every stored hash would differ on the next scan.
TEST(MusicListingOrderTest, TheScannersLabelOrderIsTheListSorts)
{
  struct Entry
  {
    const char* label;
    bool folder;
    const char* special;
  };
  const std::vector<std::vector<Entry>> listings = {
      {{"b.mp3", false, ""}, {"A.mp3", false, ""}, {"c.mp3", false, ""}},
      {{"10.mp3", false, ""}, {"2.mp3", false, ""}, {"1.mp3", false, ""}},
      {{"Disc 2", true, ""}, {"a.flac", false, ""}, {"Disc 1", true, ""}, {"0.flac", false, ""}},
      {{"same", false, ""}, {"same", false, ""}, {"Same", false, ""}, {"same", true, ""}},
      {{"x", false, ""}, {"y", false, "top"}, {"a", false, "bottom"}, {"b", true, ""}},
      {{"\xc3\xa9t\xc3\xa9.mp3", false, ""}, {"ete.mp3", false, ""}, {"Zed.mp3", false, ""}},
      {},
      {{"only.mp3", false, ""}},
  };
  for (const bool ignoreFolders : {false, true})
  {
    for (const std::vector<Entry>& listing : listings)
    {
      CFileItemList bySort;
      CFileItemList byScanner;
      for (size_t i = 0; i < listing.size(); ++i)
      {
        const Entry& entry = listing[i];
        auto item = std::make_shared<CFileItem>(
            "/m/" + std::to_string(i) + (entry.folder ? "/" : ".mp3"), entry.folder);
        item->SetLabel(entry.label);
        if (*entry.special != '\0')
          item->SetProperty("specialsort", entry.special);
        bySort.Add(item);
        byScanner.Add(item);
      }
      bySort.SetSortIgnoreFolders(ignoreFolders);
      byScanner.SetSortIgnoreFolders(ignoreFolders);
      bySort.Sort(SortByLabel, SortOrderAscending);
      MUSIC_INFO::CMusicInfoScanner::SortListingByLabel(byScanner);
      std::vector<std::string> expected;
      std::vector<std::string> actual;
      for (int i = 0; i < bySort.Size(); ++i)
        expected.push_back(bySort[i]->GetPath());
      for (int i = 0; i < byScanner.Size(); ++i)
        actual.push_back(byScanner[i]->GetPath());
      EXPECT_EQ(actual, expected) << "first label: "
                                  << (listing.empty() ? "(none)" : listing[0].label)
                                  << ", folders ignored: " << ignoreFolders;
    }
  }
}

TEST_F(MusicInfoScannerTest, MissingSourcesAndExcludedFolders)
{
  CAdvancedSettings::GetInstance().audioExcludeFromScanRegExps = {"/Two/"};
  ASSERT_TRUE(Scan(Src()));
  EXPECT_EQ(Sql("SELECT count(*) FROM song WHERE strTitle IN ('Lefty','Righty')"), (Rows{{"0"}}));
  CAdvancedSettings::GetInstance().audioExcludeFromScanRegExps.clear();

  // A source that is gone is skipped and keeps its songs...
  const std::filesystem::path gone = m_folder / "Gone";
  std::filesystem::create_directories(gone);
  std::filesystem::copy_file(Src("Alpha/One/01.mp3"), gone / "01.mp3");
  const std::string gonePath = gone.string() + "/";
  ASSERT_TRUE(Scan(gonePath));
  EXPECT_EQ(Sql("SELECT count(*) FROM songview WHERE strPath='" + gonePath + "'"), (Rows{{"1"}}));
  std::filesystem::remove_all(gone);
  {
    testsupport::CLogCapture log;
    ASSERT_TRUE(Scan(gonePath));
    EXPECT_TRUE(log.Has("MUSIC_INFO::CMusicInfoScanner::Process directory '" + gonePath +
                        "' does not exist - skipping scan."));
    EXPECT_EQ(Sql("SELECT count(*) FROM songview WHERE strPath='" + gonePath + "'"), (Rows{{"1"}}));
  }
  // ...unless a missing folder is to be emptied on update.
  CAdvancedSettings::GetInstance().musicLibraryCleanOnUpdate = true;
  ASSERT_TRUE(Scan(gonePath));
  EXPECT_EQ(Sql("SELECT count(*) FROM songview WHERE strPath='" + gonePath + "'"), (Rows{{"0"}}));
}

TEST_F(MusicInfoScannerTest, AStopEndsALargeScanAtOnce)
{
  const std::filesystem::path big = m_folder / "Big";
  for (int i = 0; i < 400; ++i)
  {
    const std::filesystem::path folder = big / ("F" + std::to_string(i));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Src("Alpha/One/01.mp3"), folder / "01.mp3");
    std::filesystem::copy_file(Src("Alpha/One/02.mp3"), folder / "02.mp3");
  }
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CMusicInfoScanner scanner;
  scanner.StartScan(big.string() + "/", CMusicInfoScanner::ScanBackground);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(scanner.IsScanning());
  const auto asked = std::chrono::steady_clock::now();
  scanner.StopScan(true);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
  EXPECT_FALSE(scanner.IsScanning());
  EXPECT_TRUE(log.Has("CMusicInfoScanner::Process - Finished scan"));
  EXPECT_LT(std::stoi(Sql("SELECT count(*) FROM song")[0][0]), 800);
  EXPECT_EQ(m_announcements.Take(), (std::vector<std::string>{"OnScanStarted", "OnScanFinished"}));
}

// A stop while a changed folder's files are read leaves its stored songs.
TEST_F(MusicInfoScannerTest, AStopWhileAFolderIsReadKeepsItsSongs)
{
  const std::filesystem::path folder = m_folder / "Many";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 300; ++i)
    std::filesystem::copy_file(Src("Alpha/One/01.mp3"), folder / (std::to_string(i) + ".mp3"));
  const std::string path = folder.string() + "/";
  ASSERT_TRUE(Scan(path));
  ASSERT_EQ(Sql("SELECT count(*) FROM song"), (Rows{{"300"}}));

  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CMusicInfoScanner scanner;
  scanner.StartScan(path, CMusicInfoScanner::ScanBackground | CMusicInfoScanner::ScanRescan);
  ASSERT_TRUE(testsupport::Eventually([&] { return log.Has("as not in the database"); },
                                      std::chrono::seconds(20)));
  scanner.StopScan(true);
  EXPECT_EQ(Sql("SELECT count(*) FROM song"), (Rows{{"300"}}));
}

} // namespace
