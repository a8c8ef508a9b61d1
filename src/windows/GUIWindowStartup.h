#pragma once

#include "gui/engine/GUIWindow.h"

// Window 12999: the window the splash gives way to. Mouse actions do
// nothing here; closing it tells every window that the network is up.
class CGUIWindowStartup : public CGUIWindow
{
public:
  CGUIWindowStartup();
  ~CGUIWindowStartup() override;

  bool OnAction(const CAction& action) override;
  void OnDeinitWindow(int nextWindowID) override;
};
