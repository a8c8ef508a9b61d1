#pragma once

#include "pvr/windows/GUIDialogPVRListOSD.h"

#include <memory>

class CFileItemList;

namespace PVR
{

// The guide of the playing channel over live playback, the running
// programme selected; an entry opens the programme information.
class CGUIDialogPVRGuideOSD : public CGUIDialogPVRListOSD
{
public:
  CGUIDialogPVRGuideOSD();
  ~CGUIDialogPVRGuideOSD() override;

  bool OnMessage(CGUIMessage& message) override;

protected:
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;

private:
  void ShowGuideEntryInfo(int index);

  std::unique_ptr<CFileItemList> m_entries;
};

} // namespace PVR
