#pragma once

#include "commands/CallerRule.h"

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
  // Who asks, for the caller rule (commands/CallerRule.h): the door it came
  // by and whether it proved itself (the web server's password). Unless a
  // transport says otherwise, a client of a door that asks for nothing.
  virtual CCaller Caller() { return {CallerDoor::Tcp, false, "a JSON-RPC client"}; }
};

} // namespace JSONRPC
