// The module functions' own rules, below the bindings: sleep's slices and
// callbacks, the bounded log text, the scripts' JSON-RPC transport.

#include "scripting/lib/ModuleVrin.h"

#include "core/Context.h"
#include "core/Variant.h"
#include "jsonrpc/lib/JSONRPCTypes.h"
#include "jsonrpc/lib/MethodHandlerMap.h"
#include "jsonrpc/lib/RpcCore.h"
#include "scripting/lib/AddOnTransport.h"
#include "scripting/lib/LanguageHook.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Stands in for a script's language: records how long each release of the
// interpreter lasted and when the pending calls ran.
class CRecordingHook : public VRINAddon::CLanguageHook
{
public:
  void DelayedCallOpen() override { m_opened = Clock::now(); }
  void DelayedCallClose() override
  {
    slices.push_back(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_opened).count()));
  }
  void RunPendingCalls() override { callbacksAfterSlice.push_back(slices.size()); }

  std::vector<int> slices;
  std::vector<size_t> callbacksAfterSlice;

private:
  Clock::time_point m_opened;
};

TEST(ModuleVrinSleepTest, SleepsInSlicesOfAtMostATenthAndRunsCallbacksAfterEach)
{
  struct Case
  {
    long milliseconds;
    std::vector<int> slices;
  };
  const Case cases[] = {
      {0, {}},
      {250, {100, 100, 50}},
      {100, {100}},
      {30, {30}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.milliseconds);
    CRecordingHook hook;
    VRINAddon::CScopedThreadHook installed(&hook);
    VRINAddon::vrin::sleep(c.milliseconds);
    ASSERT_EQ(hook.slices.size(), c.slices.size());
    std::vector<size_t> afterEach;
    for (size_t i = 0; i < c.slices.size(); ++i)
    {
      // A slice lasts at least its time; a loaded machine may wake it late.
      EXPECT_GE(hook.slices[i], c.slices[i] - 1);
      EXPECT_LT(hook.slices[i], c.slices[i] + 500);
      afterEach.push_back(i + 1);
    }
    EXPECT_EQ(hook.callbacksAfterSlice, afterEach);
  }
}

TEST(ModuleVrinLogTest, MessagesAreBoundedAndUrlsLoseTheirUserDetails)
{
  static VRIN::Context context;
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());

  const std::string huge(100u << 20, 'x');
  VRINAddon::vrin::log(huge.c_str(), 2);
  const std::string text = log.TakeText();
  EXPECT_EQ(testsupport::CountOf(text, "\n"), 1u);
  EXPECT_LT(text.size(), VRINAddon::vrin::MaxLogMessage + 200);
  EXPECT_NE(text.find("more bytes]"), std::string::npos);

  struct Case
  {
    const char* message;
    const char* logged;
    const char* hidden;
  };
  const Case cases[] = {
      {"fetching smb://anna:s3cret@nas/share/a.mkv now",
       "smb://USERNAME:PASSWORD@nas/share/a.mkv now", "s3cret"},
      {"from \"http://bob:pw1@host:8080/x\"", "http://USERNAME:PASSWORD@host:8080/x\"", "pw1"},
      {"plain text with an @ sign", "plain text with an @ sign", nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.message);
    VRINAddon::vrin::log(c.message, 2);
    const std::string line = log.TakeText();
    EXPECT_NE(line.find(c.logged), std::string::npos) << line;
    if (c.hidden)
    {
      EXPECT_EQ(line.find(c.hidden), std::string::npos) << line;
    }
  }
}

TEST(ModuleVrinJsonRpcTest, ScriptsCallThroughAReplyOnlyTransportWithEveryPermission)
{
  CAddOnTransport transport;
  CAddOnTransport::CAddOnClient client;
  CVariant details;
  std::string protocol;
  EXPECT_FALSE(transport.PrepareDownload("special://home/x", details, protocol));
  EXPECT_FALSE(transport.Download("special://home/x", details));
  EXPECT_EQ(transport.GetCapabilities(), 1);
  EXPECT_EQ(client.GetPermissionFlags(), 8191);
  EXPECT_EQ(client.GetAnnouncementFlags(), 0);
  EXPECT_TRUE(client.SetAnnouncementFlags(0xFFFF));
  EXPECT_EQ(client.GetAnnouncementFlags(), 0);

  EXPECT_EQ(VRINAddon::vrin::executeJSONRPC(nullptr), "");

  // The reply comes from the program's request path, with the interpreter
  // lock released while it runs.
  struct CHook : VRINAddon::CLanguageHook
  {
    bool open = false;
    void DelayedCallOpen() override { open = true; }
    void DelayedCallClose() override { open = false; }
  };
  static CHook hook;
  static bool released = false;
  CAdvancedSettings::GetInstance().Initialize();
  JSONRPC::CRpcCore::Clear();
  ASSERT_TRUE(JSONRPC::CMethodHandlerMap::Register(
      "JSONRPC.Ping", [](const std::string&, JSONRPC::ITransportLayer*, JSONRPC::IClient*,
                         const CVariant&, CVariant& result) {
        released = hook.open;
        result = "pong";
        return JSONRPC::Success;
      }));
  JSONRPC::CRpcCore::Initialize();
  VRINAddon::CScopedThreadHook installed(&hook);
  EXPECT_EQ(VRINAddon::vrin::executeJSONRPC(R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":1})"),
            R"({"id":1,"jsonrpc":"2.0","result":"pong"})");
  EXPECT_TRUE(released);
  EXPECT_FALSE(hook.open);

  // Every permission, but no configuration of announcements.
  const std::string permissions = VRINAddon::vrin::executeJSONRPC(
      R"({"jsonrpc":"2.0","method":"JSONRPC.Permission","id":2})");
  EXPECT_EQ(permissions.find("false"), std::string::npos) << permissions;
  EXPECT_NE(permissions.find("\"ControlSystem\":true"), std::string::npos) << permissions;
  const std::string configuration = VRINAddon::vrin::executeJSONRPC(
      R"({"jsonrpc":"2.0","method":"JSONRPC.GetConfiguration","id":3})");
  EXPECT_NE(configuration.find("-32601"), std::string::npos) << configuration;
  JSONRPC::CRpcCore::Clear();
}

} // namespace
