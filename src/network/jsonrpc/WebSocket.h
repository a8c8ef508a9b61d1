#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum WebSocketOpcode
{
  WebSocketContinuationFrame = 0x00,
  WebSocketTextFrame = 0x01,
  WebSocketBinaryFrame = 0x02,
  WebSocketConnectionClose = 0x08,
  WebSocketPing = 0x09,
  WebSocketPong = 0x0A,
  WebSocketUnknownFrame = 0x10,
};

enum WebSocketState
{
  WebSocketStateNotConnected = 0,
  WebSocketStateHandshaking = 1,
  WebSocketStateConnected = 2,
  WebSocketStateClosing = 3,
  WebSocketStateClosed = 4,
};

enum WebSocketCloseReason
{
  WebSocketCloseNormal = 1000,
  WebSocketCloseProtocolError = 1002,
  WebSocketCloseTooBig = 1009,
};

// One frame: parsed from received bytes (pointing into them, the payload
// unmasked in place) or built for sending (owning its bytes).
class CWebSocketFrame
{
public:
  CWebSocketFrame(const char* data, uint64_t length);
  CWebSocketFrame(WebSocketOpcode opcode, const char* data = nullptr, uint32_t length = 0,
                  bool final = true, bool masked = false, int32_t mask = 0, int8_t extension = 0);
  virtual ~CWebSocketFrame();
  CWebSocketFrame(const CWebSocketFrame&) = delete;
  CWebSocketFrame& operator=(const CWebSocketFrame&) = delete;

  virtual bool IsValid() const { return m_valid; }
  virtual uint64_t GetFrameLength() const { return m_lengthFrame; }
  virtual bool IsFinal() const { return m_final; }
  virtual int8_t GetExtension() const { return m_extension; }
  virtual WebSocketOpcode GetOpcode() const { return m_opcode; }
  virtual bool IsControlFrame() const { return m_valid && (m_opcode & 0x08) == 0x08; }
  virtual bool IsMasked() const { return m_masked; }
  virtual uint64_t GetLength() const { return m_length; }
  virtual int32_t GetMask() const { return m_mask; }
  virtual const char* GetFrameData() const { return m_data; }
  virtual const char* GetApplicationData() const { return m_applicationData; }

  // The bytes the frame starting at data takes as a whole, read from its
  // header alone; 0 while the header itself is incomplete.
  static uint64_t NeededLength(const char* data, uint64_t length);

  // Appends the bytes of a final, unmasked frame, as a server sends it,
  // without making a frame object.
  static void AppendUnmasked(std::string& out, WebSocketOpcode opcode, const char* data,
                             uint32_t length);

private:
  void Reset();
  static void AppendHeader(std::string& out, WebSocketOpcode opcode, bool final, int8_t extension,
                           bool masked, uint32_t length);

  bool m_free = false;
  const char* m_data = nullptr;
  uint64_t m_lengthFrame = 0;
  uint64_t m_length = 0;
  bool m_valid = false;
  bool m_final = false;
  int8_t m_extension = 0;
  WebSocketOpcode m_opcode = WebSocketUnknownFrame;
  bool m_masked = false;
  int32_t m_mask = 0;
  char* m_applicationData = nullptr;
};

class CWebSocketMessage
{
public:
  CWebSocketMessage() = default;
  virtual ~CWebSocketMessage();
  CWebSocketMessage(const CWebSocketMessage&) = delete;
  CWebSocketMessage& operator=(const CWebSocketMessage&) = delete;

  virtual bool IsFragmented() const { return m_fragmented; }
  virtual bool IsComplete() const { return m_complete; }
  virtual bool AddFrame(const CWebSocketFrame* frame);
  virtual const std::vector<const CWebSocketFrame*>& GetFrames() const { return m_frames; }
  virtual void Clear();

  // The payload bytes of the frames held so far.
  uint64_t GetPayloadLength() const { return m_payload; }

private:
  std::vector<const CWebSocketFrame*> m_frames;
  bool m_fragmented = false;
  bool m_complete = false;
  uint64_t m_payload = 0;
};

// One connection's protocol state, server side.
class CWebSocket
{
public:
  // The subprotocol a client asks for to speak JSON-RPC.
  static constexpr const char* JsonRpcProtocol = "org.pemtar.jsonrpc";
  // A message (one frame or the sum of its fragments) above this is refused:
  // the request path reads no more than this either.
  static constexpr uint64_t MaxMessageLength = 1024 * 1024;

  virtual ~CWebSocket();
  CWebSocket(const CWebSocket&) = delete;
  CWebSocket& operator=(const CWebSocket&) = delete;

  int GetVersion() const { return m_version; }
  WebSocketState GetState() const { return m_state; }

  // An upgrade request to a WebSocket of its version, with the HTTP answer
  // to send (may be set when none is given). A browser's page is let in
  // only from a name or address of this machine on one of originPorts (the
  // server's own, the program's web interface).
  static CWebSocket* CreateFromHandshake(const char* data, size_t length, std::string& response,
                                         const std::vector<int>& originPorts = {});

  virtual bool Handshake(const char* data, size_t length, std::string& response) = 0;
  virtual const CWebSocketMessage* Handle(const char*& buffer, size_t& length, bool& send);
  virtual const CWebSocketMessage* Send(WebSocketOpcode opcode, const char* data = nullptr,
                                        uint32_t length = 0);
  virtual const CWebSocketFrame* Ping(const char* data = nullptr) const;
  virtual const CWebSocketFrame* Pong(const char* data = nullptr, uint32_t length = 0) const;
  virtual const CWebSocketFrame* Close(WebSocketCloseReason reason = WebSocketCloseNormal,
                                       const std::string& message = "");
  virtual void Fail();

protected:
  explicit CWebSocket(int version) : m_version(version) {}

  virtual const CWebSocketFrame* GetFrame(WebSocketOpcode opcode, const char* data = nullptr,
                                          uint32_t length = 0, bool final = true,
                                          bool masked = false, int32_t mask = 0,
                                          int8_t extension = 0) const;
  virtual const CWebSocketFrame* GetFrame(const char* data, uint64_t length) const;
  virtual CWebSocketMessage* GetMessage() const;
  virtual const CWebSocketFrame* CloseFrame(WebSocketCloseReason reason = WebSocketCloseNormal,
                                            const std::string& message = "");

  // The checks both dialects share; the dialect's log tag in the lines.
  bool CheckHandshake(const char* data, size_t length, const char* tag, bool strictUpgrade,
                      std::string& response);

  int m_version;
  WebSocketState m_state = WebSocketStateNotConnected;
  CWebSocketMessage* m_message = nullptr;
  std::vector<int> m_originPorts;
};

// The hybi-10 draft, Sec-WebSocket-Version 8.
class CWebSocketV8 : public CWebSocket
{
public:
  CWebSocketV8() : CWebSocket(8) {}
  bool Handshake(const char* data, size_t length, std::string& response) override;
  const CWebSocketFrame* Close(WebSocketCloseReason reason = WebSocketCloseNormal,
                               const std::string& message = "") override;

protected:
  explicit CWebSocketV8(int version) : CWebSocket(version) {}
};

// RFC 6455, version 13.
class CWebSocketV13 : public CWebSocketV8
{
public:
  CWebSocketV13() : CWebSocketV8(13) {}
  bool Handshake(const char* data, size_t length, std::string& response) override;
  const CWebSocketFrame* Close(WebSocketCloseReason reason = WebSocketCloseNormal,
                               const std::string& message = "") override;
};

// The Sec-WebSocket-Accept value of a key.
std::string WebSocketAcceptKey(const std::string& key);
