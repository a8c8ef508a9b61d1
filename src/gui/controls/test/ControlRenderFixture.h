#pragma once

// One control on the headless screen, with a skin media folder for
// pictures, and the factory and read-back helpers the media control tests
// share.
#include "core/VRINTinyXML.h"
#include "gui/GraphicContext.h"
#include "gui/GuiWiring.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/test/HeadlessScreen.h"
#include "gui/engine/GUIControl.h"
#include "gui/engine/GUIControlFactory.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rendertest
{

class ControlRenderTest : public ::testing::Test, protected CHeadlessScreen
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireGui();
  }

  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenScreen(m_temp, m_log)); }

  void TearDown() override { CloseScreen(); }

  // A picture of one colour made by ImageMagick under media/.
  void MakePicture(const std::string& name, int width, int height, const std::string& colour)
  {
    const std::string path = m_temp.Path("media/" + name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(0, testsupport::RunTool({"convert", "-size",
                                       std::to_string(width) + "x" + std::to_string(height),
                                       "xc:" + colour, "PNG32:" + path}));
  }

  // The control the factory makes of one "control" element.
  static std::unique_ptr<CGUIControl> FromXml(const std::string& xml, int parentID = 10000)
  {
    CVRINTinyXML document;
    EXPECT_TRUE(document.Parse(xml)) << xml;
    CGUIControlFactory factory;
    return std::unique_ptr<CGUIControl>(
        factory.Create(parentID, CRect(0, 0, kWidth, kHeight), document.RootElement()));
  }

  static void Step(CGUIControl& control, unsigned int time)
  {
    CDirtyRegionList dirty;
    CScopedLock lock(CGraphicContext::GetInstance());
    control.UpdateVisibility(nullptr);
    control.DoProcess(time, dirty);
  }

  // One frame of the control alone on black, read back.
  std::vector<uint32_t> Frame(CGUIControl& control, unsigned int time)
  {
    Step(control, time);
    CScopedLock lock(CGraphicContext::GetInstance());
    EXPECT_TRUE(m_rs.BeginRender());
    m_rs.ClearBuffers(kBlack);
    control.DoRender();
    return m_rs.ReadBackBuffer(0, 0, kWidth, kHeight);
  }

  testsupport::CTempFolder m_temp{"pemtar-mediacontrols"};
  testsupport::CLogCapture m_log;
};

// Controls drawn from pictures that ImageMagick makes: skipped without it.
// Registers this library's controls and unregisters the given types after.
class PictureRenderTest : public ControlRenderTest
{
protected:
  explicit PictureRenderTest(std::initializer_list<int> types) : m_types(types) {}

  void SetUp() override
  {
    ControlRenderTest::SetUp();
    if (!testsupport::HaveTool("convert"))
      GTEST_SKIP() << "ImageMagick is missing";
    RegisterGUIControls();
  }

  void TearDown() override
  {
    for (int type : m_types)
      CGUIControlFactory::UnregisterCreator(type);
    ControlRenderTest::TearDown();
  }

private:
  std::vector<int> m_types;
};

} // namespace rendertest
