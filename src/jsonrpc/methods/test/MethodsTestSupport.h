#pragma once

// What the method tests share: JSON in and out, a request answered while the
// test's thread drains the messenger, and the schema check of kept replies.

#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "jsonrpc/LocalTransport.h"
#include "testsupport/ToolRunner.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace jsonrpcmethodstest
{

// The replies a test kept, as (method, reply text).
using Replies = std::vector<std::pair<std::string, std::string>>;

inline CVariant Json(const std::string& text)
{
  return CJsonParser::Parse(text.data(), text.size());
}

inline std::string Compact(const CVariant& value)
{
  return CJsonWriter::Write(value, true);
}

// The reply to one request handled on a thread of its own, while this thread
// plays the main loop and calls drain until the reply is there (10 s at most),
// and once more after it.
inline std::string HandleWhileDraining(JSONRPC::CLocalTransport& transport,
                                       const std::string& request,
                                       const std::function<void()>& drain)
{
  using namespace std::chrono_literals;
  std::atomic<bool> done{false};
  std::string reply;
  std::thread worker([&] {
    reply = transport.Handle(request);
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done && std::chrono::steady_clock::now() < deadline)
  {
    drain();
    std::this_thread::sleep_for(1ms);
  }
  worker.join();
  drain();
  return reply;
}

// Holds each kept reply to its method's "returns" in the description the
// transport answers, with the python3 oracle; the run is written to runFile.
// Error replies are left out unless keepErrors.
inline void ExpectRepliesFitTheirSchemas(JSONRPC::CLocalTransport& transport,
                                         const Replies& replies,
                                         const std::filesystem::path& runFile,
                                         bool keepErrors = false)
{
  const CVariant introspect = Json(
      transport.Handle(R"({"jsonrpc":"2.0","method":"JSONRPC.Introspect","id":1})"));
  CVariant run;
  run["types"] = introspect["result"]["types"];
  run["methods"] = introspect["result"]["methods"];
  run["replies"] = CVariant(CVariant::VariantTypeArray);
  for (const auto& [method, reply] : replies)
  {
    if (!keepErrors && Json(reply).isMember("error"))
      continue;
    CVariant entry;
    entry["method"] = method;
    entry["reply"] = reply;
    run["replies"].push_back(entry);
  }
  std::filesystem::create_directories(runFile.parent_path());
  std::ofstream(runFile, std::ios::binary | std::ios::trunc) << Compact(run);
  std::string report;
  EXPECT_EQ(0, testsupport::RunToolForOutput(
                   {"/usr/bin/python3",
                    std::string(PEMTAR_SOURCE_DIR) + "/src/jsonrpc/test/ReplyOracle.py",
                    runFile.string()},
                   report))
      << report;
}

} // namespace jsonrpcmethodstest
