// The radio text dialog over the shipped skin file on the real controls:
// which pages the spin offers, which one it selects and shows, and when the
// panel shows, as the playing item's tag fills and notifies.

#include "dialogs/test/DialogTestFixture.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/controls/GUITextBox.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "pvr/channels/PVRRadioRDSInfoTag.h"
#include "pvr/windows/GUIDialogPVRRadioRDSInfo.h"
#include "pvr/windows/PVRWindowsServices.h"
#include "pvr/windows/test/ShippedSkinWindow.h"
#include "testsupport/ScopedServices.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using PVR::CPVRRadioRDSInfoTag;
using Fill = std::function<void(CPVRRadioRDSInfoTag&)>;

constexpr int Spin = 21;
constexpr int TextBox = 22;
constexpr int Panel = 70;

// Tests fill the tag in m_playing, call Notify as a change of radio data would, and read the spin,
// the text box and the panel. Replacing or clearing m_playing stands for a channel switch or a
// stop.
class PVRRadioRDSInfoDialogTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        pvrwindowstest::CopyShippedWindow(m_folder.Folder(), "DialogPVRRadioRDSInfo.xml"));
    // The lambda reads m_playing at each call, so assigning that member is enough to change what
    // the dialog sees. It captures the fixture, and m_windows, declared after m_playing, is
    // destroyed before it.
    m_windows.Update([this](PVRWindowsServices& table) {
      table.playingRadioRDSTag = [this] { return m_playing; };
    });
    CGUIWindowManager::GetInstance().Add(m_dialog = new PVR::CGUIDialogPVRRadioRDSInfo());
  }

  void Open() { m_dialog->Open_Internal(false); }
  // The message goes straight to the dialog, so its effects are in place when this returns.
  void Notify()
  {
    CGUIMessage changed(GuiMsgNotifyAll, 0, 0, GuiMsgRadioDataChanged);
    m_dialog->OnMessage(changed);
  }

  CGUISpinControl& SpinControl()
  {
    return *dynamic_cast<CGUISpinControl*>(m_dialog->GetControl(Spin));
  }

  // The spin's values in order; each must be there once.
  std::vector<int> Offered()
  {
    CGUISpinControl& spin = SpinControl();
    // Probing changes the spin's value, so the selection is saved here and put back after the
    // loop.
    const int selected = spin.GetValue();
    std::vector<int> values;
    for (int value = 1; value <= PVR::CGUIDialogPVRRadioRDSInfo::PageCount; ++value)
    {
      // A value that the spin does not offer does not stick. With pages 3 and 4 present, setting 1
      // reads back as something else, and just 3 and 4 are collected.
      spin.SetValue(value);
      if (spin.GetValue() == value)
        values.push_back(value);
    }
    spin.SetValue(selected);
    // A page added twice is collected once but still raises the spin's maximum, so the two numbers
    // would differ. With no pages both are 0.
    EXPECT_EQ(static_cast<int>(values.size()), spin.GetMaximum()) << "a page added twice";
    return values;
  }
  std::string Shown()
  {
    auto* box = dynamic_cast<CGUITextBox*>(m_dialog->GetControl(TextBox));
    // Opening runs no frames in these tests, so the box is refreshed by hand before its text is
    // read.
    box->UpdateInfo();
    return box->GetDescription();
  }
  bool PanelShown() { return m_dialog->GetControl(Panel)->IsVisible(); }

  // A default tag is present but has no page text; a null pointer means that nothing with a tag is
  // playing.
  std::shared_ptr<CPVRRadioRDSInfoTag> m_playing = CPVRRadioRDSInfoTag::CreateDefaultTag();
  PVR::CGUIDialogPVRRadioRDSInfo* m_dialog = nullptr;
  testsupport::CScopedServices<PVRWindowsServices> m_windows;
};

// Sport text belongs to page 3, weather to page 4 and cinema to page 8, as the expected lists
// below show.
void Sport(CPVRRadioRDSInfoTag& tag)
{
  tag.SetInfoSport("Home side wins");
}
void Weather(CPVRRadioRDSInfoTag& tag)
{
  tag.SetInfoWeather("Sunny");
}
void Cinema(CPVRRadioRDSInfoTag& tag)
{
  tag.SetInfoCinema("New film");
}

TEST_F(PVRRadioRDSInfoDialogTest, OffersThePagesWithTextAndFollowsTheirChanges)
{
  struct Case
  {
    const char* what;
    std::vector<Fill> beforeOpening;
    // Each step fills the tag, then it notifies.
    std::vector<Fill> steps;
    std::vector<int> offered;
    // A 0 here means that no page is expected, and the selection is then left unchecked.
    int selected;
    std::string shown;
    bool panel;
  };
  // New text goes above the old on the same page, as the second sport line shows, and the dialog
  // moves to the page that changed. The row with markup expects the characters as written, with
  // $INFO left unresolved.
  const Case cases[] = {
      {"sport and weather at opening", {Sport, Weather}, {}, {3, 4}, 3, "Home side wins\n", true},
      {"cinema added later", {Sport, Weather}, {Cinema}, {3, 4, 8}, 8, "New film\n", true},
      {"two pages change at once",
       {},
       {[](CPVRRadioRDSInfoTag& tag) {
         // Weather is filled before sport, yet page 4 is selected: with two changes in one
         // notification the higher page wins, whatever the order of filling.
         Weather(tag);
         Sport(tag);
       }},
       {3, 4},
       4,
       "Sunny\n",
       true},
      {"a later page changes before an earlier one",
       {Sport, Weather},
       {[](CPVRRadioRDSInfoTag&) {},
        [](CPVRRadioRDSInfoTag& tag) { tag.SetInfoSport("Away side equalises"); }},
       {3, 4},
       3,
       "Away side equalises\nHome side wins\n",
       true},
      {"text that looks like label markup",
       {[](CPVRRadioRDSInfoTag& tag) { tag.SetInfoNews("Poll $INFO[System.Time] closes"); }},
       {},
       {1},
       1,
       "Poll $INFO[System.Time] closes\n",
       true},
      {"no page data",
       {},
       {[](CPVRRadioRDSInfoTag& tag) { tag.SetTitle("Song"); }},
       {},
       0,
       "",
       false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Each case gets its own tag, filled before the dialog opens, so no text carries over from the
    // case before.
    m_playing = CPVRRadioRDSInfoTag::CreateDefaultTag();
    for (const Fill& fill : c.beforeOpening)
      fill(*m_playing);
    // A fresh dialog each time: last texts live as long as the dialog.
    CGUIWindowManager::GetInstance().Delete(WindowDialogPvrRadioRdsInfo);
    // The previous dialog is gone after the delete above, so m_dialog is pointed at the new one
    // before anything uses it.
    CGUIWindowManager::GetInstance().Add(m_dialog = new PVR::CGUIDialogPVRRadioRDSInfo());
    Open();
    ASSERT_TRUE(m_dialog->IsActive());
    for (const Fill& step : c.steps)
    {
      // Filling the tag alone tells the dialog nothing; the notification after it makes the dialog
      // look.
      step(*m_playing);
      Notify();
    }
    EXPECT_EQ(c.offered, Offered());
    if (c.selected != 0)
    {
      EXPECT_EQ(c.selected, SpinControl().GetValue());
    }
    EXPECT_EQ(c.shown, Shown());
    EXPECT_EQ(c.panel, PanelShown());
    // The dialog is closed before the next pass deletes it.
    m_dialog->Close(true);
  }
}

TEST_F(PVRRadioRDSInfoDialogTest, TheSpinChoosesThePageShown)
{
  Sport(*m_playing);
  Weather(*m_playing);
  Open();
  // The spin is set first, and the click then makes the dialog read the value and show that page.
  m_dialog->SendMessage(GuiMsgItemSelect, Spin, 4);
  CGUIMessage click(GuiMsgClicked, Spin, m_dialog->GetID());
  m_dialog->OnMessage(click);
  EXPECT_EQ("Sunny\n", Shown());
  EXPECT_EQ("#400", SpinControl().GetLabel());
}

// A channel switch drops the old tag while the dialog shows it; a stop
// leaves no tag at all. Either way the pages stay and clicks show nothing new.
TEST_F(PVRRadioRDSInfoDialogTest, KeepsItsPagesWhenThePlayingTagGoesAway)
{
  Sport(*m_playing);
  Open();
  // A weak pointer watches the old tag without keeping it alive. Once m_playing is replaced, the
  // tag survives only if someone else, such as the dialog, still holds it.
  std::weak_ptr<CPVRRadioRDSInfoTag> old = m_playing;
  // The new tag has no text, and still the notification must not remove page 3.
  m_playing = CPVRRadioRDSInfoTag::CreateDefaultTag();
  Notify();
  EXPECT_TRUE(old.expired()) << "the dialog keeps a tag no one plays";
  EXPECT_EQ(std::vector<int>{3}, Offered());
  EXPECT_EQ("Home side wins\n", Shown());

  // With no tag at all, both the notification and the click have to cope with a null pointer.
  m_playing = nullptr;
  Notify();
  CGUIMessage click(GuiMsgClicked, Spin, m_dialog->GetID());
  m_dialog->OnMessage(click);
  EXPECT_EQ(std::vector<int>{3}, Offered());
  EXPECT_EQ("Home side wins\n", Shown());
  EXPECT_TRUE(PanelShown());
}

TEST_F(PVRRadioRDSInfoDialogTest, WithoutATagThePanelStaysHiddenAndNothingReacts)
{
  // The tag is cleared before opening, so the dialog has to start without one and not merely lose
  // it later.
  m_playing = nullptr;
  Open();
  EXPECT_FALSE(PanelShown());
  CGUIMessage click(GuiMsgClicked, Spin, m_dialog->GetID());
  m_dialog->OnMessage(click);
  Notify();
  EXPECT_EQ(std::vector<int>{}, Offered());
  EXPECT_EQ("", Shown());
  EXPECT_FALSE(PanelShown());
}

} // namespace
