// The guide search form over the shipped skin file on the real controls:
// the filter shown in them, read back on Search, untouched on Cancel,
// reset by Defaults, and the date and time fields read with their faults.

#include "core/DateTime.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "pvr/epg/EpgSearchFilter.h"
#include "pvr/windows/GUIDialogPVRGuideSearch.h"
#include "pvr/windows/test/ShippedSkinWindow.h"

#include <string>

#include <gtest/gtest.h>

namespace
{

using EPG::EpgSearchFilter;
using PVR::CGUIDialogPVRGuideSearch;

// A new dialog is registered for every test, after the base set-up and after the skin file it
// loads has been copied. Tests then reach the controls through m_dialog by their numbers in that
// skin file.
class PVRGuideSearchDialogTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    // A fatal failure inside the helper returns from the helper alone. The macro makes SetUp
    // return too, so no dialog is registered without its skin file.
    ASSERT_NO_FATAL_FAILURE(
        pvrwindowstest::CopyShippedWindow(m_folder.Folder(), "DialogPVRGuideSearch.xml"));
    // The window manager gets the pointer as well. The fixture keeps its copy for access and does
    // not delete the dialog itself.
    CGUIWindowManager::GetInstance().Add(m_dialog = new CGUIDialogPVRGuideSearch());
  }

  // The filter is handed over before opening, so the controls can be filled from it. The dialog
  // works on the caller's object, which the tests inspect afterwards, so that object has to
  // outlive its use here. The two frames run before any control is read.
  void Open(EpgSearchFilter* filter)
  {
    m_dialog->SetFilter(filter);
    m_dialog->Open_Internal(false);
    Frames(2);
  }

  // The id must belong to a button control of the opened dialog, as the cast result is
  // dereferenced at once.
  CGUIButtonControl& Button(int id)
  {
    return *dynamic_cast<CGUIButtonControl*>(m_dialog->GetControl(id));
  }
  CGUISpinControl& Spin(int id)
  {
    return *dynamic_cast<CGUISpinControl*>(m_dialog->GetControl(id));
  }
  // The text goes in as a message through the dialog and lands in the second label, the one
  // GetLabel2 reads back.
  void SetText(int id, const std::string& text)
  {
    CGUIMessage set(GuiMsgLabel2Set, m_dialog->GetID(), id);
    set.SetLabel(text);
    m_dialog->OnMessage(set);
  }

  CGUIDialogPVRGuideSearch* m_dialog = nullptr;
};

// Every flag, number and the search term differ from what Defaults produces, so a field that the
// reset or the display leaves out shows up as a failed check.
EpgSearchFilter Edited()
{
  EpgSearchFilter filter;
  filter.m_strSearchTerm = "news +sport";
  filter.m_bIsCaseSensitive = true;
  filter.m_bSearchInDescription = true;
  filter.m_iGenreType = 64;
  filter.m_iMinimumDuration = 30;
  filter.m_iMaximumDuration = 120;
  // Start and end differ in both day and time, which makes a mix-up of the two, or of a date field
  // with a time field, visible.
  filter.m_startDateTime = CDateTime(2027, 1, 2, 8, 15, 0);
  filter.m_endDateTime = CDateTime(2027, 1, 4, 23, 45, 0);
  filter.m_bIncludeUnknownGenres = true;
  filter.m_bRemoveDuplicates = true;
  filter.m_bFTAOnly = true;
  filter.m_bIgnorePresentTimers = false;
  filter.m_bIgnorePresentRecordings = false;
  return filter;
}

TEST_F(PVRGuideSearchDialogTest, ShowsTheFilterAndSearchWritesEveryControlBack)
{
  EpgSearchFilter filter = Edited();
  Open(&filter);
  EXPECT_EQ("news +sport", Button(9).GetLabel2());
  // These five buttons stand for the flags set to true in Edited; 24 and 27 below stand for the
  // two set to false.
  for (int id : {10, 11, 19, 20, 22})
    EXPECT_TRUE(Button(id).IsSelected()) << id;
  for (int id : {24, 27})
    EXPECT_FALSE(Button(id).IsSelected()) << id;
  EXPECT_EQ(64, Spin(18).GetValue());
  EXPECT_EQ(30, Spin(12).GetValue());
  EXPECT_EQ(120, Spin(13).GetValue());
  EXPECT_EQ("2027-01-02", Button(14).GetLabel2());
  EXPECT_EQ("2027-01-04", Button(15).GetLabel2());

  // The user changes some controls; Search reads them all.
  SetText(9, "weather");
  CGUIMessage caseOff(GuiMsgSetDeselected, 0, 11);
  m_dialog->OnMessage(caseOff);
  CGUIMessage timersOn(GuiMsgSetSelected, 0, 24);
  m_dialog->OnMessage(timersOn);
  Spin(18).SetValue(-1);
  Spin(13).SetValue(-1);
  // One half of each moment changes. The start keeps 2 January and takes 21:05; the end takes 3
  // January and keeps 23:45, so the halves must be joined with what the other fields hold.
  SetText(16, "21:05");
  SetText(15, "2027-01-03");
  ASSERT_TRUE(Click(WindowDialogPvrGuideSearch, 26));
  EXPECT_TRUE(m_dialog->WasConfirmed());
  EXPECT_FALSE(m_dialog->WasCancelled());
  EXPECT_EQ("weather", filter.m_strSearchTerm);
  EXPECT_FALSE(filter.m_bIsCaseSensitive);
  EXPECT_TRUE(filter.m_bSearchInDescription);
  EXPECT_TRUE(filter.m_bIgnorePresentTimers);
  EXPECT_FALSE(filter.m_bIgnorePresentRecordings);
  EXPECT_EQ(-1, filter.m_iGenreType);
  EXPECT_EQ(30, filter.m_iMinimumDuration);
  EXPECT_EQ(-1, filter.m_iMaximumDuration);
  EXPECT_EQ(CDateTime(2027, 1, 2, 21, 5, 0), filter.m_startDateTime);
  EXPECT_EQ(CDateTime(2027, 1, 3, 23, 45, 0), filter.m_endDateTime);
  EXPECT_TRUE(filter.m_bFTAOnly);
}

TEST_F(PVRGuideSearchDialogTest, CancelKeepsTheFilterAndDefaultsShowTheReset)
{
  EpgSearchFilter filter = Edited();
  Open(&filter);
  SetText(9, "changed");
  // The typed text sits in the control at this point, but cancelling must not carry it into the
  // filter.
  ASSERT_TRUE(Click(WindowDialogPvrGuideSearch, 25));
  EXPECT_TRUE(m_dialog->WasCancelled());
  EXPECT_FALSE(m_dialog->WasConfirmed());
  EXPECT_EQ("news +sport", filter.m_strSearchTerm);
  EXPECT_TRUE(filter.m_bFTAOnly);

  // The same dialog object is opened again, so the cancelled state of the first round has to be
  // cleared by opening.
  Open(&filter);
  EXPECT_FALSE(m_dialog->WasCancelled());
  // Defaults changes the filter and the controls at once, without a click on Search.
  ASSERT_TRUE(Click(WindowDialogPvrGuideSearch, 28));
  EXPECT_EQ("", filter.m_strSearchTerm);
  EXPECT_EQ("", Button(9).GetLabel2());
  for (int id : {10, 11, 19, 20, 22})
    EXPECT_FALSE(Button(id).IsSelected()) << id;
  for (int id : {24, 27})
    EXPECT_TRUE(Button(id).IsSelected()) << id;
  // Without the manager no group is offered, so 21 holds no value.
  for (int id : {18, 12, 13, 23})
    EXPECT_EQ(-1, Spin(id).GetValue()) << id;
}

// ParseDateTime is static, so these cases need neither the fixture nor a window.
TEST(PVRGuideSearchDialogTimes, TimeTextsThatDoNotParseKeepTheFiltersTime)
{
  struct Case
  {
    const char* date;
    const char* time;
    CDateTime result;
  };
  // The earlier value shares neither date nor time with the texts below, so each result tells
  // which half was replaced. For example "25:99" with 2027-03-05 gives 5 March at the old 18:30,
  // and an empty date with "9:00" gives 4 March at 9:00.
  const CDateTime was(2027, 3, 4, 18, 30, 0);
  const Case cases[] = {
      {"2027-03-05", "7:05", CDateTime(2027, 3, 5, 7, 5, 0)},
      {"2027-03-05", "", CDateTime(2027, 3, 5, 18, 30, 0)},
      {"2027-03-05", "25:99", CDateTime(2027, 3, 5, 18, 30, 0)},
      {"2027-03-05", "noon", CDateTime(2027, 3, 5, 18, 30, 0)},
      {"05.03.2027", "9:00", CDateTime(2027, 3, 5, 9, 0, 0)},
      {"", "9:00", CDateTime(2027, 3, 4, 9, 0, 0)},
  };
  for (const Case& c : cases)
  {
    // The call writes into its target, so each case starts from a fresh copy.
    CDateTime target = was;
    EXPECT_TRUE(CGUIDialogPVRGuideSearch::ParseDateTime(c.date, c.time, target));
    EXPECT_EQ(c.result, target) << c.date << " " << c.time << " " << target.GetAsDBDateTime();
  }
  // With no earlier date to fall back on, a time alone is not enough: the call returns false and
  // the value stays invalid.
  CDateTime unset;
  EXPECT_FALSE(CGUIDialogPVRGuideSearch::ParseDateTime("", "9:00", unset));
  EXPECT_FALSE(unset.IsValid());
}

} // namespace
