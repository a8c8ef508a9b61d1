// The event log's own rules: what its settings let in, one entry per
// identifier, a log per profile, and the events:// listing of the levels
// the view asks for.
#include "eventlog/EventLog.h"
#include "eventlog/EventLogWiring.h"
#include "filesystem/Directory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "profiles/ProfilesManager.h"
#include "testsupport/LoadedSettingsTest.h"
#include "windows/ViewStateSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Gives each test two profiles, with the first one current, and a profile path inside the test's
// folder. Logs and view settings belong to singletons that outlive a test, so tests use
// identifiers of their own and TearDown puts the view settings back.
class EventLogTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so it has to be asked for here
    // before going on.
    if (HasFatalFailure())
      return;
    WireEventLog();
    CProfilesManager& profiles = CProfilesManager::GetInstance();
    // The manager keeps its profiles from test to test; adding them again would shift the
    // identifiers 0 and 1 that the tests rely on.
    if (profiles.GetNumberOfProfiles() == 0)
    {
      profiles.AddProfile(CProfile("special://masterprofile/", "Master", 0));
      profiles.AddProfile(CProfile("profiles/second/", "Second", 1));
    }
    // The logs live as long as the process: the tests tell their events
    // apart by identifier.
    profiles.SetCurrentProfileId(0);
    CSpecialPaths::SetProfilePath(Path("profile") + "/");
  }

  void TearDown() override
  {
    // The listing test changes both values, and a later test would otherwise start with its last
    // choice.
    CViewStateSettings::GetInstance().SetEventLevel(0);
    CViewStateSettings::GetInstance().SetShowHigherEventLevels(true);
    LoadedSettingsTest::TearDown();
  }

  static void Enable(bool log, bool notifications)
  {
    CSettings::Get().SetBool(CSettings::SETTING_EVENTLOG_ENABLED, log);
    CSettings::Get().SetBool(CSettings::SETTING_EVENTLOG_ENABLEDNOTIFICATIONS, notifications);
  }

  // The description is derived from the label, so a test can check both from one word: "failed"
  // gives "description of failed".
  static EventPtr Event(const std::string& id, EventLevel level, const std::string& label = "l")
  {
    return std::make_shared<CNotificationEvent>(id, label, "description of " + label, "", level);
  }

  // Appends the running test's name: "twice" becomes "twice-AnIdentifierIsKeptOnce", which no
  // other test here produces.
  static std::string Unique(const std::string& name)
  {
    return name + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
};

TEST_F(EventLogTest, KeepsWhatTheSettingsAllow)
{
  struct Case
  {
    const char* id;
    bool log;
    bool notifications;
    EventLevel level;
    bool kept;
  };
  // With notifications off, Information is refused while Basic and Warning are still kept; with
  // the log itself off, even an Error is refused.
  const Case cases[] = {
      {"info-on", true, true, EventLevel::Information, true},
      {"info-notifications-off", true, false, EventLevel::Information, false},
      {"basic-notifications-off", true, false, EventLevel::Basic, true},
      {"warning-notifications-off", true, false, EventLevel::Warning, true},
      {"error-log-off", false, true, EventLevel::Error, false},
      {"", true, true, EventLevel::Error, false},
  };
  CEventLog& log = CEventLog::GetInstance();
  for (const Case& c : cases)
  {
    Enable(c.log, c.notifications);
    // An empty identifier is passed on as it is, since adding the test's name would turn it into a
    // valid one.
    const std::string id = c.id[0] != '\0' ? Unique(c.id) : "";
    EXPECT_EQ(c.kept, log.Add(Event(id, c.level))) << c.id;
    // Looks in the log as well, so that the result of Add and what is really stored cannot
    // disagree.
    EXPECT_EQ(c.kept, !id.empty() && log.Get(id) != nullptr) << c.id;
  }
  EXPECT_FALSE(log.Add(nullptr));
}

TEST_F(EventLogTest, AnIdentifierIsKeptOnce)
{
  Enable(true, true);
  CEventLog& log = CEventLog::GetInstance();
  // Events of earlier tests may still be in this log, so the count is compared with its value
  // before, not with a fixed number.
  const size_t before = log.Get().size();
  const std::string id = Unique("twice");
  EXPECT_TRUE(log.Add(Event(id, EventLevel::Warning, "first")));
  // The second way in must refuse a known identifier too, and the first event stays: its label is
  // checked below.
  EXPECT_FALSE(log.AddWithNotification(Event(id, EventLevel::Warning, "second"), false));
  ASSERT_EQ(before + 1, log.Get().size());
  EXPECT_EQ("first", log.Get(id)->GetLabel());
  // Two events made alike still differ.
  const auto a = std::make_shared<CNotificationEvent>("same", "same");
  const auto b = std::make_shared<CNotificationEvent>("same", "same");
  EXPECT_NE(a->GetIdentifier(), b->GetIdentifier());
  EXPECT_FALSE(a->GetIdentifier().empty());
}

TEST_F(EventLogTest, EachProfileKeepsItsOwnEvents)
{
  Enable(true, true);
  const std::string id = Unique("master");
  ASSERT_TRUE(CEventLog::GetInstance().Add(Event(id, EventLevel::Error)));
  // The address identifies the log: it must differ under profile 1 and be the same again after the
  // return to profile 0, with the event still in it.
  CEventLog* master = &CEventLog::GetInstance();
  CProfilesManager::GetInstance().SetCurrentProfileId(1);
  CSpecialPaths::SetProfilePath(Path("profile") + "/");
  EXPECT_NE(master, &CEventLog::GetInstance());
  EXPECT_EQ(nullptr, CEventLog::GetInstance().Get(id));
  CProfilesManager::GetInstance().SetCurrentProfileId(0);
  CSpecialPaths::SetProfilePath(Path("profile") + "/");
  EXPECT_EQ(master, &CEventLog::GetInstance());
  EXPECT_NE(nullptr, CEventLog::GetInstance().Get(id));
}

// events:// lists the log newest first, of the levels the view state
// settings name, each item carrying what the window shows of its event.
TEST_F(EventLogTest, TheListingShowsTheLevelsTheViewAsksFor)
{
  Enable(true, true);
  CProfilesManager::GetInstance().SetCurrentProfileId(1);
  CSpecialPaths::SetProfilePath(Path("profile") + "/");
  CEventLog& log = CEventLog::GetInstance();
  // Shared by the three events below, so the loop can pick them out of whatever else the log
  // holds.
  const std::string prefix = Unique("");
  // The order of adding matters: warned, failed, noted must come back as noted, failed, warned.
  ASSERT_TRUE(log.Add(Event(prefix + "w", EventLevel::Warning, "warned")));
  ASSERT_TRUE(log.Add(Event(prefix + "e", EventLevel::Error, "failed")));
  ASSERT_TRUE(log.Add(Event(prefix + "b", EventLevel::Basic, "noted")));

  struct Case
  {
    int level;
    bool higher;
    std::vector<std::string> labels;
  };
  // Level 2 alone gives the warning; with higher levels it also gives the error, which is level 3.
  // Level 1 alone gives nothing, as no event of that level was added under this prefix.
  for (const Case& c : {Case{0, true, {"noted", "failed", "warned"}}, Case{2, false, {"warned"}},
                        Case{2, true, {"failed", "warned"}}, Case{1, false, {}}})
  {
    CViewStateSettings::GetInstance().SetEventLevel(c.level);
    CViewStateSettings::GetInstance().SetShowHigherEventLevels(c.higher);
    CFileItemList items;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory("events://", items)) << c.level;
    std::vector<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
    {
      if (items[i]->GetProperty("Event.ID").asString().starts_with(prefix))
        labels.push_back(items[i]->GetLabel());
    }
    EXPECT_EQ(c.labels, labels) << c.level << " " << c.higher;
  }

  // Higher levels are still switched off by the last case, so exactly the error remains. The size
  // is checked without the prefix, so no other test may add an error to the second profile.
  CViewStateSettings::GetInstance().SetEventLevel(3);
  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("events://", items));
  ASSERT_EQ(1, items.Size());
  const CFileItem& item = *items[0];
  EXPECT_EQ("events://" + prefix + "e", item.GetPath());
  EXPECT_EQ("description of failed", item.GetProperty("Event.Description").asString());
  EXPECT_EQ(3, item.GetProperty("Event.Level").asInteger());
  EXPECT_FALSE(item.GetLabel2().empty());
  EXPECT_TRUE(item.m_dateTime.IsValid());
  CProfilesManager::GetInstance().SetCurrentProfileId(0);
}

} // namespace
