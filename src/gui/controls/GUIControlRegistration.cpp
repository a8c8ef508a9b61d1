#include "gui/controls/GUIControlRegistration.h"

#include "gui/controls/GUILabelControl.h"
#include "gui/engine/GUIControlFactory.h"

using Values = CGUIControlFactory::CControlValues;

void RegisterGUIControls()
{
  // Each control type's creator, in the order of the type table.
  CGUIControlFactory::RegisterCreator(GuiControlLabel, [](const Values& v) -> CGUIControl* {
    auto* control = new CGUILabelControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                         v.labelInfo, v.wrapMultiLine, v.hasPath);
    if (!v.infoLabels.empty())
      control->SetInfo(v.infoLabels.front());
    control->SetWidthControl(v.minWidth, v.scrollValue == 2);
    return control;
  });
}
