// The timers window after the program's wiring: the buttons a listed item
// offers follow its timer's type and state, the add-timer item offers none
// of them, and the listing path follows the grouped-layout setting.
#include "gui/GuiWiring.h"
#include "gui/LocalizeStrings.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimerType.h"
#include "pvr/windows/GUIWindowPVRTimers.h"
#include "pvr/windows/test/PVRWindowTestFixture.h"
#include "settings/Settings.h"
#include "testsupport/ShippedStrings.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Fills the window's item list directly, so no directory has to be loaded, and opens the window's
// protected methods to the tests. Both the buttons and the listing path are worked out from the
// list and path set here.
class CTimersProbe : public PVR::CGUIWindowPVRTimers
{
public:
  explicit CTimersProbe(bool radio) : CGUIWindowPVRTimers(radio) {}
  // Replaces the items and path of the previous call, so one window can serve many cases in turn.
  void List(const std::string& path, const std::vector<std::shared_ptr<CFileItem>>& items)
  {
    m_vecItems->Clear();
    m_vecItems->SetPath(path);
    for (const auto& item : items)
      m_vecItems->Add(item);
  }
  // Returns the button ids in the order the window added them, and the tests compare that order
  // too. Labels are appended to the given vector without clearing it, so a caller that reuses one
  // must empty it between calls.
  std::vector<unsigned int> Buttons(int index, std::vector<std::string>* labels = nullptr)
  {
    CContextMenuButtons buttons;
    GetContextButtons(index, buttons);
    std::vector<unsigned int> ids;
    for (const auto& [id, label] : buttons)
    {
      ids.push_back(id);
      if (labels != nullptr)
        labels->push_back(label);
    }
    return ids;
  }
  std::string Root() const { return ListingPath(); }
};

class PVRTimersWindowTest : public pvrwindowtest::CWiredPVRWindowsTest
{
protected:
  void SetUp() override
  {
    // A fatal failure in the base class returns only from the base's SetUp. Without the check that
    // follows, the wiring below would go on with half-prepared services.
    CWiredPVRWindowsTest::SetUp();
    if (HasFatalFailure())
      return;
    WireGui();
    CLocalizeStrings::GetApplicationStrings().LoadPoFile(testsupport::ShippedEnglishFile(), true);
    // The label checks compare against strings 843 and 844 of the same catalogue. This makes sure
    // that it was read and that 843 has the expected text.
    ASSERT_EQ(testsupport::ShippedEnglish(843), "Enable");
  }

  // The path ends in 1/3, matching the timer's client 1 and client index 3. The type's record is
  // zeroed, so the given attributes are the only abilities it has.
  static std::shared_ptr<CFileItem> TimerItem(unsigned int attributes, PVR::TimerState state)
  {
    PVR_TIMER_KIND_INFO info{};
    info.iId = 1;
    info.iAttributes = attributes;
    auto timer = std::make_shared<PVR::CPVRTimerInfoTag>();
    timer->SetClientIndex(3);
    timer->AssignType(std::make_shared<PVR::CPVRTimerType>(info, 1));
    timer->SetState(state);
    auto item = std::make_shared<CFileItem>("timer");
    item->SetPath("pvr://timers/tv/all/1/3");
    item->SetPVRTimerInfoTag(timer);
    return item;
  }

  // False makes it the TV window, hence the "tv" in the expected paths. It is constructed together
  // with the fixture, before SetUp runs, so its constructor must do without the wiring.
  CTimersProbe m_window{false};
};

// Each case lists the exact ids in order, so an extra button fails just like a missing one.
TEST_F(PVRTimersWindowTest, AnItemOffersTheButtonsItsTypeAndStateAllow)
{
  using PVR::TimerState;
  constexpr unsigned int Manual = PVR_TIMER_KIND_IS_MANUAL;
  constexpr unsigned int Rule = PVR_TIMER_KIND_IS_REPEATING;
  constexpr unsigned int ReadOnly = PVR_TIMER_KIND_IS_READONLY;
  constexpr unsigned int Toggle = PVR_TIMER_KIND_SUPPORTS_ENABLE_DISABLE;
  struct Case
  {
    const char* what;
    unsigned int attributes;
    TimerState state;
    std::vector<unsigned int> buttons;
  };
  // The cases differ by few bits, which shows what each button depends on: 76 comes with Toggle
  // and 2 with Manual. A read-only type keeps only 76, even though it is manual as well. While
  // recording, 3 gives way to 79, which then stands at the end.
  const Case cases[] = {
      {"a manual timer", Manual | Toggle, TimerState::Scheduled, {76, 46, 2, 3}},
      {"a guide timer cannot be renamed", Toggle, TimerState::Scheduled, {76, 46, 3}},
      {"a rule of a type that cannot be disabled", Rule, TimerState::Scheduled, {46, 3}},
      {"a read-only type", ReadOnly | Toggle | Manual, TimerState::Scheduled, {76}},
      {"a running recording stops instead of being deleted",
       Manual,
       TimerState::Recording,
       {46, 2, 79}},
  };
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.what);
    m_window.List("pvr://timers/tv/all", {TimerItem(test.attributes, test.state)});
    EXPECT_EQ(m_window.Buttons(0), test.buttons);
  }

  // Enable for a disabled timer, disable for the others.
  std::vector<std::string> labels;
  m_window.List("pvr://timers/tv/all", {TimerItem(Toggle, TimerState::Disabled)});
  // Only the labels matter here. The toggle button, 76, comes first in the list, so its text is
  // the front label.
  m_window.Buttons(0, &labels);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), testsupport::ShippedEnglish(843));
  labels.clear();
  m_window.List("pvr://timers/tv/all", {TimerItem(Toggle, TimerState::Scheduled)});
  m_window.Buttons(0, &labels);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), testsupport::ShippedEnglish(844));

  auto add = std::make_shared<CFileItem>("pvr://timers/addtimer/", false);
  m_window.List("pvr://timers/tv/all", {add});
  // The add-timer item may have other buttons, so this rules out just the ones that act on a real
  // timer. An empty list would pass too.
  for (unsigned int id : m_window.Buttons(0))
    EXPECT_TRUE(id != 76 && id != 46 && id != 2 && id != 3 && id != 79 && id != 48) << id;
  // The list holds a single item, so index 5 is out of range and must give no buttons instead of
  // reading past the end.
  EXPECT_TRUE(m_window.Buttons(5).empty());
}

// Outside a rule's folder the grouped setting picks the root of the listing. Inside one the
// current path is kept, so that a refresh does not throw the user back to the root.
TEST_F(PVRTimersWindowTest, TheListingFollowsTheLayoutAndStaysInsideARule)
{
  CSettings& settings = CSettings::Get();
  settings.SetBool(CSettings::SETTING_PVRTIMERS_TIMERTYPEFILTER, false);
  m_window.List("", {});
  EXPECT_EQ(m_window.Root(), "pvr://timers/tv/all");
  // The list is not filled again between the two checks, so the window has to read the setting
  // each time it is asked for its path.
  settings.SetBool(CSettings::SETTING_PVRTIMERS_TIMERTYPEFILTER, true);
  EXPECT_EQ(m_window.Root(), "pvr://timers/tv/grouped");
  m_window.List("pvr://timers/tv/grouped/1/4", {});
  EXPECT_EQ(m_window.Root(), "pvr://timers/tv/grouped/1/4");
  // The setting is still on at this point, so a fresh radio window starts in the grouped layout
  // under its own root.
  CTimersProbe radio(true);
  EXPECT_EQ(radio.Root(), "pvr://timers/radio/grouped");
}

} // namespace
