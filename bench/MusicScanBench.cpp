// The music scanner's first scan of 2,000 tagged files in 200 folders, and
// its second scan of the unchanged tree, through MUSIC_INFO::CMusicInfoScanner
// against a plain program in the same run: readdir over the tree, TagLib's
// FileRef for each file's tags, and the plain SQLite C API inserting the
// same rows (folder, album, artist, song and their links) in one
// transaction per folder, and the same first scan with both libraries on a
// private MariaDB server, the plain side through the MariaDB C client; for
// the second scan the same walk with stat()
// and one MD5 per folder over the bytes the listing hash takes. The ratios
// are scanner time over plain time, in wall time and in CPU time. The
// scanner thread runs at idle priority, so the plain side runs on a thread
// of the same priority: on a loaded machine both wait alike. CPU time is
// the process's outside the bench's own thread, which only waits.
// Throughout, one JSON-RPC client is connected to the TCP server and hears
// every notification, as a remote does: a process of its own, so its reads
// are not the scan's cost, but the server's writes to it are.

#include "BenchMain.h"
#include "MariaDbRows.h"
#include "PlainFolderHash.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/scanner/MusicInfoScanner.h"
#include "music/tags/MusicTagsWiring.h"
#include "network/jsonrpc/TCPServer.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LoopbackListener.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <dirent.h>
#include <sched.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace
{

constexpr int Folders = 200;
constexpr int FilesPerFolder = 10;

using Clock = std::chrono::steady_clock;

double g_firstRatio = 0;
double g_secondRatio = 0;
double g_firstCpuRatio = 0;
double g_secondCpuRatio = 0;

// Wall and CPU milliseconds of one run.
struct Cost
{
  double wall = 0;
  double cpu = 0;
  Cost& operator+=(const Cost& other)
  {
    wall += other.wall;
    cpu += other.cpu;
    return *this;
  }
};

double CpuMs(int who)
{
  rusage usage{};
  getrusage(who, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs work while the calling thread waits; the CPU time is what the other
// threads of the process used meanwhile.
template<typename Work>
Cost Measure(Work work)
{
  const double process = CpuMs(RUSAGE_SELF);
  const double self = CpuMs(RUSAGE_THREAD);
  const Clock::time_point start = Clock::now();
  work();
  Cost cost;
  cost.wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  cost.cpu = (CpuMs(RUSAGE_SELF) - process) - (CpuMs(RUSAGE_THREAD) - self);
  return cost;
}

// The plain side on a thread of the scanner thread's priority.
template<typename Work>
Cost MeasureIdle(Work work)
{
  return Measure([&] {
    std::thread thread([&] {
      sched_param param{};
      sched_setscheduler(0, SCHED_IDLE, &param);
      work();
    });
    thread.join();
  });
}

struct Tree
{
  testsupport::CTempFolder folder{"pemtar-musicscanbench"};
  std::string media;

  Tree()
  {
    if (!folder.IsValid())
      std::abort();
    testsupport::WireVfs();
    WireSettings();
    WireMusic();
    WireMusicTags();
    WireMusicDatabase();
    auto& advanced = CAdvancedSettings::GetInstance();
    advanced.Initialize();
    advanced.databaseMusic.host = folder.Folder();
    // As the program runs with debug logging off, its default.
    CLog::SetLogLevel(LOG_LEVEL_NORMAL);
    media = folder.Path("media") + "/";
    const std::string tone = folder.Path("tone.mp3");
    if (testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=1", "-ac", "1", "-c:a", "libmp3lame",
                              "-b:a", "32k", "-y", tone}) != 0)
      std::abort();
    for (int f = 0; f < Folders; ++f)
    {
      const std::string dir = Folder(f);
      std::filesystem::create_directories(dir);
      for (int i = 0; i < FilesPerFolder; ++i)
      {
        const std::string file = dir + std::to_string(i + 1) + ".mp3";
        std::filesystem::copy_file(tone, file);
        TagLib::FileRef ref(file.c_str());
        ref.tag()->setTitle("Song " + std::to_string(i + 1));
        ref.tag()->setArtist("Artist " + std::to_string(f % 50));
        ref.tag()->setAlbum("Album " + std::to_string(f));
        ref.tag()->setTrack(static_cast<unsigned>(i + 1));
        ref.tag()->setGenre("Rock");
        ref.save();
      }
    }
  }

  std::string Folder(int f) const { return media + "Album " + std::to_string(f) + "/"; }
};

Tree& TheTree()
{
  static Tree tree;
  return tree;
}

// Connects to the port and counts the library updates it hears until the
// server closes; the count goes to the file.
const char* const ListeningClient = R"py(
import socket, sys, time
end = time.time() + 20
while True:
    try:
        sock = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
        break
    except ConnectionRefusedError:
        if time.time() > end:
            raise
        time.sleep(0.05)
open(sys.argv[2] + ".up", "w").close()
heard, tail, key = 0, b"", b'"AudioLibrary.OnUpdate"'
while True:
    data = sock.recv(1 << 16)
    if not data:
        break
    chunk = tail + data
    heard += chunk.count(key)
    tail = chunk[-(len(key) - 1):]
with open(sys.argv[2], "w") as out:
    out.write(str(heard))
)py";

// The TCP server with the one client connected.
struct Listener
{
  std::string counted;
  pid_t client = -1;

  explicit Listener(const Tree& tree) : counted(tree.folder.Path("heard"))
  {
    const int free = testsupport::FreeLoopbackPort();
    if (!JSONRPC::CTCPServer::StartServer(free, false))
      std::abort();
    const std::string port = std::to_string(free);
    std::string python = "/usr/bin/python3";
    std::string dash = "-c";
    std::string script = ListeningClient;
    std::string file = counted;
    std::string portText = port;
    char* args[] = {python.data(),   dash.data(), script.data(),
                    portText.data(), file.data(), nullptr};
    if (posix_spawn(&client, args[0], nullptr, nullptr, args, environ) != 0)
      std::abort();
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(counted + ".up"))
    {
      if (Clock::now() > limit)
        std::abort();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The server takes the connection on its own thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  // Closes the connection; what the client heard.
  long Heard()
  {
    JSONRPC::CTCPServer::StopServer(true);
    int status = 0;
    waitpid(client, &status, 0);
    return std::atol(testsupport::ReadFile(counted).c_str());
  }
};

Listener& TheListener()
{
  static Listener listener(TheTree());
  return listener;
}

Cost Scan(const Tree& tree)
{
  return Measure([&] {
    MUSIC_INFO::CMusicInfoScanner scanner;
    scanner.StartScan(tree.media, MUSIC_INFO::CMusicInfoScanner::ScanBackground);
    while (scanner.IsScanning())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  });
}

void FreshLibrary()
{
  CDatabaseManager::GetInstance().Deinitialize();
  std::filesystem::remove(TheTree().folder.Path("ZeZovod56.db"));
  CDatabaseManager::GetInstance().Initialize(false);
}

void Exec(sqlite3* db, const std::string& sql)
{
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    std::abort();
}

// The plain side's rows in a file through the SQLite C API, each statement
// compiled once.
class PlainSqlite
{
public:
  explicit PlainSqlite(const std::string& file)
  {
    if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK)
      std::abort();
    Exec(m_db, "CREATE TABLE path (idPath integer primary key, strPath text, strHash text);"
               "CREATE TABLE album (idAlbum integer primary key, strAlbum text);"
               "CREATE TABLE artist (idArtist integer primary key, strArtist text);"
               "CREATE TABLE song (idSong integer primary key, idAlbum integer, idPath integer, "
               "strTitle text, iTrack integer, strFileName text);"
               "CREATE TABLE song_artist (idArtist integer, idSong integer);"
               "CREATE TABLE album_artist (idArtist integer, idAlbum integer);"
               "CREATE INDEX ixArtist ON artist(strArtist); CREATE INDEX ixAlbum ON "
               "album(strAlbum);");
    Prepare("SELECT idArtist FROM artist WHERE strArtist=?", m_findArtist);
    Prepare("INSERT INTO artist (strArtist) VALUES (?)", m_addArtist);
    Prepare("SELECT idAlbum FROM album WHERE strAlbum=?", m_findAlbum);
    Prepare("INSERT INTO album (strAlbum) VALUES (?)", m_addAlbum);
    Prepare("INSERT INTO path (strPath) VALUES (?)", m_addPath);
    Prepare("INSERT INTO song (idAlbum, idPath, strTitle, iTrack, strFileName) VALUES (?,?,?,?,?)",
            m_addSong);
    Prepare("INSERT INTO song_artist VALUES (?,?)", m_addLink);
    Prepare("INSERT INTO album_artist VALUES (?,?)", m_addAlbumLink);
  }
  ~PlainSqlite()
  {
    for (sqlite3_stmt* statement : {m_findArtist, m_addArtist, m_findAlbum, m_addAlbum, m_addPath,
                                    m_addSong, m_addLink, m_addAlbumLink})
      sqlite3_finalize(statement);
    sqlite3_close(m_db);
  }
  PlainSqlite(const PlainSqlite&) = delete;
  PlainSqlite& operator=(const PlainSqlite&) = delete;

  void Begin() { Exec(m_db, "BEGIN"); }
  void Commit() { Exec(m_db, "COMMIT"); }
  int64_t Path(const std::string& dir)
  {
    sqlite3_bind_text(m_addPath, 1, dir.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(m_addPath);
    sqlite3_reset(m_addPath);
    return sqlite3_last_insert_rowid(m_db);
  }
  int64_t Artist(const std::string& name) { return IdOf(m_findArtist, m_addArtist, name); }
  int64_t Album(const std::string& name) { return IdOf(m_findAlbum, m_addAlbum, name); }
  void AlbumArtist(int64_t artist, int64_t album) { Link(m_addAlbumLink, artist, album); }
  int64_t Song(int64_t album, int64_t path, const std::string& title, int track,
               const std::string& name)
  {
    sqlite3_bind_int64(m_addSong, 1, album);
    sqlite3_bind_int64(m_addSong, 2, path);
    sqlite3_bind_text(m_addSong, 3, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(m_addSong, 4, track);
    sqlite3_bind_text(m_addSong, 5, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(m_addSong);
    sqlite3_reset(m_addSong);
    return sqlite3_last_insert_rowid(m_db);
  }
  void SongArtist(int64_t artist, int64_t song) { Link(m_addLink, artist, song); }

private:
  void Prepare(const char* sql, sqlite3_stmt*& statement)
  {
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
      std::abort();
  }
  int64_t IdOf(sqlite3_stmt* find, sqlite3_stmt* insert, const std::string& text)
  {
    sqlite3_bind_text(find, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    int64_t id = -1;
    if (sqlite3_step(find) == SQLITE_ROW)
      id = sqlite3_column_int64(find, 0);
    sqlite3_reset(find);
    if (id >= 0)
      return id;
    sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    return sqlite3_last_insert_rowid(m_db);
  }
  static void Link(sqlite3_stmt* statement, int64_t first, int64_t second)
  {
    sqlite3_bind_int64(statement, 1, first);
    sqlite3_bind_int64(statement, 2, second);
    sqlite3_step(statement);
    sqlite3_reset(statement);
  }

  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_findArtist = nullptr;
  sqlite3_stmt* m_addArtist = nullptr;
  sqlite3_stmt* m_findAlbum = nullptr;
  sqlite3_stmt* m_addAlbum = nullptr;
  sqlite3_stmt* m_addPath = nullptr;
  sqlite3_stmt* m_addSong = nullptr;
  sqlite3_stmt* m_addLink = nullptr;
  sqlite3_stmt* m_addAlbumLink = nullptr;
};

// The same rows in a fresh database of the run's MariaDB server through
// the plain C client, the same statements as text.
class PlainMariaDb
{
public:
  PlainMariaDb()
  {
    bench::MariaDbServer()->Query("DROP DATABASE IF EXISTS plain_music");
    bench::MariaDbServer()->Query("CREATE DATABASE plain_music CHARACTER SET utf8");
    m_db = std::make_unique<bench::CMariaDbConnection>("plain_music");
    for (const char* table :
         {"CREATE TABLE path (idPath integer primary key auto_increment, strPath text, strHash "
          "text)",
          "CREATE TABLE album (idAlbum integer primary key auto_increment, strAlbum text)",
          "CREATE TABLE artist (idArtist integer primary key auto_increment, strArtist text)",
          "CREATE TABLE song (idSong integer primary key auto_increment, idAlbum integer, idPath "
          "integer, strTitle text, iTrack integer, strFileName text)",
          "CREATE TABLE song_artist (idArtist integer, idSong integer)",
          "CREATE TABLE album_artist (idArtist integer, idAlbum integer)",
          "CREATE INDEX ixArtist ON artist(strArtist(255))",
          "CREATE INDEX ixAlbum ON album(strAlbum(255))"})
      m_db->Exec(table);
  }

  void Begin() { m_db->Exec("START TRANSACTION"); }
  void Commit() { m_db->Exec("COMMIT"); }
  int64_t Path(const std::string& dir)
  {
    return Insert("INSERT INTO path (strPath) VALUES (" + m_db->Quoted(dir) + ")");
  }
  int64_t Artist(const std::string& name) { return IdOf("artist", "idArtist", "strArtist", name); }
  int64_t Album(const std::string& name) { return IdOf("album", "idAlbum", "strAlbum", name); }
  void AlbumArtist(int64_t artist, int64_t album)
  {
    m_db->Exec("INSERT INTO album_artist VALUES (" + std::to_string(artist) + "," +
               std::to_string(album) + ")");
  }
  int64_t Song(int64_t album, int64_t path, const std::string& title, int track,
               const std::string& name)
  {
    return Insert("INSERT INTO song (idAlbum, idPath, strTitle, iTrack, strFileName) VALUES (" +
                  std::to_string(album) + "," + std::to_string(path) + "," + m_db->Quoted(title) +
                  "," + std::to_string(track) + "," + m_db->Quoted(name) + ")");
  }
  void SongArtist(int64_t artist, int64_t song)
  {
    m_db->Exec("INSERT INTO song_artist VALUES (" + std::to_string(artist) + "," +
               std::to_string(song) + ")");
  }

private:
  int64_t Insert(const std::string& sql)
  {
    m_db->Exec(sql);
    return static_cast<int64_t>(mysql_insert_id(m_db->Handle()));
  }
  int64_t IdOf(const char* table, const char* id, const char* column, const std::string& text)
  {
    const std::vector<int> found = bench::RowIdsAsText(
        m_db->Handle(), std::string("SELECT ") + id + " FROM " + table + " WHERE " + column + "=" +
                            m_db->Quoted(text));
    if (!found.empty())
      return found.front();
    return Insert(std::string("INSERT INTO ") + table + " (" + column + ") VALUES (" +
                  m_db->Quoted(text) + ")");
  }

  std::unique_ptr<bench::CMariaDbConnection> m_db;
};

// The plain first scan into a store: readdir over the tree, TagLib's
// FileRef for each file's tags, one transaction per folder.
template<typename Store>
void PlainWalk(const Tree& tree, Store& store)
{
  DIR* top = opendir(tree.media.c_str());
  while (const dirent* folder = readdir(top))
  {
    if (folder->d_name[0] == '.')
      continue;
    const std::string dir = tree.media + folder->d_name + "/";
    store.Begin();
    const int64_t path = store.Path(dir);
    DIR* listing = opendir(dir.c_str());
    int64_t linkedAlbum = -1;
    while (const dirent* entry = readdir(listing))
    {
      if (entry->d_name[0] == '.')
        continue;
      const std::string name = entry->d_name;
      TagLib::FileRef ref((dir + name).c_str());
      if (ref.isNull() || ref.tag() == nullptr)
        continue;
      const TagLib::Tag* tag = ref.tag();
      const int64_t artist = store.Artist(tag->artist().to8Bit(true));
      const int64_t album = store.Album(tag->album().to8Bit(true));
      if (album != linkedAlbum)
      {
        store.AlbumArtist(artist, album);
        linkedAlbum = album;
      }
      const int64_t song = store.Song(album, path, tag->title().to8Bit(true),
                                      static_cast<int>(tag->track()), name);
      store.SongArtist(artist, song);
    }
    closedir(listing);
    store.Commit();
  }
  closedir(top);
}

void PlainFirstRun(const Tree& tree)
{
  PlainSqlite store(tree.folder.Path("plain.db"));
  PlainWalk(tree, store);
}

Cost PlainFirst(const Tree& tree)
{
  std::filesystem::remove(tree.folder.Path("plain.db"));
  return MeasureIdle([&] { PlainFirstRun(tree); });
}

void PlainSecondRun(const Tree& tree)
{
  size_t digits = 0;
  DIR* top = opendir(tree.media.c_str());
  while (const dirent* folder = readdir(top))
  {
    if (folder->d_name[0] == '.')
      continue;
    const std::string dir = tree.media + folder->d_name + "/";
    digits += bench::PlainFolderHash(dir);
  }
  closedir(top);
  benchmark::DoNotOptimize(digits);
}

Cost PlainSecond(const Tree& tree)
{
  return MeasureIdle([&] { PlainSecondRun(tree); });
}

void Report(benchmark::State& state, const Cost& scan, const Cost& plain, double& ratio,
            double& cpuRatio)
{
  const double runs = static_cast<double>(state.iterations());
  state.counters["scan_ms"] = scan.wall / runs;
  state.counters["plain_ms"] = plain.wall / runs;
  state.counters["scan_cpu_ms"] = scan.cpu / runs;
  state.counters["plain_cpu_ms"] = plain.cpu / runs;
  ratio = scan.wall / plain.wall;
  cpuRatio = scan.cpu / plain.cpu;
  state.counters["scan_over_plain"] = ratio;
  state.counters["cpu_scan_over_plain"] = cpuRatio;
}

void CheckStored()
{
  CMusicDatabase db;
  if (!db.Open() || db.GetSongsCount(CDatabase::Filter()) != Folders * FilesPerFolder)
  {
    std::fprintf(stderr, "the scan did not store every song\n");
    std::abort();
  }
  db.Close();
}

long g_heard = 0;
double g_quietRatio = 0;
double g_quietCpuRatio = 0;

void FirstScans(benchmark::State& state, double& ratio, double& cpuRatio)
{
  Tree& tree = TheTree();
  Cost scan;
  Cost plain;
  for (auto _ : state)
  {
    plain += PlainFirst(tree);
    state.PauseTiming();
    FreshLibrary();
    state.ResumeTiming();
    scan += Scan(tree);
  }
  CheckStored();
  Report(state, scan, plain, ratio, cpuRatio);
}

// Without a client first: what the announcements add shows beside it.
void BM_FirstScanNoClient(benchmark::State& state)
{
  FirstScans(state, g_quietRatio, g_quietCpuRatio);
}
BENCHMARK(BM_FirstScanNoClient)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstScan(benchmark::State& state)
{
  TheListener();
  FirstScans(state, g_firstRatio, g_firstCpuRatio);
}
BENCHMARK(BM_FirstScan)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnchangedScan(benchmark::State& state)
{
  Tree& tree = TheTree();
  FreshLibrary();
  Scan(tree);
  CheckStored();
  Cost scan;
  Cost plain;
  for (auto _ : state)
  {
    plain += PlainSecond(tree);
    scan += Scan(tree);
  }
  Report(state, scan, plain, g_secondRatio, g_secondCpuRatio);
}
BENCHMARK(BM_UnchangedScan)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first scan with the library on the run's MariaDB server, against the
// plain side's same rows through the MariaDB C client.
bench::SideTimes g_firstOnMariaDb;

void FreshMariaDbLibrary()
{
  CDatabaseManager::GetInstance().Deinitialize();
  bench::MariaDbServer()->Query("DROP DATABASE IF EXISTS ZeZovod56");
  CDatabaseManager::GetInstance().Initialize(false);
}

void BM_FirstScanMariaDb(benchmark::State& state)
{
  if (bench::MariaDbServer() == nullptr)
  {
    state.SkipWithError(bench::NoMariaDbReason());
    return;
  }
  Tree& tree = TheTree();
  CDbConnectionSettings& music = CAdvancedSettings::GetInstance().databaseMusic;
  const CDbConnectionSettings local = music;
  music = bench::MariaDbSettings();
  Cost scan;
  Cost plain;
  for (auto _ : state)
  {
    state.PauseTiming();
    std::unique_ptr<PlainMariaDb> store = std::make_unique<PlainMariaDb>();
    state.ResumeTiming();
    plain += MeasureIdle([&] { PlainWalk(tree, *store); });
    state.PauseTiming();
    store.reset();
    FreshMariaDbLibrary();
    state.ResumeTiming();
    scan += Scan(tree);
  }
  CheckStored();
  double ratio = 0;
  double cpuRatio = 0;
  Report(state, scan, plain, ratio, cpuRatio);
  g_firstOnMariaDb.oursMs = scan.wall / static_cast<double>(state.iterations());
  g_firstOnMariaDb.plainMs = plain.wall / static_cast<double>(state.iterations());
  music = local;
  FreshLibrary();
}
BENCHMARK(BM_FirstScanMariaDb)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    g_heard = TheListener().Heard();
    std::printf("music scan over plain, one TCP client connected (goals: first <= 1.3, "
                "unchanged <= 1.3): first %.2f, unchanged %.2f; in CPU time: first %.2f, "
                "unchanged %.2f; the client heard %ld library updates; without a client, "
                "first %.2f, in CPU time %.2f\n",
                g_firstRatio, g_secondRatio, g_firstCpuRatio, g_secondCpuRatio, g_heard,
                g_quietRatio, g_quietCpuRatio);
    bench::PrintMariaDbRow("first music scan of 2,000 files", g_firstOnMariaDb, 0);
  });
}
