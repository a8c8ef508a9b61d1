#pragma once

// The python3 JSON-RPC client that the running-program tests drive the TCP
// server with, and the JSON helpers their checks share.

#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "testsupport/Eventually.h"
#include "testsupport/ToolRunner.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace apptest
{

inline CVariant Json(const std::string& text)
{
  return CJsonParser::Parse(text.data(), text.size());
}

inline std::string Compact(const CVariant& value)
{
  return CJsonWriter::Write(value, true);
}

// The client's raw modes take the bytes to send as hex.
inline std::string Hex(const std::string& bytes)
{
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes)
  {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Sends the requests to the port in one of the client's modes ("calls": the
// reply of each; "session": the replies and the notifications heard
// meanwhile); what the client printed goes to out. The list of requests is
// written to listFile for the client to read. False when the client failed,
// as when the program did not answer in time.
inline bool TryJsonRpcClient(const std::string& mode, int port,
                             const std::vector<std::string>& requests,
                             const std::filesystem::path& listFile, std::string& out)
{
  std::string list = "[";
  for (size_t i = 0; i < requests.size(); ++i)
    list += (i ? "," : "") + requests[i];
  std::ofstream(listFile, std::ios::binary) << list << "]";
  const std::string client = std::string(PEMTAR_SOURCE_DIR) +
                             "/src/application/test/JsonRpcTcpClient.py";
  return testsupport::RunToolForOutput(
             {"/usr/bin/python3", client, mode, std::to_string(port), listFile.string()}, out) == 0;
}

// The same, answering what the client printed, parsed.
inline CVariant RunJsonRpcClient(const std::string& mode, int port,
                                 const std::vector<std::string>& requests,
                                 const std::filesystem::path& listFile)
{
  std::string out;
  EXPECT_TRUE(TryJsonRpcClient(mode, port, requests, listFile, out)) << out;
  return Json(out);
}

// A request with id 1.
inline std::string Request(const std::string& method, const std::string& params = "{}")
{
  return R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}";
}

// The replies to the requests, in order, parsed; each one that is not an
// error is also kept ({"method", "reply"}) for the schema check.
inline std::vector<CVariant> CallsKeepingReplies(int port, const std::vector<std::string>& requests,
                                                 const std::filesystem::path& listFile,
                                                 std::vector<CVariant>& kept)
{
  const CVariant replies = RunJsonRpcClient("calls", port, requests, listFile);
  std::vector<CVariant> parsed;
  for (size_t i = 0; i < requests.size(); ++i)
  {
    const std::string text = replies[static_cast<unsigned>(i)].asString();
    parsed.push_back(Json(text));
    if (parsed.back().isMember("error"))
      continue;
    CVariant entry;
    entry["method"] = Json(requests[i])["method"];
    entry["reply"] = text;
    kept.push_back(entry);
  }
  return parsed;
}

// The program's values of the info labels, in order, from one
// VRIN.GetInfoLabels call.
inline std::vector<std::string> InfoLabels(int port, const std::vector<std::string>& infos,
                                           const std::filesystem::path& listFile)
{
  std::string list;
  for (const std::string& info : infos)
    list += (list.empty() ? "\"" : ",\"") + info + "\"";
  const CVariant replies = RunJsonRpcClient(
      "calls", port,
      {R"({"jsonrpc":"2.0","id":1,"method":"VRIN.GetInfoLabels","params":{"labels":[)" + list +
       "]}}"},
      listFile);
  const CVariant result = Json(replies[0u].asString())["result"];
  std::vector<std::string> labels;
  for (const std::string& info : infos)
    labels.push_back(result[info].asString());
  return labels;
}

// The program's value of one info boolean, from a VRIN.GetInfoBooleans call.
inline bool InfoBoolean(int port, const std::string& condition,
                        const std::filesystem::path& listFile)
{
  const CVariant replies = RunJsonRpcClient(
      "calls", port,
      {R"({"jsonrpc":"2.0","id":1,"method":"VRIN.GetInfoBooleans","params":{"booleans":[")" +
       condition + "\"]}}"},
      listFile);
  return Json(replies[0u].asString())["result"][condition].asBoolean();
}

// Where the focus is: the focused control and the item focused in it.
inline std::vector<std::string> FocusPlace(int port, const std::filesystem::path& listFile)
{
  return InfoLabels(
      port, {"System.CurrentControlId", "System.CurrentControl", "Container.ListItem.Label"},
      listFile);
}

// Presses until `reached` holds; false after `most` presses. Each press
// waits for the focus to move; one that a window still opening drops is
// pressed again.
inline bool PressUntil(int port, const std::filesystem::path& listFile,
                       const std::function<void()>& press, const std::function<bool()>& reached,
                       int most = 10)
{
  for (int i = 0; i < most; ++i)
  {
    if (reached())
      return true;
    const std::vector<std::string> before = FocusPlace(port, listFile);
    press();
    testsupport::Eventually([&] { return FocusPlace(port, listFile) != before; },
                            std::chrono::seconds(10));
  }
  return reached();
}

// Whether the program's TCP port takes a connection yet.
inline bool JsonRpcPortListening(int port)
{
  return testsupport::Eventually(
      [port] {
        std::string out;
        return testsupport::RunToolForOutput({"/usr/bin/python3", "-c",
                                              "import socket;socket.create_connection(("
                                              "'127.0.0.1'," +
                                                  std::to_string(port) + "),timeout=1)"},
                                             out, true) == 0;
      },
      std::chrono::seconds(60));
}

// Checks each reply kept ({"method", "reply"}) against its method's result
// schema in the description the program itself answered (JSONRPC.Introspect's
// result), with the python3 oracle; the run is written to runFile.
inline void ExpectRepliesFitTheirSchemas(const CVariant& description,
                                         const std::vector<CVariant>& replies,
                                         const std::filesystem::path& runFile)
{
  CVariant run;
  run["types"] = description["types"];
  run["methods"] = description["methods"];
  run["replies"] = CVariant(CVariant::VariantTypeArray);
  for (const CVariant& entry : replies)
    run["replies"].push_back(entry);
  std::ofstream(runFile, std::ios::binary) << Compact(run);
  const std::string oracle = std::string(PEMTAR_SOURCE_DIR) + "/src/jsonrpc/test/ReplyOracle.py";
  std::string report;
  EXPECT_EQ(0,
            testsupport::RunToolForOutput({"/usr/bin/python3", oracle, runFile.string()}, report))
      << report;
}

} // namespace apptest
