// The GUI group's table through the add-on's root object: the failure
// answers of every entry for a null handle, the add-on GUI lock, the entries
// that share one operation, the screen queries, and the control, slider and
// list-item entries on the real controls.
#include "addons/binary/gui/AddonCallbacksGUI.h"
#include "addons/binary/gui/GUIAddonRenderingControl.h"
#include "addons/binary/gui/test/AddonGUITestFixture.h"
#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIProgressControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUIRenderingControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/GUISliderControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "items/FileItem.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using guiaddontest::AddonGUITest;

// A handle that must never be touched: every entry checks addonData first.
GUIHANDLE const Untouched = reinterpret_cast<GUIHANDLE>(16);

// Asks from a second thread because the lock counts levels per thread: the thread that already
// holds it would get it again, and its own attempt would prove nothing. True therefore means that
// no other thread holds a level at that moment.
bool OtherThreadTakesGuiLock()
{
  // The async policy forces a new thread. A deferred call would run inside get() on the calling
  // thread, which may be the owner, and would then succeed wrongly.
  return std::async(std::launch::async,
                    [] {
                      CGraphicContext& gui = CGraphicContext::GetInstance();
                      // A blocking Lock would hang the test here: the owner is waiting in get()
                      // for this answer and could not release its levels.
                      if (!gui.TryLock())
                        return false;
                      // The probe gives back what it took on the same thread, so it leaves no
                      // level behind that would change a later check.
                      gui.Unlock();
                      return true;
                    })
      .get();
}

// The null add-on pointer has to be noticed before the window or control handle is used, since
// that handle is an address no object lives at. Entries that return a value are compared with
// their failure answer. Those that return nothing end in ", true", so they pass by coming back at
// all, and the log check after the loop covers them too.
TEST_F(AddonGUITest, EveryEntryWithANullAddonAnswersItsFailureAndLogsNothing)
{
  CB_GUILib& t = *m_gui;
  // Typed as a variable so that the lambdas below can hand the same null add-on to the table.
  void* d = nullptr;
  GUIHANDLE h = Untouched;
  struct Case
  {
    const char* name;
    // Runs one entry and returns true when it gave its failure answer, so a false result is what
    // fails the test.
    std::function<bool()> failed;
  };
  // The failure answer depends on the kind of result: null for handles and strings, false for
  // flags, 0.0 for floating-point values and -1 for whole numbers. The slider's integer value is
  // the exception and answers 0, where the spin control's value answers -1. The lambdas capture t,
  // d and h by reference, so those must stay in scope while the cases run.
  const std::vector<Case> cases = {
      {"Window_New", [&] { return t.Window_New(d, "a.xml", "Default", false, false) == nullptr; }},
      {"Window_Delete", [&] { return t.Window_Delete(d, h), true; }},
      {"Window_SetCallbacks",
       [&] { return t.Window_SetCallbacks(d, h, h, nullptr, nullptr, nullptr, nullptr), true; }},
      {"Window_Show", [&] { return !t.Window_Show(d, h); }},
      {"Window_Close", [&] { return !t.Window_Close(d, h); }},
      {"Window_DoModal", [&] { return !t.Window_DoModal(d, h); }},
      {"Window_SetFocusId", [&] { return !t.Window_SetFocusId(d, h, 1); }},
      {"Window_GetFocusId", [&] { return t.Window_GetFocusId(d, h) == -1; }},
      {"SetCoordinateResolution", [&] { return !t.SetCoordinateResolution(d, h, 1); }},
      {"Window_SetProperty", [&] { return t.Window_SetProperty(d, h, "k", "v"), true; }},
      {"Window_SetPropertyInt", [&] { return t.Window_SetPropertyInt(d, h, "k", 1), true; }},
      {"Window_SetPropertyBool", [&] { return t.Window_SetPropertyBool(d, h, "k", true), true; }},
      {"Window_SetPropertyDouble",
       [&] { return t.Window_SetPropertyDouble(d, h, "k", 1.0), true; }},
      {"Window_GetProperty", [&] { return t.Window_GetProperty(d, h, "k") == nullptr; }},
      {"Window_GetPropertyInt", [&] { return t.Window_GetPropertyInt(d, h, "k") == -1; }},
      {"Window_GetPropertyBool", [&] { return !t.Window_GetPropertyBool(d, h, "k"); }},
      {"Window_GetPropertyDouble", [&] { return t.Window_GetPropertyDouble(d, h, "k") == 0.0; }},
      {"Window_ClearProperties", [&] { return t.Window_ClearProperties(d, h), true; }},
      {"Window_GetListSize", [&] { return t.Window_GetListSize(d, h) == -1; }},
      {"Window_ClearList", [&] { return t.Window_ClearList(d, h), true; }},
      {"Window_AddItem", [&] { return t.Window_AddItem(d, h, h, 0) == nullptr; }},
      {"Window_AddStringItem", [&] { return t.Window_AddStringItem(d, h, "x", 0) == nullptr; }},
      {"Window_RemoveItem", [&] { return t.Window_RemoveItem(d, h, 0), true; }},
      {"Window_GetListItem", [&] { return t.Window_GetListItem(d, h, 0) == nullptr; }},
      {"Window_SetCurrentListPosition",
       [&] { return t.Window_SetCurrentListPosition(d, h, 0), true; }},
      {"Window_GetCurrentListPosition",
       [&] { return t.Window_GetCurrentListPosition(d, h) == -1; }},
      {"Window_GetControl_Spin", [&] { return t.Window_GetControl_Spin(d, h, 1) == nullptr; }},
      {"Window_GetControl_Button", [&] { return t.Window_GetControl_Button(d, h, 1) == nullptr; }},
      {"Window_GetControl_RadioButton",
       [&] { return t.Window_GetControl_RadioButton(d, h, 1) == nullptr; }},
      {"Window_GetControl_Edit", [&] { return t.Window_GetControl_Edit(d, h, 1) == nullptr; }},
      {"Window_GetControl_Progress",
       [&] { return t.Window_GetControl_Progress(d, h, 1) == nullptr; }},
      {"Window_GetControl_RenderAddon",
       [&] { return t.Window_GetControl_RenderAddon(d, h, 1) == nullptr; }},
      {"Window_SetControlLabel", [&] { return t.Window_SetControlLabel(d, h, 1, "x"), true; }},
      {"Window_MarkDirtyRegion", [&] { return t.Window_MarkDirtyRegion(d, h), true; }},
      {"Control_Spin_SetVisible", [&] { return t.Control_Spin_SetVisible(d, h, true), true; }},
      {"Control_Spin_SetText", [&] { return t.Control_Spin_SetText(d, h, "x"), true; }},
      {"Control_Spin_Clear", [&] { return t.Control_Spin_Clear(d, h), true; }},
      {"Control_Spin_AddLabel", [&] { return t.Control_Spin_AddLabel(d, h, "x", 1), true; }},
      {"Control_Spin_GetValue", [&] { return t.Control_Spin_GetValue(d, h) == -1; }},
      {"Control_Spin_SetValue", [&] { return t.Control_Spin_SetValue(d, h, 1), true; }},
      {"Control_RadioButton_SetText",
       [&] { return t.Control_RadioButton_SetText(d, h, "x"), true; }},
      {"Control_RadioButton_SetSelected",
       [&] { return t.Control_RadioButton_SetSelected(d, h, true), true; }},
      {"Control_RadioButton_IsSelected", [&] { return !t.Control_RadioButton_IsSelected(d, h); }},
      {"Control_Progress_SetPercentage",
       [&] { return t.Control_Progress_SetPercentage(d, h, 1.0f), true; }},
      {"Control_Progress_GetPercentage",
       [&] { return t.Control_Progress_GetPercentage(d, h) == 0.0f; }},
      {"Control_Progress_SetInfo", [&] { return t.Control_Progress_SetInfo(d, h, 1), true; }},
      {"Control_Progress_GetInfo", [&] { return t.Control_Progress_GetInfo(d, h) == -1; }},
      {"Control_Progress_GetDescription",
       [&] { return t.Control_Progress_GetDescription(d, h) == nullptr; }},
      {"ListItem_Create", [&] { return t.ListItem_Create(d, "a", "b", "c", "d", "e") == nullptr; }},
      {"ListItem_GetLabel", [&] { return t.ListItem_GetLabel(d, h) == nullptr; }},
      {"ListItem_SetLabel", [&] { return t.ListItem_SetLabel(d, h, "x"), true; }},
      {"ListItem_GetLabel2", [&] { return t.ListItem_GetLabel2(d, h) == nullptr; }},
      {"ListItem_SetLabel2", [&] { return t.ListItem_SetLabel2(d, h, "x"), true; }},
      {"ListItem_SetIconImage", [&] { return t.ListItem_SetIconImage(d, h, "x"), true; }},
      {"ListItem_SetThumbnailImage", [&] { return t.ListItem_SetThumbnailImage(d, h, "x"), true; }},
      {"ListItem_SetInfo", [&] { return t.ListItem_SetInfo(d, h, "x"), true; }},
      {"ListItem_SetProperty", [&] { return t.ListItem_SetProperty(d, h, "k", "v"), true; }},
      {"ListItem_GetProperty", [&] { return t.ListItem_GetProperty(d, h, "k") == nullptr; }},
      {"ListItem_SetPath", [&] { return t.ListItem_SetPath(d, h, "x"), true; }},
      {"RenderAddon_SetCallbacks",
       [&] {
         return t.RenderAddon_SetCallbacks(d, h, h, nullptr, nullptr, nullptr, nullptr), true;
       }},
      {"RenderAddon_Delete", [&] { return t.RenderAddon_Delete(d, h), true; }},
      {"Window_GetControl_Slider", [&] { return t.Window_GetControl_Slider(d, h, 1) == nullptr; }},
      {"Control_Slider_GetDescription",
       [&] { return t.Control_Slider_GetDescription(d, h) == nullptr; }},
      {"Control_Slider_SetIntRange",
       [&] { return t.Control_Slider_SetIntRange(d, h, 1, 2), true; }},
      {"Control_Slider_SetIntValue", [&] { return t.Control_Slider_SetIntValue(d, h, 1), true; }},
      {"Control_Slider_GetIntValue", [&] { return t.Control_Slider_GetIntValue(d, h) == 0; }},
      {"Control_Slider_SetIntInterval",
       [&] { return t.Control_Slider_SetIntInterval(d, h, 1), true; }},
      {"Control_Slider_SetPercentage",
       [&] { return t.Control_Slider_SetPercentage(d, h, 1.0f), true; }},
      {"Control_Slider_GetPercentage",
       [&] { return t.Control_Slider_GetPercentage(d, h) == 0.0f; }},
      {"Control_Slider_SetFloatRange",
       [&] { return t.Control_Slider_SetFloatRange(d, h, 1.0f, 2.0f), true; }},
      {"Control_Slider_SetFloatValue",
       [&] { return t.Control_Slider_SetFloatValue(d, h, 1.0f), true; }},
      {"Control_Slider_GetFloatValue",
       [&] { return t.Control_Slider_GetFloatValue(d, h) == 0.0f; }},
      {"Control_Slider_SetFloatInterval",
       [&] { return t.Control_Slider_SetFloatInterval(d, h, 1.0f), true; }},
      {"Window_GetControl_SettingsSlider",
       [&] { return t.Window_GetControl_SettingsSlider(d, h, 1) == nullptr; }},
      {"Control_SettingsSlider_SetText",
       [&] { return t.Control_SettingsSlider_SetText(d, h, "x"), true; }},
  };
  // The returned text is dropped on purpose: the call is here so that messages from the set-up do
  // not count against the entries.
  m_log.TakeText();
  // A plain expectation lets the loop go on after a failure, so one run names every entry that
  // answers wrongly.
  for (const Case& c : cases)
    EXPECT_TRUE(c.failed()) << c.name;
  // Checked once for the whole table, so the log text is printed with a failure to show which
  // message it was.
  EXPECT_FALSE(m_log.Has("ERROR")) << m_log.Text();

  // A handle the program never made answers the same.
  void* stranger = reinterpret_cast<void*>(32);
  // Not null this time, but still no object: the entry has to find out that the handle is unknown
  // without reading through it. One entry with a pointer result and one with a count stand in for
  // the table.
  EXPECT_EQ(nullptr, t.Window_New(stranger, "a.xml", "Default", false, false));
  EXPECT_EQ(-1, t.Window_GetListSize(stranger, h));
}

// Follows the add-on's own lock depth through 1, 2, 1 and 0 and asks another thread at the last
// two steps. After that it checks that levels the program took itself are not counted as the
// add-on's.
TEST_F(AddonGUITest, TheLockNestsPerThreadAndAnUnmatchedUnlockChangesNothing)
{
  CB_GUILib& t = *m_gui;
  // Two levels are taken so that the first Unlock can be told apart from the last one. With a
  // single level, an Unlock that released everything would pass as well.
  t.Lock();
  t.Lock();
  t.Unlock();
  EXPECT_FALSE(OtherThreadTakesGuiLock()) << "one level is still held";
  // The depth goes from 1 to 0 here, and only now may the other thread succeed.
  t.Unlock();
  EXPECT_TRUE(OtherThreadTakesGuiLock());

  // This thread holds the GUI lock on its own account: an add-on Unlock
  // without Lock leaves it held.
  CScopedLock held(CGraphicContext::GetInstance());
  // The add-on's depth is 0 at this point. If the call were passed on to the GUI lock, it would
  // take away the level that the scoped lock owns, and the scoped lock would later release one it
  // no longer has.
  t.Unlock();
  // The depth is unsigned, so a count taken below zero would wrap to a huge number and show up
  // here.
  EXPECT_EQ(0u, ADDON::CAddonCallbacksGUI::LockDepth());
  // The probe is the real proof: the depth alone could read 0 while the program's own level had
  // been lost.
  EXPECT_FALSE(OtherThreadTakesGuiLock());
}

TEST_F(AddonGUITest, SharedSlotsHoldOneOperationAndScreenQueriesReadTheContext)
{
  const CB_GUILib& t = *m_gui;
  // Equal function pointers mean that one function serves several kinds of control, so it must
  // accept a handle to each of them. Giving one slot a function of its own breaks these checks.
  EXPECT_EQ(t.Control_Spin_SetVisible, t.Control_RadioButton_SetVisible);
  EXPECT_EQ(t.Control_Spin_SetVisible, t.Control_Slider_SetVisible);
  EXPECT_EQ(t.Control_Spin_SetVisible, t.Control_SettingsSlider_SetVisible);
  EXPECT_EQ(t.Control_Progress_GetDescription, t.Control_Slider_GetDescription);
  EXPECT_EQ(t.Control_Progress_GetDescription, t.Control_SettingsSlider_GetDescription);
  // Slots 84 to 93 repeat slots 70 to 79.
  const void* const* slots = reinterpret_cast<const void* const*>(&t);
  // For i = 0 slot 70 is compared with slot 84, and for i = 9 slot 79 with slot 93. The addition
  // binds tighter than the stream operator, so a failure prints the number of the later slot.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(slots[70 + i], slots[84 + i]) << 84 + i;
  // Slots 0 to 119 must be filled, because an add-on calls through them directly and an empty one
  // would be a call to address zero.
  for (int i = 0; i < 120; ++i)
    EXPECT_NE(nullptr, slots[i]) << i;

  // The expected values come from the context itself, so the test does not depend on the screen
  // size the fixture sets up.
  const CGraphicContext& gui = CGraphicContext::GetInstance();
  EXPECT_EQ(gui.GetHeight(), t.GetScreenHeight());
  EXPECT_EQ(gui.GetWidth(), t.GetScreenWidth());
  // The table hands out the resolution as a plain int, hence the cast of the context's value.
  EXPECT_EQ(static_cast<int>(gui.GetVideoResolution()), t.GetVideoResolution());
}

// The slider entries on a real slider and settings slider: one table for
// both kinds, as the two slot ranges are one operation.
TEST_F(AddonGUITest, SliderSettersFollowTypeRangeAndIntervalRules)
{
  CB_GUILib& t = *m_gui;
  struct Case
  {
    const char* what;
    // Receives the slider as the untyped handle an add-on would hold.
    std::function<void(GUIHANDLE)> act;
    // Receives the same slider with its type, because the two range values and Move are reached on
    // the control and not through the table here.
    std::function<void(CGUISliderControl&)> check;
  };
  const std::vector<Case> cases = {
      {"percentage above the end",
       [&](GUIHANDLE s) { t.Control_Slider_SetPercentage(m_handle, s, 150.0f); },
       [&](CGUISliderControl& s) {
         // 150 is cut to the end of the scale, 100. No type or range was set in this case, and the
         // float entry reads the same 100 as the percentage entry.
         EXPECT_FLOAT_EQ(100.0f, s.GetPercentage());
         EXPECT_FLOAT_EQ(100.0f, t.Control_Slider_GetFloatValue(m_handle, &s));
         EXPECT_FLOAT_EQ(100.0f, t.Control_Slider_GetPercentage(m_handle, &s));
       }},
      {"integer above the upper value of a range",
       [&](GUIHANDLE s) {
         // The cast back from the handle is valid because the handle was made from a pointer of
         // exactly this type, also when the object is a settings slider.
         auto* slider = static_cast<CGUISliderControl*>(s);
         slider->SetType(CGUISliderControl::SLIDER_CONTROL_TYPE_INT);
         slider->SetRange(0, 10);
         // Two separate values exist only with range selection on, so it comes before the lower
         // and upper values are set.
         slider->SetRangeSelection(true);
         slider->SetIntValue(2, CGUISliderControl::RangeSelectorLower);
         slider->SetIntValue(4, CGUISliderControl::RangeSelectorUpper);
         // The entry names no selector. The pair is 2 and 4, and 5 lies above the upper value: the
         // old upper value 4 becomes the lower one and 5 the upper one, so the pair stays in order
         // and the 2 is gone.
         t.Control_Slider_SetIntValue(m_handle, s, 5);
       },
       [&](CGUISliderControl& s) {
         EXPECT_EQ(4, s.GetIntValue(CGUISliderControl::RangeSelectorLower));
         EXPECT_EQ(5, s.GetIntValue(CGUISliderControl::RangeSelectorUpper));
         // The entry's getter answers with the lower of the two values, so an add-on that has just
         // set 5 reads 4.
         EXPECT_EQ(4, t.Control_Slider_GetIntValue(m_handle, &s));
       }},
      {"integer below the start",
       [&](GUIHANDLE s) {
         // The range comes first because the value is held to it: with 3 to 9 in force, -4 ends up
         // as 3.
         t.Control_Slider_SetIntRange(m_handle, s, 3, 9);
         t.Control_Slider_SetIntValue(m_handle, s, -4);
       },
       [&](CGUISliderControl& s) {
         EXPECT_EQ(3, t.Control_Slider_GetIntValue(m_handle, &s));
         // The float getter on an integer slider converts the integer value instead of returning a
         // float that was never set.
         EXPECT_FLOAT_EQ(3.0f, t.Control_Slider_GetFloatValue(m_handle, &s));
       }},
      {"integer interval on a float slider",
       [&](GUIHANDLE s) {
         t.Control_Slider_SetFloatRange(m_handle, s, 0.0f, 10.0f);
         t.Control_Slider_SetFloatValue(m_handle, s, 2.5f);
         // The interval is given as an integer while the slider works with floats, so it has to be
         // carried over to the float step. The case checks this by moving the slider.
         t.Control_Slider_SetIntInterval(m_handle, s, 3);
         // 99 lies above the end of the range and is held to 10. It also replaces the 2.5 set
         // before.
         t.Control_Slider_SetFloatValue(m_handle, s, 99.0f);
       },
       [&](CGUISliderControl& s) {
         EXPECT_FLOAT_EQ(10.0f, t.Control_Slider_GetFloatValue(m_handle, &s));
         // The slider stands at its end, 10, where a step up could not be seen. From 3.0 one step
         // of the interval 3 leads to 6.0.
         s.SetFloatValue(3.0f);
         s.Move(1);
         EXPECT_FLOAT_EQ(6.0f, s.GetFloatValue());
       }},
      {"float interval on an integer slider",
       [&](GUIHANDLE s) {
         t.Control_Slider_SetIntRange(m_handle, s, 0, 10);
         t.Control_Slider_SetIntValue(m_handle, s, 1);
         // Only the whole part of 2.7 counts on an integer slider, so the step is 2 and one move
         // from 1 gives 3. Rounding the interval to 3 would give 4.
         t.Control_Slider_SetFloatInterval(m_handle, s, 2.7f);
       },
       [&](CGUISliderControl& s) {
         s.Move(1);
         EXPECT_EQ(3, s.GetIntValue());
       }},
  };
  // Both kinds of slider go through the same cases, and a new control is built for each one, so no
  // type, range or interval carries over from the case before.
  for (bool settings : {false, true})
  {
    for (const Case& c : cases)
    {
      std::unique_ptr<CGUISliderControl> slider;
      if (settings)
        slider = std::make_unique<CGUISettingsSliderControl>(
            0, 1, 0.f, 0.f, 100.f, 20.f, 100.f, 20.f, CTextureInfo(), CTextureInfo(),
            CTextureInfo(), CTextureInfo(), CTextureInfo(), CTextStyle(), 0);
      else
        slider = std::make_unique<CGUISliderControl>(0, 1, 0.f, 0.f, 100.f, 20.f, CTextureInfo(),
                                                     CTextureInfo(), CTextureInfo(), 0);
      // The handle is made from the base class pointer for both kinds, which matches the cast back
      // in the integer range case.
      c.act(slider.get());
      // Names the case and the kind of slider in failures from here to the end of the scope. It
      // can follow the action, since the actions contain no expectations.
      SCOPED_TRACE(std::string(c.what) + (settings ? " (settings slider)" : ""));
      c.check(*slider);
    }
  }
}

} // namespace
