#include "application/Splash.h"

#include "application/SplashServices.h"
#include "core/CriticalSection.h"
#include "filesystem/File.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/lib/DirtyRegion.h"
#include "rendering/RenderSystemBase.h"

namespace
{

constexpr const char* HomeSplash = "special://home/media/Splash.png";
constexpr const char* ShippedSplash = "special://vrin/media/Splash.png";
constexpr std::uint32_t Black = 0xFF000000;

} // namespace

CSplash& CSplash::GetInstance()
{
  static CSplash splash;
  return splash;
}

CSplash::CSplash() = default;

CSplash::~CSplash() = default;

std::string CSplash::ChoosePicture()
{
  if (XFILE::CFile::Exists(HomeSplash, true))
    return HomeSplash;
  return ShippedSplash;
}

const CDirtyRegionList& CSplash::NoDirtyRegions()
{
  static const CDirtyRegionList none;
  return none;
}

void CSplash::Show()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  if (!m_imageCreated)
  {
    m_imageCreated = true;
    m_image = GetServices<SplashServices>()->createImage(ChoosePicture(),
                                                         static_cast<float>(context.GetWidth()),
                                                         static_cast<float>(context.GetHeight()));
  }

  CRenderSystemBase* renderSystem = ::GetServices<GraphicContextServices>()->getRenderSystem();
  if (renderSystem == nullptr)
    return;

  CScopedLock lock(context);
  renderSystem->ClearBuffers(Black);
  context.SetRenderingResolution(context.GetResInfo(), true);

  renderSystem->BeginRender();
  if (m_image)
  {
    m_image->AllocResources();
    m_image->Render();
    m_image->FreeResources();
  }
  renderSystem->EndRender();

  renderSystem->PresentRender(NoDirtyRegions());
}
