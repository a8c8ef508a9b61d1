// The scraper add-on as the manager makes it: its options from the
// descriptor, content kinds, per-path settings, the loading of its document
// and libraries, its cache folder and whether a library path uses it.

#include "addons/scrapers/test/ScraperFixture.h"

#include "addons/AddonMgr.h"
#include "addons/scrapers/Scraper.h"
#include "filesystem/CurlFile.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using ADDON::CONTENT_TYPE;
using ADDON::CScraper;
using ADDON::CScraperError;

// A small document with one working function, for tests that need a scraper that loads and is not
// empty. The XML parser turns the entities into angle brackets, so the output reads as a url
// element.
constexpr const char* SearchingDocument =
    "<scraper><CreateSearchUrl dest=\"3\"><RegExp input=\"$$1\" "
    "output=\"&lt;url&gt;x&lt;/url&gt;\" "
    "dest=\"3\"><expression/></RegExp></CreateSearchUrl></scraper>";

// Adds nothing to the fixture and just gives these tests a suite name of their own.
class ScraperTest : public scraperstest::CScraperTest
{};

TEST_F(ScraperTest, DescriptorOptionsAndTypeSetTheScraper)
{
  struct Case
  {
    const char* id;
    const char* point;
    const char* attributes;
    bool requiresSettings;
    int persistenceMinutes;
    CONTENT_TYPE content;
  };
  // Just the exact text "true" sets requiressettings, so "True" leaves it off. The persistence is
  // read as hours and minutes: "48:00" gives 2880 minutes, while "1:30" and "0130x" do not have
  // the accepted form and give zero.
  const Case cases[] = {
      {"s.plain", "vrin.metadata.scraper.movies", "", false, 0, ADDON::CONTENT_MOVIES},
      {"s.required", "vrin.metadata.scraper.tvshows", "requiressettings=\"true\"", true, 0,
       ADDON::CONTENT_TVSHOWS},
      {"s.capital", "vrin.metadata.scraper.musicvideos", "requiressettings=\"True\"", false, 0,
       ADDON::CONTENT_MUSICVIDEOS},
      {"s.long", "vrin.metadata.scraper.albums", "cachepersistence=\"48:00\"", false, 48 * 60,
       ADDON::CONTENT_ALBUMS},
      {"s.short", "vrin.metadata.scraper.artists", "cachepersistence=\"1:30\"", false, 0,
       ADDON::CONTENT_ARTISTS},
      {"s.nocolon", "vrin.metadata.scraper.movies", "cachepersistence=\"0130x\"", false, 0,
       ADDON::CONTENT_MOVIES},
  };
  // The add-ons are written first and then found by one Rescan. The language is added to each
  // descriptor, so it is checked beside every other option.
  for (const Case& c : cases)
    AddScraper(c.id, c.point, std::string(c.attributes) + " language=\"de\"");
  Rescan();

  // Spans are compared by adding them to the same fixed date and comparing the two results.
  const CDateTime start(2020, 1, 1, 0, 0, 0);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.id);
    const ADDON::ScraperPtr scraper = Installed(c.id);
    ASSERT_NE(scraper, nullptr);
    EXPECT_EQ(scraper->Language(), "de");
    EXPECT_EQ(scraper->RequiresSettings(), c.requiresSettings);
    EXPECT_EQ(scraper->Content(), c.content);
    EXPECT_TRUE(scraper->Supports(c.content));
    EXPECT_FALSE(scraper->Supports(ADDON::CONTENT_NONE));
    CDateTimeSpan expected;
    // The arguments are days, hours, minutes and seconds, so 2880 minutes become 48 hours and 0
    // minutes.
    expected.SetDateTimeSpan(0, c.persistenceMinutes / 60, c.persistenceMinutes % 60, 0);
    EXPECT_TRUE(start + scraper->CachePersistence() == start + expected);

    // A clone keeps the options and loads a document of its own.
    const auto clone = std::dynamic_pointer_cast<CScraper>(scraper->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Language(), "de");
    EXPECT_EQ(clone->Content(), c.content);
  }
}

// The two directions do not mirror each other: "music" is read as albums, but albums are written
// as "albums". Names are matched with their case, so "Movies" is no known content.
TEST_F(ScraperTest, ContentNamesAndKinds)
{
  EXPECT_EQ(ADDON::TranslateContent(ADDON::CONTENT_ALBUMS), "albums");
  EXPECT_EQ(ADDON::TranslateContent("music"), ADDON::CONTENT_ALBUMS);
  EXPECT_EQ(ADDON::TranslateContent("Movies"), ADDON::CONTENT_NONE);
  EXPECT_EQ(ADDON::TranslateContent("movies"), ADDON::CONTENT_MOVIES);
  EXPECT_EQ(ADDON::TranslateContent(ADDON::CONTENT_NONE), "unknown");
  EXPECT_EQ(ADDON::TranslateContent(ADDON::CONTENT_NONE, true), testsupport::ShippedEnglish(231));
  // Guards the comparison above, which would also hold if both texts were empty.
  EXPECT_FALSE(testsupport::ShippedEnglish(231).empty());
  // This value gets an empty name, unlike CONTENT_NONE, which is called "unknown".
  EXPECT_EQ(ADDON::TranslateContent(static_cast<CONTENT_TYPE>(7)), "");
  EXPECT_EQ(ADDON::ScraperTypeFromContent(ADDON::CONTENT_TVSHOWS), ADDON::ADDON_SCRAPER_TVSHOWS);
  EXPECT_EQ(ADDON::ScraperTypeFromContent(ADDON::CONTENT_NONE), ADDON::ADDON_UNKNOWN);
}

// Settings for a path live in the scraper object: they start from the add-on's defaults, are
// overlaid with the XML given and are written back as one line of XML.
TEST_F(ScraperTest, PathSettingsApplyOverTheDefaultsAndExportCompact)
{
  AddScraper("s.settings", "vrin.metadata.scraper.movies", "", "", SearchingDocument,
             scraperstest::ServerSettings("http://default"));
  AddScraper("s.nosettings", "vrin.metadata.scraper.movies", "", "", SearchingDocument);
  Rescan();

  const ADDON::ScraperPtr scraper = CScraper::FromAddon("s.settings");
  ASSERT_NE(scraper, nullptr);
  // An empty text means the defaults. The content given here replaces the one from the descriptor,
  // so a movie scraper now reports shows.
  EXPECT_TRUE(scraper->SetPathSettings(ADDON::CONTENT_TVSHOWS, ""));
  EXPECT_EQ(scraper->Content(), ADDON::CONTENT_TVSHOWS);
  EXPECT_EQ(scraper->GetSetting("server"), "http://default");
  // The export holds the default values too, not just those that were changed.
  EXPECT_EQ(scraper->GetPathSettings(), "<settings><setting id=\"plot\" value=\"true\" />"
                                        "<setting id=\"server\" value=\"http://default\" />"
                                        "</settings>");

  EXPECT_TRUE(scraper->SetPathSettings(
      ADDON::CONTENT_MOVIES,
      "<settings><setting id=\"server\" value=\"http://path\"/></settings>"));
  EXPECT_EQ(scraper->GetSetting("server"), "http://path");
  // The XML above names just the server, so plot keeps its default.
  EXPECT_EQ(scraper->GetSetting("plot"), "true");
  EXPECT_NE(scraper->GetPathSettings().find("value=\"http://path\""), std::string::npos);
  EXPECT_EQ(scraper->GetPathSettings().find('\n'), std::string::npos);
  // The user's own file is left alone.
  EXPECT_FALSE(std::filesystem::exists(Path("profile/addon_data/s.settings/settings.xml")));

  // Without settings: the content is stored all the same.
  const ADDON::ScraperPtr bare = CScraper::FromAddon("s.nosettings");
  ASSERT_NE(bare, nullptr);
  // False says that there were no settings to apply. It does not mean that the call had no effect.
  EXPECT_FALSE(bare->SetPathSettings(ADDON::CONTENT_TVSHOWS, ""));
  EXPECT_EQ(bare->Content(), ADDON::CONTENT_TVSHOWS);
  EXPECT_EQ(bare->GetPathSettings(), "");
}

// A scraper loads when its required libraries are enabled. An absent import marked optional and
// the import of vrin.metadata do not stop it, while a disabled library does.
TEST_F(ScraperTest, RequiredLibrariesLoadOrFailTheScraper)
{
  const std::string library =
      "<scraper><Shared dest=\"3\"><RegExp input=\"$$1\" output=\"shared\" dest=\"3\">"
      "<expression/></RegExp></Shared></scraper>";
  AddScraper("lib.on", "vrin.metadata.scraper.library", "", "", library, "", "lib.xml");
  AddScraper("lib.off", "vrin.metadata.scraper.library", "", "", library, "", "lib.xml");
  AddScraper("s.withlib", "vrin.metadata.scraper.movies", "",
             "<import addon=\"lib.on\" version=\"1.0.0\"/>"
             "<import addon=\"lib.absent\" version=\"1.0.0\" optional=\"true\"/>"
             "<import addon=\"vrin.metadata\" version=\"1.0.0\"/>",
             SearchingDocument);
  AddScraper("s.disabledlib", "vrin.metadata.scraper.movies", "",
             "<import addon=\"lib.off\" version=\"1.0.0\"/>", SearchingDocument);
  AddScraper("s.nodocument", "vrin.metadata.scraper.movies");
  // This document loads, but its single function holds no expression, which makes the scraper an
  // empty one.
  AddScraper("s.noop", "vrin.metadata.scraper.movies", "", "",
             "<scraper><GetDetails dest=\"3\"/></scraper>");
  Rescan();
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().DisableAddon("lib.off"));

  // The capture starts after the scan and the disabling, so messages from those steps do not enter
  // the counts below.
  testsupport::CLogCapture log;
  const ADDON::ScraperPtr withLib = CScraper::FromAddon("s.withlib");
  ASSERT_NE(withLib, nullptr);
  EXPECT_TRUE(withLib->Load());
  EXPECT_FALSE(withLib->IsEmptyScraper());
  EXPECT_FALSE(log.Has("failed to load scraper XML"));

  const ADDON::ScraperPtr disabled = CScraper::FromAddon("s.disabledlib");
  ASSERT_NE(disabled, nullptr);
  EXPECT_FALSE(disabled->Load());
  // One line for the failed load, none for the dependency itself.
  const std::string text = log.TakeText();
  EXPECT_EQ(testsupport::CountOf(text, "failed to load scraper XML from"), 1u);
  // The failed load may give one warning in total, so a further one about the dependency would
  // show here.
  EXPECT_EQ(testsupport::CountOf(text, "WARNING"), 1u) << text;
  EXPECT_EQ(testsupport::CountOf(text, "lib.off"), 0u) << text;
  EXPECT_THROW(disabled->IsEmptyScraper(), CScraperError);
  // The second call must throw as well: a failed load does not turn into an answer when asked
  // again.
  EXPECT_THROW(disabled->IsEmptyScraper(), CScraperError);
  // Catches the error once more to look at its fields. If nothing were thrown, this block would
  // pass in silence, and the two checks above are what reports that.
  try
  {
    disabled->IsEmptyScraper();
  }
  catch (const CScraperError& error)
  {
    EXPECT_TRUE(error.FAborted());
    EXPECT_EQ(error.Title(), "");
  }

  const ADDON::ScraperPtr noDocument = CScraper::FromAddon("s.nodocument");
  EXPECT_FALSE(noDocument->Load());
  const ADDON::ScraperPtr noop = CScraper::FromAddon("s.noop");
  EXPECT_TRUE(noop->IsEmptyScraper());
}

// The persistence from the descriptor decides what goes: 48 hours for s.keep and zero for s.drop.
// The old file is three days, or 72 hours, old, so s.keep loses that one and s.drop loses both.
TEST_F(ScraperTest, ClearCacheRemovesWhatOutlivedThePersistence)
{
  AddScraper("s.keep", "vrin.metadata.scraper.movies", "cachepersistence=\"48:00\"");
  AddScraper("s.drop", "vrin.metadata.scraper.movies", "cachepersistence=\"0130x\"");
  Rescan();
  for (const char* id : {"s.keep", "s.drop"})
  {
    Write(std::string("temp/scrapers/") + id + "/fresh.html", "fresh");
    Write(std::string("temp/scrapers/") + id + "/old.html", "old");
    // The tool sets the file's time back, so the test need not wait for a file to age.
    ASSERT_EQ(testsupport::RunTool({"touch", "-d", "3 days ago",
                                    Path(std::string("temp/scrapers/") + id + "/old.html")}),
              0);
  }
  CScraper::FromAddon("s.keep")->ClearCache();
  CScraper::FromAddon("s.drop")->ClearCache();
  EXPECT_TRUE(std::filesystem::exists(Path("temp/scrapers/s.keep/fresh.html")));
  EXPECT_FALSE(std::filesystem::exists(Path("temp/scrapers/s.keep/old.html")));
  EXPECT_FALSE(std::filesystem::exists(Path("temp/scrapers/s.drop/fresh.html")));
  EXPECT_FALSE(std::filesystem::exists(Path("temp/scrapers/s.drop/old.html")));

  // The cache folders are made when missing, and only under the cache.
  AddScraper("s.new", "vrin.metadata.scraper.movies");
  Rescan();
  // Clearing a cache that has no folder yet makes the folder.
  CScraper::FromAddon("s.new")->ClearCache();
  EXPECT_TRUE(std::filesystem::is_directory(Path("temp/scrapers/s.new")));
}

// Two scrapers differ just in whether a stored path names them. No scan is run, so the assignment
// alone counts as use.
TEST_F(ScraperTest, InUseWhenAVideoPathNamesIt)
{
  AddScraper("s.used", "vrin.metadata.scraper.movies");
  AddScraper("s.unused", "vrin.metadata.scraper.movies");
  Rescan();
  {
    // The block ends the life of this database object before the scrapers are asked.
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    auto assignment = std::make_shared<PathScraper>();
    assignment->addonId = "s.used";
    assignment->content = ScraperContentMovies;
    db.SetScraperForPath(Path("films") + "/", assignment, ScanSettings());
  }
  EXPECT_TRUE(CScraper::FromAddon("s.used")->IsInUse());
  EXPECT_FALSE(CScraper::FromAddon("s.unused")->IsInUse());
}

// A search function that names no address leaves nothing to read: no hits,
// and no read past the empty set.
TEST_F(ScraperTest, ASearchWithoutAnAddressFindsNothing)
{
  // Once parsed, the output is a single element called nothing, with no url element in it.
  AddScraper("s.noaddress", "vrin.metadata.scraper.movies", "", "",
             "<scraper><CreateSearchUrl dest=\"3\"><RegExp input=\"$$1\" "
             "output=\"&lt;nothing/&gt;\" dest=\"3\"><expression/></RegExp></CreateSearchUrl>"
             "</scraper>");
  Rescan();
  XFILE::CCurlFile http;
  EXPECT_TRUE(CScraper::FromAddon("s.noaddress")->FindMovie(http, "Amber Harbour", true).empty());
}

} // namespace
