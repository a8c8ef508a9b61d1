#include "gui/controls/GuiControlsWiring.h"

#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/IGUIContainer.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "items/FileItem.h"

#include <memory>
#include <string>

namespace
{

// The context window; the focused one for 0 or a window that is not there.
CGUIWindow* Window(int id)
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (CGUIWindow* found = id != 0 ? windows.GetWindow(id) : nullptr)
    return found;
  return windows.GetWindow(windows.GetFocusedWindow());
}

// The window's container of that id; for 0 its focused control when that
// is a container, else a media window's current view.
const IGUIContainer* Container(int window, int id)
{
  const CGUIWindow* owner = Window(window);
  if (owner == nullptr)
    return nullptr;
  const CGUIControl* control = id != 0 ? owner->GetControl(id) : owner->GetFocusedControl();
  // A media window answers for its current view while the focus is elsewhere.
  if (id == 0 && (control == nullptr || !control->IsContainer()) && owner->IsMediaWindow())
    control = owner->GetControl(owner->GetViewContainerID());
  if (control == nullptr || !control->IsContainer())
    return nullptr;
  return dynamic_cast<const IGUIContainer*>(control);
}

} // namespace

void WireGuiControls()
{
  CServiceStore<GUIListItemServices>::Update(
      [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });

  CServiceStore<GUIInfoWindowServices>::Update([](GUIInfoWindowServices& info) {
    info.focusedContainer = [](int window) {
      const IGUIContainer* container = Container(window, 0);
      return container != nullptr ? container->GetID() : 0;
    };
    info.containerCondition = [](int window, int id, int condition, int data) {
      const IGUIContainer* container = Container(window, id);
      return container != nullptr && container->GetCondition(condition, data);
    };
    info.containerLabel = [](int window, int id, int label) {
      const IGUIContainer* container = Container(window, id);
      return container != nullptr ? container->GetLabel(label) : std::string();
    };
    info.containerListItem = [](int window, int id, int offset,
                                unsigned int flags) -> std::shared_ptr<CGUIListItem> {
      const IGUIContainer* container = Container(window, id);
      if (container != nullptr)
        return container->GetListItem(offset, flags);
      // A window that shows one item of its own (an information dialog)
      // answers the list-item labels of no container with it.
      CGUIWindow* owner = id == 0 ? Window(window) : nullptr;
      if (owner != nullptr && owner->HasListItems())
        return owner->GetCurrentListItem(offset);
      return nullptr;
    };
  });
}
