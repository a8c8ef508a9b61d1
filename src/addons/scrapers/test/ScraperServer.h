#pragma once

// The test scrapers (test/data) installed as add-ons beside their scraper
// library, reading pages the test writes on a private nginx: searches are
// answered by results/<q>.xml, q as the request carries it.

#include "addons/scrapers/test/ScraperFixture.h"
#include "testsupport/Eventually.h"
#include "testsupport/HttpTestServers.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace scraperstest
{

inline testsupport::CNginxServer& Server()
{
  static testsupport::CNginxServer server(
      "    location /search { try_files /results/$arg_q.xml =404; }\n");
  return server;
}

inline std::string DataFile(const std::string& name)
{
  return testsupport::ReadFile(std::filesystem::path(PEMTAR_TEST_DATA) / name);
}

class CScraperServerTest : public CScraperTest
{
protected:
  void SetUp() override
  {
    CScraperTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(Server().Running());
    m_server = Server().Url("");
    m_server.pop_back();
    const std::string settings = ServerSettings(m_server);
    AddScraper("scraper.library.test", "vrin.metadata.scraper.library", "", "",
               DataFile("library.xml"), "", "library.xml");
    const std::string imports = "<import addon=\"scraper.library.test\" version=\"1.0.0\"/>";
    AddScraper("metadata.movies.test", "vrin.metadata.scraper.movies", "", imports,
               DataFile("movies.xml"), settings);
    AddScraper("metadata.tvshows.test", "vrin.metadata.scraper.tvshows", "", imports,
               DataFile("tvshows.xml"), settings);
    AddScraper("metadata.albums.test", "vrin.metadata.scraper.albums", "", "",
               DataFile("albums.xml"), settings);
    AddScraper("metadata.artists.test", "vrin.metadata.scraper.artists", "", "",
               DataFile("artists.xml"), settings);
    Rescan();
    m_log = Server().AccessLog().size();
  }

  // Writes a page under the served tree.
  void Page(const std::string& path, const std::string& text) const
  {
    const std::filesystem::path file = Server().Root() / path;
    std::filesystem::create_directories(file.parent_path());
    testsupport::WriteFile(file, text);
  }

  // The requests since the test began, one "METHOD URI STATUS" a line.
  std::string Requests() const { return Server().AccessLog().substr(m_log); }
  // Whether a request was logged: the server writes its line after the
  // answer, so the line may come a moment after the call that caused it.
  bool Requested(const std::string& line) const
  {
    return testsupport::Eventually([&] { return Requests().find(line) != std::string::npos; },
                                   std::chrono::seconds(10));
  }

  std::string m_server;
  size_t m_log = 0;
};

} // namespace scraperstest
