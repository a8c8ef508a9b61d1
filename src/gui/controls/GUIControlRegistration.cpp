#include "gui/controls/GUIControlRegistration.h"

#include "gui/engine/GUIControlFactory.h"

void RegisterGUIControls()
{
  // Each control type's creator, in the order of the type table.
}
