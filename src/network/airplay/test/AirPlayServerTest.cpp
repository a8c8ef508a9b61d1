// The AirPlay server started through the network services' slots, spoken to
// by python3 senders and curl on loopback. The application above it is a
// stand-in player and a receiver that records the messages it is sent.

#include "network/airplay/AirPlayServer.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "network/airplay/AirPlayServices.h"
#include "network/airplay/NetworkAirPlayWiring.h"
#include "network/services/NetworkServicesServices.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ToolRunner.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using namespace MIVO::MESSAGING;

namespace
{

// One message as CRecorder saw it. text starts as the message's string parameter and is replaced
// by a summary of the payload for play and action messages.
struct Received
{
  uint32_t id = 0;
  int param1 = 0;
  std::string text;
};

// Serves one receiver mask on the test's pump thread: records each message
// and frees its payload as the real receiver would.
class CRecorder : public IMessageTarget
{
public:
  // The mask is what sets one recorder apart from another; the fixture registers one for each of
  // three masks.
  explicit CRecorder(int mask) : m_mask(mask) {}
  int GetMessageMask() override { return m_mask; }
  void OnApplicationMessage(AppMessage* message) override
  {
    Received received{message->dwMessage, message->param1, message->strParam};
    if (message->dwMessage == AppMsgMediaPlay)
    {
      std::unique_ptr<CFileItemList> list(static_cast<CFileItemList*>(message->lpVoid));
      if (list && list->Size() > 0)
        received.text = (*list)[0]->GetPath() + " " +
                        (*list)[0]->GetProperty("StartPercent").asString();
    }
    if (message->dwMessage == AppMsgGuiAction)
    {
      std::unique_ptr<CAction> action(static_cast<CAction*>(message->lpVoid));
      // An action message without a payload is recorded as "-1", so a test sees it as a wrong id
      // instead of crashing.
      received.text = std::to_string(action ? action->GetID() : -1);
    }
    // Messages are recorded on the pump thread while the tests read the log on their own, so both
    // sides take this mutex.
    std::lock_guard<std::mutex> lock(Mutex());
    Log().push_back(received);
  }

  // The mutex and the log are static so that all recorders write into one list, which keeps the
  // order of messages across the masks.
  static std::mutex& Mutex()
  {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<Received>& Log()
  {
    static std::vector<Received> log;
    return log;
  }

private:
  int m_mask;
};

// Swapping empties the shared log, so a second call returns only what arrived since the first. The
// tests use this to check one step at a time.
std::vector<Received> TakeMessages()
{
  std::lock_guard<std::mutex> lock(CRecorder::Mutex());
  std::vector<Received> taken;
  taken.swap(CRecorder::Log());
  return taken;
}

// What the stand-in player reports and what was asked of it.
struct PlayerStandIn
{
  // Guards state, seeks, volume and volumes, which the service slots and the test body use from
  // different threads. The two atomics are used without it.
  std::mutex mutex;
  AirPlayPlayerState state;
  // Seeks by time are stored as positive milliseconds and seeks by percentage as negative numbers,
  // so one list tells them apart: 12500 is 12.5 seconds, -50 is 50 percent.
  std::vector<int64_t> seeks;
  // A fraction from 0 to 1, unlike volumes below, which keeps the percentages handed to setVolume.
  float volume = 0.5f;
  std::vector<float> volumes;
  // Makes setVolume last 1.5 seconds, which gives a test time to act while the call is running.
  std::atomic<bool> slowVolume{false};
  // Set as soon as setVolume is entered and not cleared again, so a test can wait for that moment.
  std::atomic<bool> inVolume{false};
};

// A sender speaking plain HTTP/1.1 over kept-alive connections; every
// action prints one line for the test to compare.
constexpr const char* Sender = R"(
import http.client, socket, sys, time, urllib.request, plistlib
port = int(sys.argv[1])
def connect():
    return http.client.HTTPConnection("127.0.0.1", port, timeout=10)
def status(c, method, path, body=None, headers={}):
    c.request(method, path, body=body, headers=headers)
    r = c.getresponse()
    data = r.read()
    return r, data
def raw(headers_and_body, wait=1.0):
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall(headers_and_body)
    s.settimeout(wait)
    got = b""
    try:
        while True:
            part = s.recv(65536)
            if not part:
                break
            got += part
    except socket.timeout:
        pass
    return s, got
what = sys.argv[2]
if what == "open-paths":
    c = connect()
    for method, path in [("GET", "/server-info"), ("POST", "/fp-setup"), ("GET", "/slideshow-features"),
                         ("POST", "/authorize"), ("GET", "/setProperty"), ("GET", "/getProperty"),
                         ("GET", "/playback-info"), ("GET", "/nowhere")]:
        r, data = status(c, method, path)
        print(path, r.status)
    s, got = raw(b"POST /reverse HTTP/1.1\r\nUpgrade: PTTH/1.0\r\nContent-Length: 0\r\n\r\n")
    print("/reverse", got.split(b" ")[1].decode())
    # A header with an empty value still ends the head.
    s, got = raw(b"GET /server-info HTTP/1.1\r\nX-Apple-Session-Id: \r\n\r\n")
    print("empty-header", got.split(b" ")[1].decode() if got else "none")
elif what == "server-info":
    c = connect()
    r, data = status(c, "GET", "/server-info")
    info = plistlib.loads(data)
    print("deviceid", info["deviceid"])
    print("features", info["features"])
elif what == "digest":
    password = sys.argv[3]
    mgr = urllib.request.HTTPPasswordMgrWithDefaultRealm()
    mgr.add_password(None, "http://127.0.0.1:%d/" % port, "AirPlay", password)
    opener = urllib.request.build_opener(urllib.request.HTTPDigestAuthHandler(mgr))
    print("urllib", opener.open("http://127.0.0.1:%d/playback-info" % port).status)
    # One connection: 401, then the digest, then later requests unasked.
    c = connect()
    r, data = status(c, "GET", "/scrub")
    print("first", r.status)
    challenge = r.getheader("WWW-Authenticate")
    nonce = challenge.split('nonce="')[1].split('"')[0]
    import hashlib
    md5 = lambda t: hashlib.md5(t.encode()).hexdigest()
    def answer(uri, method="GET", pw=password, n=nonce):
        ha1 = md5("AirPlay:AirPlay:" + pw)
        ha2 = md5(method + ":" + uri)
        return ('Digest username="AirPlay", realm="AirPlay", nonce="%s", uri="%s", response="%s"'
                % (n, uri, md5(ha1 + ":" + n + ":" + ha2)))
    good = answer("/playback-info")
    r, data = status(c, "GET", "/playback-info", headers={"Authorization": good})
    print("answered", r.status)
    r, data = status(c, "GET", "/playback-info")
    print("later", r.status)
    # The same digest on a new connection.
    c2 = connect()
    r, data = status(c2, "GET", "/playback-info", headers={"Authorization": good})
    print("replayed", r.status)
    # A digest whose uri carries the query, and one of a wrong password.
    c3 = connect()
    r, data = status(c3, "GET", "/scrub")
    n3 = r.getheader("WWW-Authenticate").split('nonce="')[1].split('"')[0]
    r, data = status(c3, "POST", "/scrub?position=3", headers={"Authorization": answer("/scrub?position=3", "POST", n=n3)})
    print("query", r.status)
    fresh = r.getheader("WWW-Authenticate").split('nonce="')[1].split('"')[0]
    r, data = status(c3, "GET", "/playback-info", headers={"Authorization": answer("/playback-info", pw="wrong", n=fresh)})
    print("wrong", r.status)
    print("nonces", "differ" if len({nonce, n3, fresh}) == 3 and len(nonce) == 32 else "repeat")
elif what == "events":
    # The reverse channel of session S, then a request of that session on
    # another connection, then the announcements the test makes.
    s, got = raw(b"POST /reverse HTTP/1.1\r\nUpgrade: PTTH/1.0\r\nX-Apple-Session-Id: S-1\r\nContent-Length: 0\r\n\r\n", 0.5)
    print("reverse", got.split(b" ")[1].decode())
    z, got = raw(b"POST /reverse HTTP/1.1\r\nUpgrade: PTTH/1.0\r\nContent-Length: 0\r\n\r\n", 0.5)
    c = connect()
    status(c, "GET", "/scrub", headers={"X-Apple-Session-Id": "S-1"})
    d = connect()
    status(d, "GET", "/slideshow-features")
    print("ready", flush=True)
    sys.stdin.readline()
    s.settimeout(3)
    z.settimeout(3)
    for channel, name in [(s, "session"), (z, "zero")]:
        got = b""
        try:
            while got.count(b"</plist>") < 2:
                part = channel.recv(65536)
                if not part:
                    break
                got += part
        except socket.timeout:
            pass
        states = [p.split(b"</string>")[0].decode() for p in got.split(b"<key>state</key>\r\n<string>")[1:]]
        print(name, ",".join(states), got.count(b"POST /event HTTP/1.1\r\n"))
    s.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
    s.settimeout(1)
    try:
        print("reply answered", len(s.recv(100)))
    except socket.timeout:
        print("reply answered", 0)
elif what == "photos":
    c = connect()
    jpeg = open(sys.argv[3], "rb").read()
    png = open(sys.argv[4], "rb").read()
    def put(key, action, body):
        h = {"X-Apple-AssetAction": action} if action else {}
        if key is not None:
            h["X-Apple-AssetKey"] = key
        r, data = status(c, "PUT", "/photo", body=body, headers=h)
        return r.status
    print("cache-jpeg", put("A-1", "cacheOnly", jpeg))
    print("cache-png", put("P_2", "cacheOnly", png))
    print("show-jpeg", put("A-1", "displayCached", b""))
    print("show-png", put("P_2", "displayCached", b""))
    print("escape", put("../../x", "cacheOnly", jpeg))
    print("shown", put(None, None, jpeg))
    for i in range(12):
        put("k%d" % i, "cacheOnly", jpeg)
        time.sleep(0.01)
    # A body announced beyond the limit is refused before it is sent.
    s, got = raw(b"PUT /photo HTTP/1.1\r\nContent-Length: 30000000\r\n\r\n")
    print("huge", got.split(b" ")[1].decode() if got else "none")
elif what == "controls":
    c = connect()
    for path in sys.argv[3:]:
        method = "GET" if path == "/scrub" else "POST"
        r, data = status(c, method, path)
        print(path, r.status, data.decode().replace("\r\n", "|"))
elif what == "play":
    c = connect()
    r, data = status(c, "POST", "/play", body=b"Content-Location: " + sys.argv[3].encode() + b"\r\nStart-Position: 0.25\r\n")
    print("text", r.status)
    doc = plistlib.dumps({"host": "example.test:8080", "path": "/films/a.mp4", "rate": 0.0,
                          "Start-Position": 0.5}, fmt=plistlib.FMT_BINARY)
    r, data = status(c, "POST", "/play", body=doc, headers={"Content-Type": "application/x-apple-binary-plist"})
    print("binary", r.status)
    for bad in ["file:///etc/passwd", "special://profile/guisettings.xml", "smb://host/share/a.mp4"]:
        r, data = status(c, "POST", "/play", body=b"Content-Location: " + bad.encode() + b"\n")
        print("refused", r.status)
    r, data = status(c, "POST", "/play", body=b"Start-Position: 0.25\n")
    print("no-location", r.status)
elif what == "volume":
    c = connect()
    r, data = status(c, "POST", "/volume?volume=" + sys.argv[3])
    print("volume", r.status)
elif what == "sockets":
    held = []
    for i in range(70):
        held.append(socket.create_connection(("127.0.0.1", port), timeout=5))
    time.sleep(1.5)
    closed = 0
    for s in held:
        s.setblocking(False)
        try:
            if s.recv(1) == b"":
                closed += 1
        except BlockingIOError:
            pass
        except ConnectionResetError:
            closed += 1
    print("closed", closed)
    c = connect()
    for s in held:
        s.close()
    time.sleep(1.5)
    c = connect()
    r, data = status(c, "GET", "/slideshow-features")
    print("after", r.status)
)";

// Runs the real server in this process against senders in processes of their own. The server
// reaches the player through the AirPlayServices slots, which SetUp points at m_player, and its
// application messages are carried out by the pump thread, which hands them to the recorders. A
// test therefore calls Start, runs the sender script with Run, and then compares the printed
// lines, m_player, the taken messages and the captured log.
class AirPlayServerTest : public testsupport::LoadedSettingsTest
{
protected:
  // Wiring and registration happen once for the suite. The recorders are static because the
  // messenger is given their addresses, and they have to outlive the function.
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    WireNetworkAirPlay();
    static CRecorder playlist(AppMsgMaskPlaylistPlayer);
    static CRecorder application(AppMsgMaskApplication);
    static CRecorder windows(AppMsgMaskWindowManager);
    for (CRecorder* recorder : {&playlist, &application, &windows})
      CAppMessenger::Get().RegisterReceiver(recorder);
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal failure in the base class only returns from its own SetUp, so it has to be asked for
    // here before going on.
    if (HasFatalFailure())
      return;
    // A skip returns from SetUp, yet TearDown still runs, so TearDown has to cope with a server
    // and a pump that were not started.
    if (!testsupport::HaveTool("/usr/bin/python3"))
      GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(m_log.IsOpen());
    Write("sender.py", Sender);
    // The server calls these slots while it handles requests, on threads other than the test's,
    // which is why each one that touches the shared fields locks the mutex.
    m_services.Update([this](AirPlayServices& airplay) {
      airplay.playerState = [this] {
        std::lock_guard<std::mutex> lock(m_player.mutex);
        return m_player.state;
      };
      airplay.seekTime = [this](int64_t ms) {
        std::lock_guard<std::mutex> lock(m_player.mutex);
        m_player.seeks.push_back(ms);
      };
      airplay.seekPercentage = [this](float percent) {
        std::lock_guard<std::mutex> lock(m_player.mutex);
        // Negated to mark a percentage, see seeks: a request for 50 percent is stored as -50.
        m_player.seeks.push_back(static_cast<int64_t>(-percent));
      };
      airplay.getVolume = [this] {
        std::lock_guard<std::mutex> lock(m_player.mutex);
        return m_player.volume;
      };
      airplay.setVolume = [this](float percent) {
        // Set before the delay and before the lock, so that a waiting test learns of the call
        // while it is still in progress. The delay also runs without the lock, leaving the other
        // slots usable.
        m_player.inVolume = true;
        if (m_player.slowVolume)
          std::this_thread::sleep_for(1500ms);
        std::lock_guard<std::mutex> lock(m_player.mutex);
        // Stored as a fraction so that getVolume reports the change back: 80 becomes 0.8.
        m_player.volume = percent / 100.0f;
        m_player.volumes.push_back(percent);
      };
      airplay.setForcedNextPlayer = [](int) {};
    });
    StartPump();
    // The log is static and outlives a test, so whatever an earlier test left behind is dropped
    // here.
    TakeMessages();
    // The count is static in the server as well. Reset, it lets a test begin with no AirPlay video
    // counted, which the "/stop" check in ControlsDriveThePlayer depends on.
    CAirPlayServer::s_playingCount = 0;
    m_port = testsupport::FreeLoopbackPort();
  }

  void TearDown() override
  {
    // The server is stopped while the pump still carries out messages, and the pump before
    // Cleanup, so that the test's thread no longer processes messages then. For a test that
    // stopped the server itself this is a second stop.
    GetServices<NetworkServicesServices>()->stopAirPlayServer(true);
    StopPump();
    CAppMessenger::Get().Cleanup();
    LoadedSettingsTest::TearDown();
  }

  // The main thread's messages, carried out on a thread of the test's.
  void StartPump()
  {
    // StopPump leaves the flag true, so it must be cleared before the thread starts, or a
    // restarted pump would end at once.
    m_stopPump = false;
    m_pump = std::thread([this] {
      while (!m_stopPump)
      {
        // Polls about every 5 ms, so a message can reach the recorders slightly after the call
        // that sent it.
        CAppMessenger::Get().ProcessMessages();
        std::this_thread::sleep_for(5ms);
      }
    });
  }

  void StopPump()
  {
    m_stopPump = true;
    // Not joinable when SetUp was skipped before the pump started; joining then would throw.
    if (m_pump.joinable())
      m_pump.join();
  }

  // A free port can be taken by another process before the server binds it:
  // then the server starts on another.
  void Start(bool usePassword = false, const std::string& password = "")
  {
    // Tries up to five ports, the first being the one SetUp chose. m_port is updated with each new
    // try, so Run and the URLs built later use the port that worked.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt)
    {
      if (attempt > 0)
        m_port = testsupport::FreeLoopbackPort();
      started = GetServices<NetworkServicesServices>()->startAirPlayServer(m_port, usePassword,
                                                                           password);
    }
    // A failed ASSERT leaves only this helper, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(started) << "no free port for the server";
    ASSERT_TRUE(GetServices<NetworkServicesServices>()->isAirPlayServerRunning());
  }

  // The script gets the port first, then the name of the action and its arguments. It returns
  // after the sender has ended.
  std::string Run(const std::vector<std::string>& args)
  {
    std::vector<std::string> command = {"/usr/bin/python3", Path("sender.py"),
                                        std::to_string(m_port)};
    command.insert(command.end(), args.begin(), args.end());
    std::string output;
    // An uncaught Python exception, such as a dropped connection, gives a non-zero exit status and
    // fails here with the output. It is an EXPECT because ASSERT needs a function that returns
    // void.
    EXPECT_EQ(0, testsupport::RunToolForOutput(command, output)) << output;
    return output;
  }

  static bool Has(const std::string& output, const std::string& line)
  {
    // The newline pins the end of the line but not its beginning: "closed 7" does not match
    // "closed 70", while "reverse 101" also matches "/reverse 101".
    return output.find(line + "\n") != std::string::npos;
  }

  testsupport::CLogCapture m_log;
  // Gives the test access to the AirPlayServices slots that SetUp fills with lambdas on this
  // fixture.
  testsupport::CScopedServices<AirPlayServices> m_services;
  PlayerStandIn m_player;
  std::thread m_pump;
  // Atomic because the pump thread reads it while the test's thread sets it.
  std::atomic<bool> m_stopPump{false};
  int m_port = 0;
};

// Without a password, so "/playback-info" answers 200 here; the digest test runs the same action
// and expects 401 for it.
TEST_F(AirPlayServerTest, PathsAnswerAsTheSenderExpects)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string out = Run({"open-paths"});
  for (const char* line :
       {"/server-info 200", "/fp-setup 412", "/slideshow-features 200", "/authorize 200",
        "/setProperty 404", "/getProperty 404", "/playback-info 200", "/nowhere 501",
        "/reverse 101", "empty-header 200"})
    EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
  // A path the server does not know must leave a trace in the log besides its 501.
  EXPECT_TRUE(m_log.Has("AIRPLAY Server: unhandled request [/nowhere]"));

  const std::string info = Run({"server-info"});
  EXPECT_TRUE(Has(info, "features 119")) << info;
  // An empty id would be printed as "deviceid " with the newline right after the space, so this
  // text must be absent.
  EXPECT_EQ(std::string::npos, info.find("deviceid \n")) << info;
}

// With a password: a challenge per connection, urllib's and a hand-made
// digest admit the connection; replays, queries in the uri and a wrong
// password do not, and the password is never written to the log.
TEST_F(AirPlayServerTest, TheDigestAdmitsOnlyTheRightAnswerOnce)
{
  ASSERT_NO_FATAL_FAILURE(Start(true, "Pa55-word"));
  // The script goes from urllib's own digest handler to answers computed by hand, which are then
  // reused on the same connection, replayed on a new one, and built with a wrong password.
  const std::string out = Run({"digest", "Pa55-word"});
  // "nonces differ" is printed only if the three nonces collected are all distinct and the first
  // is 32 characters long.
  for (const char* line : {"urllib 200", "first 401", "answered 200", "later 200", "replayed 401",
                           "query 401", "wrong 401", "nonces differ"})
    EXPECT_TRUE(Has(out, line)) << line << "\n" << out;

  // A second, independent client. It is optional, so without curl only this block is left out and
  // the rest of the test still runs.
  if (testsupport::HaveTool("curl"))
  {
    std::string code;
    // The body goes to /dev/null and -w prints the status, so code holds just the number. curl
    // follows the challenge by itself, and 200 is the result of its last request.
    testsupport::RunToolForOutput({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                                   "--digest", "-u", "AirPlay:Pa55-word",
                                   "http://127.0.0.1:" + std::to_string(m_port) + "/playback-info"},
                                  code);
    EXPECT_EQ("200", code);
    testsupport::RunToolForOutput({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                                   "--digest", "-u", "AirPlay:nope",
                                   "http://127.0.0.1:" + std::to_string(m_port) + "/playback-info"},
                                  code);
    // With the wrong password the answer to the challenge is refused again, so the final status
    // stays 401.
    EXPECT_EQ("401", code);
  }
  // The open paths need no digest even now.
  const std::string open = Run({"open-paths"});
  // The same run shows both sides: "/server-info" is open, "/playback-info" asks for the digest.
  EXPECT_TRUE(Has(open, "/server-info 200")) << open;
  EXPECT_TRUE(Has(open, "/playback-info 401")) << open;

  // New credentials take effect at once.
  ASSERT_TRUE(GetServices<NetworkServicesServices>()->setAirPlayCredentials(false, ""));
  // The server was not restarted in between, so the change reached the running one.
  EXPECT_TRUE(Has(Run({"open-paths"}), "/playback-info 200"));
  // Checked last, so that the log covers the start with the password, the accepted and the refused
  // digests, and the change of credentials.
  EXPECT_EQ(std::string::npos, m_log.Text().find("Pa55-word"));
}

// Events travel on the reverse channel of their session, once per state;
// requests without a session id share the all-zero one; the sender's own
// reply on the reverse channel is not answered.
TEST_F(AirPlayServerTest, EventsReachTheReverseChannelOfTheSession)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  // Holds the FIFO and the output file of this run, apart from the fixture's own folder.
  const testsupport::CTempFolder scratch("pemtar-airplay");
  const std::string fifo = scratch.Path("in");
  // The FIFO becomes the sender's standard input and holds it back until the test has made its
  // announcements. Opening it for writing blocks until a reader opens it, so the sender thread has
  // to be started before the stream below.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::promise<std::string> result;
  // RunTool returns only when the sender has ended, and the sender waits for the test, so it needs
  // a thread of its own.
  std::thread sender([&] {
    std::string output;
    // A shell is used for its redirections: input from the FIFO, output to a file that can be read
    // while the sender is still running.
    testsupport::RunTool({"/bin/sh", "-c",
                          "/usr/bin/python3 " + Path("sender.py") + " " + std::to_string(m_port) +
                              " events < " + fifo + " > " + scratch.Path("out")},
                         "", "", false, 60s);
    result.set_value(testsupport::ReadFile(scratch.Root() / "out"));
  });
  // The sender's "ready" before the announcements.
  std::ofstream in(fifo);
  // The script flushes "ready" explicitly, since output to a file is buffered otherwise. By then
  // both reverse channels are open and each session has made a request on another connection.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return testsupport::ReadFile(scratch.Root() / "out").find("ready") != std::string::npos;
      },
      20s));
  auto& bus = ANNOUNCEMENT::CAnnouncementManager::GetInstance();
  // Four announcements should give two events on each channel, playing and paused; the repeated
  // OnPlay carries no new state.
  bus.Announce(ANNOUNCEMENT::Player, "vrin", "OnPlay", CVariant());
  bus.Announce(ANNOUNCEMENT::Player, "vrin", "OnPlay", CVariant());
  bus.Announce(ANNOUNCEMENT::Player, "other", "OnPause", CVariant());
  bus.Announce(ANNOUNCEMENT::Player, "vrin", "OnPause", CVariant());
  in << "go\n";
  // Closing flushes the buffered "go", which ends the sender's readline and lets it read its
  // channels.
  in.close();
  // Waits until the sender thread has stored the whole output; the join after it then ends
  // quickly.
  const std::string out = result.get_future().get();
  sender.join();
  EXPECT_TRUE(Has(out, "reverse 101")) << out;
  // The states come in the order sent, and 2 is the number of "POST /event" requests found on the
  // channel.
  EXPECT_TRUE(Has(out, "session playing,paused 2")) << out;
  // This channel was opened without a session id, and so was the request that belongs to it.
  EXPECT_TRUE(Has(out, "zero playing,paused 2")) << out;
  // The sender posts a reply on the channel and then listens for one second; 0 bytes received
  // means silence.
  EXPECT_TRUE(Has(out, "reply answered 0")) << out;
}

// Pictures: cached without showing, shown from the cache when a JPEG, 412
// for a PNG, keys that are no plain names replaced, the cache kept small,
// a body beyond the limit refused with 413.
TEST_F(AirPlayServerTest, PicturesAreCachedShownAndBounded)
{
  if (!testsupport::HaveTool("convert"))
    GTEST_SKIP() << "imagemagick is not installed";
  // Real picture files are needed because the server treats JPEG and PNG differently: showing from
  // the cache gives 200 for one and 412 for the other.
  ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "32x32", "xc:red", Path("a.jpg")}));
  ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "32x32", "xc:blue", Path("b.png")}));
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string out = Run({"photos", Path("a.jpg"), Path("b.png")});
  for (const char* line : {"cache-jpeg 200", "cache-png 200", "show-jpeg 200", "show-png 412",
                           "escape 200", "shown 200", "huge 413"})
    EXPECT_TRUE(Has(out, line)) << line << "\n" << out;

  // Only two of the requests may show something: "displayCached" of the JPEG A-1, and the last
  // single put, which names no action. The refused PNG and the "cacheOnly" puts must send no
  // message.
  std::vector<std::string> shown;
  for (const Received& message : TakeMessages())
    if (message.id == AppMsgShowPicture)
      shown.push_back(message.text);
  // The put without a key appears under the name "airplay_photo", the one with a plain key under
  // that key.
  EXPECT_EQ((std::vector<std::string>{"special://temp/airplayassetA-1.jpg",
                                      "special://temp/airplayassetairplay_photo.jpg"}),
            shown);
  // Counts the files in the temp folder whose names begin with "airplayasset". It is a lambda
  // because the count is taken twice, before and after the stop.
  const auto cached = [this] {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("temp")))
      count += entry.path().filename().string().find("airplayasset") == 0 ? 1 : 0;
    return count;
  };
  // Exactly the limit: the cache was filled beyond it and trimmed back, not emptied.
  EXPECT_EQ(CAirPlayServer::MaxCachedPictures, cached());
  // k11 was put last, so it must be among those kept.
  EXPECT_TRUE(std::filesystem::exists(Path("temp/airplayassetk11.jpg")));
  // The key "../../x" was accepted with 200, but it must not have placed a file by that name in
  // the test's folder.
  EXPECT_FALSE(std::filesystem::exists(Path("x.jpg")));

  // The stop of the server empties the cache.
  GetServices<NetworkServicesServices>()->stopAirPlayServer(true);
  EXPECT_EQ(0U, cached());
}

// The controls reach the player and the playlist player as their messages.
TEST_F(AirPlayServerTest, ControlsDriveThePlayer)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  {
    std::lock_guard<std::mutex> lock(m_player.mutex);
    // The times are in milliseconds: 30000 is position 30 seconds, 120000 is duration 120 seconds,
    // as the replies below show them.
    m_player.state = {true, true, false, false, 30000, 120000, 50.0f};
  }
  std::string out = Run({"controls", "/rate?value=1", "/rate?value=0.4", "/scrub?position=12.5",
                         "/scrub", "/playback-info"});
  // The script prints each line break of the reply as "|", which keeps a whole body on one output
  // line.
  EXPECT_TRUE(Has(out, "/scrub 200 duration: 120.000000|position: 30.000000|")) << out;
  EXPECT_NE(std::string::npos, out.find("<key>position</key>|<real>30.000000</real>")) << out;
  EXPECT_NE(std::string::npos, out.find("<key>rate</key>|<real>1</real>")) << out;
  // The 90 seconds are what remains from position 30 to duration 120.
  EXPECT_NE(std::string::npos,
            out.find("<key>loadedTimeRanges</key>|<array>|\t\t<dict>|\t\t\t<key>duration</key>|"
                     "\t\t\t<real>90.000000</real>"))
      << out;
  {
    std::lock_guard<std::mutex> lock(m_player.mutex);
    // The request gives seconds, the slot gets milliseconds: 12.5 becomes 12500.
    EXPECT_EQ(std::vector<int64_t>{12500}, m_player.seeks);
    // Set by hand, since the recorder only notes the pause message and leaves the player's state
    // alone.
    m_player.state.paused = true;
  }
  // Only the pause toggled: rate 1 left a playing player alone.
  std::vector<Received> messages = TakeMessages();
  // An ASSERT, because the next line indexes the list and an empty one would be read out of
  // bounds.
  ASSERT_EQ(1U, messages.size());
  EXPECT_EQ(AppMsgMediaPause, messages[0].id);

  // Paused: 0.4 rounds to 0 and leaves it, 1 resumes; nothing plays: no
  // toggle, and "/scrub" has no duration to tell.
  out = Run({"controls", "/rate?value=0.4", "/rate?value=1"});
  // One message for two requests: the pause message toggles, so it may be sent only when the
  // wanted state differs from the present one.
  EXPECT_EQ(1U, TakeMessages().size());
  {
    std::lock_guard<std::mutex> lock(m_player.mutex);
    // The default state stands for no playback at all.
    m_player.state = {};
  }
  out = Run({"controls", "/rate?value=1", "/scrub", "/playback-info", "/stop"});
  // The space after 405 belongs to the expected text: the script prints path, status and body
  // separated by spaces, and the body is empty.
  EXPECT_TRUE(Has(out, "/scrub 405 ")) << out;
  EXPECT_NE(std::string::npos, out.find("<key>readyToPlay</key>|<false/>")) << out;
  // "/stop" with no AirPlay video stops the slideshow.
  messages = TakeMessages();
  // Rate 1 without playback must add nothing, so the single message is the one from "/stop".
  ASSERT_EQ(1U, messages.size());
  EXPECT_EQ(AppMsgGuiAction, messages[0].id);
  EXPECT_EQ(12007, messages[0].param1);
  // The id comes from the action in the payload, which the recorder has turned into text.
  EXPECT_EQ(std::to_string(ActionStop), messages[0].text);
}

// "/play": web locations start with the start position and the stream's
// user agent; a binary list built of host and path starts paused and seeks;
// locations of the file layer that are not web streams are refused.
TEST_F(AirPlayServerTest, PlayStartsOnlyWebLocations)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  // Taken after the start, so the check at the end measures only what these plays add.
  const int before = CAirPlayServer::s_playingCount;
  // Nothing has to listen at this address: the play message ends in the recorder, so the stream is
  // not opened by a player.
  const std::string out = Run({"play", "http://127.0.0.1:1/a.mp4"});
  EXPECT_TRUE(Has(out, "text 200")) << out;
  EXPECT_TRUE(Has(out, "binary 200")) << out;
  // One refusal each for the "file", "special" and "smb" locations of the script.
  EXPECT_EQ(3U, testsupport::CountOf(out, "refused 501")) << out;
  EXPECT_TRUE(Has(out, "no-location 501")) << out;

  std::vector<std::string> played;
  size_t pauses = 0;
  for (const Received& message : TakeMessages())
  {
    // The text is the recorder's summary, made of path, space and StartPercent, which the checks
    // below take apart.
    if (message.id == AppMsgMediaPlay)
      played.push_back(message.text);
    pauses += message.id == AppMsgMediaPause ? 1 : 0;
  }
  const std::string agent = "|User-Agent=AppleCoreMedia%2f1.0.0.8F455";
  ASSERT_EQ(2U, played.size());
  // Position 0 means the text starts with the location and the agent; the start percent follows
  // after them.
  EXPECT_EQ(0U, played[0].find("http://127.0.0.1:1/a.mp4" + agent)) << played[0];
  // Start-Position 0.25 is a fraction and arrives as 25 percent.
  EXPECT_NE(std::string::npos, played[0].find(" 25")) << played[0];
  // Host "example.test:8080" and path "/films/a.mp4" are joined into one web address, as this list
  // has no Content-Location.
  EXPECT_EQ(0U, played[1].find("http://example.test:8080/films/a.mp4" + agent)) << played[1];
  // The pause belongs to the binary list, whose rate is 0.0; the text request gives no rate.
  EXPECT_EQ(1U, pauses);
  {
    std::lock_guard<std::mutex> lock(m_player.mutex);
    // Start-Position 0.5 of the binary list becomes a seek to 50 percent, stored negated. The text
    // request adds no seek; its position travels with the item.
    EXPECT_EQ(std::vector<int64_t>{-50}, m_player.seeks);
  }
  // The two accepted plays are counted, the four refused ones are not.
  EXPECT_EQ(before + 2, CAirPlayServer::s_playingCount);
}

// Volumes in 0..1 that differ from the application's change it once and
// save the user's; a stop of a video restores it, that of a picture not.
TEST_F(AirPlayServerTest, VolumeIsSavedAndRestoredAroundAirPlay)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const char* unchanged : {"0.5", "1.5", "-1"})
    EXPECT_TRUE(Has(Run({"volume", unchanged}), "volume 200"));
  {
    std::lock_guard<std::mutex> lock(m_player.mutex);
    EXPECT_TRUE(m_player.volumes.empty());
  }
  EXPECT_TRUE(Has(Run({"volume", "0.8"}), "volume 200"));
  // A second change while a volume is already saved. It must not replace the saved 0.5 with 0.8,
  // which the restored value below proves.
  EXPECT_TRUE(Has(Run({"volume", "0.2"}), "volume 200"));
  auto& bus = ANNOUNCEMENT::CAnnouncementManager::GetInstance();
  CVariant picture;
  // Player id 2 stands for the picture player and 1 for the video player in these announcements.
  picture["player"]["playerid"] = 2;
  bus.Announce(ANNOUNCEMENT::Player, "vrin", "OnStop", picture);
  {
    std::lock_guard<std::mutex> lock(m_player.mutex);
    // Read directly after the announcement, so the test relies on the bus delivering within the
    // call. The picture's stop must have added nothing.
    EXPECT_EQ((std::vector<float>{80.0f, 20.0f}), m_player.volumes);
  }
  CVariant video;
  video["player"]["playerid"] = 1;
  bus.Announce(ANNOUNCEMENT::Player, "vrin", "OnStop", video);
  {
    std::lock_guard<std::mutex> lock(m_player.mutex);
    // The third entry is the user's 0.5 handed back as 50 percent, not the 80 of the first change.
    EXPECT_EQ((std::vector<float>{80.0f, 20.0f, 50.0f}), m_player.volumes);
  }
  size_t bars = 0;
  for (const Received& message : TakeMessages())
    bars += message.id == AppMsgShowVolumeBar ? 1 : 0;
  // One volume bar for each of the two changes by the sender; the restoring shows none.
  EXPECT_EQ(2U, bars);

  // With the setting off nothing changes.
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SERVICES_AIRPLAYVOLUMECONTROL, false));
  EXPECT_TRUE(Has(Run({"volume", "0.9"}), "volume 200"));
  std::lock_guard<std::mutex> lock(m_player.mutex);
  // Still the three from before: 0.9 is a valid volume, so only the setting can have held it back.
  EXPECT_EQ(3U, m_player.volumes.size());
}

// A stop from the settings while the server thread is inside a volume
// change returns; the server is gone after it.
TEST_F(AirPlayServerTest, StopDuringAVolumeChangeReturns)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  // Set before the sender starts, so that its request is sure to meet the delay.
  m_player.slowVolume = true;
  // Run expects exit status 0, so the sender must still get its answer although the server is
  // being stopped meanwhile.
  std::thread sender([&] { Run({"volume", "0.9"}); });
  // Makes sure the server is inside setVolume before the stop begins; otherwise the stop could
  // come before the request and test nothing.
  ASSERT_TRUE(testsupport::Eventually([&] { return m_player.inVolume.load(); }, 20s));
  // On a thread of its own, so that the wait can be limited to 20 seconds and a stop that hangs
  // shows as a failure.
  auto stopped = std::async(
      std::launch::async, [] { GetServices<NetworkServicesServices>()->stopAirPlayServer(true); });
  EXPECT_EQ(std::future_status::ready, stopped.wait_for(20s));
  sender.join();
  // Asked after the sender has ended, when neither the request nor the stop is still under way.
  EXPECT_FALSE(GetServices<NetworkServicesServices>()->isAirPlayServerRunning());
}

// A stop from the main thread while a request waits for the main thread to
// pause the player returns; the pause is carried out later all the same.
TEST_F(AirPlayServerTest, StopWhileARequestWaitsForTheMainThreadReturns)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  {
    std::lock_guard<std::mutex> lock(m_player.mutex);
    // A player that plays and is not paused, so that rate 0 really calls for a pause message.
    m_player.state = {true, true, false, false, 30000, 120000, 0.0f};
  }
  // The pump plays the main thread here. Once it is stopped nobody carries out messages, so the
  // pause of the request stays waiting.
  StopPump();
  std::thread sender([&] {
    // Calls the tool directly instead of Run and ignores its result, because the stop may cut off
    // this request before it is answered.
    testsupport::RunTool({"/usr/bin/python3", Path("sender.py"), std::to_string(m_port), "controls",
                          "/rate?value=0"},
                         "", "", true, 60s);
  });
  // The log line is the sign that the request has reached the server; from there it goes on to the
  // pause.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return m_log.Has("AIRPLAY: got request /rate with rate 0"); }, 20s));
  auto stopped = std::async(
      std::launch::async, [] { GetServices<NetworkServicesServices>()->stopAirPlayServer(true); });
  EXPECT_EQ(std::future_status::ready, stopped.wait_for(20s));
  sender.join();
  EXPECT_FALSE(GetServices<NetworkServicesServices>()->isAirPlayServerRunning());
  // The message must have stayed queued through the stop, so the restarted pump can still deliver
  // it.
  StartPump();
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        // Looks at the log in place instead of calling TakeMessages, which would empty it at each
        // poll. Checking for an empty log first keeps the index valid.
        std::lock_guard<std::mutex> lock(CRecorder::Mutex());
        return !CRecorder::Log().empty() && CRecorder::Log()[0].id == AppMsgMediaPause;
      },
      20s));
}

// Beyond the socket limit new connections are closed; the server goes on.
TEST_F(AirPlayServerTest, ConnectionsBeyondTheLimitAreClosed)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  // The script opens 70 connections, waits 1.5 seconds and counts those that report an end or a
  // reset.
  const std::string out = Run({"sockets"});
  // 70 held with the listener's place: 63 watched, 7 closed at once.
  EXPECT_TRUE(Has(out, "closed 7")) << out;
  // Printed after all held connections were closed: their places must be free again for a new one
  // to be served.
  EXPECT_TRUE(Has(out, "after 200")) << out;
}

} // namespace
