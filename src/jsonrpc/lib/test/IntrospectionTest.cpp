// The introspection document of a small description: what each filter
// selects, the types it reaches and how a method is written.

#include "CallCheckSupport.h"
#include "SchemaTestSupport.h"
#include "jsonrpc/lib/MethodHandlerMap.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace JSONRPC;
using schema_test::CClient;
using schema_test::CTransport;
using schema_test::Json;
using schema_test::Text;

namespace
{

// Every test starts from four types, four methods and one notification, chosen so that a filter, a
// missing permission or a missing capability each removes a different part.
class IntrospectionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Node and Link name each other: a cycle.
    const char* types[] = {
        R"("Player.Id": {"type": "integer", "minimum": 0})",
        R"("Node": {"type": "object", "properties": {"link": {"$ref": "Link"},
            "label": {"type": "string"}}})",
        R"("Link": {"type": "object", "properties": {"to": {"$ref": "Node"},
            "id": {"$ref": "Player.Id"}}})",
        R"("Unused": {"type": "string"})",
    };
    // Link waits for Node; Node, registered before it is read, brings Link
    // in and then finds it.
    ASSERT_TRUE(m_registry.AddTypeDefinition(types[0]));
    // The false return only says that Link isn't in yet. Its text is kept, and the FindType check
    // at the end proves that adding Node completed it without a second call.
    EXPECT_FALSE(m_registry.AddTypeDefinition(types[2]));
    ASSERT_TRUE(m_registry.AddTypeDefinition(types[1]));
    ASSERT_TRUE(m_registry.AddTypeDefinition(types[3]));
    ASSERT_NE(m_registry.FindType("Link"), nullptr);

    // Player.Stop needs ControlPlayback, Player.Walk needs only ReadData but reaches the type
    // cycle, Player.Listen needs the Announcing capability, and Files.Fetch needs Response and
    // FileDownloadRedirect besides WriteFile.
    const char* methods[] = {
        R"("Player.Stop": {"type": "method", "description": "Stops", "permission":
            "ControlPlayback", "transport": "Response", "params": [{"name": "playerid",
            "$ref": "Player.Id", "required": true}], "returns": {"type": "string"}})",
        R"("Player.Walk": {"type": "method", "permission": "ReadData", "transport": "Response",
            "params": [{"name": "from", "$ref": "Node"}], "returns": {"type": "string"}})",
        R"("Player.Listen": {"type": "method", "permission": "ReadData", "transport":
            "Announcing", "params": [], "returns": {"type": "string"}})",
        R"("Files.Fetch": {"type": "method", "permission": "WriteFile", "transport": ["Response",
            "FileDownloadRedirect"], "params": [], "returns": {"type": "string"}})",
    };
    for (const char* text : methods)
      ASSERT_TRUE(m_registry.AddMethodDefinition(text, schema_test::Other)) << text;
    ASSERT_TRUE(m_registry.AddNotificationDefinition(
        R"("Player.OnStop": {"type": "notification", "params": [], "returns": null})"));
    m_registry.CompleteDefinitions();
  }

  // Wraps the two masks in a transport and a client that live only for this call. Leaving id and
  // type empty asks for the whole document.
  CallStatus Introspect(CVariant& result, int capabilities, int permissions,
                        const std::string& id = "", const std::string& type = "",
                        bool references = false, bool byTransport = true, bool metadata = false)
  {
    CTransport transport(capabilities);
    CClient client(permissions);
    return m_registry.BuildIntrospection(result, &transport, &client, true, metadata, byTransport,
                                         id, type, references);
  }

  // Returns the member names in iteration order, and none for a part the document leaves out, so
  // the tables can write {} for it.
  static std::vector<std::string> Keys(const CVariant& object)
  {
    std::vector<std::string> keys;
    for (auto it = object.memberBegin(); it != object.memberEnd(); ++it)
      keys.push_back(it->first);
    return keys;
  }

  CApiDescription m_registry;
};

using Names = std::vector<std::string>;

// A namespace matches without regard to case but only as a whole, so "play" is refused. "files"
// does name a namespace, but its one method needs a capability the transport lacks; with nothing
// left to show, the call is refused too. Method names also ignore case, while types and
// notifications must be spelled exactly: "player.id" finds nothing.
TEST_F(IntrospectionTest, WhatEachFilterSelects)
{
  const struct
  {
    const char* id;
    const char* type;
    // With false, Player.Stop comes alone; with true it brings Player.Id, which its parameter
    // refers to. References are followed further, so Player.Walk brings Node, then Link, then
    // Player.Id.
    bool references;
    int capabilities;
    // Permissions thin out the methods but not the types: with ReadData alone Player.Stop is gone,
    // yet all four types remain.
    int permissions;
    CallStatus status;
    // Written in the order Keys returns them, since whole vectors are compared. An empty list also
    // means that the member itself must be absent.
    Names methods;
    Names types;
  } cases[] = {
      // Everything the client may call; Announcing and the download need
      // what the transport lacks.
      {"",
       "",
       false,
       Response,
       OperationPermissionAll,
       Success,
       {"Player.Stop", "Player.Walk"},
       {"Link", "Node", "Player.Id", "Unused"}},
      {"",
       "",
       false,
       Response | Announcing | FileDownloadRedirect,
       OperationPermissionAll,
       Success,
       {"Files.Fetch", "Player.Listen", "Player.Stop", "Player.Walk"},
       {"Link", "Node", "Player.Id", "Unused"}},
      {"",
       "",
       false,
       Response,
       ReadData,
       Success,
       {"Player.Walk"},
       {"Link", "Node", "Player.Id", "Unused"}},
      {"player",
       "namespace",
       false,
       Response,
       OperationPermissionAll,
       Success,
       {"Player.Stop", "Player.Walk"},
       {}},
      {"PLAYER",
       "namespace",
       false,
       Response,
       OperationPermissionAll,
       Success,
       {"Player.Stop", "Player.Walk"},
       {}},
      {"play", "namespace", false, Response, OperationPermissionAll, InvalidParams, {}, {}},
      {"json", "namespace", false, Response, OperationPermissionAll, InvalidParams, {}, {}},
      {"files", "namespace", false, Response, OperationPermissionAll, InvalidParams, {}, {}},
      {"pLaYeR.sToP",
       "method",
       false,
       Response,
       OperationPermissionAll,
       Success,
       {"Player.Stop"},
       {}},
      {"Player.Stop", "method", false, Response, ReadData, InvalidParams, {}, {}},
      {"Player.Stop",
       "method",
       true,
       Response,
       OperationPermissionAll,
       Success,
       {"Player.Stop"},
       {"Player.Id"}},
      // Each type reached once, across the cycle.
      {"Player.Walk",
       "method",
       true,
       Response,
       OperationPermissionAll,
       Success,
       {"Player.Walk"},
       {"Link", "Node", "Player.Id"}},
      {"Player.Id", "type", false, Response, OperationPermissionAll, Success, {}, {"Player.Id"}},
      {"player.id", "type", false, Response, OperationPermissionAll, InvalidParams, {}, {}},
      {"Link",
       "type",
       true,
       Response,
       OperationPermissionAll,
       Success,
       {},
       {"Link", "Node", "Player.Id"}},
      {"Player.OnStop", "notification", false, Response, OperationPermissionAll, Success, {}, {}},
      {"player.onstop",
       "notification",
       false,
       Response,
       OperationPermissionAll,
       InvalidParams,
       {},
       {}},
      {"Player.Stop", "function", false, Response, OperationPermissionAll, InvalidParams, {}, {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.id) + " as " + c.type);
    CVariant result;
    ASSERT_EQ(Introspect(result, c.capabilities, c.permissions, c.id, c.type, c.references),
              c.status);
    if (c.status != Success)
      continue;
    // Presence is checked before the result is indexed below, so a member that indexing might
    // create can't be mistaken for one the document had.
    EXPECT_EQ(result.isMember("methods"), !c.methods.empty());
    EXPECT_EQ(result.isMember("types"), !c.types.empty());
    // Notifications appear in the unfiltered document or when one is asked for by name. A
    // namespace doesn't bring them: "player" yields methods only, although Player.OnStop shares
    // the prefix.
    EXPECT_EQ(result.isMember("notifications"),
              *c.id == '\0' || std::string(c.type) == "notification");
    EXPECT_EQ(result["description"].asString(), "JSON-RPC API of VRIN");
    EXPECT_EQ(result["version"].asString(), "6.32.5");
    EXPECT_FALSE(result["id"].asString().empty());
    EXPECT_EQ(Keys(result["methods"]), c.methods);
    EXPECT_EQ(Keys(result["types"]), c.types);
  }
}

// Compares the exact text, with members in alphabetical order. What a method lacks is left out,
// not written empty: Player.Walk has no description, and its optional parameter has no "required".
// The two Player.Stop rows show that metadata adds "permission" and nothing else.
TEST_F(IntrospectionTest, HowAMethodIsWritten)
{
  const struct
  {
    const char* method;
    bool metadata;
    const char* expected;
  } cases[] = {
      {"Player.Stop", false,
       R"({"description":"Stops","params":[{"$ref":"Player.Id","name":"playerid","required":true}],)"
       R"("returns":{"type":"string"},"type":"method"})"},
      {"Player.Stop", true,
       R"({"description":"Stops","params":[{"$ref":"Player.Id","name":"playerid","required":true}],)"
       R"("permission":"ControlPlayback","returns":{"type":"string"},"type":"method"})"},
      {"Player.Walk", true,
       R"({"params":[{"$ref":"Node","name":"from"}],"permission":"ReadData",)"
       R"("returns":{"type":"string"},"type":"method"})"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.method);
    CVariant result;
    ASSERT_EQ(Introspect(result, Response, OperationPermissionAll, c.method, "method", false, true,
                         c.metadata),
              Success);
    EXPECT_EQ(Text(result["methods"][c.method]), c.expected);
  }
}

// A method needing two permissions lists both, one needing none an empty
// list, one needing one its name alone.
TEST_F(IntrospectionTest, PermissionsAsTextOrList)
{
  // A registry of its own, holding neither types nor notifications, so the checks at the end can
  // expect both members to be absent.
  CApiDescription registry;
  const struct
  {
    const char* text;
    // The JSON text expected for the member. WriteSetting comes out as ReadData, which is what an
    // unknown permission name is read as.
    const char* permission;
  } cases[] = {
      {R"("A.Two": {"type": "method", "permission": ["ReadData", "ControlPlayback"], "params": []})",
       R"(["ReadData","ControlPlayback"])"},
      {R"("A.One": {"type": "method", "permission": "ControlPVR", "params": []})",
       R"("ControlPVR")"},
      {R"("A.Setting": {"type": "method", "permission": "WriteSetting", "params": []})",
       R"("ReadData")"},
  };
  for (const auto& c : cases)
    ASSERT_TRUE(registry.AddMethodDefinition(c.text, schema_test::Other)) << c.text;
  CTransport transport(Response);
  CClient client(OperationPermissionAll);
  CVariant result;
  // The fifth argument asks for metadata, without which no permission would be written.
  ASSERT_EQ(
      registry.BuildIntrospection(result, &transport, &client, false, true, true, "", "", false),
      Success);
  for (const auto& c : cases)
  {
    // Braces turn the row's text into an object, whose only key is the method name.
    const std::string name = Json(std::string("{") + c.text + "}").memberBegin()->first;
    EXPECT_EQ(Text(result["methods"][name]["permission"]), c.permission) << name;
  }
  EXPECT_FALSE(result.isMember("types"));
  EXPECT_FALSE(result.isMember("notifications"));
}

// A description text without a handler takes the one the method table binds.
TEST(MethodHandlerMapTest, TextsWithoutAHandlerTakeTheTablesRow)
{
  const std::vector<MethodHandlerEntry> rows = CMethodHandlerMap::Entries();
  ASSERT_EQ(rows.size(), CMethodHandlerMap::Size);
  std::vector<std::string> names;
  for (const MethodHandlerEntry& row : rows)
  {
    // Counted before the name is pushed, so a row is compared with earlier rows only and never
    // with itself.
    EXPECT_EQ(std::count(names.begin(), names.end(), row.name), 0) << row.name;
    names.push_back(row.name);
    // Searching back from position 0 makes rfind a prefix test. Rows under "JSONRPC." carry a
    // handler from the start; the others stay null until one is registered.
    EXPECT_EQ(row.method != nullptr, row.name.rfind("JSONRPC.", 0) == 0) << row.name;
  }
  // Registering fills an existing row and doesn't create one, so a name outside the table is
  // refused.
  EXPECT_FALSE(CMethodHandlerMap::Register("Player.Nothing", schema_test::Other));
  EXPECT_EQ(CMethodHandlerMap::Find("jsonrpc.ping"), nullptr);
  EXPECT_NE(CMethodHandlerMap::Find("JSONRPC.Ping"), nullptr);

  CApiDescription registry;
  schema_test::CDebugLog log;
  EXPECT_TRUE(registry.AddMethodDefinition(R"("JSONRPC.Ping": {"type": "method"})", nullptr));
  // Player.Zoom has a row but no handler yet, so its text is refused with one log line; the Ping
  // text before it logs nothing.
  EXPECT_FALSE(registry.AddMethodDefinition(R"("Player.Zoom": {"type": "method"})", nullptr));
  EXPECT_EQ(log.TakeLines(), "JSONRPC: Missing implementation for method \"Player.Zoom\"\n");

  // A library registers its handler at wiring time; the next text finds it.
  ASSERT_TRUE(CMethodHandlerMap::Register("Player.Zoom", schema_test::Other));
  EXPECT_TRUE(registry.AddMethodDefinition(R"("Player.Zoom": {"type": "method"})", nullptr));
  // The table outlives this test, so the row is set back to null for tests that run later in the
  // same program.
  ASSERT_TRUE(CMethodHandlerMap::Register("Player.Zoom", nullptr));
}

} // namespace
