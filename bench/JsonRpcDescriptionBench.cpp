// Building the JSON-RPC service description at start-up (every method with a
// handler, into an emptied registry) against the least any reader of its
// texts must do: parsing each of them once.

#include "core/JsonParser.h"
#include "core/Variant.h"
#include "jsonrpc/ServiceDescription.h"
#include "jsonrpc/lib/ApiDescription.h"
#include "jsonrpc/lib/MethodHandlerMap.h"
#include "jsonrpc/lib/RpcCore.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// Does no work: it only gives a method without a handler a non-null one, so that the method counts
// as handled when the description is built.
JSONRPC::CallStatus StandIn(const std::string&, JSONRPC::ITransportLayer*, JSONRPC::IClient*,
                            const CVariant&, CVariant&)
{
  return JSONRPC::Success;
}

struct Fixture
{
  std::vector<std::string> texts; // as the registry reads them, in braces
  std::vector<std::string> typeNames;

  Fixture()
  {
    for (const JSONRPC::MethodHandlerEntry& row : JSONRPC::CMethodHandlerMap::Entries())
    {
      // Only empty rows are filled, so real handlers stay in place.
      if (row.method == nullptr)
        JSONRPC::CMethodHandlerMap::Register(row.name, &StandIn);
    }
    using Texts = JSONRPC::CServiceDescription;
    for (const auto* list :
         {&Texts::TypeTexts(), &Texts::MethodTexts(), &Texts::NotificationTexts()})
    {
      // Each text is a bare member, a name and its value. The braces make it a JSON document of
      // its own.
      for (const char* text : *list)
        texts.push_back(std::string("{") + text + "}");
    }
    for (const char* text : Texts::TypeTexts())
    {
      const std::string braced = std::string("{") + text + "}";
      // The only member's key is the type's name. It is copied into the vector before the
      // temporary tree is destroyed at the end of the statement.
      typeNames.push_back(CJsonParser::Parse(braced.data(), braced.size()).memberBegin()->first);
    }
  }
};

Fixture& TheFixture()
{
  static Fixture fixture;
  return fixture;
}

// Counts the texts that parse to an object. If all do, the result equals what Ours returns.
long Plain()
{
  long parsed = 0;
  for (const std::string& text : TheFixture().texts)
  {
    if (CJsonParser::Parse(text.data(), text.size()).type() == CVariant::VariantTypeObject)
      ++parsed;
  }
  return parsed;
}

long Ours()
{
  Fixture& fixture = TheFixture();
  // Without the Clear, later passes would not start from an empty registry.
  JSONRPC::CRpcCore::Clear();
  JSONRPC::CRpcCore::Initialize();
  for (const std::string& name : fixture.typeNames)
  {
    // Looks up every type, so a build that dropped one returns -1, which can never equal a count
    // of texts.
    if (JSONRPC::CRpcCore::Description().FindType(name) == nullptr)
      return -1;
  }
  return static_cast<long>(fixture.texts.size());
}

double g_ratio = 0;

void BM_BuildTheServiceDescription(benchmark::State& state)
{
  // Builds the fixture here, before the timing, so that neither side pays for it.
  TheFixture();
  g_ratio = bench::TimeSideBySide(state, Plain, Ours, "build_over_parse_time");
}
BENCHMARK(BM_BuildTheServiceDescription)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("service description of %zu texts: %.2f x parsing them (goal <= 3)\n",
                TheFixture().texts.size(), g_ratio);
  });
}
