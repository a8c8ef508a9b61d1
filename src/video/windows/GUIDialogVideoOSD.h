#pragma once

#include "gui/engine/GUIDialog.h"

// The on-screen display over full-screen video. Its content is the skin's;
// it stays up while the mouse or one of the dialogs it opens is in use, and
// turns the mouse wheel into seeking.
class CGUIDialogVideoOSD : public CGUIDialog
{
public:
  CGUIDialogVideoOSD();

  bool OnAction(const CAction& action) override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;

private:
  // An auto-closing OSD stays up for its full duration from now.
  void RestartAutoClose();
};

// Information on the playing item over full-screen video; "info" opens and
// closes it. Exists only with a skin that has its file.
class CGUIDialogFullScreenInfo : public CGUIDialog
{
public:
  CGUIDialogFullScreenInfo();

  bool OnAction(const CAction& action) override;
};
