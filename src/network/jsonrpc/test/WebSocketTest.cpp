// The WebSocket dialects on their own: frames as RFC 6455 writes them, the
// upgrade answers, and what a connection does with the frames a peer sends.

#include "network/jsonrpc/WebSocket.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace
{

// The blank line that ends the headers is added after extra, so extra must be empty or hold whole
// header lines, each with its own CRLF.
std::string Request(const std::string& version, const std::string& key,
                    const std::string& extra = "")
{
  return "GET /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1:9090\r\nUpgrade: websocket\r\n"
         "Connection: Upgrade\r\nSec-WebSocket-Key: " +
         key + "\r\nSec-WebSocket-Version: " + version + "\r\n" + extra + "\r\n";
}

// The accept value expected further down belongs to this key, so the two have to change together.
// The key is 24 characters long; the handshake test drops one to get a key that must be refused.
constexpr const char* SampleKey = "dGhlIHNhbXBsZSBub25jZQ==";

// The handshake's answer is dropped here, and a refused handshake gives an empty pointer. The
// version picks the dialect: 13 by default, 8 where a test needs the more lenient one.
std::unique_ptr<CWebSocket> Connected(const std::string& version = "13")
{
  std::string answer;
  const std::string request = Request(version, SampleKey);
  return std::unique_ptr<CWebSocket>(
      CWebSocket::CreateFromHandshake(request.data(), request.size(), answer));
}

// A frame as a client sends it: masked.
std::string ClientFrame(WebSocketOpcode opcode, const std::string& payload, bool final = true,
                        bool masked = true)
{
  // The last argument is fixed, so equal arguments give equal bytes on each run.
  const CWebSocketFrame frame(opcode, payload.data(), static_cast<uint32_t>(payload.size()), final,
                              masked, 0x3d21fa37);
  // Built from pointer and length, because masked bytes may contain zeros that would end a C
  // string early.
  return std::string(frame.GetFrameData(), frame.GetFrameLength());
}

// The outcome of one Handle call. An empty message is a normal result: a fragment still waiting
// for the rest, or a frame the connection passes over in its state.
struct Handled
{
  std::unique_ptr<const CWebSocketMessage> message;
  bool send = false;
  size_t left = 0;
};

// The buffer stays with the caller and outlives the result, which matters if a frame refers to it
// rather than copying it.
Handled Handle(CWebSocket& websocket, std::string& bytes)
{
  Handled result;
  const char* data = bytes.data();
  size_t length = bytes.size();
  result.message.reset(websocket.Handle(data, length, result.send));
  // Handle has lowered length by what it consumed, so this is the unread tail. With frames of 9
  // and 7 bytes in the buffer, a call that takes the first leaves 7.
  result.left = length;
  return result;
}

// Joins the frames' data in order, which gives back the text of a fragmented message. A frame
// without data may return null and is skipped; the explicit length keeps zero bytes.
std::string Payload(const CWebSocketMessage& message)
{
  std::string text;
  for (const CWebSocketFrame* frame : message.GetFrames())
    if (frame->GetApplicationData() != nullptr)
      text.append(frame->GetApplicationData(), frame->GetLength());
  return text;
}

// Reads the status from the first two payload bytes, high byte first: 03 e8 gives 3 * 256 + 232 =
// 1000. The frame must carry at least those two bytes.
int CloseStatus(const CWebSocketMessage& message)
{
  const CWebSocketFrame* frame = message.GetFrames().at(0);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so do not
  // compile in a function returning int.
  EXPECT_EQ(frame->GetOpcode(), WebSocketConnectionClose);
  // Unsigned on purpose: where char is signed, a byte such as e8 would turn negative and spoil the
  // combined number.
  const auto* bytes = reinterpret_cast<const unsigned char*>(frame->GetApplicationData());
  return bytes[0] << 8 | bytes[1];
}

} // namespace

TEST(WebSocketTest, TheRfcSamplesParse)
{
  // 0x81 is the final bit plus the text opcode. The second byte is the length, 5, with the top bit
  // set when masked (0x85); then four key bytes follow. The first masked byte decodes as 0x7f ^
  // 0x37 = 0x48, an 'H'.
  const struct
  {
    std::string bytes;
    bool masked;
  } cases[] = {
      {std::string("\x81\x05Hello", 7), false},
      {std::string("\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58", 11), true},
  };
  for (const auto& c : cases)
  {
    std::string bytes = c.bytes;
    const CWebSocketFrame frame(bytes.data(), bytes.size());
    ASSERT_TRUE(frame.IsValid());
    EXPECT_TRUE(frame.IsFinal());
    EXPECT_EQ(frame.GetOpcode(), WebSocketTextFrame);
    EXPECT_EQ(frame.IsMasked(), c.masked);
    EXPECT_EQ(frame.GetLength(), 5u);
    // The whole frame counts here, header included: 2 + 5 = 7 bytes plain, 2 + 4 + 5 = 11 masked.
    EXPECT_EQ(frame.GetFrameLength(), c.bytes.size());
    EXPECT_EQ(std::string(frame.GetApplicationData(), 5), "Hello");
  }
  EXPECT_EQ(WebSocketAcceptKey(SampleKey), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

// Built frames pick the length form by size and read back as they were made.
TEST(WebSocketTest, LengthFormsFollowThePayload)
{
  // The sizes sit on both sides of each boundary. Up to 125 the second byte is the length itself;
  // 126 announces a 16-bit length (header 2 + 2), 127 a 64-bit one (header 2 + 8). The frames are
  // built unmasked, so the top bit does not disturb the comparison with code.
  const struct
  {
    uint32_t size;
    unsigned char code;
    size_t header;
  } cases[] = {{0, 0, 2}, {125, 125, 2}, {126, 126, 4}, {65535, 126, 4}, {65536, 127, 10}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.size);
    const std::string payload(c.size, 'x');
    const CWebSocketFrame built(WebSocketTextFrame, payload.data(), c.size);
    ASSERT_TRUE(built.IsValid());
    std::string bytes(built.GetFrameData(), built.GetFrameLength());
    EXPECT_EQ(bytes.size(), c.header + c.size);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), c.code);
    // The header alone must tell how long the frame is, because a reader uses this to know whether
    // enough bytes have come in.
    EXPECT_EQ(CWebSocketFrame::NeededLength(bytes.data(), bytes.size()), bytes.size());
    const CWebSocketFrame parsed(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed.IsValid());
    EXPECT_EQ(parsed.GetLength(), c.size);
    // One byte short is no frame: a frame lies wholly in what is handed over.
    const CWebSocketFrame cut(bytes.data(), bytes.size() - 1);
    EXPECT_FALSE(cut.IsValid());
  }
  // A length field the peer filled with 2^63 is refused, not allocated.
  std::string huge("\x82\x7f\x80\x00\x00\x00\x00\x00\x00\x00xyz", 13);
  // 13 bytes: a two-byte header, eight length bytes and three of payload, far less than the length
  // claims.
  EXPECT_FALSE(CWebSocketFrame(huge.data(), huge.size()).IsValid());
  // The needed length has to stay huge instead of wrapping round to a small number, so that a
  // caller can compare it with the limit.
  EXPECT_GT(CWebSocketFrame::NeededLength(huge.data(), huge.size()), CWebSocket::MaxMessageLength);
}

TEST(WebSocketTest, TheUpgradeAnswers)
{
  // Must exist before the handshakes run, as the messages they log are checked after the loop.
  testsupport::CLogCapture log;
  const std::string accept = "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";
  const std::string chosen = std::string("Sec-WebSocket-Protocol: ") + CWebSocket::JsonRpcProtocol;
  // One row per handshake. A row without a status or a present text makes no demand there, since
  // an empty string matches at the start of any answer.
  const struct
  {
    std::string request;
    int version; // 0: no WebSocket
    std::string status;
    std::string present;
    std::string absent;
  } cases[] = {
      {Request("13", SampleKey), 13, "HTTP/1.1 101", accept, "Sec-WebSocket-Protocol"},
      {Request("8", SampleKey), 8, "HTTP/1.1 101", accept, "Sec-WebSocket-Protocol"},
      {Request("7", SampleKey), 0, "HTTP/1.1 426", "Sec-WebSocket-Version: 8, 13\r\n", "Accept"},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", 0, "HTTP/1.1 400", "", "Accept"},
      {Request("13", std::string(SampleKey).substr(1)), 0, "", "", "101"},
      {Request("13", SampleKey, "Sec-WebSocket-Protocol: chat , org.pemtar.jsonrpc ,x\r\n"), 13,
       "HTTP/1.1 101", chosen, ""},
      {Request("8", SampleKey, "Sec-WebSocket-Protocol: org.pemtar.jsonrpc\r\n"), 8, "HTTP/1.1 101",
       chosen, ""},
      // A browser's page of this machine on the server's port, and one from
      // elsewhere.
      {Request("13", SampleKey, "Origin: http://127.0.0.1:9090\r\n"), 13, "HTTP/1.1 101", accept,
       ""},
      {Request("13", SampleKey, "Origin: http://evil.example:8000\r\n"), 0, "HTTP/1.1 403", "",
       "Accept"},
      {"POST / HTTP/1.1\r\nHost: a\r\nSec-WebSocket-Version: 13\r\nContent-Length: 0\r\n\r\n", 0,
       "", "", "101"},
      {"GET / HTTP/1.1\r\nHost: a\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " +
           std::string(SampleKey) + "\r\n\r\n",
       0, "", "", "101"},
      // Cut short: not a request yet.
      {Request("13", SampleKey).substr(0, 60), 0, "", "", "HTTP"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.request);
    std::string answer;
    // 9090 is the one port whose pages are let in here: the Origin row with that port is upgraded,
    // the foreign one gets a 403.
    const std::unique_ptr<CWebSocket> websocket(
        CWebSocket::CreateFromHandshake(c.request.data(), c.request.size(), answer, {9090}));
    // A refused handshake returns null, which counts as version 0 in the table.
    EXPECT_EQ(websocket ? websocket->GetVersion() : 0, c.version);
    if (websocket)
    {
      EXPECT_EQ(websocket->GetState(), WebSocketStateConnected);
    }
    EXPECT_EQ(answer.substr(0, c.status.size()), c.status) << answer;
    EXPECT_NE(answer.find(c.present), std::string::npos) << answer;
    // An empty text would be found at position 0 of any answer and fail the check, so such rows
    // are passed over.
    if (!c.absent.empty())
    {
      EXPECT_EQ(answer.find(c.absent), std::string::npos) << answer;
    }
  }
  // These four come from the rows with version 7, the shortened key, the request lacking an
  // Upgrade header, and the POST.
  EXPECT_TRUE(log.Has("WebSocket: Unsupported Sec-WebSocket-Version 7"));
  EXPECT_TRUE(log.Has("WebSocket [RFC6455]: invalid \"Sec-WebSocket-Key\" received"));
  EXPECT_TRUE(log.Has("WebSocket [RFC6455]: invalid \"Upgrade\" received"));
  EXPECT_TRUE(log.Has("WebSocket [RFC6455]: invalid HTTP method received (GET expected)"));
}

// A browser's page may open a WebSocket only when it is the program's own:
// served by a name or address of this machine, from the server's port or
// its web interface's. The Host header the page sends proves nothing: a
// foreign name rebound to this machine's address sends its own.
TEST(WebSocketTest, OriginsOfOtherPagesAreRefused)
{
  char name[256] = {};
  // One byte less than the buffer, which starts zeroed: a name cut to fit may come back without
  // its terminator, and the last zero then ends it.
  ASSERT_EQ(0, gethostname(name, sizeof(name) - 1));
  const std::string hostName = name;
  // The rows vary one thing at a time: port, missing port, letter case, a path after the port,
  // IPv6 brackets. A name that merely begins with a local one, such as 127.0.0.1.rebound.example,
  // must fail, so the whole host has to be compared.
  const struct
  {
    std::string host;
    std::string origin;
    bool upgraded;
  } cases[] = {
      {"127.0.0.1:9090", "http://127.0.0.1:8080", true},
      {"127.0.0.1:9090", "http://127.0.0.1:8123", false},
      {"127.0.0.1:9090", "http://127.0.0.1", false},
      {"127.0.0.1:9090", "http://localhost:8080", true},
      {"127.0.0.1:9090", "null", false},
      {"127.0.0.1", "http://127.0.0.1:9090", true},
      {"media.lan", "https://media.lan:443", false},
      {"LocalHost:9090", "HTTP://localhost:9090/page", true},
      {"[::1]:9090", "http://[::1]:9090", true},
      {"[::1]:9090", "http://[::1]:9091", false},
      {"rebound.example:9090", "http://rebound.example:9090", false},
      {"rebound.example:9090", "http://127.0.0.1:9090", true},
      {"127.0.0.1:9090", "http://127.0.0.1.rebound.example:9090", false},
      {"127.0.0.1:9090", "http://localhost.rebound.example:9090", false},
      {"192.0.2.7:9090", "http://" + hostName + ":8080", true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.host + " " + c.origin);
    const std::string request = "GET /jsonrpc HTTP/1.1\r\nHost: " + c.host +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: " +
                                std::string(SampleKey) +
                                "\r\nSec-WebSocket-Version: 13\r\nOrigin: " + c.origin + "\r\n\r\n";
    std::string answer;
    // Two ports are allowed, so 9090 and 8080 pass on a local host while 8123 and 9091 do not.
    const std::unique_ptr<CWebSocket> websocket(
        CWebSocket::CreateFromHandshake(request.data(), request.size(), answer, {9090, 8080}));
    EXPECT_EQ(websocket != nullptr, c.upgraded);
    // Twelve characters cover "HTTP/1.1 " and the three digits of the status.
    EXPECT_EQ(answer.substr(0, 12), c.upgraded ? "HTTP/1.1 101" : "HTTP/1.1 403") << answer;
  }
}

TEST(WebSocketTest, ControlFramesAreAnswered)
{
  testsupport::CLogCapture log;
  const auto websocket = Connected();
  ASSERT_TRUE(websocket);

  // The ping goes before the close, because a closed connection answers nothing more. The pong has
  // to carry the ping's payload back unchanged.
  std::string ping = ClientFrame(WebSocketPing, "abc");
  Handled pong = Handle(*websocket, ping);
  ASSERT_TRUE(pong.message);
  EXPECT_TRUE(pong.send);
  EXPECT_EQ(pong.message->GetFrames().at(0)->GetOpcode(), WebSocketPong);
  EXPECT_EQ(Payload(*pong.message), "abc");

  std::string close = ClientFrame(WebSocketConnectionClose, std::string("\x03\xe8", 2));
  Handled closed = Handle(*websocket, close);
  ASSERT_TRUE(closed.message);
  EXPECT_TRUE(closed.send);
  EXPECT_EQ(CloseStatus(*closed.message), 1000);
  // When the peer closes first, our answer completes the exchange, so the state goes straight to
  // closed without a stay in closing.
  EXPECT_EQ(websocket->GetState(), WebSocketStateClosed);

  std::string more = ClientFrame(WebSocketTextFrame, "{}");
  EXPECT_FALSE(Handle(*websocket, more).message);
  EXPECT_TRUE(log.Has("WebSocket: No frame expected in the current state"));
}

// Two fragments in two calls make one message; frames back to back in one
// call come out one by one.
TEST(WebSocketTest, FragmentsJoinIntoOneMessage)
{
  const auto websocket = Connected();
  std::string first = ClientFrame(WebSocketTextFrame, "{\"a\":", false);
  Handled none = Handle(*websocket, first);
  EXPECT_FALSE(none.message);
  // The fragment is consumed although no message comes out: the connection keeps it, and the
  // caller must not hand it over again.
  EXPECT_EQ(none.left, 0u);
  std::string second = ClientFrame(WebSocketContinuationFrame, "1}");
  Handled joined = Handle(*websocket, second);
  ASSERT_TRUE(joined.message);
  EXPECT_FALSE(joined.send);
  EXPECT_TRUE(joined.message->IsFragmented());
  EXPECT_TRUE(joined.message->IsComplete());
  EXPECT_EQ(Payload(*joined.message), "{\"a\":1}");

  std::string two = ClientFrame(WebSocketTextFrame, "one") + ClientFrame(WebSocketTextFrame, "2");
  Handled one = Handle(*websocket, two);
  ASSERT_TRUE(one.message);
  EXPECT_EQ(Payload(*one.message), "one");
  // The second frame is still unread: 2 header bytes, 4 of mask and 1 of payload, 7 in all. The
  // caller passes it in again for the next message.
  EXPECT_EQ(one.left, ClientFrame(WebSocketTextFrame, "2").size());
}

// What a peer may not send ends the connection with a close of its reason.
TEST(WebSocketTest, ProtocolBreachesClose)
{
  // Two of these make 1,228,800 bytes. The limit has to hold for the joined message, as splitting
  // it into fragments must not get round it.
  const std::string half(600 * 1024, 'x');
  // 1002 is the status for a protocol error, 1009 for a message too big. Control frames may carry
  // 125 bytes at most, so 126 is the first length refused.
  const struct
  {
    const char* what;
    std::string version;
    std::string bytes;
    int status;
  } cases[] = {
      {"unmasked", "13", ClientFrame(WebSocketTextFrame, "{}", true, false), 1002},
      {"long ping", "13", ClientFrame(WebSocketPing, std::string(126, 'p')), 1002},
      {"too big", "13",
       ClientFrame(WebSocketTextFrame, half, false) + ClientFrame(WebSocketContinuationFrame, half),
       1009},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Each case needs its own connection, since the breach leaves it closed.
    const auto websocket = Connected(c.version);
    std::string bytes = c.bytes;
    Handled refused = Handle(*websocket, bytes);
    ASSERT_TRUE(refused.message);
    EXPECT_TRUE(refused.send);
    EXPECT_EQ(CloseStatus(*refused.message), c.status);
    EXPECT_EQ(websocket->GetState(), WebSocketStateClosed);
  }
  // Version 8 takes unmasked frames as they come.
  const auto v8 = Connected("8");
  std::string plain = ClientFrame(WebSocketTextFrame, "{}", true, false);
  Handled taken = Handle(*v8, plain);
  ASSERT_TRUE(taken.message);
  EXPECT_FALSE(taken.send);
  EXPECT_EQ(Payload(*taken.message), "{}");
}

// A connection we close first waits for the peer's close.
TEST(WebSocketTest, OurCloseWaitsForThePeers)
{
  const auto websocket = Connected();
  // Close hands over a frame the caller owns and has to send; it does not wait for the reply.
  const std::unique_ptr<const CWebSocketFrame> close(websocket->Close());
  ASSERT_TRUE(close);
  EXPECT_EQ(websocket->GetState(), WebSocketStateClosing);
  std::string text = ClientFrame(WebSocketTextFrame, "{}");
  EXPECT_FALSE(Handle(*websocket, text).message);
  EXPECT_EQ(websocket->GetState(), WebSocketStateClosing);
  std::string reply = ClientFrame(WebSocketConnectionClose, std::string("\x03\xe8", 2));
  // The peer's reply gets no answer: our close has gone out already, and a second one would follow
  // the end of the exchange.
  EXPECT_FALSE(Handle(*websocket, reply).message);
  EXPECT_EQ(websocket->GetState(), WebSocketStateClosed);
  // Once closed there is no frame to send, so null comes back.
  EXPECT_FALSE(std::unique_ptr<const CWebSocketFrame>(websocket->Close()));
}
