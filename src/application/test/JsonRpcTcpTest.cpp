// JSON-RPC over the TCP port as the program's wiring starts it from the
// network services: python3 clients on loopback, plain and WebSocket.

#include "NetworkServicesFixture.h"
#include "application/ApplicationServices.h"
#include "application/test/JsonRpcClientRun.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "jsonrpc/lib/RpcCore.h"
#include "network/services/NetworkServicesServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ToolRunner.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using apptest::Hex;

namespace
{

const std::string Client = std::string(PEMTAR_SOURCE_DIR) +
                           "/src/application/test/JsonRpcTcpClient.py";

// With Compact this brings any JSON text into one written form, so expected and received texts can
// be compared without regard to spacing.
CVariant Json(const std::string& text)
{
  return CJsonParser::Parse(text.data(), text.size());
}

std::string Compact(const CVariant& value)
{
  return CJsonWriter::Write(value, true);
}

// The server runs inside the test process here, and only the clients are separate python3
// processes. Tests can therefore call the application's services directly and read its log while a
// client is connected.
class JsonRpcTcpTest : public apptest::NetworkServicesFixture
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    if (!testsupport::HaveTool("/usr/bin/python3"))
      GTEST_SKIP() << "needs python3";
    LoadNetworkServices();
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Initialize();
    m_port = testsupport::FreeLoopbackPort();
    // The port has to be in the advanced settings before the network message below brings the
    // services up, because the clients are sent to this same m_port.
    CAdvancedSettings::GetInstance().jsonTcpPort = static_cast<unsigned>(m_port);
    NETWORK::CreateNetwork();
    CNetworkServices::NetworkMessage(0);
  }

  std::string Run(const std::vector<std::string>& args) const
  {
    // The script expects the mode, then the port, then the mode's own arguments, so args must hold
    // at least the mode.
    std::vector<std::string> command = {"/usr/bin/python3", Client, args.at(0),
                                        std::to_string(m_port)};
    command.insert(command.end(), args.begin() + 1, args.end());
    std::string out;
    EXPECT_EQ(0, testsupport::RunToolForOutput(command, out)) << out;
    return out;
  }

  int m_port = 0;
};

} // namespace

// The cutting of texts from the stream, seen by a plain socket client.
TEST_F(JsonRpcTcpTest, PlainTextsAreCutFromTheStream)
{
  const std::string ping = R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":1})";
  const std::string ping2 = R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":2})";
  const std::string pong = R"({"id":1,"jsonrpc":"2.0","result":"pong"})";
  const std::string pong2 = R"({"id":2,"jsonrpc":"2.0","result":"pong"})";
  const struct
  {
    const char* what;
    std::vector<std::string> chunks;
    // The received texts in order, as one JSON array. In the last case one send holds three
    // requests and gives four texts: the pong for id 1, the notification, the OK for id 3 and the
    // pong for id 2. The first pong must not be held back behind the notification.
    std::string answers;
  } cases[] = {
      {"one request", {ping}, "[" + pong + "]"},
      {"two in one segment", {ping + ping2}, "[" + pong + "," + pong2 + "]"},
      {"split over two sends", {ping.substr(0, 20), ping.substr(20)}, "[" + pong + "]"},
      {"bytes before the text", {"\r\nhello " + ping}, "[" + pong + "]"},
      {"a batch", {"[" + ping + "," + ping2 + "]"}, "[[" + pong + "," + pong2 + "]]"},
      {"unbalanced brace in a string",
       {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":"}"})"},
       R"([{"error":{"code":-32700,"message":"Parse error."},"id":null,"jsonrpc":"2.0"}])"},
      {"a notification", {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping"})"}, "[]"},
      // The answers of one receive go out together, but never after an
      // announcement made between them.
      {"answers around an announcement",
       {ping +
        R"({"jsonrpc":"2.0","method":"JSONRPC.NotifyAll","id":3,)"
        R"("params":{"sender":"s","message":"m"}})" +
        ping2},
       "[" + pong +
           R"(,{"jsonrpc":"2.0","method":"Other.m","params":{"data":null,"sender":"s"}},)"
           R"({"id":3,"jsonrpc":"2.0","result":"OK"},)" +
           pong2 + "]"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"plain"};
    // Hex keeps quotes and line ends intact on the command line.
    for (const std::string& chunk : c.chunks)
      args.push_back(Hex(chunk));
    const std::string out = Run(args);
    // Nothing is filtered out before the comparison, so an announcement the case doesn't list
    // would fail it.
    EXPECT_EQ(Compact(Json(out)), c.answers) << out;
  }
}

// JSONRPC.NotifyAll from one client reaches the plain and the WebSocket
// client, not the one that asked for no notifications.
TEST_F(JsonRpcTcpTest, NotifyAllReachesTheOtherClients)
{
  const CVariant out = Json(Run({"notify"}));
  const std::string notification =
      R"({"jsonrpc":"2.0","method":"Other.hello","params":{"data":{"n":1},"sender":"a"}})";
  // The reply to the client's configuration call must show the flag as off; otherwise the empty
  // list at the end would prove nothing about it.
  EXPECT_EQ(Compact(out["configured"][0]["result"]["notifications"]["Other"]), "false")
      << Compact(out);
  // The sender is a client like the others.
  EXPECT_EQ(Compact(out["answer"]),
            "[" + notification + R"(,{"id":1,"jsonrpc":"2.0","result":"OK"}])");
  EXPECT_EQ(Compact(out["b"]), "[" + notification + "]");
  EXPECT_EQ(Compact(out["c"]), "[" + notification + "]");
  EXPECT_EQ(Compact(out["d"]), "[]");
}

// Real WebSocket clients: a request, ping and close with websocket-client;
// an answer of the 64-bit length form read by websockets.
TEST_F(JsonRpcTcpTest, WebSocketClientsAreServed)
{
  std::string check;
  // Checked here and not in SetUp, because the other tests get by without these two modules.
  if (testsupport::RunToolForOutput({"/usr/bin/python3", "-c", "import websocket, websockets"},
                                    check, true) != 0)
    GTEST_SKIP() << "needs python3-websocket and python3-websockets";
  const CVariant ws = Json(Run({"ws"}));
  EXPECT_EQ(ws["subprotocol"].asString(), "org.pemtar.jsonrpc") << Compact(ws);
  EXPECT_EQ(Compact(ws["answer"]), R"({"id":1,"jsonrpc":"2.0","result":"pong"})");
  // Opcode 10 is a pong with the ping's payload, and opcode 8 a close with status 1000, the normal
  // one.
  EXPECT_EQ(Compact(ws["pong"]), R"([10,"xyz"])");
  EXPECT_EQ(Compact(ws["close"]), "[8,1000]");

  const CVariant big = Json(Run({"big"}));
  // The whole text must be longer than the 200000 of its data, since the notification's envelope
  // is added to it.
  EXPECT_GT(big["size"].asInteger(), 200000) << Compact(big);
  EXPECT_EQ(big["method"].asString(), "Other.data");
  EXPECT_EQ(big["data"].asInteger(), 200000);
  EXPECT_EQ(Compact(big["answer"]), R"({"id":1,"jsonrpc":"2.0","result":"OK"})");
}

// Upgrade requests by hand: the version-8 handshake, a refused version, a
// page of another origin, and a handshake longer than the first receive,
// which is read whole.
TEST_F(JsonRpcTcpTest, HandshakesByHand)
{
  const std::string key = "x3JJHMbDL1EzLkh9GBhXDw==";
  std::string expected;
  // Python works out the accept value, the base64 of the SHA-1 of key and protocol GUID, so the
  // server isn't checked against its own code.
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"/usr/bin/python3", "-c",
                    "import base64,hashlib;print(base64.b64encode(hashlib.sha1(b'" + key +
                        "258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest()).decode(),end='')"},
                   expected));
  // The closing "\r\n" is the blank line that ends the request, so each header passed in extra has
  // to end its own line.
  const auto upgrade = [&](const std::string& version, const std::string& extra) {
    return "GET /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\nSec-WebSocket-Version: " + version + "\r\n" + extra + "\r\n";
  };
  const std::string ping = R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":1})";
  const struct
  {
    const char* what;
    std::vector<std::string> chunks;
    // Each text has to turn up somewhere in the reply. For version 7 that means both the 426 and a
    // pong, as the connection goes on as plain JSON after the refusal.
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"version 8", {upgrade("8", "")}, {"HTTP/1.1 101", "Sec-WebSocket-Accept: " + expected}, {}},
      {"version 7 stays plain",
       {upgrade("7", ""), ping},
       {"HTTP/1.1 426", "Sec-WebSocket-Version: 8, 13", R"("result":"pong")"},
       {"101"}},
      {"another origin",
       {upgrade("13", "Origin: http://127.0.0.1:1\r\n")},
       {"HTTP/1.1 403"},
       {"101"}},
      {"longer than a receive",
       {upgrade("13", "X-Padding: " + std::string(1100, 'p') + "\r\n")},
       {"HTTP/1.1 101"},
       {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"raw"};
    for (const std::string& chunk : c.chunks)
      args.push_back(Hex(chunk));
    // The reply arrives as a JSON string and is unpacked, so that "\r\n" and quotes are real
    // characters when searched.
    const std::string out = Json(Run(args)).asString();
    for (const std::string& text : c.present)
      EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    for (const std::string& text : c.absent)
      EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
  }
}

// The application's stop: "OnQuit" reaches a connected client before the
// listeners go and the server closes the connection.
TEST_F(JsonRpcTcpTest, TheStopSaysQuitBeforeTheSocketCloses)
{
  // The capture starts before the client does, so the line about its connection can't be missed.
  testsupport::CLogCapture log;
  std::string out;
  // The client stays connected until the server closes, so it runs beside the test. It writes out,
  // which may be read only after the join.
  std::thread client([&] {
    testsupport::RunToolForOutput(
        {"/usr/bin/python3", Client, "hold", std::to_string(m_port), "10"}, out);
  });
  // The quit must not be announced before the client is known to the server. This is an EXPECT
  // because an early return would destroy a thread that hasn't been joined, which ends the
  // process.
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return log.Has("JSONRPC Server: New connection added"); }, std::chrono::seconds(10)));
  const auto app = GetServices<ApplicationServices>();
  // The order is what is tested: the quit is announced while the listeners are still registered
  // and the socket is open. With either of the next two calls first, the client would hear
  // nothing.
  app->announceQuit(64);
  app->removeAnnouncementListeners();
  app->stopNetworkServices();
  client.join();
  // The script prints a line of its own first, and the JSON with the texts it heard starts after
  // that line break.
  const size_t at = out.find('\n');
  ASSERT_NE(at, std::string::npos) << out;
  // The exit code given to announceQuit, 64, comes back in the data. The list is compared whole,
  // so the quit must be the only text and come once.
  EXPECT_EQ(
      Compact(Json(out.substr(at + 1))),
      R"([{"jsonrpc":"2.0","method":"System.OnQuit","params":{"data":{"exitcode":64},"sender":"vrin"}}])");
  EXPECT_FALSE(GetServices<NetworkServicesServices>()->isJsonRpcServerRunning());
}
