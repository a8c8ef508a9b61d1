// Which NFO file an item takes and what it holds, and the art an item is
// stored with: local files by aspect, season ranges, actor portraits.

#include "filesystem/scrapers/NfoFile.h"
#include "filesystem/scrapers/NfoServices.h"
#include "items/FileItem.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/scanner/VideoScannerServices.h"
#include "video/scanner/VideoScraperServices.h"
#include "video/scanner/test/TestScraper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Creates the parent folders as needed. The default text serves the tests in which only the
// existence of a file counts.
void WriteFile(const std::filesystem::path& path, const std::string& text = "x")
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Gives each test an empty temporary tree and replaces the scraper's URL recognition with a small
// function, so that no scraper add-on is needed.
class NfoAndArtTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_tree.IsValid());
    testsupport::WireVfs();
    WireSettings();
    WireVideo();
    CAdvancedSettings::GetInstance().Initialize();
    // The scraper's URL test: a line that starts with "http://".
    m_nfo.Update([](NfoServices& table) {
      table.nfoUrl = [](const std::shared_ptr<ADDON::CScraper>& scraper, const std::string& text) {
        NfoUrlMatch match;
        const size_t at = text.find("http://");
        if (at != std::string::npos)
        {
          match.url.ParseString(text.substr(at, text.find('\n', at) - at));
          match.scraper = scraper;
        }
        return match;
      };
    });
  }

  std::string In(const std::string& relative) const { return m_tree.Path(relative); }

  testsupport::CTempFolder m_tree{"pemtar-nfo"};
  testsupport::CScopedServices<NfoServices> m_nfo;
};

// The files to create, the item to ask for and the NFO file it should get, all relative to the
// temporary tree.
struct NfoCase
{
  std::vector<const char*> files;
  const char* item;
  bool grabAny;
  // "" when no NFO file is taken.
  const char* expected;
};

// With grabAny, movie.nfo wins over the file's own name, and failing that a single other NFO file
// is taken; two of them are ambiguous and give none. Without it, only film.nfo fits film.mkv. For
// a DVD the search moves from VIDEO_TS to the folder above, and from cd1 likewise to the parent.
// Each case has a folder of its own, because the files of earlier cases stay in the tree.
TEST_F(NfoAndArtTest, TheNfoFileAnItemTakes)
{
  const NfoCase cases[] = {
      {{"own/film.mkv", "own/film.nfo"}, "own/film.mkv", false, "own/film.nfo"},
      {{"both/film.mkv", "both/film.nfo", "both/movie.nfo"},
       "both/film.mkv",
       true,
       "both/movie.nfo"},
      {{"both2/film.mkv", "both2/film.nfo", "both2/movie.nfo"},
       "both2/film.mkv",
       false,
       "both2/film.nfo"},
      {{"any/film.mkv", "any/other.nfo"}, "any/film.mkv", true, "any/other.nfo"},
      {{"notany/film.mkv", "notany/other.nfo"}, "notany/film.mkv", false, ""},
      {{"two/film.mkv", "two/a.nfo", "two/b.nfo"}, "two/film.mkv", true, ""},
      {{"dvd/VIDEO_TS/VIDEO_TS.IFO", "dvd/info.nfo"},
       "dvd/VIDEO_TS/VIDEO_TS.IFO",
       false,
       "dvd/info.nfo"},
      {{"disc/cd1/film.mkv", "disc/film.nfo"}, "disc/cd1/film.mkv", false, "disc/film.nfo"},
  };
  for (const NfoCase& c : cases)
  {
    for (const char* file : c.files)
      WriteFile(m_tree / file);
    const CFileItem item(In(c.item), false);
    // An expected "" has to stay empty; passing it through In() would turn it into a path of the
    // tree.
    const std::string expected = *c.expected != '\0' ? In(c.expected) : "";
    EXPECT_EQ(VIDEO::CVideoInfoScanner::FindNfoFile(item, c.grabAny), expected) << c.item;
  }
}

// The result depends on two findings, details in XML and a URL: both give NfoCombined, one gives
// NfoFull or NfoUrl, neither gives NfoNone. XML that breaks off is NfoError and yields no details.
TEST_F(NfoAndArtTest, NfoKinds)
{
  const auto scraper = std::make_shared<ADDON::CScraper>();
  struct Kind
  {
    const char* text;
    NfoResult result;
    const char* title;
    const char* url;
  };
  const Kind kinds[] = {
      {"<movie><title>Full</title></movie>", NfoFull, "Full", ""},
      {"http://example.test/movie/42\n", NfoUrl, "", "http://example.test/movie/42"},
      {"<movie><title>Mixed</title></movie>\nhttp://example.test/movie/7\n", NfoCombined, "Mixed",
       "http://example.test/movie/7"},
      {"<movie><title>Broken</title>", NfoError, "", ""},
      {"just words", NfoNone, "", ""},
  };
  for (const Kind& kind : kinds)
  {
    WriteFile(m_tree / "kind.nfo", kind.text);
    CNfoFile nfo;
    EXPECT_EQ(nfo.Create(In("kind.nfo"), scraper), kind.result) << kind.text;
    CVideoInfoTag tag;
    // Details are expected exactly for the kinds with a title here, so the title column doubles as
    // the flag.
    EXPECT_EQ(nfo.GetDetails(tag), *kind.title != '\0') << kind.text;
    EXPECT_EQ(tag.m_strTitle, kind.title);
    EXPECT_EQ(nfo.ScraperUrl().m_url.empty() ? "" : nfo.ScraperUrl().m_url[0].m_url, kind.url);
  }

  // A file holding two episodes gives the one asked for.
  WriteFile(m_tree / "two.nfo",
            "<episodedetails><title>One</title><episode>1</episode></episodedetails>\n"
            "<episodedetails><title>Two</title><episode>2</episode></episodedetails>\n");
  CNfoFile nfo;
  // The last argument is the episode wanted. Without the choice, the first block, "One", would be
  // the likely wrong answer.
  ASSERT_EQ(nfo.Create(In("two.nfo"), scraper, 2), NfoFull);
  CVideoInfoTag tag;
  ASSERT_TRUE(nfo.GetDetails(tag));
  EXPECT_EQ(tag.m_strTitle, "Two");
  nfo.Close();
  // Close drops the loaded text, so details must be fetched before it.
  EXPECT_FALSE(nfo.GetDetails(tag));
}

// The type follows from width divided by height: 600x900 is 0.67 and a poster, 1000x185 is about
// 5.4 and a banner, 400x300 is 1.33 and a thumb. 800x1000 is upright too, but at 0.8 already too
// wide for a poster.
TEST_F(NfoAndArtTest, LocalThumbTypeBySize)
{
  struct Size
  {
    unsigned int width;
    unsigned int height;
    const char* type;
  };
  for (const Size& size : {Size{600, 900, "poster"}, Size{1000, 185, "banner"},
                           Size{400, 300, "thumb"}, Size{800, 1000, "thumb"}})
    EXPECT_EQ(VIDEO::CVideoInfoScanner::ArtTypeForSize(size.width, size.height), size.type)
        << size.width << "x" << size.height;
}

// The scraper knows seasons 1 to 3 and the local file names season 5. The map must then run from
// -1 to 5 without a gap, so season 4 gets an entry although nothing offers art for it.
TEST_F(NfoAndArtTest, SeasonArtCoversLocalSeasonsBeyondTheScraper)
{
  WriteFile(m_tree / "Show/season05.tbn");
  CVideoInfoTag show;
  show.m_strPath = In("Show") + "/";
  for (int season = 1; season <= 3; ++season)
  {
    CScraperUrl::UrlEntry entry;
    entry.m_type = CScraperUrl::UrlEntry::UrlType::Season;
    entry.m_season = season;
    entry.m_aspect = "poster";
    entry.m_url = "http://example.test/season" + std::to_string(season) + ".jpg";
    show.EditPictureURL().m_url.push_back(entry);
  }
  VIDEO::SeasonArtMap seasonArt;
  // Art that is already in the map has priority: the scraper's season2.jpg must not replace it.
  seasonArt[2]["poster"] = "kept.jpg";
  VIDEO::CVideoInfoScanner::CollectSeasonArt(show, seasonArt, {"poster"}, true);

  std::vector<int> seasons;
  for (const auto& season : seasonArt)
    seasons.push_back(season.first);
  // Compared before the lookups below, since operator[] would itself add a season that is missing.
  EXPECT_EQ(seasons, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(seasonArt[1]["poster"], "http://example.test/season1.jpg");
  EXPECT_EQ(seasonArt[2]["poster"], "kept.jpg");
  EXPECT_TRUE(seasonArt[4].empty());
}

// A local file is found by the actor's name with the space as an underscore. An actor without one
// falls back to the first address in thumbUrl, and with neither the portrait stays empty.
TEST_F(NfoAndArtTest, ActorPortraitsFromTheActorsFolder)
{
  WriteFile(m_tree / "Film/.actors/John_Doe.jpg");
  // This is ".." followed by ".jpg". The file exists, so the third actor can end up with the web
  // address only if the name itself is refused.
  WriteFile(m_tree / "Film/.actors/...jpg");
  std::vector<CastEntry> cast(4);
  cast[0].name = "John Doe";
  cast[1].name = "Jane Roe";
  cast[1].thumbUrl.ParseString("http://example.test/jane.jpg");
  // Names that would reach outside the folder take no local file.
  cast[2].name = "..";
  cast[2].thumbUrl.ParseString("http://example.test/dots.jpg");
  cast[3].name = "../Film/.actors/John_Doe";
  VIDEO::CVideoInfoScanner::FindActorThumbs(cast, In("Film") + "/");
  EXPECT_EQ(cast[0].thumb, In("Film/.actors/John_Doe.jpg"));
  EXPECT_EQ(cast[1].thumb, "http://example.test/jane.jpg");
  EXPECT_EQ(cast[2].thumb, "http://example.test/dots.jpg");
  EXPECT_EQ(cast[3].thumb, "");
}

// Both rounds use the same item path and fanart XML and differ only in the content type, so the
// missing fanart can be put down to the item being an episode.
TEST_F(NfoAndArtTest, EpisodesGetNoFanart)
{
  const char* const fanart = "<fanart><thumb>http://example.test/fanart.jpg</thumb></fanart>";
  VIDEO::CVideoInfoScanner scanner;
  for (const bool episode : {false, true})
  {
    CFileItem item(In("Show/Show.S01E01.mkv"), false);
    item.GetVideoInfoTag()->m_fanart.m_xml = fanart;
    scanner.CollectArtwork(item, episode ? ScraperContentTvShows : ScraperContentMovies, false,
                           true, "");
    EXPECT_EQ(item.GetArt("fanart"), episode ? "" : "http://example.test/fanart.jpg");
  }
}

} // namespace
