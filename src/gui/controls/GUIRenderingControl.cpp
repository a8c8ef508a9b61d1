/*
 * Gives a rectangle of the GUI to a renderer supplied from outside. InitCallback passes the
 * request to the GUI thread, where CreateCallback works out the rectangle on the screen and starts
 * the renderer. From then on Process asks it whether it has something new, and Render lets it
 * draw, until FreeResources stops it. m_rendering guards the callback pointer, and each call that
 * may change the device state runs between capturing and applying that state.
 */
#include "gui/controls/GUIRenderingControl.h"

#include "application/lib/ApplicationMessenger.h"
#include "gui/GraphicContext.h"
#include "gui/controls/IRenderingCallback.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"

namespace
{

// May be null; the two helpers below then do nothing, and the renderer is created with a null
// device.
CRenderSystemDX* RenderSystem()
{
  return GetServices<D3DResourceServices>()->getRenderSystem();
}

void CaptureState(CRenderSystemDX* renderSystem)
{
  if (renderSystem)
    renderSystem->CaptureStateBlock();
}

void ApplyState(CRenderSystemDX* renderSystem)
{
  if (renderSystem)
    renderSystem->ApplyStateBlock();
}

} // namespace

CGUIRenderingControl::CGUIRenderingControl(int parentID, int controlID, float posX, float posY,
                                           float width, float height)
    : CGUIControl(parentID, controlID, posX, posY, width, height)
{
  ControlType = GuiControlRendering;
}

// The callback is not copied: a started renderer stays with the control that started it, and the
// copy needs its own InitCallback.
CGUIRenderingControl::CGUIRenderingControl(const CGUIRenderingControl& from) : CGUIControl(from)
{
  ControlType = GuiControlRendering;
}

CGUIRenderingControl::~CGUIRenderingControl() = default;

bool CGUIRenderingControl::InitCallback(IRenderingCallback* callback)
{
  if (!callback)
    return false;

  // The renderer reads the GUI transform and sets GL state, both the GUI
  // thread's: an add-on's own thread waits while that thread creates it.
  struct CCreate
  {
    CGUIRenderingControl* control;
    IRenderingCallback* callback;
    bool created = false;
  } create{this, callback};
  // The request lives on this stack, which holds because SendMsg waits for the callback to finish.
  // If the callback never runs, created stays false.
  MIVO::MESSAGING::AppMessageCallback call;
  call.callback = [](void* data) {
    auto* request = static_cast<CCreate*>(data);
    CScopedLock lock(CGraphicContext::GetInstance());
    request->created = request->control->CreateCallback(request->callback);
  };
  call.userptr = &create;
  MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1, &call);
  return create.created;
}

bool CGUIRenderingControl::CreateCallback(IRenderingCallback* callback)
{
  CScopedLock lock(m_rendering);
  CRenderSystemDX* renderSystem = RenderSystem();
  CaptureState(renderSystem);

  const CGraphicContext& context = CGraphicContext::GetInstance();
  float x = context.ScaleFinalXCoord(GetXPosition(), GetYPosition());
  float y = context.ScaleFinalYCoord(GetXPosition(), GetYPosition());
  // The far corner is scaled and the near one subtracted, which gives the size in the same final
  // coordinates as x and y.
  float w = context.ScaleFinalXCoord(GetXPosition() + GetWidth(), GetYPosition() + GetHeight()) - x;
  float h = context.ScaleFinalYCoord(GetXPosition() + GetWidth(), GetYPosition() + GetHeight()) - y;
  // Only the part on the screen: an edge moved in takes the size with it.
  if (x < 0)
  {
    // With x at -20 and w at 100, the visible part starts at 0 and is 80 wide.
    w += x;
    x = 0;
  }
  if (y < 0)
  {
    h += y;
    y = 0;
  }
  // With x at 1800, w at 200 and a screen 1920 wide, w becomes 120.
  if (x + w > context.GetWidth())
    w = context.GetWidth() - x;
  if (y + h > context.GetHeight())
    h = context.GetHeight() - y;

  void* device = renderSystem ? renderSystem->GetD3DDevice() : nullptr;
  // Rounds to the nearest whole pixel, where a plain cast would cut off: 12.6 becomes 13.
  const auto whole = [](float value) { return static_cast<int>(value + 0.5f); };
  const bool created = callback->Create(whole(x), whole(y), whole(w), whole(h), device);
  // A failed renderer may have changed the state as well.
  ApplyState(renderSystem);
  // Stored only on success, so Process and Render never call a renderer whose creation failed.
  if (created)
    m_callback = callback;
  return created;
}

bool CGUIRenderingControl::HasCallback() const
{
  CScopedLock lock(m_rendering);
  return m_callback != nullptr;
}

void CGUIRenderingControl::UpdateVisibility(const CGUIListItem* item)
{
  CGUIControl::UpdateVisibility(item);
  // Hidden, the renderer stops; its owner starts it again.
  if (!IsVisible() && HasCallback())
    FreeResources();
}

void CGUIRenderingControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  {
    CScopedLock lock(m_rendering);
    // The renderer's picture changes without the control knowing, so it is asked in every frame.
    if (m_callback && m_callback->IsDirty())
      MarkDirtyRegion();
  }
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIRenderingControl::Render()
{
  // Held through the whole drawing, so that FreeResources on another thread cannot stop the
  // renderer in the middle of it.
  CScopedLock lock(m_rendering);
  if (m_callback)
  {
    CGraphicContext& context = CGraphicContext::GetInstance();
    CRenderSystemDX* renderSystem = RenderSystem();
    // Set up and undone in reverse order: viewport, then state, then the drawing, then state and
    // viewport back, so the controls drawn next find both as they were.
    context.SetViewPort(m_posX, m_posY, m_width, m_height);
    CaptureState(renderSystem);
    m_callback->Render();
    ApplyState(renderSystem);
    context.RestoreViewPort();
  }
  CGUIControl::Render();
}

// Stops the renderer and forgets it without deleting it. A second call finds no callback and does
// nothing; drawing again takes a new InitCallback.
void CGUIRenderingControl::FreeResources(bool /*immediately*/)
{
  CScopedLock lock(m_rendering);
  if (!m_callback)
    return;
  CRenderSystemDX* renderSystem = RenderSystem();
  CaptureState(renderSystem);
  m_callback->Stop();
  ApplyState(renderSystem);
  m_callback = nullptr;
}

bool CGUIRenderingControl::CanFocusFromPoint(const CPoint& point) const
{
  return IsVisible() && HitTest(point);
}
