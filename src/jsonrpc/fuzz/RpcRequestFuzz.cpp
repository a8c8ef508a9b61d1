// Request texts as a transport hands them in, from any peer: parsed,
// checked against the built description, run and answered. The first byte
// picks the transport's capabilities. Nothing may crash, hang or read
// outside its buffers, and a reply is JSON or nothing.

#include "core/JsonParser.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "settings/AdvancedSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool initialized = [] {
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Initialize();
    return true;
  }();
  (void)initialized;
  if (size == 0)
    return 0;
  JSONRPC::CLocalTransport transport(1 + (data[0] & 0x7));
  const std::string reply = transport.Handle(
      std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!reply.empty() && CJsonParser::Parse(reply.data(), reply.size()).isNull())
    std::abort();
  return 0;
}
