/*
 * Fills the slots of NetworkServicesServices with lambdas that forward to the static methods of
 * the two servers, so that callers can start, stop and query them without including the server
 * classes.
 */
#include "network/airplay/NetworkAirPlayWiring.h"

#include "network/airplay/AirPlayServer.h"
#include "network/airplay/AirTunesServer.h"
#include "network/services/NetworkServicesServices.h"

void WireNetworkAirPlay()
{
  CServiceStore<NetworkServicesServices>::Update([](NetworkServicesServices& services) {
    services.startAirPlayServer = [](int port, bool usePassword, const std::string& password) {
      // A failed start returns before the credentials are handed over.
      if (!CAirPlayServer::StartServer(port))
        return false;
      CAirPlayServer::SetCredentials(usePassword, password);
      return true;
    };
    services.stopAirPlayServer = [](bool wait) { CAirPlayServer::StopServer(wait); };
    services.isAirPlayServerRunning = [] { return CAirPlayServer::IsRunning(); };
    services.setAirPlayCredentials = [](bool usePassword, const std::string& password) {
      return CAirPlayServer::SetCredentials(usePassword, password);
    };
    // This server takes its password at the start only; it has no slot like setAirPlayCredentials.
    services.startAirTunesServer = [](int port, bool usePassword, const std::string& password) {
      return CAirTunesServer::StartServer(port, usePassword, password);
    };
    services.stopAirTunesServer = [](bool wait) { CAirTunesServer::StopServer(wait); };
    services.isAirTunesServerRunning = [] { return CAirTunesServer::IsRunning(); };
  });
}
