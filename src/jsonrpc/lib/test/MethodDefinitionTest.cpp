/*
 * Checks how a method text becomes a definition and how a call is then judged against it. The
 * fixture registers a handful of methods, and its Check helper sends a call through
 * CheckMethodCall, which weighs transport, client and parameters and hands back a status, a
 * handler and either the completed parameters or error data. One test runs its calls twice, on a
 * copy and on parameters that may be consumed, and holds both paths to one result. The last test
 * makes no calls: it parses definitions directly, down to the log lines of refused ones.
 */
#include "CallCheckSupport.h"
#include "SchemaTestSupport.h"

#include <string>

#include <gtest/gtest.h>

using namespace JSONRPC;
using schema_test::CClient;
using schema_test::CTransport;
using schema_test::Json;
using schema_test::Same;
using schema_test::Text;

namespace
{

// The methods divide the concerns: defaults and positions, no parameters at all, lists, unions,
// transports and permissions. The definitions are completed at the end of SetUp, before a call is
// checked.
class MethodDefinitionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // States neither transport nor permission, so it needs Response and ReadData. It is the only
    // method bound to Stop, which lets a test tell that the right handler came back.
    ASSERT_TRUE(m_registry.AddMethodDefinition(
        R"("Player.Test": {"type": "method", "params": [
             {"name": "playerid", "type": "integer", "required": true},
             {"name": "to", "type": "integer", "default": 5}], "returns": "string"})",
        schema_test::Stop));
    ASSERT_TRUE(m_registry.AddMethodDefinition(
        R"("Player.Bare": {"type": "method", "permission": "ControlPlayback"})",
        schema_test::Other));
    // Each parameter has its own element rule: labels takes any strings, codes only those of two
    // characters or more, so "x" fails, mode only "a" or "b", and pairs only objects.
    ASSERT_TRUE(m_registry.AddMethodDefinition(
        R"("Player.Labels": {"type": "method", "params": [
             {"name": "labels", "type": "array", "items": {"type": "string"}, "required": true},
             {"name": "codes", "type": "array", "items": {"type": "string", "minLength": 2},
              "default": []},
             {"name": "mode", "type": "string", "enum": ["a", "b"], "default": "a"},
             {"name": "pairs", "type": "array", "items": {"type": "object"}}],
             "returns": "string"})",
        schema_test::Other));
    // Each parameter is a union that can take a list. item allows one object or a list of them,
    // with "files" as the default for media; pair puts minItems and uniqueItems on the union
    // itself; set has two competing list members; raw has a unique list without an element schema.
    ASSERT_TRUE(m_registry.AddMethodDefinition(
        R"("Player.Queue": {"type": "method", "params": [
             {"name": "item", "type": [
                {"type": "object", "properties": {"file": {"type": "string", "required": true},
                   "media": {"type": "string", "default": "files"}}, "additionalProperties": false},
                {"type": "array", "items": {"type": "object", "properties": {
                   "file": {"type": "string", "required": true},
                   "media": {"type": "string", "default": "files"}},
                   "additionalProperties": false}}], "required": true},
             {"name": "pair", "type": [{"type": "string"},
                {"type": "array", "items": {"type": "string"}}],
              "minItems": 2, "uniqueItems": true},
             {"name": "set", "type": [{"type": "string"},
                {"type": "array", "uniqueItems": true, "items": {"type": "object",
                   "properties": {"a": {"type": "integer", "default": 1}}}},
                {"type": "array", "items": [{"type": "string"}, {"type": "integer"}]}]},
             {"name": "raw", "type": [{"type": "string"},
                {"type": "array", "uniqueItems": true}]}],
             "returns": "string"})",
        schema_test::Other));
    ASSERT_TRUE(m_registry.AddMethodDefinition(
        R"("Player.Announce": {"type": "method", "transport": "Announcing",
             "permission": "ControlPlayback"})",
        schema_test::Other));
    ASSERT_TRUE(m_registry.AddMethodDefinition(
        R"("Files.Fetch": {"type": "method", "transport": ["Response", "FileDownloadRedirect"],
             "permission": ["ControlPlayback", "ReadData"]})",
        schema_test::Other));
    m_registry.CompleteDefinitions();
  }

  // Runs one call with a transport and a client made from the masks. The method name must be in
  // lower case to be found. Afterwards output holds the completed parameters, or the error data if
  // they were refused.
  CallStatus Check(const std::string& method, const CVariant& params, CVariant& output,
                   int capabilities = Response, int permissions = OperationPermissionAll,
                   bool isNotification = false)
  {
    CTransport transport(capabilities);
    CClient client(permissions);
    MethodHandler handler = nullptr;
    const CallStatus status = m_registry.CheckMethodCall(method, params, &transport, &client,
                                                         isNotification, handler, output);
    if (status == Success)
    {
      EXPECT_NE(handler, nullptr);
    }
    return status;
  }

  CApiDescription m_registry;
};

// A call whose parameters are given up is checked as their copy would be:
// the same verdict and the same output or error data.
TEST_F(MethodDefinitionTest, GivenUpParametersCheckAsTheirCopies)
{
  // No expected values are listed: a row runs both ways and only the agreement counts, so valid
  // and failing calls can be mixed. In the "set" rows {} becomes {"a": 1} once its default is
  // filled in, so [{"a": 1}, {}] holds a duplicate that only the completed list shows.
  const char* const rows[][2] = {
      {"player.labels", R"({"labels": ["System.Time", "Player.Title", "System.Time"]})"},
      {"player.labels", R"([["a", "b"], ["cd"], "b", [{"x": 1}]])"},
      {"player.labels", R"({"labels": ["a", 3, "c"]})"},
      {"player.labels", R"({"labels": ["a", null]})"},
      {"player.labels", R"({"labels": "a"})"},
      {"player.labels", R"({"labels": [], "codes": ["ok", "x"]})"},
      {"player.labels", R"({"labels": [], "mode": "c"})"},
      {"player.labels", R"({"labels": [], "pairs": [{"x": [1, 2]}, 3]})"},
      {"player.labels", R"({"labels": [], "extra": 1})"},
      // A union taking a list as it came, and its own list bounds.
      {"player.queue", R"({"item": [{"file": "a"}, {"file": "b", "media": "video"}]})"},
      {"player.queue", R"({"item": {"file": "a"}})"},
      {"player.queue", R"({"item": [{"file": "a"}, {"bogus": 1}]})"},
      {"player.queue", R"({"item": [{"file": 3}]})"},
      {"player.queue", R"({"item": 5})"},
      {"player.queue", R"({"item": [], "pair": ["x", "y"]})"},
      {"player.queue", R"({"item": [], "pair": ["x", "x"]})"},
      {"player.queue", R"({"item": [], "pair": ["x"]})"},
      {"player.queue", R"({"item": [], "pair": ["x", 3]})"},
      // The members decide on the list as their checks would build it.
      {"player.queue", R"({"item": [], "set": [{"a": 1}, {}]})"},
      {"player.queue", R"({"item": [], "set": [{"a": 1}, {"a": 2}]})"},
      {"player.queue", R"({"item": [], "set": ["x", 2]})"},
      {"player.queue", R"({"item": [], "set": ["x", "y"]})"},
      {"player.queue", R"({"item": [], "raw": [1, 1]})"},
      {"player.queue", R"({"item": [], "raw": [1, 2]})"},
      {"player.test", R"([1, "a"])"},
      {"player.test", R"({"playerid": 1})"},
  };
  for (const auto& [method, params] : rows)
  {
    SCOPED_TRACE(std::string(method) + " " + params);
    CTransport transport(Response);
    CClient client(OperationPermissionAll);
    MethodHandler handler = nullptr;
    CVariant copied;
    // The reference run: no pointer is passed at the end, so the parameters aren't given up.
    const CallStatus status = m_registry.CheckMethodCall(method, Json(params), &transport, &client,
                                                         false, handler, copied);
    CVariant given = Json(params);
    CVariant moved;
    // given is passed twice, as the parameters to read and as the object whose contents may be
    // taken. It isn't read again afterwards; only moved is compared.
    EXPECT_EQ(status, m_registry.CheckMethodCall(method, given, &transport, &client, false, handler,
                                                 moved, &given));
    EXPECT_TRUE(Same(moved, copied)) << Text(moved) << " against " << Text(copied);
  }
}

} // namespace

// An object is matched by name, an array by position, and a gap is filled from the default: [1]
// gives playerid 1 and to 5. Surplus is reported with the last parameter the call did supply, so
// [1, 2, 3] names "to", while {"playerid": 1, "extra": 2} names "playerid". Null and a plain
// string supply nothing, so player.test reports playerid as missing; player.bare accepts null but
// counts the string as surplus.
TEST_F(MethodDefinitionTest, ParametersByNameOrPosition)
{
  const struct
  {
    const char* method;
    const char* params;
    CallStatus status;
    // The output parameters, or the error data.
    const char* result;
  } rows[] = {
      {"player.test", R"({"playerid": 1})", Success, R"({"playerid": 1, "to": 5})"},
      {"player.test", "[1]", Success, R"({"playerid": 1, "to": 5})"},
      {"player.test", "[1, 6]", Success, R"({"playerid": 1, "to": 6})"},
      {"player.test", R"({"playerid": 1, "extra": 2})", InvalidParams,
       R"({"method": "Player.Test", "message": "Too many parameters",
           "stack": {"name": "playerid", "type": "integer"}})"},
      {"player.test", "[1, 2, 3]", InvalidParams,
       R"({"method": "Player.Test", "message": "Too many parameters",
           "stack": {"name": "to", "type": "integer"}})"},
      {"player.test", "{}", InvalidParams,
       R"({"method": "Player.Test",
           "stack": {"name": "playerid", "type": "integer", "message": "Missing parameter"}})"},
      {"player.test", "null", InvalidParams,
       R"({"method": "Player.Test",
           "stack": {"name": "playerid", "type": "integer", "message": "Missing parameter"}})"},
      {"player.test", R"("x")", InvalidParams,
       R"({"method": "Player.Test",
           "stack": {"name": "playerid", "type": "integer", "message": "Missing parameter"}})"},
      // Parameter names match exactly.
      {"player.test", R"({"PlayerId": 1})", InvalidParams,
       R"({"method": "Player.Test",
           "stack": {"name": "playerid", "type": "integer", "message": "Missing parameter"}})"},
      {"player.test", R"([1, "a"])", InvalidParams,
       R"({"method": "Player.Test",
           "stack": {"name": "to", "type": "integer", "message": "Invalid type string received"}})"},
      {"player.bare", "[]", Success, "{}"},
      {"player.bare", "{}", Success, "{}"},
      {"player.bare", "null", Success, "{}"},
      {"player.bare", "[0]", InvalidParams,
       R"({"method": "Player.Bare", "message": "Too many parameters"})"},
      {"player.bare", R"("x")", InvalidParams,
       R"({"method": "Player.Bare", "message": "Too many parameters"})"},
      // Callers lower-case the name.
      {"Player.Test", R"({"playerid": 1})", MethodNotFound, "null"},
      {"player.gone", "[]", MethodNotFound, "null"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(std::string(row.method) + " " + row.params);
    CVariant output;
    EXPECT_EQ(Check(row.method, Json(row.params), output), row.status);
    // For MethodNotFound the expected "null" means that the output was left unset, with no error
    // data.
    EXPECT_TRUE(Same(output, Json(row.result))) << Text(output);
  }
}

TEST_F(MethodDefinitionTest, TransportClientAndNotification)
{
  const int all = OperationPermissionAll;
  const struct
  {
    const char* method;
    // Bit masks: 1 is Response, 3 adds Announcing and 5 adds FileDownloadRedirect. Spare
    // capabilities do no harm, so player.test passes with all three.
    int capabilities;
    // 0x0001 is ReadData, 0x0002 is ControlPlayback and 0x0003 is both. A method needs all its
    // permissions, so files.fetch is refused with 0x0002.
    int permissions;
    // A JSON-RPC request without an "id" gets no reply, and methods that need ReadData are refused
    // for it, even files.fetch with both its permissions. player.announce needs only
    // ControlPlayback and goes through.
    bool isNotification;
    CallStatus status;
  } rows[] = {
      // Response and ReadData.
      {"player.test", 1, all, false, Success},
      {"player.test", 3, all, false, Success},
      {"player.test", 5, all, false, Success},
      {"player.test", 1, 0x0001, false, Success},
      {"player.test", 1, 0x0002, false, BadClientPermission},
      // Reading data needs an "id", whatever the client holds.
      {"player.test", 1, all, true, BadClientPermission},
      {"player.test", 1, 0x0001, true, BadClientPermission},
      // Announcing and ControlPlayback.
      {"player.announce", 1, all, false, MethodNotFound},
      {"player.announce", 3, all, false, Success},
      {"player.announce", 5, all, false, MethodNotFound},
      {"player.announce", 3, 0x0001, false, BadClientPermission},
      {"player.announce", 3, 0x0002, false, Success},
      {"player.announce", 3, 0x0002, true, Success},
      // Response with FileDownloadRedirect, and two permissions.
      {"files.fetch", 1, all, false, MethodNotFound},
      {"files.fetch", 3, all, false, MethodNotFound},
      {"files.fetch", 5, all, false, Success},
      {"files.fetch", 5, 0x0002, false, BadClientPermission},
      {"files.fetch", 5, 0x0003, true, BadClientPermission},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(std::string(row.method) + " over " + std::to_string(row.capabilities) + " for " +
                 std::to_string(row.permissions) + (row.isNotification ? " without id" : ""));
    CVariant output;
    // player.test gets its required parameter and the others take none, so the parameters pass and
    // the status comes from the transport, client or notification check alone.
    const CVariant params = Json(std::string(row.method) == "player.test" ? R"({"playerid": 1})"
                                                                          : "{}");
    EXPECT_EQ(
        Check(row.method, params, output, row.capabilities, row.permissions, row.isNotification),
        row.status);
  }

  MethodHandler handler = nullptr;
  CVariant output;
  CClient client(OperationPermissionAll);
  CTransport transport(Response);
  // A null transport is answered like one that lacks the capability, and a null client, in the
  // next call, like one that lacks the permission.
  EXPECT_EQ(m_registry.CheckMethodCall("player.bare", CVariant(), nullptr, &client, false, handler,
                                       output),
            MethodNotFound);
  EXPECT_EQ(m_registry.CheckMethodCall("player.bare", CVariant(), &transport, nullptr, false,
                                       handler, output),
            BadClientPermission);
  EXPECT_EQ(m_registry.CheckMethodCall("player.test", Json("[1]"), &transport, &client, false,
                                       handler, output),
            Success);
  EXPECT_EQ(handler, &schema_test::Stop);
}

TEST(MethodParseTest, ParametersAndResult)
{
  CApiDescription registry;
  ASSERT_TRUE(registry.AddTypeDefinition(R"("Id": {"type": "integer", "minimum": 1})"));
  // ParseFrom asks this callback for the types a text refers to. A name that FindType doesn't know
  // makes the parse fail and ends up in waitingFor.
  const auto parse = [&registry](const char* text, MethodDefinition& method) {
    return method.ParseFrom(
        Json(text), [&registry](const std::string& name) { return registry.FindType(name); });
  };

  MethodDefinition plain;
  ASSERT_TRUE(parse(R"({"type": "method"})", plain));
  // What a text without "transport", "permission" or "returns" gets: Response, ReadData and a null
  // result.
  EXPECT_EQ(plain.transports, Response);
  EXPECT_EQ(plain.permissions, ReadData);
  EXPECT_EQ(plain.returns->type, Null);
  CVariant written(CVariant::VariantTypeObject);
  plain.returns->WriteDescription(false, false, false, false, written);
  EXPECT_EQ(Text(written), R"({"type":"null"})");

  MethodDefinition full;
  ASSERT_TRUE(parse(R"({"type": "method", "transport": [], "permission": "WriteSetting",
                        "description": "d", "params": [{"name": "id", "$ref": "Id"},
                        {"name": "mode", "type": ["string", "boolean"]}],
                        "returns": {"type": ["string", "null"]}})",
                    full));
  // An empty list is taken literally and needs no capability, unlike a missing "transport", which
  // gives Response.
  EXPECT_EQ(full.transports, 0);
  EXPECT_EQ(full.permissions, ReadData);
  EXPECT_EQ(full.description, "d");
  ASSERT_EQ(full.parameters.size(), 2u);
  EXPECT_EQ(full.parameters[0]->name, "id");
  // The id keeps the name of the type referred to, apart from the parameter's own name.
  EXPECT_EQ(full.parameters[0]->id, "Id");
  // A list of types becomes a union: the mask joins the bits of both types, and each is also kept
  // as a member.
  EXPECT_EQ(full.returns->type, String | Null);
  EXPECT_EQ(full.returns->unionMembers.size(), 2u);

  MethodDefinition object;
  ASSERT_TRUE(parse(R"({"type": "method", "returns": {"type": "object",
                        "properties": {"x": {"$ref": "Id"}}}})",
                    object));
  EXPECT_EQ(object.returns->properties.size(), 1u);

  schema_test::CDebugLog log;
  const struct
  {
    const char* text;
    // The type whose arrival could complete the text, such as "Gone" or "Later". It stays empty
    // when the text itself is malformed, which no later type can mend.
    const char* waitingFor;
    // The whole log expected. A result has no name, so the message for "Later" shows two spaces
    // where the name would stand; the last two rows are refused without a log line.
    const char* log;
  } refused[] = {
      {R"({"type": "method", "params": [{"name": "x"}]})", "",
       "JSONRPC: Method M has a badly defined parameter\n"},
      {R"({"type": "method", "params": [5]})", "",
       "JSONRPC: Method M has a badly defined parameter\n"},
      {R"({"type": "method", "params": [{"name": 3, "type": "string"}]})", "",
       "JSONRPC: Method M has a badly defined parameter\n"},
      {R"({"type": "method", "params": [{"name": "x", "type": 3}]})", "",
       "JSONRPC: Method M has a badly defined parameter\n"},
      {R"({"type": "method", "params": [{"name": "x", "$ref": 3}]})", "",
       "JSONRPC: Method M has a badly defined parameter\n"},
      {R"({"type": "method", "params": [{"name": "x", "extends": {}}]})", "",
       "JSONRPC: Method M has a badly defined parameter\n"},
      {R"({"type": "method", "params": [{"name": "x", "$ref": "Gone"}]})", "Gone",
       "JSONRPC: JSON schema type x references an unknown type Gone\n"},
      {R"({"type": "method", "returns": {"$ref": "Later"}})", "Later",
       "JSONRPC: JSON schema type  references an unknown type Later\n"},
      {R"({"type": "method", "returns": 5})", "", ""},
      // Only a single type name is read as a type; a list is read as a schema.
      {R"({"type": "method", "returns": ["string", "null"]})", "", ""},
  };
  for (const auto& row : refused)
  {
    SCOPED_TRACE(row.text);
    // Empties the log, so lines from an earlier row can't be counted for this one.
    log.TakeLines();
    MethodDefinition method;
    // Set by hand because the parsed text holds only the body, while the log lines quote the name.
    method.name = "M";
    EXPECT_FALSE(parse(row.text, method));
    EXPECT_EQ(method.waitingFor, row.waitingFor);
    EXPECT_EQ(log.TakeLines(), row.log);
  }
}
