// A repository index of 2,000 add-ons read into add-on objects through
// AddonsFromRepoXML, against the core's XML document parsing the same text
// and visiting every element and attribute once with no object made: the
// parse the reader cannot avoid. Prints each throughput and the time ratio.
// Run: build/bench/bench/bench_AddonIndex --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true

#include "addons/AddonMgr.h"
#include "addons/DescriptorIndexer.h"
#include "core/VRINTinyXML.h"
#include "testsupport/VfsWiring.h"

#include "ThroughputReporter.h"

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

// The reading benchmark also checks the number of objects it gets against this.
constexpr int AddonCount = 2000;

// Entries as repositories list them: identity, imports, the extension that
// gives the type, and translated metadata.
const std::string& Index()
{
  // Built at the first call and kept, so both benchmarks parse the same text and building it stays
  // outside their loops.
  static const std::string index = [] {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addons>\n";
    for (int i = 0; i < AddonCount; ++i)
    {
      const std::string id = "plugin.video.bench" + std::to_string(i);
      // The middle part of the version goes round from 0 to 49: add-on 123 is
      // plugin.video.bench123 with version 1.23.3.
      xml += "<addon id=\"" + id + "\" name=\"Bench " + std::to_string(i) + "\" version=\"1." +
             std::to_string(i % 50) + ".3\" provider-name=\"Bench Provider\">\n";
      // Three imports per add-on, the last one optional, so the reader meets both forms.
      xml += "  <requires>\n    <import addon=\"vrin.python\" version=\"2.25.0\"/>\n"
             "    <import addon=\"script.module.requests\" version=\"2.22.0\"/>\n"
             "    <import addon=\"script.module.six\" version=\"1.15.0\" optional=\"true\"/>\n"
             "  </requires>\n";
      xml += "  <extension point=\"vrin.python.pluginsource\" library=\"main.py\">\n"
             "    <provides>video</provides>\n  </extension>\n";
      xml += "  <extension point=\"vrin.addon.metadata\">\n"
             "    <summary lang=\"en_GB\">Films and series from the bench channel</summary>\n"
             "    <summary lang=\"de_DE\">Filme und Serien vom Bench-Kanal</summary>\n"
             "    <description lang=\"en_GB\">Watch the programmes of the bench channel, live "
             "and on demand, in full quality.</description>\n"
             "    <disclaimer lang=\"en_GB\">Not affiliated with the channel.</disclaimer>\n"
             "    <platform>all</platform>\n    <license>GPL-2.0-or-later</license>\n"
             "    <language>en de</language>\n"
             "    <source>https://example.org/" +
             id +
             "</source>\n"
             "  </extension>\n</addon>\n";
    }
    xml += "</addons>\n";
    return xml;
  }();
  return index;
}

// Walks the tree depth first and adds up the lengths of attribute values and of child nodes that
// are not elements; names are not counted. An import of script.module.six, 1.15.0 and true adds 17
// + 6 + 4 = 27. The element must not be null. The sum exists to make the walk touch all that text.
void Visit(const TiXmlElement* element, size_t& count)
{
  for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next())
    count += attribute->ValueStr().size();
  for (const TiXmlNode* child = element->FirstChild(); child != nullptr;
       child = child->NextSibling())
  {
    if (const TiXmlElement* inner = child->ToElement())
      Visit(inner, count);
    else
      count += child->ValueStr().size();
  }
}

// The baseline. Parsing is inside the loop here and in the other benchmark, so the ratio compares
// parse plus visit with parse plus making the objects, not the object making alone.
void BM_ParseAndVisit(benchmark::State& state)
{
  const std::string& text = Index();
  for (auto _ : state)
  {
    CVRINTinyXML document;
    if (!document.Parse(text, TIXML_ENCODING_UTF8))
      state.SkipWithError(document.ErrorDesc());
    size_t count = 0;
    Visit(document.RootElement(), count);
    // Keeps the compiler from dropping the walk, whose sum is otherwise unused.
    benchmark::DoNotOptimize(count);
  }
  // The total over all iterations, from which the library works out bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndVisit)->Unit(benchmark::kMillisecond);

// Needs the manager's Init to have run, which main does before the benchmarks.
void BM_AddonsFromRepoXML(benchmark::State& state)
{
  const std::string& text = Index();
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  for (auto _ : state)
  {
    CVRINTinyXML document;
    if (!document.Parse(text, TIXML_ENCODING_UTF8))
      state.SkipWithError(document.ErrorDesc());
    // A new vector and document per iteration, so freeing the objects and the tree is part of the
    // measured time.
    ADDON::VECADDONS addons;
    manager.AddonsFromRepoXML(document.RootElement(), addons);
    // Makes sure that speed is not gained by leaving out entries; a single add-on missing from the
    // 2,000 marks the run as failed.
    if (addons.size() != AddonCount)
      state.SkipWithError("not every add-on was read");
    benchmark::DoNotOptimize(addons.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AddonsFromRepoXML)->Unit(benchmark::kMillisecond);

void PrintSummary(const CThroughputReporter& reporter)
{
  reporter.PrintThroughputs(Index().size(), 24);
  double ratio = 0;
  // The names must be those of the benchmark functions, baseline first. Without a ratio, as when a
  // filter leaves one of them out, the line is not printed.
  if (reporter.Ratio("BM_ParseAndVisit", "BM_AddonsFromRepoXML", ratio))
    std::printf("  %d add-ons: time of AddonsFromRepoXML / parse and visit = %.2f\n", AddonCount,
                ratio);
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // Comes after the flag check, so a mistyped flag ends the program before any set-up.
  testsupport::WireVfs();
  // The reader's temporary contexts come from the framework the manager set up.
  ADDON::CAddonMgr::GetInstance().Init();
  // Passed to the run, which fills it, and read by PrintSummary afterwards.
  CThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
