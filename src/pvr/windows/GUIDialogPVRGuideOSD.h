#pragma once

#include "gui/engine/GUIDialog.h"
#include "windows/GUIViewControl.h"

#include <memory>

class CFileItemList;

namespace PVR
{

// The guide of the playing channel over live playback, the running
// programme selected; an entry opens the programme information.
class CGUIDialogPVRGuideOSD : public CGUIDialog
{
public:
  static constexpr int ControlList = 11;

  CGUIDialogPVRGuideOSD();
  ~CGUIDialogPVRGuideOSD() override;

  bool OnMessage(CGUIMessage& message) override;
  CGUIControl* GetFirstFocusableControl(int id) override;

protected:
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;
  void OnWindowLoaded() override;
  void OnWindowUnload() override;

private:
  void ShowGuideEntryInfo(int index);

  std::unique_ptr<CFileItemList> m_entries;
  CGUIViewControl m_viewControl;
};

} // namespace PVR
