#pragma once

#include "gui/engine/GUIDialog.h"

// Window 10099: the mouse pointer, one image control of "Pointer.xml" per
// pointer state (the state number is its id), drawn above everything but
// the dim overlay while the mouse is active on a system with a cursor.
class CGUIWindowPointer : public CGUIDialog
{
public:
  CGUIWindowPointer();
  ~CGUIWindowPointer() override;

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void UpdateDialogVisibility() override;

  int GetPointer() const { return m_pointer; }

protected:
  void OnWindowLoaded() override;

private:
  void SetPointer(int pointer);

  int m_pointer = 0;
  bool m_mouseActive = false;
};
