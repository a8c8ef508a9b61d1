// Wake-on-access in the built program on a display of its own: the program
// runs in a private network namespace joined by a veth pair to the
// server's, where a python3 waker starts the HTTP server of a source only
// once the magic packet of its address arrives.

#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/MariaDbServer.h"
#include "testsupport/ServerProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

using namespace playbacktest;

namespace
{

// The same address goes on wk1, into wakeonlan.xml, to the waker and to the wakeonlan tool, so a
// change has to reach them all; using this constant does that. The leading 02 marks a locally
// administered unicast address.
constexpr const char* ServerMac = "02:AB:CD:00:02:15";
constexpr int ServerPort = 8446;

// The test thread's own namespace (wk0, 192.0.2.10/24, the default route
// over the veth so broadcasts leave only into the peer) and the server's
// (wk1, 192.0.2.20/24). The program forked from this thread stays in it.
class CWakeLink
{
public:
  // Each early return leaves m_ready false without throwing, so the object still counts as
  // constructed and its destructor undoes whatever was done. The process id in the name keeps test
  // processes running side by side from claiming the same namespace.
  CWakeLink() : m_namespace("pemtar-wakeshow-" + std::to_string(getpid()))
  {
    if (geteuid() != 0)
      return;
    // unshare and setns move only the calling thread, hence thread-self and not self. The open
    // descriptor is the way back to the original namespace for the destructor.
    m_saved = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_saved < 0 || unshare(CLONE_NEWNET) != 0)
      return;
    const std::string& ns = m_namespace;
    const std::vector<std::vector<std::string>> commands = {
        {"ip", "link", "set", "lo", "up"},
        {"ip", "netns", "add", ns},
        {"ip", "link", "add", "wk0", "type", "veth", "peer", "name", "wk1", "netns", ns},
        {"ip", "addr", "add", "192.0.2.10/24", "dev", "wk0"},
        {"ip", "link", "set", "wk0", "up"},
        {"ip", "route", "add", "default", "via", "192.0.2.1", "dev", "wk0"},
        {"ip", "-n", ns, "link", "set", "lo", "up"},
        {"ip", "-n", ns, "link", "set", "wk1", "address", ServerMac},
        {"ip", "-n", ns, "addr", "add", "192.0.2.20/24", "dev", "wk1"},
        {"ip", "-n", ns, "link", "set", "wk1", "up"},
    };
    for (const auto& command : commands)
    {
      // The first failing command ends the setup, as the later ones build on it. The tests then
      // skip, and the destructor still leaves the half-built namespace.
      if (testsupport::RunTool(command) != 0)
        return;
    }
    m_ready = true;
  }

  ~CWakeLink()
  {
    // Nothing was opened, so the thread never left its namespace and there is nothing to undo.
    if (m_saved < 0)
      return;
    // The thread goes back first, so the tool below runs from the original namespace. If the setup
    // stopped before the namespace was added, the delete merely fails and its result is ignored.
    setns(m_saved, CLONE_NEWNET);
    close(m_saved);
    testsupport::RunTool({"ip", "netns", "del", m_namespace});
  }

  // A copy would close the same descriptor and delete the same namespace a second time.
  CWakeLink(const CWakeLink&) = delete;
  CWakeLink& operator=(const CWakeLink&) = delete;

  bool Ready() const { return m_ready; }
  const std::string& Namespace() const { return m_namespace; }

  // Runs work with the thread in the server's namespace, so that what it
  // starts stays there.
  template<class Work>
  void InServer(Work work) const
  {
    // The way back is taken afresh instead of from m_saved, because m_saved leads to the original
    // namespace while the thread has to return to the private one that holds wk0.
    const int own = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int server = open(("/run/netns/" + m_namespace).c_str(), O_RDONLY | O_CLOEXEC);
    // If either descriptor or the switch fails, work is not run and no error is reported, so a
    // caller has to check for the effect of its work.
    if (own >= 0 && server >= 0 && setns(server, CLONE_NEWNET) == 0)
    {
      work();
      setns(own, CLONE_NEWNET);
    }
    for (const int fd : {own, server})
      if (fd >= 0)
        close(fd);
  }

private:
  std::string m_namespace;
  // A value of -1 means the original namespace was never opened, which the destructor reads as
  // nothing to restore.
  int m_saved = -1;
  bool m_ready = false;
};

// Opening a source on a sleeping host shows the wait in the progress dialog,
// wakes the host with one magic packet (the wakeonlan tool's bytes) and then
// lists the source.
TEST_F(PlaybackOnDisplayTest, OpeningASourceOnASleepingHostWakesIt)
{
  for (const char* tool : {"wakeonlan", "ip"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  // The link comes before the waker and the program so that it is destroyed after them, locals
  // being destroyed in reverse order, and so that the program is forked with the thread already in
  // the private namespace.
  CWakeLink link;
  if (!link.Ready())
    GTEST_SKIP() << "needs root, for private network namespaces";

  std::string settings = ReadFile(UserData() / "guisettings.xml");
  // The search text has no closing bracket, so the element is found with or without attributes.
  const size_t at = settings.find("<wakeonaccess");
  ASSERT_NE(at, std::string::npos) << settings;
  const std::string close = "</wakeonaccess>";
  // The length runs from the opening tag to the end of the closing one. With
  // <wakeonaccess>false</wakeonaccess> at 100, the closing tag is found at 119 and is 15 long, so
  // 119 + 15 - 100 = 34 characters are replaced.
  settings.replace(at, settings.find(close, at) + close.size() - at,
                   "<wakeonaccess>true</wakeonaccess>");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  const std::string url = "http://192.0.2.20:" + std::to_string(ServerPort) + "/";
  // The ping port is the HTTP port itself, so the host counts as awake only once the server of the
  // source answers.
  testsupport::WriteFile(UserData() / "wakeonlan.xml",
                         std::string("<onaccesswakeup><wakeup><host>192.0.2.20</host><mac>") +
                             ServerMac + "</mac><pingport>" + std::to_string(ServerPort) +
                             "</pingport><waitonline>30</waitonline>"
                             "<waitservices>3</waitservices></wakeup></onaccesswakeup>");
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><video><source><name>Sleeper</name><path>" + url +
                             "</path></source></video></sources>");
  testsupport::WriteFile(UserData() / "keymaps/wake.xml",
                         "<keymap><global><keyboard><f5>ActivateWindow(Videos,\"" + url +
                             "\",return)</f5></keyboard></global></keymap>");
  m_root.Write("served/Woken Film.mkv", "not a film");

  testsupport::CServerProcess waker;
  const std::string ready = m_root.Path("waker.ready");
  // ip netns exec puts the waker in the server's namespace although this thread stays in the other
  // one.
  ASSERT_TRUE(waker.Spawn(
      {"/usr/sbin/ip", "netns", "exec", link.Namespace(), "/usr/bin/python3",
       std::string(PEMTAR_SOURCE_DIR) + "/src/network/wakeonaccess/test/data/waker.py", ServerMac,
       m_root.Path("packets.log"), ready, std::to_string(ServerPort), m_root.Path("served")},
      m_root.Path("waker.log")));
  // The program starts only after the waker has reported ready, so the single packet cannot be
  // sent before there is a listener.
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(ready); }));

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  // Shows that the edited setting was taken up, before the key press relies on it.
  ASSERT_TRUE(LogShows("WakeOnAccess - Enabled:TRUE")) << Log();
  const fs::path shots = "/tmp/shots-wakeonaccess";
  fs::create_directories(shots);
  Key("F5");
  ASSERT_TRUE(LogShows("WakeOnAccess [192.0.2.20] trigged by accessing")) << Log();
  // The services wait keeps the dialog up for three seconds at least.
  EXPECT_TRUE(LogShows("------ Window Init (DialogProgress.xml) ------", 1, 30s)) << Log();
  // The dialog's Cancel button, in the skin's light blue, below its lines.
  EXPECT_TRUE(Shows(
      [](const CScreen& screen) {
        // Both limits are needed: white text has blue above 200 too, but its red of 255 fails the
        // second one.
        const Rgb p = screen.At(0.478, 0.683);
        return p[2] > 200 && p[0] < 120;
      },
      10s));
  Capture(m_xvfb.Display(), shots / "waking.png");
  // The 60 seconds leave room for the configured waits, 30 for the host and 3 for its services.
  ASSERT_TRUE(LogShows("WakeOnAccess sequence completed, server started", 1, 60s)) << Log();
  EXPECT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 30s)) << Log();
  // The pause gives the list time to be drawn for the picture; the picture itself is not checked.
  std::this_thread::sleep_for(2s);
  Capture(m_xvfb.Display(), shots / "listed.png");
  EXPECT_NE(ReadFile(m_root / "packets.log").find("woken"), std::string::npos);

  // A magic packet is six FF bytes and sixteen copies of the six-byte address, 6 + 16 * 6 = 102
  // bytes, and lines starting with that number are collected without the prefix. The log is read
  // anew on each call, so polling sees packets that arrive later.
  const auto magic = [&] {
    std::vector<std::string> found;
    std::istringstream lines(ReadFile(m_root / "packets.log"));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("102 ", 0) == 0)
        found.push_back(line.substr(4));
    return found;
  };
  // This has to come before the tool runs, as the tool adds a second packet to the same log.
  EXPECT_EQ(magic().size(), 1u) << ReadFile(m_root / "packets.log");
  ASSERT_EQ(0, testsupport::RunTool({"wakeonlan", "-i", "192.0.2.255", ServerMac}));
  // Waiting for exactly two entries also makes the indexing below valid.
  ASSERT_TRUE(testsupport::Eventually([&] { return magic().size() == 2; }));
  EXPECT_EQ(magic()[0], magic()[1]);

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A video library on a MySQL server that sleeps: the start-up wakes the
// host before it connects, and the library is made on the server.
TEST_F(PlaybackOnDisplayTest, AVideoDatabaseOnASleepingHostIsWokenAtStartUp)
{
  if (!testsupport::HaveTool("ip"))
    GTEST_SKIP() << "ip is not installed";
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  CWakeLink link;
  if (!link.Ready())
    GTEST_SKIP() << "needs root, for private network namespaces";
  // Declared after the link, so the database server is destroyed before its namespace is deleted.
  // The pointer lets it be constructed later, inside InServer.
  std::unique_ptr<testsupport::CMariaDbServer> database;
  link.InServer([&] { database = std::make_unique<testsupport::CMariaDbServer>(); });
  // The pointer is still null when InServer could not enter the namespace, so it is tested before
  // use, in the message as well.
  ASSERT_TRUE(database && database->Running()) << (database ? database->ErrorLog() : "");

  std::string settings = ReadFile(UserData() / "guisettings.xml");
  const size_t at = settings.find("<wakeonaccess");
  ASSERT_NE(at, std::string::npos) << settings;
  const std::string close = "</wakeonaccess>";
  settings.replace(at, settings.find(close, at) + close.size() - at,
                   "<wakeonaccess>true</wakeonaccess>");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  testsupport::WriteFile(UserData() / "wakeonlan.xml",
                         std::string("<onaccesswakeup><wakeup><host>192.0.2.20</host><mac>") +
                             ServerMac +
                             "</mac><pingport>3306</pingport><waitonline>30</waitonline>"
                             "<waitservices>0</waitservices></wakeup></onaccesswakeup>");
  std::string advanced = ReadFile(UserData() / "advancedsettings.xml");
  const std::string end = "</advancedsettings>";
  // The closing tag is replaced by the new element followed by the same tag, which inserts the
  // element as the last child and keeps the settings already there.
  advanced.replace(advanced.find(end), end.size(),
                   "<videodatabase><type>mysql</type><host>192.0.2.20</host><port>3306</port>"
                   "<user>" +
                       database->User() + "</user><pass>" + database->Password() +
                       "</pass></videodatabase>" + end);
  testsupport::WriteFile(UserData() / "advancedsettings.xml", advanced);

  testsupport::CServerProcess waker;
  const std::string ready = m_root.Path("waker.ready");
  // The database already runs on a port of its own, while the program is told 3306. The waker gets
  // 3306 and the real port to forward to, where the first test gives it a folder to serve.
  ASSERT_TRUE(waker.Spawn(
      {"/usr/sbin/ip", "netns", "exec", link.Namespace(), "/usr/bin/python3",
       std::string(PEMTAR_SOURCE_DIR) + "/src/network/wakeonaccess/test/data/waker.py", ServerMac,
       m_root.Path("packets.log"), ready, "3306", "forward:" + database->Port()},
      m_root.Path("waker.log")));
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(ready); }));

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  // No key is pressed in this test before these checks, so the access comes from the start-up
  // alone.
  EXPECT_TRUE(LogShows("WakeOnAccess [192.0.2.20] trigged by accessing : MySQL : ")) << Log();
  EXPECT_TRUE(LogShows("WakeOnAccess sequence completed, server started")) << Log();
  EXPECT_NE(ReadFile(m_root / "packets.log").find("woken"), std::string::npos);
  // Polled because the log line only tells that the host is awake; the database is created after
  // that. A substring match is enough, whatever follows the name.
  EXPECT_TRUE(testsupport::Eventually([&] {
    return database->Query("SHOW DATABASES").find("ZeVozora") != std::string::npos;
  })) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Cancelling the dialog during the first wait for a host that never wakes
// ends the sequence at once, without the second wait, and the listing fails.
TEST_F(PlaybackOnDisplayTest, CancellingTheWakeDialogFailsTheAccess)
{
  for (const char* tool : {"ip"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  CWakeLink link;
  if (!link.Ready())
    GTEST_SKIP() << "needs root, for private network namespaces";

  std::string settings = ReadFile(UserData() / "guisettings.xml");
  const size_t at = settings.find("<wakeonaccess");
  ASSERT_NE(at, std::string::npos) << settings;
  const std::string close = "</wakeonaccess>";
  settings.replace(at, settings.find(close, at) + close.size() - at,
                   "<wakeonaccess>true</wakeonaccess>");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  // Nothing answers on the port: the host stays asleep.
  const std::string url = "http://192.0.2.20:" + std::to_string(ServerPort) + "/";
  // Both waits are 60 seconds, well over the 20 allowed below, so running out of time cannot pass
  // for a cancel. No waker is started in this test.
  testsupport::WriteFile(UserData() / "wakeonlan.xml",
                         std::string("<onaccesswakeup><wakeup><host>192.0.2.20</host><mac>") +
                             ServerMac + "</mac><pingport>" + std::to_string(ServerPort) +
                             "</pingport><waitonline>60</waitonline>"
                             "<waitonline2>60</waitonline2></wakeup></onaccesswakeup>");
  testsupport::WriteFile(UserData() / "keymaps/wake.xml",
                         "<keymap><global><keyboard><f5>ActivateWindow(Videos,\"" + url +
                             "\",return)</f5></keyboard></global></keymap>");

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (DialogProgress.xml) ------", 1, 30s)) << Log();
  std::this_thread::sleep_for(1s);
  // Taken before the key is sent, so the measured time includes its delivery. The steady clock is
  // not moved by changes to the system time.
  const auto pressed = std::chrono::steady_clock::now();
  Key("Escape");
  // The message is the same for a timeout and a cancel; only the elapsed time checked next tells
  // them apart.
  ASSERT_TRUE(LogShows("WakeOnAccess timeout/cancel while waiting for response", 1, 30s)) << Log();
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 20s);
  EXPECT_TRUE(LogShows("WakeOnAccess failed to bring up [192.0.2.20]")) << Log();
  std::this_thread::sleep_for(2s);
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace
