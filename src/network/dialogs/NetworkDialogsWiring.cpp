#include "network/dialogs/NetworkDialogsWiring.h"

#include "dialogs/DialogsServices.h"
#include "network/dialogs/GUIDialogNetworkSetup.h"

void WireNetworkDialogs()
{
  CServiceStore<DialogsServices>::Update([](DialogsServices& dialogs) {
    dialogs.showNetworkAddress = [](std::string& path) {
      return CGUIDialogNetworkSetup::EditNetworkAddress(path);
    };
  });
}
