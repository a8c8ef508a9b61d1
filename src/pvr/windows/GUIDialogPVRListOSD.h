#pragma once

#include "gui/engine/GUIDialog.h"
#include "windows/GUIViewControl.h"

#include <string>

namespace PVR
{

// An OSD over live playback showing one list control through a view
// control, which takes the focus meant for the list.
class CGUIDialogPVRListOSD : public CGUIDialog
{
public:
  static constexpr int ControlList = 11;

  CGUIDialogPVRListOSD(int id, const std::string& xmlFile);

  CGUIControl* GetFirstFocusableControl(int id) override;

protected:
  void OnWindowLoaded() override;
  void OnWindowUnload() override;

  CGUIViewControl m_viewControl;
};

} // namespace PVR
