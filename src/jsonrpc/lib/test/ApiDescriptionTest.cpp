/*
 * Checks how CApiDescription takes in type, method, notification and enum definitions, and what
 * its method check then answers. Each test fills a registry of its own, so no state passes between
 * tests. Refusals are judged by return value and, in most cases, by the exact log lines, which
 * CDebugLog collects and TakeLines hands over and empties. Accepted methods are then looked up
 * through the Call helper, which shows the handler chosen and the parameters as checked.
 */
#include "CallCheckSupport.h"
#include "SchemaTestSupport.h"

#include <string>

#include <gtest/gtest.h>

using namespace JSONRPC;
using schema_test::CClient;
using schema_test::CTransport;
using schema_test::Json;
using schema_test::Text;

namespace
{

// Runs one check with a client holding every permission and a transport that can respond, so that
// a refusal comes from the method's name or its parameters. `params` is JSON text: an array gives
// parameters by position, an object by name.
CallStatus Call(const CApiDescription& registry, const std::string& method, const char* params,
                MethodHandler& handler, CVariant& output)
{
  CTransport transport(Response);
  CClient client(OperationPermissionAll);
  return registry.CheckMethodCall(method, Json(params), &transport, &client, false, handler,
                                  output);
}

} // namespace

TEST(ApiDescriptionTest, DefinitionTexts)
{
  CApiDescription registry;
  schema_test::CDebugLog log;

  // The text is a bare `"name": {...}` member without outer braces; the braced form further down
  // is taken as well.
  ASSERT_TRUE(registry.AddTypeDefinition(R"("Foo": {"type": "string"})"));
  ASSERT_NE(registry.FindType("Foo"), nullptr);
  EXPECT_EQ(registry.FindType("Foo")->id, "Foo");
  EXPECT_EQ(registry.FindType("Foo")->name, "Foo");

  // Only the member whose key sorts first.
  ASSERT_TRUE(
      registry.AddTypeDefinition(R"({"Zed": {"type": "string"}, "Bar": {"type": "integer"}})"));
  // "Bar" sorts before "Zed" and is added although it stands second in the text. "Zed" is dropped
  // while the call still returns true.
  EXPECT_NE(registry.FindType("Bar"), nullptr);
  EXPECT_EQ(registry.FindType("Zed"), nullptr);
  // Empties the log, so that the first row below is compared with its own lines alone.
  log.TakeLines();

  // The quoted name shows how far reading got: it is empty when the text is missing or does not
  // parse, and "NoType" once the key could be read. The "Foo" row needs the type added above.
  const struct
  {
    const char* text;
    const char* log;
  } refused[] = {
      {"", "JSONRPC: Missing JSON Schema definition for \"\"\n"
           "JSONRPC: Invalid JSON Schema definition for type \"\"\n"},
      {R"("Broken": {"type": )", "JSONRPC: Unable to parse JSON Schema definition for \"\"\n"
                                 "JSONRPC: Invalid JSON Schema definition for type \"\"\n"},
      {R"("NoType": {"description": "x"})",
       "JSONRPC: Invalid JSON Schema definition for \"NoType\"\n"
       "JSONRPC: Invalid JSON Schema definition for type \"NoType\"\n"},
      {R"("Foo": {"type": "integer"})", "JSONRPC: There already is a type with the name \"Foo\"\n"},
      {R"("Bad": {"type": "array", "additionalItems": 3})",
       "JSONRPC: Invalid \"additionalItems\" definition for type Bad\n"
       "JSONRPC: Could not parse type \"Bad\"\n"},
  };
  for (const auto& row : refused)
  {
    SCOPED_TRACE(row.text);
    EXPECT_FALSE(registry.AddTypeDefinition(row.text));
    EXPECT_EQ(log.TakeLines(), row.log);
  }
  EXPECT_EQ(registry.FindType("Bad"), nullptr) << "a failed type leaves the table";
  // The refused row offered "Foo" as an integer; the first definition stays in force.
  EXPECT_EQ(registry.FindType("Foo")->type, String);

  EXPECT_TRUE(registry.AddNotificationDefinition(
      R"("Player.OnPlay": {"type": "notification", "params": []})"));
  EXPECT_FALSE(registry.AddNotificationDefinition(R"("Player.OnPlay": {"type": "notification"})"));
  // The name is new here, so it is the "method" type alone that gets this one refused.
  EXPECT_FALSE(registry.AddNotificationDefinition(R"("Player.OnStop": {"type": "method"})"));
  EXPECT_EQ(log.TakeLines(),
            "JSONRPC: There already is a notification with the name \"Player.OnPlay\"\n"
            "JSONRPC: Invalid JSON type for notification \"Player.OnStop\"\n");
}

// A refused method must leave the table as it was: neither a half-read entry nor a changed handler
// for a name already there.
TEST(ApiDescriptionTest, MethodRefusals)
{
  CApiDescription registry;
  schema_test::CDebugLog log;
  ASSERT_TRUE(
      registry.AddMethodDefinition(R"("Player.Stop": {"type": "method"})", schema_test::Stop));
  log.TakeLines();

  // "player.STOP" collides with "Player.Stop" because names are compared without regard to case,
  // while the log keeps the spelling given. "Player.Text" has a "$ref" but no "type", so it is
  // refused outright and does not wait for "Foo".
  const struct
  {
    const char* text;
    MethodHandler handler;
    const char* log;
  } refused[] = {
      {R"("Player.Stop": {"type": "method"})", schema_test::Stop,
       "JSONRPC: There already is a method with the name \"Player.Stop\"\n"},
      {R"("player.STOP": {"type": "method"})", schema_test::Other,
       "JSONRPC: There already is a method with the name \"player.STOP\"\n"},
      {R"("Player.Notify": {"type": "notification"})", schema_test::Other,
       "JSONRPC: Invalid JSON type for method \"Player.Notify\"\n"},
      {R"("Player.Nothing": {"type": "method"})", nullptr,
       "JSONRPC: Missing implementation for method \"Player.Nothing\"\n"},
      {R"("Player.Odd": {"type": "method", "params": [{"name": "x"}]})", schema_test::Other,
       "JSONRPC: Method Player.Odd has a badly defined parameter\n"
       "JSONRPC: Could not parse method \"Player.Odd\"\n"},
      {R"("Player.Text": {"$ref": "Foo"})", schema_test::Other,
       "JSONRPC: Invalid JSON type for method \"Player.Text\"\n"},
  };
  for (const auto& row : refused)
  {
    SCOPED_TRACE(row.text);
    EXPECT_FALSE(registry.AddMethodDefinition(row.text, row.handler));
    EXPECT_EQ(log.TakeLines(), row.log);
  }

  MethodHandler handler = nullptr;
  CVariant output;
  EXPECT_EQ(Call(registry, "player.stop", "[]", handler, output), Success);
  // Still the first handler: the "player.STOP" row came with Other and must not have replaced it.
  EXPECT_EQ(handler, &schema_test::Stop);
  // The lookup itself does not fold case. Methods are found under their lower-case name, so a
  // caller has to lower the name before the check.
  EXPECT_EQ(Call(registry, "Player.Stop", "[]", handler, output), MethodNotFound);
  EXPECT_EQ(Call(registry, "player.odd", "[]", handler, output), MethodNotFound);
}

// Definitions naming a type that is not there yet wait for it and are added
// when it arrives; a method keeps its handler meanwhile.
TEST(ApiDescriptionTest, ParkedUntilTheTypeArrives)
{
  CApiDescription registry;
  schema_test::CDebugLog log;

  // B waits for C, and A for B.
  EXPECT_FALSE(registry.AddTypeDefinition(R"("B": {"extends": "C"})"));
  log.TakeLines();
  // False also covers a parked definition: it means "not added now", and only the log tells
  // waiting from refusal.
  EXPECT_FALSE(registry.AddTypeDefinition(R"("A": {"$ref": "B"})"));
  EXPECT_EQ(log.TakeLines(),
            "JSONRPC: JSON schema type A references an unknown type B\n"
            "JSONRPC: Could not parse type \"A\"\n"
            "JSONRPC: Adding type \"A\" to list of incomplete definitions (waiting for \"B\")\n");
  EXPECT_EQ(registry.FindType("A"), nullptr);

  EXPECT_FALSE(registry.AddMethodDefinition(
      R"("Player.Go": {"type": "method", "params": [{"name": "to", "$ref": "C",
          "required": true}]})",
      schema_test::Other));
  EXPECT_EQ(log.TakeLines(),
            "JSONRPC: JSON schema type to references an unknown type C\n"
            "JSONRPC: Could not parse method \"Player.Go\"\n"
            "JSONRPC: Adding method \"Player.Go\" to list of incomplete definitions (waiting for "
            "\"C\")\n");

  MethodHandler handler = nullptr;
  CVariant output;
  EXPECT_EQ(Call(registry, "player.go", R"({"to": 3})", handler, output), MethodNotFound);

  // One arrival sets off a chain: C lets B and Player.Go in, and B in turn lets A in. Nothing
  // waits for A, hence two log lines and not three.
  ASSERT_TRUE(registry.AddEnumType("C", {CVariant("x"), CVariant("y")}));
  EXPECT_EQ(log.TakeLines(), "JSONRPC: Resolving incomplete types/methods referencing C\n"
                             "JSONRPC: Resolving incomplete types/methods referencing B\n");
  ASSERT_NE(registry.FindType("B"), nullptr);
  ASSERT_NE(registry.FindType("A"), nullptr);
  registry.CompleteDefinitions();

  EXPECT_EQ(Call(registry, "player.go", R"({"to": "y"})", handler, output), Success);
  EXPECT_EQ(handler, &schema_test::Other);
  EXPECT_EQ(Text(output), R"({"to":"y"})");
  // "z" is not among the values of C, so the parameter really is bound to the type that came after
  // the method's text was first read.
  EXPECT_EQ(Call(registry, "player.go", R"({"to": "z"})", handler, output), InvalidParams);
  EXPECT_EQ(output["stack"]["message"].asString(),
            "Received value does not match any of the defined enum values");

  // The lists are emptied: adding a type of the awaited names again resolves
  // nothing.
  registry.ClearAll();
  log.TakeLines();
  ASSERT_TRUE(registry.AddTypeDefinition(R"("C": {"type": "string"})"));
  ASSERT_TRUE(registry.AddTypeDefinition(R"("B": {"type": "string"})"));
  EXPECT_EQ(log.TakeLines(), "");
  EXPECT_EQ(registry.FindType("A"), nullptr);
}

TEST(ApiDescriptionTest, EnumTypes)
{
  CApiDescription registry;
  EXPECT_FALSE(registry.AddEnumType("E", {}));
  EXPECT_FALSE(registry.AddEnumType("", {CVariant("a")}));
  EXPECT_FALSE(registry.AddEnumType("E", {CVariant("a"), CVariant(2)}));
  // None of the three refusals may take the name, or the next call would fail as a duplicate.
  EXPECT_EQ(registry.FindType("E"), nullptr);
  // The order b, a, b is chosen to tell results apart: sorting would make "a" the default, and
  // dropping duplicates would leave two values.
  ASSERT_TRUE(registry.AddEnumType("E", {CVariant("b"), CVariant("a"), CVariant("b")}));
  EXPECT_FALSE(registry.AddEnumType("E", {CVariant("c")}));

  const JSONSchemaTypeDefinitionPtr type = registry.FindType("E");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->id, "E");
  // Unlike a type read from JSON text, which gets its name as both id and name, an enum type has
  // only the id.
  EXPECT_EQ(type->name, "");
  EXPECT_EQ(type->type, String);
  EXPECT_EQ(type->enumValues.size(), 3u) << "duplicates kept";
  EXPECT_EQ(type->DefaultValue().asString(), "b");
}

// The second round adds the same three names to the same registry. It passes only if ClearAll has
// removed the type, the method and the notification, since a name still present is refused.
TEST(ApiDescriptionTest, EmptiedAndFilledAgain)
{
  CApiDescription registry;
  for (int round = 0; round < 2; ++round)
  {
    // A recursive type: its definitions hold each other.
    ASSERT_TRUE(registry.AddTypeDefinition(
        R"("Tree": {"type": "object", "properties": {"kids": {"type": "array",
            "items": {"$ref": "Tree"}}}})"));
    ASSERT_TRUE(registry.AddMethodDefinition(
        R"("Tree.Walk": {"type": "method", "params": [{"name": "tree", "$ref": "Tree"}]})",
        schema_test::Other));
    ASSERT_TRUE(registry.AddNotificationDefinition(R"("Tree.OnWalk": {"type": "notification"})"));
    registry.CompleteDefinitions();
    MethodHandler handler = nullptr;
    CVariant output;
    EXPECT_EQ(Call(registry, "tree.walk", R"([{"kids": [{"kids": []}]}])", handler, output),
              Success);
    // The outer array is the parameter list, its first element the tree. The fault, a number where
    // "kids" must be an array, lies one level down, so the check has to follow the type's
    // reference to itself.
    EXPECT_EQ(Call(registry, "tree.walk", R"([{"kids": [{"kids": 1}]}])", handler, output),
              InvalidParams);
    registry.ClearAll();
    EXPECT_EQ(registry.FindType("Tree"), nullptr);
    EXPECT_EQ(Call(registry, "tree.walk", "[{}]", handler, output), MethodNotFound);
  }
}
