// The event log as the program wires it: the libraries below record their
// events through their slots, the application its start-up, the event log
// window is built in and its listing gets the event log's view state (the
// running program's settings button is shown in EventLogOnDisplayTest).

#include "addons/Addon.h"
#include "addons/AddonLifecycleServices.h"
#include "addons/AddonProps.h"
#include "addons/repository/AddonEvents.h"
#include "application/ApplicationServices.h"
#include "application/ServiceWiring.h"
#include "core/TextUtils.h"
#include "eventlog/EventLog.h"
#include "eventlog/GUIViewStateEventLog.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "jobs/services/AlarmClockServices.h"
#include "music/scanner/MusicScannerServices.h"
#include "profiles/ProfilesManager.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ShippedStrings.h"
#include "video/scanner/VideoScannerServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// Checks that events recorded by separate libraries end up in the one shared event log, and that
// the window showing it is registered and sorted. The fixture loads settings, wires the services,
// then loads the English strings and makes sure a profile exists, so each test starts with the
// slots filled. One test fires a table of recorders and compares the newest log entry after each;
// the other asks the window manager and the view state factory what they hand out. The log,
// profiles, settings and window manager are process-wide singletons, so the tests count relative
// to what is already there.
class EventLogWiring : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal assertion in the base only leaves the base's own function, so it has to be checked
    // for here before going on.
    if (HasFatalFailure())
      return;
    WireServices();
    ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(
        testsupport::ShippedEnglishFile(), true));
    // The profile manager outlives a single test, so the profile is added only when there is none
    // yet.
    if (CProfilesManager::GetInstance().GetNumberOfProfiles() == 0)
      CProfilesManager::GetInstance().AddProfile(CProfile(Path("master"), "Master", 0));
    CSettings::Get().SetBool(CSettings::SETTING_EVENTLOG_ENABLEDNOTIFICATIONS, true);
  }
};

TEST_F(EventLogWiring, TheLibrariesRecordTheirEventsThroughTheirSlots)
{
  ADDON::AddonProps props("plugin.test.events", ADDON::ADDON_PLUGIN, "1.0.0", "0.0.0");
  // The add-on is built from these props, so the name must be set before it; the add-on cases
  // expect this name as their label, not the id.
  props.name = "Event Add-on";
  const auto addon = std::make_shared<ADDON::CAddon>(props);

  struct Case
  {
    const char* what;
    // Held as a callable so that nothing is recorded while the table is built, and the loop can
    // take the log's size first.
    std::function<void()> record;
    std::string type;
    std::string label;
    std::string description;
    EventLevel level;
  };
  // Order matters: the check after the loop finds the movie event by its place, second from the
  // end.
  const Case cases[] = {
      {"alarm", [] { GetServices<AlarmClockServices>()->notify(13208, "in 5 minutes", false); },
       "NotificationEvent", testsupport::ShippedEnglish(13208), "in 5 minutes",
       EventLevel::Information},
      {"add-on", [&] { GetServices<AddonLifecycleServices>()->addManagementEvent(addon, 24141); },
       "AddonManagementEvent", "Event Add-on", testsupport::ShippedEnglish(24141),
       EventLevel::Information},
      {"add-on failure", [&] { ADDON::AddManagementFailure(addon, "broken", false); },
       "AddonManagementEvent", "Event Add-on", "broken", EventLevel::Error},
      {"install failure",
       [] { ADDON::AddNotificationFailure("Failed", "x could not be installed.", false, false); },
       "NotificationEvent", "Failed", "x could not be installed.", EventLevel::Error},
      {"album",
       [] {
         GetServices<MusicScannerServices>()->addLibraryEvent("album", "/music/a/", "No album",
                                                              "not found", "", "/music/a/");
       },
       "MediaLibraryEvent", "No album", "not found", EventLevel::Warning},
      {"movie",
       [] {
         GetServices<VideoScannerServices>()->addLibraryEvent("movie", "/films/f.mkv", "No film",
                                                              "not found", "", "/films/f.mkv");
       },
       "MediaLibraryEvent", "No film", "not found", EventLevel::Warning},
      {"start-up", [] { GetServices<ApplicationServices>()->addStartupEvent(); },
       "NotificationEvent", TextUtils::Format(testsupport::ShippedEnglish(177).c_str(), "Pemtar"),
       TextUtils::Format(testsupport::ShippedEnglish(178).c_str(), "Pemtar"),
       EventLevel::Information},
  };
  CEventLog& log = CEventLog::GetInstance();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const size_t before = log.Get().size();
    c.record();
    const auto events = log.Get();
    // Exactly one new event per call. Being fatal, it also keeps back() from running on an empty
    // list.
    ASSERT_EQ(before + 1, events.size());
    const EventPtr& event = events.back();
    EXPECT_EQ(c.type, event->GetType());
    EXPECT_EQ(c.label, event->GetLabel());
    EXPECT_EQ(c.description, event->GetDescription());
    EXPECT_EQ(c.level, event->GetLevel());
  }
  // With n events beforehand, the seven cases leave n + 7; the start-up event is at n + 6 and the
  // movie at n + 5, which is size - 2. The cast gives null for any other event type.
  const auto* library = dynamic_cast<const CMediaLibraryEvent*>(
      log.Get()[log.Get().size() - 2].get());
  ASSERT_NE(nullptr, library);
  EXPECT_EQ("movie", library->GetMediaType());
  EXPECT_EQ("/films/f.mkv", library->GetMediaPath());
}

TEST_F(EventLogWiring, TheWindowIsBuiltInWithItsViewState)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.CreateWindows();
  const CGUIWindow* window = manager.GetWindow(WindowEventLog);
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(CGUIWindow::KEEP_IN_MEMORY, window->GetLoadType());
  EXPECT_TRUE(window->IsMediaWindow());
  manager.DestroyWindows();

  for (const auto& [windowId, path] :
       {std::pair{WindowEventLog, "events://"}, std::pair{WindowHome, "activities://"}})
  {
    CFileItemList items(path);
    // The caller owns the returned state. The items are declared before it and so are destroyed
    // after it.
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(windowId, items));
    // The cast also yields null when no state came back, so this one check guards the dereferences
    // below.
    ASSERT_NE(nullptr, dynamic_cast<CGUIViewStateEventLog*>(state.get())) << path;
    EXPECT_EQ(SortByDate, state->GetSortMethod().sortBy) << path;
    EXPECT_EQ(SortOrderDescending, state->GetSortOrder()) << path;
    EXPECT_TRUE(state->HideParentDirItems()) << path;
  }
}

} // namespace
