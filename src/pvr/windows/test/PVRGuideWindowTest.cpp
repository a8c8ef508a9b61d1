// The guide window after the program's wiring: a broadcast's context menu
// offers to stop, delete or play what its timer and recording links say.
#include "gui/GuiWiring.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "items/FileItem.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimerType.h"
#include "pvr/windows/GUIWindowPVRGuide.h"
#include "pvr/windows/test/PVRWindowsFixture.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Opens the window's context menu to the test by calling GetContextButtons on a listed item and
// handing out the numbers alone, without labels.
class CGuideProbe : public pvrwindowstest::CListedWindow<PVR::CGUIWindowPVRGuide>
{
public:
  explicit CGuideProbe(bool radio) : CListedWindow(radio) {}
  // A vector keeps the order in which the window added its buttons, so the comparison covers the
  // order as well as the choice.
  std::vector<unsigned int> Buttons(int index)
  {
    CContextMenuButtons buttons;
    GetContextButtons(index, buttons);
    std::vector<unsigned int> ids;
    for (const auto& [id, label] : buttons)
      ids.push_back(id);
    return ids;
  }
};

class PVRGuideWindowTest : public pvrwindowstest::WiredWindowsTest
{
protected:
  void SetUp() override
  {
    // A fatal failure in the base set-up returns from that function alone, hence the check below
    // before the GUI is wired on top of it.
    WiredWindowsTest::SetUp();
    if (HasFatalFailure())
      return;
    WireGui();
  }

  // As a fixture member the window is constructed before SetUp runs, so it exists before WireGui
  // is called.
  CGuideProbe m_window{false};
};

TEST_F(PVRGuideWindowTest, ABroadcastOffersWhatItsTimerAndRecordingAllow)
{
  constexpr unsigned int Writable = PVR_TIMER_KIND_SUPPORTS_ENABLE_DISABLE;
  constexpr unsigned int ReadOnly = PVR_TIMER_KIND_IS_READONLY;
  struct Case
  {
    const char* what;
    bool timer;
    bool typed;
    unsigned int attributes;
    PVR::TimerState state;
    bool recording;
    std::vector<unsigned int> buttons;
  };
  using PVR::TimerState;
  // The buttons 40, 48 and 88 appear in every row. A timer that is recording adds 79, a scheduled
  // one that is not read-only adds 80, and a recording adds 66 at the end.
  const Case cases[] = {
      {"neither", false, false, 0, TimerState::Scheduled, false, {40, 48, 88}},
      {"a recording timer stops",
       true,
       true,
       Writable,
       TimerState::Recording,
       false,
       {40, 48, 88, 79}},
      {"a scheduled timer is deleted",
       true,
       true,
       Writable,
       TimerState::Scheduled,
       false,
       {40, 48, 88, 80}},
      {"a read-only timer offers neither",
       true,
       true,
       ReadOnly,
       TimerState::Scheduled,
       false,
       {40, 48, 88}},
      {"a timer without type offers neither",
       true,
       false,
       0,
       TimerState::Scheduled,
       false,
       {40, 48, 88}},
      {"a recording plays", false, false, 0, TimerState::Scheduled, true, {40, 48, 88, 66}},
      {"a read-only recording timer still stops, and the recording plays",
       true,
       true,
       ReadOnly,
       TimerState::Recording,
       true,
       {40, 48, 88, 79, 66}},
  };
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.what);
    // An ended broadcast: no record buttons, whatever the back-ends offer.
    PVR_BROADCAST_INFO record{};
    // The two times are 3600 seconds apart and lie far in the past, which makes the broadcast an
    // ended one.
    record.startTime = 1000;
    record.endTime = 4600;
    record.strTitle = "Ended";
    const auto broadcast = std::make_shared<EPG::CEpgInfoTag>(record);
    // The timer is created for every row but linked to the broadcast just where the row asks for
    // one.
    auto timer = std::make_shared<PVR::CPVRTimerInfoTag>();
    if (test.timer)
    {
      PVR_TIMER_KIND_INFO info{};
      info.iId = 1;
      info.iAttributes = test.attributes;
      // Where this is skipped the timer has no type and the row's attributes have no effect.
      if (test.typed)
        timer->AssignType(std::make_shared<PVR::CPVRTimerType>(info, 1));
      timer->SetState(test.state);
      // Both directions are linked: the window finds the timer from the broadcast, and the timer
      // knows its broadcast.
      timer->SetBroadcast(broadcast);
      broadcast->SetTimer(timer);
    }
    if (test.recording)
      broadcast->SetRecording(std::make_shared<PVR::CPVRRecording>());
    auto item = std::make_shared<CFileItem>("broadcast");
    item->SetEPGInfoTag(broadcast);
    m_window.List("pvr://guide/", {item});
    // The media window's own button follows the guide's.
    std::vector<unsigned int> expected = test.buttons;
    // With this, the row for a recording timer expects {40, 48, 88, 79, 6}, compared in that
    // order.
    expected.push_back(6);
    EXPECT_EQ(m_window.Buttons(0), expected);
  }
}

} // namespace
