#include "gui/controls/GUIControlRegistration.h"

#include "gui/controls/GUIListGroup.h"
#include "gui/engine/GUIControlFactory.h"

void RegisterGUIControls()
{
  // Each control type's creator, in the order of the type table.
  CGUIControlFactory::RegisterCreator(
      GuiControlListGroup, [](const CGUIControlFactory::CControlValues& values) -> CGUIControl* {
        return new CGUIListGroup(values.parentID, values.id, values.posX, values.posY, values.width,
                                 values.height);
      });
}
