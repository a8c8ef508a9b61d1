// The whole service description, built by the start-up with a stand-in
// handler on every row of the method table still without one: what it
// holds, what its checks let through to the handlers and what they refuse.

#include "jsonrpc/ServiceDescription.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/ApiDescription.h"
#include "jsonrpc/lib/MethodHandlerMap.h"
#include "jsonrpc/lib/RpcCore.h"
#include "jsonrpc/test/QuotedTexts.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace JSONRPC;

namespace
{

CVariant Json(const std::string& text)
{
  return CJsonParser::Parse(text.data(), text.size());
}

// The expected parameter texts further down are written without spaces and searched for in this
// output, so the spacing it leaves out matters to them.
std::string Compact(const CVariant& value)
{
  return CJsonWriter::Write(value, true);
}

// What the stand-in handlers saw, last call only.
struct Seen
{
  // Arrives in lower case, whatever the case of the request: OneHandlerServesTheFourRemovals
  // compares it with the lowered name.
  std::string method;
  std::string params;
  // Adds up until seen is reset, unlike the two texts, which each call overwrites. A test can so
  // tell no call from one or two.
  int calls = 0;
};
Seen seen;

// Has the signature the method table stores. The answer "OK" is what the tests look for as the
// result of a call that was handed on; the parameters are kept as text, so they can still be
// examined after the call has returned.
CallStatus StandIn(const std::string& method, ITransportLayer*, IClient*, const CVariant& params,
                   CVariant& result)
{
  seen.method = method;
  seen.params = Compact(params);
  ++seen.calls;
  result = "OK";
  return Success;
}

// A description text is a single member without its outer braces, such as "Test.Quoted": {...}.
// Put in braces it reads as an object, and the key of its first member is the name. The text must
// hold a member, as the iterator is used directly.
std::string NameOf(const char* text)
{
  const std::string braced = std::string("{") + text + "}";
  const CVariant parsed = Json(braced);
  return parsed.memberBegin()->first;
}

// The parameters go in as raw JSON, so the caller chooses between an object for named and an array
// for positional ones; with none given the member is left out altogether. Without an id the text
// is a notification in JSON-RPC 2.0, which WriteSettingMethodsAreNoNotifications relies on.
std::string Request(const std::string& method, const std::string& params, bool withId = true)
{
  std::string text = R"({"jsonrpc":"2.0","method":")" + method + "\"";
  if (!params.empty())
    text += ",\"params\":" + params;
  if (withId)
    text += ",\"id\":1";
  return text + "}";
}

constexpr int Tcp = Response | Announcing;
// The second bit is what opens Files.PrepareDownload: with Response alone the same call ends in
// MethodNotFound.
constexpr int Web = Response | FileDownloadRedirect;

class ServiceDescriptionTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    CAdvancedSettings::GetInstance().Initialize();
    for (const MethodHandlerEntry& row : CMethodHandlerMap::Entries())
    {
      // Rows that already have a handler keep it, which is why the introspection tests get real
      // answers. A name is noted only if the registration succeeded, so the tear-down empties just
      // the rows filled here.
      if (row.method == nullptr && CMethodHandlerMap::Register(row.name, &StandIn))
        StoodIn().push_back(row.name);
    }
    CRpcCore::Clear();
    CRpcCore::Initialize();
  }

  static void TearDownTestSuite()
  {
    // The other suites meet the table and the description the start-up has.
    for (const std::string& name : StoodIn())
      CMethodHandlerMap::Register(name, nullptr);
    // A repeated run in the same process passes through the set-up again and would otherwise list
    // each name twice.
    StoodIn().clear();
    CRpcCore::Clear();
    CRpcCore::Initialize();
  }

  // Set-up and tear-down of the suite are static and have no fixture object, so the list they
  // share lives in this function.
  static std::vector<std::string>& StoodIn()
  {
    static std::vector<std::string> names;
    return names;
  }

  // Keeps counts from one test out of the next. The tests that check the count case by case reset
  // it again inside their loops.
  void SetUp() override { seen = Seen(); }

  // Asks over a transport, as a client would. With the filter off, the answer also lists methods
  // this transport cannot call, such as Files.Download; the lookup of each table row in the first
  // test needs them.
  static CVariant Introspection()
  {
    CLocalTransport transport(Tcp);
    return Json(transport.Handle(
        Request("JSONRPC.Introspect", R"({"filterbytransport":false})")))["result"];
  }
};

TEST_F(ServiceDescriptionTest, EveryTextIsBuiltAndEveryRowHasAText)
{
  testsupport::CLogCapture log;
  // The suite's set-up built the description before this capture existed, so it is built once more
  // to get its log lines.
  CRpcCore::Clear();
  CRpcCore::Initialize();
  EXPECT_EQ(log.Count("ERROR"), 0u) << log.Text();
  EXPECT_EQ(log.Count("Missing implementation"), 0u) << log.Text();
  EXPECT_EQ(log.Count("JSONRPC: Built the service description in "), 1u) << log.Text();

  const CVariant description = Introspection();
  // Exact counts: adding or removing a type, method or notification means changing the number
  // here, and for methods also the 149 passed to the check script in the next test.
  EXPECT_EQ(description["types"].size(), 174u);
  EXPECT_EQ(description["methods"].size(), 149u);
  EXPECT_EQ(description["notifications"].size(), 35u);
  EXPECT_EQ(description["id"].asString(), "http://pemtar.invalid/jsonrpc");

  // Each fixed type is registered: none waits for a type still missing.
  for (const char* text : CServiceDescription::TypeTexts())
    EXPECT_NE(CRpcCore::Description().FindType(NameOf(text)), nullptr) << NameOf(text);

  // The table and the texts are compared both ways. Each row must be in the built description,
  // each text must name a row, and the equal sizes at the end rule out a surplus on one side.
  std::set<std::string> rows;
  for (const MethodHandlerEntry& row : CMethodHandlerMap::Entries())
  {
    rows.insert(row.name);
    EXPECT_TRUE(description["methods"].isMember(row.name)) << row.name;
  }
  for (const char* text : CServiceDescription::MethodTexts())
    EXPECT_EQ(rows.count(NameOf(text)), 1u) << NameOf(text);
  EXPECT_EQ(rows.size(), CServiceDescription::MethodTexts().size());
}

// The document a client reads holds to the JSON Schema draft its keywords
// come from, with every name it uses defined.
TEST_F(ServiceDescriptionTest, TheDocumentPassesTheSchemaCheck)
{
  testsupport::CTempFolder folder("jsonrpc-description");
  const std::string path = folder.Write("introspect.json", Compact(Introspection()));
  // The script and the three lists are read from the source tree whose path is compiled in, so the
  // test needs that tree and a Python interpreter at run time.
  const std::string source = PEMTAR_SOURCE_DIR;
  std::string report;
  // The script gets the document as a client would read it, the number of methods to expect and
  // the lists it was made from. What it prints is shown only if the exit code is not 0.
  const int code = testsupport::RunToolForOutput(
      {"/usr/bin/python3", source + "/src/jsonrpc/test/DescriptionCheck.py", path, "149",
       source + "/src/jsonrpc/description/Types.json",
       source + "/src/jsonrpc/description/Methods.json",
       source + "/src/jsonrpc/description/Notifications.json"},
      report);
  EXPECT_EQ(code, 0) << report;
}

TEST_F(ServiceDescriptionTest, ExtendedTypesResolveThroughTheirChain)
{
  // Follows the first parent at each step until a type has none, so the names run from the nearest
  // parent to the root and Video.Details.Movie itself is not among them. If that type were not
  // found, the list would stay empty and the comparison would fail.
  std::vector<std::string> chain;
  for (JSONSchemaTypeDefinitionPtr type = CRpcCore::Description().FindType("Video.Details.Movie");
       type != nullptr && !type->extendedTypes.empty(); type = type->extendedTypes.front())
    chain.push_back(type->extendedTypes.front()->name);
  EXPECT_EQ(chain, (std::vector<std::string>{"Video.Details.File", "Video.Details.Item",
                                             "Video.Details.Media", "Video.Details.Base",
                                             "Media.Details.Base", "Item.Details.Base"}));
}

// Each round wraps the text so far in an object whose one member is an array of one filter.
// Nested("and", 2) gives {"and":[{"and":[rule]}]}, and a depth of 0 the bare rule. The same text
// serves as input and as the expected part of the output, so it has to match the compact form
// exactly.
std::string Nested(const char* op, int depth)
{
  std::string filter = R"({"field":"title","operator":"is","value":"x"})";
  for (int i = 0; i < depth; ++i)
    filter = std::string(R"({")") + op + R"(":[)" + filter + "]}";
  return filter;
}

// Calls as clients send them, over a transport of the given capabilities:
// refused with the given code, or handed on with the parameters the
// handler receives (a part of their compact text).
TEST_F(ServiceDescriptionTest, CallsReachTheHandlersAsDescribed)
{
  // Some rows expect more than was sent. The positional [{"playlistid":1},{"repeat":"all"}]
  // arrives under the names item and options, with position 0 and playercoreid null filled in. The
  // rows on shuffled show that true, false and null are each passed on as given, while a string is
  // refused.
  const struct
  {
    const char* name;
    int capabilities;
    std::string method;
    std::string params;
    int code; // 0: handed on
    // Looked at only when the code is 0.
    std::string received;
  } cases[] = {
      {"a filter rule", Response, "VideoLibrary.GetMovies",
       R"({"filter":{"field":"title","operator":"is","value":"x"}})", 0,
       R"("filter":{"field":"title","operator":"is","value":"x"})"},
      {"and, ten deep", Response, "VideoLibrary.GetMovies",
       "{\"filter\":" + Nested("and", 10) + "}", 0, Nested("and", 10)},
      {"or, ten deep", Tcp, "VideoLibrary.GetMovies", "{\"filter\":" + Nested("or", 10) + "}", 0,
       Nested("or", 10)},
      {"and with no filter", Response, "VideoLibrary.GetMovies", R"({"filter":{"and":[]}})",
       InvalidParams, ""},
      {"a field of another list", Response, "VideoLibrary.GetMovies",
       R"({"filter":{"field":"nosuchfield","operator":"is","value":"x"}})", InvalidParams, ""},
      {"optional true", Response, "Player.Open",
       R"({"item":{"file":"/a"},"options":{"shuffled":true}})", 0, R"("shuffled":true)"},
      {"optional false", Response, "Player.Open",
       R"({"item":{"file":"/a"},"options":{"shuffled":false}})", 0, R"("shuffled":false)"},
      {"optional null", Response, "Player.Open",
       R"({"item":{"file":"/a"},"options":{"shuffled":null}})", 0, R"("shuffled":null)"},
      {"optional neither", Response, "Player.Open",
       R"({"item":{"file":"/a"},"options":{"shuffled":"yes"}})", InvalidParams, ""},
      {"positional item and options", Response, "Player.Open",
       R"([{"playlistid":1},{"repeat":"all"}])", 0,
       R"("item":{"playlistid":1,"position":0},"options":{"playercoreid":null,"repeat":"all")"},
      {"a default filled in", Response, "Player.GetPlayers", "", 0, R"({"media":"all"})"},
      {"prepared download over a script", Response, "Files.PrepareDownload", R"({"path":"/a"})",
       MethodNotFound, ""},
      {"prepared download over the web server", Web, "Files.PrepareDownload", R"({"path":"/a"})", 0,
       R"({"path":"/a"})"},
      {"direct download over a script", Response, "Files.Download", R"({"path":"/a"})",
       MethodNotFound, ""},
      {"direct download over TCP", Tcp, "Files.Download", R"({"path":"/a"})", MethodNotFound, ""},
      {"direct download over the web server", Web, "Files.Download", R"({"path":"/a"})",
       MethodNotFound, ""},
      {"configuration over a script", Response, "JSONRPC.GetConfiguration", "", MethodNotFound, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    seen = Seen();
    // The capabilities go in through the constructor, so each case has a transport of its own.
    CLocalTransport transport(c.capabilities);
    const CVariant reply = Json(transport.Handle(Request(c.method, c.params)));
    if (c.code == 0)
    {
      EXPECT_EQ(reply["result"].asString(), "OK") << Compact(reply);
      // The recorded parameters mean nothing unless the handler ran, so a failure stops here; it
      // also ends the loop, and the later cases are not run.
      ASSERT_EQ(seen.calls, 1);
      EXPECT_NE(seen.params.find(c.received), std::string::npos) << seen.params;
    }
    else
    {
      // A method the transport may not use is reported as MethodNotFound, and parameters that fail
      // the description as InvalidParams. In both cases the count shows that the refusal came
      // before the handler.
      EXPECT_EQ(reply["error"]["code"].asInteger(), c.code) << Compact(reply);
      EXPECT_EQ(seen.calls, 0);
    }
  }
}

TEST_F(ServiceDescriptionTest, LeftOutParametersTakeTheirDefaults)
{
  // The introspection handler is the real one: with getdescriptions left
  // out (true) the methods keep their descriptions.
  CLocalTransport transport(Response);
  const CVariant left = Json(transport.Handle(Request("JSONRPC.Introspect", "{}")))["result"];
  EXPECT_EQ(left["methods"]["JSONRPC.Ping"]["description"].asString(), "Ping responder");
  // The counterpart to the check above: the description does disappear when asked, so its presence
  // there comes from the default.
  const CVariant without = Json(
      transport.Handle(Request("JSONRPC.Introspect", R"({"getdescriptions":false})")))["result"];
  EXPECT_FALSE(without["methods"]["JSONRPC.Ping"].isMember("description"));
}

TEST_F(ServiceDescriptionTest, OneHandlerServesTheFourRemovals)
{
  for (const char* name : {"VideoLibrary.RemoveMovie", "VideoLibrary.RemoveTVShow",
                           "VideoLibrary.RemoveEpisode", "VideoLibrary.RemoveMusicVideo"})
  {
    SCOPED_TRACE(name);
    EXPECT_EQ(CMethodHandlerMap::Find(name), &StandIn);
    // "VideoLibrary." has 13 characters and "Remove" 6, so cutting off 19 leaves "Movie" or
    // "TVShow". Lowered and followed by "id" this gives the parameter name, as in {"movieid":3}.
    const std::string param = std::string(name).substr(19);
    std::string id = param;
    std::transform(id.begin(), id.end(), id.begin(), ::tolower);
    CLocalTransport transport(Response);
    transport.Handle(Request(name, "{\"" + id + "id\":3}"));
    // The handler gets the method name in lower case, "videolibrary.removemovie" for the first. A
    // handler shared by several methods has to compare against that form to tell them apart.
    std::string lowered = name;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), ::tolower);
    EXPECT_EQ(seen.method, lowered);
  }
}

// A method that reads data, as "WriteSetting" does, is no notification.
TEST_F(ServiceDescriptionTest, WriteSettingMethodsAreNoNotifications)
{
  const std::string params = R"({"setting":"audiooutput.volume","value":1})";
  CLocalTransport transport(Response);
  // Sent without an id, the call is dropped before the handler.
  EXPECT_EQ(transport.Handle(Request("Settings.SetSettingValue", params, false)), "");
  EXPECT_EQ(seen.calls, 0);
  // The same parameters with an id get through, so it was the missing id that stopped the first
  // call.
  EXPECT_EQ(
      Json(transport.Handle(Request("Settings.SetSettingValue", params)))["result"].asString(),
      "OK");
  EXPECT_EQ(seen.calls, 1);
  // A navigation may be sent without an id.
  EXPECT_EQ(transport.Handle(Request("Input.Left", "", false)), "");
  EXPECT_EQ(seen.calls, 2);

  // Over a client without ReadData, with an id, it is refused outright.
  CLocalTransport reader(Response, OperationPermissionAll & ~ReadData);
  // Method, parameters and id are those of the accepted call; only the ReadData bit is cleared in
  // the client's permissions, so the refusal comes from that check.
  EXPECT_EQ(
      Json(reader.Handle(Request("Settings.SetSettingValue", params)))["error"]["code"].asInteger(),
      BadClientPermission);
}

// Refused parameters never reach a handler; the error names the method,
// the parameter and what is wrong.
TEST_F(ServiceDescriptionTest, RefusedParametersNameTheirFault)
{
  // The rows cover two kinds of fault: a value given but not accepted, and a required parameter
  // left out. Both must end in the same code and name the parameter.
  const struct
  {
    const char* method;
    const char* params;
    const char* parameter;
    const char* message; // a part of the stack's message
  } cases[] = {
      {"Player.Seek", R"({"playerid":1,"value":"x"})", "value", ""},
      {"GUI.ActivateWindow", R"({"window":"nosuchwindow"})", "window", ""},
      {"Input.ExecuteAction", R"({"action":"nosuchaction"})", "action", ""},
      {"Application.SetVolume", R"({"volume":101})", "volume", ""},
      {"Player.Seek", R"({"playerid":1})", "value", "Missing parameter"},
      {"GUI.ActivateWindow", "{}", "window", "Missing parameter"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.method) + " " + c.params);
    seen = Seen();
    CLocalTransport transport(Response);
    const CVariant reply = Json(transport.Handle(Request(c.method, c.params)));
    const CVariant& error = reply["error"];
    EXPECT_EQ(error["code"].asInteger(), InvalidParams) << Compact(reply);
    EXPECT_EQ(error["data"]["method"].asString(), c.method) << Compact(reply);
    EXPECT_EQ(error["data"]["stack"]["name"].asString(), c.parameter) << Compact(reply);
    const std::string message = error["data"]["stack"]["message"].asString();
    EXPECT_FALSE(message.empty()) << Compact(reply);
    // Only the part given in the row is searched for, so the rest of the wording is free to
    // change.
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(seen.calls, 0);
  }
}

// The bounds of the description are what keep a handler from an empty
// name, a negative position or a volume of 1000: one value past each kind.
TEST_F(ServiceDescriptionTest, BoundsKeepOutOfRangeValuesFromTheHandlers)
{
  // Most rows go just past a limit, such as minutes 60, movieid 0 or displaytime 1499. The others
  // break a rule on length, on repeated entries or on unknown members. They show refusals only;
  // calls that are let through are in CallsReachTheHandlersAsDescribed.
  const struct
  {
    const char* kind;
    const char* method;
    const char* params;
    const char* parameter; // the one the error names
  } cases[] = {
      {"a volume above its maximum", "Application.SetVolume", R"({"volume":1000})", "volume"},
      {"a volume below its minimum", "Application.SetVolume", R"({"volume":-1})", "volume"},
      {"a negative playlist position", "Playlist.Remove", R"({"playlistid":0,"position":-1})",
       "position"},
      {"a playlist past the last", "Playlist.Clear", R"({"playlistid":3})", "playlistid"},
      {"a player past the last", "Player.GetItem", R"({"playerid":3})", "playerid"},
      {"an identifier below one", "VideoLibrary.GetMovieDetails", R"({"movieid":0})", "movieid"},
      {"a not-empty string left empty", "VideoLibrary.SetMovieDetails",
       R"({"movieid":1,"art":{"poster":""}})", "art"},
      {"a smart playlist path too short", "Player.Open", R"({"item":{"partymode":"a.xs"}})",
       "item"},
      {"a player core below one", "Player.Open",
       R"({"item":{"file":"/a"},"options":{"playercoreid":0}})", "options"},
      {"an empty setting name", "Settings.GetSettingValue", R"({"setting":""})", "setting"},
      {"an empty window parameter", "GUI.ActivateWindow", R"({"window":"home","parameters":[""]})",
       "parameters"},
      {"an empty list of window parameters", "GUI.ActivateWindow",
       R"({"window":"home","parameters":[]})", "parameters"},
      {"a negative first item", "VideoLibrary.GetMovies", R"({"limits":{"start":-1}})", "limits"},
      {"a notification shown too briefly", "GUI.ShowNotification",
       R"({"title":"t","message":"m","displaytime":1499})", "displaytime"},
      {"a percentage above a hundred", "Player.Seek", R"({"playerid":1,"value":100.5})", "value"},
      {"minutes past the hour", "Player.Seek",
       R"({"playerid":1,"value":{"hours":0,"minutes":60,"seconds":0,"milliseconds":0}})", "value"},
      {"a repeated property", "Player.GetProperties",
       R"({"playerid":1,"properties":["speed","speed"]})", "properties"},
      {"an unknown member", "Playlist.Add", R"({"playlistid":0,"item":{"file":"/a","x":1}})",
       "item"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.kind);
    seen = Seen();
    CLocalTransport transport(Response);
    const CVariant reply = Json(transport.Handle(Request(c.method, c.params)));
    EXPECT_EQ(reply["error"]["code"].asInteger(), InvalidParams) << Compact(reply);
    // The name is that of the top-level parameter even when the fault lies deeper: minutes 60
    // inside the time object is reported as "value", and playercoreid 0 as "options".
    EXPECT_EQ(reply["error"]["data"]["stack"]["name"].asString(), c.parameter) << Compact(reply);
    EXPECT_EQ(seen.calls, 0);
  }
}

// The build's text step keeps a backslash and quotes as written.
TEST_F(ServiceDescriptionTest, GeneratedTextsKeepBackslashesAndQuotes)
{
  const std::vector<const char*>& texts = jsonrpctest::QuotedTypeTexts();
  // An ASSERT, because the texts are then read by index.
  ASSERT_EQ(texts.size(), 2u);
  // The generated text must still be JSON source, with its backslashes doubled and its quotes
  // escaped. The escapes are resolved only when the text is parsed, so the description read back
  // below has a single backslash in C:\path.
  EXPECT_STREQ(texts[0], R"x("Test.Quoted": {"type": "string", )x"
                         R"x("description": "A \"quoted\" C:\\path and )txt\" end"})x");
  // A separate description takes the test types, apart from the one CRpcCore holds.
  CApiDescription description;
  for (const char* text : texts)
    ASSERT_TRUE(description.AddTypeDefinition(text)) << text;
  EXPECT_EQ(description.FindType("Test.Quoted")->description,
            "A \"quoted\" C:\\path and )txt\" end");
  EXPECT_EQ(description.FindType("Test.Plain")->description, "\\\\server\\share");
}

// A list that does not read as definitions stops the build.
TEST_F(ServiceDescriptionTest, AMalformedListFailsTheTextStep)
{
  // Each list breaks one rule of the kind it is passed as; the first has a comma after its last
  // element. The member given twice needs its own row because Python's json module by default
  // keeps the last of two equal keys without complaint.
  const struct
  {
    const char* name;
    const char* kind;
    const char* list;
  } cases[] = {
      {"not JSON", "types", R"([{"A": {"type": "string"}},])"},
      {"not an array", "types", R"({"A": {"type": "string"}})"},
      {"two members in one element", "types",
       R"([{"A": {"type": "string"}, "B": {"type": "string"}}])"},
      {"a name given twice", "types", R"([{"A": {"type": "string"}}, {"A": {"type": "integer"}}])"},
      {"a member given twice", "types", R"([{"A": {"type": "string", "type": "integer"}}])"},
      {"a type of nothing", "types", R"([{"A": {"description": "x"}}])"},
      {"a method without type", "methods", R"([{"A.B": {"params": [], "returns": null}}])"},
      {"a parameter without name", "methods",
       R"([{"A.B": {"type": "method", "params": [{"type": "string"}], "returns": null}}])"},
      {"a notification of the wrong type", "notifications",
       R"([{"A.B": {"type": "method", "params": [], "returns": null}}])"},
  };
  testsupport::CTempFolder folder("jsonrpc-texts");
  const std::string tool = std::string(PEMTAR_SOURCE_DIR) + "/tools/gen-jsonrpc-texts";
  const std::string output = folder.Path("out.cpp");
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string list = folder.Write("list.json", c.list);
    std::string report;
    // The code must be exactly 1. Python itself ends with 2 when it cannot open a script, so a
    // wrong path to the tool does not pass for a refused list.
    EXPECT_EQ(
        testsupport::RunToolForOutput(
            {"/usr/bin/python3", tool, output, "x.h", std::string(c.kind) + ":F=" + list}, report),
        1)
        << report;
  }
  // The same command with a well-formed list has to succeed; otherwise a tool that fails on
  // everything would satisfy the loop above.
  const std::string good = folder.Write("list.json", R"([{"A": {"type": "string"}}])");
  std::string report;
  EXPECT_EQ(testsupport::RunToolForOutput(
                {"/usr/bin/python3", tool, output, "x.h", "types:F=" + good}, report),
            0)
      << report;
}

} // namespace
