#pragma once

// The GUI drawn one to one on a headless 1920 x 1080 GLES back buffer, with
// textures from a skin folder's media/. Fixtures of single controls and of
// whole windows both draw on it; the test's thread is the GUI thread.
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/TextureManager.h"
#include "settings/DisplaySettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace rendertest
{

constexpr int kWidth = 1920, kHeight = 1080;
constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// Mixed into a fixture: OpenScreen in its SetUp (under
// ASSERT_NO_FATAL_FAILURE), CloseScreen in its TearDown.
class CHeadlessScreen
{
protected:
  void OpenScreen(const testsupport::CTempFolder& skin, const testsupport::CLogCapture& log)
  {
    CDisplayResolution mode(0.0f, kWidth, kHeight, "1920x1080");
    mode.overscan = {0, 0, kWidth, kHeight};
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext& context = CGraphicContext::GetInstance();
    context.SetVideoResolutionInternal(ResDesktop, true);
    context.SetScalingResolution(CDisplayResolution(0.0f, kWidth, kHeight), true);

    std::filesystem::create_directories(skin.Root() / "media");
    CGUITextureManager::GetInstance().SetTexturePath(skin.Folder());

    m_rs.SetBackBufferSize(kWidth, kHeight);
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << log.Text();
    GraphicContextServices services;
    services.getRenderSystem = [this]() -> CRenderSystemBase* { return &m_rs; };
    m_contextServices.emplace(std::move(services));
    m_rs.SetViewPort(CRect(0, 0, kWidth, kHeight));
    m_rs.SetCameraPosition(CPoint(kWidth * 0.5f, kHeight * 0.5f), kWidth, kHeight);
  }

  void CloseScreen()
  {
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
    m_contextServices.reset();
    m_rs.DestroyRenderSystem();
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

  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_contextServices;
};

} // namespace rendertest
