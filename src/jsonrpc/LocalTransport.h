#pragma once

#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/lib/ITransportLayer.h"
#include "jsonrpc/lib/JSONRPCTypes.h"

#include <atomic>
#include <string>

namespace JSONRPC
{

// A transport inside the process: request texts handed to it are answered
// on the caller's thread. What it can do and what its client may do are
// fixed at construction; it has no socket or option of its own.
class CLocalTransport : public ITransportLayer
{
public:
  class CLocalClient : public IClient
  {
  public:
    CLocalClient(int permissions, int announcementFlags, bool keepsFlags)
        : m_permissions(permissions), m_flags(announcementFlags), m_keepsFlags(keepsFlags)
    {}
    int GetPermissionFlags() override { return m_permissions; }
    int GetAnnouncementFlags() override { return m_flags.load(); }
    // Inside the process: the thread's caller, the program's own unless the
    // thread answers a client.
    CCaller Caller() override { return CCallerRule::Current(); }
    // A client that does not keep flags refuses new ones.
    bool SetAnnouncementFlags(int flags) override;

  private:
    const int m_permissions;
    std::atomic<int> m_flags;
    const bool m_keepsFlags;
  };

  explicit CLocalTransport(int capabilities = Response, int permissions = OperationPermissionAll,
                           int announcementFlags = 0, bool keepsFlags = true)
      : m_capabilities(capabilities), m_client(permissions, announcementFlags, keepsFlags)
  {}

  // CRpcCore::HandleRequest with this transport and its client.
  std::string Handle(const std::string& request);

  // Nothing is fetched through this transport.
  bool PrepareDownload(const char* path, CVariant& details, std::string& protocol) override;
  bool Download(const char* path, CVariant& result) override;
  int GetCapabilities() override { return m_capabilities; }

  CLocalClient& Client() { return m_client; }

private:
  const int m_capabilities;
  CLocalClient m_client;
};

} // namespace JSONRPC
