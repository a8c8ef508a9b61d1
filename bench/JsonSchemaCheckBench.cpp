// The call check of a Playlist.Add-like parameter object (1,000 items, each
// an object of three typed members, one of them a union) against the least
// work any checker that hands the handler a completed copy must do: a
// recursive walk that tests each node's kind and copies it into a fresh tree.

#include "core/JsonParser.h"
#include "core/Variant.h"
#include "jsonrpc/lib/ApiDescription.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

constexpr int Items = 1000;

// "required" makes a member mandatory, the type list makes "label" a union, and
// "additionalProperties" false refuses members not named here.
const char* const ItemType = R"("Bench.Item": {"type": "object", "properties": {
    "file": {"type": "string", "required": true},
    "songid": {"type": "integer", "minimum": 1},
    "label": {"type": ["string", "null"]}},
  "additionalProperties": false})";

const char* const ParamsType = R"("Bench.Params": {"type": "object", "properties": {
    "playlistid": {"type": "integer", "minimum": 0, "maximum": 2, "required": true},
    "item": {"type": "array", "items": {"$ref": "Bench.Item"}, "required": true}}})";

struct Fixture
{
  JSONRPC::CApiDescription registry;
  JSONRPC::JSONSchemaTypeDefinitionPtr params;
  CVariant value;

  Fixture()
  {
    registry.AddTypeDefinition(ItemType);
    registry.AddTypeDefinition(ParamsType);
    // Bench.Params refers to Bench.Item by name, so both types are registered before the
    // definitions are completed and the type is looked up.
    registry.CompleteDefinitions();
    params = registry.FindType("Bench.Params");
    value = CVariant(CVariant::VariantTypeObject);
    value["playlistid"] = 0;
    CVariant& items = value["item"];
    items = CVariant(CVariant::VariantTypeArray);
    for (int i = 0; i < Items; ++i)
    {
      // Item 25 becomes /music/album 2/track 25.flac with songid 26 and the label "Track 25". The
      // songid is i + 1 because the schema's minimum is 1, and even items take a null label so
      // that both branches of the union are checked.
      CVariant item(CVariant::VariantTypeObject);
      item["file"] = "/music/album " + std::to_string(i / 12) + "/track " + std::to_string(i) +
                     ".flac";
      item["songid"] = i + 1;
      if (i % 2)
        item["label"] = "Track " + std::to_string(i);
      else
        item["label"] = CVariant();
      items.push_back(std::move(item));
    }
  }
};

Fixture& TheFixture()
{
  static Fixture fixture;
  return fixture;
}

// The floor: every node's kind tested, every node copied.
bool Walk(const CVariant& value, CVariant& out)
{
  switch (value.type())
  {
    case CVariant::VariantTypeArray:
      out = CVariant(CVariant::VariantTypeArray);
      for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it)
      {
        CVariant element;
        // An element is built apart and moved in, while an object's member below is filled in
        // place through the reference operator[] returns. A refusal at any depth ends the whole
        // walk and leaves the copy partly filled.
        if (!Walk(*it, element))
          return false;
        out.push_back(std::move(element));
      }
      return true;
    case CVariant::VariantTypeObject:
      out = CVariant(CVariant::VariantTypeObject);
      for (auto it = value.memberBegin(); it != value.memberEnd(); ++it)
      {
        if (!Walk(it->second, out[it->first]))
          return false;
      }
      return true;
    case CVariant::VariantTypeWideString:
      return false;
    default:
      out = value;
      return true;
  }
}

// Returns the number of items copied, 1000 here, or -1 when the walk refuses the value; Ours
// returns the same for the real check.
long Plain()
{
  CVariant out;
  if (!Walk(TheFixture().value, out))
    return -1;
  return out["item"].size();
}

long Ours()
{
  Fixture& fixture = TheFixture();
  CVariant out;
  CVariant errorData;
  if (fixture.params->CheckValue(fixture.value, out, errorData) != JSONRPC::Success)
    return -1;
  return out["item"].size();
}

// Kept at file scope because the summary lambda in main captures nothing; it stays 0 until the
// benchmark has run.
double g_ratio = 0;

void BM_CheckPlaylistAddParameters(benchmark::State& state)
{
  // Builds the fixture before the timing, since its first use would otherwise fall inside the
  // first timed call of Plain or Ours.
  TheFixture();
  g_ratio = bench::TimeSideBySide(state, Plain, Ours, "check_over_walk_time");
}
BENCHMARK(BM_CheckPlaylistAddParameters)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("call check of %d playlist items: %.2f x a copying walk (goal <= 2.5)\n", Items,
                g_ratio);
  });
}
