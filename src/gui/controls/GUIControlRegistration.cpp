#include "gui/controls/GUIControlRegistration.h"

#include "gui/controls/GUIListContainer.h"
#include "gui/controls/GUIListGroup.h"
#include "gui/engine/GUIControlFactory.h"

namespace
{

// What every container reads from its element after construction.
void ConfigureContainer(CGUIBaseContainer& container,
                        const CGUIControlFactory::CControlValues& values)
{
  container.LoadLayouts(values.element);
  container.SetType(static_cast<IGUIContainer::VIEW_TYPE>(values.viewType), values.viewLabel);
  container.SetPageControl(values.pageControl);
  container.SetRenderOffset(CPoint(values.offsetX, values.offsetY));
  container.SetAutoScrolling(values.element);
  container.SetClickActions(values.clickActions);
  container.SetFocusActions(values.focusActions);
  container.SetUnfocusActions(values.unfocusActions);
}

} // namespace

void RegisterGUIControls()
{
  // Each control type's creator, in the order of the type table.
  CGUIControlFactory::RegisterCreator(
      GuiControlListGroup, [](const CGUIControlFactory::CControlValues& values) -> CGUIControl* {
        return new CGUIListGroup(values.parentID, values.id, values.posX, values.posY, values.width,
                                 values.height);
      });
  CGUIControlFactory::RegisterCreator(
      GuiContainerList, [](const CGUIControlFactory::CControlValues& values) -> CGUIControl* {
        auto* list = new CGUIListContainer(values.parentID, values.id, values.posX, values.posY,
                                           values.width, values.height, values.orientation,
                                           values.scroller, values.preloadItems);
        ConfigureContainer(*list, values);
        return list;
      });
}
