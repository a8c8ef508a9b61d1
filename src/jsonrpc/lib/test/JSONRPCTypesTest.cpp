/*
 * Pins how flags turn into names and back: a combined value is written as "Unknown", while an
 * unknown or differently cased name is read as ReadData for permissions and as Response for
 * capabilities.
 */
#include "jsonrpc/lib/JSONRPCTypes.h"

#include <gtest/gtest.h>

using namespace JSONRPC;

TEST(JSONRPCTypesTest, FlagNamesReadAndWrittenExactly)
{
  // Two bits together, ReadData and ControlPlayback, have no single name.
  EXPECT_STREQ(PermissionFlagName(0x0003), "Unknown");
  EXPECT_STREQ(PermissionFlagName(0x1000), "ControlPVR");
  EXPECT_STREQ(PermissionFlagName(0x0001), "ReadData");

  const struct
  {
    const char* name;
    PermissionFlag flag;
  } permissions[] = {
      {"readdata", ReadData},
      {"WriteSetting", ReadData},
      {"controlpvr", ReadData},
      {"ControlPVR", ControlPVR},
      {"ControlPlayback", ControlPlayback},
      {"ExecuteAddon", ExecuteAddon},
  };
  for (const auto& row : permissions)
    EXPECT_EQ(PermissionFlagFromName(row.name), row.flag) << row.name;

  const struct
  {
    const char* name;
    // Response is also the fallback, so only the other three names prove a real match.
    TransportCapability capability;
  } capabilities[] = {
      {"Response", Response},
      {"Announcing", Announcing},
      {"FileDownloadRedirect", FileDownloadRedirect},
      {"FileDownloadDirect", FileDownloadDirect},
      {"announcing", Response},
      {"", Response},
  };
  for (const auto& row : capabilities)
    EXPECT_EQ(TransportCapabilityFromName(row.name), row.capability) << row.name;
}
