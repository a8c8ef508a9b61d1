/*
 * Parses and builds WebSocket frames, gathers them into messages and answers the opening
 * handshake. CreateFromHandshake picks a dialect by the requested version and, once the handshake
 * passes, returns a connected socket together with the reply to send. Received bytes then go
 * through Handle, which cuts off one frame after another, answers pings and closes, and returns a
 * data message when its final fragment is in. A parsed frame is only a view into the caller's
 * buffer, while a built frame owns its bytes. The connection state decides which frames are
 * accepted, and it changes as closing frames are made or received.
 */
#include "network/jsonrpc/WebSocket.h"

#include "core/Base64Codec.h"
#include "core/Log.h"
#include "network/HostNames.h"
#include "paths/HttpRequestParser.h"
#include "paths/HttpResponseWriter.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <nettle/sha1.h>
#include <strings.h>
#include <unistd.h>

namespace
{

// The fixed string RFC 6455 has a server append to the client's key. Clients compute the same
// hash, so one changed character would make them reject the handshake.
constexpr const char* AcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Returns a copy, so the text outlives the writer, which is a local object in each caller.
std::string Answer(CHttpResponseWriter& writer)
{
  const char* text = nullptr;
  const size_t size = writer.Create(text);
  return std::string(text, size);
}

// Strips spaces and tabs at both ends; text made of nothing else gives an empty string.
std::string Trimmed(const std::string& text)
{
  const size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos)
    return "";
  const size_t to = text.find_last_not_of(" \t");
  return text.substr(from, to - from + 1);
}

} // namespace

// Proves to the client that the server understood the handshake. The 20 raw digest bytes are
// encoded, not their hexadecimal text.
std::string WebSocketAcceptKey(const std::string& key)
{
  const std::string text = key + AcceptGuid;
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
  return Base64Codec::Encode(reinterpret_cast<const char*>(digest), SHA1_DIGEST_SIZE);
}

// ------------------------------------------------------------------ frames --

CWebSocketFrame::CWebSocketFrame(const char* data, uint64_t length)
{
  // Every early return below leaves the frame as Reset makes it, so callers need to ask IsValid
  // only.
  Reset();
  if (data == nullptr || length < 2)
    return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  m_data = data;
  m_final = (bytes[0] & 0x80) != 0;
  m_extension = static_cast<int8_t>((bytes[0] & 0x40) | ((bytes[0] & 0x20) << 1) |
                                    ((bytes[0] & 0x10) << 2));
  m_opcode = static_cast<WebSocketOpcode>(bytes[0] & 0x0F);
  // Opcodes with bit 8 set are control frames, which the protocol does not let a peer split. The
  // log comes before Reset, which overwrites the opcode.
  if ((m_opcode & 0x08) == 0x08 && !m_final)
  {
    CLog::Log(LOGINFO, "WebSocket: Fragmented control frame (opcode %2X) received", m_opcode);
    Reset();
    return;
  }
  m_masked = (bytes[1] & 0x80) != 0;
  // A value below 126 is the length itself; 126 announces two length bytes and 127 eight, highest
  // byte first. So 126 followed by 01 00 means 256 bytes of payload. If the length bytes have not
  // all arrived, m_length stays 0 and the size check below turns the frame down.
  const int code = bytes[1] & 0x7F;
  uint64_t header = 2;
  if (code == 126)
  {
    header = 4;
    if (length >= header)
      m_length = (static_cast<uint64_t>(bytes[2]) << 8) | bytes[3];
  }
  else if (code == 127)
  {
    header = 10;
    if (length >= header)
      for (int i = 0; i < 8; ++i)
        m_length = (m_length << 8) | bytes[2 + i];
  }
  else
  {
    m_length = static_cast<uint64_t>(code);
  }
  // A masked frame with 2 bytes of payload takes 2 + 4 + 2 = 8 bytes. Given 7, the last comparison
  // finds 1 byte left for 2 and the frame is invalid. Extra bytes are fine: they belong to the
  // next frame.
  const uint64_t maskBytes = m_masked ? 4 : 0;
  // A peer's 64-bit length may wrap the sum: compare piecewise.
  if (length < header || length - header < maskBytes || length - header - maskBytes < m_length)
  {
    CLog::Log(LOGINFO, "WebSocket: Frame with invalid length received");
    Reset();
    return;
  }
  if (m_masked)
    std::memcpy(&m_mask, data + header, 4);
  // Counts this frame alone, whatever follows it in the buffer; Handle moves on by this much.
  m_lengthFrame = header + maskBytes + m_length;
  if (m_length > 0)
  {
    // The payload is unmasked in place, inside the caller's buffer. That memory must therefore be
    // writable and stay put as long as the frame is used, and the same masked bytes must not be
    // parsed twice: a second XOR would scramble them again.
    m_applicationData = const_cast<char*>(data) + header + maskBytes;
    if (m_masked)
    {
      const auto* mask = reinterpret_cast<const unsigned char*>(data + header);
      for (uint64_t i = 0; i < m_length; ++i)
        m_applicationData[i] = static_cast<char>(m_applicationData[i] ^ mask[i % 4]);
    }
  }
  m_valid = true;
}

// Writes the first byte and the length in the shortest of three forms; a mask key is left to the
// caller. A length of 125 fits the second byte, 300 becomes 126, 01, 2C, and 65536 takes 127 and
// eight bytes.
void CWebSocketFrame::AppendHeader(std::string& out, WebSocketOpcode opcode, bool final,
                                   int8_t extension, bool masked, uint32_t length)
{
  // The extension's low three bits land in the reserved bits: 4 becomes 0x40. The 0x7F keeps
  // larger values out of the final bit.
  out.push_back(static_cast<char>((final ? 0x80 : 0) | ((extension * 16) & 0x7F) | opcode));
  // As a signed char this widens to a negative number in the expressions below; the cast back to
  // char keeps the low byte only, so length 5 with the mask bit gives 0x85.
  const char maskBit = masked ? static_cast<char>(0x80) : 0;
  if (length < 126)
  {
    out.push_back(static_cast<char>(length | maskBit));
  }
  else if (length <= 65535)
  {
    out.push_back(static_cast<char>(126 | maskBit));
    out.push_back(static_cast<char>((length >> 8) & 0xFF));
    out.push_back(static_cast<char>(length & 0xFF));
  }
  else
  {
    out.push_back(static_cast<char>(127 | maskBit));
    // Widened first, because shifting a 32-bit value by 32 or more is undefined.
    const uint64_t wide = length;
    for (int shift = 56; shift >= 0; shift -= 8)
      out.push_back(static_cast<char>((wide >> shift) & 0xFF));
  }
}

// Adds a whole final frame behind whatever out already holds, without a frame object, so several
// frames can share one string. Servers must send unmasked.
void CWebSocketFrame::AppendUnmasked(std::string& out, WebSocketOpcode opcode, const char* data,
                                     uint32_t length)
{
  AppendHeader(out, opcode, true, 0, false, length);
  if (data != nullptr && length > 0)
    out.append(data, length);
}

CWebSocketFrame::CWebSocketFrame(WebSocketOpcode opcode, const char* data, uint32_t length,
                                 bool final, bool masked, int32_t mask, int8_t extension)
{
  Reset();
  // Leaves the frame invalid and without memory of its own; CWebSocket::Send turns that into a
  // null result.
  if (opcode >= WebSocketUnknownFrame)
    return;
  // From here on the destructor frees m_data.
  m_free = true;
  m_opcode = opcode;
  m_final = final;
  m_extension = extension;
  m_masked = masked;
  m_mask = mask;
  m_length = length;
  std::string frame;
  AppendHeader(frame, opcode, final, extension, masked, length);
  // Taken while the string holds the header only: 2 for a short unmasked frame, 6 for a masked
  // one.
  const size_t payloadAt = frame.size() + (masked ? 4 : 0);
  if (data != nullptr && length > 0)
  {
    char maskBytes[4];
    std::memcpy(maskBytes, &mask, 4);
    if (masked)
    {
      frame.append(maskBytes, 4);
      for (uint32_t i = 0; i < length; ++i)
        frame.push_back(static_cast<char>(data[i] ^ maskBytes[i % 4]));
    }
    else
    {
      frame.append(data, length);
    }
  }
  m_lengthFrame = frame.size();
  // The frame keeps its own copy, so the caller's data may go after construction. Unlike in a
  // parsed frame, a masked payload stays masked here, since these are the bytes to send.
  char* owned = new char[frame.size()];
  std::memcpy(owned, frame.data(), frame.size());
  m_data = owned;
  if (data != nullptr && length > 0)
    m_applicationData = owned + payloadAt;
  m_valid = true;
}

// Parsed frames point into a buffer that belongs to the caller, so only built ones free it.
CWebSocketFrame::~CWebSocketFrame()
{
  if (m_free)
    delete[] m_data;
}

// Forgets m_data without freeing it, so it must not run on a frame that already owns its bytes.
void CWebSocketFrame::Reset()
{
  m_data = nullptr;
  m_lengthFrame = 0;
  m_length = 0;
  m_valid = false;
  m_final = false;
  m_extension = 0;
  m_opcode = WebSocketUnknownFrame;
  m_masked = false;
  m_mask = 0;
  m_applicationData = nullptr;
}

// Tells how many bytes the frame at data takes in all, or 0 while too few have arrived to know. It
// lets a caller gather a whole frame first, since the parsing constructor treats a partial one as
// invalid. A masked frame with code 126 and length bytes 01 00 needs 4 + 4 + 256 = 264. Nothing is
// unmasked, so it may be called repeatedly on the same bytes.
uint64_t CWebSocketFrame::NeededLength(const char* data, uint64_t length)
{
  if (data == nullptr || length < 2)
    return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  const int code = bytes[1] & 0x7F;
  const uint64_t mask = (bytes[1] & 0x80) != 0 ? 4 : 0;
  if (code < 126)
    return 2 + mask + static_cast<uint64_t>(code);
  const uint64_t header = code == 126 ? 4 : 10;
  if (length < header)
    return 0;
  uint64_t payload = 0;
  for (uint64_t i = 2; i < header; ++i)
    payload = (payload << 8) | bytes[i];
  // Saturate rather than wrap: the caller refuses it by its size.
  if (payload > UINT64_MAX - header - mask)
    return UINT64_MAX;
  return header + mask + payload;
}

// ---------------------------------------------------------------- messages --

CWebSocketMessage::~CWebSocketMessage()
{
  Clear();
}

// On true the message owns the frame and Clear deletes it; on false it stays with the caller. Null
// is refused, which covers a Close that made no frame.
bool CWebSocketMessage::AddFrame(const CWebSocketFrame* frame)
{
  if (frame == nullptr || !frame->IsValid() || m_complete)
    return false;
  // A message in one frame never counts as fragmented; one in several stays marked so after its
  // final frame completes it.
  if (frame->IsFinal())
    m_complete = true;
  else
    m_fragmented = true;
  m_frames.push_back(frame);
  m_payload += frame->GetLength();
  return true;
}

// Deletes the frames and leaves an empty message that can be filled again.
void CWebSocketMessage::Clear()
{
  for (const CWebSocketFrame* frame : m_frames)
    delete frame;
  m_frames.clear();
  m_fragmented = false;
  m_complete = false;
  m_payload = 0;
}

// --------------------------------------------------------------- websocket --

CWebSocket::~CWebSocket()
{
  // Holds at most a message whose final fragment never came; Handle gives finished ones away and
  // clears the pointer.
  delete m_message;
}

// The caller owns the returned socket. On null, a filled response is the refusal to send (400, 426
// or 403), and an empty one means that no specific answer was made.
CWebSocket* CWebSocket::CreateFromHandshake(const char* data, size_t length, std::string& response,
                                            const std::vector<int>& originPorts)
{
  response.clear();
  if (data == nullptr || length == 0)
    return nullptr;
  CHttpRequestParser parser;
  if (parser.AddBytes(data, length) != CHttpRequestParser::Status::Done)
    return nullptr;
  const char* value = parser.GetValue("sec-websocket-version");
  if (value == nullptr)
  {
    CLog::Log(LOGINFO, "WebSocket: missing Sec-WebSocket-Version");
    CHttpResponseWriter writer(400);
    response = Answer(writer);
    return nullptr;
  }
  CWebSocket* websocket = nullptr;
  if (std::strncmp(value, "8", 1) == 0)
    websocket = new CWebSocketV8();
  else if (std::strncmp(value, "13", 2) == 0)
    websocket = new CWebSocketV13();
  else
  {
    CLog::Log(LOGINFO, "WebSocket: Unsupported Sec-WebSocket-Version %s", value);
    CHttpResponseWriter writer(426);
    // Names the versions served, so that the client can try again with one of them.
    writer.AddHeader("Sec-WebSocket-Version", "8, 13");
    response = Answer(writer);
    return nullptr;
  }
  // Must come before Handshake, which checks the page's origin against these ports.
  websocket->m_originPorts = originPorts;
  if (websocket->Handshake(data, length, response))
    return websocket;
  delete websocket;
  return nullptr;
}

// Checks shared by both dialects. A refused origin is the only failure that fills response; the
// others just log and return false.
bool CWebSocket::CheckHandshake(const char* data, size_t length, const char* tag,
                                bool strictUpgrade, std::string& response)
{
  CHttpRequestParser parser;
  if (parser.AddBytes(data, length) != CHttpRequestParser::Status::Done)
  {
    CLog::Log(LOGINFO, "WebSocket [%s]: incomplete handshake received", tag);
    return false;
  }
  if (strncasecmp(parser.GetMethod(), "GET", 3) != 0)
  {
    CLog::Log(LOGINFO, "WebSocket [%s]: invalid HTTP method received (GET expected)", tag);
    return false;
  }
  const std::string raw(data, length);
  const size_t http = raw.find("HTTP/");
  if (http == std::string::npos)
  {
    CLog::Log(LOGINFO, "WebSocket [%s]: invalid handshake received", tag);
    return false;
  }
  const size_t end = raw.find_first_of(" \r\n\t", http + 5);
  // "HTTP/1.1" gives 1.1. Text that is no number gives 0 and is refused by the same comparison.
  const double version = std::atof(raw.substr(http + 5, end - (http + 5)).c_str());
  if (version < 1.1)
  {
    CLog::Log(LOGINFO, "WebSocket [%s]: invalid HTTP version %f (1.1 or higher expected)", tag,
              version);
    return false;
  }
  const char* host = parser.GetValue("host");
  if (host == nullptr || *host == '\0')
  {
    CLog::Log(LOGINFO, "WebSocket [%s]: \"Host\" header missing", tag);
    return false;
  }
  if (strictUpgrade)
  {
    const char* upgrade = parser.GetValue("upgrade");
    if (upgrade == nullptr || strncasecmp(upgrade, "websocket", 9) != 0)
    {
      CLog::Log(LOGINFO, "WebSocket [%s]: invalid \"%s\" received", tag, "Upgrade");
      return false;
    }
    const char* connection = parser.GetValue("connection");
    // Searched rather than compared, since the header may list several options, as in "keep-alive,
    // Upgrade".
    if (connection == nullptr || std::strstr(connection, "Upgrade") == nullptr)
    {
      CLog::Log(LOGINFO, "WebSocket [%s]: invalid \"%s\" received", tag, "connection");
      return false;
    }
  }
  const char* key = parser.GetValue("sec-websocket-key");
  // A 16-byte nonce in Base64 is 24 characters long. Only the length is checked; the key is hashed
  // as text and never decoded.
  if (key == nullptr || std::strlen(key) != 24)
  {
    CLog::Log(LOGINFO, "WebSocket [%s]: invalid \"Sec-WebSocket-Key\" received", tag);
    return false;
  }
  // Any page a browser shows could otherwise drive the program from the
  // user's own machine; clients that send no Origin are not browsers. The
  // page must be the program's own, by a name of this machine and on one of
  // its ports. The Host header says nothing: a foreign name rebound to this
  // machine's address sends its own name there.
  const char* origin = parser.GetValue("origin");
  const NETWORK::CAuthority from = origin != nullptr ? NETWORK::OriginAuthority(origin)
                                                     : NETWORK::CAuthority{};
  // Without an Origin header the rest is not evaluated. With one, both the host and the port must
  // match, so an empty m_originPorts refuses every request that names an origin.
  const bool trusted =
      origin == nullptr ||
      ((NETWORK::IsThisMachinesName(from.host) || NETWORK::IsThisMachinesAddress(from.host)) &&
       std::find(m_originPorts.begin(), m_originPorts.end(), from.port) != m_originPorts.end());
  if (!trusted)
  {
    CLog::Log(LOGINFO, "WebSocket [%s]: refused the origin \"%s\"", tag, origin);
    CHttpResponseWriter writer(403);
    response = Answer(writer);
    return false;
  }
  // Stays empty unless the client offered the protocol, and then no protocol header is sent: a
  // client must fail the connection over one it did not ask for.
  std::string chosen;
  const char* protocols = parser.GetValue("sec-websocket-protocol");
  if (protocols != nullptr && *protocols != '\0')
  {
    std::string list(protocols);
    size_t from = 0;
    // For "a, b" the first pass takes "a" and moves to 2; the second finds no comma, takes " b" up
    // to the end at 4 and moves to 5, which ends the loop.
    while (from <= list.size())
    {
      size_t comma = list.find(',', from);
      if (comma == std::string::npos)
        comma = list.size();
      if (Trimmed(list.substr(from, comma - from)) == JsonRpcProtocol)
        chosen = JsonRpcProtocol;
      from = comma + 1;
    }
  }
  CHttpResponseWriter writer(101);
  writer.AddHeader("Upgrade", "websocket");
  writer.AddHeader("Connection", "Upgrade");
  writer.AddHeader("Sec-WebSocket-Accept", WebSocketAcceptKey(key));
  if (!chosen.empty())
    writer.AddHeader("Sec-WebSocket-Protocol", chosen);
  response = Answer(writer);
  // Handle accepts no frames before this.
  m_state = WebSocketStateConnected;
  return true;
}

// Moves buffer and length past what it consumed and returns at most one message, which the caller
// must delete. With send set it is an answer for the peer, otherwise the peer's own message. Null
// may mean an unfinished message or a control frame that needs no answer, but also a frame that
// could not be read. In that last case nothing is consumed, so looping on length alone would never
// end.
const CWebSocketMessage* CWebSocket::Handle(const char*& buffer, size_t& length, bool& send)
{
  send = false;
  while (length > 0)
  {
    if (m_state == WebSocketStateConnected)
    {
      const CWebSocketFrame* frame = GetFrame(buffer, length);
      if (!frame->IsValid())
      {
        CLog::Log(LOGINFO, "WebSocket: Invalid frame received");
        delete frame;
        return nullptr;
      }
      buffer += frame->GetFrameLength();
      length -= static_cast<size_t>(frame->GetFrameLength());

      // Refused before anything is kept: the peer breaks the protocol.
      WebSocketCloseReason refusal = WebSocketCloseNormal;
      // Control frames carry at most 125 bytes, and version 13 requires clients to mask. For data,
      // the fragments already kept count together with the new one, so splitting a message does
      // not get round the limit.
      if (frame->IsControlFrame() && frame->GetLength() > 125)
        refusal = WebSocketCloseProtocolError;
      else if (m_version == 13 && !frame->IsMasked())
        refusal = WebSocketCloseProtocolError;
      else if (!frame->IsControlFrame() &&
               (m_message != nullptr ? m_message->GetPayloadLength() : 0) + frame->GetLength() >
                   MaxMessageLength)
        refusal = WebSocketCloseTooBig;
      if (refusal != WebSocketCloseNormal)
      {
        CLog::Log(LOGINFO, "WebSocket: Refused a frame (opcode %2X, %llu bytes), closing with %d",
                  frame->GetOpcode(), static_cast<unsigned long long>(frame->GetLength()),
                  static_cast<int>(refusal));
        delete frame;
        CWebSocketMessage* answer = GetMessage();
        answer->AddFrame(CloseFrame(refusal));
        // Set after CloseFrame, which moves a connected socket to Closing only; here the peer's
        // closing frame is not waited for.
        m_state = WebSocketStateClosed;
        send = true;
        // Whatever follows on a closed connection is dropped, read.
        buffer += length;
        length = 0;
        return answer;
      }

      if (frame->IsControlFrame())
      {
        // Remains null for control frames that need no reply, such as a pong. Control frames leave
        // m_message alone, so a ping between two fragments does not disturb the message being
        // gathered.
        CWebSocketMessage* answer = nullptr;
        switch (frame->GetOpcode())
        {
          case WebSocketConnectionClose:
            CLog::Log(LOGINFO, "WebSocket: connection closed by client");
            answer = GetMessage();
            // Close must run while the state is still Connected: the dialects return null once it
            // is Closed.
            answer->AddFrame(Close());
            m_state = WebSocketStateClosed;
            break;
          case WebSocketPing:
            answer = GetMessage();
            // The answer copies the payload into memory of its own. The cast loses nothing, since
            // anything above 125 bytes was refused earlier.
            answer->AddFrame(
                Pong(frame->GetApplicationData(), static_cast<uint32_t>(frame->GetLength())));
            break;
          default:
            break;
        }
        delete frame;
        if (answer != nullptr)
          send = true;
        return answer;
      }

      if (m_message == nullptr)
        m_message = GetMessage();
      // The message owns the frame from here, so it is not deleted as in the other branches.
      m_message->AddFrame(frame);
      if (m_message->IsComplete())
      {
        CWebSocketMessage* message = m_message;
        // Cleared so that the next data frame starts a new message and the destructor does not
        // delete the one handed out.
        m_message = nullptr;
        return message;
      }
    }
    else if (m_state == WebSocketStateClosing)
    {
      // Our closing frame is out, so only the peer's ends the wait. Other valid frames are
      // skipped, one per call, and their data is dropped.
      const CWebSocketFrame* frame = GetFrame(buffer, length);
      if (frame->IsValid())
      {
        buffer += frame->GetFrameLength();
        length -= static_cast<size_t>(frame->GetFrameLength());
      }
      if (frame->IsValid() && frame->GetOpcode() == WebSocketConnectionClose)
        m_state = WebSocketStateClosed;
      else
        CLog::Log(LOGINFO, "WebSocket: Invalid or unexpected frame received (only closing "
                           "handshake expected)");
      delete frame;
      return nullptr;
    }
    else
    {
      CLog::Log(LOGINFO, "WebSocket: No frame expected in the current state");
      return nullptr;
    }
  }
  return nullptr;
}

// Wraps the data in a message of one frame, which the caller must delete. The connection state is
// not consulted here.
const CWebSocketMessage* CWebSocket::Send(WebSocketOpcode opcode, const char* data, uint32_t length)
{
  const CWebSocketFrame* frame = GetFrame(opcode, data, length);
  if (!frame->IsValid())
  {
    CLog::Log(LOGINFO, "WebSocket: Trying to send an invalid frame");
    delete frame;
    return nullptr;
  }
  CWebSocketMessage* message = GetMessage();
  message->AddFrame(frame);
  return message;
}

const CWebSocketFrame* CWebSocket::Ping(const char*) const
{
  return GetFrame(WebSocketPing);
}

const CWebSocketFrame* CWebSocket::Pong(const char* data, uint32_t length) const
{
  return GetFrame(WebSocketPong, data, length);
}

// Makes the frame in any state; the dialects' versions first turn down states without an open
// connection.
const CWebSocketFrame* CWebSocket::Close(WebSocketCloseReason reason, const std::string& message)
{
  return CloseFrame(reason, message);
}

// Ends the connection without a closing frame; Handle takes no more frames afterwards.
void CWebSocket::Fail()
{
  m_state = WebSocketStateClosed;
}

// Both overloads return a new frame that belongs to the caller until a message's AddFrame accepts
// it.
const CWebSocketFrame* CWebSocket::GetFrame(WebSocketOpcode opcode, const char* data,
                                            uint32_t length, bool final, bool masked, int32_t mask,
                                            int8_t extension) const
{
  return new CWebSocketFrame(opcode, data, length, final, masked, mask, extension);
}

const CWebSocketFrame* CWebSocket::GetFrame(const char* data, uint64_t length) const
{
  return new CWebSocketFrame(data, length);
}

CWebSocketMessage* CWebSocket::GetMessage() const
{
  return new CWebSocketMessage();
}

// The payload is the reason in two bytes, highest first, then the text: 1000 becomes 03 E8. With
// the 125-byte limit on control frames, 123 bytes remain for the text.
const CWebSocketFrame* CWebSocket::CloseFrame(WebSocketCloseReason reason,
                                              const std::string& message)
{
  std::string payload;
  payload.push_back(static_cast<char>((static_cast<int>(reason) >> 8) & 0xFF));
  payload.push_back(static_cast<char>(static_cast<int>(reason) & 0xFF));
  payload += message;
  // The first close waits for the peer's reply in Closing. Closing again from there gives up the
  // wait and ends in Closed.
  m_state = m_state == WebSocketStateConnected ? WebSocketStateClosing : WebSocketStateClosed;
  return GetFrame(WebSocketConnectionClose, payload.data(), static_cast<uint32_t>(payload.size()));
}

// ---------------------------------------------------------------- dialects --

bool CWebSocketV8::Handshake(const char* data, size_t length, std::string& response)
{
  // Not strict: the Upgrade and Connection headers go unchecked in this dialect.
  return CheckHandshake(data, length, "hybi-10", false, response);
}

const CWebSocketFrame* CWebSocketV8::Close(WebSocketCloseReason reason, const std::string& message)
{
  // Closing is not in the list, so a second close still yields a frame. In the listed states the
  // result is null, which callers must expect.
  if (m_state == WebSocketStateNotConnected || m_state == WebSocketStateHandshaking ||
      m_state == WebSocketStateClosed)
  {
    CLog::Log(LOGINFO, "WebSocket [hybi-10]: Cannot send a closing handshake if no connection "
                       "has been established");
    return nullptr;
  }
  return CloseFrame(reason, message);
}

bool CWebSocketV13::Handshake(const char* data, size_t length, std::string& response)
{
  // Strict: a request without a proper Upgrade and Connection header fails.
  return CheckHandshake(data, length, "RFC6455", true, response);
}

const CWebSocketFrame* CWebSocketV13::Close(WebSocketCloseReason reason, const std::string& message)
{
  // Tested before CloseFrame because that changes the state: a refused close leaves it as it was.
  if (m_state == WebSocketStateNotConnected || m_state == WebSocketStateHandshaking ||
      m_state == WebSocketStateClosed)
  {
    CLog::Log(LOGINFO, "WebSocket [RFC6455]: Cannot send a closing handshake if no connection "
                       "has been established");
    return nullptr;
  }
  return CloseFrame(reason, message);
}
