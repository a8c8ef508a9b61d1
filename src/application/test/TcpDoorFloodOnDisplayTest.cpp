// The built program's JSON-RPC TCP door under a flood of connections from
// one address that never send a thing: the phone apps of other addresses
// and the web page's live socket still come in and are answered.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/TcpPing.h"
#include "network/jsonrpc/TCPServer.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/SilentConnections.h"

#include <csignal>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace playbacktest;

namespace
{

// A connection to the door from a loopback address of its own.
int ConnectFrom(const char* from, int port)
{
  return testsupport::ConnectFrom(from, "127.0.0.1", port);
}

using apptest::Pongs;
using testsupport::Closed;

class TcpDoorFloodOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    std::string check;
    if (testsupport::RunToolForOutput({"/usr/bin/python3", "-c", "import websocket"}, check,
                                      true) != 0)
      GTEST_SKIP() << "needs python3-websocket";
    testsupport::AllowManyDescriptors();
    m_tcp = testsupport::GiveJsonRpcAFreePort(UserData());
  }

  int m_tcp = 0;
};

} // namespace

TEST_F(TcpDoorFloodOnDisplayTest, SilentConnectionsOfOneAddressLockNobodyOut)
{
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_tcp)) << Log();
  ASSERT_TRUE(FindWindow());

  // A client of another address that asked before the flood stays.
  const int asked = ConnectFrom("127.0.0.3", m_tcp);
  ASSERT_GE(asked, 0);
  ASSERT_TRUE(Pongs(asked));
  std::vector<int> silent;
  for (int i = 0; i < 500; ++i)
  {
    silent.push_back(ConnectFrom("127.0.0.2", m_tcp));
    ASSERT_GE(silent.back(), 0) << i;
  }

  // Another address's client, and a page's WebSocket from yet another
  // connection: both in and answered.
  const int other = ConnectFrom("127.0.0.4", m_tcp);
  ASSERT_GE(other, 0);
  EXPECT_TRUE(Pongs(other)) << Log();
  const CVariant page = apptest::RunJsonRpcClient(
      "wscalls", m_tcp, {apptest::Request("JSONRPC.Ping")}, m_root.Path("ws.json"));
  EXPECT_EQ("pong", apptest::Json(page["replies"][0u].asString())["result"].asString())
      << apptest::Compact(page) << Log();
  EXPECT_TRUE(Pongs(asked));

  // The flood kept its share only, the oldest of it went first.
  const auto open = [&] { return testsupport::StillOpen(silent); };
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return open() <= JSONRPC::CTCPServer::MaxClientsPerAddress; }, 60s))
      << open();
  EXPECT_FALSE(Closed(silent.back()));
  EXPECT_TRUE(Closed(silent.front()));
  // The flood's own address may come in again with a client that asks.
  const int again = ConnectFrom("127.0.0.2", m_tcp);
  EXPECT_TRUE(Pongs(again)) << Log();

  for (const int fd : silent)
    close(fd);
  for (const int fd : {asked, other, again})
    close(fd);
  ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
  EXPECT_EQ(0, program.Wait(90s)) << Log() << program.Stacks();
}
