// A search-results function of 20 regular-expression steps over a 2 MB
// results page (four steps repeat over every result, sixteen pick single
// values, most near the end of the page) run by CScraperParser, against the
// same patterns applied with bare PCRE (JIT-studied, caseless as the
// parser's default) collecting the same groups. Prints each throughput and
// the time ratio to bare PCRE.
// Run: build/<release folder>/bench/bench_ScraperParser --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true

#include "items/ScraperParser.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include "ThroughputReporter.h"

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pcre.h>

namespace
{

// Steps() is the one list of patterns behind both benchmarks: Document() turns it into the XML
// that the parser loads, and BM_BarePcre compiles it directly. Page() builds the text they search,
// once. The step that starts with "<entity><url>" has two groups and is singled out by that text
// in Document() and in the bare loop, so a change to its output has to be made in both. main()
// wires the file system, runs the benchmarks and prints the ratio from what the reporter
// collected.
constexpr size_t TargetSize = 2 * 1000 * 1000;
constexpr int SingleSteps = 16;

// Group 1 of a match is written between before and after. With repeat set, the search goes on
// behind the match until nothing more is found.
struct Step
{
  std::string pattern;
  std::string before;
  std::string after;
  bool repeat;
};

const std::vector<Step>& Steps()
{
  static const std::vector<Step> steps = [] {
    std::vector<Step> list = {
        {R"p(<h3 class="title"><a href="([^"]+)">([^<]+)</a>)p", "<entity><url>", "</url></entity>",
         true},
        {R"p(<span class="year">\((\d{4})\)</span>)p", "<year>", "</year>", true},
        {R"p(data-id="(tt\d+)")p", "<id>", "</id>", true},
        {R"p(<span class="rating">([\d.]+)</span>)p", "<rating>", "</rating>", true},
    };
    // The quote after the number keeps m1 from matching m10 to m15.
    for (int k = 0; k < SingleSteps; ++k)
      list.push_back(
          {"<meta name=\"m" + std::to_string(k) + "\" content=\"([^\"]*)\"", "<m>", "</m>", false});
    return list;
  }();
  return steps;
}

// Patterns and outputs hold markup of their own, which would break the XML around them: <m>
// becomes &lt;m&gt;. Working through the input one character at a time keeps the & of an added
// entity from being escaped again.
std::string Escape(const std::string& text)
{
  std::string out;
  for (char c : text)
  {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

const std::string& Page()
{
  static const std::string page = [] {
    std::string html = "<html><head><title>Search</title></head><body>\n";
    const std::string filler(3600, 'x');
    // Results of about 3.8 KB are added until the page is within 4096 bytes of the target, which
    // takes over 500 of them. The values follow from the index, so the page is the same in each
    // run: result 75 has the year 1955 and the rating 5.5.
    for (int i = 0; html.size() < TargetSize - 4096; ++i)
    {
      const std::string id = std::to_string(1000000 + i);
      html += "<div class=\"result\" data-id=\"tt" + id +
              "\"><h3 class=\"title\"><a href=\"/title/tt" + id + "/\">Title " + std::to_string(i) +
              "</a></h3><span class=\"year\">(" + std::to_string(1950 + i % 70) +
              ")</span><span class=\"rating\">" + std::to_string(i % 10) + "." +
              std::to_string(i % 7) + "</span><p class=\"plot\">" + filler + "</p></div>\n";
    }
    // These tags stand behind the results, so a single-value step has to scan nearly the whole
    // page for its one match.
    for (int k = 0; k < SingleSteps; ++k)
      html += "<meta name=\"m" + std::to_string(k) + "\" content=\"value " + std::to_string(k) +
              "\">\n";
    return html + "</body></html>\n";
  }();
  return page;
}

std::string Document()
{
  std::string xml = "<scraper><GetSearchResults dest=\"3\">";
  for (const Step& step : Steps())
  {
    const std::string output = step.before + (step.repeat && step.before == "<entity><url>"
                                                  ? "\\1</url><title>\\2</title></entity>"
                                                  : "\\1" + step.after);
    // A step reads $$1, the page, and adds to buffer 3, which the function names as its own dest.
    // The plus sign matters: without it a step would replace what earlier ones wrote.
    xml += "<RegExp input=\"$$1\" output=\"" + Escape(output) + "\" dest=\"3+\"><expression" +
           (step.repeat ? " repeat=\"yes\"" : "") + ">" + Escape(step.pattern) +
           "</expression></RegExp>";
  }
  return xml + "</GetSearchResults></scraper>";
}

void BM_ScraperParser(benchmark::State& state)
{
  // Static, because the library may call this function several times; the calls share one folder.
  static const testsupport::CTempFolder folder("pemtar-scraperbench");
  CScraperParser parser;
  if (!parser.Load(folder.Write("scraper.xml", Document())))
  {
    state.SkipWithError("the scraper document did not load");
    return;
  }
  for (auto _ : state)
  {
    // Handing over the page is inside the timed loop and counts as the parser's time.
    parser.m_param[0] = Page();
    const std::string results = parser.Parse("GetSearchResults", nullptr);
    if (results.empty())
      state.SkipWithError("no results");
    benchmark::DoNotOptimize(results.data());
  }
  // The page counts once per run, although twenty steps search it.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page().size()));
}
BENCHMARK(BM_ScraperParser)->Unit(benchmark::kMillisecond);

// PCRE stores a start and an end offset per group, so group 1 is in vector[2] and vector[3]: 12
// and 19 give the 7 bytes from 12. The group must have taken part in the match, since an unset one
// has offsets of -1.
std::string Group(const std::string& subject, const int* vector, int group)
{
  return subject.substr(static_cast<size_t>(vector[2 * group]),
                        static_cast<size_t>(vector[2 * group + 1] - vector[2 * group]));
}

void BM_BarePcre(benchmark::State& state)
{
  struct Compiled
  {
    pcre* code;
    pcre_extra* extra;
    const Step* step;
  };
  std::vector<Compiled> compiled;
  for (const Step& step : Steps())
  {
    const char* error = nullptr;
    int offset = 0;
    pcre* code = pcre_compile(step.pattern.c_str(), PCRE_CASELESS, &error, &offset, nullptr);
    compiled.push_back({code, pcre_study(code, PCRE_STUDY_JIT_COMPILE, &error), &step});
  }
  const std::string& page = Page();
  // PCRE keeps the last third as workspace, which leaves 20 ints for ten pairs; the whole match
  // and two groups need three.
  int vector[30];
  for (auto _ : state)
  {
    std::string results;
    for (const Compiled& c : compiled)
    {
      int start = 0;
      while (pcre_exec(c.code, c.extra, page.c_str(), static_cast<int>(page.size()), start, 0,
                       vector, 30) > 0)
      {
        results += c.step->before + Group(page, vector, 1);
        if (c.step->before == "<entity><url>")
          results += "</url><title>" + Group(page, vector, 2) + "</title></entity>";
        else
          results += c.step->after;
        // A single-value step stops at its first match. An empty match also ends the loop, because
        // start would not move and the same match would return forever.
        if (!c.step->repeat || vector[1] == vector[0])
          break;
        start = vector[1];
      }
    }
    benchmark::DoNotOptimize(results.data());
  }
  for (const Compiled& c : compiled)
  {
    pcre_free_study(c.extra);
    pcre_free(c.code);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_BarePcre)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  // Initialize takes out the flags it knows; anything left over ends the program before a
  // benchmark runs.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  testsupport::WireVfs(); // the document loads through the file system
  CThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintThroughputs(Page().size(), 18);
  double ratio = 0;
  if (reporter.Ratio("BM_BarePcre", "BM_ScraperParser", ratio))
    std::printf("  time of CScraperParser / bare PCRE = %.2f\n", ratio);
  benchmark::Shutdown();
  return 0;
}
