#include "gui/controls/GUIRSSControl.h"

#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIRSSControlServices.h"
#include "gui/controls/test/ControlRenderFixture.h"
#include "jobs/services/RssManager.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUIFontManager.h"

#include <set>
#include <thread>

namespace
{

constexpr const char* Sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The feed manager and its reader as the ticker sees them: one set, readers
// kept per (control, window), every call recorded.
struct StandInFeeds
{
  bool enabled = true;
  RssUrlSet set;
  std::vector<int> setsAsked;
  std::set<std::pair<int, int>> readers;
  int acquires = 0;
  int configures = 0;
  std::vector<std::string> tags;
  int spaces = 0;
  bool rtl = false;
  std::vector<std::string> urls;
  std::vector<int> intervals;
  IRssObserver* observer = nullptr;
  float saved = 0.0f;
  int checks = 0;
};

class GUIRSSControlTest : public rendertest::ControlRenderTest
{
protected:
  void SetUp() override
  {
    ControlRenderTest::SetUp();
    RegisterGUIControls();
    ASSERT_NE(nullptr,
              GUIFontManager::GetInstance().LoadFont("font13", Sans, 0xFFFFFFFF, 0, 40, 0));
    m_feeds.set = {false, {5, 10}, {"http://127.0.0.1/a.xml", "http://127.0.0.1/b.xml"}};
    m_services.Update([this](GUIRSSControlServices& table) {
      table.isTickerEnabled = [this] { return m_feeds.enabled; };
      table.getUrlSet = [this](int id, RssUrlSet& set) {
        m_feeds.setsAsked.push_back(id);
        if (id != 1)
          return false;
        set = m_feeds.set;
        return true;
      };
      table.acquireReader = [this](int control, int window, IRssObserver* observer,
                                   CRssReader*& reader) {
        ++m_feeds.acquires;
        reader = &m_reader;
        m_feeds.observer = observer;
        return !m_feeds.readers.insert({control, window}).second;
      };
      table.addTag = [this](CRssReader*, const std::string& tag) { m_feeds.tags.push_back(tag); };
      table.configureReader = [this](CRssReader*, IRssObserver* observer,
                                     const std::vector<std::string>& urls,
                                     const std::vector<int>& intervals, int spaces, bool rtl) {
        ++m_feeds.configures;
        m_feeds.observer = observer;
        m_feeds.urls = urls;
        m_feeds.intervals = intervals;
        m_feeds.spaces = spaces;
        m_feeds.rtl = rtl;
      };
      table.checkForUpdates = [this](CRssReader*) { ++m_feeds.checks; };
      table.getSavedScrollPosition = [this](CRssReader*) { return m_feeds.saved; };
      table.setSavedScrollPosition = [this](CRssReader*, float position) {
        m_feeds.saved = position;
      };
      table.setObserver = [this](CRssReader*, IRssObserver* observer) {
        m_feeds.observer = observer;
      };
    });
  }

  void TearDown() override
  {
    CGUIControlFactory::UnregisterCreator(GuiControlRss);
    GUIFontManager::GetInstance().Clear();
    ControlRenderTest::TearDown();
  }

  std::unique_ptr<CGUIRSSControl> Make(const std::string& extra, const std::string& font = "font13")
  {
    std::unique_ptr<CGUIControl> control = FromXml(
        "<control type=\"rss\" id=\"3\"><left>200</left><top>300</top><width>600</width>"
        "<height>60</height>" +
        (font.empty() ? "" : "<font>" + font + "</font>") +
        "<textcolor>FFFFFFFF</textcolor><headlinecolor>FF00FF00</headlinecolor>"
        "<titlecolor>FFFF0000</titlecolor><scrollspeed>600</scrollspeed>" +
        extra + "</control>");
    EXPECT_NE(nullptr, control) << m_log.Text();
    EXPECT_EQ(GuiControlRss, control ? control->GetControlType() : 0);
    return std::unique_ptr<CGUIRSSControl>(dynamic_cast<CGUIRSSControl*>(control.release()));
  }

  // What a reader hands over: body text, a red title, green headlines.
  static RssTicker Ticker()
  {
    RssTicker ticker;
    const auto add = [&ticker](const std::wstring& text, uint32_t colour) {
      for (wchar_t c : text)
        ticker.push_back(static_cast<uint32_t>(c) | colour << 16);
    };
    add(L"News of the day, ", 0);
    add(L"TITLE", 2);
    add(L" and the headlines of the feed that follow it", 1);
    return ticker;
  }

  // On a thread of its own under the GUI lock, as the reader does.
  static void Feed(IRssObserver* observer)
  {
    std::thread reader([observer] {
      CScopedLock lock(CGraphicContext::GetInstance());
      observer->OnTickerUpdate(Ticker());
    });
    reader.join();
  }

  // The leftmost column of the red title in the ticker's row, -1 without one.
  int TitleColumn(CGUIControl& control, unsigned int time)
  {
    const std::vector<uint32_t> pixels = Frame(control, time);
    for (int x = 200; x < 800; ++x)
      if (Count(pixels, CRect(x, 300, x + 1, 360), rendertest::kRed) > 0)
        return x;
    return -1;
  }

  StandInFeeds m_feeds;
  CRssReader m_reader; // a handle only: never configured, so no thread runs
  testsupport::CScopedServices<GUIRSSControlServices> m_services;
};

TEST_F(GUIRSSControlTest, OffTheTickerDrawsNothingAndMakesNoReader)
{
  m_feeds.enabled = false;
  std::unique_ptr<CGUIRSSControl> rss = Make("");
  rss->OnTickerUpdate(Ticker());
  std::vector<uint32_t> pixels;
  for (unsigned int time : {0u, 16u})
    pixels = Frame(*rss, time);
  EXPECT_EQ(
      rendertest::kWidth * rendertest::kHeight,
      Count(pixels, CRect(0, 0, rendertest::kWidth, rendertest::kHeight), rendertest::kBlack));
  EXPECT_EQ(0, m_feeds.acquires);
  EXPECT_EQ(0, m_feeds.checks);
}

TEST_F(GUIRSSControlTest, TheFeedScrollsInTheDirectionOfItsSet)
{
  for (const bool rtl : {false, true})
  {
    m_feeds = StandInFeeds();
    m_feeds.set = {rtl, {5, 10}, {"http://127.0.0.1/a.xml", "http://127.0.0.1/b.xml"}};
    std::unique_ptr<CGUIRSSControl> rss = Make("<tagset>title,link</tagset><urlset>7</urlset>");
    Step(*rss, 0);
    EXPECT_EQ(std::vector<int>{1}, m_feeds.setsAsked) << "an unknown set leaves set 1";
    ASSERT_EQ(1, m_feeds.configures);
    EXPECT_EQ(rss.get(), m_feeds.observer);
    EXPECT_EQ(m_feeds.set.url, m_feeds.urls);
    EXPECT_EQ(m_feeds.set.interval, m_feeds.intervals);
    EXPECT_EQ(rtl, m_feeds.rtl);
    EXPECT_EQ((std::vector<std::string>{"title", "link"}), m_feeds.tags);

    Feed(rss.get());
    const int first = TitleColumn(*rss, 16);
    ASSERT_GT(first, 200) << m_log.Text();
    const int later = TitleColumn(*rss, 32);
    // 600 pixels a second at 60 frames: 10 a frame.
    EXPECT_NEAR(rtl ? first + 10 : first - 10, later, 1) << rtl;
    EXPECT_GT(m_feeds.checks, 0) << "each render asks for due feeds";
  }
}

TEST_F(GUIRSSControlTest, FocusStopsTheTickerWhereItStands)
{
  for (const bool rtl : {false, true})
  {
    m_feeds = StandInFeeds();
    m_feeds.set.rtl = rtl;
    std::unique_ptr<CGUIRSSControl> rss = Make("");
    Step(*rss, 0);
    Feed(rss.get());
    TitleColumn(*rss, 16);
    const int moving = TitleColumn(*rss, 32);
    rss->SetFocus(true);
    rss->OnFocus();
    const int stopped = TitleColumn(*rss, 48);
    EXPECT_EQ(moving, stopped) << rtl;
    EXPECT_EQ(stopped, TitleColumn(*rss, 64)) << rtl;
    rss->OnUnFocus();
    EXPECT_NEAR(rtl ? stopped + 10 : stopped - 10, TitleColumn(*rss, 80), 1) << rtl;
  }
}

TEST_F(GUIRSSControlTest, AReopenedWindowResumesAtTheSavedOffset)
{
  std::unique_ptr<CGUIRSSControl> rss = Make("");
  Step(*rss, 0);
  Feed(rss.get());
  for (unsigned int time : {16u, 32u, 48u})
    Frame(*rss, time);
  const float offset = rss->GetScrollState().position;
  EXPECT_GT(offset, 0.0f);
  EXPECT_FLOAT_EQ(offset, m_feeds.saved);
  rss.reset();
  EXPECT_EQ(nullptr, m_feeds.observer) << "the reader forgets a ticker that went";

  std::unique_ptr<CGUIRSSControl> again = Make("");
  Step(*again, 64);
  EXPECT_EQ(1, m_feeds.configures) << "the reader is reused";
  EXPECT_EQ(again.get(), m_feeds.observer);
  EXPECT_FLOAT_EQ(offset, again->GetScrollState().position);

  // A released reader is never asked again by the ticker.
  again->OnReaderRelease();
  const int checks = m_feeds.checks;
  CScopedLock lock(CGraphicContext::GetInstance());
  again->Render();
  EXPECT_EQ(checks, m_feeds.checks);
}

TEST_F(GUIRSSControlTest, BlanksBetweenFeedsFollowTheSpaceWidth)
{
  // DejaVu with a blank of no width, made by fontTools.
  const std::string noBlank = m_temp.Path("noblank.ttf");
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", "-c",
                                     "import sys\n"
                                     "from fontTools.ttLib import TTFont\n"
                                     "font = TTFont(sys.argv[1])\n"
                                     "font['hmtx']['space'] = (0, 0)\n"
                                     "font.save(sys.argv[2])\n",
                                     Sans, noBlank}));
  CGUIFont* font13 = GUIFontManager::GetInstance().GetFont("font13");
  ASSERT_NE(nullptr, font13);
  ASSERT_NE(nullptr,
            GUIFontManager::GetInstance().LoadFont("noblank", noBlank, 0xFFFFFFFF, 0, 40, 0));
  const float blank = font13->GetCharWidth(L' ');
  ASSERT_GT(blank, 0.0f);

  const struct
  {
    const char* font;
    int spaces;
  } cases[] = {
      {"font13", static_cast<int>(300 / blank) + 1},
      {"noblank", 301}, // counted at 1 pixel, not divided by 0
      {"", 21}, // no font: 15 pixels
  };
  for (const auto& test : cases)
  {
    m_feeds = StandInFeeds();
    std::unique_ptr<CGUIRSSControl> rss = Make("", test.font);
    Step(*rss, 0);
    EXPECT_EQ(test.spaces, m_feeds.spaces) << test.font;
    EXPECT_TRUE(m_feeds.tags.empty()) << "no tag set, no tags";
  }
}

} // namespace
