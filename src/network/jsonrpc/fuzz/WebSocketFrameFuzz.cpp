// Bytes a peer sends to the JSON-RPC port: first as an upgrade request, then
// as frames of the connection it made. Nothing read may lie past the input.

#include "network/jsonrpc/WebSocket.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string answer;
  std::unique_ptr<CWebSocket> websocket(
      CWebSocket::CreateFromHandshake(bytes.data(), bytes.size(), answer));
  if (!websocket)
  {
    const std::string request = "GET / HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: "
                                "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    websocket.reset(CWebSocket::CreateFromHandshake(request.data(), request.size(), answer));
  }
  const char* at = bytes.data();
  size_t left = bytes.size();
  while (left > 0)
  {
    bool send = false;
    const size_t before = left;
    std::unique_ptr<const CWebSocketMessage> message(websocket->Handle(at, left, send));
    if (left > before || at < bytes.data() || at + left != bytes.data() + bytes.size())
      std::abort();
    if (!message)
      break;
    for (const CWebSocketFrame* frame : message->GetFrames())
      if (frame->GetFrameLength() < frame->GetLength())
        std::abort();
  }
  return 0;
}
