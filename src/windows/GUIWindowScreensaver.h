#pragma once

#include "core/CriticalSection.h"
#include "gui/engine/GUIWindow.h"

#include <memory>

class IScreensaverAddon;

// Window 12900: the screensaver add-on chosen in the settings, drawn over
// the whole screen. Any mouse event goes back to the window before it. The
// lock keeps a frame apart from opening and closing, which other threads'
// synchronous sends may run.
class CGUIWindowScreensaver : public CGUIWindow
{
public:
  CGUIWindowScreensaver();
  ~CGUIWindowScreensaver() override;

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;

  bool IsStarted() const;
  bool HasAddon() const;

private:
  mutable CCriticalSection m_critSection;
  std::unique_ptr<IScreensaverAddon> m_addon;
  bool m_started = false;
};
