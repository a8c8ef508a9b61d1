// Loading a 2 MB XML document through CVRINTinyXML (charset detection, the
// escaping of bare ampersands, the file system) against TinyXML alone on the
// same bytes: its own parse of the text, and its own loading of the file.
// Prints each throughput and the time ratio to plain TinyXML.
// Run: build/<release folder>/bench/bench_Xml --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true

#include "core/VRINTinyXML.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include "ThroughputReporter.h"

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <tinyxml.h>

namespace
{

constexpr size_t TargetSize = 2 * 1000 * 1000;

// A sources-and-settings-like document: attributes, entities, paths and
// non-ASCII names, declared UTF-8.
const std::string& Document()
{
  static const std::string document = [] {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sources>\n";
    for (int i = 0; xml.size() < TargetSize; ++i)
    {
      xml += "    <source id=\"" + std::to_string(i) + "\">\n";
      xml += "        <name>Filme &amp; Serien Nummer " + std::to_string(i) +
             " \xC3\xA4\xC3\xB6\xC3\xBC</name>\n";
      xml += "        <path pathversion=\"1\">smb://server/share/folder " + std::to_string(i) +
             "/</path>\n";
      xml += "        <allowsharing>true</allowsharing>\n";
      xml += "        <lockcode>0</lockcode>\n";
      xml += "        <thumbnail>special://thumbnails/" + std::to_string(i % 16) +
             "/x.jpg</thumbnail>\n";
      xml += "    </source>\n";
    }
    xml += "</sources>\n";
    return xml;
  }();
  return document;
}

const std::string& DocumentPath()
{
  // The folder outlives the path, and takes the file with it at exit.
  static const testsupport::CTempFolder folder("pemtar-xmlbench");
  static const std::string path = folder.Write("sources.xml", Document());
  return path;
}

void BM_ParseTinyXml(benchmark::State& state)
{
  const std::string& text = Document();
  for (auto _ : state)
  {
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (doc.Error())
      state.SkipWithError(doc.ErrorDesc());
    benchmark::DoNotOptimize(doc.RootElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseTinyXml)->Unit(benchmark::kMillisecond);

// TinyXML told the encoding that the guesses end with: the work left once
// the charset is known.
void BM_ParseTinyXmlUtf8(benchmark::State& state)
{
  const std::string& text = Document();
  for (auto _ : state)
  {
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error())
      state.SkipWithError(doc.ErrorDesc());
    benchmark::DoNotOptimize(doc.RootElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseTinyXmlUtf8)->Unit(benchmark::kMillisecond);

void BM_ParseVRINTinyXML(benchmark::State& state)
{
  const std::string& text = Document();
  for (auto _ : state)
  {
    CVRINTinyXML doc;
    if (!doc.Parse(text))
      state.SkipWithError(doc.ErrorDesc());
    benchmark::DoNotOptimize(doc.RootElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseVRINTinyXML)->Unit(benchmark::kMillisecond);

void BM_LoadFileTinyXml(benchmark::State& state)
{
  const std::string& path = DocumentPath();
  for (auto _ : state)
  {
    TiXmlDocument doc;
    if (!doc.LoadFile(path))
      state.SkipWithError(doc.ErrorDesc());
    benchmark::DoNotOptimize(doc.RootElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_LoadFileTinyXml)->Unit(benchmark::kMillisecond);

void BM_LoadFileVRINTinyXML(benchmark::State& state)
{
  const std::string& path = DocumentPath();
  for (auto _ : state)
  {
    CVRINTinyXML doc;
    if (!doc.LoadFile(path))
      state.SkipWithError(doc.ErrorDesc());
    benchmark::DoNotOptimize(doc.RootElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_LoadFileVRINTinyXML)->Unit(benchmark::kMillisecond);

void PrintRatio(const CThroughputReporter& reporter, const char* what, const std::string& ours,
                const std::string& raw)
{
  double ratio = 0;
  if (reporter.Ratio(raw, ours, ratio))
    std::printf("  %s: time of CVRINTinyXML / plain TinyXML = %.2f\n", what, ratio);
}

void PrintSummary(const CThroughputReporter& reporter)
{
  reporter.PrintThroughputs(Document().size(), 24);
  PrintRatio(reporter, "parse of the text", "BM_ParseVRINTinyXML", "BM_ParseTinyXml");
  PrintRatio(reporter, "parse, TinyXML told UTF-8", "BM_ParseVRINTinyXML", "BM_ParseTinyXmlUtf8");
  PrintRatio(reporter, "load of the file", "BM_LoadFileVRINTinyXML", "BM_LoadFileTinyXml");
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  testsupport::WireVfs(); // CVRINTinyXML reads through the file system
  DocumentPath();
  CThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
