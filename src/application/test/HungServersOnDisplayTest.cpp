// Servers that hang, met by the built program on a display of its own: a
// film server that stops sending part-way and keeps its connections open,
// one that never sends a first byte, and Samba and NFS servers of the
// test's own, frozen by SIGSTOP (their connections open, nothing answered)
// or killed. The
// stop key, the next key and a quit answer within their bounds whatever the
// server does, and a film whose source failed says so.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/UPnPLink.h"
#include "application/test/VideoLibraryOnDisplay.h"
#include "paths/URL.h"
#include "testsupport/AdvancedSettingsFile.h"
#include "testsupport/FtpTestServers.h"
#include "testsupport/NfsServer.h"
#include "testsupport/SambaServer.h"
#include "testsupport/StalledServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

using namespace playbacktest;

namespace
{

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds of film by colour: two of each, round.
const std::vector<std::string> Colours = {"red", "lime", "blue", "yellow"};
constexpr int ColourSeconds = 2;
constexpr int FilmSeconds = 24;
// Films of the scanned share: many more than a scan stores before the
// server freezes.
constexpr int Films = 3000;

class HungServersOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"ffprobe", "/usr/bin/python3"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", m_port));
  }

  // A film of plain colours, two seconds each, under a fine noise that
  // gives it the bit rate of a real one, and the byte where its packets
  // pass `seconds`.
  std::string Film(const std::string& name, double seconds, int64_t& offset)
  {
    const std::string film = m_root.Path(name);
    std::vector<std::string> make = {"ffmpeg", "-v", "error"};
    std::string concat;
    const int parts = FilmSeconds / ColourSeconds;
    for (int i = 0; i < parts; ++i)
    {
      make.insert(make.end(), {"-f", "lavfi", "-i",
                               "color=s=320x240:r=25:c=" + Colours[i % Colours.size()] +
                                   ":d=" + std::to_string(ColourSeconds)});
      concat += "[" + std::to_string(i) + "]";
    }
    make.insert(make.end(),
                {"-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=1000:sample_rate=48000:duration=" + std::to_string(FilmSeconds),
                 "-filter_complex",
                 concat + "concat=n=" + std::to_string(parts) +
                     ":v=1:a=0,noise=alls=12:allf=t,format=yuv420p[v]",
                 "-map",
                 "[v]",
                 "-map",
                 std::to_string(parts),
                 "-c:v",
                 "libx264",
                 "-preset",
                 "ultrafast",
                 "-b:v",
                 "1M",
                 "-g",
                 "25",
                 "-c:a",
                 "aac",
                 "-shortest",
                 "-y",
                 film});
    EXPECT_EQ(0, testsupport::RunTool(make, "", "", false, 120s));
    std::string packets;
    testsupport::RunToolForOutput(
        {"ffprobe", "-v", "error", "-show_entries", "packet=pts_time,pos", "-of", "csv=p=0", film},
        packets, true);
    std::istringstream lines(packets);
    offset = -1;
    for (std::string line; std::getline(lines, line);)
    {
      double time = 0.0;
      long long position = 0;
      if (std::sscanf(line.c_str(), "%lf,%lld", &time, &position) == 2 && time >= seconds)
      {
        offset = position;
        break;
      }
    }
    return film;
  }

  // The program started on Home with its error stream in a file of its own,
  // where the sanitizers report.
  void StartOnHomeWithErrors(std::optional<CRunning>& program)
  {
    std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
    command.insert(command.begin(),
                   {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", m_root.Path("errors")});
    m_logRead = 0;
    program.emplace(command);
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }

  // Waits for the log's next line that holds text, read on from the last
  // one found; true once it is there, false after the limit.
  bool NextLogLine(const std::string& text, std::chrono::milliseconds limit)
  {
    const auto deadline = Clock::now() + limit;
    const fs::path log = m_root / "home/.local/share/Mivo/pemtar.log";
    do
    {
      std::ifstream in(log, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(m_logRead));
      std::string line;
      std::streamoff at = static_cast<std::streamoff>(m_logRead);
      while (std::getline(in, line))
      {
        if (in.eof())
          break;
        at += static_cast<std::streamoff>(line.size() + 1);
        if (line.find(text) != std::string::npos)
        {
          m_logRead = static_cast<size_t>(at);
          return true;
        }
      }
      std::this_thread::sleep_for(5ms);
    } while (Clock::now() < deadline);
    return false;
  }

  // What the log says of the keys.
  std::string KeyLines() const
  {
    std::istringstream lines(Log());
    std::string keys = "\n";
    for (std::string line; std::getline(lines, line);)
      if (line.find("OnKey") != std::string::npos ||
          line.find("finished waiting") != std::string::npos)
        keys += line + "\n";
    return keys;
  }

  // The log from now on only.
  void SkipLog() { m_logRead = Log().size(); }

  // A key of the user's own key map runs the command (XML text).
  void MapKey(const std::string& key, const std::string& command)
  {
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / ("keymaps/" + key + ".xml"),
                           "<keymap><global><keyboard><" + key + ">" + command + "</" + key +
                               "></keyboard></global></keymap>");
  }

  // Opens the item as a client does; the answer's time goes to `took`.
  CVariant Open(const std::string& item, double& took)
  {
    const auto start = Clock::now();
    const CVariant answer = Call("Player.Open", R"({"item":)" + item + "}");
    took = SecondsSince(start);
    return answer;
  }

  // The key (xdotool's name), and the time from its press until the
  // program took it (the log names keys in lower case).
  double PressTaken(const std::string& key)
  {
    std::string name = key;
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    const auto start = Clock::now();
    Key(key);
    if (!NextLogLine("CInputManager::OnKey: " + name + " (", 30s))
      return 1e9;
    return SecondsSince(start);
  }

  // Stop from the film, and the next key pressed as soon as Stop is taken:
  // that key is taken within 0.2 s, whatever the close still waits for, and
  // the player is gone within a second of the Stop.
  void StopAndMoveOn()
  {
    SkipLog();
    const auto pressed = Clock::now();
    Key("x");
    ASSERT_TRUE(NextLogLine("CInputManager::OnKey: x (", 30s)) << Log();
    EXPECT_LT(PressTaken("Down"), 0.2) << "the key after Stop waited" << KeyLines();
    ASSERT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 30s)) << Log();
    EXPECT_LT(SecondsSince(pressed), 1.0) << "stop held the screen";
  }

  // The quit: gone with 0 within 3 s, no sanitizer report.
  void QuitWithin(CRunning& program, std::chrono::milliseconds bound)
  {
    const auto start = Clock::now();
    Key("ctrl+q");
    const std::optional<int> code = program.Wait(bound);
    ASSERT_TRUE(code.has_value()) << "still running after " << SecondsSince(start) << " s"
                                  << program.Stacks();
    EXPECT_EQ(0, *code) << Log();
    const std::string errors = ReadFile(m_root / "errors");
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
      EXPECT_EQ(std::string::npos, errors.find(report)) << errors;
  }

  // Shares' calls wait at most that many seconds for a server's answer, and
  // a film stopped within its first seconds keeps its resume point.
  void ShareSettings(int timeout)
  {
    testsupport::AddToAdvancedSettings(UserData(), "<samba>",
                                       "<samba><clienttimeout>" + std::to_string(timeout) +
                                           "</clienttimeout></samba>");
    testsupport::AddToAdvancedSettings(
        UserData(), "<video>", "<video><ignoresecondsatstart>0</ignoresecondsatstart></video>");
  }

  bool Playing()
  {
    const CVariant players = Call("Player.GetActivePlayers")["result"];
    return players.isArray() && players.size() > 0;
  }
  // The time of the film, or with player 0 of the song, playing.
  double PlayingTime(int player = 1)
  {
    const CVariant answer = Call("Player.GetProperties", R"({"playerid":)" +
                                                             std::to_string(player) +
                                                             R"(,"properties":["time"]})");
    const CVariant& t = answer["result"]["time"];
    return t["hours"].asInteger() * 3600 + t["minutes"].asInteger() * 60 +
           t["seconds"].asInteger() + t["milliseconds"].asInteger() / 1000.0;
  }

  // The listing of a folder a client asks for, answered within the bound.
  void ListedWithin(const std::string& folder, std::chrono::milliseconds bound)
  {
    const auto start = Clock::now();
    const CVariant listing = Call("Files.GetDirectory",
                                  R"({"directory":")" + folder + R"(","media":"files"})");
    EXPECT_LT(SecondsSince(start), std::chrono::duration<double>(bound).count())
        << "the listing of " << folder << " waited";
    EXPECT_TRUE(listing["result"]["files"].isArray()) << apptest::Compact(listing);
  }

  // The NFS server's network, which the program starts in, with the link
  // beside loopback that the tests' own network has (the program takes a
  // network without one for one that is down). It drops what it is sent.
  static void NfsNetworkLink()
  {
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"ip", "link", "add", "ns0", "type", "ifb"},
          {"ip", "addr", "add", "192.0.2.2/24", "dev", "ns0"},
          {"ip", "link", "set", "ns0", "up"}})
      ASSERT_EQ(0, testsupport::RunTool(step)) << step[1] << " " << step[2];
  }

  // Keys of the shipped key map while the film waits for its source: each
  // taken within the bound.
  void KeysTakenWithin(double bound)
  {
    for (int i = 0; i < 4; ++i)
      EXPECT_LT(PressTaken(i % 2 == 0 ? "Left" : "Right"), bound) << "a key waited" << KeyLines();
  }

  // The profile's video sources, by name and folder.
  void VideoSources(const std::vector<std::pair<std::string, std::string>>& sources)
  {
    std::string xml = "<sources><video>";
    for (const auto& [name, folder] : sources)
      xml += "<source><name>" + name + "</name><path pathversion=\"1\">" + folder +
             "</path></source>";
    testsupport::WriteFile(UserData() / "sources.xml", xml + "</video></sources>");
  }

  // The resume point the library keeps for the film; 0 when none.
  double ResumePoint()
  {
    const std::string database = (UserData() / "Database/ZeVozora100.db").string();
    std::string saved;
    testsupport::Eventually(
        [&] {
          saved = testsupport::SqliteOutput(database,
                                            "SELECT timeInSeconds FROM bookmark WHERE type = 1");
          return !saved.empty();
        },
        20s);
    return saved.empty() ? 0.0 : std::stod(saved);
  }

  // The test's Samba server of the share that hangs and another one, each
  // with a share of a file; skips without root.
  void TwoServers()
  {
    testsupport::CSambaServer& share = testsupport::CSambaServer::Shared();
    if (!share.Running())
      GTEST_SKIP() << "no Samba server (it needs root): " << share.ErrorLog();
    m_share = &share;
    m_other = std::make_unique<testsupport::CSambaServer>();
    ASSERT_TRUE(m_other->Running()) << m_other->ErrorLog();
    testsupport::WriteFile(m_other->GuestFolder() / "other.mkv", "film");
  }

  // An empty folder of the guest share of the process's one Samba server,
  // which is thawed at the end; skips without root.
  void SharedServerFolder(const std::string& name, fs::path& folder)
  {
    testsupport::CSambaServer& share = testsupport::CSambaServer::Shared();
    if (!share.Running())
      GTEST_SKIP() << "no Samba server (it needs root): " << share.ErrorLog();
    m_share = &share;
    folder = share.GuestFolder() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
  }

  // curl fetches the URL (after the options) into the file at 2 MB/s;
  // once a MiB came, the share freezes. Under ASSERT_NO_FATAL_FAILURE.
  void FreezeMidTransfer(std::optional<CRunning>& client, std::vector<std::string> command,
                         const fs::path& body)
  {
    command.insert(command.begin(), {"curl", "-s", "--limit-rate", "2M", "-o", body.string()});
    client.emplace(command);
    ASSERT_TRUE(client->Started());
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return fs::exists(body) && fs::file_size(body) > (1u << 20); }, 60s))
        << Log();
    m_share->Freeze();
  }

  // The transfer ends in an error short of the file's size, and the log
  // says where it was cut.
  void CutShort(CRunning& client, const fs::path& body, size_t size, const std::string& cut)
  {
    const std::optional<int> code = client.Wait(60s);
    ASSERT_TRUE(code.has_value()) << Log();
    EXPECT_NE(0, *code) << "the cut transfer passed for a whole one";
    EXPECT_LT(fs::file_size(body), size);
    EXPECT_TRUE(LogShows(cut + " was cut at byte ", 1, 10s)) << Log();
  }

  void TearDown() override
  {
    // The process's one server answers the next test again.
    if (m_share != nullptr)
      m_share->Thaw();
    CFileTvOnDisplayTest::TearDown();
  }

  size_t m_logRead = 0;
  testsupport::CSambaServer* m_share = nullptr;
  std::unique_ptr<testsupport::CSambaServer> m_other;
};

} // namespace

// The film server stops part-way: the picture freezes, the caching sign
// shows with what came and the time stays with the picture; left alone, the
// film ends when the read's wait runs out, stopped where it was with a
// message naming the server, not as if it had finished. Stop, the next key
// and a quit answer at once, pressed as the wait begins and at random
// points of it.
TEST_F(HungServersOnDisplayTest, AFilmServerThatStopsSendingNeverHoldsStopKeysOrQuit)
{
  int64_t stallAt = 0;
  const std::string film = Film("film.mkv", 5.0, stallAt);
  ASSERT_GT(stallAt, 0);
  const int64_t size = static_cast<int64_t>(fs::file_size(film));
  // Twice as fast as it plays, until the stall.
  testsupport::CStallingFilmServer server(film, stallAt, size - 65536, 2 * size / FilmSeconds);
  ASSERT_TRUE(server.Running());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  // The wait for data lasts 10 s from its start, of which the film plays
  // what it had for a few: the random points fall in what is left.
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> point(0, 3000);
  enum class Round
  {
    StopAtOnce,
    LeftAlone,
    StopLater,
    QuitLater,
  };
  for (const Round round :
       {Round::StopAtOnce, Round::LeftAlone, Round::StopLater, Round::QuitLater})
  {
    SCOPED_TRACE(static_cast<int>(round));
    SkipLog();
    double took = 0.0;
    const CVariant answer = Open(R"({"file":")" + server.Url("film.mkv") + R"("})", took);
    ASSERT_EQ("OK", answer["result"].asString()) << apptest::Compact(answer);
    ASSERT_TRUE(NextLogLine("------ Window Init (VideoFullScreen.xml) ------", 60s)) << Log();
    // The server stops sending; once the film has played what came, the
    // player waits for more and says so.
    ASSERT_TRUE(server.WaitForHeld(1, 60s));
    ASSERT_TRUE(NextLogLine("CDVDPlayer::OnInputWaits - the source sends nothing", 60s)) << Log();
    switch (round)
    {
      case Round::StopAtOnce:
        ASSERT_NO_FATAL_FAILURE(StopAndMoveOn());
        break;
      case Round::LeftAlone:
      {
        EXPECT_TRUE(Bool("Player.Caching"));
        EXPECT_TRUE(ScreenReads("400x40+40+570", "Caching...", 10s)) << Log();
        // The frozen picture and the time the program tells agree.
        ASSERT_TRUE(Shows([](const CScreen&) { return true; }, 1s));
        const std::string colour = Centre();
        const double seconds = PlayingTime();
        const size_t index = static_cast<size_t>(seconds / ColourSeconds) % Colours.size();
        EXPECT_EQ(Colours[index], colour) << "time " << seconds << " s";
        EXPECT_TRUE(CaptionReads("Playback failed", 60s)) << Log();
        EXPECT_TRUE(NextLogLine("CApplication::OnPlayBackStopped", 30s)) << Log();
        const std::string since = Log().substr(m_logRead);
        EXPECT_EQ(std::string::npos, since.find("CApplication::OnPlayBackEnded")) << since;
        EXPECT_NE(std::string::npos,
                  Log().find("The source stopped sending: " +
                             server.Url("").substr(0, server.Url("").size() - 1)))
            << Log();
        break;
      }
      case Round::StopLater:
        std::this_thread::sleep_for(std::chrono::milliseconds(point(random)));
        ASSERT_NO_FATAL_FAILURE(StopAndMoveOn());
        break;
      case Round::QuitLater:
        std::this_thread::sleep_for(std::chrono::milliseconds(point(random)));
        ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
        return;
    }
    // The program lets the held connection go.
    ASSERT_TRUE(testsupport::Eventually([&] { return server.Held() == 0; }, 20s));
  }
}

// A film from a share whose server freezes (smbd stopped, its connections
// open): the film buffers, Stop and the next key answer at once, the resume
// point is kept, another server's share lists at once, and a quit meets the
// frozen share with the same bounds.
TEST_F(HungServersOnDisplayTest, AFrozenShareNeverHoldsStopKeysOrQuit)
{
  ASSERT_NO_FATAL_FAILURE(TwoServers());
  if (IsSkipped())
    return;
  testsupport::CSambaServer& share = *m_share;
  testsupport::CSambaServer& other = *m_other;
  int64_t unused = 0;
  fs::copy_file(Film("film.mkv", 5.0, unused), share.GuestFolder() / "film.mkv",
                fs::copy_options::overwrite_existing);
  // Longer than the queues last: the film plays out what came and buffers.
  ShareSettings(30);
  VideoSources({{"Films", share.Url("guest/")}, {"Other", other.Url("guest/")}});
  const std::string film = share.Url("guest/film.mkv");

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  for (const int round : {0, 1})
  {
    SCOPED_TRACE(round);
    // The share answers again once its failed calls' time has passed.
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          return Call("Files.GetDirectory",
                      R"({"directory":")" + share.Url("guest/") + R"(","media":"files"})")
              .isMember("result");
        },
        60s));
    Call("Player.Open", R"({"item":{"file":")" + film + R"("}})");
    ASSERT_TRUE(testsupport::Eventually([&] { return Playing() && PlayingTime() > 3.0; }, 60s))
        << Log();
    SkipLog();
    share.Freeze();
    ASSERT_TRUE(NextLogLine("CDVDPlayer::OnInputWaits - the source sends nothing", 60s)) << Log();
    if (round == 0)
    {
      ASSERT_NO_FATAL_FAILURE(StopAndMoveOn());
      EXPECT_GT(ResumePoint(), 2.0);
      ListedWithin(other.Url("guest/"), 2s);
      share.Thaw();
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
  }
}

// A film from an NFS export whose server freezes, and then one whose
// server is gone: every key is taken within half a second, Stop removes the
// player within a second, and a quit ends the program within 3 s.
TEST_F(HungServersOnDisplayTest, AFrozenOrVanishedNfsServerNeverHoldsKeysStopOrQuit)
{
  int64_t unused = 0;
  const std::string made = Film("film.mkv", 5.0, unused);
  // Longer than the queues last: the film plays out what came and buffers.
  ShareSettings(30);
  for (const bool frozen : {true, false})
  {
    SCOPED_TRACE(frozen ? "frozen" : "gone");
    // The program starts in the server's network, which the server makes.
    testsupport::CNfsServer nfs(PEMTAR_SOURCE_DIR);
    if (!nfs.Running())
      GTEST_SKIP() << "no NFS server (it needs root): " << nfs.ErrorLog();
    ASSERT_NO_FATAL_FAILURE(NfsNetworkLink());
    fs::copy_file(made, fs::path(nfs.ExportFolder()) / "film.mkv",
                  fs::copy_options::overwrite_existing);
    const std::string film = nfs.Url(nfs.ExportFolder() + "/film.mkv");
    VideoSources({{"Films", nfs.Url(nfs.ExportFolder() + "/")}});

    std::optional<CRunning> program;
    ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
    for (const int round : {0, 1})
    {
      SCOPED_TRACE(round);
      Call("Player.Open", R"({"item":{"file":")" + film + R"("}})");
      ASSERT_TRUE(testsupport::Eventually([&] { return Playing() && PlayingTime() > 3.0; }, 60s))
          << Log();
      SkipLog();
      if (frozen)
      {
        nfs.Freeze();
        ASSERT_TRUE(NextLogLine("CDVDPlayer::OnInputWaits - the source sends nothing", 60s))
            << Log();
      }
      else
        nfs.Kill();
      KeysTakenWithin(0.5);
      if (round == 0 && frozen)
      {
        ASSERT_NO_FATAL_FAILURE(StopAndMoveOn());
        EXPECT_GT(ResumePoint(), 2.0);
        KeysTakenWithin(0.5);
        nfs.Thaw();
        // The server's calls fail at once for a time-out's length after
        // one ran out; then it serves again.
        ASSERT_TRUE(testsupport::Eventually(
            [&] {
              return Call("Files.GetDirectory", R"({"directory":")" +
                                                    nfs.Url(nfs.ExportFolder() + "/") +
                                                    R"(","media":"files"})")["result"]["files"]
                  .isArray();
            },
            60s))
            << Log();
        continue;
      }
      ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
      break;
    }
    nfs.Thaw();
  }
}

// The library's NFS server freezes: a clean, in the background or with its
// dialogs, ends within seconds, says which share it could not reach and
// keeps every item; keys are taken meanwhile.
TEST_F(HungServersOnDisplayTest, ACleanOfAFrozenNfsShareKeepsItsItemsAndSaysWhy)
{
  testsupport::CNfsServer nfs(PEMTAR_SOURCE_DIR);
  if (!nfs.Running())
    GTEST_SKIP() << "no NFS server (it needs root): " << nfs.ErrorLog();
  ASSERT_NO_FATAL_FAILURE(NfsNetworkLink());
  constexpr int films = 3;
  for (int i = 0; i < films; ++i)
    testsupport::WriteFile(
        fs::path(nfs.ExportFolder()) / ("Film " + std::to_string(i) + " (2001).mkv"), "video");
  ShareSettings(5);
  // A clean is asked with the web server's password, as a remote may not.
  const int web = testsupport::FreeLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(WebServerWithPassword(UserData(), web));
  const std::string share = nfs.Url(nfs.ExportFolder() + "/");
  VideoSources({{"Films", share}});
  for (const char* id : {"metadata.pemtar.local.movies", "vrin.metadata"})
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / id, m_root / "install/addons" / id);
  {
    CVideoDatabase db;
    ASSERT_TRUE(OpenVideoDatabase(UserData(), db));
    SetMovieScraper(db, share, "metadata.pemtar.local.movies");
    db.Close();
  }
  const std::string database = (UserData() / "Database/ZeVozora100.db").string();
  const auto stored = [&] {
    return testsupport::SqliteOutput(database, "SELECT count(*) FROM movie");
  };

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  Call("VideoLibrary.Scan", R"({"directory":")" + share + R"("})");
  ASSERT_TRUE(LogShows("VideoInfoScanner: Finished scan", 1, 120s)) << Log();
  ASSERT_EQ(std::to_string(films), stored());
  nfs.Freeze();
  for (const bool dialogs : {false, true})
  {
    SCOPED_TRACE(dialogs ? "with dialogs" : "in the background");
    SkipLog();
    const auto start = Clock::now();
    EXPECT_EQ("OK", apptest::CallWithPassword(
                        web, apptest::Request("VideoLibrary.Clean",
                                              dialogs ? R"({"showdialogs":true})"
                                                      : R"({"showdialogs":false})"))["result"]
                        .asString());
    if (dialogs)
    {
      ASSERT_TRUE(NextLogLine("------ Window Init (DialogYesNo.xml) ------", 15s)) << Log();
      KeysTakenWithin(0.5);
      // "Keep its items?": yes.
      Key("Right");
      Key("Return");
    }
    ASSERT_TRUE(NextLogLine("Cleaning videodatabase done", 15s)) << Log();
    EXPECT_LT(SecondsSince(start), 15.0);
    EXPECT_EQ(std::to_string(films), stored());
    if (!dialogs)
    {
      EXPECT_TRUE(LogShows("the source " + share.substr(0, share.size() - 1), 1, 1s)) << Log();
      EXPECT_TRUE(CaptionReads("Source not reachable", 30s)) << Log();
    }
  }
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
  nfs.Thaw();
}

// A slideshow of a share whose server freezes: a picture's details are read
// with the picture, off the main thread, so every key is taken at once; the
// pictures that then fail say once which share they are on.
TEST_F(HungServersOnDisplayTest, ASlideshowOfAFrozenShareHoldsNoKeyAndSaysSoOnce)
{
  fs::path folder;
  ASSERT_NO_FATAL_FAILURE(SharedServerFolder("pictures", folder));
  if (IsSkipped())
    return;
  testsupport::CSambaServer& share = *m_share;
  for (int i = 0; i < 12; ++i)
  {
    const std::string name = (i < 10 ? "0" : "") + std::to_string(i) + ".jpg";
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=s=320x240:c=" + Colours[i % Colours.size()],
                                       "-frames:v", "1", "-y", (folder / name).string()}));
  }
  ShareSettings(5);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  SkipLog();
  Call("Player.Open", R"({"item":{"directory":")" + share.Url("guest/pictures/") + R"("}})");
  ASSERT_TRUE(NextLogLine("------ Window Init (SlideShow.xml) ------", 60s)) << Log();
  // The picture shown and the next one, loaded before the server freezes.
  for (int loaded = 0; loaded < 2; ++loaded)
    ASSERT_TRUE(NextLogLine("Finished background loading slot", 60s)) << Log();
  share.Freeze();
  KeysTakenWithin(0.5);
  ASSERT_TRUE(
      NextLogLine("CGUIWindowSlideShow: the pictures of " + share.Url("guest/pictures"), 60s))
      << Log();
  // Every picture left fails at once now; said once.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return CountOf(Log(), "set image " + share.Url("guest/pictures/")) >= 6; }, 60s))
      << Log();
  EXPECT_EQ(1u, CountOf(Log(), "CGUIDialogKaiToast: showing \"This picture could not be loaded\""))
      << Log();
  KeysTakenWithin(0.5);
  share.Thaw();
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
}

// The pictures window over a share whose server freezes: the details of a
// picture, asked for by "i", are read off the main thread, so the keys
// before and after it are taken at once and the details show.
TEST_F(HungServersOnDisplayTest, ThePicturesWindowOfAFrozenShareHoldsNoKey)
{
  fs::path folder;
  ASSERT_NO_FATAL_FAILURE(SharedServerFolder("window", folder));
  if (IsSkipped())
    return;
  testsupport::CSambaServer& share = *m_share;
  // No EXIF header: the listing reads none, and "i" looks again.
  for (const char* name : {"a.png", "b.png"})
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=s=320x240:c=red", "-frames:v", "1", "-y",
                                       (folder / name).string()}));
  ShareSettings(5);
  const std::string pictures = share.Url("guest/window/");
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><pictures><source><name>Shared</name><path "
                         "pathversion=\"1\">" +
                             pictures + "</path></source></pictures></sources>");

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  Call("GUI.ActivateWindow", R"({"window":"pictures","parameters":[")" + pictures + R"("]})");
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        if (Label("ListItem.FileName") == "a.png")
          return true;
        Key("Right");
        return false;
      },
      60s))
      << Log();
  SkipLog();
  share.Freeze();
  for (const char* key : {"i", "Down", "Up", "Left"})
    EXPECT_LT(PressTaken(key), 0.5) << key << " waited" << KeyLines();
  EXPECT_TRUE(LogShows("------ Window Init (DialogPictureInfo.xml) ------")) << Log();
  Key("Escape");
  share.Thaw();
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
}

// A two-song playlist of a share whose server freezes in the first song:
// the song stops where its source failed and says so, the playlist does not
// go on to the second, and neither counts as played.
TEST_F(HungServersOnDisplayTest, AMusicPlaylistOfAFrozenShareStopsSayingSoAndCountsNoPlay)
{
  fs::path folder;
  ASSERT_NO_FATAL_FAILURE(SharedServerFolder("music", folder));
  if (IsSkipped())
    return;
  testsupport::CSambaServer& share = *m_share;
  for (const char* song : {"one", "two"})
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "sine=frequency=440:duration=60", "-ac", "2", "-y",
                                       (folder / (std::string(song) + ".wav")).string()}));
  testsupport::WriteFile(folder / "songs.m3u", "#EXTM3U\none.wav\ntwo.wav\n");
  ShareSettings(5);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  Call("Player.Open", R"({"item":{"file":")" + share.Url("guest/music/songs.m3u") + R"("}})");
  ASSERT_TRUE(testsupport::Eventually([&] { return Playing() && PlayingTime(0) > 2.0; }, 60s))
      << Log();
  SkipLog();
  const size_t frozenAt = Log().size();
  share.Freeze();
  ASSERT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 60s)) << Log();
  EXPECT_TRUE(LogShows(
      "PAPlayer: playback failed: The source stopped sending: " + share.Url("guest"), 1, 1s))
      << Log();
  EXPECT_TRUE(LogShows("CGUIDialogKaiToast: showing \"Playback failed\"", 1, 30s));
  share.Thaw();
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
  const std::string after = Log().substr(frozenAt);
  EXPECT_EQ(std::string::npos, after.find("music/two.wav")) << after;
  for (const char* counted : {"Marking audio item", "Can not save file state"})
    EXPECT_EQ(std::string::npos, Log().find(counted)) << Log();
}

// A local song and then one on a share whose server is gone: the second
// would not open when queued, so the first plays to its end and alone
// counts as played, the failure says which share, and the playlist ends.
TEST_F(HungServersOnDisplayTest, AQueuedSongThatWouldNotOpenSaysSoAndCountsNoPlay)
{
  const fs::path folder = m_root / "music";
  fs::create_directories(folder);
  const std::string one = (folder / "one.wav").string();
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=8", "-ac", "2", "-y", one}));
  const std::string gone = "smb://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
  const std::string two = gone + "/guest/two.wav";
  testsupport::WriteFile(folder / "songs.m3u", "#EXTM3U\n" + one + "\n" + two + "\n");
  ShareSettings(5);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  Call("Player.Open", R"({"item":{"file":")" + (folder / "songs.m3u").string() + R"("}})");
  EXPECT_TRUE(LogShows(
      "PAPlayer: playback failed: The source could not be opened: " + gone + "/guest", 1, 60s))
      << Log();
  EXPECT_TRUE(LogShows("CGUIDialogKaiToast: showing \"Playback failed\"", 1, 30s)) << Log();
  ASSERT_TRUE(LogShows("Marking audio item " + one + " as listened", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 30s)) << Log();
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
  EXPECT_EQ(1u, CountOf(Log(), "Marking audio item ")) << Log();
}

// A file of a share whose server freezes part-way through its transfer
// from /vfs/: the connection is cut short of the length the answer gave, so
// a client cannot take what came for the whole file, and the log says why;
// asked for again, the file is not said to be missing.
TEST_F(HungServersOnDisplayTest, AVfsTransferFromAFrozenShareIsCutAndSaysWhy)
{
  fs::path folder;
  ASSERT_NO_FATAL_FAILURE(SharedServerFolder("transfer", folder));
  if (IsSkipped())
    return;
  if (!testsupport::HaveTool("curl"))
    GTEST_SKIP() << "curl is not installed";
  testsupport::CSambaServer& share = *m_share;
  constexpr size_t Size = 32 << 20;
  testsupport::WriteFile(folder / "film.mkv", std::string(Size, 'x'));
  ShareSettings(5);
  VideoSources({{"Films", share.Url("guest/transfer/")}});
  const int web = testsupport::FreeLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(WebServerWithPassword(UserData(), web));

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  const std::string file = share.Url("guest/transfer/film.mkv");
  const std::string url = "http://127.0.0.1:" + std::to_string(web) + "/vfs/" + CURL::Encode(file);
  const fs::path body = m_root / "body";
  std::optional<CRunning> client;
  ASSERT_NO_FATAL_FAILURE(FreezeMidTransfer(client, {"-u", apptest::WebCredentials(), url}, body));
  ASSERT_NO_FATAL_FAILURE(CutShort(*client, body, Size, "CWebServer: the transfer of " + file));
  // Asked again while the server is frozen: no answer is no missing file.
  std::string status;
  testsupport::RunToolForOutput({"curl", "-s", "-u", apptest::WebCredentials(), "--max-time", "60",
                                 "-o", "/dev/null", "-w", "%{http_code}", url},
                                status, true);
  EXPECT_EQ("504", status) << Log();
  share.Thaw();
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
}

// The media server and a share whose server freezes: a Browse of a folder
// of the share answers with an error within the shares' time-out, while a
// Browse of a local folder is answered meanwhile; a file of the share is
// not said to be missing; a transfer under way holds no other client, is
// cut short of the length answered and the log says why. A quit while a
// transfer waits on the frozen share ends within its bounds.
TEST_F(HungServersOnDisplayTest, AMediaServersListingsAndFilesOfAFrozenShareSayWhy)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, for a private network namespace";
  if (!testsupport::HaveTool("curl"))
    GTEST_SKIP() << "curl is not installed";
  // The program and the share's server on a link of the test's own, where
  // the media server is reached.
  apptest::CPrivateNetwork network;
  ASSERT_NO_FATAL_FAILURE(network.Enter(apptest::UPnPLinkAddress));
  m_other = std::make_unique<testsupport::CSambaServer>();
  ASSERT_TRUE(m_other->Running()) << m_other->ErrorLog();
  m_share = m_other.get();
  testsupport::CSambaServer& share = *m_share;
  constexpr size_t Size = 32 << 20;
  for (const char* folder : {"films", "more"})
    fs::create_directories(share.GuestFolder() / folder);
  testsupport::WriteFile(share.GuestFolder() / "films/film.mkv", std::string(Size, 'x'));
  testsupport::WriteFile(share.GuestFolder() / "more/other.mkv", "film");
  m_root.Write("local/clip.mkv", "clip");
  const std::string local = m_root.Path("local") + "/";
  constexpr int Timeout = 5;
  ShareSettings(Timeout);
  VideoSources({{"Films", share.Url("guest/")}, {"Local", local}});
  ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), {{"upnpserver", "true"}}));

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  ASSERT_TRUE(LogShows("starting upnp server", 1, 60s)) << Log();
  const std::string server = apptest::SavedLinkUrl(UserData(), "Port");
  const auto objects = [&](const std::string& folder) {
    std::vector<std::vector<std::string>> found;
    for (std::vector<std::string>& fields :
         apptest::TabSplitLines(apptest::SoapBrowse(server, folder)))
      if (fields.size() > 13 && fields[0] == "object")
        found.push_back(std::move(fields));
    return found;
  };
  const std::string films = share.Url("guest/films/");
  const std::string film = films + "film.mkv";
  std::string link;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        for (const std::vector<std::string>& fields : objects(films))
          if (fields[1] == film)
            link = fields[13];
        return !link.empty();
      },
      60s))
      << apptest::SoapBrowse(server, films) << Log();

  // A folder of the frozen share no one listed yet, browsed beside a local
  // one.
  share.Freeze();
  const std::string more = share.Url("guest/more/");
  const fs::path answer = m_root / "frozen-browse.txt";
  SkipLog();
  const auto asked = Clock::now();
  CRunning frozen({"/bin/sh", "-c", "exec \"$@\" >\"$0\"", answer.string(), "/usr/bin/python3",
                   std::string(PEMTAR_SOURCE_DIR) + "/src/network/upnp/server/test/data/soap.py",
                   server + "/ContentDirectory/control",
                   "urn:schemas-upnp-org:service:ContentDirectory:1", "Browse", "ObjectID=" + more,
                   "BrowseFlag=BrowseDirectChildren", "Filter=*", "StartingIndex=0",
                   "RequestedCount=0", "SortCriteria="});
  ASSERT_TRUE(frozen.Started());
  ASSERT_TRUE(NextLogLine("request for object '" + more + "'", 30s)) << Log();
  const auto localAsked = Clock::now();
  const auto listed = objects(local);
  EXPECT_LT(SecondsSince(localAsked), 3.0) << "the local Browse waited for the frozen one";
  ASSERT_EQ(1u, listed.size()) << apptest::SoapBrowse(server, local);
  EXPECT_EQ(local + "clip.mkv", listed[0][1]);
  ASSERT_TRUE(frozen.Wait(30s).has_value());
  EXPECT_LT(SecondsSince(asked), Timeout + 3.0) << "the Browse of the frozen share waited";
  const std::vector<std::vector<std::string>> lines = apptest::TabSplitLines(ReadFile(answer));
  ASSERT_FALSE(lines.empty());
  ASSERT_GT(lines[0].size(), 1u) << ReadFile(answer);
  EXPECT_EQ("error", lines[0][0]) << ReadFile(answer);
  EXPECT_EQ("720", lines[0][1]) << ReadFile(answer);
  EXPECT_TRUE(LogShows("CUPnPServer: the listing of " + more + " failed")) << Log();

  // The file asked for while the server is frozen: no answer is no missing
  // file.
  std::string status;
  testsupport::RunToolForOutput({"curl", "-s", "--noproxy", "*", "--max-time", "60", "-o",
                                 "/dev/null", "-w", "%{http_code}", link},
                                status, true);
  EXPECT_EQ("504", status) << Log();
  EXPECT_TRUE(LogShows("CUPnPServer: the source of " + film + " did not answer")) << Log();

  // Thawed, the share answers again once its failed calls' time has passed;
  // then it freezes part-way through a transfer.
  const auto thaw = [&] {
    share.Thaw();
    return testsupport::Eventually(
        [&] {
          return Call("Files.GetDirectory", R"({"directory":")" + films + R"(","media":"files"})")
              .isMember("result");
        },
        60s);
  };
  ASSERT_TRUE(thaw());
  const fs::path body = m_root / "body";
  std::optional<CRunning> client;
  ASSERT_NO_FATAL_FAILURE(FreezeMidTransfer(client, {"--noproxy", "*", link}, body));
  const auto browsed = Clock::now();
  EXPECT_EQ(1u, objects(local).size());
  EXPECT_LT(SecondsSince(browsed), 3.0) << "the local Browse waited for the frozen transfer";
  ASSERT_NO_FATAL_FAILURE(CutShort(*client, body, Size, "CUPnPServer: the transfer of " + film));

  // A quit while a transfer waits on the frozen share.
  ASSERT_TRUE(thaw());
  std::optional<CRunning> last;
  ASSERT_NO_FATAL_FAILURE(FreezeMidTransfer(last, {"--noproxy", "*", link}, m_root / "last"));
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
}

// A film over FTP whose server freezes: the film ends saying so, and the
// close of its idle session, which waits on the frozen server, holds
// neither the keys nor a quit.
TEST_F(HungServersOnDisplayTest, AFrozenFtpServersIdleSessionHoldsNeitherKeysNorQuit)
{
  // Twice as fast as the film plays: the film needs the server to go on.
  testsupport::CVsftpdServer ftp(false, 2 * 1000 * 1000 / 8);
  if (!ftp.Running())
    GTEST_SKIP() << "vsftpd is not installed";
  int64_t unused = 0;
  fs::copy_file(Film("film.mkv", 5.0, unused), ftp.Root() / "film.mkv",
                fs::copy_options::overwrite_existing);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  Call("Player.Open", R"({"item":{"file":")" + ftp.Url("film.mkv") + R"("}})");
  ASSERT_TRUE(testsupport::Eventually([&] { return Playing() && PlayingTime() > 3.0; }, 60s))
      << Log();
  SkipLog();
  ftp.Freeze();
  ASSERT_TRUE(NextLogLine("The source stopped sending", 60s)) << Log();
  ASSERT_TRUE(NextLogLine("Closing session to ftp://127.0.0.1", 120s)) << Log();
  KeysTakenWithin(0.5);
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
}

// A library scan of a share whose server freezes mid-scan: another
// server's share still lists at once, and a quit ends the program within
// its bounds, the library whole.
TEST_F(HungServersOnDisplayTest, AFrozenShareNeverHoldsAScansQuit)
{
  ASSERT_NO_FATAL_FAILURE(TwoServers());
  if (IsSkipped())
    return;
  testsupport::CSambaServer& share = *m_share;
  testsupport::CSambaServer& other = *m_other;
  for (int i = 0; i < Films; ++i)
    testsupport::WriteFile(share.GuestFolder() / ("Film " + std::to_string(i) + " (2001).mkv"),
                           "video");
  ShareSettings(5);
  const std::string films = share.Url("guest/");
  VideoSources({{"Films", films}, {"Other", other.Url("guest/")}});
  for (const char* id : {"metadata.pemtar.local.movies", "vrin.metadata"})
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / id, m_root / "install/addons" / id);
  {
    CVideoDatabase db;
    ASSERT_TRUE(OpenVideoDatabase(UserData(), db));
    SetMovieScraper(db, films, "metadata.pemtar.local.movies");
    db.Close();
  }
  MapKey("f5", "UpdateLibrary(video, \"" + films + "\")");

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  Key("F5");
  ASSERT_TRUE(LogShows("VideoInfoScanner: Starting scan", 1, 60s)) << Log();
  // Some films are in the library before the server freezes.
  const std::string database = (UserData() / "Database/ZeVozora100.db").string();
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return std::stoi("0" + testsupport::SqliteOutput(database, "SELECT count(*) FROM movie")) >
               0;
      },
      120s))
      << Log();
  share.Freeze();
  ListedWithin(other.Url("guest/"), 3s);
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
  // The scan met the frozen server: a call of it gave way or was given up.
  const std::string log = Log();
  EXPECT_TRUE(log.find("CSMBClient: cutting the connections to") != std::string::npos ||
              log.find("its call gives way to") != std::string::npos)
      << log;
  EXPECT_EQ("ok", testsupport::SqliteOutput(database, "PRAGMA integrity_check"));
  const int stored = std::stoi("0" +
                               testsupport::SqliteOutput(database, "SELECT count(*) FROM movie"));
  EXPECT_GT(stored, 0);
  EXPECT_LT(stored, Films) << "the scan had ended before the server froze";
}

// The share's server dies mid-film (its connections closed): the film
// stops there with a message naming the share, the playlist's second film
// does not start, and the resume point is kept.
TEST_F(HungServersOnDisplayTest, AShareThatVanishesMidFilmSaysSo)
{
  testsupport::CSambaServer& share = testsupport::CSambaServer::Shared();
  if (!share.Running())
    GTEST_SKIP() << "no Samba server (it needs root): " << share.ErrorLog();
  int64_t unused = 0;
  const std::string made = Film("film.mkv", 5.0, unused);
  for (const char* name : {"first.mkv", "second.mkv"})
    fs::copy_file(made, share.GuestFolder() / name, fs::copy_options::overwrite_existing);
  ShareSettings(5);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  Call("Playlist.Clear", R"({"playlistid":1})");
  for (const char* name : {"first.mkv", "second.mkv"})
    Call("Playlist.Add", R"({"playlistid":1,"item":{"file":")" +
                             share.Url(std::string("guest/") + name) + R"("}})");
  Call("Player.Open", R"({"item":{"playlistid":1,"position":0}})");
  ASSERT_TRUE(testsupport::Eventually([&] { return Playing() && PlayingTime() > 3.0; }, 60s))
      << Log();
  share.Kill();
  EXPECT_TRUE(CaptionReads("Playback failed", 60s)) << Log();
  EXPECT_TRUE(LogShows("The source stopped sending: " + share.Url("guest"), 1, 10s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 20s)) << Log();
  EXPECT_EQ(std::string::npos, Log().find("DVDPlayer: Opening: " + share.Url("guest/second.mkv")))
      << Log();
  EXPECT_GT(ResumePoint(), 2.0);
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
  ASSERT_TRUE(share.Start()) << share.ErrorLog();
}

// A stream whose server never sends its first byte: Player.Open answers at
// once, the busy dialog waits for the stream, and Back, a new Player.Open
// and a quit each end that wait at once; left alone, the open fails with a
// message naming the server.
TEST_F(HungServersOnDisplayTest, AStreamThatNeverStartsHoldsNeitherTheClientNorTheUser)
{
  int64_t unused = 0;
  const std::string film = Film("film.mkv", 5.0, unused);
  testsupport::CStallingFilmServer server(film, 0, 0);
  ASSERT_TRUE(server.Running());
  const std::string stalled = R"({"file":")" + server.Url("film.mkv") + R"("})";

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  const std::string busy = "------ Window Init (DialogBusy.xml) ------";
  const auto openStalled = [&] {
    SkipLog();
    double took = 0.0;
    const CVariant answer = Open(stalled, took);
    EXPECT_EQ("OK", answer["result"].asString()) << apptest::Compact(answer);
    EXPECT_LT(took, 2.0) << "Player.Open waited for the stream";
    ASSERT_TRUE(NextLogLine(busy, 30s)) << Log();
  };

  {
    SCOPED_TRACE("Back");
    ASSERT_NO_FATAL_FAILURE(openStalled());
    SkipLog();
    const auto pressed = Clock::now();
    Key("Escape");
    ASSERT_TRUE(NextLogLine("------ Window Deinit (DialogBusy.xml) ------", 30s)) << Log();
    EXPECT_LT(SecondsSince(pressed), 1.0) << "Back left the busy dialog up";
    EXPECT_LT(PressTaken("Down"), 0.2) << "the next key waited" << KeyLines();
    EXPECT_FALSE(Playing());
  }
  {
    SCOPED_TRACE("a new Player.Open");
    ASSERT_NO_FATAL_FAILURE(openStalled());
    double took = 0.0;
    const CVariant answer = Open(R"({"file":")" + film + R"("})", took);
    EXPECT_EQ("OK", answer["result"].asString()) << apptest::Compact(answer);
    EXPECT_LT(took, 2.0) << "the new Player.Open waited";
    ASSERT_TRUE(LogShows("DVDPlayer: Opening: " + film, 1, 30s)) << Log();
    ASSERT_TRUE(testsupport::Eventually([&] { return Playing() && PlayingTime() > 0.5; }, 60s))
        << Log();
    // Played to its end, which is no error.
    ASSERT_TRUE(LogShows("CApplication::OnPlayBackEnded", 1, 120s)) << Log();
    ASSERT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 20s)) << Log();
    EXPECT_EQ(std::string::npos, Log().find("ERROR: CDVDMsgGeneralSynchronize")) << Log();
  }
  {
    SCOPED_TRACE("left alone");
    ASSERT_NO_FATAL_FAILURE(openStalled());
    EXPECT_TRUE(CaptionReads("Playback failed", 90s)) << Log();
    EXPECT_TRUE(NextLogLine("The source could not be opened: " +
                                server.Url("").substr(0, server.Url("").size() - 1),
                            30s))
        << Log();
    EXPECT_FALSE(Playing());
  }
  {
    SCOPED_TRACE("a quit");
    ASSERT_NO_FATAL_FAILURE(openStalled());
    ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
  }
}

// A server that takes the question for the stream's type and never answers
// fails the open once that question's wait has run out: the open neither
// connects again nor waits a second time. Asked by the player (a name with
// an extension) or by the start itself (a name without one), the failure
// says so in the player's words.
TEST_F(HungServersOnDisplayTest, AStreamWhoseServerNeverAnswersFailsAfterOneWait)
{
  int64_t unused = 0;
  const std::string film = Film("film.mkv", 5.0, unused);
  testsupport::AddToAdvancedSettings(UserData(), "<network>",
                                     "<network><curlclienttimeout>2</curlclienttimeout>"
                                     "<curllowspeedtime>2</curllowspeedtime></network>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  for (const char* name : {"film.mkv", "live"})
  {
    SCOPED_TRACE(name);
    testsupport::CStallingFilmServer server(film, 0, 0);
    ASSERT_TRUE(server.Running());
    const std::string url = server.Url(name);
    const std::string source = server.Url("").substr(0, server.Url("").size() - 1);
    SkipLog();
    const size_t from = Log().size();
    // The lines of the log since the open that hold every one of the parts.
    const auto lines = [&](std::initializer_list<std::string> parts) {
      std::istringstream log(Log().substr(from));
      size_t count = 0;
      for (std::string line; std::getline(log, line);)
        count += std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
          return line.find(part) != std::string::npos;
        });
      return count;
    };
    Call("Player.Open", R"({"item":{"file":")" + url + R"("}})");
    ASSERT_TRUE(NextLogLine("The source could not be opened: " + source, 60s)) << Log();
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return lines({"CGUIDialogKaiToast: showing \"Playback failed\""}) > 0; }, 30s))
        << Log();
    EXPECT_TRUE(CaptionReads("Playback failed", 60s)) << Log();
    // One question, taken and held; no open of the stream after it.
    ASSERT_TRUE(testsupport::Eventually([&] { return server.Requests() > 0; }, 30s));
    EXPECT_EQ(1, server.Requests());
    EXPECT_EQ(1u, lines({"CCurlFile::GetMimeType - " + url + " -> failed"})) << Log();
    EXPECT_EQ(0u, lines({"CurlFile::Open(", ") " + url})) << Log();
    EXPECT_EQ(1u, lines({"CGUIDialogKaiToast: showing \"Playback failed\""})) << Log();
    EXPECT_FALSE(Playing());
  }
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
}

// A playlist whose first item waits for a stream: Back gives the wait up,
// and the playlist goes no further (nothing failed, nothing more opens). A
// PlayMedia of the user's own key map whose source refuses says so once,
// in the player's words.
TEST_F(HungServersOnDisplayTest, AWaitGivenUpEndsThePlaylistAndAFailureSaysSoOnce)
{
  int64_t unused = 0;
  const std::string film = Film("film.mkv", 5.0, unused);
  testsupport::CStallingFilmServer server(film, 0, 0);
  ASSERT_TRUE(server.Running());
  std::string refused;
  {
    const testsupport::CStallingFilmServer gone(film, 0, 0);
    refused = gone.Url("gone.mkv");
  }
  MapKey("f7", "PlayMedia(&quot;" + refused + "&quot;)");

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  {
    SCOPED_TRACE("Back in a playlist");
    Call("Playlist.Clear", R"({"playlistid":1})");
    for (const std::string& file : {server.Url("film.mkv"), film})
      Call("Playlist.Add", R"({"playlistid":1,"item":{"file":")" + file + R"("}})");
    SkipLog();
    Call("Player.Open", R"({"item":{"playlistid":1,"position":0}})");
    ASSERT_TRUE(NextLogLine("------ Window Init (DialogBusy.xml) ------", 30s)) << Log();
    Key("Escape");
    ASSERT_TRUE(NextLogLine("------ Window Deinit (DialogBusy.xml) ------", 30s)) << Log();
    // The start's own stop, once the open has returned.
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          std::istringstream lines(Log());
          for (std::string line; std::getline(lines, line);)
            if (line.find("CApplication::OnPlayBackStopped: play state was") != std::string::npos &&
                line.find("starting 0") != std::string::npos)
              return true;
          return false;
        },
        30s))
        << Log();
    EXPECT_EQ(std::string::npos, Log().find("DVDPlayer: Opening: " + film)) << Log();
    EXPECT_EQ(std::string::npos, Log().find("skipping unplayable item")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("CGUIDialogKaiToast: showing")) << Log();
    EXPECT_FALSE(Playing());
  }
  {
    SCOPED_TRACE("a refused PlayMedia");
    Key("F7");
    ASSERT_TRUE(LogShows("PlayMedia could not play media", 1, 30s)) << Log();
    // A toast queued after the failure's shows after every toast of it.
    Call("GUI.ShowNotification", R"({"title":"Marker","message":"after"})");
    ASSERT_TRUE(LogShows("CGUIDialogKaiToast: showing \"Marker\"", 1, 60s)) << Log();
    EXPECT_EQ(1u, CountOf(Log(), "CGUIDialogKaiToast: showing \"Playback failed\"")) << Log();
    EXPECT_TRUE(LogShows("The source could not be opened: ", 1, 1s)) << Log();
  }
  ASSERT_NO_FATAL_FAILURE(QuitWithin(*program, 3s));
}
