/*
 * Gives the tests a transport, a client and two method handlers with fixed answers, so that a call
 * check can be run without a server. Capabilities and permissions are whatever the test passes to
 * the constructors.
 */
#pragma once

#include "core/Variant.h"
#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/lib/ITransportLayer.h"
#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>

namespace schema_test
{

// Refuses every download; only the capabilities can vary.
class CTransport : public JSONRPC::ITransportLayer
{
public:
  explicit CTransport(int capabilities) : m_capabilities(capabilities) {}
  bool PrepareDownload(const char*, CVariant&, std::string&) override { return false; }
  bool Download(const char*, CVariant&) override { return false; }
  int GetCapabilities() override { return m_capabilities; }

private:
  int m_capabilities;
};

// Takes no announcement flags: the getter stays at 0.
class CClient : public JSONRPC::IClient
{
public:
  explicit CClient(int permissions) : m_permissions(permissions) {}
  int GetPermissionFlags() override { return m_permissions; }
  int GetAnnouncementFlags() override { return 0; }
  bool SetAnnouncementFlags(int) override { return false; }

private:
  int m_permissions;
};

// Stop and Other are separate functions so that a test can tell by address which handler a check
// returned.
inline JSONRPC::CallStatus Stop(const std::string&, JSONRPC::ITransportLayer*, JSONRPC::IClient*,
                                const CVariant&, CVariant&)
{
  return JSONRPC::Acknowledged;
}

inline JSONRPC::CallStatus Other(const std::string&, JSONRPC::ITransportLayer*, JSONRPC::IClient*,
                                 const CVariant&, CVariant&)
{
  return JSONRPC::Success;
}

} // namespace schema_test
