// The home, weather, login, screensaver, start-up and debug windows from the
// default skin's window files, over stand-ins for what is not built yet: a
// recently-added job that can be held, a weather object, three profiles and
// a screensaver add-on.
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "application/lib/MessengerServices.h"
#include "commands/AnnouncementManager.h"
#include "commands/Builtins.h"
#include "core/Event.h"
#include "core/LocalizedStringServices.h"
#include "core/Variant.h"
#include "gui/GuiWiring.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/lib/PointerEventRecord.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "profiles/ProfilesManager.h"
#include "profiles/ProfilesWiring.h"
#include "rendering/gui/FontManagerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/BareWindow.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "video/VideoInfoTag.h"
#include "windows/GUIWindowDebugInfo.h"
#include "windows/GUIWindowHome.h"
#include "windows/GUIWindowLoginScreen.h"
#include "windows/GUIWindowScreensaver.h"
#include "windows/GUIWindowSplash.h"
#include "windows/GUIWindowStartup.h"
#include "windows/GUIWindowWeather.h"
#include "windows/TopWindowsServices.h"
#include "windows/WindowsWiring.h"
#include "windows/test/WindowSkinServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// Ends in a slash because file names are appended to it directly.
const std::string SkinWindows = std::string(PEMTAR_DATA_DIR) + "/addons/skin.pemtar/1080i/";
// A second window for the tests to go to and return from. SetUp registers a bare window under this
// id.
constexpr int OtherWindow = WindowSettings;

// The recently-added job's stand-in: runs until its gate opens.
class CHeldJob : public CJob
{
public:
  // Keeps a reference, so the gate must outlive the job. TearDown opens the gate so that no job
  // stays waiting on it.
  explicit CHeldJob(CEvent& gate) : m_gate(gate) {}
  bool DoWork() override
  {
    m_gate.Wait();
    return true;
  }

private:
  CEvent& m_gate;
};

// What the job factory was asked for, and the thread that asked. The thread shows whether a job
// was started by the caller or as a follow-up on a worker.
struct StartedJob
{
  int flags;
  std::thread::id thread;
};

class TopWindowsTest : public testsupport::LoadedSettingsTest
{
protected:
  // Static, so the base's version is hidden and has to be called by name. Fixtures derived from
  // this one inherit it, and googletest runs it once for each of their suites.
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    WireSettings();
    WireGui();
    WireProfiles();
    WireWindows();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    m_windowSkin.Install([](const std::string& file) { return SkinWindows + file; });
    ASSERT_TRUE(m_windowSkin.Includes().LoadFile(SkinWindows + "Includes.xml"));
    // The formats the windows fill; any other string answers its number.
    m_strings.Update([](LocalizedStringServices& table) {
      // Gives texts that do not depend on a language file. A control showing string 401 reads
      // "#401", so a test can see which string a window chose.
      table.getLocalizedString = [](uint32_t id) -> std::string {
        switch (id)
        {
          case 20112:
            return "Last login: %s";
          case 20114:
            return "%d of %d";
          default:
            return "#" + std::to_string(id);
        }
      };
    });
    m_top.Update([this](TopWindowsServices& table) {
      table.createRecentlyAddedJob = [this](int flags) -> CJob* {
        // A follow-up job is created on the worker that finished the one before, so the list is
        // shared between threads.
        std::lock_guard<std::mutex> lock(m_jobsLock);
        m_jobs.push_back({flags, std::this_thread::get_id()});
        return new CHeldJob(m_gate);
      };
    });
    // Jobs run straight through by default. A test that wants one held resets the gate before it
    // opens Home.
    m_gate.Set();

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    manager.Add(new testsupport::CBareWindow(OtherWindow, ""));
  }

  // The window manager and the profiles are singletons, so windows, history and profiles left here
  // would show up in the next test.
  void TearDown() override
  {
    // Has to come first: a test that ended early may have left a job waiting, and its worker would
    // stay blocked on an event that is about to be destroyed.
    m_gate.Set();
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    manager.ClearWindowHistory();
    CProfilesManager::GetInstance().Clear();
    LoadedSettingsTest::TearDown();
  }

  // Returns a copy made under the lock, so callers can walk it while a worker adds another entry.
  std::vector<StartedJob> Jobs()
  {
    std::lock_guard<std::mutex> lock(m_jobsLock);
    return m_jobs;
  }
  std::vector<int> JobFlags()
  {
    std::vector<int> flags;
    // Goes through Jobs, which takes the lock. Locking here as well would deadlock, since
    // std::mutex is not recursive.
    for (const StartedJob& job : Jobs())
      flags.push_back(job.flags);
    return flags;
  }
  // Drops the records but not the jobs, so a test waits for the window to be idle before it calls
  // this between cases.
  void ForgetJobs()
  {
    std::lock_guard<std::mutex> lock(m_jobsLock);
    m_jobs.clear();
  }

  static std::string Label(CGUIWindow& window, int control)
  {
    const CGUIControl* found = window.GetControl(control);
    return found != nullptr ? found->GetDescription() : "<none>";
  }

  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  testsupport::CScopedServices<TopWindowsServices> m_top;
  CWindowSkinServices m_windowSkin;
  // Must stay open after one Set: SetUp opens it once, and tests that start many jobs count on it
  // until they call Reset.
  CEvent m_gate{true, true};
  std::mutex m_jobsLock;
  std::vector<StartedJob> m_jobs;
};

// ---- Home ----

class HomeWindowTest : public TopWindowsTest
{
protected:
  void SetUp() override
  {
    TopWindowsTest::SetUp();
    if (HasFatalFailure())
      return;
    m_home = new CGUIWindowHome();
    CGUIWindowManager::GetInstance().Add(m_home);
  }

  void Open(int window) { CGUIWindowManager::GetInstance().ActivateWindow(window); }
  // Waits for the running update and a follow-up to end. False means that the window was still
  // busy after five seconds, so callers assert the result.
  bool Idle()
  {
    return testsupport::Eventually([this] { return !m_home->IsUpdateRunning(); }, 5s);
  }
  // Sends straight to the home window on the calling thread. The sender matters: with WindowHome
  // the flags are taken as given, while from another window they turn into UpdateAll.
  void Notify(int sender, int flags)
  {
    CGUIMessage message(GuiMsgNotifyAll, sender, 0, GuiMsgRefreshThumbs, flags);
    CGUIWindowManager::GetInstance().SendMessage(message, WindowHome);
  }

  // Owned by the window manager once it is added.
  CGUIWindowHome* m_home = nullptr;
};

// Checks which job an event leads to. One case has to be finished before the next starts, because
// requests made during an update are merged.
TEST_F(HomeWindowTest, AnnouncementsBecomeUpdateFlags)
{
  Open(WindowHome);
  ASSERT_TRUE(Idle());
  // The first opening has nothing to show yet and asks for everything.
  EXPECT_EQ(JobFlags(), std::vector<int>{CGUIWindowHome::UpdateAll});

  CVariant none;
  CVariant playcount(CVariant::VariantTypeObject);
  playcount["playcount"] = 2;
  CVariant inTransaction(CVariant::VariantTypeObject);
  inTransaction["transaction"] = true;
  CVariant outOfTransaction(CVariant::VariantTypeObject);
  outOfTransaction["transaction"] = false;
  struct Case
  {
    ANNOUNCEMENT::AnnouncementFlag flag;
    const char* message;
    // Refers to the variants declared above, which outlive the table.
    const CVariant& data;
    std::vector<int> jobs;
  };
  // A changed play count gives 4, the totals, for either library. A removal from the video library
  // gives 6 and a finished audio scan 5, that is the totals plus the part of the library
  // concerned. Start notices and changes inside a transaction give no job, while "transaction" set
  // to false counts as if it were absent.
  const Case cases[] = {
      {ANNOUNCEMENT::VideoLibrary, "OnUpdate", playcount, {4}},
      {ANNOUNCEMENT::AudioLibrary, "OnUpdate", playcount, {4}},
      {ANNOUNCEMENT::VideoLibrary, "OnUpdate", none, {}},
      {ANNOUNCEMENT::VideoLibrary, "OnRemove", none, {6}},
      {ANNOUNCEMENT::AudioLibrary, "OnScanFinished", none, {5}},
      {ANNOUNCEMENT::VideoLibrary, "OnScanStarted", none, {}},
      {ANNOUNCEMENT::AudioLibrary, "OnCleanStarted", none, {}},
      {ANNOUNCEMENT::VideoLibrary, "OnRemove", inTransaction, {}},
      {ANNOUNCEMENT::VideoLibrary, "OnRemove", outOfTransaction, {6}},
      {ANNOUNCEMENT::Player, "OnPlay", none, {}},
  };
  for (const Case& c : cases)
  {
    ForgetJobs();
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(c.flag, "test", c.message, c.data);
    // The announcement reaches the window as a queued message. Until the queue is dispatched, no
    // job would be started.
    CGUIWindowManager::GetInstance().DispatchThreadMessages();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(JobFlags(), c.jobs) << c.flag << " " << c.message;
  }

  // A notification from anyone else refreshes everything.
  ForgetJobs();
  Notify(OtherWindow, CGUIWindowHome::UpdateMusic);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(JobFlags(), std::vector<int>{CGUIWindowHome::UpdateAll});

  // A library video whose art changed refreshes the video rows; a file
  // outside the library nothing.
  for (const bool inLibrary : {true, false})
  {
    ForgetJobs();
    auto item = std::make_shared<CFileItem>("/films/a.mkv", false);
    if (inLibrary)
    {
      // The database id and the type are what make this file a library item. In the other round
      // the item has no video tag.
      auto tag = std::make_shared<CVideoInfoTag>();
      tag->m_iDbId = 3;
      tag->m_type = "movie";
      item->SetFromVideoInfoTag(tag);
    }
    CGUIMessage update(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0, item);
    CGUIWindowManager::GetInstance().SendMessage(update, WindowHome);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(JobFlags(),
              inLibrary ? std::vector<int>{CGUIWindowHome::UpdateVideos} : std::vector<int>{})
        << inLibrary;
  }
}

TEST_F(HomeWindowTest, AnnouncementsDuringAnUpdateMergeIntoOneFollowUp)
{
  // Closes the gate before Home opens, so that the first job is still running while the
  // announcements arrive.
  m_gate.Reset();
  Open(WindowHome);
  ASSERT_EQ(Jobs().size(), 1u);

  // From a scanner's thread; the refresh is made on the GUI thread.
  std::thread scanner([] {
    // Fifty announcements for each library, so the merged request must cover both.
    for (int i = 0; i < 100; ++i)
      ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(
          i % 2 == 0 ? ANNOUNCEMENT::VideoLibrary : ANNOUNCEMENT::AudioLibrary, "scanner",
          "OnRemove", CVariant());
  });
  // Joined before dispatching, so that all hundred announcements have been made by then.
  scanner.join();
  CGUIWindowManager::GetInstance().DispatchThreadMessages();
  // The requests are in but the first job is still held, so no second one may have started.
  EXPECT_EQ(Jobs().size(), 1u);

  m_gate.Set();
  ASSERT_TRUE(testsupport::Eventually([this] { return Jobs().size() == 2; }, 5s));
  ASSERT_TRUE(Idle());
  // Gives a surplus third job time to appear. Without the pause the count below could be taken too
  // early to notice it.
  std::this_thread::sleep_for(50ms);
  const std::vector<StartedJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].flags, CGUIWindowHome::UpdateAll);
  // The first job is created on the thread that opens the window, which is why it could be counted
  // right after Open.
  EXPECT_EQ(jobs[0].thread, std::this_thread::get_id());
}

// Two requests take different ways: one made while Home is open and busy becomes the follow-up
// job, one made while it is closed is kept until the next opening.
TEST_F(HomeWindowTest, RequestsWhileClosedWaitForTheNextOpening)
{
  m_gate.Reset();
  Open(WindowHome);
  // Home is open here and its job is held, so this becomes the follow-up.
  Notify(WindowHome, CGUIWindowHome::UpdateVideos);
  Open(OtherWindow);
  // Home is closed now, so this one stays in the pending flags and does not join the follow-up.
  Notify(WindowHome, CGUIWindowHome::UpdateMusic);
  EXPECT_EQ(m_home->GetPendingFlags(), CGUIWindowHome::UpdateMusic);

  // The follow-up runs on the worker that finished the first job; the
  // request kept for the next opening stays.
  m_gate.Set();
  ASSERT_TRUE(testsupport::Eventually([this] { return Jobs().size() == 2; }, 5s));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Jobs()[1].flags, CGUIWindowHome::UpdateVideos);
  EXPECT_EQ(m_home->GetPendingFlags(), CGUIWindowHome::UpdateMusic);

  ForgetJobs();
  Open(WindowHome);
  ASSERT_TRUE(Idle());
  // The kept flags decide the job: music alone, not the UpdateAll of the first opening.
  EXPECT_EQ(JobFlags(), std::vector<int>{CGUIWindowHome::UpdateMusic});

  // Nothing pending: no job, unless the library lies in a shared database.
  ForgetJobs();
  Open(OtherWindow);
  Open(WindowHome);
  // Can be checked without waiting, because a job would have been created during Open on this
  // thread.
  EXPECT_TRUE(JobFlags().empty());
  CAdvancedSettings::GetInstance().databaseMusic.type = "MySQL";
  Open(OtherWindow);
  Open(WindowHome);
  // Put back before the assertion below. The settings are a singleton, and a failed ASSERT would
  // skip the reset.
  CAdvancedSettings::GetInstance().databaseMusic.type.clear();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(JobFlags(), std::vector<int>{CGUIWindowHome::UpdateAll});
}

TEST_F(HomeWindowTest, ShortBackDuringPlaybackGoesFullScreen)
{
  bool playing = false;
  int switches = 0;
  m_top.Update([&](TopWindowsServices& table) {
    table.isPlaying = [&] { return playing; };
    table.switchToFullScreen = [&] {
      ++switches;
      // The result is false on purpose: the test still expects the back action to count as handled
      // once the switch was asked for.
      return false;
    };
  });
  // Puts another window into the history, so that back has somewhere to go when it does not switch
  // to full screen.
  Open(OtherWindow);
  Open(WindowHome);
  struct Case
  {
    bool playing;
    unsigned int held;
    int switches;
  };
  // The limit lies between 999 and 1000: a key held for 999 still counts as short, one held for
  // 1000 as long. Without playback even a short press does not switch.
  for (const Case& c :
       {Case{true, 0, 1}, Case{true, 999, 1}, Case{true, 1000, 0}, Case{false, 0, 0}})
  {
    playing = c.playing;
    switches = 0;
    const bool handled = m_home->OnAction(CAction(ActionNavBack, "back", CKey(0xF01B, c.held)));
    EXPECT_EQ(switches, c.switches) << c.playing << " " << c.held;
    if (c.switches == 1)
    {
      EXPECT_TRUE(handled);
    }
  }
}

// ---- Weather ----

struct StandInWeather
{
  // Position 0 holds area 1. The window counts locations from 1.
  std::vector<std::string> names;
  int area = 1;
  int refreshes = 0;
  int resets = 0;
  // Keyed by the number of the info asked for. The window shows infos 22 and 23 in the controls
  // with the same numbers.
  std::map<int, std::string> info;
};

class WeatherWindowTest : public TopWindowsTest
{
protected:
  void SetUp() override
  {
    TopWindowsTest::SetUp();
    if (HasFatalFailure())
      return;
    // The picture extensions that the fan-art codes drop.
    CAdvancedSettings::GetInstance().Initialize();
    // The fourth name is empty. Tests that work with three locations cut the list to three.
    m_weather.names = {"Lisbon, PT", "Porto, Norte, PT", "Faro", ""};
    m_weather.info = {{21, "special://temp/weather/32.png"}, {22, "Sunny"}, {23, "21"}};
    m_top.Update([this](TopWindowsServices& table) {
      table.getWeatherLocation = [this](int index) {
        // Accepts 1 to the number of names: 1 reads names[0], while 0 or a number past the end
        // gives an empty string.
        return index >= 1 && index <= static_cast<int>(m_weather.names.size())
                   ? m_weather.names[index - 1]
                   : std::string();
      };
      table.getWeatherArea = [this] { return m_weather.area; };
      table.setWeatherArea = [this](int index) { m_weather.area = index; };
      table.refreshWeather = [this] { ++m_weather.refreshes; };
      table.resetWeather = [this] { ++m_weather.resets; };
      // An unknown number adds an empty entry to the map and so answers an empty string.
      table.getWeatherInfo = [this](int info) { return m_weather.info[info]; };
      table.getTemperatureUnit = [] { return std::string("°C"); };
      // Values are derived from the day, so a mixed-up day shows: day 6 gives "Day 6", a high of
      // "26" and the picture 36.png.
      table.getWeatherForecast = [](int day) {
        WeatherForecastDay forecast;
        forecast.day = "Day " + std::to_string(day);
        forecast.high = std::to_string(20 + day);
        forecast.icon = "special://temp/weather/" + std::to_string(30 + day) + ".png";
        return forecast;
      };
    });
    m_window = new CGUIWindowWeather();
    CGUIWindowManager::GetInstance().Add(m_window);
  }

  void Open(const std::string& locations)
  {
    // Set before the window is activated, because the window takes its number of locations from
    // this property as it opens.
    m_window->SetProperty("Locations", locations);
    CGUIWindowManager::GetInstance().ActivateWindow(WindowWeather);
  }
  // Hands the message to the window without the manager. The last two arguments are swapped
  // against CGUIMessage, which takes the control before param1.
  bool Send(int message, int sender, int param1 = 0, int control = 0)
  {
    CGUIMessage gui(message, sender, control, param1);
    return m_window->OnMessage(gui);
  }
  std::string Property(const std::string& name) const
  {
    return m_window->GetProperty(name).asString();
  }

  StandInWeather m_weather;
  CGUIWindowWeather* m_window = nullptr;
};

// The part after the last comma is dropped, so "Porto, Norte, PT" keeps its first comma. A name
// without a comma stays whole. The empty name and the one-letter name fall back to "AreaCode" with
// the index.
TEST_F(WeatherWindowTest, LocationLabels)
{
  const struct
  {
    const char* name;
    int index;
    const char* label;
  } cases[] = {
      {"Lisbon, PT", 1, "Lisbon"}, {"Porto, Norte, PT", 2, "Porto, Norte"},
      {"Faro", 3, "Faro"},         {"", 2, "AreaCode 2"},
      {"X", 7, "AreaCode 7"},      {"Évora, PT", 4, "Évora"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CGUIWindowWeather::LocationLabel(c.name, c.index), c.label) << c.name;
}

TEST_F(WeatherWindowTest, StoredLocationAboveTheCountIsClamped)
{
  // Area 5 with three locations becomes 3, and the new value is written back to the weather
  // object.
  m_weather.area = 5;
  m_window->SetProperty("Current.Condition", "stale");
  Open("3");
  EXPECT_EQ(m_window->GetLocationCount(), 3u);
  EXPECT_EQ(m_weather.area, 3);
  EXPECT_EQ(m_weather.refreshes, 1);
  EXPECT_EQ(Property("Current.Condition"), "");
  // Kept in a variable instead of using Send, because the window writes the selector's value and
  // label into the message.
  CGUIMessage selected(GuiMsgItemSelected, WindowWeather, 3);
  m_window->OnMessage(selected);
  EXPECT_EQ(selected.GetParam1(), 3);
  EXPECT_EQ(selected.GetLabel(), "Faro");
}

TEST_F(WeatherWindowTest, AnAddonsLocationCountIsBounded)
{
  testsupport::CLogCapture log;
  // Fits into an unsigned 32-bit number but not into a signed one. The count is cut to
  // MaxLocations, and the number asked for is logged.
  Open("4000000000");
  EXPECT_EQ(m_window->GetLocationCount(), CGUIWindowWeather::MaxLocations);
  EXPECT_TRUE(log.Has("CGUIWindowWeather::UpdateLocations: 4000000000 locations"));
  // Empty text, a word, a negative number and zero are all read as no locations.
  for (const char* text : {"", "none", "-3", "0"})
  {
    // Leaves the window first, so that Open activates it again and the new text is read.
    CGUIWindowManager::GetInstance().ActivateWindow(OtherWindow);
    Open(text);
    EXPECT_EQ(m_window->GetLocationCount(), 0u) << text;
    // No locations: moves and selections are ignored.
    EXPECT_FALSE(Send(GuiMsgMoveOffset, 0, 1));
  }
}

TEST_F(WeatherWindowTest, MovesWrapAndSelectionsComeFromCommandsOrTheSelector)
{
  m_weather.names.resize(3);
  Open("3");
  struct Case
  {
    int from;
    int offset;
    int to;
  };
  // The wrap must hold for offsets larger than the list. From 1 by -4 the zero-based position is
  // -4, which is 2 modulo 3, so area 3.
  for (const Case& c : {Case{1, -1, 3}, Case{3, 1, 1}, Case{2, 1, 3}, Case{1, -4, 3}})
  {
    m_weather.area = c.from;
    EXPECT_TRUE(Send(GuiMsgMoveOffset, 0, c.offset));
    EXPECT_EQ(m_weather.area, c.to) << c.from << " " << c.offset;
  }

  // A control's move is the base's business.
  m_weather.area = 1;
  // Sender 3 is a control. The moves above came from sender 0, as a command's do.
  Send(GuiMsgMoveOffset, 3, 1);
  EXPECT_EQ(m_weather.area, 1);

  // A built-in command selects; out-of-range numbers are ignored.
  EXPECT_TRUE(Send(GuiMsgItemSelect, 0, 2));
  EXPECT_EQ(m_weather.area, 2);
  // Remembered to show that an ignored number does not start a refresh either.
  const int refreshes = m_weather.refreshes;
  // Consumed although it changes nothing: both numbers lie just outside 1 to 3.
  EXPECT_TRUE(Send(GuiMsgItemSelect, 0, 4));
  EXPECT_TRUE(Send(GuiMsgItemSelect, 0, 0));
  EXPECT_EQ(m_weather.area, 2);
  EXPECT_EQ(m_weather.refreshes, refreshes);

  // The selector's value on a click.
  CGUIMessage select(GuiMsgItemSelect, WindowWeather, 3, 3);
  m_window->OnMessage(select);
  Send(GuiMsgClicked, 3, 0, 0);
  EXPECT_EQ(m_weather.area, 3);
}

TEST_F(WeatherWindowTest, PropertiesFollowFetchesAndLabelsFollowFrames)
{
  m_weather.names.resize(3);
  Open("3");
  // Tells the window that new data has arrived, which makes it copy the weather into its
  // properties.
  Send(GuiMsgNotifyAll, 0, GuiMsgWeatherFetched);
  EXPECT_EQ(Property("Location"), "Lisbon, PT");
  EXPECT_EQ(Property("LocationIndex"), "1");
  EXPECT_EQ(Property("Current.Condition"), "Sunny");
  EXPECT_EQ(Property("Current.Temperature"), "21");
  EXPECT_EQ(Property("Current.FanartCode"), "32");
  EXPECT_EQ(Property("Day6.Title"), "Day 6");
  EXPECT_EQ(Property("Day6.HighTemp"), "26");
  EXPECT_EQ(Property("Day6.FanartCode"), "36");

  // The location already current clears nothing, but refreshes.
  const int refreshes = m_weather.refreshes;
  Send(GuiMsgItemSelect, 0, 1);
  EXPECT_EQ(Property("Current.Condition"), "Sunny");
  // Selecting area 1 again keeps the old values on show while it asks for fresh ones.
  EXPECT_EQ(m_weather.refreshes, refreshes + 1);
  // Another location clears them all.
  Send(GuiMsgItemSelect, 0, 2);
  for (const char* name :
       {"Location", "LocationIndex", "Current.Condition", "Day0.Title", "Day6.FanartCode"})
    EXPECT_EQ(Property(name), "") << name;

  // No fetch is announced here. Labels are read from the weather object on each frame, unlike the
  // properties.
  m_weather.info[22] = "Rain";
  m_window->FrameMove();
  EXPECT_EQ(Label(*m_window, 22), "Rain");
  EXPECT_EQ(Label(*m_window, 23), "21°C");
  // This control shows the full name, not the shortened label.
  EXPECT_EQ(Label(*m_window, 10), "Porto, Norte, PT");
  EXPECT_EQ(Label(*m_window, 223), "#401");
  // The forecast controls repeat in steps of ten per day, so day 6 lies 60 above the first day's
  // controls: 91 for the title and 95 for the picture.
  EXPECT_EQ(Label(*m_window, 31 + 60), "Day 6");
  EXPECT_EQ(Label(*m_window, 35 + 60), "special://temp/weather/36.png");

  // A window reset is this window's alone.
  EXPECT_TRUE(Send(GuiMsgNotifyAll, 0, GuiMsgResetFolders));
  EXPECT_EQ(m_weather.resets, 1);
}

// ---- Login ----

class LoginScreenAccess : public CGUIWindowLoginScreen
{
public:
  // Makes the protected item list readable for the tests. It is registered and opened like the
  // plain login window.
  CFileItemList& Items() { return *m_vecItems; }
};

// Three profiles cover the cases: 0 is the locked master, 1 is locked, with "-" as its picture and
// no login date, and 2 is unlocked with both.
class LoginScreenTest : public TopWindowsTest
{
protected:
  void SetUp() override
  {
    TopWindowsTest::SetUp();
    if (HasFatalFailure())
      return;
    CProfilesManager& profiles = CProfilesManager::GetInstance();
    // Indexes follow from the order of adding, so the list has to start empty for the master to be
    // 0.
    profiles.Clear();
    CProfile master("special://masterprofile/", "Master user", 0);
    master.setDate("2026-12-01 20:15");
    CProfile::CLock masterLock;
    masterLock.mode = LockModeNumeric;
    masterLock.code = "master-code";
    master.SetLocks(masterLock);
    CProfile kids("profiles/kids/", "Kids", 1);
    kids.setThumb("-");
    CProfile::CLock locked;
    locked.mode = LockModeNumeric;
    locked.code = "kids-code";
    kids.SetLocks(locked);
    CProfile guest("profiles/guest/", "Guest", 2);
    guest.setThumb("special://temp/guest.png");
    guest.setDate("2026-12-24 09:00");
    profiles.AddProfile(master);
    profiles.AddProfile(kids);
    profiles.AddProfile(guest);

    m_top.Update([this](TopWindowsServices& table) {
      table.loadProfile = [this](int index) {
        loaded.push_back(index);
        return true;
      };
    });
    m_password.Update([this](GUIPasswordServices& table) {
      // Takes the place of the code dialog. The codes set above are not compared: m_answer alone
      // decides, with 0 for right, 1 for wrong and -1 for cancelled.
      table.verifyNumericPassword = [this](std::string&, const std::string&) { return m_answer; };
      table.showOK = [this](const std::string& heading, const std::string& line1,
                            const std::string&) { shown.push_back(heading + "/" + line1); };
    });
    m_window = new LoginScreenAccess();
    CGUIWindowManager::GetInstance().Add(m_window);
    CGUIWindowManager::GetInstance().ActivateWindow(WindowLoginScreen);
  }

  void TearDown() override
  {
    // A global that the menu test changes. It is put back so that the next test does not start
    // with the retries used up.
    g_passwordManager.iMasterLockRetriesLeft = -1;
    TopWindowsTest::TearDown();
  }

  // A click from the list, control 52, with the action as its parameter. The action decides
  // between loading the profile and opening its menu.
  void Click(int action)
  {
    CGUIMessage click(GuiMsgClicked, 52, WindowLoginScreen, action);
    m_window->OnMessage(click);
  }
  // The frame after the move brings the "n of 3" label up to date.
  void Down()
  {
    m_window->OnAction(CAction(ActionMoveDown));
    m_window->FrameMove();
  }

  // Starts from the services already wired, so SetUp has to replace just the two entries that
  // would open a dialog.
  testsupport::CScopedServices<GUIPasswordServices> m_password{
      *CServiceStore<GUIPasswordServices>::Get()};
  LoginScreenAccess* m_window = nullptr;
  int m_answer = 0;
  std::vector<int> loaded;
  std::vector<std::string> shown;
};

// The second profile shows both fallbacks: string 20113 in place of a date, and the default
// picture in place of "-".
TEST_F(LoginScreenTest, ProfilesAreListedWithTheirDatesAndPictures)
{
  CFileItemList& items = m_window->Items();
  ASSERT_EQ(items.Size(), 3);
  const struct
  {
    const char* label;
    const char* label2;
    const char* thumb;
  } expected[] = {
      {"Master user", "Last login: 2026-12-01 20:15", "unknown-user.png"},
      {"Kids", "#20113", "unknown-user.png"},
      {"Guest", "Last login: 2026-12-24 09:00", "special://temp/guest.png"},
  };
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(items.Get(i)->GetLabel(), expected[i].label);
    EXPECT_EQ(items.Get(i)->GetLabel2(), expected[i].label2);
    EXPECT_EQ(items.Get(i)->GetArt("thumb"), expected[i].thumb);
  }
  EXPECT_EQ(Label(*m_window, 2), "#20115");
  EXPECT_EQ(m_window->GetViewContainerID(), 52);

  m_window->FrameMove();
  EXPECT_EQ(Label(*m_window, 3), "1 of 3");
  Down();
  EXPECT_EQ(Label(*m_window, 3), "2 of 3");
  Down();
  EXPECT_EQ(Label(*m_window, 3), "3 of 3");
  // The selection is on the third and last item. The next one wraps round to the first, and the
  // one before is the second.
  EXPECT_EQ(m_window->GetCurrentListItem(1)->GetLabel(), "Master user");
  EXPECT_EQ(m_window->GetCurrentListItem(-1)->GetLabel(), "Kids");
}

TEST_F(LoginScreenTest, AClickChecksTheProfilesLockBeforeLoadingIt)
{
  // The master profile is locked too. It loads because m_answer starts at 0, the right code.
  Click(ActionSelectItem);
  EXPECT_EQ(loaded, std::vector<int>{0});

  Down();
  struct Case
  {
    int answer;
    std::vector<int> loaded;
    std::vector<std::string> shown;
  };
  // A cancelled entry does nothing, a wrong code shows a message and loads nothing, and the right
  // code loads profile 1.
  const Case cases[] = {
      {-1, {}, {}},
      {1, {}, {"#20068/#20117"}},
      {0, {1}, {}},
  };
  for (const Case& c : cases)
  {
    loaded.clear();
    shown.clear();
    m_answer = c.answer;
    Click(ActionMouseLeftClick);
    EXPECT_EQ(loaded, c.loaded) << c.answer;
    EXPECT_EQ(shown, c.shown) << c.answer;
  }
}

TEST_F(LoginScreenTest, TheMenuOffersTheMasterCodeOnlyWhenItsRetriesRanOut)
{
  std::vector<std::vector<unsigned int>> offered;
  int choice = -1;
  testsupport::CScopedServices<ContextMenuServices> menu{
      *CServiceStore<ContextMenuServices>::Get()};
  menu.Update([&](ContextMenuServices& table) {
    // Notes the ids of the offered buttons and answers with choice. The first three clicks run
    // with -1, which picks nothing.
    table.showAndGetChoice = [&](const CContextMenuButtons& buttons) {
      std::vector<unsigned int> ids;
      for (const auto& [id, label] : buttons)
        ids.push_back(id);
      offered.push_back(ids);
      return choice;
    };
  });

  g_passwordManager.iMasterLockRetriesLeft = 2;
  Click(ActionContextMenu);
  g_passwordManager.iMasterLockRetriesLeft = 0;
  Click(ActionMouseRightClick);
  Down();
  Click(ActionContextMenu);
  // Id 2, the master code, appears for the master profile with no retries left. It is missing
  // while retries remain, and for another profile even when they ran out.
  const std::vector<std::vector<unsigned int>> expected = {{1}, {1, 2}, {1}};
  EXPECT_EQ(offered, expected);
  // Opening the menu must not leave the profile marked as selected.
  EXPECT_FALSE(m_window->Items().Get(1)->IsSelected());

  // The master code again: right resets the retries, wrong asks the
  // application to shut down.
  class CApplicationStandIn : public MIVO::MESSAGING::IMessageTarget
  {
  public:
    int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskApplication; }
    void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
    {
      heard.push_back(message->dwMessage);
    }
    std::vector<uint32_t> heard;
  };
  // Static because the messenger holds its address beyond this test. The receiver is registered
  // once even when the test is repeated in one process, and heard is cleared for the same reason.
  static CApplicationStandIn application;
  static const bool registered = [] {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&application);
    return true;
  }();
  ASSERT_TRUE(registered);
  application.heard.clear();
  // Moves the selection back to item 0, since the master code is offered there alone.
  CGUIMessage toMaster(GuiMsgItemSelect, WindowLoginScreen, 52, 0);
  m_window->OnMessage(toMaster);
  choice = 2;
  m_answer = 0;
  Click(ActionContextMenu);
  EXPECT_EQ(g_passwordManager.iMasterLockRetriesLeft,
            CSettings::Get().GetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES));
  g_passwordManager.iMasterLockRetriesLeft = 0;
  m_answer = 1;
  Click(ActionContextMenu);
  // The shutdown request is posted to the messenger, so the receiver hears it when the queue is
  // processed.
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  EXPECT_EQ(application.heard, std::vector<uint32_t>{MIVO::MESSAGING::AppMsgShutdown});
}

TEST_F(LoginScreenTest, OnlyPowerDownCommandsRunBeforeALogIn)
{
  // What counts is the command itself, or the window it names, whatever the case, spaces and
  // quotes. "shutdown" inside a script path, a media file or a folder does not make it a
  // power-down command.
  const struct
  {
    const char* command;
    bool runs;
  } cases[] = {
      {"Shutdown", true},
      {"System.Shutdown()", true},
      {"ActivateWindow(ShutdownMenu)", true},
      {"activatewindow( \"shutdownmenu\" , return)", true},
      {"ActivateWindow(Home)", false},
      {"RunScript(/home/me/shutdown.py)", false},
      {"PlayMedia(/media/shutdown-island.mkv)", false},
      {"ActivateWindow(Videos,/films/shutdown/)", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CGUIWindowLoginScreen::IsShutdownCommand(c.command), c.runs) << c.command;

  // Every built-in command is consumed; one that powers down asks the PVR
  // manager first.
  bool allowed = false;
  int asked = 0;
  m_top.Update([&](TopWindowsServices& table) {
    table.allowsPowerDown = [&] {
      ++asked;
      return allowed;
    };
  });
  EXPECT_TRUE(m_window->OnAction(CAction(ActionBuiltinFunction, "ActivateWindow(Home)")));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(m_window->OnAction(CAction(ActionBuiltinFunction, "RunScript(/shutdown.py)")));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(m_window->OnAction(CAction(ActionBuiltinFunction, "Shutdown")));
  EXPECT_EQ(asked, 1);
}

// ---- Screensaver, start-up, debug ----

struct AddonCalls
{
  // Belongs to the test and not to the add-on, so it can still be read after the window has
  // destroyed the add-on.
  std::vector<std::string> calls;
  // How many calls of Start are to throw before one succeeds.
  int startFailures = 0;
};

class CTestScreensaver : public IScreensaverAddon
{
public:
  explicit CTestScreensaver(AddonCalls& calls) : m_calls(calls) {}
  std::string Name() const override { return "screensaver.test"; }
  bool Create() override
  {
    m_calls.calls.push_back("create");
    return true;
  }
  bool IsLibraryLoaded() const override { return true; }
  void Start() override
  {
    m_calls.calls.push_back("start");
    // Noted before the throw, so a failed start appears in the list too. With 1 the first call
    // throws and leaves 0, and the second succeeds.
    if (m_calls.startFailures-- > 0)
      throw std::runtime_error("not yet");
  }
  void Render() override { m_calls.calls.push_back("render"); }
  void Stop() override { m_calls.calls.push_back("stop"); }
  void Destroy() override { m_calls.calls.push_back("destroy"); }

private:
  AddonCalls& m_calls;
};

TEST_F(TopWindowsTest, ScreensaverStartsRetriesAndStops)
{
  AddonCalls calls;
  calls.startFailures = 1;
  std::string asked;
  m_top.Update([&](TopWindowsServices& table) {
    table.getScreensaverAddon = [&](const std::string& id) -> std::unique_ptr<IScreensaverAddon> {
      asked = id;
      return std::make_unique<CTestScreensaver>(calls);
    };
  });
  CSettings::Get().SetString(CSettings::SETTING_SCREENSAVER_MODE, "screensaver.test");
  auto* screensaver = new CGUIWindowScreensaver();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Add(screensaver);
  // Gives the screensaver a window to return to.
  manager.ActivateWindow(OtherWindow);
  manager.ActivateWindow(WindowScreensaver);
  EXPECT_EQ(asked, "screensaver.test");
  ASSERT_TRUE(screensaver->HasAddon());

  testsupport::CLogCapture log;
  // The add-on throws inside this call. The window catches it, logs it and stays open, to try
  // again on the next frame.
  screensaver->Render();
  EXPECT_FALSE(screensaver->IsStarted());
  EXPECT_TRUE(log.Has("SCREENSAVER: - Exception in Start() - screensaver.test"));
  screensaver->Render();
  EXPECT_TRUE(screensaver->IsStarted());
  // Three frames lead to a single "render": the first fails to start, the second starts without
  // drawing, and the third draws.
  screensaver->Render();

  // Any mouse event goes back to the window before.
  EXPECT_EQ(screensaver->OnMouseEvent(CPoint(), CPointerEventRecord(0, 5.0f, 5.0f)),
            EventResultHandled);
  EXPECT_EQ(manager.GetActiveWindow(), OtherWindow);
  // Closing the window stops the add-on before destroying it.
  const std::vector<std::string> expected = {"create", "start", "start",
                                             "render", "stop",  "destroy"};
  EXPECT_EQ(calls.calls, expected);
  EXPECT_FALSE(screensaver->HasAddon());

  // A lock check answers the profile's lock and tells the application.
  int state = 0;
  m_top.Update([&](TopWindowsServices& table) {
    table.setScreensaverLockState = [&](int value) { state = value; };
  });
  // The state starts at 0, so the 1 below can come only from this message.
  CGUIMessage check(GuiMsgCheckLock, 0, 0);
  EXPECT_TRUE(screensaver->OnMessage(check));
  EXPECT_EQ(state, 1);
}

TEST_F(TopWindowsTest, StartupSwallowsMouseActionsAndAnnouncesTheNetworkOnClosing)
{
  auto* startup = new CGUIWindowStartup();
  auto* watcher = new testsupport::CBareWindow(WindowHome, "");
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Add(startup);
  manager.Add(watcher);
  manager.ActivateWindow(WindowStartup);
  for (int action : {ActionMouseLeftClick, ActionMouseRightClick, ActionMouseEnd})
    EXPECT_TRUE(startup->OnAction(CAction(action, 0u, 10.0f, 10.0f, 0.0f, 0.0f)));

  // Closes the start-up window, which queues its notice.
  manager.ActivateWindow(OtherWindow);
  std::vector<int> heard;
  class CListener : public IMsgTargetCallback
  {
  public:
    explicit CListener(std::vector<int>& heard) : m_heard(heard) {}
    bool OnMessage(CGUIMessage& message) override
    {
      if (message.GetMessage() == GuiMsgNotifyAll)
        m_heard.push_back(message.GetParam1());
      // Listens without claiming the message.
      return false;
    }

  private:
    std::vector<int>& m_heard;
  } listener(heard);
  // Added after the window has closed and still in time, because the notice is delivered by the
  // dispatch below.
  manager.AddMsgTarget(&listener);
  manager.DispatchThreadMessages();
  EXPECT_EQ(heard, std::vector<int>{GuiMsgUiReady});
}

TEST_F(TopWindowsTest, SplashPrefersTheUsersPictureAndLogsWhereItIs)
{
  auto* splash = new CGUIWindowSplash();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Add(splash);
  EXPECT_EQ(CGUIWindowSplash::ChooseImage(), "special://vrin/media/Splash.png");
  {
    // In a scope of its own, so that the message of the first opening cannot satisfy the check on
    // the second.
    testsupport::CLogCapture log;
    manager.ActivateWindow(WindowStartupSplash);
    EXPECT_TRUE(log.Has("load splash image: " + Path("vrin") + "/media/Splash.png"));
  }
  // Leaves the splash window, so that activating it again chooses and loads the picture anew.
  manager.ActivateWindow(OtherWindow);

  // These four bytes are no complete picture, yet the choice falls on the file: it is enough that
  // it exists.
  Write("home/media/Splash.png", "\x89PNG");
  EXPECT_EQ(CGUIWindowSplash::ChooseImage(), "special://home/media/Splash.png");
  testsupport::CLogCapture log;
  manager.ActivateWindow(WindowStartupSplash);
  EXPECT_TRUE(log.Has("load splash image: " + Path("home") + "/media/Splash.png"));
}

TEST_F(TopWindowsTest, DebugOverlayFollowsTheLogLevelAndShiftsBetweenFourPlaces)
{
  auto* overlay = new CGUIWindowDebugInfo();
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Add(overlay);
  manager.ActivateWindow(OtherWindow);
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // Remembered and put back below, since the setting is shared by the whole process.
  const int level = advanced.logLevel;
  // Level 1 keeps the overlay closed and level 2 opens it.
  advanced.logLevel = 1;
  overlay->UpdateDialogVisibility();
  EXPECT_FALSE(manager.IsWindowActive(WindowDebugInfo));
  advanced.logLevel = 2;
  overlay->UpdateDialogVisibility();
  EXPECT_TRUE(manager.IsWindowActive(WindowDebugInfo));
  advanced.logLevel = level;

  unsigned long long available = 0;
  unsigned long long total = 0;
  // Values are found by name, so MemFree between the two is passed over.
  EXPECT_TRUE(CGUIWindowDebugInfo::ReadMemory(
      "MemTotal:       16318852 kB\nMemFree:  100 kB\nMemAvailable:   9120332 kB\n", available,
      total));
  EXPECT_EQ(available, 9120332u);
  EXPECT_EQ(total, 16318852u);
  // Without a MemAvailable line the reading counts as failed.
  EXPECT_FALSE(CGUIWindowDebugInfo::ReadMemory("MemTotal: 5 kB\n", available, total));

  // Every ten seconds the vertical offset flips, on multiples of five the
  // horizontal one too: four places in turn.
  long long last = 1000;
  float x = 40.0f;
  float y = 20.0f;
  // Exactly ten seconds after 1000 is still too early; the first shift comes at 1011.
  EXPECT_FALSE(CGUIWindowDebugInfo::Shift(1010, last, x, y));
  std::vector<std::pair<float, float>> places;
  // 1011 and 1036 flip the vertical offset alone. 1025 and 1050 are multiples of five and flip
  // both, so (40, -20) becomes (-40, 20), and the fourth shift is back at the starting place.
  for (long long now : {1011LL, 1025LL, 1036LL, 1050LL})
  {
    EXPECT_TRUE(CGUIWindowDebugInfo::Shift(now, last, x, y));
    places.emplace_back(x, y);
  }
  const std::vector<std::pair<float, float>> expected = {
      {40.0f, -20.0f}, {-40.0f, 20.0f}, {-40.0f, -20.0f}, {40.0f, 20.0f}};
  EXPECT_EQ(places, expected);
}

} // namespace
