/*
 * Connects the event server to two service tables, so that the network services can start, stop
 * and query it and the input manager can poll it through plain callables. The slots fetch the
 * singleton when they are called, so filling them does not construct the server.
 */
#include "network/eventserver/NetworkEventServerWiring.h"

#include "input/manager/InputManagerServices.h"
#include "network/eventserver/EventServer.h"
#include "network/services/NetworkServicesServices.h"

using EVENTSERVER::CEventServer;

void WireNetworkEventServer()
{
  CServiceStore<NetworkServicesServices>::Update([](NetworkServicesServices& services) {
    services.startEventServer = [] {
      CEventServer::GetInstance().StartServer();
      // StartServer returns nothing, so true says only that the start was asked for;
      // isEventServerRunning tells whether the server listens.
      return true;
    };
    services.stopEventServer = [](bool wait) { CEventServer::GetInstance().StopServer(wait); };
    services.isEventServerRunning = [] { return CEventServer::GetInstance().IsListening(); };
    services.eventServerClients = [] { return CEventServer::GetInstance().GetNumberOfClients(); };
    services.refreshEventServer = [] { CEventServer::GetInstance().RefreshSettings(); };
  });
  CServiceStore<InputManagerServices>::Update([](InputManagerServices& input) {
    input.hasEventClients = [] {
      CEventServer& server = CEventServer::GetInstance();
      // A server that does not listen answers at once, without being asked for its client count.
      return server.IsListening() && server.GetNumberOfClients() != 0;
    };
    input.runEventAction = [] { return CEventServer::GetInstance().RunPendingAction(); };
    input.takeEventButton = [](std::string& joystickName, bool& isAxis, float& amount) {
      return CEventServer::GetInstance().TakeButton(joystickName, isAxis, amount);
    };
    input.takeEventPointer = [](float& x, float& y) {
      return CEventServer::GetInstance().TakeMousePosition(x, y);
    };
  });
}
