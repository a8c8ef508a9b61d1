// The built program as a UPnP client: the Videos window opened on
// "upnp://" lists a minidlna server started in a network namespace of the
// test thread's own (loopback and upnp0, 192.0.2.30, multicast on), goes
// into it and plays its movie through the res minidlna serves. JSON-RPC
// drives the window; ffprobe measures the movie.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/UPnPLink.h"
#include "testsupport/JsonRpcPort.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

using namespace playbacktest;

namespace
{
double Seconds(const CVariant& time)
{
  return time["hours"].asInteger() * 3600.0 + time["minutes"].asInteger() * 60.0 +
         static_cast<double>(time["seconds"].asInteger()) +
         time["milliseconds"].asInteger() / 1000.0;
}

class UPnPClientOnDisplayTest : public apptest::CUPnPLinkTest
{
protected:
  void SetUp() override
  {
    CUPnPLinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (access("/usr/sbin/minidlnad", X_OK) != 0)
      GTEST_SKIP() << "minidlna is not installed";
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    EnterLink();
  }

  void TearDown() override
  {
    if (m_server > 0)
    {
      kill(m_server, SIGTERM);
      waitpid(m_server, nullptr, 0);
    }
    CUPnPLinkTest::TearDown();
  }

  // minidlna over one movie, in the test thread's namespace.
  void StartServer()
  {
    for (const char* folder : {"video", "db"})
      fs::create_directories(m_root / folder);
    testsupport::WriteFile(m_root / "minidlna.conf",
                           "port=8202\nnetwork_interface=upnp0\nmedia_dir=V," +
                               m_root.Path("video") + "\ndb_dir=" + m_root.Path("db") +
                               "\nlog_dir=" + m_root.Path("db") +
                               "\nfriendly_name=Film Shelf\ninotify=no\n");
    const std::vector<std::string> args = {
        "/usr/sbin/minidlnad",         "-f", m_root.Path("minidlna.conf"), "-d", "-R", "-P",
        m_root.Path("db/minidlna.pid")};
    m_server = apptest::SpawnLogged(args, m_root.Path("minidlna.out"));
    ASSERT_GT(m_server, 0);
  }

  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port, {apptest::Request(method, params)}, m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString());
  }

  std::string Label(const std::string& info)
  {
    return Call("VRIN.GetInfoLabels", R"({"labels":[")" + info + "\"]}")["result"][info].asString();
  }

  // Moves down the list to the item of that label.
  bool MoveTo(const std::string& label)
  {
    return testsupport::Eventually(
        [&] {
          if (Label("ListItem.Label") == label)
            return true;
          Call("Input.Down");
          return false;
        },
        60s);
  }

  // Moves down the list to the item of that label and opens it.
  bool Open(const std::string& label)
  {
    if (!MoveTo(label))
      return false;
    Call("Input.Select");
    return true;
  }

  // A small film of the server's, its title in its tags.
  static void MakeFilm(const std::string& path, const std::string& title = "")
  {
    std::vector<std::string> args = {
        "ffmpeg", "-v",    "error", "-y",
        "-f",     "lavfi", "-i",    "testsrc=size=320x240:rate=25:duration=30"};
    if (!title.empty())
      args.insert(args.end(), {"-metadata", "title=" + title});
    args.insert(args.end(), {"-c:v", "mpeg4", path});
    ASSERT_EQ(0, testsupport::RunTool(args));
  }

  int m_port = 0;
  pid_t m_server = -1;
};
} // namespace

TEST_F(UPnPClientOnDisplayTest, TheVideosWindowBrowsesAServerAndPlaysItsMovie)
{
  const std::string movie = m_root.Path("video/Clip.mp4");
  fs::create_directories(m_root / "video");
  ASSERT_NO_FATAL_FAILURE(MakeFilm(movie));
  std::string probed;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-show_entries",
                                              "format=duration", "-of", "csv=p=0", movie},
                                             probed));
  ASSERT_NO_FATAL_FAILURE(StartServer());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  Call("GUI.ActivateWindow", R"({"window":"videos","parameters":["upnp://"]})");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 60s)) << Log();
  // The open list of servers gains the server once it answers; inside it,
  // its trees. Each folder is headed by its title, though its path holds
  // the server's object id.
  for (const char* folder : {"Film Shelf", "Video", "All Video"})
  {
    ASSERT_TRUE(Open(folder)) << ReadFile(m_root / "minidlna.out") << Log();
    EXPECT_TRUE(testsupport::Eventually([&] { return Label("Control.GetLabel(15)") == folder; }))
        << Label("Control.GetLabel(15)");
  }
  ASSERT_TRUE(Open("Clip")) << Log();

  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  EXPECT_TRUE(LogShows(std::string("http://") + LinkAddress + ":8202/MediaItems/")) << Log();
  double total = 0;
  EXPECT_TRUE(testsupport::Eventually([&] {
    total = Seconds(Call("Player.GetProperties",
                         R"({"playerid":1,"properties":["totaltime"]})")["result"]["totaltime"]);
    return total > 0;
  })) << Log();
  EXPECT_NEAR(std::stod(probed), total, 1.0);
  Capture(m_xvfb.Display(), m_root / "upnp-playing.png");
}

// A title with label markup from the server is drawn as written: its tags
// style nothing and show their brackets.
TEST_F(UPnPClientOnDisplayTest, ATitleWithMarkupIsShownAsWritten)
{
  const std::string title = "[B]x[/B] [COLOR red]y[/COLOR]";
  fs::create_directories(m_root / "video");
  ASSERT_NO_FATAL_FAILURE(MakeFilm(m_root.Path("video/Marked.mp4"), title));
  ASSERT_NO_FATAL_FAILURE(StartServer());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  Call("GUI.ActivateWindow", R"({"window":"videos","parameters":["upnp://"]})");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(Open("Film Shelf")) << ReadFile(m_root / "minidlna.out");
  ASSERT_TRUE(Open("Video")) << Log();
  ASSERT_TRUE(Open("All Video")) << Log();
  // A client reads the title as written; the focused row shows it with its
  // brackets, far wider than the "x y" that styling would leave.
  ASSERT_TRUE(MoveTo(title)) << Label("ListItem.Label");
  std::this_thread::sleep_for(1s);
  const CScreen screen = Capture(m_xvfb.Display(), m_root / "upnp-markup.png");
  EXPECT_TRUE(screen.WhiteIn(0.15, 0.25, 0.3, 0.3));
}
