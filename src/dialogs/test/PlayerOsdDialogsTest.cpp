// The player's small dialogs over a scripted application: the seek bar, the
// slider, the volume bar, the mute indicator, the menus and the text viewer.
#include "dialogs/GUIDialogButtonMenu.h"
#include "dialogs/GUIDialogMuteBug.h"
#include "dialogs/GUIDialogPlayerControls.h"
#include "dialogs/GUIDialogSeekBar.h"
#include "dialogs/GUIDialogSlider.h"
#include "dialogs/GUIDialogSubMenu.h"
#include "dialogs/GUIDialogTextViewer.h"
#include "dialogs/GUIDialogVolumeBar.h"
#include "dialogs/ISliderCallback.h"
#include "dialogs/PlayerOsdServices.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/controls/GUIProgressControl.h"
#include "gui/controls/GUISliderControl.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/services/SeekHandler.h"
#include "jobs/services/SeekHandlerServices.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

TEST(PlayerOsdDialogsTableTest, EachDialogHasItsIdModalityAndLoadType)
{
  struct Row
  {
    std::unique_ptr<CGUIDialog> dialog;
    int id;
    bool modal;
    CGUIWindow::LOAD_TYPE load;
  };
  // A plain array, since its elements are built in place; a vector filled from the same braces
  // would have to copy the unique_ptrs.
  Row rows[] = {
      {std::make_unique<CGUIDialogSeekBar>(), 10115, false, CGUIWindow::LOAD_ON_GUI_INIT},
      {std::make_unique<CGUIDialogSlider>(), 10145, true, CGUIWindow::KEEP_IN_MEMORY},
      {std::make_unique<CGUIDialogVolumeBar>(), 10104, false, CGUIWindow::LOAD_ON_GUI_INIT},
      {std::make_unique<CGUIDialogMuteBug>(), 10113, false, CGUIWindow::LOAD_ON_GUI_INIT},
      {std::make_unique<CGUIDialogPlayerControls>(), 10114, true, CGUIWindow::KEEP_IN_MEMORY},
      {std::make_unique<CGUIDialogSubMenu>(), 10105, true, CGUIWindow::LOAD_EVERY_TIME},
      {std::make_unique<CGUIDialogButtonMenu>(), 10111, true, CGUIWindow::KEEP_IN_MEMORY},
      {std::make_unique<CGUIDialogTextViewer>(), 10147, true, CGUIWindow::KEEP_IN_MEMORY},
  };
  for (const Row& row : rows)
  {
    // Adds the window id to each failure in this round, as the checks themselves do not name the
    // dialog.
    SCOPED_TRACE(row.id);
    EXPECT_EQ(row.id, row.dialog->GetID());
    EXPECT_EQ(row.modal, row.dialog->IsModalDialog());
    EXPECT_EQ(row.load, row.dialog->GetLoadType());
  }
}

// Fixture with the player's dialogs registered and a player made of plain members. The services
// read hasPlayer, time, total and volume at each call, so a test changes a member and then runs
// frames to let the dialogs notice.
class PlayerOsdDialogsTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("DialogSeekBar.xml", R"(<controls>
        <control type="progress" id="401"><width>400</width><height>10</height></control>
        <control type="label" id="402"><width>400</width><height>40</height></control>
      </controls>)");
    WriteWindow("DialogVolumeBar.xml", "<controls/>");
    WriteWindow("DialogSlider.xml", R"(<defaultcontrol>11</defaultcontrol><controls>
        <control type="label" id="10"><width>400</width><height>40</height></control>
        <control type="slider" id="11"><width>400</width><height>20</height></control>
        <control type="label" id="12"><width>400</width><height>40</height></control>
      </controls>)");
    WriteWindow("DialogMuteBug.xml", "<controls/>");
    WriteWindow("DialogTextViewer.xml", R"(<controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="textbox" id="5"><width>400</width><height>200</height></control>
      </controls>)");
    WriteWindow("DialogButtonMenu.xml", R"(<defaultcontrol>2</defaultcontrol><controls>
        <control type="label" id="3100"><width>200</width><height>40</height></control>
        <control type="button" id="2"><width>200</width><height>40</height><label>Exit</label></control>
      </controls>)");
    WriteWindow("DialogSubMenu.xml", R"(<defaultcontrol>2</defaultcontrol><controls>
        <control type="button" id="2"><width>200</width><height>40</height></control>
      </controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_seekBar = new CGUIDialogSeekBar());
    manager.Add(m_volumeBar = new CGUIDialogVolumeBar());
    manager.Add(m_muteBug = new CGUIDialogMuteBug());
    manager.Add(m_textViewer = new CGUIDialogTextViewer());
    manager.Add(m_subMenu = new CGUIDialogSubMenu());
    manager.Add(m_slider = new CGUIDialogSlider());
    manager.Add(m_buttonMenu = new CGUIDialogButtonMenu());
    // The seek bar, volume bar and mute indicator have the load type LOAD_ON_GUI_INIT, so the
    // manager is initialized again once their window files are written and the dialogs are added.
    manager.DeInitialize();
    manager.Initialize();
    m_osd.Update([this](PlayerOsdServices& s) {
      // One flag answers both questions: clearing hasPlayer also ends playback.
      s.hasPlayer = [this] { return hasPlayer; };
      s.isPlaying = [this] { return hasPlayer; };
      s.getTime = [this] { return time; };
      s.getTotalTime = [this] { return total; };
      s.getVolume = [this] { return volume; };
    });
  }

  testsupport::CScopedServices<PlayerOsdServices> m_osd;
  CGUIDialogSeekBar* m_seekBar = nullptr;
  CGUIDialogVolumeBar* m_volumeBar = nullptr;
  CGUIDialogMuteBug* m_muteBug = nullptr;
  CGUIDialogTextViewer* m_textViewer = nullptr;
  CGUIDialogSubMenu* m_subMenu = nullptr;
  CGUIDialogSlider* m_slider = nullptr;
  CGUIDialogButtonMenu* m_buttonMenu = nullptr;
  bool hasPlayer = true;
  double time = 0;
  double total = 0;
  // Above zero, so the mute indicator stays closed until a test lowers it.
  float volume = 0.5f;
};

TEST_F(PlayerOsdDialogsTest, SeekBarShowsTheTimeAndLeavesWithThePlayer)
{
  time = 75;
  total = 300;
  m_seekBar->Open();
  Frames(2);
  // Looks the control up at each call. The cast is to a reference, so a control of another type
  // throws instead of giving null.
  const auto percent = [this] {
    return dynamic_cast<CGUIProgressControl&>(*m_seekBar->GetControl(401)).GetPercentage();
  };
  EXPECT_EQ("01:15", Text(*m_seekBar, 402));
  // 75 of 300 seconds is 25 %, and 75 seconds read as 01:15.
  EXPECT_EQ(25.0f, percent());

  // Without a duration the seek time stands, at 0 %.
  total = 0;
  Frames(2);
  EXPECT_EQ("01:15", Text(*m_seekBar, 402));
  EXPECT_EQ(0.0f, percent());

  hasPlayer = false;
  Frames(1);
  EXPECT_FALSE(m_seekBar->IsDialogRunning());
}

TEST_F(PlayerOsdDialogsTest, SeekBarShowsWhereAStepSeekLands)
{
  testsupport::CScopedServices<SeekHandlerServices> seeking;
  seeking.Update([](SeekHandlerServices& s) {
    s.isPlaying = [] { return true; };
    s.canSeek = [] { return true; };
    // Answers every integer setting with the same value, whatever its name.
    s.getInt = [](const std::string&) { return 750; };
    s.getIntList = [](const std::string&) { return std::vector<int>{-30, 30}; };
  });
  CSeekHandler& seek = CSeekHandler::GetInstance();
  // Comes after the services are replaced, so that the handler takes up the step sizes given
  // above.
  seek.Configure();
  time = 75;
  total = 300;
  // One step forward adds 30 seconds: 75 + 30 = 105, shown as 01:45, and 105 of 300 is 35 %. The
  // player's own time stays at 75, so the bar shows the target before the seek has happened.
  ASSERT_TRUE(seek.OnAction(CAction(ActionStepForward)));
  m_seekBar->Open();
  Frames(2);
  EXPECT_EQ("01:45", Text(*m_seekBar, 402));
  EXPECT_EQ(35.0f, dynamic_cast<CGUIProgressControl&>(*m_seekBar->GetControl(401)).GetPercentage());
  // Configuring again drops the pending step, and the bar returns to the player's time.
  seek.Configure();
  Frames(1);
  EXPECT_EQ("01:15", Text(*m_seekBar, 402));
}

// Records each value and opens another dialog from inside the change, as
// the owners of a slider may.
class CRecordingSlider : public ISliderCallback
{
public:
  // Stores the value before calling onChange, so it is recorded even if that call opens a dialog
  // or changes more.
  void OnSliderChange(void*, CGUISliderControl* slider) override
  {
    values.push_back(slider->GetFloatValue());
    // An empty std::function throws when called, and the second half of the slider test clears
    // this one.
    if (onChange)
      onChange();
  }
  std::vector<float> values;
  std::function<void()> onChange;
};

TEST_F(PlayerOsdDialogsTest, DisplayedSliderHoldsWhileKeysComeAndSelectCloses)
{
  CRecordingSlider owner;
  owner.onChange = [this] { m_volumeBar->Open(); };
  // Shows string 13 as the label and starts at 40 within 0 to 100 in steps of 5. The starting
  // value is reported to the owner during this call, which is why one value is already there and
  // the volume bar is open.
  CGUIDialogSlider::Display(13, 40.0f, 0.0f, 5.0f, 100.0f, &owner);
  ASSERT_TRUE(m_slider->IsDialogRunning());
  EXPECT_EQ(std::vector<float>{40.0f}, owner.values);
  EXPECT_TRUE(m_volumeBar->IsDialogRunning());
  EXPECT_EQ("#13", Text(*m_slider, 10));

  // Time of the latest key press, from which the closing delay is measured.
  unsigned int last = m_frames.now;
  for (int i = 0; i < 3; ++i)
  {
    Frames(30);
    Act(WindowDialogSlider, ActionMoveRight);
    last = m_frames.now;
  }
  EXPECT_TRUE(m_slider->IsDialogRunning());
  ASSERT_TRUE(RunUntil([this] { return !m_slider->IsDialogRunning(); }));
  // The delay counts from the last key, not from the opening: each press starts the second anew.
  EXPECT_GE(m_frames.now - last, 1000U);
  // The starting value followed by three steps of 5, with no further report when the slider closes
  // by itself.
  EXPECT_EQ((std::vector<float>{40.0f, 45.0f, 50.0f, 55.0f}), owner.values);

  // Select closes at once, and a closed slider forgets its owner.
  owner.onChange = nullptr;
  CGUIDialogSlider::Display(13, 10.0f, 0.0f, 5.0f, 100.0f, &owner);
  EXPECT_TRUE(Act(WindowDialogSlider, ActionSelectItem));
  Frames(2);
  EXPECT_FALSE(m_slider->IsDialogRunning());
  // Taken after closing, as the second Display has reported a value of its own. The click on the
  // closed slider must add nothing.
  const size_t seen = owner.values.size();
  Click(WindowDialogSlider, 11);
  EXPECT_EQ(seen, owner.values.size());
}

TEST_F(PlayerOsdDialogsTest, VolumeBarTakesVolumeKeysAndClosesASecondAfterTheLast)
{
  m_volumeBar->Open();
  Frames(1);
  unsigned int last = 0;
  for (int i = 0; i < 5; ++i)
  {
    EXPECT_TRUE(Act(WindowDialogVolumeBar, ActionVolumeUp));
    // Noted before the ten frames below, so these count towards the delay after the last key.
    last = m_frames.now;
    Frames(10);
  }
  EXPECT_TRUE(m_volumeBar->IsDialogRunning());
  ASSERT_TRUE(RunUntil([this] { return !m_volumeBar->IsDialogRunning(); }));
  EXPECT_GE(m_frames.now - last, 1000U);
  // The upper bound leaves 100 ms for the frames in which the closing takes effect.
  EXPECT_LE(m_frames.now - last, 1100U);
  EXPECT_FALSE(Act(WindowDialogVolumeBar, ActionSelectItem));
}

TEST_F(PlayerOsdDialogsTest, MuteIndicatorFollowsTheVolume)
{
  // The test never opens the indicator itself: it appears and leaves by watching the volume as
  // frames run.
  Frames(2);
  EXPECT_FALSE(m_muteBug->IsDialogRunning());
  volume = 0.0f;
  Frames(2);
  EXPECT_TRUE(m_muteBug->IsDialogRunning());
  volume = 0.3f;
  // Waits for the closing instead of expecting it within a fixed number of frames.
  ASSERT_TRUE(RunUntil([this] { return !m_muteBug->IsDialogRunning(); }));
}

TEST_F(PlayerOsdDialogsTest, TextViewerKeepsItsLastText)
{
  m_textViewer->SetHeading("Heading");
  m_textViewer->SetText("Body text");
  m_frames.onFrame = [this](int frame) {
    if (frame == 3)
      m_textViewer->Close(true);
  };
  m_textViewer->Open();
  // Closing clears the label in the window, while the dialog keeps the heading and text that were
  // set. The second opening fills the controls from them without another SetHeading or SetText.
  EXPECT_EQ("", Text(*m_textViewer, 1));
  m_frames.onFrame = [this](int frame) {
    if (frame == 2 && m_textViewer->IsDialogRunning())
    {
      EXPECT_EQ("Heading", Text(*m_textViewer, 1));
      EXPECT_EQ("Body text", Text(*m_textViewer, 5));
    }
    // Closes from the second frame on, whatever the checks above found, so that Open can return.
    if (frame >= 2)
      m_textViewer->Close(true);
  };
  // The hook's frame number follows this counter. Left at its old value it would already be past
  // 2, and the checks for the second frame would be skipped.
  m_frames.count = 0;
  m_textViewer->Open();
  EXPECT_FALSE(m_textViewer->IsDialogRunning());
}

TEST_F(PlayerOsdDialogsTest, MenuClickRunsAndCloses)
{
  m_frames.onFrame = [](int frame) {
    if (frame == 2)
    {
      // The click alone closes the submenu; nothing else here does, and Open below returns only
      // after that.
      EXPECT_TRUE(Click(WindowDialogSubMenu, 2));
    }
  };
  m_subMenu->Open();
  EXPECT_FALSE(m_subMenu->IsDialogRunning());

  // The button menu names its focused button.
  std::string named;
  // Counts the frames in which the button menu is running, since the frame number carries on from
  // the submenu and is not set back here.
  int running = 0;
  m_frames.onFrame = [this, &named, &running](int) {
    // Acts on the third running frame, by which time label 3100 has taken the name of the focused
    // button.
    if (!m_buttonMenu->IsDialogRunning() || ++running < 3)
      return;
    // Read before the click, which closes the menu. The click is addressed to
    // WindowDialogShutdownMenu, the id under which the button menu is registered.
    named = Text(*m_buttonMenu, 3100);
    Click(WindowDialogShutdownMenu, 2);
  };
  m_buttonMenu->Open();
  EXPECT_EQ("Exit", named);
  EXPECT_FALSE(m_buttonMenu->IsDialogRunning());
}

} // namespace
