/*
 * Plugs the add-on GUI group into two service structs by filling in function members, so that
 * their users need not include the add-on GUI classes. Groups pass as void pointers, and so do
 * dialogs, which are looked up again before use.
 */
#include "addons/binary/gui/BinaryAddonsGUIWiring.h"

#include "addons/binary/BinaryAddonServices.h"
#include "addons/binary/gui/AddonCallbacksGUI.h"
#include "addons/binary/gui/GUIAddonWindow.h"
#include "core/Log.h"
#include "gui/engine/GUIWindowManagerServices.h"

void WireBinaryAddonsGUI()
{
  // Only these two members are set; the rest of the struct is left alone.
  CServiceStore<BinaryAddonServices>::Update([](BinaryAddonServices& services) {
    services.registerGUILib = [](ADDON::CAddonCallbacks* root) -> void* {
      return ADDON::CAddonCallbacksGUI::Register(root);
    };
    services.unregisterGUILib = [](ADDON::CAddonCallbacks* root) {
      ADDON::CAddonCallbacksGUI::Unregister(root);
    };
  });
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& services) {
    // The payload comes through the messenger: only a dialog an add-on made
    // and still has is shown.
    services.showAddonDialog = [](void* payload, bool show) {
      // The payload is the address that CGUIAddonWindowDialog::Show sent. The dialog may have gone
      // since, so it is looked up before it is touched.
      ADDON::CGUIAddonWindowDialog* dialog = ADDON::CAddonCallbacksGUI::DialogOf(payload);
      if (dialog == nullptr)
      {
        CLog::Log(LOGERROR, "WireBinaryAddonsGUI: not an add-on dialog, message dropped");
        return;
      }
      // With show true this returns only when the modal loop ends, and the dialog may have deleted
      // itself by then: do not use it afterwards.
      dialog->Show_Internal(show);
    };
  });
}
