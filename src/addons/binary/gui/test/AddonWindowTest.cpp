// Windows made by an add-on through its GUI table, on the real window
// manager and controls: where the skin file is found, the id range, showing
// and modality, properties, the item list, focus and the events forwarded to
// the add-on's functions; the dialog variant's lock hand-over and the
// rendering proxy's two owners.
#include "addons/binary/gui/AddonCallbacksGUI.h"
#include "addons/binary/gui/GUIAddonRenderingControl.h"
#include "addons/binary/gui/GUIAddonWindow.h"
#include "addons/binary/gui/test/AddonGUITestFixture.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUIRenderingControl.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"

#include <algorithm>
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

// Ids 3 and 4 stand for the sort buttons, whose clicks are kept from the add-on. Button 10 names
// 20 as its target for down, so a move from it skips 11 and 12, which lie between them on the
// screen.
const char* const Controls = R"(
  <control type="button" id="3"><width>100</width><height>40</height></control>
  <control type="button" id="4"><posy>40</posy><width>100</width><height>40</height></control>
  <control type="button" id="10"><posy>80</posy><width>100</width><height>40</height>
    <ondown>20</ondown></control>
  <control type="button" id="20"><posy>200</posy><width>100</width><height>40</height></control>
  <control type="list" id="50"><posx>200</posx><width>400</width><height>400</height>
    <itemlayout height="40" width="400"></itemlayout>
    <focusedlayout height="40" width="400"></focusedlayout></control>
  <control type="radiobutton" id="11"><posy>120</posy><width>100</width><height>40</height></control>
  <control type="progress" id="12"><posy>160</posy><width>100</width><height>20</height></control>
  <control type="renderaddon" id="16"><posx>700</posx><width>200</width><height>200</height></control>)";

// What the add-on's four functions saw.
struct CClient
{
  // One entry for each call in order of arrival, such as "init", "click 10" or "focus 20".
  std::vector<std::string> calls;
  // The answer OnAction gives: false lets the window go on with the action, true ends it at the
  // add-on.
  bool handleActions = false;
};

// The client handle is the address given to Window_SetCallbacks, here the fixture's m_client, so
// each of these functions can cast it back.
bool OnInit(GUIHANDLE client)
{
  static_cast<CClient*>(client)->calls.push_back("init");
  return true;
}
bool OnClick(GUIHANDLE client, int id)
{
  static_cast<CClient*>(client)->calls.push_back("click " + std::to_string(id));
  return true;
}
bool OnFocus(GUIHANDLE client, int id)
{
  static_cast<CClient*>(client)->calls.push_back("focus " + std::to_string(id));
  return true;
}
// Unlike the other three, which answer true each time, the result here is chosen by the test
// through handleActions.
bool OnAction(GUIHANDLE client, int id)
{
  auto* c = static_cast<CClient*>(client);
  c->calls.push_back("action " + std::to_string(id));
  return c->handleActions;
}

class AddonWindowTest : public AddonGUITest
{
protected:
  // Panel.xml exists only in the add-on's Default skin, so New finds it by the last step of the
  // look-up. Home is made active so that a shown add-on window has a window to go back to.
  void SetUp() override
  {
    AddonGUITest::SetUp();
    WriteFile(AddonSkin("Default") / "720p" / "Panel.xml", WindowBody(Controls));
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    WriteWindow("Home.xml", "");
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    manager.ActivateWindow(WindowHome);
  }

  // Passes on null when Window_New refuses, which several tests expect, so callers check the
  // result before use. The handle is untyped; tests that ask for a dialog cast the result further
  // to the dialog class.
  ADDON::CGUIAddonWindow* New(const char* file = "Panel.xml", bool dialog = false)
  {
    return static_cast<ADDON::CGUIAddonWindow*>(
        m_gui->Window_New(m_handle, file, "Default", false, dialog));
  }

  // Windows keep this address as their client, so it has to outlive them; as a member it is still
  // there while TearDown resets the callbacks.
  CClient m_client;
};

// Each case writes its files, asks for one window and compares the file it was loaded from. Files
// are not removed between cases, so each case uses a letter of its own; a shared name could be
// found in a folder left by an earlier case.
TEST_F(AddonWindowTest, TheSkinFileIsLookedForInTheSkinThenTheAddonsFolders)
{
  struct Case
  {
    const char* what;
    std::vector<std::string> files; // below the tree
    const char* name;
    bool force;
    const char* expected; // the tail of the window's file, "" for none
  };
  const std::vector<Case> cases = {
      {"the skin's closest resolution folder first",
       {"skin.cur/720p/A.xml", "addon.gui/resources/skins/skin.cur/720p/A.xml",
        "addon.gui/resources/skins/Default/720p/A.xml"},
       "A.xml",
       false,
       "skin.cur/720p/A.xml"},
      {"then the add-on's folder for the current skin",
       {"addon.gui/resources/skins/skin.cur/720p/B.xml",
        "addon.gui/resources/skins/Default/720p/B.xml"},
       "B.xml",
       false,
       "resources/skins/skin.cur/720p/B.xml"},
      {"then its default skin",
       {"addon.gui/resources/skins/Default/720p/C.xml"},
       "C.xml",
       false,
       "resources/skins/Default/720p/C.xml"},
      {"force fallback tries only the default skin",
       {"skin.cur/720p/D.xml", "addon.gui/resources/skins/Default/720p/D.xml"},
       "D.xml",
       true,
       "resources/skins/Default/720p/D.xml"},
      {"a file nowhere", {}, "E.xml", false, ""},
      {"a default skin without resolution folders",
       {"addon.gui/resources/skins/Flat/F.xml"},
       "F.xml",
       false,
       ""},
      {"a name that climbs out", {"skin.cur/G.xml"}, "../G.xml", false, ""},
      {"a name with a folder", {"skin.cur/720p/H.xml"}, "720p/H.xml", true, ""},
  };
  for (const Case& c : cases)
  {
    for (const std::string& file : c.files)
      WriteFile(m_root / file, WindowBody(""));
    // Drops what earlier cases logged, so that the checks below see this case's lines alone.
    m_log.TakeText();
    // The skin name depends on the wording of the description: only the case that says "without"
    // asks for "Flat", whose file lies directly in the skin folder. Rewording a description can
    // therefore change what is tested.
    const std::string skin = std::string(c.what).find("without") != std::string::npos ? "Flat"
                                                                                      : "Default";
    auto* window = static_cast<ADDON::CGUIAddonWindow*>(
        m_gui->Window_New(m_handle, c.name, skin.c_str(), c.force, false));
    if (std::string(c.expected).empty())
    {
      EXPECT_EQ(nullptr, window) << c.what;
      // The prefix is made of the add-on's type and its name from the fixture's props; the author
      // in the second part comes from there too.
      EXPECT_TRUE(m_log.Has("Window_New: vrin.ui.screensaver/GUI Test - XML File '"))
          << c.what << m_log.Text();
      EXPECT_TRUE(m_log.Has("' for Window is missing, contact Developer 'Tester' of this AddOn"))
          << c.what;
      continue;
    }
    ASSERT_NE(nullptr, window) << c.what << m_log.Text();
    // The window keeps the path the look-up chose in this property. Only its tail is compared,
    // because the front is the test's own folder.
    const std::string file = window->GetProperty("xmlfile").asString();
    EXPECT_TRUE(file.ends_with(c.expected)) << c.what << ": " << file;
    m_gui->Window_Delete(m_handle, window);
  }
}

// Fills the range with plain windows so that the add-on's window gets the last id, then shows that
// the last id alone decides whether a new window is possible.
TEST_F(AddonWindowTest, IdsRunTo14099WhichBlocksNewWindowsUntilItGoes)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  // Stops one short of WindowAddonEnd, which leaves exactly that id for New.
  for (int id = WindowAddonStart; id < WindowAddonEnd; ++id)
    manager.Add(new CGUIWindow(id, ""));
  ADDON::CGUIAddonWindow* last = New();
  ASSERT_NE(nullptr, last);
  EXPECT_EQ(WindowAddonEnd, last->GetID());

  m_log.TakeText();
  EXPECT_EQ(nullptr, New());
  EXPECT_TRUE(m_log.Has("Window_New: vrin.ui.screensaver/GUI Test - maximum number of windows "
                        "reached"));
  // Frees the first id while the last stays taken. New still answers null, so the check does not
  // search for gaps.
  manager.Delete(WindowAddonStart);
  EXPECT_EQ(nullptr, New()) << "a free lower id does not help";

  // With the last id free again, New takes the lowest free one, which is WindowAddonStart since
  // its plain window was deleted above.
  m_gui->Window_Delete(m_handle, last);
  EXPECT_EQ(nullptr, manager.GetWindow(WindowAddonEnd));
  ADDON::CGUIAddonWindow* again = New();
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(WindowAddonStart, again->GetID());
  // Removes the plain windows this test added. It starts one higher because WindowAddonStart now
  // belongs to the add-on's window.
  for (int id = WindowAddonStart + 1; id < WindowAddonEnd; ++id)
    manager.Delete(id);
}

// Follows one window through show, modal, close, a second show and deletion while open, checking
// the active window and the remembered previous window on the way.
TEST_F(AddonWindowTest, ShowModalCloseAndDeleteMoveBetweenWindows)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  ADDON::CGUIAddonWindow* window = New();
  ASSERT_NE(nullptr, window);
  // Set before the first show, as the init call would otherwise go unseen.
  m_gui->Window_SetCallbacks(m_handle, window, &m_client, OnInit, OnClick, OnFocus, OnAction);
  ASSERT_TRUE(m_gui->Window_Show(m_handle, window));
  EXPECT_EQ(window->GetID(), manager.GetActiveWindow());
  // Showing remembers the window that was active, and closing goes back to it.
  EXPECT_EQ(WindowHome, window->m_oldWindowId);
  // The media window's own initialisation comes first, then the add-on's.
  ASSERT_FALSE(m_client.calls.empty());
  EXPECT_EQ("init", m_client.calls.back());

  m_client.calls.clear();
  // The window is already active, so the call only marks it modal: no second init arrives and it
  // returns at once on the GUI thread.
  EXPECT_TRUE(m_gui->Window_DoModal(m_handle, window));
  EXPECT_TRUE(window->m_bModal);
  EXPECT_TRUE(m_client.calls.empty()) << "an active window is not shown again";

  // Closing undoes all that showing set up: the modal flag is cleared, the event is signalled,
  // Home is active and the remembered id is back to 0.
  EXPECT_TRUE(m_gui->Window_Close(m_handle, window));
  EXPECT_FALSE(window->m_bModal);
  EXPECT_TRUE(window->m_actionEvent.Signaled());
  EXPECT_EQ(WindowHome, manager.GetActiveWindow());
  EXPECT_EQ(0, window->m_oldWindowId);

  ASSERT_TRUE(m_gui->Window_Show(m_handle, window));
  // Read now, because the window can't be asked for its id once it is deleted.
  const int id = window->GetID();
  // Deleting an open window has to close it first, so Home is active again and the manager no
  // longer knows the id.
  m_gui->Window_Delete(m_handle, window);
  EXPECT_EQ(WindowHome, manager.GetActiveWindow());
  EXPECT_EQ(nullptr, manager.GetWindow(id));

  m_log.TakeText();
  EXPECT_FALSE(m_gui->Window_Show(m_handle, nullptr));
  EXPECT_TRUE(m_log.Has("Window_Show: vrin.ui.screensaver/GUI Test - No Window"));
  // The pointer is stale here. The call has to refuse it by its address, without reading the
  // object behind it.
  EXPECT_FALSE(m_gui->Window_Show(m_handle, window)) << "a deleted window is not touched";
}

// An add-on's dialog opened from another dialog (a DSP menu entry) draws
// over it: it is on the dialogs' layer once its file is loaded; a window is
// not.
TEST_F(AddonWindowTest, AnAddonDialogIsOnTheDialogsLayer)
{
  ADDON::CGUIAddonWindow* window = New();
  ADDON::CGUIAddonWindow* dialog = New("Panel.xml", true);
  ASSERT_NE(nullptr, window);
  ASSERT_NE(nullptr, dialog);
  // Loads the file by hand, so the layer can be checked without showing either window.
  for (ADDON::CGUIAddonWindow* made : {window, dialog})
    made->AllocResources(true);
  EXPECT_EQ(0, window->GetRenderOrder());
  EXPECT_EQ(1, dialog->GetRenderOrder());
  for (ADDON::CGUIAddonWindow* made : {window, dialog})
    m_gui->Window_Delete(m_handle, made);
}

// Values are set under one spelling and read under another, for each of the four types.
TEST_F(AddonWindowTest, PropertiesIgnoreCaseAndAbsentKeysAnswerEmpty)
{
  ADDON::CGUIAddonWindow* window = New();
  ASSERT_NE(nullptr, window);
  m_gui->Window_SetProperty(m_handle, window, "Colour", "red");
  m_gui->Window_SetPropertyInt(m_handle, window, "COUNT", -7);
  m_gui->Window_SetPropertyBool(m_handle, window, "On", true);
  m_gui->Window_SetPropertyDouble(m_handle, window, "Ratio", 1.5);
  // The text comes back as memory the caller owns and has to release with free, here and in the
  // other calls that return char*.
  char* colour = m_gui->Window_GetProperty(m_handle, window, "colour");
  ASSERT_NE(nullptr, colour);
  EXPECT_STREQ("red", colour);
  std::free(colour);
  EXPECT_EQ(-7, m_gui->Window_GetPropertyInt(m_handle, window, "count"));
  EXPECT_TRUE(m_gui->Window_GetPropertyBool(m_handle, window, "ON"));
  EXPECT_DOUBLE_EQ(1.5, m_gui->Window_GetPropertyDouble(m_handle, window, "rAtIo"));

  // An absent key gives an allocated empty string and not null, so it has to be freed as well.
  char* absent = m_gui->Window_GetProperty(m_handle, window, "none");
  ASSERT_NE(nullptr, absent);
  EXPECT_STREQ("", absent);
  std::free(absent);
  EXPECT_EQ(0, m_gui->Window_GetPropertyInt(m_handle, window, "none"));

  m_log.TakeText();
  // A null value is refused with the same message as a null key or window, and nothing is stored.
  m_gui->Window_SetProperty(m_handle, window, "k", nullptr);
  EXPECT_TRUE(m_log.Has("Window_SetProperty: vrin.ui.screensaver/GUI Test - No Window or NULL key "
                        "or value"));
  // A null key is an error and answers -1, while a key that is merely absent answers 0.
  EXPECT_EQ(-1, m_gui->Window_GetPropertyInt(m_handle, window, nullptr));
  // After clearing, "count" reads 0 like any absent key, and no longer -7.
  m_gui->Window_ClearProperties(m_handle, window);
  EXPECT_EQ(0, m_gui->Window_GetPropertyInt(m_handle, window, "count"));
}

// Inserts a new item into a list of three at several positions and checks the index it ends up at.
TEST_F(AddonWindowTest, AddItemPositionsCountFromEitherEnd)
{
  ADDON::CGUIAddonWindow* window = New();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(m_gui->Window_Show(m_handle, window));
  struct Case
  {
    int position;
    int index;
  };
  // With three items, -1 appends at index 3, while lower values count back from the size: -2 gives
  // 3 - 2 = 1, and -5 would fall below the start and becomes 0. A position past the end, such as
  // 1000, is cut to 3.
  const std::vector<Case> cases = {{0, 0}, {-1, 3}, {1000, 3}, {-2, 1}, {-5, 0}, {3, 3}, {2, 2}};
  for (const Case& c : cases)
  {
    // Each round starts again from a, b, c. This also releases the item of the round before, so a
    // new one is created each time.
    m_gui->Window_ClearList(m_handle, window);
    for (const char* label : {"a", "b", "c"})
      m_gui->Window_AddStringItem(m_handle, window, label, -1);
    GUIHANDLE item = m_gui->ListItem_Create(m_handle, "new", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(item, m_gui->Window_AddItem(m_handle, window, item, c.position));
    ASSERT_EQ(4, m_gui->Window_GetListSize(m_handle, window));
    EXPECT_EQ(item, m_gui->Window_GetListItem(m_handle, window, c.index)) << c.position;
  }

  m_log.TakeText();
  // The last round leaves four items at indexes 0 to 3, so 4 is the first index out of range.
  EXPECT_EQ(nullptr, m_gui->Window_GetListItem(m_handle, window, 4));
  EXPECT_TRUE(m_log.Has("Window_GetListItem: vrin.ui.screensaver/GUI Test - Index out of range"));
  m_gui->Window_SetCurrentListPosition(m_handle, window, 2);
  EXPECT_EQ(2, m_gui->Window_GetCurrentListPosition(m_handle, window));
}

// Items are owned by the list: the same item added twice, taken back and
// removed, then the list cleared, is released once (the sanitizer run
// catches a second release).
TEST_F(AddonWindowTest, AnItemAddedTwiceOrTakenBackIsReleasedOnce)
{
  ADDON::CGUIAddonWindow* window = New();
  ASSERT_NE(nullptr, window);
  // The arguments are label, second label, icon, thumb and path, in that order.
  GUIHANDLE item = m_gui->ListItem_Create(m_handle, "one", "two", "icon.png", "thumb.png", "p://1");
  ASSERT_EQ(item, m_gui->Window_AddItem(m_handle, window, item, -1));
  ASSERT_EQ(item, m_gui->Window_AddItem(m_handle, window, item, -1));
  // The list hands back the very pointer that was added, not a copy, so adding it again below
  // makes a third entry for the same item.
  GUIHANDLE taken = m_gui->Window_GetListItem(m_handle, window, 0);
  ASSERT_EQ(item, taken);
  ASSERT_EQ(item, m_gui->Window_AddItem(m_handle, window, taken, 0));
  EXPECT_EQ(3, m_gui->Window_GetListSize(m_handle, window));
  // Takes one of the three entries away. Index 7 is out of range and ignored, so two remain.
  m_gui->Window_RemoveItem(m_handle, window, 0);
  m_gui->Window_RemoveItem(m_handle, window, 7);
  EXPECT_EQ(2, m_gui->Window_GetListSize(m_handle, window));
  // The item must have survived the removal, because two entries still refer to it.
  char* label = m_gui->ListItem_GetLabel2(m_handle, item);
  EXPECT_STREQ("two", label);
  std::free(label);
  m_gui->Window_ClearList(m_handle, window);
  EXPECT_EQ(0, m_gui->Window_GetListSize(m_handle, window));

  // Gone with the list: the group no longer hands it to a list.
  EXPECT_EQ(nullptr, m_gui->Window_AddItem(m_handle, window, item, -1));
  // A pointer the group never made is not taken either.
  CFileItem stranger("x");
  EXPECT_EQ(nullptr, m_gui->Window_AddItem(m_handle, window, &stranger, -1));
}

TEST_F(AddonWindowTest, ListItemsTakeWhatIsGivenAndNullsLeaveThemEmpty)
{
  // The handle is a CFileItem, so the test looks into the item directly instead of through the
  // table.
  auto* empty = static_cast<CFileItem*>(
      m_gui->ListItem_Create(m_handle, nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ("", empty->GetLabel());
  // Null icon and thumb names add no art entries at all, not entries with empty names.
  EXPECT_TRUE(empty->GetArt().empty());
  EXPECT_EQ("", empty->GetPath());
  auto* full = static_cast<CFileItem*>(
      m_gui->ListItem_Create(m_handle, "L", "L2", "icon.png", "thumb.png", "p://x"));
  EXPECT_EQ("thumb.png", full->GetArt("thumb"));
  EXPECT_EQ("p://x", full->GetPath());
  m_gui->ListItem_SetProperty(m_handle, full, "Key", "v");
  char* value = m_gui->ListItem_GetProperty(m_handle, full, "Key");
  EXPECT_STREQ("v", value);
  std::free(value);
  char* absent = m_gui->ListItem_GetProperty(m_handle, full, "none");
  EXPECT_STREQ("", absent);
  std::free(absent);
}

// Checks focus and look-ups before and after the window is shown, then the small rules of single
// controls: repeated values, null handles and ranges.
TEST_F(AddonWindowTest, FocusResolutionAndControlLookUps)
{
  ADDON::CGUIAddonWindow* window = New();
  ASSERT_NE(nullptr, window);
  m_log.TakeText();
  // Nothing has been shown yet, so no control can have the focus and the answer is -1 with a log
  // line.
  EXPECT_EQ(-1, m_gui->Window_GetFocusId(m_handle, window));
  EXPECT_TRUE(m_log.Has("Window_GetFocusId: vrin.ui.screensaver/GUI Test - No control in this "
                        "window has focus"));
  EXPECT_FALSE(m_gui->SetCoordinateResolution(m_handle, window, 15));
  EXPECT_TRUE(m_log.Has("SetCoordinateResolution: vrin.ui.screensaver/GUI Test - Invalid "
                        "resolution"));
  EXPECT_TRUE(m_gui->SetCoordinateResolution(m_handle, window, 0));

  // The window has to be shown before its controls can take the focus.
  ASSERT_TRUE(m_gui->Window_Show(m_handle, window));
  EXPECT_TRUE(m_gui->Window_SetFocusId(m_handle, window, 10));
  EXPECT_EQ(10, m_gui->Window_GetFocusId(m_handle, window));
  EXPECT_FALSE(m_gui->Window_SetFocusId(m_handle, window, 99));
  EXPECT_TRUE(m_log.Has("Window_SetFocusId: vrin.ui.screensaver/GUI Test - Control does not exist "
                        "in window"));

  EXPECT_NE(nullptr, m_gui->Window_GetControl_Button(m_handle, window, 10));
  // A look-up needs the right type as well as the id: 11 exists, but as a radio button, so it is
  // no button.
  EXPECT_EQ(nullptr, m_gui->Window_GetControl_Button(m_handle, window, 11)) << "another type";
  EXPECT_NE(nullptr, m_gui->Window_GetControl_RadioButton(m_handle, window, 11));
  EXPECT_NE(nullptr, m_gui->Window_GetControl_Progress(m_handle, window, 12));
  EXPECT_EQ(nullptr, m_gui->Window_GetControl_RenderAddon(m_handle, window, 99));

  // The radio button's re-set is not a change.
  auto* radio = static_cast<CGUIRadioButtonControl*>(
      m_gui->Window_GetControl_RadioButton(m_handle, window, 11));
  m_gui->Control_RadioButton_SetSelected(m_handle, radio, true);
  EXPECT_TRUE(m_gui->Control_RadioButton_IsSelected(m_handle, radio));
  // Drawing a frame clears the mark left by the first set, so that the next checks show what each
  // later call does.
  Frames(1);
  ASSERT_FALSE(radio->IsInvalidated());
  m_gui->Control_RadioButton_SetSelected(m_handle, radio, true);
  EXPECT_FALSE(radio->IsInvalidated());
  // Going from true to false is a real change, so the control is marked for redrawing.
  m_gui->Control_RadioButton_SetSelected(m_handle, radio, false);
  EXPECT_TRUE(radio->IsInvalidated());

  // A null control is answered with -1 and not followed.
  EXPECT_EQ(-1, m_gui->Control_Spin_GetValue(m_handle, nullptr));
  EXPECT_EQ(-1, m_gui->Control_Progress_GetInfo(m_handle, nullptr));
  GUIHANDLE progress = m_gui->Window_GetControl_Progress(m_handle, window, 12);
  // The percentage is limited to the top of its range: 140 is stored as 100.
  m_gui->Control_Progress_SetPercentage(m_handle, progress, 140.0f);
  EXPECT_FLOAT_EQ(100.0f, m_gui->Control_Progress_GetPercentage(m_handle, progress));
}

// Sends clicks straight to the window and checks which reach the add-on, then does the same for a
// move that the add-on first declines and then handles.
TEST_F(AddonWindowTest, EventsReachTheAddonExceptSortButtonsAndListRightClicks)
{
  ADDON::CGUIAddonWindow* window = New();
  ASSERT_NE(nullptr, window);
  m_gui->Window_SetCallbacks(m_handle, window, &m_client, OnInit, OnClick, OnFocus, OnAction);
  ASSERT_TRUE(m_gui->Window_Show(m_handle, window));
  const int id = window->GetID();
  struct Case
  {
    int control;
    int action;
    bool reaches;
  };
  // Controls 3 and 4 are held back, and so is a right click on list 50, though other clicks on the
  // list pass. Id 99 is no control of the window, so its click goes nowhere either.
  const std::vector<Case> clicks = {
      {3, ActionSelectItem, false}, {4, ActionSelectItem, false},
      {10, ActionSelectItem, true}, {50, ActionMouseRightClick, false},
      {50, ActionSelectItem, true}, {50, ActionMouseLeftClick, true},
      {99, ActionSelectItem, false}};
  for (const Case& c : clicks)
  {
    m_client.calls.clear();
    CGUIMessage click(GuiMsgClicked, c.control, id, c.action);
    window->OnMessage(click);
    // The list was just cleared and may be empty, which has to be ruled out before back() is
    // called.
    const bool reached = !m_client.calls.empty() &&
                         m_client.calls.back() == "click " + std::to_string(c.control);
    EXPECT_EQ(c.reaches, reached) << c.control << " " << c.action;
  }

  // Declined actions go on to the window base: a move takes the focus down.
  ASSERT_TRUE(m_gui->Window_SetFocusId(m_handle, window, 10));
  ASSERT_EQ(10, window->GetFocusedControlID());
  // Forgets the focus call from the line above, so the first entry below is the action.
  m_client.calls.clear();
  window->OnAction(CAction(ActionMoveDown));
  // The add-on is asked before the window acts, so "action" comes ahead of "focus 20".
  EXPECT_EQ("action " + std::to_string(ActionMoveDown), m_client.calls.front());
  EXPECT_EQ(20, window->GetFocusedControlID());
  EXPECT_NE(m_client.calls.end(),
            std::find(m_client.calls.begin(), m_client.calls.end(), "focus 20"));
  m_client.handleActions = true;
  // The declined move left the focus on 20, so it is put back on 10 to make a second move visible.
  ASSERT_TRUE(m_gui->Window_SetFocusId(m_handle, window, 10));
  window->OnAction(CAction(ActionMoveDown));
  EXPECT_EQ(10, window->GetFocusedControlID()) << "a handled action stops at the add-on";
}

TEST_F(AddonWindowTest, ADialogShownFromAnotherThreadGivesBackEveryLockLevel)
{
  auto* dialog = static_cast<ADDON::CGUIAddonWindowDialog*>(New("Panel.xml", true));
  ASSERT_NE(nullptr, dialog);
  EXPECT_TRUE(dialog->IsModalDialog());
  // One round with the GUI lock held twice by the calling thread and one without it, since the
  // count has to come back right in both.
  for (int levels : {2, 0})
  {
    std::promise<unsigned> heldAfter;
    // Plays the add-on's thread. It takes the lock, shows the dialog and then counts its levels:
    // with levels at 2, a count of 2 is expected, and at 0 a count of 0.
    std::thread addon([&] {
      CGraphicContext& gui = CGraphicContext::GetInstance();
      for (int i = 0; i < levels; ++i)
        gui.Lock();
      m_gui->Window_Show(m_handle, dialog);
      // What this thread holds now, given back and taken again.
      const unsigned held = gui.Exit(0);
      gui.Restore(held);
      // Runs after the count is taken and the levels are restored, so each earlier Lock has its
      // Unlock.
      for (int i = 0; i < levels; ++i)
        gui.Unlock();
      heldAfter.set_value(held);
    });
    // The dialog runs the frames itself; one of them closes it.
    bool closed = false;
    // Called for each frame on the GUI thread. It waits until the dialog runs before closing it,
    // as closing earlier would have no dialog to end.
    m_frames.onFrame = [&](int) {
      if (dialog->IsDialogRunning())
      {
        dialog->Show_Internal(false);
        closed = true;
      }
    };
    ASSERT_TRUE(RunUntil([&] { return closed; }));
    // The hook refers to the loop's local variable, so it has to go before the round ends.
    m_frames.onFrame = nullptr;
    // The thread sets the promise as its last step, so the value is ready once it has been joined.
    addon.join();
    EXPECT_EQ(static_cast<unsigned>(levels), heldAfter.get_future().get());
  }
}

// Opens the dialog from one thread and destroys the add-on's callbacks from another while it runs,
// then sends an action to see that nothing arrives.
TEST_F(AddonWindowTest, AnAddonDestroyedUnderItsOpenDialogReachesItNoMore)
{
  auto* dialog = static_cast<ADDON::CGUIAddonWindowDialog*>(New("Panel.xml", true));
  ASSERT_NE(nullptr, dialog);
  m_gui->Window_SetCallbacks(m_handle, dialog, &m_client, OnInit, OnClick, OnFocus, OnAction);
  // Kept for the wait below, where the dialog itself may already be gone.
  const int id = dialog->GetID();
  std::thread destroy;
  bool initialised = false;
  m_frames.onFrame = [&](int) {
    // An unstarted thread is not joinable, so the first frame with the dialog running starts the
    // destruction and later frames leave it alone.
    if (!destroy.joinable() && dialog->IsDialogRunning())
    {
      // Read before the destruction starts, to prove that the callbacks did work until then.
      initialised = std::find(m_client.calls.begin(), m_client.calls.end(), "init") !=
                    m_client.calls.end();
      // Runs beside the GUI thread, which goes on drawing frames meanwhile. TearDown's own reset
      // then finds the pointer empty.
      destroy = std::thread([&] { m_callbacks.reset(); });
    }
  };
  std::thread addon([&] { m_gui->Window_DoModal(m_handle, dialog); });
  // The manager losing the id is the sign that the destruction has removed the dialog.
  ASSERT_TRUE(RunUntil([&] { return CGUIWindowManager::GetInstance().GetWindow(id) == nullptr; }));
  m_frames.onFrame = nullptr;
  EXPECT_TRUE(initialised);
  // Both threads refer to this test and its locals, and a std::thread destroyed while joinable
  // ends the program, so they are joined before the test returns.
  destroy.join();
  addon.join();
  // Old entries are dropped, so a single call from the action below would be noticed.
  m_client.calls.clear();
  CGUIWindowManager::GetInstance().OnAction(CAction(ActionSelectItem));
  EXPECT_TRUE(m_client.calls.empty());
}

// Counts references on the proxy as the add-on and the control take and release it, first with a
// create that succeeds and then with one that fails.
TEST_F(AddonWindowTest, TheRenderingProxyLivesUntilItsLastOwnerLetsGo)
{
  ADDON::CGUIAddonWindow* window = New();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(m_gui->Window_Show(m_handle, window));
  auto* proxy = static_cast<ADDON::CGUIAddonRenderingControl*>(
      m_gui->Window_GetControl_RenderAddon(m_handle, window, 16));
  ASSERT_NE(nullptr, proxy);
  // The look-up alone makes the add-on the one owner.
  EXPECT_EQ(1, proxy->References());

  // The callbacks are plain function pointers, so the lambda can't capture a local; a static can
  // be used without capture. It is set to 0 separately so that a repeated run in the same process
  // starts afresh.
  static int stops = 0;
  stops = 0;
  auto create = [](GUIHANDLE, int, int, int, int, void*) { return true; };
  auto stop = [](GUIHANDLE) { ++stops; };
  proxy->SetCallbacks(nullptr, create, nullptr, stop, nullptr);
  ASSERT_TRUE(proxy->Create(0, 0, 10, 10, nullptr));
  // A successful create makes the control the second owner.
  EXPECT_EQ(2, proxy->References());
  // Gives up only the add-on's share, so the count falls from 2 to 1 and the proxy may still be
  // used below.
  m_gui->RenderAddon_Delete(m_handle, proxy);
  EXPECT_EQ(1, proxy->References()) << "the control still draws with it";
  EXPECT_TRUE(proxy->IsDirty());
  // The control's share ends here, the last one, so only the static counter is read afterwards and
  // not the proxy.
  proxy->Stop();
  EXPECT_EQ(1, stops);

  // A failed create leaves the add-on the only owner.
  auto* failing = static_cast<ADDON::CGUIAddonRenderingControl*>(
      m_gui->Window_GetControl_RenderAddon(m_handle, window, 16));
  ASSERT_NE(nullptr, failing);
  failing->SetCallbacks(
      nullptr, [](GUIHANDLE, int, int, int, int, void*) { return false; }, nullptr, nullptr,
      nullptr);
  EXPECT_FALSE(failing->Create(0, 0, 10, 10, nullptr));
  EXPECT_EQ(1, failing->References());
  // The count is still 1, so this releases the last share, and the proxy is not used again.
  m_gui->RenderAddon_Delete(m_handle, failing);
}

} // namespace
