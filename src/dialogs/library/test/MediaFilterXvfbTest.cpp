// The media filter under a private X server, driven by real keys from a
// media window listing the movies of a video library: the filter key opens
// it, the year range is narrowed on its slider, and the window lists what
// the sqlite3 tool selects from the same file.

#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/library/GUIDialogMediaFilter.h"
#include "dialogs/library/LibraryDialogsWiring.h"
#include "dialogs/library/test/KeyWindowFixture.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUISliderControl.h"
#include "input/ButtonTranslator.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/Settings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"
#include "testsupport/XvfbVideo.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDatabaseWiring.h"
#include "windows/GUIMediaWindow.h"
#include "windows/WindowsWiring.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// A media window that filters the video library's listings.
class CLibraryWindow : public CGUIMediaWindow
{
public:
  // The skin file named here is written by the fixture's SetUp, which therefore has to run before
  // the window loads.
  CLibraryWindow() : CGUIMediaWindow(WindowVideoLibrary, "LibraryTest.xml") {}

  // Leaves out the entry for the parent folder and sorts the rest, which makes the result directly
  // comparable with the fixture's Titles.
  std::vector<std::string> Labels() const
  {
    std::vector<std::string> labels;
    for (int i = 0; i < m_vecItems->Size(); ++i)
      if (!m_vecItems->Get(i)->IsParentFolder())
        labels.push_back(m_vecItems->Get(i)->GetLabel());
    std::sort(labels.begin(), labels.end());
    return labels;
  }
  const CSmartPlaylist& Filter() const { return m_filter; }

protected:
  bool CanContainFilter(const std::string& path) const override
  {
    // Searching backwards from position 0 can match just at the start, so this tests for the
    // prefix without scanning the path.
    return path.rfind("videodb://", 0) == 0;
  }
  bool CheckFilterAdvanced(CFileItemList& items) override
  {
    return CanContainFilter(items.GetPath());
  }
};

// The keys are real, so they arrive some frames after they are sent. The test therefore queues
// steps, and the frame callback works through them: it delivers the X events, lets RunStep look at
// the dialog and perhaps send a key, and then finishes the frame.
class MediaFilterXvfbTest : public dialogtest::DialogTest
{
protected:
  static void SetUpTestSuite()
  {
    DialogTest::SetUpTestSuite();
    // One X server serves the whole suite; TearDownTestSuite stops it.
    ASSERT_TRUE(s_video.Start());
  }
  static void TearDownTestSuite() { s_video.Stop(); }

  void SetUp() override
  {
    DialogTest::SetUp();
    testsupport::WireVfs();
    {
      // The shipped dialog layout is copied, so that moving with the arrow keys is tested on the
      // real arrangement of controls.
      std::ifstream shipped(std::string(PEMTAR_DATA_DIR) +
                            "/addons/skin.pemtar/1080i/DialogMediaFilter.xml");
      std::stringstream skin;
      skin << shipped.rdbuf();
      std::ofstream(m_folder.Folder() + "DialogMediaFilter.xml") << skin.str();
    }
    WriteWindow("Home.xml", "<controls/>");
    WriteWindow("LibraryTest.xml",
                "<defaultcontrol>50</defaultcontrol><controls><control type=\"list\" id=\"50\">"
                "<width>400</width><height>600</height><itemlayout width=\"400\" height=\"20\"/>"
                "<focusedlayout width=\"400\" height=\"20\"/></control></controls>");

    std::string pattern =
        (std::filesystem::temp_directory_path() / "pemtar-filter-xvfb-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so the path is taken from the
    // pattern after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    for (const char* dir : {"vrin/system/keymaps", "profile", "master"})
      std::filesystem::create_directories(m_root / dir);
    // The settings definitions are linked and not copied. Removing the folder in TearDown deletes
    // the link and does not follow it into the data folder.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_root / "vrin/system/settings");
    // The paths are redirected before the settings and the key map are loaded, which keeps the
    // test in its own folder.
    CSpecialPaths::SetVrinPath((m_root / "vrin").string() + "/");
    CSpecialPaths::SetProfilePath((m_root / "profile").string() + "/");
    CSpecialPaths::SetMasterProfilePath((m_root / "master").string() + "/");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the translator loads it. The f key is what opens the filter in the test.
    std::ofstream(m_root / "vrin/system/keymaps/keyboard.xml")
        << "<keymap><global><keyboard><up>Up</up><down>Down</down><left>Left</left>"
           "<right>Right</right><return>Select</return><escape>Back</escape><f>Filter</f>"
           "</keyboard></global></keymap>";
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());

    CAdvancedSettings::GetInstance().Initialize();
    WireWindows();
    WireVideo();
    WireVideoDatabase();
    WireSmartPlaylists();
    WireLibraryDialogs();
    XFILE::CVideoDatabaseDirectory::Register();
    // The database setup comes before WriteMovies, which opens the video database and fills it.
    CDatabaseManager::GetInstance().Initialize(false);
    WriteMovies();

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogMediaFilter());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    manager.Add(m_window = new CLibraryWindow());

    ASSERT_NO_FATAL_FAILURE(m_keys.Open("pemtar-filter"));

    // Installed last, when the windows and the key window exist for the steps to work on.
    m_frames.onFrame = [this](int) {
      CWinEventsWin32::Get().PumpMessages();
      RunStep();
      CGUIWindowManager::GetInstance().AfterRender();
    };
  }

  void TearDown() override
  {
    // The callback holds this fixture, so it is removed before anything it uses is taken down.
    m_frames.onFrame = nullptr;
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    CDatabaseManager::GetInstance().Deinitialize();
    DialogTest::TearDown();
    m_keys.Close();
    CButtonTranslator::GetInstance().Clear();
    CDisplaySettings::Get().Clear();
    // SetUp may have stopped early at a failed assertion, so the settings and the folder are
    // cleaned up just when they were created.
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    std::error_code ignored;
    if (!m_root.empty())
      std::filesystem::remove_all(m_root, ignored);
  }

  // Twenty movies of 1980 to 1999, one a year.
  void WriteMovies()
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    for (int i = 0; i < 20; ++i)
    {
      CVideoInfoTag tag;
      tag.m_strTitle = "Film " + std::to_string(1980 + i);
      // 7 and 20 share no factor, so the remainders take every value from 0 to 19 once. The title
      // counts up with i but the year does not: Film 1981 has the year 1987, and Film 1983 has
      // 1981. A filter on titles could thus not pass for one on years.
      tag.m_iYear = 1980 + (i * 7) % 20;
      tag.m_genre = {"Drama"};
      ASSERT_GT(db.SetDetailsForMovie("/films/film" + std::to_string(i) + ".mkv", tag, {}), 0);
    }
    db.Close();
  }

  std::vector<std::string> Titles(const std::string& where) const
  {
    std::vector<std::string> titles;
    // Asks the sqlite3 tool, so the expected titles do not depend on the library code under test.
    // The condition "1" selects every movie.
    for (const auto& row : dbtest::Sqlite3Rows(m_databases.Path("ZeVozora100.db"),
                                               "SELECT c00 FROM movie_view WHERE " + where))
      titles.push_back(row.at(0));
    std::sort(titles.begin(), titles.end());
    return titles;
  }

  // Once the filter is the top dialog with its focus on a row, the key is
  // pressed (with frames between presses) until done says so.
  void Until(std::function<bool(CGUIWindow&)> done, const std::string& key)
  {
    // The condition is checked before a key is sent, so a step already fulfilled sends none. An
    // empty key makes the step a pure wait.
    m_steps.push_back({std::move(done), key});
  }

  static std::string Description(const CGUIControl* control)
  {
    return control != nullptr ? control->GetDescription() : "<none>";
  }

  // The key, pressed once.
  void Once(const std::string& key) { m_steps.push_back({nullptr, key}); }

  void RunStep()
  {
    ++m_framesRun;
    // A delayed change waits for a timer of real time, not for frames.
    if (std::chrono::steady_clock::now() > m_deadline)
    {
      // The failure is reported once, but the frames after it still close whatever dialog is on
      // top, so a modal loop can end and the test can return.
      if (!m_timedOut)
      {
        CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
        ADD_FAILURE() << "steps left " << m_steps.size() << ", top dialog "
                      << manager.GetTopMostModalDialogID(true) << ", focus "
                      << manager.GetWindow(WindowDialogMediaFilter)->GetFocusedControlID()
                      << " year slider "
                      << Description(manager.GetWindow(WindowDialogMediaFilter)->GetControl(-77));
      }
      m_timedOut = true;
      if (CGUIWindow* top = CGUIWindowManager::GetInstance().GetTopMostDialog())
        top->Close(true);
      return;
    }
    if (m_steps.empty())
      return;
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CGUIWindow* dialog = manager.GetWindow(WindowDialogMediaFilter);
    // Nothing is sent until the filter runs, has been processed and is the top modal dialog;
    // otherwise the key would reach another window.
    if (dialog == nullptr || !dialog->IsDialogRunning() || !dialog->HasProcessed() ||
        manager.GetTopMostModalDialogID(true) != WindowDialogMediaFilter)
      return;
    // A copy, because the key is still needed after the step is removed from the queue.
    const Step step = m_steps.front();
    if (!step.done)
    {
      m_steps.pop_front();
      EXPECT_EQ(0, testsupport::RunTool({"xdotool", "key", step.key}));
      return;
    }
    if (step.done(*dialog))
    {
      m_steps.pop_front();
      return;
    }
    // A key goes out on every eighth frame, which gives the previous one time to take effect. The
    // slider steps wait for an exact year, so a key sent too soon could carry the slider past it.
    if (!step.key.empty() && m_framesRun % 8 == 0)
    {
      EXPECT_EQ(0, testsupport::RunTool({"xdotool", "key", step.key}));
    }
  }

  struct Step
  {
    std::function<bool(CGUIWindow&)> done;
    std::string key;
  };

  static testsupport::CXvfbVideo s_video;
  testsupport::CTempFolder m_databases{"pemtar-filter-xvfb-db"};
  // Built from the folder above, so the two members must stay in this order.
  dbtest::CScopedDatabaseFolder m_databaseFolder{m_databases};
  std::deque<Step> m_steps;
  int m_framesRun = 0;
  // The time starts when the fixture is built, so SetUp uses part of the sixty seconds.
  std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::now() +
                                                     std::chrono::seconds(60);
  bool m_timedOut = false;
  std::filesystem::path m_root;
  // The window manager holds this window too; TearDown has the manager destroy its windows, after
  // which the pointer must not be used.
  CLibraryWindow* m_window = nullptr;
  librarytest::CKeyWindow m_keys;
};

testsupport::CXvfbVideo MediaFilterXvfbTest::s_video;

// The years the filter's year rule holds; none without one.
std::vector<std::string> YearRule(const CSmartPlaylist& filter)
{
  // The first rule on the year decides; the test reads its two ends from here.
  for (const auto& rule : filter.GetRuleCombination().m_rules)
    if (rule->m_field == FieldYear)
      return rule->m_values;
  return {};
}

TEST_F(MediaFilterXvfbTest, TheYearRangeNarrowsTheWindowToWhatTheDatabaseSelects)
{
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(
        WindowVideoLibrary, std::vector<std::string>{"videodb://movies/titles/"});
  }
  ASSERT_TRUE(m_window->IsActive());
  // The unfiltered window must show all twenty movies first, or the later narrowing would prove
  // nothing.
  ASSERT_EQ(Titles("1"), m_window->Labels());

  const auto focusedRow = [](int offset) {
    return [offset](CGUIWindow& dialog) {
      // The rows are numbered from -80 in the order of the filter's fields:
      // title, rating, in progress, year.
      return dialog.GetFocusedControlID() == -80 + offset;
    };
  };
  // -77 is -80 plus 3, the year row. The cast gives null while the control is absent or of another
  // kind, and the step then keeps waiting.
  const auto slider = [](int selector, int wanted) {
    return [selector, wanted](CGUIWindow& dialog) {
      const auto* years = dynamic_cast<const CGUISliderControl*>(dialog.GetControl(-77));
      return years != nullptr && years->GetIntValue(selector) == wanted;
    };
  };
  // From the category button over to the rows, then down to the years.
  Until(focusedRow(0), "Right");
  // Three rows down from the title to the years. The step checks the focus and not the number of
  // presses, so a lost key is simply sent again.
  Until(focusedRow(3), "Down");
  // The slider starts at the earliest year, 1980, and moves right until its lower end reads
  // exactly 1985.
  Until(slider(CGUISliderControl::RangeSelectorLower, 1985), "Right");
  // Select moves to the upper end of the range.
  Once("Return");
  Until(slider(CGUISliderControl::RangeSelectorUpper, 1996), "Left");
  // The change applies once the keys have rested; the window follows.
  Until([this](CGUIWindow&) { return m_window->Labels().size() < 20; }, "");
  Once("Escape");

  // Sent before any frame runs here; the key waits in the X queue until RunUntil pumps the events,
  // and it then opens the dialog the queued steps are waiting for.
  EXPECT_EQ(0, testsupport::RunTool({"xdotool", "key", "f"}));
  // Both conditions are needed: with the queue empty, the last Escape may still be on its way to
  // the dialog.
  EXPECT_TRUE(RunUntil([this] {
    return m_steps.empty() &&
           !CGUIWindowManager::GetInstance().GetWindow(WindowDialogMediaFilter)->IsDialogRunning();
  })) << m_steps.size()
      << " steps left";

  EXPECT_EQ((std::vector<std::string>{"1985", "1996"}), YearRule(m_window->Filter()));
  const std::vector<std::string> expected = Titles("c07 BETWEEN 1985 AND 1996");
  // Both ends belong to the range and each year has one movie, so 1985 to 1996 gives 1996 - 1985 +
  // 1 = 12.
  EXPECT_EQ(12u, expected.size());
  EXPECT_EQ(expected, m_window->Labels());
}

} // namespace
