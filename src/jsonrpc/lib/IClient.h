#pragma once

namespace JSONRPC
{

// The client on whose behalf a request runs.
class IClient
{
public:
  virtual ~IClient() = default;
  // The PermissionFlag set.
  virtual int GetPermissionFlags() = 0;
  // The announcement flags of the notifications the client wants.
  virtual int GetAnnouncementFlags() = 0;
  // False when the client cannot take new flags.
  virtual bool SetAnnouncementFlags(int flags) = 0;
  // Whether the client proved who it is: a request that carried the web
  // server's password, or the program's own scripts. A client of a door
  // that asks for nothing (TCP, WebSocket) has not.
  virtual bool IsAuthenticated() { return false; }
};

} // namespace JSONRPC
