#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>
#include <vector>

class IPlayer;
class IPlayerCallback;

// What player selection needs of the dialogs and of subsystems not built
// yet.
struct PlayerSelectionServices
{
  // Filled by: dialogs (WireDialogs).
  // Shows the labels as a context menu on the GUI thread; the chosen index,
  // or -1 when cancelled or no menu is registered. Empty: -1.
  CServiceSlot<int(const std::vector<std::string>& labels)> showContextMenu{
      [](const std::vector<std::string>&) { return -1; }};
  // Filled by: network/upnp/player (WireUPnPPlayer).
  // A player for the renderer with that device id. Called under the
  // factory's lock. Empty: none.
  CServiceSlot<std::shared_ptr<IPlayer>(const std::string& deviceId, IPlayerCallback& callback)>
      createUPnPPlayer{
          [](const std::string&, IPlayerCallback&) { return std::shared_ptr<IPlayer>(); }};
};
