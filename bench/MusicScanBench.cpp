// The music scanner's first scan of 2,000 tagged files in 200 folders, and
// its second scan of the unchanged tree, through MUSIC_INFO::CMusicInfoScanner
// against a plain program in the same run: readdir and fstatat over the
// tree, TagLib's FileRef for each file's tags (an MP3's ID3v2 tag) and
// length, and the plain SQLite C API writing the same rows (folders with
// their hashes, albums, artists, genres, songs and their links) into a copy
// of an empty library, so into the same tables and indexes, in one
// transaction per folder; and the same first scan with both libraries on a
// private MariaDB server, the plain side through the MariaDB C client into
// tables made like the library's. Each first scan checks that both sides
// stored the same rows. For the second scan the plain side reads the
// stored folder hashes in one query and walks the tree as the first plain
// scan did (each folder, the top one included, listed, stated, sorted and
// hashed), finding every hash unchanged; its rounds are interleaved, each
// side first in turn, each side of the last one after 20 s of nothing. The
// ratios are scanner time over plain time, in wall time and in CPU time. The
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

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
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

bool g_listening = false;

Listener& TheListener()
{
  static Listener listener(TheTree());
  g_listening = true;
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

// A scan into a fresh library, counted while the client listens.
int g_heardScans = 0;

Cost FirstScan(const Tree& tree)
{
  if (g_listening)
    ++g_heardScans;
  return Scan(tree);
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

// What a song's rows take from its file and its folder's listing.
struct PlainSong
{
  std::string title;
  std::string artist;
  std::string album;
  std::string genre;
  std::string comment;
  std::string fileName;
  std::string added;
  int track = 0;
  int year = 0;
  int duration = 0;
};

// The plain side's rows in a copy of an empty library, so that it writes
// the library's own tables, indexes and pages, through the SQLite C API
// with each statement compiled once.
class PlainSqlite
{
public:
  explicit PlainSqlite(const std::string& file)
  {
    if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK)
      std::abort();
    // As the library's connection is set.
    Exec(m_db, "PRAGMA cache_size=4096; PRAGMA synchronous=NORMAL");
    Prepare("INSERT INTO path (strPath, strHash) VALUES (?,?)", m_addPath);
    Prepare("SELECT idArtist FROM artist WHERE strArtist=?", m_findArtist);
    Prepare("INSERT INTO artist (strArtist) VALUES (?)", m_addArtist);
    Prepare("SELECT idGenre FROM genre WHERE strGenre=?", m_findGenre);
    Prepare("INSERT INTO genre (strGenre) VALUES (?)", m_addGenre);
    Prepare("SELECT idAlbum FROM album WHERE strAlbum=? AND strArtists=?", m_findAlbum);
    Prepare("INSERT INTO album (strAlbum, strArtists, strGenres, iYear, bCompilation, "
            "strReleaseType) VALUES (?,?,?,?,0,'album')",
            m_addAlbum);
    Prepare("INSERT INTO album_artist (idArtist, idAlbum, strArtist, strJoinPhrase, boolFeatured, "
            "iOrder) VALUES (?,?,?,'',0,0)",
            m_addAlbumArtist);
    Prepare("INSERT INTO album_genre (idGenre, idAlbum, iOrder) VALUES (?,?,0)", m_addAlbumGenre);
    Prepare("INSERT INTO song (idAlbum, idPath, strArtists, strGenres, strTitle, iTrack, "
            "iDuration, iYear, strFileName, iTimesPlayed, iStartOffset, iEndOffset, rating, "
            "comment, mood, dateAdded) VALUES (?,?,?,?,?,?,?,?,?,0,0,0,'0',?,'',?)",
            m_addSong);
    Prepare("INSERT INTO song_artist (idArtist, idSong, strArtist, strJoinPhrase, boolFeatured, "
            "iOrder) VALUES (?,?,?,'',0,0)",
            m_addSongArtist);
    Prepare("INSERT INTO song_genre (idGenre, idSong, iOrder) VALUES (?,?,0)", m_addSongGenre);
  }
  ~PlainSqlite()
  {
    for (sqlite3_stmt* statement :
         {m_addPath, m_findArtist, m_addArtist, m_findGenre, m_addGenre, m_findAlbum, m_addAlbum,
          m_addAlbumArtist, m_addAlbumGenre, m_addSong, m_addSongArtist, m_addSongGenre})
      sqlite3_finalize(statement);
    sqlite3_close(m_db);
  }
  PlainSqlite(const PlainSqlite&) = delete;
  PlainSqlite& operator=(const PlainSqlite&) = delete;

  void Begin() { Exec(m_db, "BEGIN"); }
  void Commit() { Exec(m_db, "COMMIT"); }
  int64_t Path(const std::string& dir, const std::string& hash)
  {
    return Insert(m_addPath, {dir, hash});
  }
  int64_t Artist(const std::string& name) { return IdOf(m_findArtist, m_addArtist, {name}); }
  int64_t Genre(const std::string& name) { return IdOf(m_findGenre, m_addGenre, {name}); }
  int64_t FindAlbum(const std::string& title, const std::string& artist)
  {
    return Find(m_findAlbum, {title, artist});
  }
  int64_t Album(const PlainSong& song)
  {
    return Insert(m_addAlbum, {song.album, song.artist, song.genre, song.year});
  }
  void AlbumArtist(int64_t artist, int64_t album, const std::string& name)
  {
    Insert(m_addAlbumArtist, {artist, album, name});
  }
  void AlbumGenre(int64_t genre, int64_t album) { Insert(m_addAlbumGenre, {genre, album}); }
  int64_t Song(int64_t album, int64_t path, const PlainSong& song)
  {
    return Insert(m_addSong, {album, path, song.artist, song.genre, song.title, song.track,
                              song.duration, song.year, song.fileName, song.comment, song.added});
  }
  void SongArtist(int64_t artist, int64_t song, const std::string& name)
  {
    Insert(m_addSongArtist, {artist, song, name});
  }
  void SongGenre(int64_t genre, int64_t song) { Insert(m_addSongGenre, {genre, song}); }

private:
  // A text or a number for a statement's next '?'.
  struct Value
  {
    Value(const std::string& text) : text(&text) {}
    Value(int64_t number) : number(number) {}
    Value(int number) : number(number) {}
    const std::string* text = nullptr;
    int64_t number = 0;
  };

  void Prepare(const char* sql, sqlite3_stmt*& statement)
  {
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
      std::abort();
  }
  static void Bind(sqlite3_stmt* statement, std::initializer_list<Value> values)
  {
    int index = 0;
    for (const Value& value : values)
    {
      ++index;
      if (value.text != nullptr)
        sqlite3_bind_text(statement, index, value.text->c_str(),
                          static_cast<int>(value.text->size()), SQLITE_STATIC);
      else
        sqlite3_bind_int64(statement, index, value.number);
    }
  }
  int64_t Insert(sqlite3_stmt* statement, std::initializer_list<Value> values)
  {
    Bind(statement, values);
    if (sqlite3_step(statement) != SQLITE_DONE)
      std::abort();
    sqlite3_reset(statement);
    return sqlite3_last_insert_rowid(m_db);
  }
  static int64_t Find(sqlite3_stmt* statement, std::initializer_list<Value> values)
  {
    Bind(statement, values);
    int64_t id = -1;
    if (sqlite3_step(statement) == SQLITE_ROW)
      id = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    return id;
  }
  int64_t IdOf(sqlite3_stmt* find, sqlite3_stmt* insert, std::initializer_list<Value> values)
  {
    const int64_t id = Find(find, values);
    return id >= 0 ? id : Insert(insert, values);
  }

  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_addPath = nullptr;
  sqlite3_stmt* m_findArtist = nullptr;
  sqlite3_stmt* m_addArtist = nullptr;
  sqlite3_stmt* m_findGenre = nullptr;
  sqlite3_stmt* m_addGenre = nullptr;
  sqlite3_stmt* m_findAlbum = nullptr;
  sqlite3_stmt* m_addAlbum = nullptr;
  sqlite3_stmt* m_addAlbumArtist = nullptr;
  sqlite3_stmt* m_addAlbumGenre = nullptr;
  sqlite3_stmt* m_addSong = nullptr;
  sqlite3_stmt* m_addSongArtist = nullptr;
  sqlite3_stmt* m_addSongGenre = nullptr;
};

// The tables a first scan of the tree writes.
const char* const PlainMariaDbTables[] = {"path",  "artist",       "genre",
                                          "album", "album_artist", "album_genre",
                                          "song",  "song_artist",  "song_genre"};

// The same rows in a fresh database of the run's MariaDB server, its tables
// made like the library's, through the plain C client with the statements
// as text.
class PlainMariaDb
{
public:
  PlainMariaDb()
  {
    bench::MariaDbServer()->Query("DROP DATABASE IF EXISTS plain_music");
    bench::MariaDbServer()->Query("CREATE DATABASE plain_music CHARACTER SET utf8");
    m_db = std::make_unique<bench::CMariaDbConnection>("plain_music");
    for (const char* table : PlainMariaDbTables)
      m_db->Exec(std::string("CREATE TABLE ") + table + " LIKE ZeZovod56." + table);
  }

  void Begin() { m_db->Exec("START TRANSACTION"); }
  void Commit() { m_db->Exec("COMMIT"); }
  int64_t Path(const std::string& dir, const std::string& hash)
  {
    return Insert("INSERT INTO path (strPath, strHash) VALUES (" + m_db->Quoted(dir) + "," +
                  m_db->Quoted(hash) + ")");
  }
  int64_t Artist(const std::string& name) { return IdOf("artist", "idArtist", "strArtist", name); }
  int64_t Genre(const std::string& name) { return IdOf("genre", "idGenre", "strGenre", name); }
  int64_t FindAlbum(const std::string& title, const std::string& artist)
  {
    const std::vector<int> found = bench::RowIdsAsText(
        m_db->Handle(), "SELECT idAlbum FROM album WHERE strAlbum=" + m_db->Quoted(title) +
                            " AND strArtists=" + m_db->Quoted(artist));
    return found.empty() ? -1 : found.front();
  }
  int64_t Album(const PlainSong& song)
  {
    return Insert("INSERT INTO album (strAlbum, strArtists, strGenres, iYear, bCompilation, "
                  "strReleaseType) VALUES (" +
                  m_db->Quoted(song.album) + "," + m_db->Quoted(song.artist) + "," +
                  m_db->Quoted(song.genre) + "," + std::to_string(song.year) + ",0,'album')");
  }
  void AlbumArtist(int64_t artist, int64_t album, const std::string& name)
  {
    Credit("album_artist", "idAlbum", artist, album, name);
  }
  void AlbumGenre(int64_t genre, int64_t album)
  {
    GenreLink("album_genre", "idAlbum", genre, album);
  }
  int64_t Song(int64_t album, int64_t path, const PlainSong& song)
  {
    return Insert("INSERT INTO song (idAlbum, idPath, strArtists, strGenres, strTitle, iTrack, "
                  "iDuration, iYear, strFileName, iTimesPlayed, iStartOffset, iEndOffset, rating, "
                  "comment, mood, dateAdded) VALUES (" +
                  std::to_string(album) + "," + std::to_string(path) + "," +
                  m_db->Quoted(song.artist) + "," + m_db->Quoted(song.genre) + "," +
                  m_db->Quoted(song.title) + "," + std::to_string(song.track) + "," +
                  std::to_string(song.duration) + "," + std::to_string(song.year) + "," +
                  m_db->Quoted(song.fileName) + ",0,0,0,'0'," + m_db->Quoted(song.comment) +
                  ",''," + m_db->Quoted(song.added) + ")");
  }
  void SongArtist(int64_t artist, int64_t song, const std::string& name)
  {
    Credit("song_artist", "idSong", artist, song, name);
  }
  void SongGenre(int64_t genre, int64_t song) { GenreLink("song_genre", "idSong", genre, song); }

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
  void Credit(const char* table, const char* idColumn, int64_t artist, int64_t id,
              const std::string& name)
  {
    m_db->Exec(std::string("INSERT INTO ") + table + " (idArtist, " + idColumn +
               ", strArtist, strJoinPhrase, boolFeatured, iOrder) VALUES (" +
               std::to_string(artist) + "," + std::to_string(id) + "," + m_db->Quoted(name) +
               ",'',0,0)");
  }
  void GenreLink(const char* table, const char* idColumn, int64_t genre, int64_t id)
  {
    m_db->Exec(std::string("INSERT INTO ") + table + " (idGenre, " + idColumn +
               ", iOrder) VALUES (" + std::to_string(genre) + "," + std::to_string(id) + ",0)");
  }

  std::unique_ptr<bench::CMariaDbConnection> m_db;
};

// One entry of a folder with what its stat gave.
struct PlainEntry
{
  std::string name;
  bool folder = false;
  int64_t size = 0;
  time_t modified = 0;
};

// A folder's entries in the order the scanner takes them: folders first,
// then names with their digits compared as numbers.
std::vector<PlainEntry> PlainListing(const std::string& dir)
{
  std::vector<PlainEntry> entries;
  bench::EachEntry(dir, [&entries](const char* name, const struct stat& st) {
    const bool folder = S_ISDIR(st.st_mode);
    entries.push_back({name, folder, folder ? 0 : st.st_size, st.st_mtime});
  });
  std::sort(entries.begin(), entries.end(), [](const PlainEntry& a, const PlainEntry& b) {
    if (a.folder != b.folder)
      return a.folder;
    return strverscmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  return entries;
}

// The folder's hash as the scanner stores it: MD5 over each entry's path,
// size and file time, in upper-case hex.
std::string PlainListingHash(const std::string& dir, const std::vector<PlainEntry>& entries)
{
  if (entries.empty())
    return std::string();
  CMD5 md5;
  for (const PlainEntry& entry : entries)
  {
    const std::string path = dir + entry.name + (entry.folder ? "/" : "");
    md5.Append(path.data(), path.size());
    bench::AppendInt64(md5, entry.size);
    bench::AppendInt64(md5, bench::FileTime(entry.modified));
  }
  std::string hash = md5.GetDigest();
  for (char& digit : hash)
    digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
  return hash;
}

// The file's time as the library's date added: local, to the second.
std::string PlainDate(time_t time)
{
  tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string Text(const TagLib::String& text)
{
  return text.to8Bit(true);
}

// The plain first scan into a store: the tree's folders listed with
// readdir and fstatat, TagLib's FileRef for each file's tags and length,
// one transaction per folder (the top folder's own for its row), each name
// looked up once for the songs of a folder that share it.
template<typename Store>
void PlainWalk(const Tree& tree, Store& store)
{
  const std::vector<PlainEntry> folders = PlainListing(tree.media);
  store.Begin();
  store.Path(tree.media, PlainListingHash(tree.media, folders));
  store.Commit();
  for (const PlainEntry& folder : folders)
  {
    if (!folder.folder)
      continue;
    const std::string dir = tree.media + folder.name + "/";
    const std::vector<PlainEntry> files = PlainListing(dir);
    store.Begin();
    const int64_t path = store.Path(dir, PlainListingHash(dir, files));
    std::string artistName;
    std::string genreName;
    std::string albumKey;
    int64_t artist = -1;
    int64_t genre = -1;
    int64_t album = -1;
    for (const PlainEntry& file : files)
    {
      if (file.folder)
        continue;
      TagLib::FileRef ref((dir + file.name).c_str());
      if (ref.isNull() || ref.tag() == nullptr)
        continue;
      // An MP3's ID3v2 tag itself: the file's union of tags asks its first
      // tag twice for each field.
      const TagLib::Tag* tag = ref.tag();
      if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(ref.file());
          mp3 != nullptr && mp3->hasID3v2Tag())
        tag = mp3->ID3v2Tag();
      PlainSong song;
      song.title = Text(tag->title());
      song.artist = Text(tag->artist());
      song.album = Text(tag->album());
      song.genre = Text(tag->genre());
      song.comment = Text(tag->comment());
      song.track = static_cast<int>(tag->track());
      song.year = static_cast<int>(tag->year());
      if (const TagLib::AudioProperties* properties = ref.audioProperties())
        song.duration = properties->lengthInSeconds();
      song.fileName = file.name;
      song.added = PlainDate(file.modified);
      if (artist < 0 || song.artist != artistName)
      {
        artistName = song.artist;
        artist = store.Artist(artistName);
      }
      if (genre < 0 || song.genre != genreName)
      {
        genreName = song.genre;
        genre = store.Genre(genreName);
      }
      const std::string key = song.album + '\0' + song.artist;
      if (album < 0 || key != albumKey)
      {
        albumKey = key;
        album = store.FindAlbum(song.album, song.artist);
        if (album < 0)
        {
          album = store.Album(song);
          store.AlbumArtist(artist, album, song.artist);
          store.AlbumGenre(genre, album);
        }
      }
      const int64_t id = store.Song(album, path, song);
      store.SongArtist(artist, id, song.artist);
      store.SongGenre(genre, id);
    }
    store.Commit();
  }
}

void PlainFirstRun(const Tree& tree)
{
  PlainSqlite store(tree.folder.Path("plain.db"));
  PlainWalk(tree, store);
}

// An empty library, made once as the program makes it, that each plain
// run starts from.
const std::string& EmptyLibrary()
{
  static const std::string empty = [] {
    const std::string file = TheTree().folder.Path("empty.db");
    FreshLibrary();
    std::filesystem::copy_file(TheTree().folder.Path("ZeZovod56.db"), file);
    return file;
  }();
  return empty;
}

Cost PlainFirst(const Tree& tree)
{
  const std::string plain = tree.folder.Path("plain.db");
  std::filesystem::remove(plain);
  std::filesystem::copy_file(EmptyLibrary(), plain);
  return MeasureIdle([&] { PlainFirstRun(tree); });
}

// The plain rescan: the stored folder hashes in one query, then every
// folder of the tree, the top one included, listed, stated, sorted and
// hashed as the first run stored it, and found unchanged. A folder found
// changed is not the same work.
void PlainSecondRun(const Tree& tree)
{
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(tree.folder.Path("ZeZovod56.db").c_str(), &db, SQLITE_OPEN_READONLY,
                      nullptr) != SQLITE_OK)
    std::abort();
  sqlite3_stmt* rows = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT strPath, strHash FROM path", -1, &rows, nullptr) != SQLITE_OK)
    std::abort();
  std::map<std::string, std::string> stored;
  while (sqlite3_step(rows) == SQLITE_ROW)
  {
    const auto text = [rows](int column) {
      const unsigned char* value = sqlite3_column_text(rows, column);
      return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    stored.emplace(text(0), text(1));
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);

  const auto unchanged = [&stored](const std::string& dir, const std::vector<PlainEntry>& entries) {
    const auto found = stored.find(dir);
    if (found == stored.end() || found->second != PlainListingHash(dir, entries))
    {
      std::fprintf(stderr, "the plain rescan found '%s' changed\n", dir.c_str());
      std::abort();
    }
  };
  const std::vector<PlainEntry> folders = PlainListing(tree.media);
  unchanged(tree.media, folders);
  for (const PlainEntry& folder : folders)
  {
    if (!folder.folder)
      continue;
    const std::string dir = tree.media + folder.name + "/";
    unchanged(dir, PlainListing(dir));
  }
}

Cost PlainSecond(const Tree& tree)
{
  return MeasureIdle([&] { PlainSecondRun(tree); });
}

// Ratios of single rounds, for their spread.
struct Rounds
{
  std::vector<double> cpu;
  double afterIdle = 0;

  void Print(const char* what) const
  {
    if (cpu.empty())
      return;
    std::vector<double> sorted = cpu;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%s, CPU over plain by round: min %.2f, median %.2f, max %.2f (%zu rounds); "
                "the round with each side after 20 s idle %.2f\n",
                what, sorted.front(), sorted[sorted.size() / 2], sorted.back(), sorted.size(),
                afterIdle);
  }
};

Rounds g_unchangedRounds;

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

long RowCount(sqlite3* db, const std::string& sql)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK ||
      sqlite3_step(statement) != SQLITE_ROW)
    std::abort();
  const long count = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return count;
}

// Both sides stored the same rows in every table of the library, ids
// included: the comparison is of the same work.
void CheckSameRows(const Tree& tree)
{
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(tree.folder.Path("plain.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK)
    std::abort();
  Exec(db, "ATTACH DATABASE '" + tree.folder.Path("ZeZovod56.db") + "' AS library");
  std::vector<std::string> tables;
  sqlite3_stmt* listing = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM library.sqlite_master WHERE type='table'", -1,
                         &listing, nullptr) != SQLITE_OK)
    std::abort();
  while (sqlite3_step(listing) == SQLITE_ROW)
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(listing, 0)));
  sqlite3_finalize(listing);
  for (const std::string& table : tables)
  {
    const std::string ours = "library." + table;
    const std::string plain = "main." + table;
    const long count = RowCount(db, "SELECT COUNT(*) FROM " + ours);
    if (count != RowCount(db, "SELECT COUNT(*) FROM " + plain) ||
        RowCount(db, "SELECT COUNT(*) FROM (SELECT * FROM " + ours + " EXCEPT SELECT * FROM " +
                         plain + ")") != 0 ||
        RowCount(db, "SELECT COUNT(*) FROM (SELECT * FROM " + plain + " EXCEPT SELECT * FROM " +
                         ours + ")") != 0)
    {
      std::fprintf(stderr, "the plain side's %s rows are not the scan's\n", table.c_str());
      std::abort();
    }
  }
  sqlite3_close(db);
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
    scan += FirstScan(tree);
  }
  CheckStored();
  CheckSameRows(tree);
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
  FirstScan(tree);
  CheckStored();
  Cost scan;
  Cost plain;
  // Interleaved, each side first in turn; in the last round each side
  // follows 20 s of nothing, as a user's rescan follows a while at Home.
  bool scanFirst = false;
  benchmark::IterationCount done = 0;
  for (auto _ : state)
  {
    const bool last = ++done == state.max_iterations;
    const auto pause = [&] {
      if (!last)
        return;
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::seconds(20));
      state.ResumeTiming();
    };
    Cost ours;
    Cost bare;
    if (scanFirst)
    {
      pause();
      ours = Scan(tree);
    }
    pause();
    bare = PlainSecond(tree);
    if (!scanFirst)
    {
      pause();
      ours = Scan(tree);
    }
    scanFirst = !scanFirst;
    scan += ours;
    plain += bare;
    g_unchangedRounds.cpu.push_back(ours.cpu / bare.cpu);
    if (last)
      g_unchangedRounds.afterIdle = g_unchangedRounds.cpu.back();
  }
  Report(state, scan, plain, g_secondRatio, g_secondCpuRatio);
}
BENCHMARK(BM_UnchangedScan)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first scan with the library on the run's MariaDB server, against the
// plain side's same rows through the MariaDB C client.
bench::SideTimes g_firstOnMariaDb;

void FreshMariaDbLibrary()
{
  CDatabaseManager::GetInstance().Deinitialize();
  bench::MariaDbServer()->Query("DROP DATABASE IF EXISTS ZeZovod56");
  CDatabaseManager::GetInstance().Initialize(false);
}

void CheckSameMariaDbRows()
{
  const bench::CMariaDbConnection db("plain_music");
  for (const char* table : PlainMariaDbTables)
  {
    const std::string ours = std::string("ZeZovod56.") + table;
    const std::string plain = std::string("plain_music.") + table;
    const auto count = [&db](const std::string& sql) {
      return bench::RowIdsAsText(db.Handle(), "SELECT COUNT(*) FROM " + sql).front();
    };
    if (count(ours) != count(plain) ||
        count("(SELECT * FROM " + ours + " EXCEPT SELECT * FROM " + plain + ") AS d") != 0 ||
        count("(SELECT * FROM " + plain + " EXCEPT SELECT * FROM " + ours + ") AS d") != 0)
    {
      std::fprintf(stderr, "the plain side's %s rows on MariaDB are not the scan's\n", table);
      std::abort();
    }
  }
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
  // The plain side's tables are made like the library's.
  FreshMariaDbLibrary();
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
    scan += FirstScan(tree);
  }
  CheckStored();
  CheckSameMariaDbRows();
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
                "unchanged %.2f; the client heard %ld library updates in %d first scans of "
                "%d albums; without a client, first %.2f, in CPU time %.2f\n",
                g_firstRatio, g_secondRatio, g_firstCpuRatio, g_secondCpuRatio, g_heard,
                g_heardScans, Folders, g_quietRatio, g_quietCpuRatio);
    g_unchangedRounds.Print("unchanged rescan");
    bench::PrintMariaDbRow("first music scan of 2,000 files", g_firstOnMariaDb, 0);
  });
}
