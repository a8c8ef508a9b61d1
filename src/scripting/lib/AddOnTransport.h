#pragma once

#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/lib/ITransportLayer.h"
#include "jsonrpc/lib/JSONRPCTypes.h"

// The transport and client of a JSON-RPC request a script makes: it takes
// replies only (no announcements, no downloads) and holds what the caller rule grants.
class CAddOnTransport : public JSONRPC::ITransportLayer
{
public:
  // Responses only.
  static constexpr int Capabilities = 1;

  bool PrepareDownload(const char* path, CVariant& details, std::string& protocol) override;
  bool Download(const char* path, CVariant& result) override;
  int GetCapabilities() override { return Capabilities; }

  class CAddOnClient : public JSONRPC::IClient
  {
  public:
    // Every permission bit for the program's own work, what the rule grants
    // the client whose request the thread answers.
    int GetPermissionFlags() override { return JSONRPC::GrantedPermissions(Caller()); }
    int GetAnnouncementFlags() override { return 0; }
    bool SetAnnouncementFlags(int flags) override;
    // An installed add-on's code works for the program itself, unless its
    // thread answers a client (a web interface's application serving a page).
    CCaller Caller() override { return CCallerRule::Current(); }
  };
};
