// 200 film look-ups through the test movie scraper add-on (a search and
// the details of its first hit: FindMovie, then GetVideoDetails) against
// pages on a private nginx, and the same work without the add-on around
// it: the same scraper document in a bare CScraperParser, the same three
// functions over the same pages fetched with a bare CCurlFile, the results
// read with the same XML and video-tag code, in the same run. The ratio is
// add-on time over bare time.

#include "BenchMain.h"
#include "addons/AddonMgr.h"
#include "addons/AddonsServices.h"
#include "addons/AddonsWiring.h"
#include "addons/scrapers/Scraper.h"
#include "addons/scrapers/ScrapersWiring.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/CurlFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/ScraperParser.h"
#include "items/ScraperUrl.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// Times the same film look-up done in two ways against one local server. A single Setup writes the
// server's pages and two add-ons, points the special paths at a temporary folder and starts the
// add-on manager. BM_FilmLookups then loads the add-on and the bare parser from the same text,
// runs one look-up of each as a warm-up, and times blocks of Runs look-ups per side. The ratio
// goes through g_ratio to the summary printed from main().
constexpr int Runs = 200;

using Clock = std::chrono::steady_clock;

// Stays 0 when the benchmark is skipped before it has a result.
double g_ratio = 0;

double SecondsSince(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Read(const std::filesystem::path& path)
{
  return testsupport::ReadFile(path);
}

// The pages, the scraper add-on installed in a user folder of its own and
// the same document for the bare parser, the server's address written in.
struct Setup
{
  // Turns the q argument of a search into a file name under results; a title without a file gets a
  // 404.
  testsupport::CNginxServer nginx{"    location /search { try_files /results/$arg_q.xml =404; }\n"};
  testsupport::CTempFolder folder{"pemtar-scraperbench"};
  std::string server;
  std::string document;
  std::string library;
  bool ready = false;

  Setup()
  {
    // An early return leaves ready false, which the benchmark checks before it uses anything else
    // here.
    if (!nginx.Running() || !folder.IsValid())
      return;
    // The address is expected to end in a slash. It is dropped because the paths appended below
    // bring their own.
    server = nginx.Url("");
    server.pop_back();
    const std::filesystem::path data = std::filesystem::path(PEMTAR_SOURCE_DIR) /
                                       "src/addons/scrapers/test/data";
    document = Read(data / "movies.xml");
    // Replaced before the text is used for either side, so that the add-on and the bare parser run
    // the same functions against the same server.
    TextUtils::Replace(document, "$INFO[server]", server);
    library = Read(data / "library.xml");

    // The %20 is really part of the file name: nginx leaves $arg_q as it came in the request,
    // still encoded. Only the first entity's link has a page behind it, because neither side
    // follows the second.
    Write(nginx.Root() / "results/Amber%20Harbour.xml",
          "<results><entity><title>Amber Harbour</title><year>2001</year><url>" + server +
              "/film/amber.xml</url></entity><entity><title>Amber Harbour Returns</title>"
              "<year>2004</year><url>" +
              server + "/film/amber2.xml</url></entity></results>");
    Write(nginx.Root() / "film/amber.xml",
          "<details><title>Amber Harbour</title><year>2001</year><plot>A ship waits in a "
          "harbour of amber light.</plot><genre>Drama</genre><director>A. Person</director>"
          "<runtime>101</runtime></details>");

    // The folders and paths have to be in place before the add-on manager starts below. Only
    // home/addons gets add-ons; the other two addons folders stay empty.
    for (const char* root : {"home/addons", "vrin/addons", "vrinbin/addons", "profile", "temp"})
      std::filesystem::create_directories(folder.Path(root));
    CSpecialPaths::SetHomePath(folder.Path("home") + "/");
    CSpecialPaths::SetVrinPath(folder.Path("vrin") + "/");
    CSpecialPaths::SetVrinBinPath(folder.Path("vrinbin") + "/");
    CSpecialPaths::SetProfilePath(folder.Path("profile") + "/");
    CSpecialPaths::SetMasterProfilePath(folder.Path("profile") + "/");
    CSpecialPaths::SetTempPath(folder.Path("temp") + "/");
    const std::filesystem::path addons = folder.Root() / "home/addons";
    Write(addons / "scraper.library.bench/addon.xml",
          Descriptor("scraper.library.bench", "vrin.metadata.scraper.library", "library.xml", ""));
    Write(addons / "scraper.library.bench/library.xml", library);
    // The film add-on imports the library add-on by id and version. The 1.0.0 here has to agree
    // with the version that Descriptor() writes for the library.
    Write(addons / "metadata.movies.bench/addon.xml",
          Descriptor("metadata.movies.bench", "vrin.metadata.scraper.movies", "scraper.xml",
                     "<import addon=\"scraper.library.bench\" version=\"1.0.0\"/>"));
    Write(addons / "metadata.movies.bench/scraper.xml", document);

    testsupport::WireVfs();
    WireSettings();
    WireVideo();
    WireAddons();
    WireScrapers();
    // A fixed locale keeps the run independent of the machine's language.
    CServiceStore<AddonsServices>::Update([](AddonsServices& table) {
      table.getCurrentLocale = [] { return std::string("en_GB"); };
    });
    CAdvancedSettings::GetInstance().Initialize();
    // Comes last, after the add-on files, the paths, the services and the settings it may need.
    ready = ADDON::CAddonMgr::GetInstance().Init();
  }

  // Makes the parent folders first, so callers can name a file in a folder that does not exist
  // yet.
  static void Write(const std::filesystem::path& path, const std::string& text)
  {
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteFile(path, text);
  }

  // The arguments go into the XML as they are, so they must already be valid there. An empty
  // imports gives an add-on that requires nothing.
  static std::string Descriptor(const std::string& id, const std::string& point,
                                const std::string& library, const std::string& imports)
  {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"" + id +
           "\" version=\"1.0.0\" name=\"" + id + "\" provider-name=\"Bench\"><requires>" + imports +
           "</requires><extension point=\"" + point + "\" library=\"" + library +
           "\"/><extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>"
           "</addon>";
  }
};

// Built on the first call and kept until the program ends, so the server and the folder outlast
// repeated runs of the benchmark.
Setup& TheSetup()
{
  static Setup setup;
  return setup;
}

// The add-on's run: a search, then the details of the best hit.
bool ThroughTheAddon(ADDON::CScraper& scraper, XFILE::CCurlFile& http)
{
  // The add-on gets a file name, while the bare side starts from a ready title and year. Working
  // these out of the name therefore counts as add-on time.
  const std::vector<CScraperUrl> hits = scraper.FindMovie(http, "Amber.Harbour.2001.mkv", true);
  if (hits.empty())
    return false;
  CVideoInfoTag tag;
  // The year comes from the details page, so the look-up counts only when that page was fetched
  // and read.
  return scraper.GetVideoDetails(http, hits.front(), true, tag) && tag.m_iYear == 2001;
}

// The same functions over the same pages with nothing around them.
bool ThroughTheBareParser(CScraperParser& parser, XFILE::CCurlFile& http)
{
  // The encoded title ends up as the q argument of the search, so it has to match the name of the
  // results file.
  parser.m_param[0] = CURL::Encode("Amber Harbour");
  parser.m_param[1] = "2001";
  CScraperUrl search;
  search.ParseString(parser.Parse("CreateSearchUrl", nullptr));
  // Checked because the first address is taken by index below.
  if (search.m_url.empty())
    return false;
  std::string page;
  if (!http.FetchToString(search.m_url[0].m_url, page))
    return false;
  // The parameters are set anew before each Parse, since their meaning changes with the function:
  // here the page and the address it came from.
  parser.m_param[0] = page;
  parser.m_param[1] = search.m_url[0].m_url;
  CVRINTinyXML results;
  results.Parse(parser.Parse("GetSearchResults", nullptr), TIXML_ENCODING_UTF8);
  const TiXmlElement* root = results.RootElement();
  // A missing root, entity or url turns into a null pointer that is passed down this chain, so the
  // one test below covers them all. The first entity is the 2001 film.
  const TiXmlElement* entity = root != nullptr ? root->FirstChildElement("entity") : nullptr;
  const TiXmlElement* link = entity != nullptr ? entity->FirstChildElement("url") : nullptr;
  if (link == nullptr || link->FirstChild() == nullptr)
    return false;
  CScraperUrl hit;
  hit.ParseElement(link);

  if (!http.FetchToString(hit.m_url[0].m_url, page))
    return false;
  // The details function takes the page first and its address third, unlike the search results
  // function. The second slot is reset because it still holds the search address.
  parser.m_param[0] = page;
  parser.m_param[1] = "";
  parser.m_param[2] = hit.m_url[0].m_url;
  CVRINTinyXML details;
  details.Parse(parser.Parse("GetDetails", nullptr), TIXML_ENCODING_UTF8);
  CVideoInfoTag tag;
  return tag.Load(details.RootElement(), true) && tag.m_iYear == 2001;
}

void BM_FilmLookups(benchmark::State& state)
{
  Setup& setup = TheSetup();
  if (!setup.ready)
  {
    state.SkipWithError("nginx or the add-on manager did not start");
    return;
  }
  const ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon("metadata.movies.bench");
  if (scraper == nullptr || !scraper->Load())
  {
    state.SkipWithError("the scraper add-on does not load");
    return;
  }
  testsupport::CTempFolder files{"pemtar-scraperbench-doc"};
  // The parser loads from a path, so the text kept in Setup is written out once more, away from
  // the add-on's own copy.
  const std::string documentPath = files.Path("scraper.xml");
  testsupport::WriteFile(documentPath, setup.document);
  CScraperParser parser;
  CVRINTinyXML library;
  if (!parser.Load(documentPath) || !library.Parse(setup.library))
  {
    state.SkipWithError("the bare parser does not load the document");
    return;
  }
  // Gives the bare parser the library's functions, which the add-on gets through its import.
  parser.AppendDocument(&library);

  // A client for each side, so that neither profits from connections the other opened.
  XFILE::CCurlFile addonHttp;
  XFILE::CCurlFile bareHttp;
  // Connections and the pages in the server's cache, for both sides.
  if (!ThroughTheAddon(*scraper, addonHttp) || !ThroughTheBareParser(parser, bareHttp))
  {
    state.SkipWithError("a warm-up look-up failed");
    return;
  }

  double ours = 0;
  double bare = 0;
  for (auto _ : state)
  {
    // An iteration times 200 add-on look-ups as one block and then 200 bare ones. A failure in
    // either leaves the function before g_ratio is set.
    Clock::time_point start = Clock::now();
    for (int i = 0; i < Runs; ++i)
      if (!ThroughTheAddon(*scraper, addonHttp))
      {
        state.SkipWithError("an add-on look-up failed");
        return;
      }
    ours += SecondsSince(start);
    start = Clock::now();
    for (int i = 0; i < Runs; ++i)
      if (!ThroughTheBareParser(parser, bareHttp))
      {
        state.SkipWithError("a bare look-up failed");
        return;
      }
    bare += SecondsSince(start);
  }
  // Sums of 3.6 s and 3.0 s give 1.2. The millisecond counters are per iteration and so cover 200
  // look-ups: 3.6 s over three iterations shows as 1200 ms, or 6 ms a look-up.
  g_ratio = ours / bare;
  state.counters["addon_ms"] = ours * 1000 / static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bare * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio"] = g_ratio;
}
// Three iterations make 600 timed look-ups a side. Real time is used because much of a look-up is
// spent waiting for the server, which this thread's CPU time would leave out.
BENCHMARK(BM_FilmLookups)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  // The lambda captures nothing, which is why the ratio is kept in a global.
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d film look-ups (search and details) through the scraper add-on against the "
                "bare parser and HTTP client: ratio %.3f (goal <= 1.3)\n",
                Runs, g_ratio);
  });
}
