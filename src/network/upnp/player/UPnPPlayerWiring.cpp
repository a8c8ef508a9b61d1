/*
 * Gives the player selection a factory that turns a device id and a callback into a new shared
 * player on each call.
 */
#include "network/upnp/player/UPnPPlayerWiring.h"

#include "network/upnp/player/UPnPPlayer.h"
#include "player/selection/PlayerSelectionServices.h"

void WireUPnPPlayer()
{
  CServiceStore<PlayerSelectionServices>::Update([](PlayerSelectionServices& services) {
    services.createUPnPPlayer = [](const std::string& deviceId,
                                   IPlayerCallback& callback) -> std::shared_ptr<IPlayer> {
      // The slot passes the device id first, the constructor takes the callback first.
      return std::make_shared<UPNP::CUPnPPlayer>(callback, deviceId);
    };
  });
}
