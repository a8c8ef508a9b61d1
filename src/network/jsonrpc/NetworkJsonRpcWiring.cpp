/*
 * Hands the network services three callables that forward to the JSON-RPC server's static
 * functions. Filling the slots creates no server; that happens when the start slot is called.
 */
#include "network/jsonrpc/NetworkJsonRpcWiring.h"

#include "network/jsonrpc/TCPServer.h"
#include "network/services/NetworkServicesServices.h"

void WireNetworkJsonRpc()
{
  CServiceStore<NetworkServicesServices>::Update([](NetworkServicesServices& services) {
    services.startJsonRpcServer = [](int port, bool allInterfaces) {
      return JSONRPC::CTCPServer::StartServer(port, allInterfaces);
    };
    services.stopJsonRpcServer = [](bool wait) { JSONRPC::CTCPServer::StopServer(wait); };
    services.isJsonRpcServerRunning = [] { return JSONRPC::CTCPServer::IsRunning(); };
  });
}
