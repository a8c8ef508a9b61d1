/*
 * Translates permissions and transport capabilities between names and bit flags, and works out the
 * flags a caller holds. One table serves both directions for permissions, so a flag missing from
 * it reads as "Unknown" and cannot be found by name. GrantedPermissions turns the names given by
 * the caller rule into flags and keeps the outcome for each pair of door and proof.
 */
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
    // ReadData is passed over because the fallback below gives the same answer.
    if (value != ReadData && name == text)
      return value;
  }
  return ReadData;
}

int GrantedPermissions(const CCaller& caller)
{
  const auto flagsOf = [](const CCaller& asking) {
    int flags = 0;
    for (const std::string& name : CCallerRule::GrantedPermissions(asking))
      flags |= PermissionFlagFromName(name);
    return flags;
  };
  // The grant follows from the door and the proof alone, and every call a
  // client makes asks for it: each pair's flags are worked out once.
  constexpr size_t doors = static_cast<size_t>(CallerDoor::UPnP) + 1;
  static const std::array<int, 2 * doors> byDoor = [&] {
    std::array<int, 2 * doors> flags{};
    // Mirrors the index computed below: slot 5 is door 2 with a password, as 5 / 2 is 2 and 5 % 2
    // is 1.
    for (size_t i = 0; i < flags.size(); ++i)
      flags[i] = flagsOf({static_cast<CallerDoor>(i / 2), i % 2 == 1, {}});
    return flags;
  }();
  const size_t index = 2 * static_cast<size_t>(caller.door) + (caller.withPassword ? 1 : 0);
  // A door value beyond the table is worked out afresh, not read out of bounds.
  return index < byDoor.size() ? byDoor[index] : flagsOf(caller);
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
