#include "gui/controls/GuiControlsWiring.h"

#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/lib/GUIListItemServices.h"

void WireGuiControls()
{
  // Items delete and invalidate the layouts they own through the layout code.
  CServiceStore<GUIListItemServices>::Update(
      [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
}
