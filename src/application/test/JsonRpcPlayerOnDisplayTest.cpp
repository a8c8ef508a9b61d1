// The built program played from a JSON-RPC client over its TCP port: films,
// a song and pictures made by ffmpeg, the screen read back from the display,
// the sound from the engine's file sink; every reply held to its method's
// "returns" and every notification to its description by jsonschema.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/NotingPlayer.h"
#include "application/test/PlaybackOnDisplay.h"
#include "core/LanguageCodes.h"
#include "core/Variant.h"
#include "database/Database.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LoopbackListener.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

const std::string Client = std::string(PEMTAR_SOURCE_DIR) +
                           "/src/application/test/JsonRpcTcpClient.py";
const std::string NotificationOracle = std::string(PEMTAR_SOURCE_DIR) +
                                       "/src/jsonrpc/test/AnnouncementCheck.py";

using apptest::Compact;
using apptest::Json;

double Seconds(const CVariant& time)
{
  return time["hours"].asInteger() * 3600.0 + time["minutes"].asInteger() * 60.0 +
         static_cast<double>(time["seconds"].asInteger()) +
         time["milliseconds"].asInteger() / 1000.0;
}

std::string Request(const std::string& method, const std::string& params = "{}")
{
  return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + "}";
}

class JsonRpcPlayerOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("ffprobe"))
      GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
    m_port = testsupport::FreeLoopbackPort();
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                               "</filesinkfolder></audio><jsonrpc><tcpport>" +
                               std::to_string(m_port) + "</tcpport></jsonrpc></advancedsettings>");
  }

  void Tool(const std::vector<std::string>& command)
  {
    ASSERT_EQ(0, testsupport::RunTool(command, "", "", false, 60s)) << command.front();
  }

  // Forty seconds in four colours of ten seconds (red, lime, blue, yellow), three tones of 300, 600
  // and 900 Hz in English, German and French, two subtitle tracks and two chapters.
  std::string Film(const std::string& name)
  {
    m_root.Write("one.srt", "1\n00:00:01,000 --> 00:00:39,000\nFirst\n\n");
    m_root.Write("two.srt", "1\n00:00:01,000 --> 00:00:39,000\nSecond\n\n");
    m_root.Write("chapters.txt", ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=20000\n"
                                 "title=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=20000\nEND=40000\n"
                                 "title=Two\n");
    const std::string film = m_root.Path(name);
    std::vector<std::string> make = {"ffmpeg", "-v", "error"};
    for (const char* colour : {"red", "lime", "blue", "yellow"})
      make.insert(make.end(),
                  {"-f", "lavfi", "-i", std::string("color=s=320x240:r=25:d=10:c=") + colour});
    for (const char* frequency : {"300", "600", "900"})
      make.insert(make.end(),
                  {"-f", "lavfi", "-i",
                   std::string("sine=sample_rate=48000:duration=40:frequency=") + frequency});
    make.insert(make.end(), {"-i",
                             m_root.Path("one.srt"),
                             "-i",
                             m_root.Path("two.srt"),
                             "-f",
                             "ffmetadata",
                             "-i",
                             m_root.Path("chapters.txt"),
                             "-filter_complex",
                             "[0][1][2][3]concat=n=4:v=1:a=0,format=yuv420p[v]",
                             "-map",
                             "[v]",
                             "-map",
                             "4",
                             "-map",
                             "5",
                             "-map",
                             "6",
                             "-map",
                             "7",
                             "-map",
                             "8",
                             "-map_chapters",
                             "9",
                             "-metadata",
                             "title=Four Colours",
                             "-metadata:s:a:0",
                             "language=eng",
                             "-metadata:s:a:1",
                             "language=ger",
                             "-metadata:s:a:2",
                             "language=fre",
                             "-metadata:s:s:0",
                             "language=eng",
                             "-metadata:s:s:1",
                             "language=spa",
                             "-c:v",
                             "libx264",
                             "-preset",
                             "ultrafast",
                             "-g",
                             "25",
                             "-c:a",
                             "aac",
                             "-c:s",
                             "srt",
                             "-y",
                             film});
    Tool(make);
    return film;
  }

  // A short film of one colour with a tone.
  std::string Clip(const std::string& name, const std::string& colour, int seconds = 60)
  {
    const std::string clip = m_root.Path(name);
    fs::create_directories(fs::path(clip).parent_path());
    Tool({"ffmpeg",
          "-v",
          "error",
          "-f",
          "lavfi",
          "-i",
          "color=s=160x120:r=25:c=" + colour + ":d=" + std::to_string(seconds),
          "-f",
          "lavfi",
          "-i",
          "sine=frequency=500:duration=" + std::to_string(seconds),
          "-c:v",
          "libx264",
          "-preset",
          "ultrafast",
          "-pix_fmt",
          "yuv420p",
          "-c:a",
          "aac",
          "-shortest",
          "-y",
          clip});
    return clip;
  }

  void Start()
  {
    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          std::string out;
          return testsupport::RunToolForOutput(
                     {"/usr/bin/python3", "-c",
                      "import socket;socket.create_connection(('127.0.0.1'," +
                          std::to_string(m_port) + "),timeout=1)"},
                     out, true) == 0;
        },
        60s))
        << Log();
    ASSERT_TRUE(FindWindow());
  }

  // The replies to the requests, sent one after another on one connection;
  // the notifications that came meanwhile are kept for the schema check.
  std::vector<CVariant> Calls(const std::vector<std::string>& requests)
  {
    CVariant session;
    if (m_via == Via::Http)
    {
      // One POST each, numbered as the other clients number them.
      for (size_t i = 0; i < requests.size(); ++i)
      {
        CVariant body = Json(requests[i]);
        body["id"] = static_cast<int64_t>(i + 1);
        std::string out;
        testsupport::RunToolForOutput(
            {"curl", "-s", "--max-time", "60", "-H", "Content-Type: application/json", "-d",
             Compact(body), "http://127.0.0.1:" + std::to_string(m_httpPort) + "/jsonrpc"},
            out, true);
        session["replies"].push_back(out);
      }
      session["notifications"] = CVariant(CVariant::VariantTypeArray);
    }
    else
      session = apptest::RunJsonRpcClient(m_via == Via::WebSocket ? "wscalls" : "session", m_port,
                                          requests, m_root.Path("requests.json"));
    std::vector<CVariant> parsed;
    for (size_t i = 0; i < requests.size(); ++i)
    {
      const std::string text = session["replies"][static_cast<unsigned>(i)].asString();
      parsed.push_back(Json(text));
      CVariant entry;
      entry["method"] = Json(requests[i])["method"];
      entry["reply"] = text;
      // An error answers no "returns".
      if (!parsed.back().isMember("error"))
        m_replies.push_back(entry);
    }
    const CVariant& notifications = session["notifications"];
    for (auto it = notifications.arrayBegin(); it != notifications.arrayEnd(); ++it)
    {
      m_heard.insert((*it)["method"].asString());
      // A backward seek's offset is negative, which the description's time
      // object cannot hold.
      const CVariant& offset = (*it)["params"]["data"]["player"]["seekoffset"];
      if (offset["seconds"].asInteger() < 0 || offset["milliseconds"].asInteger() < 0 ||
          offset["minutes"].asInteger() < 0 || offset["hours"].asInteger() < 0)
        continue;
      CVariant announcement;
      announcement["name"] = (*it)["method"];
      announcement["data"] = (*it)["params"]["data"];
      m_notifications.push_back(announcement);
    }
    return parsed;
  }

  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    return Calls({Request(method, params)}).front();
  }
  CVariant Result(const std::string& method, const std::string& params = "{}")
  {
    const CVariant reply = Call(method, params);
    EXPECT_TRUE(reply.isMember("result")) << method << " " << params << ": " << Compact(reply);
    return reply["result"];
  }
  int ErrorOf(const std::string& method, const std::string& params)
  {
    return static_cast<int>(Call(method, params)["error"]["code"].asInteger());
  }

  std::string ActivePlayers() { return Compact(Result("Player.GetActivePlayers")); }
  bool PlayersBecome(const std::string& players, std::chrono::milliseconds limit = 30s)
  {
    return testsupport::Eventually([&] { return ActivePlayers() == players; }, limit);
  }
  CVariant Properties(int player, const std::string& names)
  {
    return Result("Player.GetProperties",
                  R"({"playerid":)" + std::to_string(player) + R"(,"properties":)" + names + "}");
  }
  double Time(int player = 1) { return Seconds(Properties(player, R"(["time"])")["time"]); }
  // Once the clock has moved past the position, the picture shows it.
  bool TimeReaches(double from, double to, std::chrono::milliseconds limit = 20s)
  {
    return testsupport::Eventually(
        [&] {
          const double now = Time();
          return now >= from && now <= to;
        },
        limit);
  }

  void Shot(const std::string& name)
  {
    const fs::path shots = "/tmp/shots-rpcplayer";
    fs::create_directories(shots);
    Capture(m_xvfb.Display(), shots / name);
  }

  void ExpectRepliesAndNotificationsFitTheirSchemas()
  {
    const CVariant introspect = Json([&] {
      std::string out;
      m_root.Write("introspect.json", R"([{"jsonrpc":"2.0","method":"JSONRPC.Introspect"}])");
      testsupport::RunToolForOutput({"/usr/bin/python3", Client, "session", std::to_string(m_port),
                                     m_root.Path("introspect.json")},
                                    out);
      return Json(out)["replies"][0u].asString();
    }());
    ASSERT_TRUE(introspect["result"].isMember("types")) << "the program answers no longer";
    apptest::ExpectRepliesFitTheirSchemas(introspect["result"], m_replies, m_root.Path("run.json"));
    std::string report;
    CVariant heard(CVariant::VariantTypeArray);
    for (const CVariant& entry : m_notifications)
      heard.push_back(entry);
    EXPECT_EQ(0, testsupport::RunToolForOutput(
                     {"/usr/bin/python3", NotificationOracle,
                      m_root.Write("document.json", Compact(introspect["result"])),
                      m_root.Write("heard.json", Compact(heard))},
                     report))
        << report;
  }

  // The web server on a free port from the next start, without a password.
  void WebServerOn()
  {
    m_httpPort = testsupport::FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(
        SetUserSettings(UserData(), {{"webserver", "true"},
                                     {"webserverport", std::to_string(m_httpPort)},
                                     {"webserverpassword", ""}}));
  }

  enum class Via
  {
    Tcp,
    Http,
    WebSocket
  };
  Via m_via = Via::Tcp;
  int m_httpPort = 0;
  int m_port = 0;
  std::optional<CRunning> m_program;
  std::vector<CVariant> m_replies;
  std::vector<CVariant> m_notifications;
  std::set<std::string> m_heard;
};

} // namespace

TEST_F(JsonRpcPlayerOnDisplayTest, AClientPlaysAFilmASongAndPictures)
{
  const std::string film = Film("film.mkv");
  const std::string song = m_root.Path("song.flac");
  Tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=44100:duration=10", "-y", song});
  fs::create_directories(m_root.Path("pictures"));
  const std::vector<std::string> colours = {"red", "lime", "blue", "yellow"};
  for (size_t i = 0; i < colours.size(); ++i)
    Tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=s=320x240:c=" + colours[i],
          "-frames:v", "1", "-y",
          m_root.Path("pictures/" + std::string(1, static_cast<char>('a' + i)) + ".png")});
  std::string probed;
  testsupport::RunToolForOutput(
      {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", film},
      probed);
  const double duration = std::atof(probed.c_str());

  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ("[]", ActivePlayers());
  // Nothing plays: either player id names its own playlist.
  EXPECT_EQ(1, Properties(1, R"(["playlistid"])")["playlistid"].asInteger());
  EXPECT_EQ(0, Properties(0, R"(["playlistid"])")["playlistid"].asInteger());

  EXPECT_EQ("OK", Result("Player.Open", R"({"item":{"file":")" + film + R"("}})").asString());
  ASSERT_TRUE(PlayersBecome(R"([{"playerid":1,"type":"video"}])")) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 20s)) << Log();
  // The first colour is on the screen while the clock is in its ten seconds.
  EXPECT_TRUE(CentreIs("red")) << Log();
  EXPECT_LT(Time(), 10.0);
  Shot("film-playing.png");

  const CVariant properties = Properties(
      1, R"(["time","totaltime","percentage","speed","audiostreams","subtitles",)"
         R"("currentaudiostream","canseek","type","playlistid","live"])");
  // A file played alone is no entry of the playlist: its position is -1,
  // which the description's position type does not hold.
  EXPECT_EQ(-1, Properties(1, R"(["position"])")["position"].asInteger());
  m_replies.pop_back();
  EXPECT_NEAR(duration, Seconds(properties["totaltime"]), 1.0) << Compact(properties);
  EXPECT_EQ(1, properties["speed"].asInteger());
  EXPECT_EQ("video", properties["type"].asString());
  EXPECT_FALSE(properties["live"].asBoolean());
  EXPECT_TRUE(properties["canseek"].asBoolean());
  const CVariant& audio = properties["audiostreams"];
  ASSERT_EQ(3u, audio.size()) << Compact(properties);
  const char* const languages[] = {"eng", "ger", "fre"};
  for (unsigned i = 0; i < 3; ++i)
  {
    EXPECT_EQ(static_cast<int64_t>(i), audio[i]["index"].asInteger());
    EXPECT_TRUE(CLanguageCodes::GetInstance().CompareLanguageCodes(languages[i],
                                                                   audio[i]["language"].asString()))
        << Compact(audio[i]);
  }
  EXPECT_EQ(2u, properties["subtitles"].size()) << Compact(properties);
  EXPECT_EQ(0, properties["currentaudiostream"]["index"].asInteger());

  const CVariant item = Result("Player.GetItem",
                               R"({"playerid":1,"properties":["title","file","duration"]})");
  EXPECT_EQ(film, item["item"]["file"].asString()) << Compact(item);
  EXPECT_TRUE(item["item"].isMember("label")) << Compact(item);
  // While the film plays from the video playlist, player 0 names nothing.
  EXPECT_EQ(-32100, ErrorOf("Player.GetProperties", R"({"playerid":0,"properties":["time"]})"));
  EXPECT_EQ(-32100, ErrorOf("Player.GetItem", R"({"playerid":0})"));

  // Paused, the clock and the picture stand still.
  EXPECT_EQ(R"({"speed":0})", Compact(Result("Player.PlayPause", R"({"playerid":1})")));
  const double pausedAt = Time();
  const CScreen paused = Capture(m_xvfb.Display(), m_root / "paused1.png");
  std::this_thread::sleep_for(1s);
  const CScreen later = Capture(m_xvfb.Display(), m_root / "paused2.png");
  EXPECT_DOUBLE_EQ(pausedAt, Time());
  EXPECT_EQ(ColourOf(paused.At(0.5, 0.4)), ColourOf(later.At(0.5, 0.4)));
  Shot("film-paused.png");
  EXPECT_EQ(R"({"speed":1})", Compact(Result("Player.PlayPause", R"({"playerid":1})")));
  // false on a running film pauses it, and a second false sends nothing.
  EXPECT_EQ(R"({"speed":0})",
            Compact(Result("Player.PlayPause", R"({"playerid":1,"play":false})")));
  EXPECT_EQ(R"({"speed":0})",
            Compact(Result("Player.PlayPause", R"({"playerid":1,"play":false})")));
  EXPECT_EQ(R"({"speed":1})", Compact(Result("Player.PlayPause", R"({"playerid":1,"play":true})")));

  // Half way is the third colour.
  const CVariant sought = Result("Player.Seek", R"({"playerid":1,"value":{"percentage":50}})");
  EXPECT_TRUE(sought.isMember("percentage") && sought.isMember("totaltime")) << Compact(sought);
  EXPECT_TRUE(TimeReaches(19.0, 24.0)) << Time();
  EXPECT_TRUE(CentreIs("blue")) << Log();
  Shot("film-sought-half.png");
  Result("Player.Seek", R"({"playerid":1,"value":{"time":{"seconds":35}}})");
  EXPECT_TRUE(TimeReaches(34.0, 38.5)) << Time();
  EXPECT_TRUE(CentreIs("yellow")) << Log();
  const double beforeStep = Time();
  Result("Player.Seek", R"({"playerid":1,"value":"smallbackward"})");
  EXPECT_TRUE(testsupport::Eventually([&] { return Time() < beforeStep - 5.0; }, 10s)) << Time();
  Result("Player.Seek", R"({"playerid":1,"value":{"time":{"seconds":2}}})");
  EXPECT_TRUE(TimeReaches(1.0, 4.5)) << Time();
  // Outside 0 to 100 the request is refused before any player sees it.
  const double beforeRefused = Time();
  EXPECT_EQ(-32602, ErrorOf("Player.Seek", R"({"playerid":1,"value":150})"));
  EXPECT_EQ(-32602, ErrorOf("Player.Seek", R"({"playerid":1,"value":{"percentage":-1}})"));
  EXPECT_LT(Time(), beforeRefused + 3.0);

  EXPECT_EQ(R"({"speed":2})", Compact(Result("Player.SetSpeed", R"({"playerid":1,"speed":2})")));
  EXPECT_EQ(2, Properties(1, R"(["speed"])")["speed"].asInteger());
  EXPECT_EQ(R"({"speed":1})", Compact(Result("Player.SetSpeed", R"({"playerid":1,"speed":1})")));

  // Streams: "previous" from the first is the last; then the third plays.
  EXPECT_EQ("OK",
            Result("Player.SetAudioStream", R"({"playerid":1,"stream":"previous"})").asString());
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return Properties(1, R"(["currentaudiostream"])")["currentaudiostream"]["index"]
                   .asInteger() == 2;
      },
      5s));
  EXPECT_EQ(-32602, ErrorOf("Player.SetAudioStream", R"({"playerid":1,"stream":3})"));
  EXPECT_EQ(
      "OK",
      Result("Player.SetSubtitle", R"({"playerid":1,"subtitle":1,"enable":true})").asString());
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        const CVariant now = Properties(1, R"(["currentsubtitle","subtitleenabled"])");
        return now["currentsubtitle"]["index"].asInteger() == 1 &&
               now["subtitleenabled"].asBoolean();
      },
      5s));
  EXPECT_EQ("OK", Result("Player.SetSubtitle", R"({"playerid":1,"subtitle":"off"})").asString());
  EXPECT_FALSE(Properties(1, R"(["subtitleenabled"])")["subtitleenabled"].asBoolean());
  // The French tone plays for a few seconds before the film stops.
  Result("Player.Seek", R"({"playerid":1,"value":{"time":{"seconds":5}}})");
  std::this_thread::sleep_for(4s);

  EXPECT_EQ("OK", Result("Player.Stop", R"({"playerid":1})").asString());
  EXPECT_TRUE(PlayersBecome("[]")) << Log();

  // The song plays as audio from the music playlist, without video streams.
  EXPECT_EQ("OK", Result("Player.Open", R"({"item":{"file":")" + song + R"("}})").asString());
  ASSERT_TRUE(PlayersBecome(R"([{"playerid":0,"type":"audio"}])")) << Log();
  EXPECT_EQ(R"({"audiostreams":[],"subtitles":[],"type":"audio"})",
            Compact(Properties(0, R"(["type","audiostreams","subtitles"])")));
  EXPECT_EQ(-32100, ErrorOf("Player.SetAudioStream", R"({"playerid":0,"stream":0})"));
  std::this_thread::sleep_for(3s);
  EXPECT_EQ("OK", Result("Player.Stop", R"({"playerid":0})").asString());
  EXPECT_TRUE(PlayersBecome("[]")) << Log();

  // The pictures in name order, stepped through by hand.
  EXPECT_EQ("OK", Result("Player.Open", R"({"item":{"path":")" + m_root.Path("pictures") +
                                            R"("},"options":{"shuffled":false}})")
                      .asString());
  ASSERT_TRUE(PlayersBecome(R"([{"playerid":2,"type":"picture"}])")) << Log();
  EXPECT_TRUE(CentreIs("red")) << Log();
  EXPECT_EQ(R"({"speed":0})", Compact(Result("Player.PlayPause", R"({"playerid":2})")));
  Shot("slide-1.png");
  for (size_t i = 1; i < colours.size(); ++i)
  {
    EXPECT_EQ("OK", Result("Player.GoTo", R"({"playerid":2,"to":"next"})").asString());
    EXPECT_TRUE(CentreIs(colours[i])) << i << Log();
    if (i == 2)
    {
      const CVariant slide = Properties(2, R"(["percentage","position","shuffled"])");
      EXPECT_DOUBLE_EQ(75.0, slide["percentage"].asDouble()) << Compact(slide);
      EXPECT_EQ(2, slide["position"].asInteger());
      EXPECT_FALSE(slide["shuffled"].asBoolean());
      Shot("slide-3.png");
    }
  }
  const CVariant slides = Result("Playlist.GetItems", R"({"playlistid":2,"properties":["file"]})");
  ASSERT_EQ(4u, slides["items"].size()) << Compact(slides);
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(m_root.Path("pictures/" + std::string(1, static_cast<char>('a' + i)) + ".png"),
              slides["items"][i]["file"].asString());
  EXPECT_EQ("picture", Result("Player.GetItem", R"({"playerid":2})")["item"]["type"].asString());
  EXPECT_EQ("OK", Result("Player.Zoom", R"({"playerid":2,"zoom":1})").asString());
  EXPECT_EQ("OK", Result("Player.Rotate", R"({"playerid":2})").asString());
  EXPECT_EQ(-32100, ErrorOf("Player.Zoom", R"({"playerid":1,"zoom":"in"})"));
  EXPECT_EQ(-32100, ErrorOf("Playlist.Insert",
                            R"({"playlistid":2,"position":0,"item":{"file":"/x.png"}})"));
  // A song added to the running show adds nothing, since its picture data
  // cannot be read, and says so.
  const CVariant refused = Call("Playlist.Add",
                                R"({"playlistid":2,"item":{"file":")" + song + R"("}})");
  EXPECT_EQ(-32602, refused["error"]["code"].asInteger()) << Compact(refused);
  EXPECT_EQ("None of the items is a picture whose details could be read",
            refused["error"]["data"]["message"].asString());
  EXPECT_EQ(4, Result("Playlist.GetProperties", R"({"playlistid":2,"properties":["size"]})")["size"]
                   .asInteger());
  // A photograph with camera data, made after its folder was listed, joins
  // the running show and is shown.
  const std::string photo = m_root.Path("photo.jpg");
  Tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=s=320x240:c=lime", "-frames:v", "1",
        "-y", photo});
  Tool({"exiftool", "-q", "-overwrite_original", "-Make=Pemtar", "-Model=Bench", photo});
  EXPECT_EQ(
      "OK",
      Result("Playlist.Add", R"({"playlistid":2,"item":{"file":")" + photo + R"("}})").asString());
  const CVariant shown = Result("Playlist.GetItems", R"({"playlistid":2,"properties":["file"]})");
  ASSERT_EQ(5u, shown["items"].size()) << Compact(shown) << Log();
  EXPECT_EQ(photo, shown["items"][4]["file"].asString());
  EXPECT_EQ("OK", Result("Player.GoTo", R"({"playerid":2,"to":"next"})").asString());
  EXPECT_TRUE(CentreIs("lime")) << Log();
  Shot("slide-photo.png");
  EXPECT_EQ("OK", Result("Player.Stop", R"({"playerid":2})").asString());
  EXPECT_TRUE(PlayersBecome("[]")) << Log();
  EXPECT_EQ("OK", Result("Playlist.Clear", R"({"playlistid":2})").asString());
  EXPECT_EQ(0, Result("Playlist.GetProperties", R"({"playlistid":2,"properties":["size"]})")["size"]
                   .asInteger());

  // Live TV has not started: its forms fail to execute.
  EXPECT_EQ(-32100, ErrorOf("Player.Open", R"({"item":{"channelid":1}})"));
  EXPECT_EQ(-32100, ErrorOf("Player.Open", R"({"item":{"recordingid":1}})"));

  for (const char* heard : {"Player.OnPlay", "Player.OnPause", "Player.OnSeek", "Player.OnStop"})
    EXPECT_EQ(1u, m_heard.count(heard)) << heard;
  ExpectRepliesAndNotificationsFitTheirSchemas();

  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait()) << Log();

  // The film's last seconds carry the third stream's 900 Hz; the song 440 Hz.
  std::vector<CRecording> recordings;
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
    recordings.push_back(ReadRecording(entry.path()));
  bool filmTone = false;
  bool songTone = false;
  for (const CRecording& recording : recordings)
  {
    size_t last = recording.left.size();
    while (last > 0 && std::fabs(recording.left[last - 1]) <= 1e-3f)
      --last;
    const double end = recording.rate ? static_cast<double>(last) / recording.rate : 0.0;
    if (end - recording.Onset() < 2.0)
      continue;
    const double tail = recording.Frequency(end - 2.0, end - 0.3);
    std::printf("a recording of %.1f s ends at %.0f Hz\n", end - recording.Onset(), tail);
    filmTone = filmTone || std::fabs(tail - 900.0) < 10.0;
    songTone = songTone || std::fabs(tail - 440.0) < 5.0;
  }
  EXPECT_TRUE(filmTone) << "the third audio stream was not heard";
  EXPECT_TRUE(songTone) << "the song was not heard";
}

// A smart playlist of the library's Rock songs, opened by a client, fills
// the music playlist with those songs in title order and plays the first.
TEST_F(JsonRpcPlayerOnDisplayTest, ASmartPlaylistPlaysTheSongsItSelects)
{
  CAlbum album;
  album.strAlbum = "Blue";
  album.artistCredits = {CArtistCredit("Singer", "", "")};
  for (const char* title : {"Two", "One", "Three"})
  {
    const std::string file = m_root.Path(std::string(title) + ".flac");
    Tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=44100:duration=10", "-y", file});
    CSong song;
    song.strFileName = file;
    song.strTitle = title;
    song.genre = {std::string(title) == "Two" ? "Pop" : "Rock"};
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
  }
  {
    CAdvancedSettings::GetInstance().Initialize();
    CMusicDatabase db;
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    ASSERT_TRUE(db.Update(settings));
    ASSERT_TRUE(db.AddAlbum(album));
    db.Close();
  }
  const std::string playlist = m_root.Write("rock.xsp", R"(<?xml version="1.0" encoding="UTF-8"?>
<smartplaylist type="songs">
  <name>Rock by title</name>
  <rule field="genre" operator="is">Rock</rule>
  <order direction="ascending">title</order>
</smartplaylist>)");

  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ("OK", Result("Player.Open", R"({"item":{"file":")" + playlist + R"("}})").asString());
  ASSERT_TRUE(PlayersBecome(R"([{"playerid":0,"type":"audio"}])")) << Log();
  const CVariant items = Result("Playlist.GetItems",
                                R"({"playlistid":0,"properties":["file"]})")["items"];
  std::vector<std::string> files;
  for (unsigned int i = 0; i < items.size(); ++i)
    files.push_back(items[i]["file"].asString());
  EXPECT_EQ((std::vector<std::string>{m_root.Path("One.flac"), m_root.Path("Three.flac")}), files)
      << Log();
  EXPECT_EQ(0, Properties(0, R"(["position"])")["position"].asInteger());
  EXPECT_NE(std::string::npos,
            Log().find("CApplication::ProcessAndStartPlaylist(Rock by title, 0)"))
      << Log();
  EXPECT_EQ("OK", Result("Player.Stop", R"({"playerid":0})").asString());
  EXPECT_TRUE(PlayersBecome("[]")) << Log();
}

// A film and a song of the libraries, opened by a client: Player.OnPlay
// names each by its type and library id, the id Player.GetItem gives.
TEST_F(JsonRpcPlayerOnDisplayTest, PlayNotificationsNameTheLibraryItem)
{
  const std::string film = Clip("Gamma.mkv", "blue");
  const std::string song = m_root.Path("Tune.flac");
  Tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=44100:duration=30", "-y", song});
  {
    CAdvancedSettings::GetInstance().Initialize();
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    CVideoDatabase videos;
    ASSERT_TRUE(videos.Update(settings));
    CVideoInfoTag tag;
    tag.m_strTitle = "Gamma";
    ASSERT_GT(videos.SetDetailsForMovie(film, tag, {}), 0);
    videos.Close();
    CAlbum album;
    album.strAlbum = "Blue";
    album.artistCredits = {CArtistCredit("Singer", "", "")};
    CSong track;
    track.strFileName = song;
    track.strTitle = "Tune";
    track.artistCredits = album.artistCredits;
    album.songs.push_back(track);
    CMusicDatabase music;
    ASSERT_TRUE(music.Update(settings));
    ASSERT_TRUE(music.AddAlbum(album));
    music.Close();
  }
  ASSERT_NO_FATAL_FAILURE(Start());

  const struct
  {
    const char* open;
    int player;
    const char* type;
  } cases[] = {{R"({"item":{"movieid":1}})", 1, "movie"}, {R"({"item":{"songid":1}})", 0, "song"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.type);
    m_notifications.clear();
    EXPECT_EQ("OK", Result("Player.Open", c.open).asString());
    ASSERT_TRUE(PlayersBecome(R"([{"playerid":)" + std::to_string(c.player) + R"(,"type":")" +
                              (c.player == 0 ? "audio" : "video") + R"("}])"))
        << Log();
    const CVariant playing = Result("Player.GetItem",
                                    R"({"playerid":)" + std::to_string(c.player) + "}")["item"];
    EXPECT_EQ(c.type, playing["type"].asString()) << Compact(playing);
    CVariant heard;
    for (const CVariant& notification : m_notifications)
      if (notification["name"].asString() == "Player.OnPlay")
        heard = notification["data"]["item"];
    EXPECT_EQ(c.type, heard["type"].asString()) << Compact(heard);
    EXPECT_EQ(playing["id"].asInteger(), heard["id"].asInteger()) << Compact(heard);
    EXPECT_GT(heard["id"].asInteger(), 0) << Compact(heard);
    EXPECT_EQ("OK",
              Result("Player.Stop", R"({"playerid":)" + std::to_string(c.player) + "}").asString());
    EXPECT_TRUE(PlayersBecome("[]")) << Log();
  }
  ExpectRepliesAndNotificationsFitTheirSchemas();
}

TEST_F(JsonRpcPlayerOnDisplayTest, AClientFillsAndPlaysTheVideoPlaylist)
{
  const std::string red = Clip("list/red.mkv", "red");
  const std::string lime = Clip("list/lime.mkv", "lime");
  const std::string blue = Clip("list/blue.mkv", "blue");
  const std::string folder = m_root.Path("folder");
  const std::string first = Clip("folder/1.mkv", "yellow");
  const std::string second = Clip("folder/sub/2.mkv", "lime");
  // A link back up: the gathering must end all the same.
  fs::create_directory_symlink(folder, m_root.Path("folder/sub/loop"));
  const std::string missing = m_root.Path("list/missing.mkv");
  const std::string film = Film("film.mkv");
  const std::string broken = m_root.Path("broken.mkv");
  {
    const std::string whole = ReadFile(film);
    testsupport::WriteFile(broken, whole.substr(0, 3000));
  }
  // An external player that notes what it was handed.
  const std::string noted = m_root.Path("external.txt");
  UseNotingPlayer(m_root, UserData(), noted, false);

  ASSERT_NO_FATAL_FAILURE(Start());
  const auto file = [](const std::string& path) { return R"({"file":")" + path + R"("})"; };
  const auto add = [&](const std::string& item) {
    return Call("Playlist.Add", R"({"playlistid":1,"item":)" + item + "}");
  };
  const auto files = [&](const std::string& params) {
    std::vector<std::string> out;
    const CVariant items = Result("Playlist.GetItems", params)["items"];
    for (auto it = items.arrayBegin(); it != items.arrayEnd(); ++it)
      out.push_back(fs::path((*it)["file"].asString()).filename().string());
    return out;
  };
  const std::string all = R"({"playlistid":1,"properties":["file"]})";

  EXPECT_EQ("OK", Result("Playlist.Clear", R"({"playlistid":1})").asString());
  EXPECT_EQ("OK", add(file(red))["result"].asString());
  EXPECT_EQ("OK", add(R"({"directory":")" + folder + R"(","recursive":true})")["result"].asString())
      << Log();
  EXPECT_EQ(-32602, add(file(missing))["error"]["code"].asInteger());
  EXPECT_EQ("OK", add("[" + file(missing) + "," + file(lime) + "]")["result"].asString());
  EXPECT_EQ((std::vector<std::string>{"red.mkv", "1.mkv", "2.mkv", "lime.mkv"}), files(all));
  const CVariant page = Result("Playlist.GetItems", R"({"playlistid":1,"properties":["file"],)"
                                                    R"("limits":{"start":1,"end":3}})");
  EXPECT_EQ(R"({"end":3,"start":1,"total":4})", Compact(page["limits"]));
  EXPECT_EQ(2u, page["items"].size());

  EXPECT_EQ("OK",
            Result("Playlist.Insert", R"({"playlistid":1,"position":0,"item":)" + file(blue) + "}")
                .asString());
  EXPECT_EQ("OK",
            Result("Playlist.Swap", R"({"playlistid":1,"position1":0,"position2":1})").asString());
  EXPECT_EQ((std::vector<std::string>{"red.mkv", "blue.mkv", "1.mkv", "2.mkv", "lime.mkv"}),
            files(all));
  EXPECT_EQ(R"({"size":5,"type":"video"})",
            Compact(Result("Playlist.GetProperties",
                           R"({"playlistid":1,"properties":["type","size"]})")));
  EXPECT_EQ(
      R"([{"playlistid":0,"type":"audio"},{"playlistid":1,"type":"video"},{"playlistid":2,"type":"picture"}])",
      Compact(Result("Playlist.GetPlaylists")));

  // The third entry plays; it cannot be taken out while it does.
  EXPECT_EQ("OK", Result("Player.Open", R"({"item":{"playlistid":1,"position":2}})").asString());
  ASSERT_TRUE(PlayersBecome(R"([{"playerid":1,"type":"video"}])")) << Log();
  EXPECT_TRUE(CentreIs("yellow")) << Log();
  Shot("playlist-third.png");
  EXPECT_EQ(2, Properties(1, R"(["position"])")["position"].asInteger());
  EXPECT_EQ(-32602, ErrorOf("Playlist.Remove", R"({"playlistid":1,"position":2})"));
  EXPECT_EQ("OK", Result("Playlist.Remove", R"({"playlistid":1,"position":4})").asString());
  EXPECT_EQ(4, Result("Playlist.GetProperties", R"({"playlistid":1,"properties":["size"]})")["size"]
                   .asInteger());

  std::vector<std::string> repeats;
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ("OK", Result("Player.SetRepeat", R"({"playerid":1,"repeat":"cycle"})").asString());
    repeats.push_back(Properties(1, R"(["repeat"])")["repeat"].asString());
  }
  EXPECT_EQ((std::vector<std::string>{"all", "one", "off"}), repeats);
  EXPECT_EQ("OK", Result("Player.SetShuffle", R"({"playerid":1,"shuffle":true})").asString());
  EXPECT_TRUE(Properties(1, R"(["shuffled"])")["shuffled"].asBoolean());
  EXPECT_EQ("OK", Result("Player.SetShuffle", R"({"playerid":1,"shuffle":"toggle"})").asString());
  EXPECT_FALSE(Properties(1, R"(["shuffled"])")["shuffled"].asBoolean());

  EXPECT_EQ("OK", Result("Player.GoTo", R"({"playerid":1,"to":"next"})").asString());
  EXPECT_TRUE(CentreIs("lime")) << Log();
  EXPECT_EQ(3, Properties(1, R"(["position"])")["position"].asInteger());
  EXPECT_EQ("OK", Result("Player.GoTo", R"({"playerid":1,"to":"previous"})").asString());
  EXPECT_TRUE(CentreIs("yellow")) << Log();
  EXPECT_EQ("OK", Result("Player.GoTo", R"({"playerid":1,"to":0})").asString());
  EXPECT_TRUE(CentreIs("red")) << Log();
  EXPECT_EQ("OK", Result("Player.Stop", R"({"playerid":1})").asString());
  EXPECT_TRUE(PlayersBecome("[]")) << Log();
  EXPECT_EQ("OK", Result("Playlist.Clear", R"({"playlistid":1})").asString());
  EXPECT_EQ(0, Result("Playlist.GetProperties", R"({"playlistid":1,"properties":["size"]})")["size"]
                   .asInteger());

  // Where a single item starts.
  EXPECT_EQ("OK",
            Result("Player.Open", R"({"item":{"file":")" + film +
                                      R"("},"options":{"resume":{"minutes":0,"seconds":12}}})")
                .asString());
  ASSERT_TRUE(PlayersBecome(R"([{"playerid":1,"type":"video"}])")) << Log();
  EXPECT_TRUE(TimeReaches(11.0, 15.0)) << Time();
  EXPECT_EQ("OK", Result("Player.Stop", R"({"playerid":1})").asString());
  ASSERT_TRUE(PlayersBecome("[]")) << Log();
  EXPECT_EQ("OK",
            Result("Player.Open", R"({"item":{"file":")" + film + R"("},"options":{"resume":50}})")
                .asString());
  ASSERT_TRUE(PlayersBecome(R"([{"playerid":1,"type":"video"}])")) << Log();
  EXPECT_TRUE(TimeReaches(19.0, 24.0)) << Time();
  EXPECT_EQ("OK", Result("Player.Stop", R"({"playerid":1})").asString());
  ASSERT_TRUE(PlayersBecome("[]")) << Log();

  // A file that cannot play is answered "OK" and leaves no player behind.
  EXPECT_EQ("OK", Result("Player.Open", R"({"item":{"file":")" + broken + R"("}})").asString());
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(PlayersBecome("[]", 10s)) << Log();

  // The configured external player: listed, and run with the file.
  const CVariant players = Result("Player.GetPlayers");
  int recorder = 0;
  for (auto it = players.arrayBegin(); it != players.arrayEnd(); ++it)
    if ((*it)["name"].asString() == "Recorder")
    {
      EXPECT_EQ("external", (*it)["type"].asString()) << Compact(*it);
      recorder = static_cast<int>((*it)["playercoreid"].asInteger());
    }
  ASSERT_GT(recorder, 0) << Compact(players);
  const std::string audioOnly = Compact(Result("Player.GetPlayers", R"({"media":"audio"})"));
  EXPECT_EQ(std::string::npos, audioOnly.find("Recorder")) << audioOnly;
  EXPECT_EQ(-32602, ErrorOf("Player.Open",
                            R"({"item":{"file":")" + red + R"("},"options":{"playercoreid":99}})"));
  EXPECT_EQ("OK", Result("Player.Open", R"({"item":{"file":")" + red +
                                            R"("},"options":{"playercoreid":)" +
                                            std::to_string(recorder) + "}}")
                      .asString());
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(noted); }, 30s)) << Log();
  EXPECT_EQ(red + "\n", ReadFile(noted));

  for (const char* heard : {"Playlist.OnAdd", "Playlist.OnRemove", "Playlist.OnClear"})
    EXPECT_EQ(1u, m_heard.count(heard)) << heard;
  ExpectRepliesAndNotificationsFitTheirSchemas();
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait()) << Log();
}

// The same script over the TCP port, over HTTP with curl and over a
// WebSocket gets the same replies and plays the same.
TEST_F(JsonRpcPlayerOnDisplayTest, TheSameScriptOverEachTransport)
{
  const std::string red = Clip("red.mkv", "red");
  const std::string lime = Clip("lime.mkv", "lime");
  ASSERT_NO_FATAL_FAILURE(WebServerOn());
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto script = [&] {
    std::vector<std::string> replies;
    const auto say = [&](const std::string& method, const std::string& params) {
      const CVariant reply = Call(method, params);
      EXPECT_TRUE(reply.isMember("result")) << method << ": " << Compact(reply);
      replies.push_back(Compact(reply["result"]));
    };
    say("Playlist.Clear", R"({"playlistid":1})");
    say("Playlist.Add",
        R"({"playlistid":1,"item":[{"file":")" + red + R"("},{"file":")" + lime + R"("}]})");
    say("Playlist.GetItems", R"({"playlistid":1,"properties":["file"]})");
    say("Player.Open", R"({"item":{"playlistid":1,"position":1}})");
    EXPECT_TRUE(PlayersBecome(R"([{"playerid":1,"type":"video"}])")) << Log();
    EXPECT_TRUE(CentreIs("lime")) << Log();
    say("Player.PlayPause", R"({"playerid":1})");
    say("Player.GetProperties", R"({"playerid":1,"properties":["position","speed","type"]})");
    say("Player.Stop", R"({"playerid":1})");
    EXPECT_TRUE(PlayersBecome("[]")) << Log();
    say("Playlist.Clear", R"({"playlistid":1})");
    return replies;
  };
  const std::vector<std::string> overTcp = script();
  ASSERT_EQ(8u, overTcp.size());
  EXPECT_EQ(R"({"position":1,"speed":0,"type":"video"})", overTcp[5]);
  for (const Via via : {Via::Http, Via::WebSocket})
  {
    m_via = via;
    EXPECT_EQ(overTcp, script()) << static_cast<int>(via);
  }
  m_via = Via::Tcp;
  ExpectRepliesAndNotificationsFitTheirSchemas();

  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait()) << Log();
}
