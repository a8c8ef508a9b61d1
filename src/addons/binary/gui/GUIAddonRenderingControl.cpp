/*
 * Passes the drawing calls of a rendering control on to the add-on's functions and counts the
 * owners of the proxy. The count starts at 1 for the add-on; a successful Create adds the
 * control's share, and Stop and Delete each drop one.
 */
#include "addons/binary/gui/GUIAddonRenderingControl.h"

#include "gui/GraphicContext.h"

namespace ADDON
{

void CGUIAddonRenderingControl::SetCallbacks(GUIHANDLE client, GUI_RenderCreate create,
                                             GUI_RenderRender render, GUI_RenderStop stop,
                                             GUI_RenderDirty dirty)
{
  m_clientHandle = client;
  m_create = create;
  m_render = render;
  m_stop = stop;
  m_dirty = dirty;
}

bool CGUIAddonRenderingControl::Create(int x, int y, int w, int h, void* device)
{
  // A failed Create takes no share, so it must not be paired with a Stop.
  if (m_create == nullptr || !m_create(m_clientHandle, x, y, w, h, device))
    return false;
  ++m_refCount;
  return true;
}

void CGUIAddonRenderingControl::Render()
{
  if (m_render == nullptr)
    return;
  CGraphicContext& context = CGraphicContext::GetInstance();
  // The add-on draws under the graphics lock, which also covers putting the scissor box back.
  CScopedLock lock(context);
  m_render(m_clientHandle);
  // The library may leave its own scissor box set: the program's clears and
  // draws after it must not be cut to it.
  context.SetScissors(context.GetScissors());
}

void CGUIAddonRenderingControl::Stop()
{
  // The add-on hears of the stop first, because Release may destroy the proxy and m_clientHandle
  // with it.
  if (m_stop != nullptr)
    m_stop(m_clientHandle);
  Release();
}

bool CGUIAddonRenderingControl::IsDirty()
{
  // Without a dirty function the proxy cannot know, so it asks to be drawn each time.
  return m_dirty == nullptr || m_dirty(m_clientHandle);
}

void CGUIAddonRenderingControl::Delete()
{
  Release();
}

void CGUIAddonRenderingControl::Release()
{
  // Create 1 to 2, Delete to 1, Stop to 0: the last one deletes, in either order. The object may
  // be gone on return, so Release stays the last statement of its callers.
  if (--m_refCount <= 0)
    delete this;
}

} // namespace ADDON
