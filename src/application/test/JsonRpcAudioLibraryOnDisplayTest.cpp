// The music library of the built program from a JSON-RPC client: a source of
// songs made by ffmpeg with their tags, scanned, queried, edited and cleaned
// over the TCP port by a python3 client that also hears the announcements;
// ffprobe and the sqlite3 tool are the oracles, and every reply is held to
// its method's "returns" by jsonschema.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/WebPasswordClient.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "testsupport/ServerProcess.h"

#include <algorithm>
#include <csignal>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

using apptest::Compact;
using apptest::Json;

// Sends each request once the one before is answered and, when the step
// names a notification, waits until it has come; prints the replies and
// every notification heard.
const char* const AwaitClient = R"(
import json, socket, sys, time
from JsonRpcTcpClient import post_with_password as post
steps = json.load(open(sys.argv[2], encoding="utf-8"))
sock = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
sock.settimeout(0.2)
decoder, data, replies, heard = json.JSONDecoder(), "", [], []
def pump():
    global data
    try:
        data += sock.recv(65536).decode("utf-8", "replace")
    except socket.timeout:
        pass
    found = []
    while True:
        data = data.lstrip()
        try:
            value, at = decoder.raw_decode(data)
        except ValueError:
            return found
        found.append((value, data[:at]))
        data = data[at:]
for number, step in enumerate(steps, 1):
    body = step["request"]
    body["jsonrpc"], body["id"] = "2.0", number
    web, reply = body.pop("web", None), None
    if web:
        reply = post(web, body)
    else:
        sock.sendall(json.dumps(body).encode())
    end = time.time() + 180
    wanted = step.get("await")
    while time.time() < end and (reply is None or (wanted and wanted not in
                                 [n["method"] for n in heard])):
        for value, text in pump():
            if isinstance(value, dict) and "id" not in value:
                heard.append(value)
            elif isinstance(value, dict) and value.get("id") == number:
                reply = text
    replies.append(reply or "")
end = time.time() + 0.5
while time.time() < end:
    heard += [v for v, _ in pump() if isinstance(v, dict) and "id" not in v]
print(json.dumps({"replies": replies, "notifications": heard}))
)";

// Asks for a clean with its dialogs while a web server (argv 2) holds every
// request for a song's file until the answer to the clean has come; prints
// the answer and the notifications in the order they arrived, up to the
// clean's end.
const char* const HeldCleanClient = R"(
import json, socket, sys, threading, time
from JsonRpcTcpClient import post_with_password
rpc, web, own = int(sys.argv[1]), int(sys.argv[2]), json.loads(sys.argv[3])
answered = threading.Event()
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", web))
listener.listen(16)
def hold(conn):
    answered.wait()
    try:
        conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    except OSError:
        pass
    conn.close()
def serve():
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=hold, args=(conn,), daemon=True).start()
threading.Thread(target=serve, daemon=True).start()
sock = socket.create_connection(("127.0.0.1", rpc), timeout=10)
sock.settimeout(0.5)
decoder, data, order, end = json.JSONDecoder(), "", [], time.time() + 300
def ask():
    # Over the program's web server with its password; heard on the port.
    value = json.loads(post_with_password(own, {"jsonrpc": "2.0", "id": 1,
                                                "method": "AudioLibrary.Clean",
                                                "params": {"showdialogs": True}}) or "{}")
    order.append("answer " + json.dumps(value.get("result")))
    answered.set()
threading.Thread(target=ask, daemon=True).start()
while time.time() < end and "AudioLibrary.OnCleanFinished" not in order:
    try:
        data += sock.recv(65536).decode("utf-8", "replace")
    except socket.timeout:
        continue
    while True:
        data = data.lstrip()
        try:
            value, at = decoder.raw_decode(data)
        except ValueError:
            break
        data = data[at:]
        if "method" in value:
            order.append(value["method"])
print(json.dumps(order))
)";

// The scripts' first line: the shared python3 client is theirs to import.
std::string ClientPath()
{
  // The scripts are written into the test's own folder, so Python would not find JsonRpcTcpClient
  // beside them. This line puts the source folder first on the import path and has to run before
  // the script's own imports. The raw strings begin with a line break, which does no harm after
  // it.
  return std::string("import sys; sys.path.insert(0, \"") + PEMTAR_SOURCE_DIR +
         "/src/application/test\")\n";
}

// One song as the test expects it. The same values first become ffmpeg's tags and are later what
// the library's answers are held to.
struct Track
{
  // The folder is relative to m_music and has no slash at its end, while file is the full path.
  std::string folder;
  std::string file;
  std::string title;
  std::string artist;
  std::string album;
  std::string albumArtist;
  std::string genre;
  int track;
  int tracks;
  int disc;
  bool compilation;
};

// The fixture prepares settings, source and songs before a test starts the program, then talks to
// it through Steps. Replies and notifications pile up over all the Steps calls of a test and are
// not cleared in between.
class JsonRpcAudioLibraryOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // Everything here is on disk before a test body creates its CRunning, so the program finds its
  // ports, its source and the songs when it starts.
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip or a fatal failure in the base only leaves the base's SetUp. Without this check the
    // fixture would go on with a display or folders that may not be there.
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"ffprobe", "sqlite3"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", m_port));
    // Cleans and exports come from a client that proved itself: over the
    // web server with its password.
    m_web = testsupport::FreeLoopbackPort();
    // This second port is the program's own web server. It is separate from m_port, on which the
    // notifications are heard even when the request went over the web.
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), apptest::WebServerWithPassword(m_web)));
    // A comma and a closing parenthesis, which a command's arguments must
    // keep.
    m_music = m_root.Path("Music, (mine)") + "/";
    // The path goes into the XML as it stands, so the folder name may hold a comma and parentheses
    // but no character that XML would need escaped.
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><music><source><name>Music</name><path pathversion=\"1\">" +
                               m_music + "</path></source></music></sources>");
    // Steps runs this script anew on each call, with only the list of steps changing.
    m_root.Write("await.py", ClientPath() + AwaitClient);
    ASSERT_NO_FATAL_FAILURE(MakeMusic());
  }

  // Three artists, five albums (a compilation, one of two discs), forty songs
  // in FLAC, MP3 and Ogg; two album folders with a cover.
  void MakeMusic()
  {
    // The tracks are counted for each disc, so the songs are 8 + 2 * 5 + 8 + 6 + 8 = 40.
    const struct
    {
      const char* folder;
      const char* album;
      const char* albumArtist;
      const char* genre;
      const char* extension;
      int discs;
      int tracks;
    } albums[] = {
        {"Alpha/First", "First Light", "Alpha", "Rock", "flac", 1, 8},
        {"Alpha/Double", "Double", "Alpha", "Jazz", "mp3", 2, 5},
        {"Beta/Third", "Third Way", "Beta", "Rock", "ogg", 1, 8},
        {"Beta/Fourth", "Fourth", "Beta", "Pop", "flac", 1, 6},
        {"Various/Mix", "The Mix", "Various Artists", "Jazz", "mp3", 1, 8},
    };
    // Gamma appears in this list alone and has no album of its own, so it can reach the library
    // only as the artist of songs on the compilation.
    const char* mixed[] = {"Alpha", "Beta", "Gamma"};
    for (const auto& album : albums)
      for (int disc = 1; disc <= album.discs; ++disc)
        for (int track = 1; track <= album.tracks; ++track)
        {
          Track t;
          t.folder = album.folder;
          t.album = album.album;
          t.albumArtist = album.albumArtist;
          t.genre = album.genre;
          // The std::string makes this a comparison of text; two const char pointers would be
          // compared by address.
          t.compilation = std::string(album.albumArtist) == "Various Artists";
          // On the compilation the artists take turns: track 1 is Beta, track 2 Gamma, track 3
          // Alpha, track 4 Beta again.
          t.artist = t.compilation ? mixed[track % 3] : album.albumArtist;
          t.track = track;
          t.tracks = album.tracks;
          t.disc = disc;
          // Disc and track in the title make it unique, as in "Double 2-4", so a test can find a
          // song's row by its title alone.
          t.title = std::string(album.album) + " " + std::to_string(disc) + "-" +
                    std::to_string(track);
          t.file = m_music + album.folder + "/" + std::to_string(disc) + "-" +
                   std::to_string(track) + "." + album.extension;
          m_tracks.push_back(t);
        }
    // The tests compare with the plain numbers 40, 38 and 4. A change to the table above stops
    // here first, before any file is made.
    ASSERT_EQ(40u, m_tracks.size());
    for (const Track& t : m_tracks)
    {
      fs::create_directories(m_music + t.folder);
      std::vector<std::string> make = {
          "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
      // The elements of a braced list in a range-for must all have one type, which is why the
      // plain texts are wrapped in std::string too.
      for (const std::string& tag :
           {"title=" + t.title, "artist=" + t.artist, "album=" + t.album,
            "album_artist=" + t.albumArtist, "genre=" + t.genre,
            "track=" + std::to_string(t.track) + "/" + std::to_string(t.tracks),
            "disc=" + std::to_string(t.disc), std::string("date=2001"),
            std::string("compilation=") + (t.compilation ? "1" : "0")})
        make.insert(make.end(), {"-metadata", tag});
      // Which codec ffmpeg takes for .ogg by itself depends on how it was built, so Vorbis is
      // named.
      if (TextUtils::EndsWith(t.file, ".ogg"))
        make.insert(make.end(), {"-c:a", "libvorbis"});
      make.insert(make.end(), {"-y", t.file});
      ASSERT_EQ(0, testsupport::RunTool(make, "", "", false, 60s)) << t.file;
    }
    for (const char* folder : {"Alpha/First", "Beta/Third"})
      ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "color=c=red:s=64x64", "-frames:v", "1", "-y",
                                         m_music + folder + "/cover.jpg"}));
  }

  // The steps' replies, in order; notifications heard are kept.
  std::vector<CVariant> Steps(const std::vector<std::pair<std::string, std::string>>& steps)
  {
    // The list is put together as text, so each request must already be valid JSON. A step of
    // {"method":"X","params":{}} and "Y" becomes
    // {"request":{"method":"X","params":{}},"await":"Y"}; an empty second string leaves "await"
    // out, and the client then waits for the reply alone.
    std::string list = "[";
    for (size_t i = 0; i < steps.size(); ++i)
      list += (i ? "," : "") + std::string(R"({"request":)") + steps[i].first +
              (steps[i].second.empty() ? "" : R"(,"await":")" + steps[i].second + "\"") + "}";
    m_root.Write("steps.json", list + "]");
    const std::string printed = m_root.Path("steps.out");
    // The client gives each step up to 180 seconds and the whole run has 600, so three steps may
    // run out their time before the run itself is cut off. A failure is only recorded here, and
    // the parsing below goes on with what was printed.
    EXPECT_EQ(0, testsupport::RunTool({"/usr/bin/python3", m_root.Path("await.py"),
                                       std::to_string(m_port), m_root.Path("steps.json")},
                                      "", printed, false, 600s));
    const std::string out = ReadFile(printed);
    const CVariant session = Json(out);
    std::vector<CVariant> parsed;
    // The client prints an entry for each step, an empty string where no answer came, so the index
    // of a reply is the index of its step.
    for (size_t i = 0; i < steps.size(); ++i)
    {
      const std::string text = session["replies"][static_cast<unsigned>(i)].asString();
      parsed.push_back(Json(text));
      CVariant entry;
      entry["method"] = Json(steps[i].first)["method"];
      entry["reply"] = text;
      // The schemas describe results, so error replies, which a test may ask for on purpose, are
      // not kept for the check.
      if (!parsed.back().isMember("error"))
        m_replies.push_back(entry);
    }
    const CVariant& heard = session["notifications"];
    // The names and the whole notifications are kept side by side in the same order: names for
    // Heard, the rest for tests that look at the data.
    for (auto it = heard.arrayBegin(); it != heard.arrayEnd(); ++it)
    {
      m_heard.push_back((*it)["method"].asString());
      m_notifications.push_back(*it);
    }
    return parsed;
  }

  // Runs one step that awaits no notification. An error reply fails the test with its text, and
  // the caller then gets the value of a missing member, so the checks after it may fail as well.
  CVariant Result(const std::string& method, const std::string& params = "{}")
  {
    const CVariant reply = Steps({{Request(method, params), ""}}).front();
    EXPECT_TRUE(reply.isMember("result")) << method << " " << params << ": " << Compact(reply);
    return reply["result"];
  }

  // Has neither "jsonrpc" nor "id", because the client script sets both and matches replies by the
  // number it gave. Inside the fixture this name hides apptest::Request, which writes them itself.
  static std::string Request(const std::string& method, const std::string& params = "{}")
  {
    return R"({"method":")" + method + R"(","params":)" + params + "}";
  }

  // Works on the database file directly, past the running program, for reading and for changing
  // rows. The answer is text, so counts are compared as strings such as "40", and several rows
  // come one to a line.
  std::string Sql(const std::string& statement)
  {
    return testsupport::SqliteOutput((UserData() / "Database/ZeZovod56.db").string(), statement);
  }

  // True when the notification came at any time since the test began, not just during the last
  // Steps call.
  bool Heard(const std::string& method) const
  {
    return std::find(m_heard.begin(), m_heard.end(), method) != m_heard.end();
  }

  void ExpectRepliesFitTheirSchemas()
  {
    // The program has to be running still, since it is asked for its own description of the
    // methods.
    const CVariant introspect = Steps({{R"({"method":"JSONRPC.Introspect"})", ""}}).front();
    // Steps has just kept the reply to Introspect as well. It is the last entry and is taken off,
    // so only the replies the test itself asked for are checked.
    m_replies.pop_back();
    apptest::ExpectRepliesFitTheirSchemas(introspect["result"], m_replies, m_root.Path("run.json"));
  }

  int m_port = 0;
  int m_web = 0;
  // Ends in a slash, so folders and files are appended to it directly.
  std::string m_music;
  std::vector<Track> m_tracks;
  // Each entry holds the method's name and the reply as the raw text received, not parsed.
  std::vector<CVariant> m_replies;
  std::vector<std::string> m_heard;
  // The notifications heard, whole, in order.
  std::vector<CVariant> m_notifications;
};

// Collects one member of each object in the array. A set drops order and repeats, so it shows
// which values occur but not how often; the totals are checked on their own.
std::set<std::string> Members(const CVariant& array, const char* member)
{
  std::set<std::string> out;
  for (auto it = array.arrayBegin(); it != array.arrayEnd(); ++it)
    out.insert((*it)[member].asString());
  return out;
}

} // namespace

// The parts build on one another: the scan fills the library, the renamed album is the one played,
// and the clean-up and the second scan take the count from 40 to 38 and back to 40.
TEST_F(JsonRpcAudioLibraryOnDisplayTest, AClientScansQueriesEditsAndCleansTheLibrary)
{
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  // The window's log line does not say that the port is open yet, so the port is tried on its own
  // before the first request.
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  // The scan, announced from start to end.
  const std::vector<CVariant> scanned = Steps(
      {{Request("AudioLibrary.Scan", R"({"directory":")" + m_music + R"(","showdialogs":false})"),
        "AudioLibrary.OnScanFinished"}});
  // By now the step has waited for OnScanFinished as well, not just for this answer, so the
  // database can be read next.
  EXPECT_EQ("OK", scanned[0]["result"].asString()) << Compact(scanned[0]);
  EXPECT_TRUE(Heard("AudioLibrary.OnScanStarted")) << Log();
  EXPECT_TRUE(Heard("AudioLibrary.OnScanFinished")) << Log();
  // In between, one update for each album the scan stored, not one for
  // each of its forty songs.
  std::vector<std::string> told;
  // Set as the notifications are walked in the order they came, so an update that arrives after
  // the end of the scan fails the check below.
  bool finished = false;
  for (const CVariant& notification : m_notifications)
  {
    const std::string method = notification["method"].asString();
    finished = finished || method == "AudioLibrary.OnScanFinished";
    if (method != "AudioLibrary.OnUpdate")
      continue;
    const CVariant& data = notification["params"]["data"];
    EXPECT_FALSE(finished) << Compact(notification);
    EXPECT_EQ("album", data["type"].asString()) << Compact(notification);
    EXPECT_TRUE(data["transaction"].asBoolean()) << Compact(notification);
    // The ids are kept as text like the lines sqlite3 prints. Both lists are then sorted as text,
    // so "10" before "9" does no harm.
    told.push_back(std::to_string(data["id"].asInteger()));
  }
  std::sort(told.begin(), told.end());
  std::vector<std::string> stored;
  std::istringstream ids(Sql("SELECT idAlbum FROM album"));
  for (std::string id; std::getline(ids, id);)
    stored.push_back(id);
  std::sort(stored.begin(), stored.end());
  // These are vectors, not sets, so an album announced twice fails here just as one left out does.
  EXPECT_EQ(stored, told);
  EXPECT_EQ(5u, told.size());

  // What the library lists is what ffprobe reads in the files, with the
  // totals sqlite3 counts.
  const CVariant songs = Result("AudioLibrary.GetSongs",
                                R"({"properties":["title","artist","album","track","disc","file",)"
                                R"("genre","albumartist","albumartistid","albumid"]})");
  EXPECT_EQ(Sql("SELECT count(*) FROM song"), std::to_string(songs["limits"]["total"].asInteger()));
  EXPECT_EQ(40, songs["limits"]["total"].asInteger()) << Log();
  std::set<std::string> probed;
  for (const Track& t : m_tracks)
  {
    // Depending on the format, ffprobe reports a title on the container or on the stream, as for
    // Ogg, so both are asked for. The output options leave bare values, one to a line, and the
    // first line is the title.
    std::string out;
    testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-show_entries", "format_tags=title",
                                   "-show_entries", "stream_tags=title", "-of", "default=nw=1:nk=1",
                                   t.file},
                                  out);
    probed.insert(out.substr(0, out.find('\n')) + "|" + t.file);
  }
  std::set<std::string> listed;
  for (auto it = songs["songs"].arrayBegin(); it != songs["songs"].arrayEnd(); ++it)
  {
    // Title and path are joined into one string, so a right title on the wrong file does not pass.
    listed.insert((*it)["title"].asString() + "|" + (*it)["file"].asString());
    // Every library song has an album here, and so its album artists.
    EXPECT_FALSE((*it)["albumartistid"].empty()) << Compact(*it);
  }
  EXPECT_EQ(probed, listed);

  const CVariant albums = Result("AudioLibrary.GetAlbums", R"({"properties":["title","artist"]})");
  EXPECT_EQ(Sql("SELECT count(*) FROM album"),
            std::to_string(albums["limits"]["total"].asInteger()));
  EXPECT_EQ((std::set<std::string>{"Double", "First Light", "Fourth", "The Mix", "Third Way"}),
            Members(albums["albums"], "title"));
  const CVariant artists = Result("AudioLibrary.GetArtists");
  // The count takes only artists linked to a song or an album, and leaves out the "Various
  // Artists" that stands for the compilation.
  EXPECT_EQ(
      Sql("SELECT count(*) FROM artist WHERE idArtist IN (SELECT idArtist FROM song_artist "
          "UNION SELECT idArtist FROM album_artist) AND lower(strArtist) <> 'various artists'"),
      std::to_string(artists["limits"]["total"].asInteger()))
      << Compact(artists);
  EXPECT_TRUE(Members(artists["artists"], "artist").count("Gamma")) << Compact(artists);
  const CVariant genres = Result("AudioLibrary.GetGenres");
  EXPECT_EQ((std::set<std::string>{"Jazz", "Pop", "Rock"}), Members(genres["genres"], "label"));

  // An edit of one song: the rating character and nothing else.
  const std::string double2 = Sql("SELECT idSong FROM song WHERE strTitle = 'Double 2-4'");
  const std::string row = "SELECT * FROM song WHERE idSong = " + double2;
  const std::string before = Sql(row);
  // The disc is in the upper 16 bits and the track in the lower, so disc 2, track 4 is 2 * 65536 +
  // 4 = 131076.
  EXPECT_EQ(std::to_string(2 * 65536 + 4),
            Sql("SELECT iTrack FROM song WHERE idSong = " + double2));
  const std::string album = Sql("SELECT idAlbum FROM album WHERE strAlbum = 'Double'");
  const std::vector<CVariant> edits = Steps(
      {{Request("AudioLibrary.SetSongDetails", R"({"songid":)" + double2 + R"(,"rating":3})"), ""},
       {Request("AudioLibrary.SetAlbumDetails",
                R"({"albumid":)" + album + R"(,"title":"Double Renamed"})"),
        "AudioLibrary.OnUpdate"},
       {Request("AudioLibrary.SetSongDetails", R"({"songid":99999,"rating":3})"), ""}});
  EXPECT_EQ("OK", edits[0]["result"].asString()) << Compact(edits[0]);
  EXPECT_EQ("3", Sql("SELECT rating FROM song WHERE idSong = " + double2));
  const std::string after = Sql(row);
  // The whole row is compared as printed. The rating is one digit before and after, so the lengths
  // agree and one character differs; any other column touched by the edit would add to the
  // differences.
  EXPECT_EQ(before.size(), after.size());
  size_t differences = 0;
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
    differences += before[i] != after[i];
  EXPECT_EQ(1u, differences) << before << "\n" << after;
  EXPECT_EQ("Double Renamed", Sql("SELECT strAlbum FROM album WHERE idAlbum = " + album));
  EXPECT_TRUE(Heard("AudioLibrary.OnUpdate"));
  // In JSON-RPC -32602 means invalid parameters. The id 99999 is far above those of the forty
  // songs.
  EXPECT_EQ(-32602, edits[2]["error"]["code"].asInteger()) << Compact(edits[2]);

  // The album played in track order, discs first.
  const std::vector<CVariant> played = Steps(
      {{Request("Player.Open", R"({"item":{"albumid":)" + album + "}}"), ""},
       {Request("Playlist.GetItems", R"({"playlistid":0,"properties":["track","disc"]})"), ""}});
  EXPECT_EQ("OK", played[0]["result"].asString()) << Compact(played[0]);
  std::vector<std::string> order;
  const CVariant& items = played[1]["result"]["items"];
  for (auto it = items.arrayBegin(); it != items.arrayEnd(); ++it)
    order.push_back((*it)["label"].asString());
  // Disc 2 follows the whole of disc 1. Sorting by track number alone would mix them, with "Double
  // 1-1" and "Double 2-1" side by side.
  EXPECT_EQ((std::vector<std::string>{"Double 1-1", "Double 1-2", "Double 1-3", "Double 1-4",
                                      "Double 1-5", "Double 2-1", "Double 2-2", "Double 2-3",
                                      "Double 2-4", "Double 2-5"}),
            order)
      << Compact(played[1]);
  // One song marked played: its album is the one recently played.
  const std::vector<CVariant> marked = Steps(
      {{Request("AudioLibrary.SetSongDetails",
                R"({"songid":)" + double2 +
                    R"(,"playcount":1,"lastplayed":"2026-01-02 03:04:05"})"),
        ""}});
  EXPECT_EQ("OK", marked[0]["result"].asString()) << Compact(marked[0]);
  const CVariant recent = Result("AudioLibrary.GetRecentlyPlayedSongs",
                                 R"({"properties":["album"]})");
  EXPECT_GT(recent["limits"]["total"].asInteger(), 0) << Compact(recent);
  // The song is found under the album's new title, so the rename shows in what the program answers
  // and not just in the album's row.
  EXPECT_EQ((std::set<std::string>{"Double Renamed"}), Members(recent["songs"], "album"));
  Steps({{Request("Player.Stop", R"({"playerid":0})"), ""}});

  // Two files gone: the clean-up takes their songs, announced.
  const std::string gone1 = m_music + "Beta/Fourth/1-1.flac";
  const std::string gone2 = m_music + "Beta/Fourth/1-2.flac";
  fs::remove(gone1);
  fs::remove(gone2);
  // The clean goes over the web server, which has a start of its own; the open TCP port says
  // nothing about it.
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
  // The client takes the web details out of the request and posts it there, while OnCleanFinished
  // is awaited on the TCP connection.
  const std::vector<CVariant> cleaned = Steps(
      {{apptest::WithPassword(Request("AudioLibrary.Clean", R"({"showdialogs":false})"), m_web),
        "AudioLibrary.OnCleanFinished"}});
  EXPECT_EQ("OK", cleaned[0]["result"].asString()) << Compact(cleaned[0]);
  EXPECT_TRUE(Heard("AudioLibrary.OnCleanStarted"));
  EXPECT_TRUE(Heard("AudioLibrary.OnCleanFinished")) << Log();
  EXPECT_EQ("38", Sql("SELECT count(*) FROM song"));
  // "Fourth" had six songs and lost two, so the four left show that the right ones were taken.
  EXPECT_EQ("4", Sql("SELECT count(*) FROM song WHERE idPath = (SELECT idPath FROM path WHERE "
                     "strPath LIKE '%/Beta/Fourth/')"));

  // Back again: a scan without parameters goes over the library's folders.
  fs::copy_file(m_music + "Beta/Fourth/1-3.flac", gone1);
  fs::copy_file(m_music + "Beta/Fourth/1-4.flac", gone2);
  // Each run of the client starts with nothing heard, so this waits for a new OnScanFinished and
  // is not satisfied by the one from the first scan.
  const std::vector<CVariant> rescanned = Steps(
      {{Request("AudioLibrary.Scan"), "AudioLibrary.OnScanFinished"}});
  EXPECT_EQ("OK", rescanned[0]["result"].asString()) << Compact(rescanned[0]);
  EXPECT_TRUE(
      testsupport::Eventually([&] { return Sql("SELECT count(*) FROM song") == "40"; }, 60s))
      << Log();

  // Party mode over the library.
  const std::vector<CVariant> party = Steps(
      {{Request("Player.Open", R"({"item":{"partymode":"music"}})"), ""}});
  EXPECT_EQ("OK", party[0]["result"].asString()) << Compact(party[0]);
  // Party mode may come on after the answer, so it is polled. Each poll goes through Result, and
  // its reply joins those checked against the schemas.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return Result("Player.GetProperties",
                      R"({"playerid":0,"properties":["partymode"]})")["partymode"]
            .asBoolean();
      },
      30s))
      << Log();

  // Has to come before the signal, as it sends one more request to the program.
  ExpectRepliesFitTheirSchemas();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  // The program must end by itself with code 0 after SIGTERM, within a minute.
  EXPECT_EQ(0, program.Wait(60s)) << Log();
}

// Export and clean answer once their work has started on the screen: an
// export whose files could not all be written answers while its message
// waits for the user, and a clean answers while it waits on the songs'
// server, before it ends.
TEST_F(JsonRpcAudioLibraryOnDisplayTest, MaintenanceAnswersWhileTheScreenAsks)
{
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  Steps({{Request("AudioLibrary.Scan", R"({"directory":")" + m_music + R"(","showdialogs":false})"),
          "AudioLibrary.OnScanFinished"}});
  // Stops the test if the scan did not bring in all the songs, since the export and the clean both
  // work on them.
  ASSERT_EQ("40", Sql("SELECT count(*) FROM song")) << Log();
  // The condition is used twice, in the request and as the name under which the result holds its
  // value.
  const auto shows = [&](const std::string& condition) {
    return Result("VRIN.GetInfoBooleans", R"({"booleans":[")" + condition + "\"]}")[condition]
        .asBoolean();
  };

  // Exported beside the songs, the albums as a scraper leaves them: one
  // album's NFO cannot be written.
  Sql("UPDATE album SET lastScraped = '2001-01-01 00:00:00'");
  // A folder with the name of the file to be written makes the writing fail for this album, even
  // with "overwrite" set.
  fs::create_directories(m_music + "Alpha/First/album.nfo");
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
  const CVariant exported =
      Steps({{apptest::WithPassword(Request("AudioLibrary.Export",
                                            R"({"options":{"images":false,"overwrite":true}})"),
                                    m_web),
              ""}})
          .front();
  // The answer is "OK" although one file failed; the failure is told by the dialog on the screen.
  EXPECT_EQ("OK", exported["result"].asString()) << Compact(exported);
  EXPECT_TRUE(testsupport::Eventually([&] { return shows("Window.IsActive(okdialog)"); }, 60s))
      << Log();
  // An album without the obstacle has its file, so the one failure did not stop the export from
  // writing others.
  EXPECT_TRUE(fs::exists(m_music + "Beta/Third/album.nfo")) << Log();
  // Closes the message as a user would. The wait after it makes sure that no dialog is left over
  // when the clean starts its own.
  EXPECT_EQ("OK", Result("Input.Back").asString());
  EXPECT_TRUE(testsupport::Eventually([&] { return !shows("System.HasModalDialog"); }, 60s))
      << Log();

  // One album's songs on a server that answers no file before the clean's
  // answer has come.
  const int web = testsupport::FreeLoopbackPort();
  // With the folder's path turned into an http address, the clean has to ask that server whether
  // the eight songs of "First Light" are there, and the script decides when it hears back.
  Sql("UPDATE path SET strPath = 'http://127.0.0.1:" + std::to_string(web) +
      "/first/' WHERE strPath LIKE '%/Alpha/First/'");
  m_root.Write("held.py", ClientPath() + HeldCleanClient);
  const std::string printed = m_root.Path("held.out");
  // The arguments are the TCP port, the port the script serves on, and the JSON with which it
  // posts the clean to the program's web server.
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", m_root.Path("held.py"),
                                     std::to_string(m_port), std::to_string(web),
                                     R"({"port":)" + std::to_string(m_web) + R"(,"user":")" +
                                         apptest::WebUser + R"(","password":")" +
                                         apptest::WebPassword + "\"}"},
                                    "", printed, false, 600s));
  const CVariant order = Json(ReadFile(printed));
  std::vector<std::string> seen;
  for (auto it = order.arrayBegin(); it != order.arrayEnd(); ++it)
    seen.push_back(it->asString());
  // Gives the place in the list, or the list's size when the text is not there.
  const auto at = [&](const std::string& text) {
    return std::find(seen.begin(), seen.end(), text) - seen.begin();
  };
  // Makes sure the end was heard at all; without it a missing end would count as the size and come
  // after any answer.
  EXPECT_LT(at("AudioLibrary.OnCleanFinished"), static_cast<long>(seen.size())) << Compact(order);
  // The script notes the answer before it lets the held requests go. With "answer \"OK\"" at 1 and
  // the end at 2 this holds; a missing answer counts as the size and fails. The quotes belong to
  // the text, as the result is written as JSON.
  EXPECT_LT(at("answer \"OK\""), at("AudioLibrary.OnCleanFinished")) << Compact(order);
  // The clean was asked for with its dialogs, so they must be gone from the screen before the
  // program is told to end.
  EXPECT_TRUE(testsupport::Eventually([&] { return !shows("System.HasModalDialog"); }, 60s))
      << Log();
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait(60s)) << Log();
}
