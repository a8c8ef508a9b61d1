#pragma once

#include <cstdint>
#include <string>

class CVariant;
struct CCaller;

namespace JSONRPC
{

class ITransportLayer;
class IClient;

// What every handler and every check returns; the negative values are the
// JSON-RPC error codes of the reply.
enum CallStatus : int
{
  Success = 0,
  Acknowledged = -1,
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  InternalError = -32603,
  FailedToExecuteMethod = -32100,
  BadClientPermission = -32099,
};

// What a client may do; a client holds a set of these.
enum PermissionFlag : int
{
  ReadData = 0x0001,
  ControlPlayback = 0x0002,
  ControlNotify = 0x0004,
  ControlPower = 0x0008,
  UpdateData = 0x0010,
  RemoveData = 0x0020,
  Navigate = 0x0040,
  WriteFile = 0x0080,
  ControlSystem = 0x0100,
  ControlGUI = 0x0200,
  ManageAddon = 0x0400,
  ExecuteAddon = 0x0800,
  ControlPVR = 0x1000,
};

constexpr int OperationPermissionAll = 0x1FFF;
// Everything but ReadData: what a call without "id" may need.
constexpr int OperationPermissionNotification = 0x1FFE;

// What a transport can do; a method needs all the capabilities it names.
enum TransportCapability : int
{
  Response = 0x1,
  Announcing = 0x2,
  FileDownloadRedirect = 0x4,
  FileDownloadDirect = 0x8,
};

// The one handler form: the method name lower-cased, the transport and the
// client of the request, the checked parameter object (defaults filled in)
// and the result to fill, null on entry.
using MethodHandler = CallStatus (*)(const std::string& method, ITransportLayer* transport,
                                     IClient* client, const CVariant& parameterObject,
                                     CVariant& result);

// "Unknown" for anything that is not exactly one flag.
const char* PermissionFlagName(int flag);
// Exact names; every other text, "ReadData" included, gives ReadData.
PermissionFlag PermissionFlagFromName(const std::string& name);
// The flags of the permissions the caller rule grants the caller
// (CCallerRule::GrantedPermissions): what a transport's client holds.
int GrantedPermissions(const CCaller& caller);
// Exact names; every other text gives Response.
TransportCapability TransportCapabilityFromName(const std::string& name);

} // namespace JSONRPC
