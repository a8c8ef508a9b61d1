/*
 * Drives the control profiler with a fake clock and checks both the XML report it writes and the
 * tree it keeps in memory. SetUp gives the profiler a counter that reads g_ticks, and
 * CCostlyControl advances g_ticks from inside its render, so the measured times are exact on a
 * machine of any speed. A run goes from Begin through FrameLimit counted frames, then stops by
 * itself and, when it was given a path, writes the report. The profiler is reached through Get()
 * and g_ticks is not reset between tests, so each test starts with its own Begin.
 */
#include "gui/engine/ControlProfiler.h"

#include "core/VRINTinyXML.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIControlGroup.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/lib/GUIMessage.h"
#include "testsupport/TestControl.h"
#include "testsupport/ToolRunner.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{

// Ticks of 1/100 ms, advanced only by the controls below.
int64_t g_ticks = 0;

// Its render takes `cost` ticks once, then nothing.
class CCostlyControl : public testsupport::CTestControl
{
public:
  // The type comes as a plain int, so a test can pose as a kind it has no class for, such as 34,
  // which the report cannot name.
  CCostlyControl(int id, int type, uint32_t cost, std::string description = "")
      : CTestControl(0, id, 0, 0, 10, 10), m_cost(cost), m_description(std::move(description))
  {
    ControlType = static_cast<GUIControlType>(type);
  }
  void Render() override
  {
    // The clock has to move inside Render, while the control is being timed. Clearing the cost
    // afterwards keeps a second render from adding time.
    g_ticks += m_cost;
    m_cost = 0;
    CTestControl::Render();
  }
  std::string GetDescription() const override { return m_description; }

private:
  uint32_t m_cost;
  std::string m_description;
};

// Copies the whole stream buffer in one go. A file that cannot be opened gives an empty string, so
// it shows up as a failed check on the content.
std::string ReadFile(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ControlProfilerTest : public windowtest::WindowTest
{
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    // 100000 ticks make one second, so a tick is 0.01 ms and a cost of 10000 is 100 ms.
    CControlProfiler::Get().SetCounter([] { return g_ticks; }, 100000);
    // Passes writes on to the real function, so that the report lands on disk, where LoadFile,
    // ReadFile and xmllint look for it. The lambda keeps its own copy of m_realFiles.
    m_files.Update([real = m_realFiles](FileAccessServices& table) {
      table.writeFile = [real](const std::string& path, const std::string& bytes) {
        return real->writeFile(path, bytes);
      };
    });
  }

  // The name is joined on directly, so Folder() has to end in a separator for the report to lie
  // inside the folder.
  std::string Report() const { return m_folder.Folder() + "guiprofiler.xml"; }
};

// The times, percentages, types and ids of the report, over one timed frame.
TEST_F(ControlProfilerTest, ReportRulesForTimesPercentTypesAndIds)
{
  // The costs add up to 10149 ticks, or 101.49 ms. The poster has 10000 of them, 98.5 %, reported
  // as 99; the other two have 0.98 % and 0.49 %, both under the 1 % limit.
  CGUIControlGroup group(0, 5, 0, 0, 100, 100);
  group.AddControl(new CCostlyControl(1, 4, 10000, "poster")); // 100 ms: 99 %
  group.AddControl(new CCostlyControl(0, 24, 99)); // 0.99 ms: no times
  group.AddControl(new CCostlyControl(3, 34, 50)); // below 1 %: no percent

  CControlProfiler& profiler = CControlProfiler::Get();
  profiler.Begin(Report());
  group.DoRender();
  // Rendering a bare group does not count as a frame, so FinishFrame has to be called by hand. The
  // loop makes FrameLimit - 1 calls and the run must still be going; the next call ends it.
  for (int frame = 1; frame < CControlProfiler::FrameLimit; ++frame)
    profiler.FinishFrame();
  EXPECT_TRUE(CControlProfiler::IsRunning());
  profiler.FinishFrame();
  ASSERT_FALSE(CControlProfiler::IsRunning());

  CVRINTinyXML document;
  ASSERT_TRUE(document.LoadFile(Report())) << m_log.Text();
  const TiXmlElement* root = document.RootElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Value(), "guicontrolprofiler");
  EXPECT_STREQ(root->Attribute("framecount"), "200");
  EXPECT_STREQ(root->Attribute("timeunit"), "ms");

  // The outermost element stands for the whole run and not for a control, hence no type or id. Its
  // 101 is the 101.49 ms total without the fraction.
  const TiXmlElement* head = root->FirstChildElement("control");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->Attribute("type"), nullptr);
  EXPECT_EQ(head->Attribute("id"), nullptr);
  EXPECT_STREQ(head->Attribute("percent"), "100");
  EXPECT_STREQ(head->FirstChildElement("rendertime")->GetText(), "101");

  const TiXmlElement* groupNode = head->FirstChildElement("children")->FirstChildElement("control");
  ASSERT_NE(groupNode, nullptr);
  EXPECT_STREQ(groupNode->Attribute("type"), "group");
  EXPECT_STREQ(groupNode->Attribute("id"), "5");
  // The group spends no time of its own. It gets 100 % because the time of its children counts as
  // its own.
  EXPECT_STREQ(groupNode->Attribute("percent"), "100");
  EXPECT_EQ(groupNode->NextSiblingElement("control"), nullptr);

  const TiXmlElement* poster = groupNode->FirstChildElement("children")->FirstChildElement();
  ASSERT_NE(poster, nullptr);
  EXPECT_STREQ(poster->Attribute("type"), "image");
  EXPECT_STREQ(poster->Attribute("id"), "1");
  EXPECT_STREQ(poster->Attribute("percent"), "99");
  EXPECT_STREQ(poster->FirstChildElement("description")->GetText(), "poster");
  EXPECT_STREQ(poster->FirstChildElement("rendertime")->GetText(), "100");
  // Once a control has a render time worth writing, its visible time is written too, even when it
  // is 0.
  EXPECT_STREQ(poster->FirstChildElement("visibletime")->GetText(), "0");

  const TiXmlElement* anonymous = poster->NextSiblingElement();
  ASSERT_NE(anonymous, nullptr);
  EXPECT_EQ(anonymous->Attribute("type"), nullptr);
  EXPECT_EQ(anonymous->Attribute("id"), nullptr);
  EXPECT_EQ(anonymous->Attribute("percent"), nullptr);
  // 0.99 ms is not rounded up to 1: below a whole millisecond both time elements are left out.
  EXPECT_EQ(anonymous->FirstChildElement("rendertime"), nullptr);
  EXPECT_EQ(anonymous->FirstChildElement("visibletime"), nullptr);
  EXPECT_EQ(anonymous->FirstChildElement("description"), nullptr);

  const TiXmlElement* small = anonymous->NextSiblingElement();
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->Attribute("type"), nullptr) << "type 34 has no name";
  EXPECT_STREQ(small->Attribute("id"), "3");
  EXPECT_EQ(small->Attribute("percent"), nullptr);
  EXPECT_EQ(small->NextSiblingElement(), nullptr);

  EXPECT_TRUE(profiler.Root().m_vecChildren.empty()) << "written: the tree is reset";
}

// A real window and a dialog rendered in each frame: each counts towards
// the limit, the tree follows the control trees, and xmllint reads the file.
TEST_F(ControlProfilerTest, WindowAndDialogRendersCountTwiceAndTheTreeFollowsTheWindows)
{
  WriteWindow("Home.xml", R"(<controls>
      <control type="group" id="2"><width>50</width><height>50</height>
        <control type="image" id="3"><width>10</width><height>10</height></control>
        <control type="button" id="4"><width>10</width><height>10</height></control>
      </control>
      <control type="label" id="5"><width>10</width><height>10</height></control>
    </controls>)");
  WriteWindow("Dialog.xml", R"(<controls>
      <control type="image" id="7"><width>10</width><height>10</height></control>
    </controls>)");
  CGUIWindow window(10000, "Home.xml");
  window.AllocResources(false);
  CGUIDialog dialog(10100, "Dialog.xml");
  dialog.AllocResources(false);
  ASSERT_TRUE(window.IsLoaded() && dialog.IsLoaded()) << m_log.Text();
  CGUIMessage init(GuiMsgWindowInit, 0, 0);
  dialog.OnMessage(init);

  CControlProfiler& profiler = CControlProfiler::Get();
  // No output file: the run ends without a report and keeps its tree.
  profiler.Begin("");
  // Half of FrameLimit is enough, as each round renders two windows: 100 rounds make 200 frames.
  // No CCostlyControl takes part, so this test is about structure and not about times.
  for (int frame = 0; frame < CControlProfiler::FrameLimit / 2; ++frame)
  {
    window.DoRender();
    dialog.DoRender();
  }
  EXPECT_FALSE(CControlProfiler::IsRunning()) << "a window and a dialog count twice";
  EXPECT_EQ(profiler.GetFrameCount(), CControlProfiler::FrameLimit);
  const CControlProfilerItem& root = profiler.Root();
  ASSERT_EQ(root.m_vecChildren.size(), 2u);
  // Children are kept in the order of their first render, which here is the order of the skin
  // file.
  const CControlProfilerItem& home = *root.m_vecChildren[0];
  EXPECT_EQ(home.m_pControl, &window);
  ASSERT_EQ(home.m_vecChildren.size(), 2u);
  EXPECT_EQ(home.m_vecChildren[0]->m_controlID, 2);
  EXPECT_EQ(home.m_vecChildren[1]->m_controlID, 5);
  ASSERT_EQ(home.m_vecChildren[0]->m_vecChildren.size(), 2u);
  EXPECT_EQ(home.m_vecChildren[0]->m_vecChildren[0]->m_controlID, 3);
  EXPECT_EQ(home.m_vecChildren[0]->m_vecChildren[1]->m_controlID, 4);
  EXPECT_EQ(home.m_vecChildren[0]->m_vecChildren[1]->m_ControlType, 1u);
  EXPECT_EQ(root.m_vecChildren[1]->m_pControl, &dialog);
  ASSERT_EQ(root.m_vecChildren[1]->m_vecChildren.size(), 1u);

  // A new run with a file starts afresh and writes a well-formed report.
  profiler.Begin(Report());
  EXPECT_TRUE(profiler.Root().m_vecChildren.empty());
  for (int frame = 0; frame < CControlProfiler::FrameLimit; ++frame)
    window.DoRender();
  EXPECT_FALSE(CControlProfiler::IsRunning());
  const std::string report = ReadFile(Report());
  // rfind with position 0 can match at the very start alone, so this checks that the report begins
  // with the declaration.
  EXPECT_EQ(report.rfind("<?xml version=\"1.0\" standalone=\"yes\" ?>", 0), 0u) << report;
  EXPECT_NE(report.find("<control type=\"button\" id=\"4\""), std::string::npos) << report;
  // Exit code 0 means that xmllint, a parser independent of TinyXML, accepts the report too.
  EXPECT_EQ(testsupport::RunTool({"xmllint", "--noout", Report()}), 0) << report;
}

} // namespace
