// The script's buttons and list against their GUI controls: what each
// hands its GUI control and which bind messages the list posts.

#include "gui/GraphicContext.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUICheckMarkControl.h"
#include "gui/controls/GUIListContainer.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItemList.h"
#include "scripting/lib/ControlButtons.h"
#include "scripting/lib/ControlList.h"
#include "scripting/lib/Window.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace VRINAddon::vringui;

// The recording window is built with this id, and the fixture gives the same id to each script
// control as its parent and removes the window by it. They have to agree, since a script control
// names its window by id alone.
constexpr int WindowId = 13050;

// Records the item counts of the binds that reach it and hands every
// message on, so that the GUI list it holds sees them too.
class CBindRecorder : public CGUIWindow
{
public:
  CBindRecorder() : CGUIWindow(WindowId, "") {}

  // The count is read when the message is delivered, not when it is posted. Several binds waiting
  // in the queue therefore show different counts only if each carries its own state of the list.
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgLabelBind && message.GetPointer())
      binds.push_back(static_cast<const CFileItemList*>(message.GetPointer())->Size());
    // A message for an id that no control here has falls through to the window's own handling.
    if (CGUIControl* control = GetControl(message.GetControlId()))
      return control->OnMessage(message);
    return CGUIWindow::OnMessage(message);
  }

  std::vector<int> binds;
};

// A test adds a script control, changes it, and then calls Dispatch before it checks anything that
// travels as a posted message. Checks made without a Dispatch in between rely on the change taking
// effect at once.
class ScriptButtonsAndListTest : public ::testing::Test
{
protected:
  // The manager is handed the address of a member, so TearDown has to take the window out before
  // the fixture is destroyed.
  void SetUp() override { CGUIWindowManager::GetInstance().Add(&m_window); }
  void TearDown() override { CGUIWindowManager::GetInstance().Remove(WindowId); }

  // Builds the control as a window adds it, into the recording window.
  template<class G>
  G* Add(Control& control)
  {
    control.iParentId = WindowId;
    // Each control gets the same id and messages are routed by it, so a test may have just one
    // control in the window at a time.
    control.iControlId = 3001;
    CGUIControl* built = control.BuildGuiControl();
    m_window.AddControl(built);
    // A control of another type gives null and a recorded failure. An ASSERT cannot be used in a
    // function that returns a value, so callers check the pointer themselves before using it.
    auto* typed = dynamic_cast<G*>(built);
    EXPECT_NE(nullptr, typed);
    return typed;
  }

  void Dispatch()
  {
    // The graphics lock is held for the whole delivery, because the handlers change GUI controls.
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().DispatchThreadMessages();
  }

  // Owns the GUI controls added.
  CBindRecorder m_window;
};

TEST_F(ScriptButtonsAndListTest, EveryChangeOfTheEntriesBindsTheWholeList)
{
  ControlList list(10, 10, 300, 200);
  auto* gui = Add<CGUIListContainer>(list);
  ASSERT_TRUE(gui);
  for (const char* text : {"a", "b", "c"})
  {
    StringOrListItem entry;
    entry = std::string(text);
    list.addItem(entry);
  }
  std::vector<StringOrListItem> three(3);
  for (auto& entry : three)
    entry = std::string("x");
  // Three entries go in with a single bind, which takes the count from 3 straight to 6. The
  // removal that follows binds 5.
  list.addItems(three);
  list.removeItem(0);
  StringOrListItem quiet;
  quiet = std::string("unbound");
  // With false as the second argument the entry joins the script's list but posts no bind. The
  // script then counts 6 entries while the GUI list still shows 5.
  list.addItem(quiet, false);
  Dispatch();
  EXPECT_EQ((std::vector<int>{1, 2, 3, 6, 5}), m_window.binds);
  EXPECT_EQ(6, list.size());
  // The GUI list shows the entries' own items, not copies.
  ASSERT_EQ(5u, gui->GetItems().size());
  EXPECT_EQ(list.getListItem(0)->Item().get(), gui->GetItems()[0].get());
  // Removing index 0 took "a" away, so "b" moved up to the front.
  EXPECT_EQ("b", gui->GetItems()[0]->GetLabel());

  // The selection travels as a message too, so it can be read back only after the Dispatch.
  list.selectItem(3);
  Dispatch();
  EXPECT_EQ(3, list.getSelectedPosition());
  EXPECT_EQ(list.getListItem(3), list.getSelectedItem());

  // With 6 entries the valid indexes are 0 to 5, so 6 is the first one past the end.
  for (int index : {6, -1})
    EXPECT_THROW(list.removeItem(index), WindowException) << index;
  EXPECT_THROW(list.getListItem(6), WindowException);
  // Cut down to 32 bits this index would be 0, a valid row. The exception shows that the range is
  // checked on the full value.
  EXPECT_THROW(list.selectItem(1L << 32), WindowException);
  // An entry that holds a null item and an entry that was never assigned are told apart: the first
  // raises WindowException, the second WrongTypeException.
  StringOrListItem none;
  none = static_cast<ListItem*>(nullptr);
  EXPECT_THROW(list.addItem(none), WindowException);
  EXPECT_THROW(list.addItem(StringOrListItem()), VRINAddon::WrongTypeException);

  // Static content replaces what the GUI list shows; the script's entries
  // stay, and a list without entries has no selection to report.
  auto kept = std::make_unique<ListItem>("static");
  // This reaches the GUI list directly, as the next checks pass without a Dispatch. The test keeps
  // ownership of the item it hands in.
  list.setStaticContent({kept.get()});
  ASSERT_EQ(1u, gui->GetItems().size());
  EXPECT_EQ("static", gui->GetItems()[0]->GetLabel());
  EXPECT_NE(kept->Item().get(), gui->GetItems()[0].get()) << "a copy";
  EXPECT_EQ(6, list.size());
  list.reset();
  Dispatch();
  EXPECT_EQ(-1, list.getSelectedPosition());
  EXPECT_EQ(nullptr, list.getSelectedItem());
  EXPECT_THROW(list.setStaticContent({nullptr}), VRINAddon::WrongTypeException);
}

// A script's entry shares one block with its item: the GUI may still hold
// the item when the script lets the entry go, and the entry reads as one
// the constructor made.
TEST(ScriptListEntryTest, AJoinedEntryGoesBeforeTheItemItShows)
{
  ListItem* entry = ListItem::Make("first", "second", "icon.png", "thumb.png", "/media/a.mkv");
  // Acquire takes the reference that Release gives back below. After that Release the entry must
  // not be touched, and only the shared pointer keeps the item readable.
  entry->Acquire();
  std::shared_ptr<CFileItem> shown = entry->Item();
  EXPECT_EQ("first", entry->getLabel());
  entry->Release();
  EXPECT_EQ("first", shown->GetLabel());
  EXPECT_EQ("second", shown->GetLabel2());
  EXPECT_EQ("icon.png", shown->GetIconImage());
  EXPECT_EQ("thumb.png", shown->GetArt("thumb"));
  EXPECT_EQ("/media/a.mkv", shown->GetPath());

  // And the other way round, through a list that held both.
  {
    ControlList list(10, 10, 300, 200);
    entry = ListItem::Make("kept");
    entry->Acquire();
    StringOrListItem given;
    given = entry;
    list.addItems({given});
    // The list took its own reference in addItems, so from here it alone keeps the entry alive,
    // until the scope ends.
    entry->Release();
    EXPECT_EQ("kept", list.getListItem(0)->getLabel());
  }
}

TEST_F(ScriptButtonsAndListTest, TheListLeavesRoomForItsSpin)
{
  ControlList list(10, 10, 300, 200);
  // The list's right edge is 310 and its bottom edge 210, so the spin starts 45 in from the right
  // and 25 up from the bottom.
  EXPECT_EQ(265, list.getSpinControl()->getX());
  EXPECT_EQ(185, list.getSpinControl()->getY());
  EXPECT_EQ(27, list.getItemHeight());
  list.setItemHeight(50);
  EXPECT_EQ(27, list.getItemHeight());
  EXPECT_EQ("list-nofocus.png", list.strTextureButton);
  EXPECT_EQ("list-focus.png", list.strTextureButtonFocus);
  // Rows of one pixel show the height handed over: 200 less the spin and 5.
  ControlList fine(10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr, nullptr, 10, 10, 10, 2, 1,
                   0);
  auto* gui = Add<CGUIListContainer>(fine);
  ASSERT_TRUE(gui);
  // 200 less 5 less 179 leaves 16 for the spin.
  EXPECT_FLOAT_EQ(179.0f, gui->GetHeight());
  auto* spin = static_cast<ControlSpin*>(fine.getSpinControl());
  EXPECT_EQ("scroll-up.png", spin->strTextureUp);
  EXPECT_EQ("scroll-down-focus.png", spin->strTextureDownFocus);
  // The order is up, down, up focused, down focused, up disabled, down disabled, so the fourth
  // argument is the one checked next.
  spin->setTextures("u", "d", "uf", "df", "ud", "dd");
  EXPECT_EQ("df", spin->strTextureDownFocus);
  // The spin belongs to its list and refuses to be built as a control of its own.
  EXPECT_THROW(spin->BuildGuiControl(), WindowException);
}

TEST_F(ScriptButtonsAndListTest, AButtonKeepsItsLabelsApartAndTakesTheSkinDefaults)
{
  ControlButton button(10, 20, 200, 40, "Play");
  EXPECT_EQ("button-focus.png", button.strTextureFocus);
  EXPECT_EQ("button-nofocus.jpg", button.strTextureNoFocus);
  EXPECT_EQ("", button.getLabel()) << "no GUI button yet";
  EXPECT_TRUE(button.canAcceptMessages(7));
  EXPECT_TRUE(button.canAcceptMessages(100));
  auto* gui = Add<CGUIButtonControl>(button);
  ASSERT_TRUE(gui);
  const CTextStyle& style = gui->GetLabelComponent().GetStyle();
  EXPECT_FLOAT_EQ(10.0f, style.offsetX);
  EXPECT_FLOAT_EQ(2.0f, style.offsetY);
  EXPECT_EQ(4u, style.align);
  EXPECT_EQ(0x60FFFFFFu, static_cast<uint32_t>(style.disabledColor));
  EXPECT_EQ("Play", button.getLabel());

  // An empty first label means "leave it as it is", so "Play" stays while the second label
  // changes.
  button.setLabel("", nullptr, nullptr, nullptr, nullptr, nullptr, "second");
  EXPECT_EQ("Play", button.getLabel());
  EXPECT_EQ("second", button.getLabel2());
  // The fourth argument is the disabled colour. It reaches the GUI button that is already built,
  // with no Dispatch needed.
  button.setLabel("", "font30", nullptr, "0xFF112233");
  EXPECT_EQ("Play", button.getLabel());
  EXPECT_EQ("font30", button.strFont);
  EXPECT_EQ(0xFF112233u, static_cast<uint32_t>(gui->GetLabelComponent().GetStyle().disabledColor));
}

TEST_F(ScriptButtonsAndListTest, CheckMarkAndRadioButtonLooks)
{
  ControlCheckMark mark(10, 10, 300, 40, "Check");
  EXPECT_EQ("check-box.png", mark.strTextureFocus);
  EXPECT_EQ("check-boxNF.png", mark.strTextureNoFocus);
  EXPECT_FALSE(mark.getSelected());
  mark.setSelected(true);
  EXPECT_FALSE(mark.getSelected()) << "nothing to hold the state yet";
  {
    auto* gui = Add<CGUICheckMarkControl>(mark);
    ASSERT_TRUE(gui);
    // Only the two lowest bits are compared, so other alignment flags do not affect the check.
    EXPECT_EQ(1u, gui->GetLabelComponent().GetStyle().align & 3u) << "right-aligned";
    EXPECT_FLOAT_EQ(30.0f, gui->GetCheckMark().GetWidth());
    EXPECT_FLOAT_EQ(30.0f, gui->GetCheckMark().GetHeight());
    mark.setSelected(true);
    EXPECT_TRUE(mark.getSelected());
    // RemoveControl gives the control back without deleting it, so the test deletes it. It has to
    // leave the window because the radio button below gets the same id.
    m_window.RemoveControl(gui);
    delete gui;
  }

  // Only one of the two on textures given: both come from focusTexture.
  ControlRadioButton radio(10, 10, 300, 40, "Radio", "on.png", nullptr, nullptr, nullptr,
                           "focus.png");
  EXPECT_EQ("focus.png", radio.strTextureRadioOnFocus);
  EXPECT_EQ("focus.png", radio.strTextureRadioOnNoFocus);
  // Nothing was given for the off pair, so both its states take the same default file.
  EXPECT_EQ("radiobutton-focus.png", radio.strTextureRadioOffFocus);
  EXPECT_EQ("radiobutton-focus.png", radio.strTextureRadioOffNoFocus);
  EXPECT_EQ("", radio.strTextureRadioOnDisabled);
  // When both textures of a pair are given, each is kept for its own state.
  ControlRadioButton pairs(10, 10, 300, 40, "Radio", "on.png", "onNF.png", "off.png", "offNF.png");
  EXPECT_EQ("onNF.png", pairs.strTextureRadioOnNoFocus);
  EXPECT_EQ("off.png", pairs.strTextureRadioOffFocus);

  auto* gui = Add<CGUIRadioButtonControl>(radio);
  ASSERT_TRUE(gui);
  EXPECT_FALSE(radio.isSelected());
  radio.setSelected(true);
  EXPECT_TRUE(gui->IsSelected());
  // The numbers become the script control's own place and size as well as the radio image's. The
  // width tells the two apart: 20 for the script, still 300 for the GUI button.
  radio.setRadioDimension(10, 5, 20, 20);
  EXPECT_EQ(10, radio.getX());
  EXPECT_EQ(20, radio.getWidth());
  EXPECT_FLOAT_EQ(10.0f, gui->GetXPosition()) << "the button stays";
  EXPECT_FLOAT_EQ(300.0f, gui->GetWidth());
  EXPECT_FLOAT_EQ(20.0f, gui->GetRadioImage().GetWidth());
}

} // namespace
