/*
 * Checks a control's list of skin actions, where an integer is a navigation target and other text
 * is a command, and how a texture element is read from XML. The fixture replaces the two services
 * for sending messages with recorders, so executing a list fills g_sent and the tests compare
 * order, route and message fields. Conditions come from a scripted info manager, and sending a
 * direct message switches one of them off on purpose.
 */
#include "gui/SkinActionList.h"

#include "core/VRINTinyXML.h"
#include "gui/SkinActionServices.h"
#include "gui/TextureInfo.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

struct Sent
{
  // True when the message came through sendThreadMessage, false when it was sent directly.
  bool queued;
  int window;
  // Held by value, because the services only receive a reference to the message.
  CGUIMessage message;
};

// Global, because the service lambdas capture nothing. It outlives each fixture, so SetUp empties
// it.
std::vector<Sent> g_sent;
// Points to the running fixture's info manager and is reset in TearDown, before that object is
// destroyed.
testsupport::CScriptedInfoManager* g_info = nullptr;

class SkinActionListTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_sent.clear();
    g_info = &m_info;
    m_windows.Update([](SkinActionServices& services) {
      services.sendMessage = [](CGUIMessage& message, int window) {
        g_sent.push_back({false, window, message});
        // A command that changes what later conditions report.
        g_info->SetCondition("Flips", false);
        return true;
      };
      services.sendThreadMessage = [](const CGUIMessage& message, int window) {
        g_sent.push_back({true, window, message});
      };
    });
    m_info.SetCondition("Yes", true);
    m_info.SetCondition("No", false);
    m_info.SetCondition("Flips", true);
  }
  void TearDown() override { g_info = nullptr; }

  // The command texts in the order they were sent, whichever route they took.
  std::vector<std::string> Commands() const
  {
    std::vector<std::string> commands;
    for (const Sent& sent : g_sent)
      commands.push_back(sent.message.GetStringParam());
    return commands;
  }

  testsupport::CScriptedInfoManager m_info;
  testsupport::CScopedServices<SkinActionServices> m_windows;
};

TEST_F(SkinActionListTest, IntegersNavigateAndEverythingElseIsACommand)
{
  // Spaces around a number are ignored, but "12a" and "-" are not whole numbers and count as
  // commands. 99999999999 does not fit an int and is held at the largest value, 2147483647.
  const struct
  {
    const char* action;
    bool navigation;
    int id;
  } cases[] = {
      {"3", true, 3},
      {" -12 ", true, -12},
      {"12a", false, 0},
      {"-", false, 0},
      {"99999999999", true, 2147483647},
      {"ActivateWindow(Home)", false, 0},
  };
  for (const auto& c : cases)
  {
    g_sent.clear();
    CSkinActionList list;
    list.Append("", c.action);
    EXPECT_EQ(c.id, list.GetNavigation()) << c.action;
    // The result tells whether a command was sent, so a list with only a navigation target returns
    // false.
    EXPECT_EQ(!c.navigation, list.ExecuteActions(1, 2)) << c.action;
    EXPECT_EQ(c.navigation ? 0u : 1u, g_sent.size()) << c.action;
  }
}

TEST_F(SkinActionListTest, ConditionsAreEvaluatedBeforeTheFirstCommandRuns)
{
  auto item = std::make_shared<CFileItem>();
  CSkinActionList list;
  list.Append("", "First");
  // "First" switches Flips off while it is being sent, yet "Second" must still run, because its
  // condition was already found true.
  list.Append("Flips", "Second");
  list.Append("No", "Never");
  list.Append("", "7");
  list.Append("Yes", "Third");
  ASSERT_TRUE(list.ExecuteActions(10, 20, item));

  EXPECT_EQ((std::vector<std::string>{"First", "Second", "Third"}), Commands());
  for (const Sent& sent : g_sent)
  {
    EXPECT_FALSE(sent.queued);
    EXPECT_EQ(0, sent.window);
    EXPECT_EQ(GuiMsgExecute, sent.message.GetMessage());
    EXPECT_EQ(10, sent.message.GetSenderId());
    EXPECT_EQ(20, sent.message.GetControlId());
    EXPECT_EQ(0, sent.message.GetParam1());
    EXPECT_EQ(0, sent.message.GetParam2());
    EXPECT_EQ(1u, sent.message.GetNumStringParams());
    EXPECT_EQ(item, sent.message.GetItem());
  }

  // Focus lists go through the GUI thread's queue.
  g_sent.clear();
  list.SetSendThreadMessages(true);
  ASSERT_TRUE(list.ExecuteActions(10, 20));
  // Flips has been false since the first run, so "Second" now drops out. The "7" is a navigation
  // target and is not sent in either run.
  EXPECT_EQ((std::vector<std::string>{"First", "Third"}), Commands());
  EXPECT_TRUE(g_sent.front().queued);
  EXPECT_EQ(nullptr, g_sent.front().message.GetItem());
}

TEST_F(SkinActionListTest, NothingRunsWhenNoConditionHolds)
{
  CSkinActionList list;
  EXPECT_FALSE(list.ExecuteActions(1, 2));
  EXPECT_FALSE(list.HasActions());
  EXPECT_FALSE(list.HasActionsMeetingCondition());

  list.Append("No", "Command");
  list.Append("No", "5");
  EXPECT_FALSE(list.ExecuteActions(1, 2));
  EXPECT_TRUE(g_sent.empty());
  // HasActions counts entries whatever their conditions, while HasActionsMeetingCondition
  // evaluates them at the time of the call.
  EXPECT_TRUE(list.HasActions());
  EXPECT_FALSE(list.HasActionsMeetingCondition());
  // 0 stands for no target: the "5" is in the list, but its condition is false.
  EXPECT_EQ(0, list.GetNavigation());
  list.Append("Yes", "6");
  EXPECT_TRUE(list.HasActionsMeetingCondition());
  EXPECT_EQ(6, list.GetNavigation());
}

TEST_F(SkinActionListTest, SetNavigationReplacesOnlyTheUnconditionalTarget)
{
  CSkinActionList list;
  list.Append("No", "4");
  list.Append("", "Command");
  list.SetNavigation(5);
  // Neither existing entry can be replaced: "4" has a condition and "Command" is not a number. The
  // new target is therefore appended as the third entry.
  ASSERT_EQ(3u, list.GetEntries().size());
  EXPECT_EQ("4", list.GetEntries()[0].action);
  EXPECT_EQ("5", list.GetEntries()[2].action);
  EXPECT_EQ(5, list.GetNavigation());

  // -8 takes the place of the unconditional "5", so the list stays at three entries. The 0 that
  // follows changes nothing.
  list.SetNavigation(-8);
  list.SetNavigation(0);
  ASSERT_EQ(3u, list.GetEntries().size());
  EXPECT_EQ("-8", list.GetEntries()[2].action);

  const CSkinActionList target(9);
  ASSERT_EQ(1u, target.GetEntries().size());
  EXPECT_EQ(9, target.GetNavigation());
  EXPECT_FALSE(CSkinActionList(0).HasActions());
}

TEST_F(SkinActionListTest, TextureElements)
{
  const int info = m_info.AddInfo("Skin.Diffuse");
  const struct
  {
    const char* element;
    // One number applies to all four sides, and four numbers fill x1, y1, x2 and y2 in that order.
    // Two or three numbers leave the border at zero.
    CRect border;
    // flipx gives 1, flipy gives 3 and both together give 2, so the values do not add up like
    // flags. "TRUE" counts as true in any case, "yes" does not.
    int orientation;
    // A background value that merely begins with "true" is enough, as "trueish" shows.
    bool useLarge;
    // "-" and an empty element both give an empty name, but the attributes are still read.
    const char* file;
  } cases[] = {
      {"<texture>a.png</texture>", {}, 0, false, "a.png"},
      {"<texture border=\"5\">a.png</texture>", {5, 5, 5, 5}, 0, false, "a.png"},
      {"<texture border=\"1,2.5,3,4\">a.png</texture>", {1, 2.5f, 3, 4}, 0, false, "a.png"},
      {"<texture border=\"1,2\">a.png</texture>", {}, 0, false, "a.png"},
      {"<texture border=\"1,2,3\">a.png</texture>", {}, 0, false, "a.png"},
      {"<texture flipx=\"TRUE\">a.png</texture>", {}, 1, false, "a.png"},
      {"<texture flipy=\"true\">a.png</texture>", {}, 3, false, "a.png"},
      {"<texture flipx=\"true\" flipy=\"True\">a.png</texture>", {}, 2, false, "a.png"},
      {"<texture flipx=\"yes\">a.png</texture>", {}, 0, false, "a.png"},
      {"<texture background=\"trueish\">a.png</texture>", {}, 0, true, "a.png"},
      {"<texture background=\"yes\">a.png</texture>", {}, 0, false, "a.png"},
      {"<texture border=\"2\" flipx=\"true\" background=\"true\">-</texture>",
       {2, 2, 2, 2},
       1,
       true,
       ""},
      {"<texture/>", {}, 0, false, ""},
  };
  for (const auto& c : cases)
  {
    CVRINTinyXML document;
    ASSERT_TRUE(document.Parse(c.element)) << c.element;
    CTextureInfo texture;
    ASSERT_TRUE(texture.Read(document.RootElement())) << c.element;
    EXPECT_EQ(c.border.x1, texture.border.x1) << c.element;
    EXPECT_EQ(c.border.y1, texture.border.y1) << c.element;
    EXPECT_EQ(c.border.x2, texture.border.x2) << c.element;
    EXPECT_EQ(c.border.y2, texture.border.y2) << c.element;
    EXPECT_EQ(c.orientation, texture.orientation) << c.element;
    EXPECT_EQ(c.useLarge, texture.useLarge) << c.element;
    EXPECT_EQ(c.file, texture.filename) << c.element;
    EXPECT_EQ(0u, static_cast<uint32_t>(texture.diffuseColor)) << c.element;
  }

  CVRINTinyXML document;
  ASSERT_TRUE(document.Parse(
      "<texture diffuse=\"mask.png\" colordiffuse=\"$INFO[Skin.Diffuse]\">b.png</texture>"));
  CTextureInfo texture;
  ASSERT_TRUE(texture.Read(document.RootElement()));
  EXPECT_EQ("mask.png", texture.diffuse);
  EXPECT_EQ(info, texture.diffuseColor.GetInfo());
  CVRINTinyXML fixed;
  ASSERT_TRUE(fixed.Parse("<texture colordiffuse=\"FF102030\">b.png</texture>"));
  // Reads into the same object again, so the fixed colour has to replace the info reference of the
  // first element.
  ASSERT_TRUE(texture.Read(fixed.RootElement()));
  EXPECT_EQ(0xFF102030u, static_cast<uint32_t>(texture.diffuseColor));
  EXPECT_FALSE(texture.Read(nullptr));
}

} // namespace
