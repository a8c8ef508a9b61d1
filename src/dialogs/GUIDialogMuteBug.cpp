/*
 * Each call of UpdateDialogVisibility reads the player's mute flag and volume afresh and opens or
 * closes the dialog to match, keeping no state here.
 */
#include "dialogs/GUIDialogMuteBug.h"

#include "dialogs/PlayerOsdServices.h"
#include "gui/lib/WindowIDs.h"

CGUIDialogMuteBug::CGUIDialogMuteBug()
    : CGUIDialog(WindowDialogMuteBug, "DialogMuteBug.xml", DialogModalityType::NONMODAL)
{
  m_loadPolicy = LOAD_ON_GUI_INIT;
}

void CGUIDialogMuteBug::UpdateDialogVisibility()
{
  const auto application = GetServices<PlayerOsdServices>();
  if (application->isMuted() || application->getVolume() <= 0.0f)
    Open();
  else
    Close(false, 0, true, false);
}
