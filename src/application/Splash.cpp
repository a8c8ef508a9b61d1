/*
 * Draws one picture on a black frame and presents it. Prepare may run ahead to choose the picture
 * and start its decode; Show works without it and then chooses for itself. The chosen path and the
 * image control are kept, while the texture is allocated and freed around each drawing.
 */
#include "application/Splash.h"

#include "core/CriticalSection.h"
#include "filesystem/File.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/controls/GUIImage.h"
#include "gui/lib/DirtyRegion.h"
#include "rendering/RenderSystemBase.h"
#include "rendering/Texture.h"

namespace
{

constexpr const char* HomeSplash = "special://home/media/Splash.png";
constexpr const char* ShippedSplash = "special://vrin/media/Splash.png";
constexpr std::uint32_t Black = 0xFF000000;

// The picture through the image control: scaled to fit, centred.
class CSplashImage : public ISplashImage
{
public:
  CSplashImage(const std::string& texture, float width, float height)
      : m_image(0, 0, 0, 0, width, height, [&texture] {
          CTextureInfo info;
          info.filename = texture;
          return info;
        }())
  {
    CTextureAspect aspect;
    aspect.ratio = CTextureAspect::AspectKeep;
    aspect.scaleDiffuse = true;
    m_image.SetAspectRatio(aspect);
  }

  void AllocResources() override { m_image.AllocResources(); }
  void Render() override
  {
    // DoProcess needs a list to fill; it is thrown away, since Show presents without dirty
    // regions.
    CDirtyRegionList dirty;
    m_image.DoProcess(0, dirty);
    m_image.DoRender();
  }
  void FreeResources() override { m_image.FreeResources(false); }

private:
  CGUIImage m_image;
};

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

void CSplash::Prepare()
{
  // Once a picture is chosen or the control exists, another call would only prefetch again.
  if (m_imageCreated || !m_picture.empty())
    return;
  m_picture = ChoosePicture();
  CBaseTexture::Prefetch(m_picture);
}

void CSplash::Show()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  // The control is made once, at the screen size of this moment; later calls draw it at that same
  // size.
  if (!m_imageCreated)
  {
    m_imageCreated = true;
    if (m_picture.empty())
      m_picture = ChoosePicture();
    m_image = std::make_unique<CSplashImage>(m_picture, static_cast<float>(context.GetWidth()),
                                             static_cast<float>(context.GetHeight()));
  }

  CRenderSystemBase* renderSystem = ::GetServices<GraphicContextServices>()->getRenderSystem();
  if (renderSystem == nullptr)
  {
    // Without a render system nothing will draw the picture, so the early decode is released here
    // as well.
    CBaseTexture::DropPrefetched();
    return;
  }

  // Held from the clear to the present, so that others who take the context's lock cannot come in
  // between.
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
  // The picture is in its texture now, or failed to be: either way its
  // early decode has nothing more to give.
  CBaseTexture::DropPrefetched();
}
