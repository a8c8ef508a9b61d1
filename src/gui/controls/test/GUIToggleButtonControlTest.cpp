/*
 * Checks a toggle button's two states: which click actions run, which label shows and how a
 * condition takes over the choice. Tests click with OnAction, use Step where the look has to catch
 * up, and read back the messages recorded by the ValueControlTest base.
 */
#include "gui/controls/GUIToggleButtonControl.h"
#include "gui/controls/test/ValueControlTest.h"
#include "input/lib/Action.h"
#include "testsupport/ScriptedInfoManager.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{

class GUIToggleButtonControlTest : public ValueControlTest
{
protected:
  // Makes an unselected toggle with id 7, labelled "Play", whose ordinary click command is
  // "Normal". The tests vary the alternate label and actions.
  std::unique_ptr<CGUIToggleButtonControl> Toggle(const std::string& altLabel,
                                                  const CSkinActionList& altClick)
  {
    auto toggle = std::make_unique<CGUIToggleButtonControl>(1, 7, 0, 0, 300, 40, CTextureInfo(),
                                                            CTextureInfo(), CTextureInfo(),
                                                            CTextureInfo(), Style());
    toggle->SetLabel("Play");
    toggle->SetAltLabel(altLabel);
    toggle->SetClickActions(Actions("Normal"));
    toggle->SetAltClickActions(altClick);
    return toggle;
  }
};

TEST_F(GUIToggleButtonControlTest, TheClickThatTurnsItOffRunsTheAlternateActions)
{
  testsupport::CScriptedInfoManager info;
  info.SetCondition("never", false);
  // The alternate actions run on the click that leaves the selected state, provided at least one
  // of them can run. An empty list, or one whose condition is false, falls back to the ordinary
  // actions.
  const struct
  {
    const char* name;
    CSkinActionList altClick;
    // The commands of two clicks: off to on, then on to off.
    std::vector<std::string> commands;
  } cases[] = {
      {"alternate actions", Actions("Alternate"), {"Normal", "Alternate"}},
      {"no alternate actions", CSkinActionList(), {"Normal", "Normal"}},
      {"none that can run", Actions("Alternate", "never"), {"Normal", "Normal"}},
  };
  for (const auto& c : cases)
  {
    // Recorded messages pile up across cases, so the counts below need an empty record.
    m_sent.clear();
    auto toggle = Toggle("Pause", c.altClick);
    EXPECT_TRUE(toggle->OnAction(CAction(7)));
    EXPECT_TRUE(toggle->IsSelected());
    EXPECT_TRUE(toggle->OnAction(CAction(7)));
    EXPECT_FALSE(toggle->IsSelected());
    std::vector<std::string> commands;
    for (const SentMessage& sent : Sent(GuiMsgExecute))
      commands.push_back(sent.command);
    EXPECT_EQ(c.commands, commands) << c.name;
    // The clicked message goes out once per click, whichever actions ran.
    EXPECT_EQ(2u, Sent(GuiMsgClicked).size()) << c.name;
    for (const SentMessage& clicked : Sent(GuiMsgClicked))
      EXPECT_EQ(7, clicked.sender);
  }
}

TEST_F(GUIToggleButtonControlTest, TheAlternateLookShowsWhileSelected)
{
  auto toggle = Toggle("Pause", CSkinActionList());
  Step(*toggle);
  EXPECT_EQ("Play", toggle->GetDescription());
  toggle->OnAction(CAction(7));
  toggle->SetFocus(true);
  // The focus was set after the click, so a step is taken before the alternate button is asked for
  // it.
  Step(*toggle, 16);
  EXPECT_EQ("Pause", toggle->GetDescription());
  EXPECT_EQ("Pause", toggle->GetLabelComponent().GetText());
  EXPECT_TRUE(toggle->GetAltButton().HasFocus()) << "the toggle's focus is copied";

  // An empty alternate label leaves the first one on both.
  auto plain = Toggle("", CSkinActionList());
  plain->SetSelected(true);
  Step(*plain);
  EXPECT_EQ("Play", plain->GetDescription());
}

TEST_F(GUIToggleButtonControlTest, AConditionDecidesTheLook)
{
  testsupport::CScriptedInfoManager info;
  info.SetCondition("player.paused", true);
  auto toggle = Toggle("Pause", CSkinActionList());
  toggle->SetToggleSelect("player.paused");
  Step(*toggle);
  EXPECT_EQ("Pause", toggle->GetDescription());
  toggle->OnAction(CAction(7));
  Step(*toggle);
  EXPECT_TRUE(toggle->IsSelected());
  // No click comes between this change and the next check: the condition alone brings "Play" back.
  info.SetCondition("player.paused", false);
  Step(*toggle);
  EXPECT_EQ("Play", toggle->GetDescription());
}

} // namespace
