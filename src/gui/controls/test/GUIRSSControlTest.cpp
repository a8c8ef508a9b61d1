#include "gui/controls/GUIRSSControl.h"

#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/test/ControlRenderFixture.h"
#include "jobs/services/RssManager.h"
#include "jobs/services/RssReader.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUIFontManager.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{

constexpr const char* Sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int Window = 10000;

// The ticker over the real feed manager and its readers: the application's
// settings from the project's definitions with the tickers on, and a feeds
// file whose set 1 holds the feeds a test writes (local files, read by the
// reader's own thread).
class GUIRSSControlTest : public rendertest::ControlRenderTest
{
protected:
  void SetUp() override
  {
    ControlRenderTest::SetUp();
    if (HasFatalFailure())
      return;
    RegisterGUIControls();
    ASSERT_NE(nullptr,
              GUIFontManager::GetInstance().LoadFont("font13", Sans, 0xFFFFFFFF, 0, 40, 0));

    for (const char* folder : {"vrin/system", "profile"})
      std::filesystem::create_directories(m_temp.Path(folder));
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_temp.Path("vrin/system/settings"));
    m_savedVrin = CSpecialPaths::GetPath("vrin");
    m_savedProfile = CSpecialPaths::GetPath("profile");
    m_savedMaster = CSpecialPaths::GetPath("masterprofile");
    CSpecialPaths::SetVrinPath(m_temp.Path("vrin") + "/");
    CSpecialPaths::SetProfilePath(m_temp.Path("profile") + "/");
    CSpecialPaths::SetMasterProfilePath(m_temp.Path("profile") + "/");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_LOOKANDFEEL_ENABLERSSFEEDS, true));
    ASSERT_NO_FATAL_FAILURE(Feeds(false, {}));
    Feeds().Start();
  }

  void TearDown() override
  {
    // The readers go before the settings, without the GUI lock.
    Feeds().Stop();
    Feeds().OnSettingsUnloaded();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    CSpecialPaths::SetVrinPath(m_savedVrin);
    CSpecialPaths::SetProfilePath(m_savedProfile);
    CSpecialPaths::SetMasterProfilePath(m_savedMaster);
    CGUIControlFactory::UnregisterCreator(GuiControlRss);
    GUIFontManager::GetInstance().Clear();
    ControlRenderTest::TearDown();
  }

  static CRssManager& Feeds() { return CRssManager::GetInstance(); }

  // Feed set 1 in the feeds file, read by the manager: each feed a local
  // file with a channel title and one item, updated every 5 and 10 minutes.
  void Feeds(bool rtl, const std::vector<std::string>& titles)
  {
    std::string set = std::string("<rssfeeds><set id=\"1\" rtl=\"") + (rtl ? "true" : "false") +
                      "\">";
    int minutes = 5;
    for (const std::string& title : titles)
    {
      const std::string feed = m_temp.Path(title + ".xml");
      std::ofstream(feed) << "<rss><channel><title>" << title << "</title><item><title>Headline of "
                          << title << "</title><link>link-of-" << title
                          << "</link></item></channel></rss>";
      set += "<feed updateinterval=\"" + std::to_string(minutes) + "\">" + feed + "</feed>";
      minutes += 5;
    }
    std::ofstream(m_temp.Path("profile/RssFeeds.xml")) << set << "</set></rssfeeds>";
    ASSERT_TRUE(Feeds().Load());
  }

  // The reader the manager keeps for the ticker (control 3 of the window),
  // now feeding it; null when the manager has none.
  static CRssReader* Reader(IRssObserver* ticker)
  {
    CRssReader* reader = nullptr;
    if (!Feeds().AcquireReader(3, Window, ticker, reader))
    {
      // A new one: the ticker had none. Drop it again.
      Feeds().Stop();
      Feeds().Start();
      return nullptr;
    }
    return reader;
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

  std::string m_savedVrin;
  std::string m_savedProfile;
  std::string m_savedMaster;
};

// Off, by the setting or with the feed manager stopped, a ticker draws
// nothing and asks for no reader.
TEST_F(GUIRSSControlTest, OffTheTickerDrawsNothingAndMakesNoReader)
{
  for (const bool settingOff : {true, false})
  {
    SCOPED_TRACE(settingOff);
    if (settingOff)
      ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_LOOKANDFEEL_ENABLERSSFEEDS, false));
    else
      Feeds().Stop();
    std::unique_ptr<CGUIRSSControl> rss = Make("");
    rss->OnTickerUpdate(Ticker());
    std::vector<uint32_t> pixels;
    for (unsigned int time : {0u, 16u})
      pixels = Frame(*rss, time);
    EXPECT_EQ(
        rendertest::kWidth * rendertest::kHeight,
        Count(pixels, CRect(0, 0, rendertest::kWidth, rendertest::kHeight), rendertest::kBlack));
    EXPECT_EQ(nullptr, Reader(rss.get()));
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_LOOKANDFEEL_ENABLERSSFEEDS, true));
    Feeds().Start();
  }
}

// The reader fetches the set's feeds with the ticker's tags; a ticker
// scrolls in its set's direction.
TEST_F(GUIRSSControlTest, TheFeedScrollsInTheDirectionOfItsSet)
{
  for (const bool rtl : {false, true})
  {
    SCOPED_TRACE(rtl);
    ASSERT_NO_FATAL_FAILURE(Feeds(rtl, {"TITLE", "OTHER"}));
    // An unknown set leaves set 1.
    std::unique_ptr<CGUIRSSControl> rss = Make("<tagset>title,link</tagset><urlset>7</urlset>");
    Step(*rss, 0);
    CRssReader* reader = Reader(rss.get());
    ASSERT_NE(nullptr, reader);
    ASSERT_TRUE(testsupport::Eventually([reader] { return !reader->IsRunning(); }));
    std::wstring text;
    for (const uint32_t unit : reader->BuildTicker())
      text += static_cast<wchar_t>(unit & 0xFFFF);
    for (const wchar_t* part : {L"TITLE", L"Headline of TITLE", L"link-of-TITLE", L"OTHER"})
      EXPECT_NE(std::wstring::npos, text.find(part)) << "both feeds, with the second tag";

    // A short ticker, so that its title shows at once.
    Feed(rss.get());
    const int first = TitleColumn(*rss, 16);
    ASSERT_GT(first, 200) << m_log.Text();
    const int later = TitleColumn(*rss, 32);
    // 600 pixels a second at 60 frames: 10 a frame.
    EXPECT_NEAR(rtl ? first + 10 : first - 10, later, 1);
    rss.reset();
    Feeds().Stop();
    Feeds().Start();
  }
}

TEST_F(GUIRSSControlTest, FocusStopsTheTickerWhereItStands)
{
  for (const bool rtl : {false, true})
  {
    SCOPED_TRACE(rtl);
    ASSERT_NO_FATAL_FAILURE(Feeds(rtl, {}));
    std::unique_ptr<CGUIRSSControl> rss = Make("");
    Step(*rss, 0);
    Feed(rss.get());
    TitleColumn(*rss, 16);
    const int moving = TitleColumn(*rss, 32);
    rss->SetFocus(true);
    rss->OnFocus();
    const int stopped = TitleColumn(*rss, 48);
    EXPECT_EQ(moving, stopped);
    EXPECT_EQ(stopped, TitleColumn(*rss, 64));
    rss->OnUnFocus();
    EXPECT_NEAR(rtl ? stopped + 10 : stopped - 10, TitleColumn(*rss, 80), 1);
    rss.reset();
    Feeds().Stop();
    Feeds().Start();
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
  rss.reset();

  // The window's ticker again: the manager's reader, with the offset it
  // kept in whole pixels.
  std::unique_ptr<CGUIRSSControl> again = Make("");
  Step(*again, 64);
  CRssReader* reader = Reader(again.get());
  ASSERT_NE(nullptr, reader);
  EXPECT_EQ(static_cast<unsigned int>(offset), reader->m_savedScrollPosition);
  // It goes on from there, one frame on (10 pixels).
  EXPECT_NEAR(std::floor(offset) + 10.0f, again->GetScrollState().position, 1.0f);

  // A released reader is never asked again by the ticker.
  again->OnReaderRelease();
  reader->m_savedScrollPosition = 12345;
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    again->Render();
  }
  EXPECT_EQ(12345u, reader->m_savedScrollPosition);
  reader->SetObserver(nullptr);
}

// The reader's ticker starts with as many blanks as half the ticker's width
// takes in its font.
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
    size_t spaces;
  } cases[] = {
      {"font13", static_cast<size_t>(300 / blank) + 1},
      {"noblank", 301}, // counted at 1 pixel, not divided by 0
      {"", 21}, // no font: 15 pixels
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.font);
    std::unique_ptr<CGUIRSSControl> rss = Make("", test.font);
    Step(*rss, 0);
    CRssReader* reader = Reader(rss.get());
    ASSERT_NE(nullptr, reader);
    // A set without feeds: the blanks alone.
    EXPECT_EQ(RssTicker(test.spaces, uint32_t{' '}), reader->BuildTicker());
    rss.reset();
    Feeds().Stop();
    Feeds().Start();
  }
}

} // namespace
