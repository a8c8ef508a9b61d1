#pragma once

#include "addons/binary/AddonInterface.h"
#include "gui/controls/IRenderingCallback.h"

#include <atomic>

class CGUIRenderingControl;

namespace ADDON
{

// Connects a skin's rendering control to an add-on's drawing functions. Two
// owners share it: the add-on from its look-up until RenderAddon_Delete,
// and the control from a successful Create until its Stop. The last one to
// let go destroys it.
class CGUIAddonRenderingControl : public IRenderingCallback
{
public:
  explicit CGUIAddonRenderingControl(CGUIRenderingControl* control) : m_pControl(control) {}

  bool Create(int x, int y, int w, int h, void* device) override;
  void Render() override;
  void Stop() override;
  bool IsDirty() override;
  virtual void Delete();

  // Stores the add-on's functions; the caller then hands the proxy to its
  // control.
  void SetCallbacks(GUIHANDLE client, GUI_RenderCreate create, GUI_RenderRender render,
                    GUI_RenderStop stop, GUI_RenderDirty dirty);
  CGUIRenderingControl* Control() const { return m_pControl; }
  int References() const { return m_refCount; }

protected:
  ~CGUIAddonRenderingControl() override = default;

private:
  void Release();

  GUI_RenderCreate m_create = nullptr;
  GUI_RenderRender m_render = nullptr;
  GUI_RenderStop m_stop = nullptr;
  GUI_RenderDirty m_dirty = nullptr;
  GUIHANDLE m_clientHandle = nullptr;
  CGUIRenderingControl* m_pControl;
  std::atomic<int> m_refCount{1};
};

} // namespace ADDON
