#include "addons/binary/gui/BinaryAddonsGUIWiring.h"

#include "addons/binary/BinaryAddonServices.h"
#include "addons/binary/gui/AddonCallbacksGUI.h"
#include "addons/binary/gui/GUIAddonWindow.h"
#include "gui/engine/GUIWindowManagerServices.h"

void WireBinaryAddonsGUI()
{
  CServiceStore<BinaryAddonServices>::Update([](BinaryAddonServices& services) {
    services.registerGUILib = [](ADDON::CAddonCallbacks* root) -> void* {
      return ADDON::CAddonCallbacksGUI::Register(root);
    };
    services.unregisterGUILib = [](ADDON::CAddonCallbacks* root) {
      ADDON::CAddonCallbacksGUI::Unregister(root);
    };
  });
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& services) {
    services.showAddonDialog = [](void* dialog, bool show) {
      static_cast<ADDON::CGUIAddonWindowDialog*>(dialog)->Show_Internal(show);
    };
  });
}
