// The NFO and scraper vocabulary of the video record: what Save writes for
// each element name, and how Load and ParseDetails merge small NFO files.

#include "core/VRINTinyXML.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "video/VideoInfoTag.h"
#include "video/test/FilledTags.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

using videotest::FilledTag;

// PEMTAR_TEST_DATA has to be a path to the folder of the sample files. It is turned into a
// std::string first, so that + joins text instead of adding pointers.
std::string Fixture(const std::string& name)
{
  return testsupport::ReadFile(std::string(PEMTAR_TEST_DATA) + "/" + name);
}

// The printer's default layout is used, with four spaces per level and a newline after each
// element, so expected strings in the tests below contain that white space. In a saved movie,
// <set> is one level down and its <name> two, hence eight spaces before <name>.
std::string Printed(const TiXmlNode& node)
{
  TiXmlPrinter printer;
  node.Accept(&printer);
  return printer.Str();
}

// A failed Save is recorded but does not stop the caller, because a function that returns a value
// cannot use ASSERT_TRUE. The text of whatever was written is still returned.
std::string SavedText(CVideoInfoTag& tag, const std::string& name, bool withPaths = true)
{
  TiXmlDocument document;
  EXPECT_TRUE(tag.Save(&document, name, withPaths));
  return Printed(document);
}

// Only direct children of the root are collected, so an element nested in <set> or <fileinfo> is
// not found here. Repeated elements collapse into one entry, which makes count() either 0 or 1.
// The text must have a root element, as the result of RootElement() is used without a test.
std::set<std::string> ChildNames(const std::string& xml)
{
  CVRINTinyXML document;
  document.Parse(xml);
  std::set<std::string> names;
  for (const TiXmlElement* child = document.RootElement()->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement())
    names.insert(child->ValueStr());
  return names;
}

class VideoInfoTagXml : public testing::Test
{
protected:
  // The item separator of the advanced settings, as the program starts with it.
  void SetUp() override { CAdvancedSettings::GetInstance().Initialize(); }

  // The fixture merged into tag.
  static void Read(CVideoInfoTag& tag, const std::string& fixture, bool prioritise = false)
  {
    // An ASSERT that fails here ends Read, not the test that called it. The caller goes on with a
    // tag into which nothing was merged, so its own checks may fail as well.
    CVRINTinyXML document;
    ASSERT_TRUE(document.Parse(Fixture(fixture))) << fixture;
    tag.ParseDetails(document.RootElement(), prioritise);
  }
};

TEST_F(VideoInfoTagXml, SaveWritesTheElementsOfEachName)
{
  // One filled tag is saved under four names, so any difference between the name sets comes from
  // the name alone and not from the data.
  CVideoInfoTag tag = FilledTag();
  const std::set<std::string> episodeOnly = {"season", "episode", "uniqueid", "displayseason",
                                             "displayepisode"};
  const std::set<std::string> musicOnly = {"track", "album"};
  struct Case
  {
    const char* name;
    bool episodeElements;
    bool musicElements;
  };
  // The flags say which group a name must have. For "musicvideo" the episode group has to be
  // absent and the music group present; for "movie" both have to be absent, even though the tag is
  // the same one.
  for (const Case& c : {Case{"movie", false, false}, Case{"tvshow", true, false},
                        Case{"episodedetails", true, false}, Case{"musicvideo", false, true}})
  {
    const std::set<std::string> names = ChildNames(SavedText(tag, c.name));
    for (const std::string& element : episodeOnly)
      EXPECT_EQ(c.episodeElements, names.count(element) == 1) << c.name << " " << element;
    for (const std::string& element : musicOnly)
      EXPECT_EQ(c.musicElements, names.count(element) == 1) << c.name << " " << element;
    for (const char* always : {"title", "originaltitle", "showtitle", "sorttitle", "rating",
                               "runtime", "thumb", "fanart", "episodeguide", "set", "fileinfo",
                               "actor", "namedseason", "resume", "dateadded", "file", "basepath"})
      EXPECT_EQ(1u, names.count(always)) << c.name << " " << always;
  }
  // The loop above saves with the default withPaths of true; this call passes false and expects
  // the path element to be gone.
  EXPECT_EQ(0u, ChildNames(SavedText(tag, "movie", false)).count("filenameandpath"));

  // The runtime is written in minutes, the unit in which it is read back, while m_duration holds
  // seconds: 5700 / 60 gives 95. Floating-point values come out with six decimals, as in 7.500000.
  const std::string movie = SavedText(tag, "movie");
  for (const char* part :
       {"<runtime>95</runtime>", "<rating>7.500000</rating>", "<premiered>2001-04-25</premiered>",
        "<dateadded>2021-06-07 08:09:10</dateadded>",
        "<namedseason number=\"1\">First</namedseason>",
        "<set>\n        <name>The Films</name>\n        <overview>All of them.</overview>",
        "<thumb aspect=\"poster\">http://example.invalid/p.jpg</thumb>",
        "<episodeguide>\n        <url>http://example.invalid/g</url>",
        "<thumb>http://example.invalid/ann.jpg</thumb>", "<codec>h264</codec>",
        "<aspect>1.750000</aspect>", "<channels>6</channels>", "<language>fre</language>",
        "<position>61.500000</position>"})
    EXPECT_NE(std::string::npos, movie.find(part)) << part;

  // An almost empty tag separates two kinds of element: those left out when there is nothing to
  // say, and those written regardless. The latter appear as <title></title> rather than <title />,
  // which TinyXML prints only for an element that has no child node, so an empty text node is
  // expected inside.
  CVideoInfoTag bare;
  bare.SetEpisodeGuideUntrimmed("http://example.invalid/plain-guide");
  const std::string empty = SavedText(bare, "movie");
  for (const char* absent : {"originaltitle", "showtitle", "sorttitle", "set", "fileinfo"})
    EXPECT_EQ(0u, ChildNames(empty).count(absent)) << absent;
  for (const char* part :
       {"<title></title>", "<votes></votes>", "<plot></plot>", "<lastplayed></lastplayed>",
        "<episodeguide>http://example.invalid/plain-guide</episodeguide>"})
    EXPECT_NE(std::string::npos, empty.find(part)) << part;

  // The extra element lives on the stack, whereas a TinyXML parent deletes its children. Save must
  // therefore insert a copy, and the check wants that copy after everything else in the root.
  TiXmlElement extra("extra");
  extra.InsertEndChild(TiXmlText("last"));
  TiXmlDocument document;
  EXPECT_FALSE(tag.Save(nullptr, "movie"));
  EXPECT_TRUE(tag.Save(&document, "movie", true, &extra));
  EXPECT_EQ("extra", document.RootElement()->LastChild()->ValueStr());
}

TEST_F(VideoInfoTagXml, SavedFilesAreWellFormedAndStable)
{
  testsupport::CTempFolder folder("pemtar-nfo");
  for (const char* name : {"movie", "tvshow", "episodedetails", "musicvideo"})
  {
    CVideoInfoTag tag = FilledTag();
    // These characters need escaping in XML. Written raw, & and < would make xmllint reject the
    // file; a missing decode on loading would show up in the title comparison below.
    tag.m_strTitle = "Ampersand & <angle> \"quote\"";
    const std::string first = SavedText(tag, name);
    const std::string path = folder.Path(std::string(name) + ".nfo");
    testsupport::WriteFile(path, first);
    // xmllint is a second parser, independent of TinyXML, and returns 0 for a well-formed file.
    // --noout keeps it from echoing the document.
    EXPECT_EQ(0, testsupport::RunTool({"xmllint", "--noout", path})) << name;

    CVRINTinyXML document;
    ASSERT_TRUE(document.Parse(first));
    CVideoInfoTag loaded;
    ASSERT_TRUE(loaded.Load(document.RootElement()));
    EXPECT_EQ(tag.m_strTitle, loaded.m_strTitle);
    // Comparing the text of a second save covers every element that Save writes under this name
    // without listing fields. An element that Load drops or alters would change the text. The same
    // name must be used again, since the name decides which elements are written.
    EXPECT_EQ(first, SavedText(loaded, name)) << name;
  }
}

TEST_F(VideoInfoTagXml, LoadResetsUnlessAppendingAndAppendDoublesLists)
{
  CVideoInfoTag tag;
  EXPECT_FALSE(tag.Load(nullptr));
  tag.m_strPlot = "kept only when appending";
  CVRINTinyXML document;
  // SavedText takes a non-const reference, which cannot bind to the temporary that FilledTag()
  // returns. Dereferencing the unique_ptr gives an lvalue, and the object lives until the whole
  // statement is done.
  ASSERT_TRUE(document.Parse(SavedText(*std::make_unique<CVideoInfoTag>(FilledTag()), "movie")));
  ASSERT_TRUE(tag.Load(document.RootElement()));
  EXPECT_EQ("A long plot.", tag.m_strPlot);
  // Appending the same document overwrites single values with equal ones, so title and year look
  // unchanged, but adds to lists: two genres become four, two cast entries become four, and the
  // streams of each kind reach two.
  ASSERT_TRUE(tag.Load(document.RootElement(), true));
  EXPECT_EQ("The Film", tag.m_strTitle);
  EXPECT_EQ(2001, tag.m_iYear);
  EXPECT_EQ((std::vector<std::string>{"Drama", "Crime", "Drama", "Crime"}), tag.m_genre);
  EXPECT_EQ(4u, tag.GetCastEntries().size());
  EXPECT_EQ(2, tag.GetStreamDetails().GetVideoStreamCount());
  EXPECT_EQ(2, tag.GetStreamDetails().GetAudioStreamCount());
  EXPECT_EQ(2, tag.GetStreamDetails().GetSubtitleStreamCount());

  // The counterpart to appending: after two loads with false, the cast still has 2 entries where
  // appending gave 4, so the second load must have started from a reset tag.
  CVideoInfoTag plain;
  plain.m_strPlot = "gone";
  ASSERT_TRUE(plain.Load(document.RootElement(), false));
  ASSERT_TRUE(plain.Load(document.RootElement(), false));
  EXPECT_EQ(2u, plain.GetCastEntries().size());
}

TEST_F(VideoInfoTagXml, SmallFixturesMergeAsTheVocabularySays)
{
  struct Case
  {
    const char* fixture;
    bool prioritise;
    // Fills the tag before the merge, so that the check can tell kept, replaced and extended
    // values apart.
    std::function<void(CVideoInfoTag&)> before;
    // Runs after the merge. An ASSERT inside it leaves only this function, and the loop goes on to
    // the next case.
    std::function<void(const CVideoInfoTag&)> check;
  };
  const auto none = [](CVideoInfoTag&) {};
  const auto oldGenre = [](CVideoInfoTag& t) { t.m_genre = {"Old"}; };
  // The old picture goes in through ParseString because the checks look at both the parsed list
  // m_url and the raw text m_xml.
  const auto oldThumb = [](CVideoInfoTag& t) {
    t.EditPictureURL().ParseString("<thumb>http://example.invalid/old.jpg</thumb>");
  };
  // Only the raw text is set, as the merge case compares m_xml and not a parsed list.
  const auto oldFanart = [](CVideoInfoTag& t) {
    t.m_fanart.m_xml = "<fanart><thumb>old.jpg</thumb></fanart>";
  };
  const std::vector<Case> cases = {
      {"rating_scaled.nfo", false, none,
       [](const CVideoInfoTag& t) {
         EXPECT_FLOAT_EQ(7.5f, t.m_fRating);
         EXPECT_EQ(7, t.m_iUserRating);
       }},
      {"rating_unscaled.nfo", false, none,
       [](const CVideoInfoTag& t) {
         EXPECT_FLOAT_EQ(7.5f, t.m_fRating);
         EXPECT_EQ(6, t.m_iUserRating);
       }},
      {"runtime_minutes.nfo", false, none,
       [](const CVideoInfoTag& t) { EXPECT_EQ(5700, t.m_duration); }},
      {"runtime_words.nfo", false, none,
       [](const CVideoInfoTag& t) { EXPECT_EQ(5700, t.m_duration); }},
      {"runtime_letters.nfo", false, [](CVideoInfoTag& t) { t.m_duration = 60; },
       [](const CVideoInfoTag& t) { EXPECT_EQ(0, t.m_duration); }},
      {"runtime_huge.nfo", false, none,
       [](const CVideoInfoTag& t) { EXPECT_EQ(INT_MAX, t.m_duration); }},
      {"runtime_hex.nfo", false, none,
       [](const CVideoInfoTag& t) { EXPECT_EQ(960, t.m_duration); }},
      {"genres.nfo", false, oldGenre,
       [](const CVideoInfoTag& t) {
         // Without priority the new genres follow the held one.
         EXPECT_EQ((std::vector<std::string>{"Old", "Drama", "Crime", "Noir"}), t.m_genre);
       }},
      {"genres.nfo", true, oldGenre,
       [](const CVideoInfoTag& t) {
         // With priority the held genre is dropped, unlike the pictures below, where the old entry
         // stays but moves to the end.
         EXPECT_EQ((std::vector<std::string>{"Drama", "Crime", "Noir"}), t.m_genre);
       }},
      {"genres_clear.nfo", false, oldGenre,
       [](const CVideoInfoTag& t) { EXPECT_EQ((std::vector<std::string>{"Western"}), t.m_genre); }},
      {"actors.nfo", false,
       [](CVideoInfoTag& t) {
         // The held entry has to disappear although prioritise is false: the two entries left both
         // come from the file.
         CastEntry held;
         held.name = "Held";
         t.EditCastEntries() = {held};
       },
       [](const CVideoInfoTag& t) {
         ASSERT_EQ(2u, t.GetCastEntries().size());
         EXPECT_EQ("Bob Actor", t.GetCastEntries()[0].name);
         EXPECT_EQ(-1, t.GetCastEntries()[0].order);
         EXPECT_EQ("Cy", t.GetCastEntries()[1].name);
         EXPECT_EQ("Side kick", t.GetCastEntries()[1].role);
       }},
      {"actors.nfo", true, none,
       [](const CVideoInfoTag& t) { EXPECT_EQ(2u, t.GetCastEntries().size()); }},
      {"thumbs.nfo", false, oldThumb,
       [](const CVideoInfoTag& t) {
         ASSERT_EQ(3u, t.GetPictureURL().m_url.size());
         EXPECT_EQ("http://example.invalid/old.jpg", t.GetPictureURL().m_url[0].m_url);
       }},
      {"thumbs.nfo", true, oldThumb,
       [](const CVideoInfoTag& t) {
         // Priority changes the order here, not the number: the two new pictures come first and
         // the old one is third, where without priority it was first.
         ASSERT_EQ(3u, t.GetPictureURL().m_url.size());
         EXPECT_EQ("http://example.invalid/new1.jpg", t.GetPictureURL().m_url[0].m_url);
         EXPECT_EQ("poster", t.GetPictureURL().m_url[0].m_aspect);
         EXPECT_EQ("http://example.invalid/old.jpg", t.GetPictureURL().m_url[2].m_url);
         // The raw text is a plain run of <thumb> elements with no root around them, in the same
         // order as m_url.
         EXPECT_EQ("<thumb aspect=\"poster\">http://example.invalid/new1.jpg</thumb>"
                   "<thumb>http://example.invalid/new2.jpg</thumb>"
                   "<thumb>http://example.invalid/old.jpg</thumb>",
                   t.GetPictureURL().m_xml);
       }},
      {"fanart.nfo", false, oldFanart,
       [](const CVideoInfoTag& t) {
         // Two <fanart> elements stand side by side, old before new. The new one keeps its url and
         // preview attributes and is printed without line breaks or indentation.
         EXPECT_EQ("<fanart><thumb>old.jpg</thumb></fanart>"
                   "<fanart url=\"http://example.invalid/\"><thumb "
                   "preview=\"p.jpg\">f1.jpg</thumb></fanart>",
                   t.m_fanart.m_xml);
       }},
      {"fanart.nfo", true, none,
       [](const CVideoInfoTag& t) {
         EXPECT_EQ("http://example.invalid/f1.jpg", t.m_fanart.GetImageURL());
       }},
      {"set_simple.nfo", false, none,
       [](const CVideoInfoTag& t) {
         EXPECT_EQ("Trilogy", t.m_strSet);
         EXPECT_EQ("", t.GetSetOverview());
       }},
      {"set_structured.nfo", false, none,
       [](const CVideoInfoTag& t) {
         EXPECT_EQ("Trilogy", t.m_strSet);
         EXPECT_EQ("Three films.", t.GetSetOverview());
       }},
      {"namedseason.nfo", false,
       [](CVideoInfoTag& t) {
         // Season 3 is set beforehand and must survive next to season 1 from the file, so named
         // seasons are merged by number and the map is not replaced.
         t.EditNamedSeasons() = {{3, "Held"}};
       },
       [](const CVideoInfoTag& t) {
         EXPECT_EQ((std::map<int, std::string>{{1, "Beginnings"}, {3, "Held"}}),
                   t.GetNamedSeasons());
       }},
      {"episodeguide_text.nfo", false, none,
       [](const CVideoInfoTag& t) {
         // The stored guide is in the full form with a <url> child. The next case expects that
         // form too, with its cache attribute kept.
         EXPECT_EQ("<episodeguide><url>http://example.invalid/g</url></episodeguide>",
                   t.GetEpisodeGuide());
       }},
      {"episodeguide_xml.nfo", false, none,
       [](const CVideoInfoTag& t) {
         EXPECT_EQ(
             "<episodeguide><url cache=\"show.json\">http://example.invalid/g</url></episodeguide>",
             t.GetEpisodeGuide());
       }},
      {"fileinfo.nfo", false, none,
       [](const CVideoInfoTag& t) {
         EXPECT_EQ(1, t.GetStreamDetails().GetVideoStreamCount());
         EXPECT_EQ("h264", t.GetStreamDetails().GetVideoCodec());
         EXPECT_EQ("left_right", t.GetStreamDetails().GetStereoMode());
         EXPECT_FLOAT_EQ(1.778f, t.GetStreamDetails().GetVideoAspect());
         EXPECT_EQ(5730, t.GetStreamDetails().GetVideoDuration());
         EXPECT_EQ("ac3", t.GetStreamDetails().GetAudioCodec(1));
         EXPECT_EQ("eng", t.GetStreamDetails().GetAudioLanguage(1));
         EXPECT_EQ(6, t.GetStreamDetails().GetAudioChannels());
         EXPECT_EQ("ger", t.GetStreamDetails().GetSubtitleLanguage());
         // A stream points back to the details object that owns it. After the merge this has to be
         // the object inside the tag; a pointer to some other CStreamDetails used on the way would
         // fail here.
         EXPECT_EQ(&t.GetStreamDetails(),
                   t.GetStreamDetails().GetNthStream(CStreamDetail::AUDIO, 2)->m_pParent);
       }},
      {"urlencoded.nfo", false, none,
       [](const CVideoInfoTag& t) {
         EXPECT_EQ("The Film", t.m_strTitle);
         // The remaining %25 shows that decoding happens at most once, since another pass would
         // turn it into a bare percent sign. Genres and actor names, checked below, are not
         // decoded at all.
         EXPECT_EQ("50%25", t.m_strPlot);
         EXPECT_EQ("2001-04-25", t.GetPremiered().GetAsDBDate());
         EXPECT_EQ((std::vector<std::string>{"Not%20Decoded"}), t.m_genre);
         EXPECT_EQ("Ann%20Actor", t.GetCastEntries().at(0).name);
       }},
      {"display.nfo", false, none,
       [](const CVideoInfoTag& t) {
         EXPECT_EQ(3, t.GetSpecialSortSeason());
         EXPECT_EQ(4096, t.GetSpecialSortEpisode());
       }},
      {"scalars.nfo", false,
       [](CVideoInfoTag& t) {
         // None of these values is a default, so clearing can be told from leaving alone. The
         // merge must empty the plot and set the year to 0, but keep episode 9 and the original
         // title.
         t.m_strPlot = "old plot";
         t.SetEpisode(9);
         t.m_iYear = 1999;
         t.m_strOriginalTitle = "untouched";
       },
       [](const CVideoInfoTag& t) {
         EXPECT_EQ("Pilot", t.m_strTitle);
         EXPECT_EQ(1, t.GetSeason());
         EXPECT_EQ(9, t.GetEpisode());
         EXPECT_EQ(0, t.m_iYear);
         EXPECT_EQ("", t.m_strPlot);
         EXPECT_EQ("untouched", t.m_strOriginalTitle);
         EXPECT_EQ("2001-04-25", t.m_lastPlayed.GetAsDBDate());
         EXPECT_EQ("2002-05-06", t.GetFirstAired().GetAsDBDate());
         EXPECT_EQ("2021-06-07 08:09:10", t.m_dateAdded.GetAsDBDateTime());
         EXPECT_DOUBLE_EQ(61.5, t.GetResumePoint().timeInSeconds);
         EXPECT_DOUBLE_EQ(5730.0, t.GetResumePoint().totalTimeInSeconds);
         EXPECT_EQ((std::vector<std::string>{"Singer", "Band", "Choir"}), t.GetArtist());
       }},
  };
  for (const Case& c : cases)
  {
    // The checks sit in lambdas, so a failure by itself would give only a line in the table. The
    // trace adds the fixture and the flag, which is needed where one fixture is listed twice, such
    // as genres.nfo.
    SCOPED_TRACE(std::string(c.fixture) + (c.prioritise ? " prioritised" : ""));
    // A new tag for each case keeps merged lists from leaking into the next one. The order is
    // fixed: before sets the old state, Read merges, check compares.
    CVideoInfoTag tag;
    c.before(tag);
    Read(tag, c.fixture, c.prioritise);
    c.check(tag);
  }
}

TEST_F(VideoInfoTagXml, RuntimeThatIsNoNumberOfMinutesWarns)
{
  testsupport::CLogCapture log;
  struct Case
  {
    const char* text;
    int seconds;
    const char* warning; // nullptr: no line
  };
  // Results are seconds: 95 * 60 = 5700. A leading 0 means octal, so "010" is 8 minutes and 480
  // seconds, without a warning because the whole text was used as a number. Trailing line breaks
  // are not worth a warning either, while other text after the number is. A value too large for
  // int ends at INT_MAX instead of wrapping.
  for (const Case& c : {Case{"95", 5700, nullptr}, Case{"95 min", 5700, "'95 min' as 95 minutes"},
                        Case{"long", 0, "'long' as 0 minutes"}, Case{"95\r\n", 5700, nullptr},
                        Case{"010", 480, nullptr}, Case{"99999999999", INT_MAX, nullptr}})
  {
    // Drops what earlier cases logged. Otherwise the warning for "long" would still be there when
    // "95\r\n" expects no <runtime> line.
    log.TakeText();
    EXPECT_EQ(c.seconds, CVideoInfoTag::GetDurationFromMinuteString(c.text)) << c.text;
    const std::string text = log.Text();
    // With no warning expected, any mention of <runtime> fails the case. Otherwise level, function
    // name and wording are all compared, so a change to the message must be made here too.
    if (c.warning == nullptr)
      EXPECT_EQ(std::string::npos, text.find("<runtime>")) << c.text;
    else
      EXPECT_NE(std::string::npos,
                text.find(std::string("WARNING: CVideoInfoTag::GetDurationFromMinuteString "
                                      "<runtime> should be in minutes. Interpreting ") +
                          c.warning))
          << text;
  }
}

TEST_F(VideoInfoTagXml, ElementsTooDeepToPrintAreSkipped)
{
  // Built by hand, past the bound the document reader would have refused.
  TiXmlElement movie("movie");
  for (const char* name : {"fanart", "episodeguide"})
  {
    TiXmlElement outer(name);
    TiXmlElement inner("x");
    inner.InsertEndChild(TiXmlText("deep"));
    // The chain grows from the inside out because InsertEndChild stores a copy: adding to inner
    // after it was inserted would not reach the tree. The wrapper holds its own copy, so
    // overwriting inner with it loses nothing.
    for (int depth = 0; depth < CVRINTinyXML::MaxDepth + 10; ++depth)
    {
      TiXmlElement wrapper("x");
      wrapper.InsertEndChild(inner);
      inner = wrapper;
    }
    outer.InsertEndChild(inner);
    movie.InsertEndChild(outer);
  }
  // InsertEndChild returns the copy that now sits in movie, so the text lands in the tree and not
  // in the temporary. The title comes after both deep elements, which proves that skipping them
  // does not end the parse.
  movie.InsertEndChild(TiXmlElement("title"))->InsertEndChild(TiXmlText("Still read"));
  CVideoInfoTag tag;
  tag.ParseDetails(&movie);
  EXPECT_EQ("Still read", tag.m_strTitle);
  EXPECT_EQ("", tag.m_fanart.m_xml);
  EXPECT_EQ("", tag.GetEpisodeGuide());

  // A shallow one of the same kind is read.
  CVRINTinyXML shallow;
  ASSERT_TRUE(shallow.Parse("<movie><fanart><thumb>f.jpg</thumb></fanart></movie>"));
  // The same tag is used again. A merge without priority appends to m_xml, as the fanart case
  // above shows, so an exact match also confirms that nothing of the deep element was left behind.
  tag.ParseDetails(shallow.RootElement());
  EXPECT_EQ("<fanart><thumb>f.jpg</thumb></fanart>", tag.m_fanart.m_xml);
}

} // namespace
