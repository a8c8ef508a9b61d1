// Requests answered through the request path with an in-process transport
// (JSONRPC.Ping, JSONRPC.Version and a batch of 100 pings) against the work
// no implementation can skip: parsing the same request text and writing the
// same reply value.

#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "settings/AdvancedSettings.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// One case: its name in the results, the text sent, and the reply as a value for the plain side to
// write.
struct Request
{
  const char* name;
  std::string text;
  CVariant reply;
};

std::string Ping(int id)
{
  return R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":)" + std::to_string(id) + "}";
}

// Built once, on the first call. Settings and the method table are initialised here, before the
// transport handles its first request.
std::vector<Request>& Requests()
{
  static std::vector<Request> requests = [] {
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Initialize();
    std::string batch = "[";
    // The comma goes before every ping but the first, giving [ping 0,ping 1,...,ping 99].
    for (int i = 0; i < 100; ++i)
      batch += (i ? "," : "") + Ping(i);
    batch += "]";
    std::vector<Request> list = {
        {"ping", Ping(1), {}},
        {"version", R"({"jsonrpc":"2.0","method":"JSONRPC.Version","id":1})", {}},
        {"batch of 100 pings", batch, {}},
    };
    JSONRPC::CLocalTransport transport;
    for (Request& request : list)
    {
      // The real reply is taken once, outside the timing, and parsed back into a value. The plain
      // side thus writes what the program answered, not a hand-made guess.
      const std::string reply = transport.Handle(request.text);
      request.reply = CJsonParser::Parse(reply.data(), reply.size());
    }
    return list;
  }();
  return requests;
}

// Indexed like the list in Requests(). A fourth request needs a larger array and another Arg
// below.
double g_ratio[3] = {};

void BM_Request(benchmark::State& state)
{
  // The registered argument picks the case: 0 is the ping, 1 the version, 2 the batch.
  const size_t index = static_cast<size_t>(state.range(0));
  const Request& request = Requests()[index];
  JSONRPC::CLocalTransport transport;
  const auto plain = [&request] {
    const CVariant parsed = CJsonParser::Parse(request.text.data(), request.text.size());
    // Nothing else uses the parsed value, so this keeps the compiler from dropping the work.
    benchmark::DoNotOptimize(parsed);
    return static_cast<long>(CJsonWriter::Write(request.reply, true).size());
  };
  const auto ours = [&request, &transport] {
    return static_cast<long>(transport.Handle(request.text).size());
  };
  g_ratio[index] = bench::TimeSideBySide(state, plain, ours, "request_over_parse_write_time");
  state.SetLabel(request.name);
}
BENCHMARK(BM_Request)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    for (size_t i = 0; i < Requests().size(); ++i)
      std::printf("%s: %.2f x parsing the request and writing the reply (goal <= 1.5)\n",
                  Requests()[i].name, g_ratio[i]);
  });
}
