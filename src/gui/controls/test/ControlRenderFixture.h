#pragma once

// A headless GLES back buffer of 1920 x 1080 with GUI coordinates one to one,
// a skin media folder for pictures, and the factory and read-back helpers
// the media control tests share. The test's thread is the GUI thread.
#include "core/VRINTinyXML.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/engine/GUIControl.h"
#include "gui/engine/GUIControlFactory.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/TextureManager.h"
#include "settings/DisplaySettings.h"
#include "testsupport/GraphicContextWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rendertest
{

constexpr int kWidth = 1920, kHeight = 1080;
constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

class ControlRenderTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    testsupport::WireGraphicContextLink();
  }

  void SetUp() override
  {
    CDisplayResolution mode(0.0f, kWidth, kHeight, "1920x1080");
    mode.overscan = {0, 0, kWidth, kHeight};
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext& context = CGraphicContext::GetInstance();
    context.SetVideoResolutionInternal(ResDesktop, true);
    context.SetScalingResolution(CDisplayResolution(0.0f, kWidth, kHeight), true);

    std::filesystem::create_directories(m_temp.Root() / "media");
    CGUITextureManager::GetInstance().SetTexturePath(m_temp.Folder());

    m_rs.SetBackBufferSize(kWidth, kHeight);
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    GraphicContextServices services;
    services.getRenderSystem = [this]() -> CRenderSystemBase* { return &m_rs; };
    m_contextServices.emplace(std::move(services));
    m_rs.SetViewPort(CRect(0, 0, kWidth, kHeight));
    m_rs.SetCameraPosition(CPoint(kWidth * 0.5f, kHeight * 0.5f), kWidth, kHeight);
  }

  void TearDown() override
  {
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
    m_contextServices.reset();
    m_rs.DestroyRenderSystem();
  }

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

  // How many pixels of the box are (nearly) of the colour.
  static int Count(const std::vector<uint32_t>& pixels, const CRect& box, uint32_t colour)
  {
    int count = 0;
    for (int y = static_cast<int>(box.y1); y < static_cast<int>(box.y2); ++y)
      for (int x = static_cast<int>(box.x1); x < static_cast<int>(box.x2); ++x)
      {
        const uint32_t got = pixels[static_cast<size_t>(y) * kWidth + x];
        bool near = true;
        for (int shift : {16, 8, 0})
          near &= std::abs(int((got >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) < 16;
        count += near;
      }
    return count;
  }

  testsupport::CTempFolder m_temp{"pemtar-mediacontrols"};
  testsupport::CLogCapture m_log;
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_contextServices;
};

} // namespace rendertest
