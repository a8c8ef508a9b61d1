#pragma once

#include "dialogs/GUIDialogYesNo.h"

class CFileItem;

// Asks for the disc a disc-stub item stands for (window 10148): Play
// (control 11) only once a disc is in the drive, Eject (control 10) opens
// or closes the tray.
class CGUIDialogPlayEject : public CGUIDialogYesNo
{
public:
  CGUIDialogPlayEject();
  ~CGUIDialogPlayEject() override;

  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;

  // Any thread; true when the user confirmed with the disc in the drive.
  static bool ShowAndGetInput(const CFileItem& item);

protected:
  void OnInitWindow() override;
};
