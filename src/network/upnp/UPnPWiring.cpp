/*
 * Puts four callbacks into the network services' store, each turning a role number into calls on
 * the CUPnP singleton, and installs the kit's file bridge before them. The start callback alone
 * calls GetInstance without a check; the other three ask IsInstantiated first, so that stopping,
 * querying or releasing does not bring up a UPnP that was not in use. A role outside the four
 * cases answers false or does nothing.
 */
#include "network/upnp/UPnPWiring.h"

#include "core/Log.h"
#include "network/services/NetworkServices.h"
#include "network/services/NetworkServicesServices.h"
#include "network/upnp/UPnP.h"
#include "network/upnp/VrinFile.h"

using UPNP::CUPnP;

void WireUPnP()
{
  NPT_VrinFile::Install();
  CServiceStore<NetworkServicesServices>::Update([](NetworkServicesServices& services) {
    services.startUPnP = [](int role) {
      CUPnP* upnp = CUPnP::GetInstance();
      switch (role)
      {
        case CNetworkServices::UPnPClient:
          // The client and the controller answer with their state after the call, the renderer and
          // the server with what their start call returns.
          upnp->StartClient();
          return upnp->IsClientStarted();
        case CNetworkServices::UPnPController:
          upnp->StartController();
          return upnp->IsControllerStarted();
        case CNetworkServices::UPnPRenderer:
          return upnp->StartRenderer();
        case CNetworkServices::UPnPServer:
          return upnp->StartServer();
        default:
          return false;
      }
    };
    services.stopUPnP = [](int role) {
      if (!CUPnP::IsInstantiated())
        return;
      CUPnP* upnp = CUPnP::GetInstance();
      switch (role)
      {
        case CNetworkServices::UPnPClient:
          upnp->StopClient();
          break;
        case CNetworkServices::UPnPController:
          upnp->StopController();
          break;
        case CNetworkServices::UPnPRenderer:
          upnp->StopRenderer();
          break;
        case CNetworkServices::UPnPServer:
          upnp->StopServer();
          break;
        default:
          break;
      }
    };
    services.isUPnPRunning = [](int role) {
      if (!CUPnP::IsInstantiated())
        return false;
      const CUPnP* upnp = CUPnP::GetInstance();
      switch (role)
      {
        case CNetworkServices::UPnPClient:
          return upnp->IsClientStarted();
        case CNetworkServices::UPnPController:
          return upnp->IsControllerStarted();
        case CNetworkServices::UPnPRenderer:
          return upnp->IsRendererStarted();
        case CNetworkServices::UPnPServer:
          return upnp->IsServerStarted();
        default:
          return false;
      }
    };
    services.releaseUPnP = [](bool wait) {
      if (!CUPnP::IsInstantiated())
        return;
      CLog::Log(LOGNOTICE, "stopping upnp");
      // Callbacks that come after the release find no instance and return early, until a start
      // makes one again.
      CUPnP::ReleaseInstance(wait);
    };
  });
}
