// 1,000 add-ons, each with a settings definition of 50 settings in 5
// categories and a user file of 20 values: LoadSettings and one GetSetting
// per add-on, against the core's XML document loading the same two files
// and walking the same elements into a map: the reads and the parse every
// reader pays. Prints each throughput and the time ratio.
// Run: build/bench/bench/bench_AddonSettings --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true

#include "addons/Addon.h"
#include "core/VRINTinyXML.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include "ThroughputReporter.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

constexpr int AddonCount = 1000;
constexpr int Categories = 5;
constexpr int SettingsPerCategory = 10;
// Must stay at 25 or below for all user values to name a defined setting, since their ids go up in
// steps of two to 49 at most.
constexpr int UserValues = 20;

std::string Id(int i)
{
  return "plugin.video.bench" + std::to_string(i);
}

// The add-on folders under home/, their user files under profile/.
struct CFixture
{
  // Writes two texts once per add-on. All add-ons share the same definition and user file and
  // differ in id and folder alone.
  CFixture()
  {
    std::string definition = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n";
    for (int c = 0; c < Categories; ++c)
    {
      definition += "  <category label=\"3000" + std::to_string(c) + "\">\n";
      for (int s = 0; s < SettingsPerCategory; ++s)
      {
        // Numbers the settings across categories: category 2, position 3 is setting23, and the
        // last is setting49.
        const std::string id = "setting" + std::to_string(c * SettingsPerCategory + s);
        definition += "    <setting id=\"" + id + "\" type=\"text\" label=\"3010" +
                      std::to_string(s) + "\" default=\"default of " + id + "\"/>\n";
      }
      definition += "  </category>\n";
    }
    definition += "</settings>\n";
    std::string user = "<settings>\n";
    // The user file sets the even ids from setting0 to setting38 and has no category elements. The
    // third value, v = 2, gives setting4 the text "user value 2", which the benchmarks ask for.
    for (int v = 0; v < UserValues; ++v)
      user += "    <setting id=\"setting" + std::to_string(v * 2) + "\" value=\"user value " +
              std::to_string(v) + "\" />\n";
    user += "</settings>\n";

    CSpecialPaths::SetProfilePath(folder.Path("profile") + "/");
    for (int i = 0; i < AddonCount; ++i)
    {
      ADDON::AddonProps props(Id(i), ADDON::ADDON_PLUGIN, "1.0.0", "");
      // The closing slash is needed, because the names below are appended directly.
      props.path = folder.Path("home/" + Id(i)) + "/";
      std::filesystem::create_directories(props.path + "resources");
      testsupport::WriteFile(props.path + "resources/settings.xml", definition);
      const std::string data = folder.Path("profile/addon_data/" + Id(i));
      std::filesystem::create_directories(data);
      testsupport::WriteFile(data + "/settings.xml", user);
      records.push_back(props);
    }
    // The two texts are the same for all add-ons, so one pass reads their joint size 1,000 times.
    bytes = AddonCount * (definition.size() + user.size());
  }

  testsupport::CTempFolder folder{"pemtar-bench-settings"};
  std::vector<ADDON::AddonProps> records;
  // What one pass reads of the disk.
  size_t bytes = 0;
};

// Writes the files at the first call; main makes that call before the benchmarks start.
const CFixture& Fixture()
{
  static const CFixture fixture;
  return fixture;
}

// The settings of a document as the add-on reads them.
void Walk(const CVRINTinyXML& document, const char* valueName,
          std::map<std::string, std::string>& values)
{
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr)
    return;
  // A file without categories, such as the user file, is walked as if its root were the one
  // category. The loop then ends after one round, as the root has no following category.
  const TiXmlElement* category = root->FirstChildElement("category");
  if (category == nullptr)
    category = root;
  for (; category != nullptr; category = category->NextSiblingElement("category"))
  {
    for (const TiXmlElement* setting = category->FirstChildElement("setting"); setting != nullptr;
         setting = setting->NextSiblingElement("setting"))
    {
      const char* id = setting->Attribute("id");
      const char* value = setting->Attribute(valueName);
      // A later value replaces an earlier one with the same id. Walking the definition first and
      // the user file second thus lets the user's value win over the default.
      if (id != nullptr && value != nullptr)
        values[id] = value;
    }
  }
}

// The baseline: for each add-on it loads both files and ends with one map, in which setting4 goes
// from "default of setting4" to "user value 2".
void BM_DocumentsIntoAMap(benchmark::State& state)
{
  const CFixture& fixture = Fixture();
  const std::string profile = fixture.folder.Path("profile/addon_data/");
  for (auto _ : state)
  {
    size_t found = 0;
    for (const ADDON::AddonProps& props : fixture.records)
    {
      std::map<std::string, std::string> values;
      CVRINTinyXML definition;
      if (!definition.LoadFile(props.path + "resources/settings.xml"))
        state.SkipWithError("the definition did not load");
      Walk(definition, "default", values);
      CVRINTinyXML user;
      // A user file that does not load leaves the defaults standing and is no error, unlike a
      // missing definition.
      if (user.LoadFile(profile + props.id + "/settings.xml"))
        Walk(user, "value", values);
      found += values["setting4"].size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.bytes));
}
BENCHMARK(BM_DocumentsIntoAMap)->Unit(benchmark::kMillisecond);

void BM_LoadSettingsAndGetSetting(benchmark::State& state)
{
  const CFixture& fixture = Fixture();
  for (auto _ : state)
  {
    size_t found = 0;
    for (const ADDON::AddonProps& props : fixture.records)
    {
      // A new object per add-on and pass, so no settings held by an earlier object can spare the
      // reading.
      ADDON::CAddon addon(props);
      if (!addon.LoadSettings())
        state.SkipWithError("the settings did not load");
      found += addon.GetSetting("setting4").size();
    }
    // Shows that the user files were really used: "user value 2" has 12 characters, so 1,000
    // add-ons give 12,000, whereas the 19 characters of the default would give 19,000.
    if (found != AddonCount * std::string("user value 2").size())
      state.SkipWithError("the user's values were not read");
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.bytes));
}
BENCHMARK(BM_LoadSettingsAndGetSetting)->Unit(benchmark::kMillisecond);

// The two names must match the registered benchmark functions, with the baseline first; if there
// is no ratio, the last line is left out.
void PrintSummary(const CThroughputReporter& reporter)
{
  reporter.PrintThroughputs(Fixture().bytes, 30);
  double ratio = 0;
  if (reporter.Ratio("BM_DocumentsIntoAMap", "BM_LoadSettingsAndGetSetting", ratio))
    std::printf("  %d add-ons: time of LoadSettings and GetSetting / documents into a map = %.2f\n",
                AddonCount, ratio);
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // File access is wired before anything is loaded through it.
  testsupport::WireVfs();
  // Creates the 2,000 files up front, so that this work falls before the run.
  Fixture();
  CThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
