// Request texts handed to the request path through the in-process transport,
// after the start-up the application runs: the envelope and its errors, the
// JSONRPC namespace, introspection of the built description, and what the
// log may show of a request.

#include "jsonrpc/lib/RpcCore.h"
#include "commands/AnnouncementManager.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/ApiDescription.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace JSONRPC;

namespace
{

// Sends request texts through an in-process transport and compares the answers mostly as whole
// strings, which works because the writer puts an object's keys in a fixed order. The description
// of methods and types is shared by the whole suite and built once; a test that adds a method
// marks it as changed, and TearDown rebuilds it. Handler behaviour is steered through one global,
// testMethod, which TestHandler reads and updates. Call gathers the replies of a test, and
// ExpectOracleAgrees passes them with the description to a Python script for an independent check.
// Log and settings tests change process-wide state and put it back themselves.
CVariant Json(const std::string& text)
{
  return CJsonParser::Parse(text.data(), text.size());
}

// Compact text also serves as the way to compare two values: the start-up test compares whole
// descriptions by it.
std::string Compact(const CVariant& value)
{
  return CJsonWriter::Write(value, true);
}

// What a transport must offer for the configuration methods to exist. Over Response alone they are
// answered with "Method not found."
constexpr int Tcp = Response | Announcing;

// One reply of the run, for the oracle.
struct Reply
{
  // Empty when the caller of Call named no method, as for a request that is meant to fail.
  std::string method;
  std::string reply;
  // The exact text wanted, or empty when the test gave none; an empty one is passed to the script
  // as null.
  std::string expected;
};

// One request with its exact answer. An empty reply means that nothing is sent back, and a null
// method that the reply holds no result to match with a method.
struct EnvelopeCase
{
  const char* request;
  const char* reply;
  const char* method;
};

// The id is null where none could be read from the request. A faulty request that does carry one
// gets it back, as the cases with "id":3 below show.
const char* const InvalidRequestReply =
    R"({"error":{"code":-32600,"message":"Invalid request."},"id":null,"jsonrpc":"2.0"})";
// For text that is no complete JSON value, which differs from a value that is read well but is no
// request.
const char* const ParseErrorReply =
    R"({"error":{"code":-32700,"message":"Parse error."},"id":null,"jsonrpc":"2.0"})";
const char* const PongReply = R"({"id":"a","jsonrpc":"2.0","result":"pong"})";

// Three stages can refuse a request. Unreadable text gives -32700, a value without the right
// envelope -32600, and an unknown method -32601. The version has to be the string "2.0"; the
// number 2.0 is refused. Method names match in any case, and an id of any kind, even null or an
// object, comes back as sent.
const EnvelopeCase EnvelopeCases[] = {
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":"a"})", PongReply, "JSONRPC.Ping"},
    {R"({"jsonrpc":"2.0","method":"jsonrpc.ping","id":"a"})", PongReply, "JSONRPC.Ping"},
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","params":[],"id":"a"})", PongReply,
     "JSONRPC.Ping"},
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","params":{},"id":"a"})", PongReply,
     "JSONRPC.Ping"},
    // The first complete value is the request; what follows is not read.
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":"a"} {"x" trailing)", PongReply,
     "JSONRPC.Ping"},
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":null})",
     R"({"id":null,"jsonrpc":"2.0","result":"pong"})", "JSONRPC.Ping"},
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":{"a":1}})",
     R"({"id":{"a":1},"jsonrpc":"2.0","result":"pong"})", "JSONRPC.Ping"},
    // A ReadData method as a notification is neither run nor answered.
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping"})", "", nullptr},
    {R"([{"jsonrpc":"2.0","method":"JSONRPC.Ping"},{"jsonrpc":"2.0","method":"JSONRPC.Version"}])",
     "", nullptr},
    {"[]", InvalidRequestReply, nullptr},
    {"null", ParseErrorReply, nullptr},
    {"", ParseErrorReply, nullptr},
    {"{", ParseErrorReply, nullptr},
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":1)", ParseErrorReply, nullptr},
    // A lone number is a complete value, and no request.
    {"1", InvalidRequestReply, nullptr},
    {R"("JSONRPC.Ping")", InvalidRequestReply, nullptr},
    {R"([1,{"jsonrpc":"2.0","method":"JSONRPC.Ping","id":7}])",
     R"([{"error":{"code":-32600,"message":"Invalid request."},"id":null,"jsonrpc":"2.0"},)"
     R"({"id":7,"jsonrpc":"2.0","result":"pong"}])",
     "JSONRPC.Ping"},
    {R"({"jsonrpc":"1.0","method":"JSONRPC.Ping","id":3})",
     R"({"error":{"code":-32600,"message":"Invalid request."},"id":3,"jsonrpc":"2.0"})", nullptr},
    {R"({"jsonrpc":"1.0","method":"JSONRPC.Ping"})", InvalidRequestReply, nullptr},
    {R"({"method":"JSONRPC.Ping","id":3})",
     R"({"error":{"code":-32600,"message":"Invalid request."},"id":3,"jsonrpc":"2.0"})", nullptr},
    {R"({"method":"JSONRPC.Ping"})", InvalidRequestReply, nullptr},
    {R"({"jsonrpc":2.0,"method":"JSONRPC.Ping","id":3})",
     R"({"error":{"code":-32600,"message":"Invalid request."},"id":3,"jsonrpc":"2.0"})", nullptr},
    {R"({"jsonrpc":"2.0","method":["JSONRPC.Ping"],"id":3})",
     R"({"error":{"code":-32600,"message":"Invalid request."},"id":3,"jsonrpc":"2.0"})", nullptr},
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","params":"x","id":3})",
     R"({"error":{"code":-32600,"message":"Invalid request."},"id":3,"jsonrpc":"2.0"})", nullptr},
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Pong","id":4})",
     R"({"error":{"code":-32601,"message":"Method not found."},"id":4,"jsonrpc":"2.0"})", nullptr},
    // No library answers the player's methods yet.
    {R"({"jsonrpc":"2.0","method":"Player.Stop","params":{"playerid":1},"id":4})",
     R"({"error":{"code":-32601,"message":"Method not found."},"id":4,"jsonrpc":"2.0"})", nullptr},
    // Over a transport that cannot announce.
    {R"({"jsonrpc":"2.0","method":"JSONRPC.GetConfiguration","id":5})",
     R"({"error":{"code":-32601,"message":"Method not found."},"id":5,"jsonrpc":"2.0"})", nullptr},
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Version","id":6})",
     R"({"id":6,"jsonrpc":"2.0","result":{"version":{"major":6,"minor":32,"patch":5}}})",
     "JSONRPC.Version"},
    {R"({"jsonrpc":"2.0","method":"JSONRPC.Permission","id":6})",
     R"({"id":6,"jsonrpc":"2.0","result":{"ControlGUI":true,"ControlNotify":true,)"
     R"("ControlPVR":true,"ControlPlayback":true,"ControlPower":true,"ControlSystem":true,)"
     R"("ExecuteAddon":true,"ManageAddon":true,"Navigate":true,"ReadData":true,)"
     R"("RemoveData":true,"UpdateData":true,"WriteFile":true}})",
     "JSONRPC.Permission"},
};

// Runs the oracle over the replies and, when given, the description.
void ExpectOracleAgrees(const std::vector<Reply>& replies, const CVariant& description)
{
  CVariant run;
  // A description without types or methods is written with empty objects, so the script finds the
  // same members in each run.
  run["types"] = description.isMember("types") ? description["types"]
                                               : CVariant(CVariant::VariantTypeObject);
  run["methods"] = description.isMember("methods") ? description["methods"]
                                                   : CVariant(CVariant::VariantTypeObject);
  // A reference into the run, so what is pushed below lands in the file. It is made an array at
  // once, and a run without replies still has a list.
  CVariant& list = run["replies"];
  list = CVariant(CVariant::VariantTypeArray);
  for (const Reply& reply : replies)
  {
    CVariant entry;
    entry["method"] = reply.method;
    entry["reply"] = reply.reply;
    entry["expected"] = reply.expected.empty() ? CVariant() : CVariant(reply.expected);
    list.push_back(entry);
  }
  // The folder has to live until the tool has finished, as the script reads its input from there.
  testsupport::CTempFolder folder("jsonrpc-replies");
  const std::string path = folder.Write("run.json", Compact(run));
  std::string report;
  // The verdict is the exit code. What the script printed is shown as the failure's message.
  const int code = testsupport::RunToolForOutput(
      {"/usr/bin/python3", std::string(PEMTAR_SOURCE_DIR) + "/src/jsonrpc/test/ReplyOracle.py",
       path},
      report);
  EXPECT_EQ(code, 0) << report;
}

// The announcements of the bus, as a listener receives them.
class CBusListener : public ANNOUNCEMENT::IAnnouncer
{
public:
  // One announcement as received. The data is kept as compact text, so a test compares it with a
  // literal.
  struct Seen
  {
    int flag;
    std::string sender;
    std::string message;
    std::string data;
  };
  // The bus is given a pointer to this object, so the destructor has to take it back before the
  // object goes away.
  CBusListener() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CBusListener() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    // Guards the list against an announcement that arrives on another thread while a test takes
    // the list.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.push_back({flag, sender, message, Compact(data)});
  }
  // Hands over what has been heard and leaves the list empty, so each call gives the announcements
  // since the one before. The returned list is built before the lock is released.
  std::vector<Seen> Take()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_seen);
  }

private:
  std::mutex m_mutex;
  std::vector<Seen> m_seen;
};

// What a test method does when called: its status and result, and what it saw.
struct TestMethod
{
  CallStatus status = Success;
  CVariant result;
  std::string calledAs;
  int calls = 0;
};
// The handler is a plain function and cannot carry state of its own, so a test and the handler
// meet in this object. AddTestMethod resets it.
TestMethod testMethod;

// Does nothing but play back what the test set and note the name and the number of calls.
CallStatus TestHandler(const std::string& method, ITransportLayer*, IClient*, const CVariant&,
                       CVariant& result)
{
  // The name is kept as the request core passes it on, so a test can see what became of the
  // client's spelling.
  testMethod.calledAs = method;
  ++testMethod.calls;
  result = testMethod.result;
  return testMethod.status;
}

class RpcCoreTest : public ::testing::Test
{
protected:
  // Runs once for the suite. The file layer is wired first because reading the advanced settings
  // goes through it, and the description is built last.
  static void SetUpTestSuite()
  {
    // The advanced settings are read through the file layer.
    testsupport::WireVfs();
    CAdvancedSettings::GetInstance().Initialize();
    CRpcCore::Initialize();
  }

  void TearDown() override
  {
    // A test that changed the description leaves the one the start-up builds.
    if (m_changedDescription)
    {
      // Clear is needed: Initialize on a description that is already built changes nothing, and
      // the added test method would stay for the tests that follow.
      CRpcCore::Clear();
      CRpcCore::Initialize();
    }
  }

  // Sends a request and keeps its reply for the script. The method and the expected text are just
  // noted with it; comparing is up to the caller.
  std::string Call(CLocalTransport& transport, const std::string& request,
                   const char* method = nullptr, const char* expected = nullptr)
  {
    std::string reply = transport.Handle(request);
    // A notification has no answer, so there is nothing to record for it.
    if (!reply.empty())
      m_replies.push_back({method ? method : "", reply, expected ? expected : ""});
    return reply;
  }

  // Splices parameters and id in as raw JSON. Empty parameters leave the member out, and an empty
  // id makes the request a notification: Request("JSONRPC.Ping", "", "") gives
  // {"jsonrpc":"2.0","method":"JSONRPC.Ping"}.
  static std::string Request(const std::string& method, const std::string& params = "",
                             const std::string& id = "1")
  {
    std::string text = R"({"jsonrpc":"2.0","method":")" + method + "\"";
    if (!params.empty())
      text += ",\"params\":" + params;
    if (!id.empty())
      text += ",\"id\":" + id;
    return text + "}";
  }

  // The whole description as a client over the TCP server sees it.
  CVariant Description()
  {
    // Asking goes through Call, so this reply joins m_replies. ExpectOracleAgrees takes the list
    // by reference, and therefore sees it even when Description() stands beside it as an argument.
    CLocalTransport transport(Tcp);
    return Json(Call(transport, Request("JSONRPC.Introspect", R"({"filterbytransport":false})"),
                     "JSONRPC.Introspect"))["result"];
  }

  // Adds a method answered by TestHandler that takes no parameters and may return anything. An
  // ASSERT in a helper ends just the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // as well.
  void AddTestMethod(const std::string& name, const char* permission)
  {
    // Set before the attempt, so that the description is rebuilt even if adding fails halfway.
    m_changedDescription = true;
    ASSERT_TRUE(CRpcCore::Description().AddMethodDefinition(
        "\"" + name + R"(": {"type": "method", "permission": ")" + permission +
            R"(", "transport": "Response", "params": [], "returns": {"type": "any"}})",
        TestHandler));
    // A fresh object: status Success, a null result and no calls counted.
    testMethod = TestMethod();
  }

  std::vector<Reply> m_replies;
  // Tells TearDown whether the shared description has to be rebuilt; most tests leave it false and
  // save that work.
  bool m_changedDescription = false;
};

// Runs each envelope case over a transport that can respond but not announce, then lets the script
// judge the replies against the description.
TEST_F(RpcCoreTest, EnvelopeAndErrors)
{
  for (const EnvelopeCase& c : EnvelopeCases)
  {
    // A new transport for each case, so nothing a request leaves on its client reaches the next
    // one.
    CLocalTransport transport(Response);
    EXPECT_EQ(Call(transport, c.request, c.method, c.reply), c.reply) << c.request;
  }
  ExpectOracleAgrees(m_replies, Description());
}

TEST_F(RpcCoreTest, WithoutCompactOutputRepliesAreIndentedWithTabs)
{
  testsupport::CTempFolder folder("jsonrpc-settings");
  // Writes a settings file holding this one value and has it read over the current settings.
  const auto compactOutput = [&folder](const char* value) {
    CAdvancedSettings::GetInstance().ParseSettingsFile(folder.Write(
        "advancedsettings.xml", std::string("<advancedsettings><jsonrpc><compactoutput>") + value +
                                    "</compactoutput></jsonrpc></advancedsettings>"));
  };
  compactOutput("false");
  CLocalTransport transport(Response);
  const std::string version = Call(transport, Request("JSONRPC.Version"), "JSONRPC.Version");
  // Compact output goes back on as soon as the reply is taken, because the setting is shared and
  // the other tests compare compact text.
  compactOutput("true");
  // The indented form also ends in a newline, which the compact one below does not.
  EXPECT_EQ(version,
            "{\n\t\"id\": 1,\n\t\"jsonrpc\": \"2.0\",\n\t\"result\": {\n\t\t\"version\": "
            "{\n\t\t\t\"major\": 6,\n\t\t\t\"minor\": 32,\n\t\t\t\"patch\": 5\n\t\t}\n\t}\n}"
            "\n");
  EXPECT_EQ(Call(transport, Request("JSONRPC.Ping")),
            R"({"id":1,"jsonrpc":"2.0","result":"pong"})");
}

// How each status of a handler reaches the client, and that the handler
// sees the method's name in lower case.
TEST_F(RpcCoreTest, HandlerStatusesBecomeResultsOrErrors)
{
  ASSERT_NO_FATAL_FAILURE(AddTestMethod("Test.Status", "ReadData"));
  // Success passes the result on, even a null one. Acknowledged answers "OK" and drops whatever
  // the handler left. InvalidParams carries the result as "data" when there is one, while
  // FailedToExecuteMethod drops it. A status outside the known ones, here 7, becomes an internal
  // error.
  const struct
  {
    CallStatus status;
    CVariant result;
    const char* reply;
  } cases[] = {
      {Success, CVariant("done"), R"({"id":1,"jsonrpc":"2.0","result":"done"})"},
      {Success, CVariant(), R"({"id":1,"jsonrpc":"2.0","result":null})"},
      {Acknowledged, CVariant("dropped"), R"({"id":1,"jsonrpc":"2.0","result":"OK"})"},
      {InvalidParams, CVariant(),
       R"({"error":{"code":-32602,"message":"Invalid params."},"id":1,"jsonrpc":"2.0"})"},
      {InvalidParams, CVariant("why"),
       R"({"error":{"code":-32602,"data":"why","message":"Invalid params."},"id":1,"jsonrpc":"2.0"})"},
      {FailedToExecuteMethod, CVariant("dropped"),
       R"({"error":{"code":-32100,"message":"Failed to execute method."},"id":1,"jsonrpc":"2.0"})"},
      {BadClientPermission, CVariant(),
       R"({"error":{"code":-32099,"message":"Bad client permission."},"id":1,"jsonrpc":"2.0"})"},
      {InternalError, CVariant(),
       R"({"error":{"code":-32603,"message":"Internal error."},"id":1,"jsonrpc":"2.0"})"},
      {static_cast<CallStatus>(7), CVariant(),
       R"({"error":{"code":-32603,"message":"Internal error."},"id":1,"jsonrpc":"2.0"})"},
      // A result that cannot be written is no reason to leave the client waiting.
      {Success, CVariant(std::nan("")),
       R"({"error":{"code":-32603,"message":"Internal error."},"id":1,"jsonrpc":"2.0"})"},
  };
  CLocalTransport transport(Response);
  for (const auto& c : cases)
  {
    testMethod.status = c.status;
    testMethod.result = c.result;
    // The method was added as "Test.Status" and is called in another spelling; it is found all the
    // same, and the handler gets the lower-case name.
    EXPECT_EQ(Call(transport, Request("Test.STATUS")), c.reply) << c.status;
    EXPECT_EQ(testMethod.calledAs, "test.status");
  }

  // In a batch only the call that cannot be written fails.
  testsupport::CLogCapture log;
  testMethod.status = Success;
  // JSON has no form for infinity, so the writer must fail on this result.
  testMethod.result = CVariant(HUGE_VAL);
  // The first answer turns into an error under its own id, and the ping beside it is answered as
  // usual.
  EXPECT_EQ(
      Call(transport, "[" + Request("Test.Status") + "," + Request("JSONRPC.Ping", "", "2") + "]"),
      R"([{"error":{"code":-32603,"message":"Internal error."},"id":1,"jsonrpc":"2.0"},)"
      R"({"id":2,"jsonrpc":"2.0","result":"pong"}])");
  // One line for the one failed reply; the whole batch is not reported as failed.
  EXPECT_EQ(log.Count("JSONRPC: Could not write the reply"), 1u) << log.Text();
}

// A notification is carried out only when the method needs more than
// ReadData; neither kind is answered.
TEST_F(RpcCoreTest, NotificationsRunOnlyWhenTheyMayChangeSomething)
{
  const struct
  {
    // Also the last part of the method's name, so that each round adds a different one. The
    // methods of earlier rounds stay in the description until TearDown.
    const char* permission;
    // How often the handler must have run after the notification alone.
    int calls;
  } cases[] = {{"ReadData", 0}, {"ControlPlayback", 1}, {"UpdateData", 1}};
  for (const auto& c : cases)
  {
    ASSERT_NO_FATAL_FAILURE(AddTestMethod(std::string("Test.") + c.permission, c.permission));
    CLocalTransport transport(Response);
    EXPECT_EQ(Call(transport, Request(std::string("Test.") + c.permission, "", "")), "");
    // Has to be read before the next call, which runs the handler again. AddTestMethod has set the
    // count back to 0 for this round.
    EXPECT_EQ(testMethod.calls, c.calls) << c.permission;
    // Called with "id", either is answered.
    EXPECT_EQ(Call(transport, Request(std::string("Test.") + c.permission)),
              R"({"id":1,"jsonrpc":"2.0","result":null})");
  }
}

// The reply names each permission with true or false, so a client also learns what it was not
// given.
TEST_F(RpcCoreTest, PermissionLists)
{
  const struct
  {
    // What the transport's client is allowed, as a mask of permission bits.
    int permissions;
    std::vector<std::string> granted;
  } cases[] = {
      {OperationPermissionAll,
       {"ControlGUI", "ControlNotify", "ControlPVR", "ControlPlayback", "ControlPower",
        "ControlSystem", "ExecuteAddon", "ManageAddon", "Navigate", "ReadData", "RemoveData",
        "UpdateData", "WriteFile"}},
      {ReadData | ControlPVR, {"ControlPVR", "ReadData"}},
  };
  for (const auto& c : cases)
  {
    CLocalTransport transport(Response, c.permissions);
    const CVariant result = Json(
        Call(transport, Request("JSONRPC.Permission"), "JSONRPC.Permission"))["result"];
    // Members come out in sorted order, which is why the granted lists above are sorted and the
    // first and last names can be checked.
    std::vector<std::string> names;
    std::vector<std::string> granted;
    for (auto it = result.memberBegin(); it != result.memberEnd(); ++it)
    {
      names.push_back(it->first);
      if (it->second.asBoolean())
        granted.push_back(it->first);
    }
    // Thirteen names whatever was granted: with ReadData and ControlPVR two of them are true and
    // eleven false.
    EXPECT_EQ(names.size(), 13u);
    EXPECT_EQ(names.front(), "ControlGUI");
    EXPECT_EQ(names.back(), "WriteFile");
    EXPECT_EQ(granted, c.granted);
  }
  // A client without ReadData may not ask.
  CLocalTransport blind(Response, ControlPlayback);
  // Ping itself needs ReadData, so a client with ControlPlayback alone is refused even that, with
  // -32099.
  EXPECT_EQ(
      Call(blind, Request("JSONRPC.Ping")),
      R"({"error":{"code":-32099,"message":"Bad client permission."},"id":1,"jsonrpc":"2.0"})");
}

// Turns the object of named booleans back into a mask, so a reply can be compared with the
// client's flags as one number.
int FlagsOf(const CVariant& notifications)
{
  int flags = 0;
  // Walks the ten bits from 1 to 512; the next one, 1024, ends the loop.
  for (int bit = 1; bit < 1023; bit <<= 1)
  {
    // The member's name is derived from the bit by the announcement code itself, so this function
    // holds no list of names to keep in step.
    if (notifications[ANNOUNCEMENT::AnnouncementFlagToString(
                          static_cast<ANNOUNCEMENT::AnnouncementFlag>(bit))]
            .asBoolean())
      flags |= bit;
  }
  return flags;
}

TEST_F(RpcCoreTest, ClientNotificationSettings)
{
  using namespace ANNOUNCEMENT;
  // Ten bits set, one for each member the configuration lists.
  constexpr int all = 0x3FF;
  // A flag that is given is set or cleared, and one left out or given as null keeps its value. PVR
  // is the exception: it is missing from each "after" value, even when the request has no
  // parameters. From all flags, "GUI":false thus leaves all but GUI and PVR.
  const struct
  {
    int before;
    const char* params;
    int after;
  } cases[] = {
      {all, R"({"notifications":{"GUI":false}})", all & ~GUI & ~PVR},
      {all & ~Other, R"({"notifications":{"Other":true}})", all & ~PVR},
      {Application, R"({"notifications":{"Other":false}})", Application},
      {0, R"({"notifications":{"Other":true}})", Other},
      {0,
       R"({"notifications":{"Player":true,"Playlist":true,"GUI":true,"System":true,)"
       R"("AudioLibrary":true,"VideoLibrary":true,"Application":true,"Input":true,)"
       R"("Other":true}})",
       all & ~PVR},
      {all, R"({"notifications":{"Player":null,"Input":false}})", all & ~Input & ~PVR},
      {all, "", all & ~PVR},
      {all, "[]", all & ~PVR},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.params);
    CLocalTransport transport(Tcp, OperationPermissionAll, c.before);
    const CVariant before = Json(Call(transport, Request("JSONRPC.GetConfiguration"),
                                      "JSONRPC.GetConfiguration"))["result"]["notifications"];
    // Reading the configuration must report what the client was made with, PVR included.
    EXPECT_EQ(FlagsOf(before), c.before);
    // Flags that are off are listed too, as false, so the size does not depend on the mask.
    EXPECT_EQ(before.size(), 10u);
    const CVariant set = Json(Call(transport, Request("JSONRPC.SetConfiguration", c.params),
                                   "JSONRPC.SetConfiguration"))["result"]["notifications"];
    EXPECT_EQ(FlagsOf(set), c.after);
    // The reply could claim a change that was never stored, so the client's own flags are looked
    // at as well.
    EXPECT_EQ(transport.Client().GetAnnouncementFlags(), c.after);
  }

  // A client that keeps no flags refuses them and keeps its own.
  CLocalTransport fixed(Tcp, OperationPermissionAll, Player, false);
  // The last argument made a client that does not store flags. The refusal comes as a permission
  // error, and the flags stay at Player.
  EXPECT_EQ(
      Call(fixed, Request("JSONRPC.SetConfiguration", R"({"notifications":{"GUI":true}})")),
      R"({"error":{"code":-32099,"message":"Bad client permission."},"id":1,"jsonrpc":"2.0"})");
  EXPECT_EQ(fixed.Client().GetAnnouncementFlags(), Player);
  // Not over a transport that cannot announce.
  CLocalTransport script(Response);
  // An empty change is refused in the same way, since the method is not there for this transport
  // at all.
  EXPECT_EQ(Call(script, Request("JSONRPC.SetConfiguration", R"({"notifications":{}})")),
            R"({"error":{"code":-32601,"message":"Method not found."},"id":1,"jsonrpc":"2.0"})");
}

TEST_F(RpcCoreTest, NotifyAllReachesTheBus)
{
  // Listens from here until the end of the test, so anything announced in between is caught.
  CBusListener bus;
  const struct
  {
    const char* params;
    bool withId;
    // The text "null" is an announcement without data, while a null pointer means that no
    // announcement may come.
    const char* data;
  } cases[] = {
      {R"({"sender":"remote","message":"hello"})", true, "null"},
      {R"({"sender":"remote","message":"hello","data":5})", true, "5"},
      {R"(["remote","hello",{"a":[1,"b"]}])", true, R"({"a":[1,"b"]})"},
      // Its permission is ReadData: as a notification it is refused.
      {R"({"sender":"remote","message":"hello","data":5})", false, nullptr},
  };
  // NotifyAll works over a transport that cannot announce: sending to the bus needs no listening
  // client.
  CLocalTransport transport(Response);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.params);
    // The parameters may be given by name or by position; the third case sends sender, message and
    // data as an array.
    const std::string reply = Call(transport,
                                   Request("JSONRPC.NotifyAll", c.params, c.withId ? "1" : ""),
                                   "JSONRPC.NotifyAll");
    // Taken right after the call, which has to have reached the bus before it answers. Taking also
    // clears the list for the next case.
    const std::vector<CBusListener::Seen> seen = bus.Take();
    if (c.data == nullptr)
    {
      EXPECT_EQ(reply, "");
      EXPECT_TRUE(seen.empty());
      continue;
    }
    EXPECT_EQ(reply, R"({"id":1,"jsonrpc":"2.0","result":"OK"})");
    // Asserted because the checks below read the first entry.
    ASSERT_EQ(seen.size(), 1u);
    // A client's message goes out under the flag Other, so listeners can tell it from the
    // program's own kinds.
    EXPECT_EQ(seen[0].flag, ANNOUNCEMENT::Other);
    EXPECT_EQ(seen[0].sender, "remote");
    EXPECT_EQ(seen[0].message, "hello");
    EXPECT_EQ(seen[0].data, c.data);
  }
  // The message is required. Without it the call is refused, the error's "data" says more, and
  // nothing reaches the bus.
  const std::string missing = Call(transport, Request("JSONRPC.NotifyAll", R"({"sender":"a"})"));
  EXPECT_EQ(Json(missing)["error"]["code"].asInteger(), InvalidParams) << missing;
  EXPECT_TRUE(Json(missing)["error"].isMember("data")) << missing;
  EXPECT_TRUE(bus.Take().empty());
}

TEST_F(RpcCoreTest, IntrospectionFilters)
{
  using Names = std::vector<std::string>;
  // In sorted order, as the members of the reply are walked and compared as a list.
  const Names all = {"JSONRPC.GetConfiguration", "JSONRPC.Introspect", "JSONRPC.NotifyAll",
                     "JSONRPC.Permission",       "JSONRPC.Ping",       "JSONRPC.SetConfiguration",
                     "JSONRPC.Version"};
  // The two configuration methods are missing here because they need a transport that can
  // announce.
  const Names overResponse = {"JSONRPC.Introspect", "JSONRPC.NotifyAll", "JSONRPC.Permission",
                              "JSONRPC.Ping", "JSONRPC.Version"};
  // Method and namespace ids match in any case, type ids only as written: "jsonrpc.PING" is found,
  // "configuration" is not. Types that the listed items refer to come along unless "getreferences"
  // is false. A method the transport cannot call counts as unknown unless "filterbytransport" is
  // false.
  const struct
  {
    int capabilities;
    const char* params;
    // 0 stands for success, as a reply without an error reads as 0.
    int code;
    Names methods;
    Names types;
  } cases[] = {
      {Response, R"({"filter":{"id":"jsonrpc","type":"namespace"}})", 0, overResponse, {}},
      {Response,
       R"({"filterbytransport":false,"filter":{"id":"JSONRPC","type":"namespace"}})",
       0,
       all,
       {"Configuration", "Configuration.Notifications", "Optional.Boolean"}},
      {Tcp, R"({"filter":{"id":"jsonrpc","type":"namespace","getreferences":false}})", 0, all, {}},
      {Response, R"({"filter":{"id":"json","type":"namespace"}})", InvalidParams, {}, {}},
      {Response,
       R"({"filter":{"id":"jsonrpc.PING","type":"method","getreferences":false}})",
       0,
       {"JSONRPC.Ping"},
       {}},
      {Response,
       R"({"filter":{"id":"JSONRPC.GetConfiguration","type":"method"}})",
       InvalidParams,
       {},
       {}},
      {Tcp,
       R"({"filter":{"id":"JSONRPC.GetConfiguration","type":"method"}})",
       0,
       {"JSONRPC.GetConfiguration"},
       {"Configuration", "Configuration.Notifications"}},
      {Tcp,
       R"({"filter":{"id":"JSONRPC.SetConfiguration","type":"method"}})",
       0,
       {"JSONRPC.SetConfiguration"},
       {"Configuration", "Configuration.Notifications", "Optional.Boolean"}},
      {Response,
       R"({"filter":{"id":"Configuration","type":"type"}})",
       0,
       {},
       {"Configuration", "Configuration.Notifications"}},
      {Response,
       R"({"filter":{"id":"Configuration","type":"type","getreferences":false}})",
       0,
       {},
       {"Configuration"}},
      {Response, R"({"filter":{"id":"configuration","type":"type"}})", InvalidParams, {}, {}},
      {Response, R"({"filter":{"id":"GUI.OnDPMSActivated","type":"notification"}})", 0, {}, {}},
      {Response, R"({"filter":{"id":"JSONRPC.Ping","type":"function"}})", InvalidParams, {}, {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.params);
    CLocalTransport transport(c.capabilities);
    const CVariant reply = Json(
        Call(transport, Request("JSONRPC.Introspect", c.params), "JSONRPC.Introspect"));
    EXPECT_EQ(reply["error"]["code"].asInteger(), c.code) << Compact(reply);
    // A refused filter has no result whose lists could be compared.
    if (c.code != 0)
      continue;
    const CVariant& result = reply["result"];
    Names methods;
    for (auto it = result["methods"].memberBegin(); it != result["methods"].memberEnd(); ++it)
      methods.push_back(it->first);
    Names types;
    for (auto it = result["types"].memberBegin(); it != result["types"].memberEnd(); ++it)
      types.push_back(it->first);
    // Both lists are compared whole, so a type that comes along without need fails as much as one
    // that is missing.
    EXPECT_EQ(methods, c.methods);
    EXPECT_EQ(types, c.types);
  }

  // A reply with metadata names each method's permission.
  CLocalTransport transport(Tcp);
  // The same request without "getmetadata" would not have to name permissions; here each checked
  // method must.
  const CVariant methods = Json(Call(transport,
                                     Request("JSONRPC.Introspect", R"({"getmetadata":true})"),
                                     "JSONRPC.Introspect"))["result"]["methods"];
  EXPECT_EQ(methods["JSONRPC.SetConfiguration"]["permission"].asString(), "ControlNotify");
  EXPECT_EQ(methods["JSONRPC.Ping"]["permission"].asString(), "ReadData");
  // A required parameter is marked as such, and an optional one shows its default instead: "data"
  // may be left out and is then null.
  EXPECT_EQ(Compact(methods["JSONRPC.NotifyAll"]["params"]),
            R"([{"name":"sender","required":true,"type":"string"},)"
            R"({"name":"message","required":true,"type":"string"},)"
            R"({"default":null,"name":"data","type":"any"}])");
}

// The start-up's enumerations hold their owners' names, the first the default.
TEST_F(RpcCoreTest, BuiltEnumerations)
{
  // Long lists are given by their ends, short ones in full. Which of the two applies follows from
  // the sizes: Input.Action has a count of 194 and two values here, so just the first and the last
  // are compared.
  const struct
  {
    const char* type;
    unsigned count;
    std::vector<std::string> values; // the whole list, or its first and last
  } cases[] = {
      {"Addon.Types",
       33,
       {"unknown",
        "vrin.player.musicviz",
        "vrin.gui.skin",
        "vrin.pvrclient",
        "mivo.adsp",
        "vrin.python.script",
        "vrin.python.weather",
        "vrin.subtitle.module",
        "vrin.python.lyrics",
        "vrin.metadata.scraper.albums",
        "vrin.metadata.scraper.artists",
        "vrin.metadata.scraper.movies",
        "vrin.metadata.scraper.musicvideos",
        "vrin.metadata.scraper.tvshows",
        "vrin.ui.screensaver",
        "vrin.python.pluginsource",
        "vrin.addon.repository",
        "vrin.webinterface",
        "vrin.service",
        "vrin.audioencoder",
        "mivo.context.item",
        "mivo.audiodecoder",
        "mivo.resource.images",
        "mivo.resource.language",
        "mivo.resource.uisounds",
        "vrin.addon.video",
        "vrin.addon.audio",
        "vrin.addon.image",
        "vrin.addon.executable",
        "visualization-library",
        "vrin.metadata.scraper.library",
        "vrin.python.library",
        "vrin.python.module"}},
      {"Input.Action", 194, {"left", "noop"}},
      {"GUI.Window", 121, {"home", "eventlog"}},
      {"List.Filter.Operators",
       15,
       {"contains", "doesnotcontain", "is", "isnot", "startswith", "endswith", "greaterthan",
        "lessthan", "after", "before", "inthelast", "notinthelast", "true", "false", "between"}},
      {"List.Filter.Fields.Movies", 34, {"title", "virtualfolder"}},
      {"List.Filter.Fields.TVShows", 21, {"title", "virtualfolder"}},
      {"List.Filter.Fields.Episodes", 32, {"title", "virtualfolder"}},
      {"List.Filter.Fields.MusicVideos", 24, {"title", "virtualfolder"}},
      {"List.Filter.Fields.Artists", 12, {"artist", "virtualfolder"}},
      {"List.Filter.Fields.Albums", 15, {"genre", "virtualfolder"}},
      {"List.Filter.Fields.Songs", 17, {"genre", "virtualfolder"}},
      {"List.Filter.Fields.Textures",
       9,
       {"textureid", "url", "cachedurl", "lasthashcheck", "imagehash", "width", "height",
        "usecount", "lastused"}},
  };
  // Fetched once for all the cases, as the description is large and does not change during the
  // test.
  const CVariant description = Description();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.type);
    const CVariant& type = description["types"][c.type];
    EXPECT_EQ(type["type"].asString(), "string");
    const CVariant& values = type["enums"];
    // The accesses below reach up to count - 1, so a shorter list must stop the test first.
    ASSERT_EQ(values.size(), c.count);
    EXPECT_EQ(type["default"].asString(), c.values.front());
    // As many values as the count means that the list is complete, and it is then compared one by
    // one.
    if (c.values.size() == c.count)
    {
      for (unsigned i = 0; i < c.count; ++i)
        EXPECT_EQ(values[i].asString(), c.values[i]) << i;
    }
    else
    {
      EXPECT_EQ(values[0u].asString(), c.values.front());
      // For 194 actions this is index 193, which has to be "noop".
      EXPECT_EQ(values[c.count - 1].asString(), c.values.back());
    }
  }
}

// The start-up builds the description once; emptied, the next start-up
// builds the same again.
TEST_F(RpcCoreTest, StartUpBuildsTheDescriptionOnce)
{
  const CVariant first = Description();
  // The exact sizes catch an entry that was dropped without a word. They have to be raised
  // together with the description when it grows.
  EXPECT_EQ(first["types"].size(), 174u);
  // Only the JSONRPC rows have a handler here; the others are left out.
  EXPECT_EQ(first["methods"].size(), 7u);
  EXPECT_EQ(first["notifications"].size(), 35u);
  EXPECT_EQ(first["notifications"]["System.OnQuit"]["description"].asString(),
            "Mivo will be closed.");

  testsupport::CLogCapture log;
  // The second start-up finds the description built. It must neither log a line nor change a
  // thing, which the two checks below show.
  CRpcCore::Initialize();
  EXPECT_EQ(log.Count("JSONRPC"), 0u) << log.Text();
  EXPECT_EQ(Compact(Description()), Compact(first));

  // Brings back the state before the first start-up. The test builds the description again further
  // down, so the next test finds it in place.
  CRpcCore::Clear();
  EXPECT_FALSE(CRpcCore::IsInitialized());
  // Nothing built yet, as behind the login screen: Ping answers, the rest
  // say why they do not.
  CLocalTransport transport(Response);
  // Ping does not need the description, so a client can tell that the program is there.
  EXPECT_EQ(Call(transport, Request("JSONRPC.Ping")),
            R"({"id":1,"jsonrpc":"2.0","result":"pong"})");
  // The method exists, but no profile is loaded. The error is therefore a failed execution with
  // the reason in "data", and not an unknown method.
  EXPECT_EQ(Call(transport, Request("JSONRPC.Version")),
            R"({"error":{"code":-32100,"data":{"message":"No profile is loaded: one must first )"
            R"(be chosen at the login screen"},"message":"Failed to execute method."},"id":1,)"
            R"("jsonrpc":"2.0"})");
  CRpcCore::Initialize();
  // The capture has been running since before the second start-up, so a count of one shows that
  // only this rebuild logged its success.
  EXPECT_EQ(log.Count("INFO: JSONRPC v6.32.5: Successfully initialized"), 1u) << log.Text();
  EXPECT_EQ(log.Count("ERROR"), 0u) << log.Text();
  // The rows still without a handler, named on one line.
  EXPECT_EQ(log.Count("INFO: JSONRPC: Missing implementation for 142 methods, left out: "
                      "Player.Open, Player.GetActivePlayers, "),
            1u)
      << log.Text();
  // Built anew, the description has the same text as the first, order of members included.
  EXPECT_EQ(Compact(Description()), Compact(first));
}

TEST_F(RpcCoreTest, OversizedRequestsAreRefusedUnread)
{
  CLocalTransport transport(Response);
  const std::string ping = Request("JSONRPC.Ping");
  // Filled with spaces to exactly the allowed size. What follows the first complete value is
  // ignored, so the request is still a valid ping and gets its answer.
  const std::string padded = ping + std::string(CRpcCore::MaxRequestSize - ping.size(), ' ');
  EXPECT_EQ(Call(transport, padded), R"({"id":1,"jsonrpc":"2.0","result":"pong"})");

  testsupport::CLogCapture log;
  // One byte over the bound. The id is null although the request has one, because the text is
  // turned away before it is parsed.
  EXPECT_EQ(Call(transport, padded + " "), InvalidRequestReply);
  const std::string text = log.Text();
  // The refusal is the one line logged, and it gives the size, 1048576 + 1, and not the text.
  EXPECT_EQ(testsupport::CountOf(text, "JSONRPC"), 1u) << text;
  EXPECT_NE(text.find("ERROR: JSONRPC: Refused a request of 1048577 bytes"), std::string::npos)
      << text;
}

// With the request log on, no password reaches it, nor more than a bounded
// piece of any request.
TEST_F(RpcCoreTest, TheRequestLogLeavesOutPasswords)
{
  CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  settings.extraLogEnabled = true;
  settings.extraLogLevels = 0x400;
  // Kept so that the end of the test can put the process-wide level back.
  const int level = CLog::GetLogLevel();
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  // Text that parses is logged without its password members, at any depth and in any spelling; an
  // object left with nothing shows as {}. Text that does not parse cannot be taken apart, so its
  // copy ends right after the word "password". A null "shown" asks for no particular text.
  const struct
  {
    std::string request;
    const char* shown;
  } cases[] = {
      {Request("JSONRPC.Ping",
               R"({"profile":"Kid","password":"hunter2","deep":[{"Password":"hunter2"}]})"),
       R"("params":{"deep":[{}],"profile":"Kid"})"},
      {R"({"jsonrpc":"1.0","method":"x","params":{"password":"hunter2"}})",
       R"(Failed to parse '{"jsonrpc":"1.0","method":"x","params":{}}')"},
      {R"({"jsonrpc":"2.0","params":{"password":"hunter2", "x")", R"({"password...)"},
      {R"({"jsonrpc":"2.0","params":{"PASSWORD" : "hunter2")", R"({"PASSWORD...)"},
      {std::string(600, '[') + "\"password\":\"hunter2\"", nullptr},
      // A long request that is no call: its copy in the log is bounded.
      {R"({"jsonrpc":"1.0","method":"x","params":[")" + std::string(100000, 'x') + R"("]})",
       R"(Failed to parse '{"jsonrpc":"1.0","method":"x","params":["xxx)"},
  };
  for (const auto& c : cases)
  {
    // The trace is cut to 80 characters, since one of the requests is over 100000 long.
    SCOPED_TRACE(c.request.substr(0, 80));
    testsupport::CLogCapture log;
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    CLocalTransport transport(Response);
    Call(transport, c.request);
    const std::string text = log.Text();
    // Makes sure that the request was logged at all; without it the next check would pass on an
    // empty log.
    EXPECT_NE(text.find("JSONRPC: Incoming request: "), std::string::npos) << text;
    // The value sent as the password may not appear in any line, whether the request could be read
    // or not.
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    if (c.shown != nullptr)
    {
      EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    }
    // Walks the log line by line and holds each to fewer than 700 characters. The longest request
    // has 100000, so a copy of the whole would be caught.
    size_t start = 0;
    while (start < text.size())
    {
      // The last line may have no newline. find then gives npos, and the minimum turns that into
      // the end of the text.
      const size_t end = std::min(text.find('\n', start), text.size());
      EXPECT_LT(end - start, 700u) << text.substr(start, 100);
      start = end + 1;
    }
  }
  // Settings and log level are shared by the process, so they are put back for the tests that
  // follow.
  settings.extraLogEnabled = false;
  settings.extraLogLevels = 0;
  CLog::SetLogLevel(level);
}

// Every type of the description is a draft 3 schema, and every result of
// the JSONRPC namespace, as each test here asks for them, holds to its
// method's result schema.
TEST_F(RpcCoreTest, RepliesHoldToTheirSchemas)
{
  // Each test starts with an empty list of replies, so the envelope cases are sent once more to
  // have them in this run.
  for (const EnvelopeCase& c : EnvelopeCases)
  {
    CLocalTransport transport(Response);
    Call(transport, c.request, c.method, c.reply);
  }
  // Starts with nine of the ten flags set, so the configuration reply holds a false as well as
  // true values.
  CLocalTransport transport(Tcp, OperationPermissionAll, 0x1FF);
  // Covers the description in several shapes: whole, without descriptions but with metadata, and
  // narrowed to one type or one method.
  const char* const introspections[] = {
      "{}",
      R"({"getdescriptions":false,"getmetadata":true})",
      R"({"filter":{"id":"Configuration","type":"type"}})",
      R"({"filter":{"id":"JSONRPC.Version","type":"method"}})",
  };
  for (const char* params : introspections)
    Call(transport, Request("JSONRPC.Introspect", params), "JSONRPC.Introspect");
  Call(transport, Request("JSONRPC.GetConfiguration"), "JSONRPC.GetConfiguration");
  Call(transport, Request("JSONRPC.SetConfiguration", R"({"notifications":{"GUI":false}})"),
       "JSONRPC.SetConfiguration");
  Call(transport, Request("JSONRPC.NotifyAll", R"({"sender":"a","message":"b","data":[1]})"),
       "JSONRPC.NotifyAll");
  // Description() also adds its own reply to the list before the script runs.
  ExpectOracleAgrees(m_replies, Description());
}

} // namespace

// A batch's answers are bounded in count and in bytes: the calls past a
// bound are not run and each is answered with an error naming it (a
// notification with nothing); a batch within the bounds is answered whole.
TEST_F(RpcCoreTest, ABatchsAnswersAreBounded)
{
  CLocalTransport transport(Tcp);
  // Gives the calls the ids 0 to count - 1, so an answer's id can be compared with its place. It
  // goes to the transport directly and not through Call, which keeps these large replies out of
  // m_replies.
  const auto batch = [&](size_t count, const std::string& method, const std::string& params) {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i)
      text += (i ? "," : "") + Request(method, params, std::to_string(i));
    return Json(transport.Handle(text + "]"));
  };
  // The index of the first refused call, which is also the number of calls answered before it.
  // Without an error it gives the size of the list. The cast keeps both returns of one type, as a
  // lambda with a deduced type needs.
  const auto firstError = [](const CVariant& replies) {
    for (unsigned i = 0; i < replies.size(); ++i)
      if (replies[i].isMember("error"))
        return i;
    return static_cast<unsigned>(replies.size());
  };
  // From the given place to the end there may be nothing but refusals, in the order of the calls
  // and each with its own id. The message has to name the byte bound, whichever of the two bounds
  // was met.
  const auto expectPastTheBound = [](const CVariant& replies, unsigned from) {
    for (unsigned i = from; i < replies.size(); ++i)
    {
      const CVariant& error = replies[i]["error"];
      ASSERT_EQ(-32600, error["code"].asInteger()) << i;
      EXPECT_EQ(i, replies[i]["id"].asUnsignedInteger());
      EXPECT_NE(std::string::npos, error["data"]["message"].asString().find(
                                       std::to_string(CRpcCore::MaxBatchAnswerBytes)));
    }
  };

  testsupport::CLogCapture log;
  // Each call returns the description, so 300 of them pass the byte bound long before the end.
  const CVariant big = batch(300, "JSONRPC.Introspect", "");
  ASSERT_EQ(300u, big.size());
  const unsigned run = firstError(big);
  // The answers differ just in the digits of their ids, so the first one's size stands for the
  // others.
  const size_t one = Compact(big[0u]).size();
  EXPECT_GT(run, 1u);
  EXPECT_LT(run, 300u);
  // The bound is checked between calls: run - 1 answers were still below it, so one more was run,
  // and that one reached it. The reply may therefore exceed the bound by part of one answer.
  EXPECT_LT(static_cast<size_t>(run - 1) * one, CRpcCore::MaxBatchAnswerBytes);
  EXPECT_GE(static_cast<size_t>(run) * one, CRpcCore::MaxBatchAnswerBytes);
  expectPastTheBound(big, run);
  // The log gives the number of calls run, which must agree with the number of answers.
  EXPECT_TRUE(log.Has("JSONRPC: Ran " + std::to_string(run) + " of the 300 calls of a batch"));

  // Pings are tiny, so it is the number of calls that ends this batch. The last three are refused.
  const CVariant many = batch(CRpcCore::MaxBatchCalls + 3, "JSONRPC.Ping", "");
  ASSERT_EQ(CRpcCore::MaxBatchCalls + 3, many.size());
  EXPECT_EQ(CRpcCore::MaxBatchCalls, firstError(many));
  expectPastTheBound(many, static_cast<unsigned>(CRpcCore::MaxBatchCalls));

  // Two notifications over the bound. They get no error either, so the reply as a whole stays
  // empty.
  std::string notifications = "[";
  for (size_t i = 0; i < CRpcCore::MaxBatchCalls + 2; ++i)
    notifications += (i ? "," : "") + Request("JSONRPC.Ping", "", "");
  EXPECT_EQ("", transport.Handle(notifications + "]"));

  const CVariant normal = batch(20, "JSONRPC.Version", "");
  ASSERT_EQ(20u, normal.size());
  // Equal to the size, which means that no error was found.
  EXPECT_EQ(20u, firstError(normal));
  // The last answer is read to show that the batch was run to its end.
  EXPECT_EQ(6, normal[19u]["result"]["version"]["major"].asInteger());
}
