#include "jsonrpc/lib/JSONRPCTypes.h"

#include "commands/CallerRule.h"

#include <array>
#include <utility>

namespace JSONRPC
{
namespace
{

constexpr std::array<std::pair<PermissionFlag, const char*>, 13> PermissionNames{{
    {ReadData, "ReadData"},
    {ControlPlayback, "ControlPlayback"},
    {ControlNotify, "ControlNotify"},
    {ControlPower, "ControlPower"},
    {UpdateData, "UpdateData"},
    {RemoveData, "RemoveData"},
    {Navigate, "Navigate"},
    {WriteFile, "WriteFile"},
    {ControlSystem, "ControlSystem"},
    {ControlGUI, "ControlGUI"},
    {ManageAddon, "ManageAddon"},
    {ExecuteAddon, "ExecuteAddon"},
    {ControlPVR, "ControlPVR"},
}};

} // namespace

const char* PermissionFlagName(int flag)
{
  for (const auto& [value, name] : PermissionNames)
  {
    if (value == flag)
      return name;
  }
  return "Unknown";
}

PermissionFlag PermissionFlagFromName(const std::string& name)
{
  for (const auto& [value, text] : PermissionNames)
  {
    if (value != ReadData && name == text)
      return value;
  }
  return ReadData;
}

int GrantedPermissions(const CCaller& caller)
{
  int flags = 0;
  for (const std::string& name : CCallerRule::GrantedPermissions(caller))
    flags |= PermissionFlagFromName(name);
  return flags;
}

TransportCapability TransportCapabilityFromName(const std::string& name)
{
  if (name == "Announcing")
    return Announcing;
  if (name == "FileDownloadDirect")
    return FileDownloadDirect;
  if (name == "FileDownloadRedirect")
    return FileDownloadRedirect;
  return Response;
}

} // namespace JSONRPC
