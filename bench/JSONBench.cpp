// Parsing and writing a 5 MB JSON document through CVariant, against yajl
// alone: a parser whose callbacks only count, and a generator fed the same
// structure directly. Prints each throughput and the ratio to raw yajl.

#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"

#include "ThroughputReporter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <yajl/yajl_gen.h>
#include <yajl/yajl_parse.h>

namespace
{

constexpr size_t TargetSize = 5 * 1000 * 1000;

void Key(yajl_gen g, const char* key)
{
  yajl_gen_string(g, reinterpret_cast<const unsigned char*>(key),
                  std::char_traits<char>::length(key));
}

void Text(yajl_gen g, const std::string& text)
{
  yajl_gen_string(g, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

struct RecordTexts
{
  std::string art;
  std::string title;
};

// Made once, so that the raw generator's timing is yajl's work alone.
const RecordTexts& Texts(int i)
{
  static std::vector<RecordTexts> texts;
  if (texts.empty())
  {
    for (int n = 0; n < 100000; ++n)
      texts.push_back({"special://thumbnails/" + std::to_string(n) + ".jpg",
                       "The title of item number " + std::to_string(n)});
  }
  return texts[static_cast<size_t>(i) % texts.size()];
}

// One library-like record: numbers of every kind, texts, a nested object and
// an array. The member keys are in byte order, as a CVariant writes them.
void Record(yajl_gen g, int i)
{
  const RecordTexts& texts = Texts(i);
  yajl_gen_map_open(g);
  Key(g, "art");
  yajl_gen_array_open(g);
  Text(g, texts.art);
  Text(g, "fanart");
  yajl_gen_array_close(g);
  Key(g, "id");
  yajl_gen_integer(g, i);
  Key(g, "info");
  yajl_gen_map_open(g);
  Key(g, "genre");
  Text(g, i % 3 ? "Drama" : "Comedy \xc3\xa4 \"quoted\"");
  Key(g, "runtime");
  yajl_gen_double(g, 5400.25 + i);
  Key(g, "year");
  yajl_gen_integer(g, 1950 + i % 70);
  yajl_gen_map_close(g);
  Key(g, "rating");
  yajl_gen_double(g, (i % 100) / 10.0 + 0.05);
  Key(g, "resume");
  if (i % 4)
    yajl_gen_null(g);
  else
    yajl_gen_double(g, i * 0.125);
  Key(g, "size");
  yajl_gen_integer(g, int64_t{1} << 40 | i);
  Key(g, "title");
  Text(g, texts.title);
  Key(g, "watched");
  yajl_gen_bool(g, i % 2);
  yajl_gen_map_close(g);
}

// Enough records for a document of TargetSize bytes.
int RecordCount()
{
  static const int count = [] {
    yajl_gen g = yajl_gen_alloc(nullptr);
    yajl_gen_array_open(g);
    int records = 0;
    size_t length = 0;
    while (length < TargetSize)
    {
      Record(g, records++);
      const unsigned char* buffer = nullptr;
      yajl_gen_get_buf(g, &buffer, &length);
    }
    yajl_gen_free(g);
    return records;
  }();
  return count;
}

std::string GenerateRaw()
{
  yajl_gen g = yajl_gen_alloc(nullptr);
  yajl_gen_map_open(g);
  Key(g, "items");
  yajl_gen_array_open(g);
  const int count = RecordCount();
  for (int i = 0; i < count; ++i)
    Record(g, i);
  yajl_gen_array_close(g);
  yajl_gen_map_close(g);
  const unsigned char* buffer = nullptr;
  size_t length = 0;
  yajl_gen_get_buf(g, &buffer, &length);
  std::string text(reinterpret_cast<const char*>(buffer), length);
  yajl_gen_free(g);
  return text;
}

const std::string& Document()
{
  static const std::string document = GenerateRaw();
  return document;
}

const CVariant& Tree()
{
  static const CVariant tree = CJsonParser::Parse(Document().data(), Document().size());
  return tree;
}

struct Counter
{
  size_t events = 0;
};

int Count(void* context)
{
  ++static_cast<Counter*>(context)->events;
  return 1;
}
int CountBool(void* context, int)
{
  return Count(context);
}
int CountInteger(void* context, long long)
{
  return Count(context);
}
int CountDouble(void* context, double)
{
  return Count(context);
}
int CountText(void* context, const unsigned char*, size_t)
{
  return Count(context);
}

const yajl_callbacks countingCallbacks = {
    Count, CountBool, CountInteger, CountDouble, nullptr, CountText,
    Count, CountText, Count,        Count,       Count,
};

void BM_ParseYajl(benchmark::State& state)
{
  const std::string& text = Document();
  for (auto _ : state)
  {
    Counter counter;
    yajl_handle handle = yajl_alloc(&countingCallbacks, nullptr, &counter);
    yajl_config(handle, yajl_allow_comments, 1);
    if (yajl_parse(handle, reinterpret_cast<const unsigned char*>(text.data()), text.size()) !=
            yajl_status_ok ||
        yajl_complete_parse(handle) != yajl_status_ok)
      state.SkipWithError("yajl refused the document");
    yajl_free(handle);
    benchmark::DoNotOptimize(counter.events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// What a caller pays: the tree is built and, at the end of each iteration,
// freed inside the timed loop.
void BM_ParseVariant(benchmark::State& state)
{
  const std::string& text = Document();
  for (auto _ : state)
  {
    const CVariant tree = CJsonParser::Parse(text.data(), text.size());
    if (tree["items"].size() != static_cast<unsigned>(RecordCount()))
      state.SkipWithError("incomplete tree");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_WriteYajl(benchmark::State& state)
{
  for (auto _ : state)
  {
    const std::string text = GenerateRaw();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

void BM_WriteVariant(benchmark::State& state)
{
  const CVariant& tree = Tree();
  for (auto _ : state)
  {
    const std::string text = CJsonWriter::Write(tree, true);
    if (text.empty())
      state.SkipWithError("the writer refused the tree");
    benchmark::DoNotOptimize(text.data());
  }
  // Measured against the same document size as the raw generator, so the
  // ratio is one of times (shortest doubles make this text a little shorter).
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

// Only a breakdown of the figure above, not a figure of its own: the same
// parse with the tree freed outside the timed region shows how the cost
// splits between building and freeing.
void BM_ParseVariantNoFree(benchmark::State& state)
{
  const std::string& text = Document();
  for (auto _ : state)
  {
    CVariant tree = CJsonParser::Parse(text.data(), text.size());
    if (tree["items"].size() != static_cast<unsigned>(RecordCount()))
      state.SkipWithError("incomplete tree");
    state.PauseTiming();
    tree.Cleanup();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ParseYajl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVariant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVariantNoFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteYajl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteVariant)->Unit(benchmark::kMillisecond);

void PrintRatio(const CThroughputReporter& reporter, const char* what, const std::string& ours,
                const std::string& raw, bool goal)
{
  double ratio = 0;
  if (reporter.Ratio(ours, raw, ratio))
    std::printf("  %s: CVariant / raw yajl = %.2f%s\n", what, ratio,
                goal ? " (goal >= 0.50)" : " (breakdown only)");
}

void PrintSummary(const CThroughputReporter& reporter)
{
  reporter.PrintThroughputs(Document().size(), 22);
  PrintRatio(reporter, "parse (tree freed)", "BM_ParseVariant", "BM_ParseYajl", true);
  PrintRatio(reporter, "parse, tree not freed", "BM_ParseVariantNoFree", "BM_ParseYajl", false);
  PrintRatio(reporter, "write", "BM_WriteVariant", "BM_WriteYajl", true);
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  Tree(); // built before the timed runs
  CThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
