// The guide search's criteria over broadcasts put into the guide container,
// the text search compared with tv_grep over the same XMLTV file, and the
// channel criteria over the channels and groups of the running manager.
#include "pvr/epg/EpgSearchFilter.h"
#include "addons/AddonMgr.h"
#include "database/DatabaseManager.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/test/FileTvFixture.h"
#include "pvr/test/PVRChannelsFixture.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ToolRunner.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using EPG::BroadcastRef;
using EPG::EpgSearchFilter;

// One broadcast as the tests describe it. Times are UTC seconds. The defaults leave genre and
// broadcast id at 0, so a case names just the fields it is about; note that the outline comes
// before the plot.
struct Show
{
  Show(int64_t s, int64_t e, std::string t, std::string o = "", std::string p = "", int g = 0,
       unsigned int u = 0)
      : start(s), end(e), title(std::move(t)), outline(std::move(o)), plot(std::move(p)), genre(g),
        uid(u)
  {}
  int64_t start, end;
  std::string title, outline, plot;
  int genre;
  unsigned int uid;
};

BroadcastRef Broadcast(const Show& show)
{
  // Zeroed first, so that the fields not set below hold 0 or null. The text pointers borrow the
  // strings of show, which stay alive until the tag has been built.
  PVR_BROADCAST_INFO record{};
  // The record takes 32-bit times, so a show has to lie before 19 January 2038 to survive the
  // cast.
  record.startTime = static_cast<int32_t>(show.start);
  record.endTime = static_cast<int32_t>(show.end);
  record.strTitle = show.title.c_str();
  record.strPlotOutline = show.outline.c_str();
  record.strPlot = show.plot.c_str();
  record.iGenreType = show.genre;
  record.iUniqueBroadcastId = show.uid;
  return std::make_shared<EPG::CEpgInfoTag>(record);
}

CDateTime Local(int64_t utc)
{
  // Shows carry UTC seconds while the filter's window is given in local time, so expected and
  // assigned window bounds go through this conversion.
  CDateTime local;
  local.SetFromUTCDateTime(static_cast<time_t>(utc));
  return local;
}

std::string XmltvTime(int64_t utc)
{
  const std::time_t t = static_cast<std::time_t>(utc);
  std::tm parts{};
  // gmtime_r splits the time as UTC, which is what makes the fixed "+0000" in the format true. For
  // 0 the result is "19700101000000 +0000", 20 characters, well within the buffer.
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof(text), "%Y%m%d%H%M%S +0000", &parts);
  return text;
}

std::string Escape(const std::string& text)
{
  // Replaces the two characters that would start markup inside element text: "a<b & c" becomes
  // "a&lt;b &amp; c". Quotes stay as they are, so the result is meant for text between tags, not
  // for attribute values. Other bytes pass through one by one, which keeps UTF-8 sequences whole.
  std::string out;
  for (char c : text)
    out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
  return out;
}

class EpgSearchFilterTest : public pvrtest::PVRChannelsTest
{
protected:
  void TearDown() override
  {
    // The container is a singleton that outlives the test, so its guides are removed here;
    // otherwise they would widen the default window and add results in a later test.
    Container().Clear(false);
    PVRChannelsTest::TearDown();
  }

  static EPG::CEpgContainer& Container() { return EPG::CEpgContainer::GetInstance(); }

  // A guide of the container without channel, holding the shows.
  void AddGuide(int id, const std::string& name, const std::vector<Show>& shows)
  {
    // The guide is created by id and then fetched back from the container, so the entries go into
    // the guide that GuideSearch will look through. A failed assertion leaves just this helper,
    // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    Container().AddFromDatabase(id, name, "client");
    const auto guide = Container().GetById(id);
    ASSERT_NE(nullptr, guide);
    for (const Show& show : shows)
      guide->AddEntry(*Broadcast(show));
  }

  // Cut down to the full minute, 125 becoming 120 for instance, and read once per test, so all
  // times derived from it keep exact distances however long the test runs.
  const int64_t m_now = std::time(nullptr) / 60 * 60;
};

TEST_F(EpgSearchFilterTest, CriteriaOfOneBroadcastWithoutChannel)
{
  const int64_t t = m_now;
  // One row: set changes a new filter, show becomes the broadcast, accepted is the expected answer
  // and what names the row when it fails.
  struct Case
  {
    const char* what;
    std::function<void(EpgSearchFilter&)> set;
    Show show;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"no criteria", [](EpgSearchFilter&) {}, {t, t + 60, "A"}, true},
      {"unknown genre, not included",
       [](EpgSearchFilter& f) { f.m_iGenreType = 0x10; },
       {t, t + 60, "A", "", "", 0},
       false},
      {"unknown genre, included",
       [](EpgSearchFilter& f) {
         f.m_iGenreType = 0x10;
         f.m_bIncludeUnknownGenres = true;
       },
       {t, t + 60, "A", "", "", 0},
       true},
      {"other known genre, unknown included",
       [](EpgSearchFilter& f) {
         // Including unknown genres opens the filter to genre 0 alone. A known genre that differs,
         // 0x20 against 0x10, is still refused.
         f.m_iGenreType = 0x10;
         f.m_bIncludeUnknownGenres = true;
       },
       {t, t + 60, "A", "", "", 0x20},
       false},
      {"same genre",
       [](EpgSearchFilter& f) { f.m_iGenreType = 0x20; },
       {t, t + 60, "A", "", "", 0x20},
       true},
      {"exactly the minimum",
       [](EpgSearchFilter& f) {
         // Duration limits are in minutes, broadcast times in seconds. 30 * 60 seconds is exactly
         // the minimum of 30, and it is refused: the limits themselves are outside the accepted
         // range.
         f.m_iMinimumDuration = 30;
         f.m_iMaximumDuration = 60;
       },
       {t, t + 30 * 60, "A"},
       false},
      {"exactly the maximum",
       [](EpgSearchFilter& f) {
         // The upper limit is exclusive as well, so 60 minutes against a maximum of 60 fails,
         // while the 45 minutes of the next row pass.
         f.m_iMinimumDuration = 30;
         f.m_iMaximumDuration = 60;
       },
       {t, t + 60 * 60, "A"},
       false},
      {"between",
       [](EpgSearchFilter& f) {
         f.m_iMinimumDuration = 30;
         f.m_iMaximumDuration = 60;
       },
       {t, t + 45 * 60, "A"},
       true},
      {"other broadcast id",
       [](EpgSearchFilter& f) { f.m_iUniqueBroadcastId = 7; },
       {t, t + 60, "A", "", "", 0, 8},
       false},
      {"same broadcast id",
       [](EpgSearchFilter& f) { f.m_iUniqueBroadcastId = 7; },
       {t, t + 60, "A", "", "", 0, 7},
       true},
      {"starts before the window",
       [t](EpgSearchFilter& f) {
         // The window opens one second after the show starts, which is enough to refuse it
         // although the show ends inside. The far end keeps the other bound out of the decision.
         f.m_startDateTime = Local(t + 1);
         f.m_endDateTime = Local(t + 7200);
       },
       {t, t + 60, "A"},
       false},
      {"ends at the window's end",
       [t](EpgSearchFilter& f) {
         // Both bounds are inclusive: the show starts at the window's first second and ends at its
         // last. The next row moves the end back by one second, to t + 59, and the show drops out.
         f.m_startDateTime = Local(t);
         f.m_endDateTime = Local(t + 60);
       },
       {t, t + 60, "A"},
       true},
      {"ends after the window",
       [t](EpgSearchFilter& f) {
         f.m_startDateTime = Local(t);
         f.m_endDateTime = Local(t + 59);
       },
       {t, t + 60, "A"},
       false},
      {"text in the outline",
       [](EpgSearchFilter& f) { f.m_strSearchTerm = "storm"; },
       {t, t + 60, "Weather", "A STORM comes"},
       true},
      {"text only in the plot",
       [](EpgSearchFilter& f) { f.m_strSearchTerm = "storm"; },
       {t, t + 60, "Weather", "", "a storm"},
       false},
      {"case sensitive",
       [](EpgSearchFilter& f) {
         // The term differs from the title in case alone. Without this flag "storm" matched "A
         // STORM comes" above.
         f.m_strSearchTerm = "storm";
         f.m_bIsCaseSensitive = true;
       },
       {t, t + 60, "STORM"},
       false},
      {"no channel, free-to-air only, group and number",
       [](EpgSearchFilter& f) {
         // Criteria about the channel that would hardly fit by chance; they don't count against a
         // broadcast that has no channel to compare.
         f.m_bFTAOnly = true;
         f.m_iChannelGroup = 12345;
         f.m_iChannelNumber = 3;
         f.m_bIsRadio = true;
       },
       {t, t + 60, "A"},
       true},
  };
  for (const Case& c : cases)
  {
    // A new filter per row, so that no criterion carries over from the row before.
    EpgSearchFilter filter;
    c.set(filter);
    EXPECT_EQ(c.accepted, filter.Accepts(Broadcast(c.show))) << c.what;
  }

  // Before the manager has started, a broadcast with channel fails.
  EpgSearchFilter filter;
  // Of the three channel tests just the one for the kind refuses here. Group and number, left at
  // their defaults, let the broadcast through, so the refusal by Accepts comes from the kind.
  const auto withChannel = Broadcast({t, t + 60, "A"});
  withChannel->SetChannel(std::make_shared<PVR::CPVRChannel>(false));
  EXPECT_FALSE(filter.Accepts(withChannel));
  EXPECT_FALSE(filter.TestChannelKind(withChannel));
  EXPECT_TRUE(filter.TestChannelGroup(withChannel));
  EXPECT_TRUE(filter.TestChannelNumber(withChannel));
}

TEST_F(EpgSearchFilterTest, ResetBoundsTheSearchByTheGuidesAndKeepsTheKind)
{
  const int64_t h = 3600;
  ASSERT_NO_FATAL_FAILURE(
      AddGuide(1, "One", {{m_now - h, m_now + h, "Early"}, {m_now + h, m_now + 2 * h, "Late"}}));
  ASSERT_NO_FATAL_FAILURE(AddGuide(2, "Two", {{m_now - 2 * h, m_now + 3 * h, "Long"}}));

  // Created after the guides were added, because the constructor takes the window from what the
  // container holds at that moment.
  EpgSearchFilter filter;
  EXPECT_FALSE(filter.m_bIsRadio);
  EXPECT_EQ(Local(m_now - 2 * h), filter.m_startDateTime);
  // The latest start over all guides, so what ends after it is left out.
  EXPECT_EQ(Local(m_now + h), filter.m_endDateTime);
  CFileItemList results;
  // The window runs from two hours ago to one hour ahead. "Early" ends exactly at its end and
  // fits; "Late" ends one hour and "Long" two hours beyond it.
  EXPECT_EQ(1, Container().GuideSearch(results, filter));
  ASSERT_EQ(1, results.Size());
  EXPECT_EQ("Early", results.Get(0)->GetEPGInfoTag()->Title());

  // Each field is moved away from its default first, so that the checks after Reset() can tell a
  // restored value from an untouched one. The radio flag is the one that has to keep its new
  // value.
  filter.m_bIsRadio = true;
  filter.m_strSearchTerm = "x";
  filter.m_iGenreType = 0x20;
  filter.m_iChannelGroup = 4;
  filter.m_bIgnorePresentTimers = false;
  filter.Reset();
  EXPECT_TRUE(filter.m_bIsRadio);
  EXPECT_EQ("", filter.m_strSearchTerm);
  EXPECT_EQ(-1, filter.m_iGenreType);
  EXPECT_EQ(-1, filter.m_iChannelGroup);
  EXPECT_TRUE(filter.m_bIgnorePresentTimers);
  EXPECT_TRUE(filter.m_bIgnorePresentRecordings);
}

TEST_F(EpgSearchFilterTest, DuplicatesKeepTheFirstOfEachGroup)
{
  const int64_t t = m_now;
  CFileItemList items;
  // Title, outline and plot together decide what a duplicate is. The shows at t, t + 120 and t +
  // 180 form one group although "Other" stands between them; the last one differs in its plot and
  // stays.
  for (const Show& show : std::vector<Show>{{t, t + 60, "Same", "o", "p"},
                                            {t + 60, t + 120, "Other", "o", "p"},
                                            {t + 120, t + 180, "Same", "o", "p"},
                                            {t + 180, t + 240, "Same", "o", "p"},
                                            {t + 240, t + 300, "Same", "o", "changed"}})
  {
    auto item = std::make_shared<CFileItem>(show.title);
    item->SetEPGInfoTag(Broadcast(show));
    items.Add(item);
  }
  // An item without a broadcast has nothing to compare and must stay, in its place at the end.
  items.Add(std::make_shared<CFileItem>("no broadcast"));
  // The return value is the number of items left, not of those removed: six go in, two are
  // dropped, four remain in their old order.
  EXPECT_EQ(4, EpgSearchFilter::DropDuplicates(items));
  ASSERT_EQ(4, items.Size());
  EXPECT_EQ(t, items.Get(0)->GetEPGInfoTag()->StartTime());
  EXPECT_EQ(t + 60, items.Get(1)->GetEPGInfoTag()->StartTime());
  EXPECT_EQ(t + 240, items.Get(2)->GetEPGInfoTag()->StartTime());
  EXPECT_FALSE(items.Get(3)->HasEPGInfoTag());

  // Three duplicates in a row, so that removing one must not make the pass skip its neighbour. One
  // is left, the earliest.
  CFileItemList three;
  for (int i = 0; i < 3; ++i)
  {
    auto item = std::make_shared<CFileItem>("x");
    item->SetEPGInfoTag(Broadcast({t + i * 60, t + i * 60 + 60, "T", "O", "P"}));
    three.Add(item);
  }
  EXPECT_EQ(1, EpgSearchFilter::DropDuplicates(three));
  EXPECT_EQ(t, three.Get(0)->GetEPGInfoTag()->StartTime());
}

// Words of long and unbalanced texts give an answer, whatever it is.
TEST_F(EpgSearchFilterTest, HostileSearchTextsEnd)
{
  const auto broadcast = Broadcast({m_now, m_now + 60, "News \"at\" nine", "outline"});
  for (const std::string& text :
       {std::string(10000, 'a'), std::string(10000, '"'), std::string("\"news"),
        std::string("\" \" \""), std::string("+ ! | not and or"), std::string(5000, ' ') + "x",
        std::string("news \"at")})
  {
    EpgSearchFilter filter;
    filter.m_strSearchTerm = text;
    (void)filter.Accepts(broadcast);
  }
  EpgSearchFilter filter;
  // A quote that is never closed doesn't spoil the search: the word after it is still found in the
  // title, regardless of case.
  filter.m_strSearchTerm = "\"news";
  EXPECT_TRUE(filter.Accepts(broadcast));
}

// What the search finds over a three-day guide of four channels, counted
// per channel and title, equals what tv_grep selects from the same file
// with the same words in title or description (the file's descriptions are
// the broadcasts' outlines) over the same time window.
TEST_F(EpgSearchFilterTest, TextSearchAgreesWithTvGrep)
{
  if (!testsupport::HaveTool("tv_grep"))
    GTEST_SKIP() << "xmltv-util is not installed (tools/install-deps --test)";
  struct Text
  {
    const char* title;
    const char* desc;
  };
  // Mixed case, words shared between titles and descriptions, and UTF-8 text. Two literals are
  // split because a hex escape swallows all hex digits that follow: "\x9c" directly before "ber"
  // would read "be" as part of the number.
  const std::vector<Text> texts = {
      {"Morning News", "Headlines, news and the weather"},
      {"News at Nine", "The day in depth"},
      {"Sport Extra", "Football and tennis news"},
      {"Caf\xc3\xa9 Culture", "Talk from the caf\xc3\xa9"},
      {"Cooking Show", "Recipes: pasta and sauce"},
      {"NEWSROOM", "Behind the scenes, at nine"},
      {"Weather Watch", "Rain and sun: the weather for all"},
      {"Late Film", "A thriller about a news anchor"},
      {"\xc3\x9c"
       "ber Land",
       "Stra\xc3\x9f"
       "en und D\xc3\xb6rfer"},
  };
  const std::vector<std::string> channels = {"a.tv", "b.tv", "c.tv", "d.tv"};
  // A full hour, one day back. The 48 slots of 5400 seconds make 72 hours, so the guide reaches
  // about two days ahead.
  const int64_t first = m_now / 3600 * 3600 - 24 * 3600;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
  for (const std::string& id : channels)
    xml += "<channel id=\"" + id + "\"><display-name>" + id + "</display-name></channel>\n";
  int id = 0;
  for (size_t c = 0; c < channels.size(); ++c)
  {
    std::vector<Show> shows;
    // Three days of 90-minute broadcasts, each channel from its own title.
    for (int n = 0; n < 48; ++n)
    {
      // The offset of two per channel lets the channels run different titles in the same slot: at
      // n = 0 the fourth channel starts with index 6, "Weather Watch". The modulo repeats the nine
      // texts.
      const Text& text = texts[(n + c * 2) % texts.size()];
      Show show{first + n * 5400, first + (n + 1) * 5400, text.title, text.desc};
      shows.push_back(show);
      xml += "<programme start=\"" + XmltvTime(show.start) + "\" stop=\"" + XmltvTime(show.end) +
             "\" channel=\"" + channels[c] + "\"><title>" + Escape(show.title) + "</title><desc>" +
             Escape(show.outline) + "</desc></programme>\n";
    }
    ASSERT_NO_FATAL_FAILURE(AddGuide(++id, channels[c], shows));
  }
  xml += "</tv>\n";
  const fs::path file = Temp() / "guide.xml";
  fs::create_directories(Temp());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before tv_grep reads it.
  std::ofstream(file) << xml;

  // Half a day in, for two days; both on broadcast boundaries.
  const int64_t from = first + 8 * 5400;
  const int64_t to = from + 32 * 5400;
  using Terms = std::vector<std::vector<std::string>>;
  // One question in two forms: text goes to the filter as typed, any spells out the same meaning
  // for tv_grep, with alternatives in the outer list and words joined by "and" in the inner one.
  struct Search
  {
    std::string text;
    // Words that must all be in one field (a leading "!" must not be).
    Terms any;
  };
  // Exclusion works per field: "news not sport" still finds "Sport Extra", whose description has
  // "news" and no "sport". Terms side by side without an operator are alternatives, as in the last
  // row.
  const std::vector<Search> searches = {
      {"news", {{"news"}}},
      {"\"news at\"", {{"news at"}}},
      {"news and weather", {{"news", "weather"}}},
      {"news not sport", {{"news", "!sport"}}},
      {"film or cooking", {{"film"}, {"cooking"}}},
      {"caf\xc3\xa9", {{"caf\xc3\xa9"}}},
      {"WEATHER +  rain", {{"weather", "rain"}}},
      {"\"at nine\" d\xc3\xb6rfer", {{"at nine"}, {"d\xc3\xb6rfer"}}},
  };
  for (const Search& search : searches)
  {
    // Each pair of field and alternative becomes one group of conditions, joined by --or. "film or
    // cooking" gives four groups: both words for the title, then both for the description. The
    // time window is repeated in each group so that it holds on both sides of every --or.
    std::vector<std::string> args = {"tv_grep", "--ignore-case"};
    bool firstAlternative = true;
    for (const char* field : {"--title", "--desc"})
      for (const auto& words : search.any)
      {
        if (!firstAlternative)
          args.push_back("--or");
        firstAlternative = false;
        // The filter wants broadcasts that end by the window's end, tv_grep is asked about when
        // they are on. Going back 60 seconds leaves out the slot that starts exactly at the end,
        // while the last one inside, starting 5400 seconds earlier, stays.
        args.insert(args.end(),
                    {"--on-after", XmltvTime(from), "--and", "--on-before", XmltvTime(to - 60)});
        for (const std::string& word : words)
        {
          args.push_back("--and");
          if (word[0] == '!')
            args.push_back("--not");
          args.insert(args.end(), {field, word[0] == '!' ? word.substr(1) : word});
        }
      }
    args.push_back(file.string());
    std::string output;
    ASSERT_EQ(0, testsupport::RunToolForOutput(args, output, true)) << search.text;
    std::map<std::string, int> expected;
    // The output is scanned as text. The 9 is the length of channel=" and the search for '>' after
    // "<title" skips attributes of that tag. The count is kept under a key such as "a.tv|Morning
    // News".
    for (size_t at = output.find("<programme"); at != std::string::npos;
         at = output.find("<programme", at + 1))
    {
      const size_t channel = output.find("channel=\"", at) + 9;
      const size_t title = output.find('>', output.find("<title", at)) + 1;
      std::string name = output.substr(title, output.find("</title>", title) - title);
      for (size_t amp = name.find("&amp;"); amp != std::string::npos; amp = name.find("&amp;"))
        name.replace(amp, 5, "&");
      ++expected[output.substr(channel, output.find('"', channel) - channel) + "|" + name];
    }

    EpgSearchFilter filter;
    filter.m_strSearchTerm = search.text;
    // Replaces the window the constructor took from the guides, so both sides search the same two
    // days.
    filter.m_startDateTime = Local(from);
    filter.m_endDateTime = Local(to);
    CFileItemList results;
    Container().GuideSearch(results, filter);
    std::map<std::string, int> found;
    for (int i = 0; i < results.Size(); ++i)
    {
      const auto& tag = results.Get(i)->GetEPGInfoTag();
      // The guides were named after the channel ids, so this key has the same form as the one
      // built from the tv_grep output.
      ++found[tag->Guide()->Name() + "|" + tag->Title()];
    }
    // Two empty results would be equal too, so a search that selects nothing must not count as
    // agreement.
    EXPECT_FALSE(expected.empty()) << search.text;
    EXPECT_EQ(expected, found) << search.text << "\n" << output;
  }
}

// The channel criteria over the shipped File TV back-end's channels: the
// running manager's kinds, groups and numbers.
class EpgSearchChannelsTest : public pvrtest::PVRFileTvTest
{
protected:
  void SetUp() override
  {
    PVRFileTvTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadShippedSettings());
    CAdvancedSettings::GetInstance().Initialize();
    const fs::path source = Temp() / "tv";
    fs::create_directories(source);
    // B sits between the two members of "Pair", so C is number 3 in the lineup but second in its
    // group. The radio channel reuses number 1, which keeps kind and number apart.
    std::ofstream(source / "lineup.xml")
        << "<lineup><channel id=\"a\" name=\"A\" number=\"1\"><group>Pair</group></channel>"
           "<channel id=\"b\" name=\"B\" number=\"2\"/>"
           "<channel id=\"c\" name=\"C\" number=\"3\"><group>Pair</group></channel>"
           "<channel id=\"r\" name=\"R\" number=\"1\" radio=\"true\"/></lineup>";
    // One broadcast per channel, running from an hour ago to an hour ahead and titled after its
    // channel, so a found title tells which channel passed.
    const int64_t now = std::time(nullptr);
    std::string guide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tv>";
    for (const char* id : {"a", "b", "c", "r"})
      guide += std::string("<channel id=\"") + id + "\"><display-name>" + id +
               "</display-name></channel><programme start=\"" + XmltvTime(now - 3600) +
               "\" stop=\"" + XmltvTime(now + 3600) + "\" channel=\"" + id + "\"><title>On " + id +
               "</title></programme>";
    std::ofstream(source / "guide.xml") << guide << "</tv>";
    ASSERT_NO_FATAL_FAILURE(InstallFileTv(source));
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.pemtar.filetv"));
    CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, true);
    CAdvancedSettings::GetInstance().epgUpdateCheckInterval = 5;
  }

  void TearDown() override
  {
    // The manager and the guide are stopped before the base class tears down the surroundings they
    // run in.
    StopManagerAndGuide();
    PVRFileTvTest::TearDown();
  }

  // The titles found, in guide order.
  static std::string Found(const EpgSearchFilter& filter)
  {
    CFileItemList results;
    EPG::CEpgContainer::GetInstance().GuideSearch(results, filter);
    std::vector<std::string> titles;
    for (int i = 0; i < results.Size(); ++i)
      titles.push_back(results.Get(i)->GetEPGInfoTag()->Title());
    // Sorting makes the joined text independent of the order in which the guides are searched, so
    // it can be compared with a fixed string such as "On a,On c". No result gives an empty string.
    std::sort(titles.begin(), titles.end());
    std::string text;
    for (const std::string& title : titles)
      text += (text.empty() ? "" : ",") + title;
    return text;
  }
};

TEST_F(EpgSearchChannelsTest, KindGroupAndNumberOfTheRunningManager)
{
  PVR::CPVRManager::GetInstance().Start(false);
  ASSERT_TRUE(
      testsupport::Eventually([] { return PVR::CPVRManager::GetInstance().IsStarted(); }, 60s));
  EpgSearchFilter all;
  // The filter is built before the guides are known to be filled, so the window it took can't be
  // relied on. Empty dates leave the search unbounded in time.
  all.m_startDateTime = CDateTime();
  all.m_endDateTime = CDateTime();
  // Guide data arrives some time after the start, so the search is repeated until the three TV
  // broadcasts are there. "On r" is absent because the filter looks for TV unless told otherwise.
  ASSERT_TRUE(testsupport::Eventually([&] { return Found(all) == "On a,On b,On c"; }, 60s))
      << Found(all);
  const auto groups = PVR::CPVRManager::GetInstance().ChannelGroupsRef();
  const auto pair = groups->Get(false)->GetByName("Pair");
  ASSERT_NE(nullptr, pair);

  struct Case
  {
    bool radio;
    int group;
    int number;
    const char* found;
  };
  const int missing = 98765;
  // -1 leaves a criterion unset. The same number 2 means C within "Pair" and B without a group,
  // which shows that numbers are looked up in the chosen group.
  const std::vector<Case> cases = {
      {true, -1, -1, "On r"},
      {false, pair->GroupID(), -1, "On a,On c"},
      // Number 2 of "Pair" is channel C.
      {false, pair->GroupID(), 2, "On c"},
      {false, -1, 2, "On b"},
      // A group that does not exist: no channel is its member.
      {false, missing, -1, ""},
      // ... and numbers come from the TV all-channels group.
      {false, missing, 3, ""},
  };
  for (const Case& c : cases)
  {
    // Copied from the filter with empty dates, so the rows differ in the channel criteria alone.
    EpgSearchFilter filter = all;
    filter.m_bIsRadio = c.radio;
    filter.m_iChannelGroup = c.group;
    filter.m_iChannelNumber = c.number;
    EXPECT_EQ(c.found, Found(filter)) << c.group << " " << c.number;
  }
  // A full search can't show where the number came from, since the missing group already refuses
  // everything. The number test is therefore called by itself: 3 must fit C's broadcast and no
  // other in the list.
  EpgSearchFilter numberOnly = all;
  numberOnly.m_iChannelGroup = missing;
  numberOnly.m_iChannelNumber = 3;
  CFileItemList results;
  EPG::CEpgContainer::GetInstance().GetAllTags(results);
  for (int i = 0; i < results.Size(); ++i)
  {
    const auto& tag = results.Get(i)->GetEPGInfoTag();
    EXPECT_EQ(tag->Title() == "On c", numberOnly.TestChannelNumber(tag)) << tag->Title();
  }
}

} // namespace
