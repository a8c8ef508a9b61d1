/*
 * Ties the player controls window to its skin file and keeps it loaded between showings.
 */
#include "dialogs/GUIDialogPlayerControls.h"

#include "gui/lib/WindowIDs.h"

CGUIDialogPlayerControls::CGUIDialogPlayerControls()
    : CGUIDialog(WindowDialogPlayerControls, "PlayerControls.xml",
                 DialogModalityType::BLOCKING_MODAL)
{
  m_loadPolicy = KEEP_IN_MEMORY;
}
