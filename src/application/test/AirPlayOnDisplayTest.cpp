// AirPlay in the built program: "services.airplay" on in its settings file,
// a python3 sender on loopback plays a film from a private nginx, pauses,
// seeks and stops it, and shows a picture, behind the AirPlay password.

#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ZeroconfLink.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace playbacktest;

namespace
{

// One kept-alive connection for the requests and a second one of the same
// session as the reverse channel. Commands come a line each on stdin, and
// each prints one line: "<command> <status> <detail>".
constexpr const char* Sender = R"(
import hashlib, http.client, plistlib, socket, sys
port, password = int(sys.argv[1]), sys.argv[2]
session = "7D7E55E1-0000-4000-8000-00000000A1A1"
md5 = lambda t: hashlib.md5(t.encode()).hexdigest()
c = http.client.HTTPConnection("127.0.0.1", port, timeout=15)
def request(method, path, body=None, headers={}):
    h = dict(headers)
    h["X-Apple-Session-Id"] = session
    c.request(method, path, body=body, headers=h)
    r = c.getresponse()
    return r, r.read()
reverse = socket.create_connection(("127.0.0.1", port), timeout=15)
reverse.sendall(("POST /reverse HTTP/1.1\r\nUpgrade: PTTH/1.0\r\nConnection: Upgrade\r\n"
                 "X-Apple-Session-Id: %s\r\nContent-Length: 0\r\n\r\n" % session).encode())
print("reverse", reverse.recv(4096).split(b" ")[1].decode(), flush=True)
# The first request of the connection answers the challenge.
r, data = request("GET", "/playback-info")
nonce = r.getheader("WWW-Authenticate").split('nonce="')[1].split('"')[0]
ha1 = md5("AirPlay:AirPlay:" + password)
auth = ('Digest username="AirPlay", realm="AirPlay", nonce="%s", uri="/playback-info", '
        'response="%s"' % (nonce, md5(ha1 + ":" + nonce + ":" + md5("GET:/playback-info"))))
r2, data = request("GET", "/playback-info", headers={"Authorization": auth})
print("login", r.status, r2.status, flush=True)
events = b""
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    what = words[0]
    if what == "play":
        r, data = request("POST", "/play", body=("Content-Location: %s\nStart-Position: %s\n"
                                                 % (words[1], words[2])).encode())
        print("play", r.status, flush=True)
    elif what == "info":
        r, data = request("GET", "/playback-info")
        info = plistlib.loads(data)
        print("info", r.status, "%.1f" % info.get("position", -1), int(info.get("rate", -1)),
              "%.1f" % info.get("duration", -1), flush=True)
    elif what == "photo":
        r, data = request("PUT", "/photo", body=open(words[1], "rb").read())
        print("photo", r.status, flush=True)
    elif what == "events":
        reverse.settimeout(0.5)
        try:
            while True:
                part = reverse.recv(65536)
                if not part:
                    break
                events += part
        except socket.timeout:
            pass
        states = [p.split(b"</string>")[0].decode()
                  for p in events.split(b"<key>state</key>\r\n<string>")[1:]]
        print("events", 200, ",".join(states), flush=True)
    else:
        r, data = request("GET" if what == "/scrub-get" else "POST", what.replace("-get", ""))
        print(what, r.status, data.decode().replace("\r\n", "|"), flush=True)
)";

// SetUp prepares the sender script, the port and the settings files but leaves no program running;
// each test makes its last changes with Set and then starts the program itself. Ask works only
// once a test has started the sender and opened m_in.
class AirPlayOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip or fatal failure in the base SetUp ends only that function, so without this check the
    // steps below would run on a half-made fixture.
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("/usr/bin/python3"))
      GTEST_SKIP() << "python3 is not installed";
    // nginx often sits in /usr/sbin, which may not be on the search path of the user running the
    // test.
    if (!testsupport::HaveTool("nginx") && !fs::exists("/usr/sbin/nginx"))
      GTEST_SKIP() << "nginx is not installed";
    m_root.Write("sender.py", Sender);
    // A first start writes the settings file the test then edits.
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                      std::chrono::seconds(60)));
    m_port = testsupport::FreeLoopbackPort();
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    // Replaces everything from the opening tag up to the closing tag, so attributes of the old tag
    // go too: <airplay a="b">false</airplay> becomes <airplay>true</airplay>.
    const auto set = [&settings](const std::string& name, const std::string& value) {
      // The blank or ">" after the name keeps "airplay" from matching the longer
      // "airplaypassword".
      const size_t from = settings.find("<" + name + " ");
      const size_t plain = settings.find("<" + name + ">");
      // npos is the largest size_t, so min picks whichever form was found. If neither was, the
      // search for the closing tag starts at npos, fails too, and the assertion names the setting.
      const size_t at = std::min(from, plain);
      const size_t end = settings.find("</" + name + ">", at);
      ASSERT_NE(std::string::npos, end) << name;
      settings.replace(at, end - at, "<" + name + ">" + value);
    };
    ASSERT_NO_FATAL_FAILURE(set("airplay", "true"));
    ASSERT_NO_FATAL_FAILURE(set("useairplaypassword", "true"));
    ASSERT_NO_FATAL_FAILURE(set("airplaypassword", Password));
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
    // Kept so that Set can build further changes on these three.
    m_settings = settings;
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><airplayport>" + std::to_string(m_port) +
                               "</airplayport></advancedsettings>");
  }

  // Sends one command and waits for its line.
  std::string Ask(const std::string& command)
  {
    // The answer is recognised by its place: with two lines in the file before the command, it is
    // the third. So one command must be answered before the next is sent, and the sender's two
    // greeting lines must be there before the first call.
    const size_t before = CountOf(ReadFile(m_root / "sender.out"), "\n");
    m_in << command << "\n";
    // Without the flush the command could stay in the stream's buffer and the sender would never
    // see it.
    m_in.flush();
    std::string line;
    testsupport::Eventually(
        [&] {
          const std::string out = ReadFile(m_root / "sender.out");
          // Newlines are counted, so a line still being written is not taken for the answer.
          if (CountOf(out, "\n") <= before)
            return false;
          size_t start = 0;
          // Steps past the lines that were there before; with before at 2, start ends just behind
          // the second newline.
          for (size_t i = 0; i < before; ++i)
            start = out.find('\n', start) + 1;
          line = out.substr(start, out.find('\n', start) - start);
          return true;
        },
        30s);
    // Empty when no answer came in time, which fails the caller's comparison.
    return line;
  }

  // The settings file with one more value changed.
  void Set(const std::string& name, const std::string& value)
  {
    const size_t from = m_settings.find("<" + name + " ");
    const size_t plain = m_settings.find("<" + name + ">");
    const size_t at = std::min(from, plain);
    const size_t end = m_settings.find("</" + name + ">", at);
    ASSERT_NE(std::string::npos, end) << name;
    m_settings.replace(at, end - at, "<" + name + ">" + value);
    testsupport::WriteFile(UserData() / "guisettings.xml", m_settings);
  }

  // Goes unquoted into the sender's shell command line, so it must hold no blanks or characters
  // special to the shell.
  static constexpr const char* Password = "Sofa-7-secret";
  std::string m_settings;
  int m_port = 0;
  // The writing end of the sender's command pipe; closing it ends the sender.
  std::ofstream m_in;
};

} // namespace

TEST_F(AirPlayOnDisplayTest, ASenderPlaysSeeksStopsAndShowsAPicture)
{
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  // Eight seconds a colour: red from 0 to 8, lime to 16, blue to 24. The start at half way (12 s)
  // and the later seek to 20 s each fall in the middle of a colour.
  const std::string film = ColourFilm("film.mp4", {"red", "lime", "blue"}, 8);
  fs::copy_file(film, nginx.Root() / "film.mp4");
  ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "640x360", "xc:yellow", "-quality", "90",
                                     m_root.Path("picture.jpg")},
                                    "", "", true));

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  // The sender connects once and does not retry, so the server has to be listening before it
  // starts.
  ASSERT_TRUE(LogShows("AIRPLAY Server: Successfully initialized", 1, 30s)) << Log();

  // The pipe must exist before the shell in the thread opens it for reading.
  ASSERT_EQ(0, mkfifo(m_root.Path("sender.in").c_str(), 0600));
  // RunTool returns only when the sender ends, hence a thread of its own.
  std::thread sender([&] {
    testsupport::RunTool({"/bin/sh", "-c",
                          "exec /usr/bin/python3 " + m_root.Path("sender.py") + " " +
                              std::to_string(m_port) + " " + Password + " < " +
                              m_root.Path("sender.in") + " > " + m_root.Path("sender.out")},
                         "", "", false, 300s);
  });
  // Opening a pipe for writing blocks until a reader has it open, so this has to come after the
  // thread's start.
  m_in.open(m_root.Path("sender.in"));
  // "login" is in the second and last greeting line; from then on each line in the file answers a
  // command.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return ReadFile(m_root / "sender.out").find("login") != std::string::npos; }, 30s));
  const std::string greeting = ReadFile(m_root / "sender.out");
  EXPECT_NE(std::string::npos, greeting.find("reverse 101")) << greeting;
  // The first request carries no credentials and is challenged with 401, the second answers with
  // the digest and gets 200. Later requests carry no Authorization header and rely on the same
  // connection staying accepted.
  EXPECT_NE(std::string::npos, greeting.find("login 401 200")) << greeting;

  // Played from half way: the middle colour shows, and the sender reads a
  // position near 12 of 24 seconds.
  EXPECT_EQ("play 200", Ask("play " + nginx.Url("film.mp4") + " 0.5"));
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  // The first colour on screen is the middle one, not the first.
  std::string first;
  // Stops at the first of the two colours seen and ignores anything else on screen before the
  // film. A film started from the beginning would stop here on red and fail the comparison below.
  EXPECT_TRUE(Shows(
      [&](const CScreen&) {
        first = Centre();
        return first == "lime" || first == "red";
      },
      20s));
  EXPECT_EQ("lime", first);
  std::string info;
  double position = 0;
  double duration = 0;
  int rate = -1;
  // An answer such as "info 200 12.4 1 24.0" fills all three values. One with another status
  // matches nothing and leaves them as they were, and a missing position is printed as -1.0, so
  // both keep the polling going.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        info = Ask("info");
        std::sscanf(info.c_str(), "info 200 %lf %d %lf", &position, &rate, &duration);
        return position > 10.0;
      },
      20s))
      << info;
  // Allows 10 to 16 s: the start at 12 s plus the time the polling took.
  EXPECT_NEAR(13.0, position, 3.0) << info;
  EXPECT_NEAR(24.0, duration, 1.0) << info;
  EXPECT_EQ(1, rate) << info;

  // Paused by rate 0, resumed by 1; a seek to 20 s shows the last colour.
  EXPECT_EQ("/rate?value=0 200 ", Ask("/rate?value=0"));
  // Only the rate can match " 0 ": position and duration are printed with a decimal, as in "info
  // 200 13.2 0 24.0". It is polled because the 200 for /rate alone does not show that the player
  // has paused.
  EXPECT_TRUE(
      testsupport::Eventually([&] { return Ask("info").find(" 0 ") != std::string::npos; }, 20s));
  // The blank at the end is the sender's separator before an empty body; a reply with any text in
  // it would fail the comparison.
  EXPECT_EQ("/rate?value=1 200 ", Ask("/rate?value=1"));
  EXPECT_EQ("/scrub?position=20 200 ", Ask("/scrub?position=20"));
  EXPECT_TRUE(CentreIs("blue")) << Centre();
  // The sender strips "-get" and sends GET /scrub, where plain "/scrub" is sent as a POST; line
  // ends in the reply become "|" so that it stays one line.
  EXPECT_NE(std::string::npos, Ask("/scrub-get").find("duration: 24")) << Log();

  // Stopped: Home again, and the reverse channel has heard the states.
  EXPECT_EQ("/stop 200 ", Ask("/stop"));
  // The log keeps growing, so the second Home line is the return from the film; the first came at
  // the start.
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 2, 30s)) << Log();
  const std::string events = Ask("events");
  // Position 0 means the list must begin with these states: the start, then the pause and the
  // resume by /rate. What the seek adds before "stopped" is left open. The sender reads the
  // reverse channel only at this command, so the states of the whole session arrive together.
  EXPECT_EQ(0U, events.find("events 200 loading,playing,paused,playing")) << events;
  EXPECT_NE(std::string::npos, events.find(",stopped")) << events;

  // A picture shows in the slideshow; "/stop" without a film closes it.
  EXPECT_EQ("photo 200", Ask("photo " + m_root.Path("picture.jpg")));
  ASSERT_TRUE(LogShows("------ Window Init (SlideShow.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(CentreIs("yellow")) << Centre();
  EXPECT_EQ("/stop 200 ", Ask("/stop"));
  // Third Home line: after the start and the end of the film comes the end of the slideshow.
  EXPECT_TRUE(LogShows("------ Window Init (Home.xml) ------", 3, 30s)) << Log();

  // Ends the sender's input, which ends its loop and lets RunTool return; joining first would wait
  // for the 300 s limit.
  m_in.close();
  sender.join();
  EXPECT_EQ(std::string::npos, Log().find(Password));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// The record of the receiver on a private DNS-SD link: published with the
// video support on, with the device id and the TXT entries senders read;
// not published with it off.
TEST_F(AirPlayOnDisplayTest, TheReceiverIsAnnouncedWithItsVideoSupport)
{
  testsupport::CZeroconfLink link;
  if (!link.Running())
    GTEST_SKIP() << link.Error();
  ASSERT_NO_FATAL_FAILURE(Set("zeroconf", "true"));
  const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  ASSERT_NE(nullptr, bus);
  for (const bool video : {true, false})
  {
    ASSERT_NO_FATAL_FAILURE(Set("airplayvideosupport", video ? "true" : "false"));
    std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
    // Inserted as the third word, so this depends on the two words Command puts first.
    command.insert(command.begin() + 2, std::string("DBUS_SYSTEM_BUS_ADDRESS=") + bus);
    // Without this the Home line of the first program could satisfy the wait for the second.
    fs::remove(m_root / "home/.local/share/Mivo/pemtar.log");
    std::optional<CRunning> program;
    program.emplace(command);
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    std::string browse;
    // "=;" starts a resolved entry in the browse output. With video on, the polling ends as soon
    // as one appears; with it off, absence shows only by waiting, so the full 8 s pass.
    const bool seen = testsupport::Eventually(
        [&] {
          browse = link.Browse("_airplay._tcp");
          return browse.find("=;") != std::string::npos;
        },
        video ? 30s : 8s);
    EXPECT_EQ(video, seen) << browse;
    if (video)
    {
      EXPECT_NE(std::string::npos, browse.find("\"deviceid=")) << browse;
      EXPECT_NE(std::string::npos, browse.find("\"features=0x20F7\"")) << browse;
      // The semicolons bound the field, so the port is not found inside a longer number.
      EXPECT_NE(std::string::npos, browse.find(";" + std::to_string(m_port) + ";")) << browse;
    }
    // Each pass runs a new program with a window of its own, which has to be found before the key
    // is sent.
    ASSERT_TRUE(FindWindow());
    Key("ctrl+q");
    EXPECT_EQ(0, program->Wait(90s)) << Log();
    // Its record goes with it, before the next program is asked about.
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return link.Browse("_airplay._tcp").find("=;") == std::string::npos; }, 60s));
  }
}

// Without its password the receiver, like the web server, answers only a
// request addressed to this machine: a page whose name an attacker rebinds
// to this address plays nothing.
TEST_F(AirPlayOnDisplayTest, AForeignHostIsRefusedAndTheMachinesOwnNamesServed)
{
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  fs::copy_file(ColourFilm("film.mp4", {"red", "lime", "blue"}, 8), nginx.Root() / "film.mp4");
  ASSERT_NO_FATAL_FAILURE(Set("useairplaypassword", "false"));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(LogShows("AIRPLAY Server: Successfully initialized", 1, 30s)) << Log();

  const auto post = [&](const std::string& host, const std::string& path) {
    std::string status;
    testsupport::RunToolForOutput(
        {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "30", "-H",
         "Host: " + host, "-H", "Origin: http://" + host, "-H",
         "X-Apple-Session-Id: 7D7E55E1-0000-4000-8000-00000000A1A2", "--data-binary",
         "Content-Location: " + nginx.Url("film.mp4") + "\nStart-Position: 0\n",
         "http://127.0.0.1:" + std::to_string(m_port) + path},
        status, true);
    return status;
  };
  // The third name begins with "localhost" but is a different host, so a check of the beginning
  // alone would wrongly accept it.
  for (const char* host : {"attacker.example", "attacker.example:7000", "localhost.attacker"})
  {
    EXPECT_EQ("403", post(host, "/play")) << host;
    EXPECT_EQ("403", post(host, "/rate?value=0")) << host;
  }
  EXPECT_TRUE(LogShows("AIRPLAY: refused a request for the host \"attacker.example\"")) << Log();
  // A refused /play must not have opened the player either, whatever status it returned.
  EXPECT_EQ(0U, CountOf(Log(), "------ Window Init (VideoFullScreen.xml) ------"));

  // Zeroed and passed one byte short, so the name stays terminated even if gethostname cuts it
  // off.
  char name[256] = {};
  ASSERT_EQ(0, gethostname(name, sizeof(name) - 1));
  const std::string port = std::to_string(m_port);
  int played = 0;
  for (const std::string& host :
       {"127.0.0.1:" + port, "localhost:" + port, std::string(name) + ":" + port,
        std::string(name) + ".local:" + port})
  {
    SCOPED_TRACE(host);
    EXPECT_EQ("200", post(host, "/play"));
    ++played;
    // The counts run on through the loop: for the third host the log holds three player lines and,
    // after /stop, four Home lines, as the start had already written one.
    EXPECT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", played, 60s)) << Log();
    EXPECT_EQ("200", post(host, "/stop"));
    EXPECT_TRUE(LogShows("------ Window Init (Home.xml) ------", played + 1, 30s)) << Log();
  }
  ASSERT_TRUE(FindWindow());
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}
