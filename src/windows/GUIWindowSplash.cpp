/*
 * Draws a single picture at the full size of the graphics context. Opening the window picks the
 * file and builds the image control; each frame then loads the texture, draws it and frees it.
 * Until the window has been opened there is no control, and a frame draws nothing.
 */
#include "windows/GUIWindowSplash.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIImage.h"
#include "gui/lib/WindowIDs.h"

namespace
{

constexpr const char* HomeSplash = "special://home/media/Splash.png";
constexpr const char* InstalledSplash = "special://vrin/media/Splash.png";

} // namespace

CGUIWindowSplash::CGUIWindowSplash() : CGUIWindow(WindowStartupSplash, "")
{
  m_loadPolicy = LOAD_ON_GUI_INIT;
}

CGUIWindowSplash::~CGUIWindowSplash() = default;

std::string CGUIWindowSplash::ChooseImage()
{
  return XFILE::CFile::Exists(HomeSplash) ? HomeSplash : InstalledSplash;
}

void CGUIWindowSplash::OnInitWindow()
{
  const std::string image = ChooseImage();
  CLog::Log(LOGINFO, "load splash image: %s", CSpecialPaths::TranslatePath(image).c_str());
  const CGraphicContext& context = CGraphicContext::GetInstance();
  CTextureInfo texture;
  texture.filename = image;
  m_image = std::make_unique<CGUIImage>(0, 0, 0.0f, 0.0f, static_cast<float>(context.GetWidth()),
                                        static_cast<float>(context.GetHeight()), texture);
  CTextureAspect aspect;
  aspect.ratio = CTextureAspect::AspectScale;
  aspect.align = 0;
  aspect.scaleDiffuse = true;
  m_image->SetAspectRatio(aspect);
}

void CGUIWindowSplash::Render()
{
  if (m_image == nullptr)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetRenderingResolution(context.GetResInfo(), true);
  // Read from the context anew each frame, so a resolution change after opening still gives a
  // full-size picture.
  m_image->SetWidth(static_cast<float>(context.GetWidth()));
  m_image->SetHeight(static_cast<float>(context.GetHeight()));
  m_image->AllocResources();
  // DoProcess needs a list to report to; it is dropped, as the whole picture is drawn anyway.
  CDirtyRegionList dirty;
  m_image->DoProcess(0, dirty);
  m_image->DoRender();
  m_image->FreeResources(false);
}
