// The start-up's JSON-RPC step through the program's wiring: the first
// request builds the description, once, and requests are answered through it.

#include "application/ApplicationServices.h"
#include "application/ServiceWiring.h"
#include "jsonrpc/LocalTransport.h"
#include "jsonrpc/lib/RpcCore.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(JsonRpcWiring, TheFirstRequestBuildsTheDescriptionOnce)
{
  WireServices();
  CAdvancedSettings::GetInstance().Initialize();
  testsupport::CLogCapture log;
  JSONRPC::CRpcCore::Clear();
  const auto services = GetServices<ApplicationServices>();
  // At start-up, and again when a profile is loaded from the login screen.
  services->initializeJsonRpc();
  services->initializeJsonRpc();
  EXPECT_FALSE(JSONRPC::CRpcCore::IsInitialized());

  // First requests of several transports at once: each waits for the one
  // build, none finds the methods missing.
  std::vector<std::string> replies(8);
  std::vector<std::thread> clients;
  for (std::string& reply : replies)
    clients.emplace_back([&reply] {
      JSONRPC::CLocalTransport transport;
      reply = transport.Handle(R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":"a"})");
    });
  for (std::thread& client : clients)
    client.join();
  for (const std::string& reply : replies)
    EXPECT_EQ(reply, R"({"id":"a","jsonrpc":"2.0","result":"pong"})");
  EXPECT_EQ(log.Count("INFO: JSONRPC v6.32.5: Successfully initialized"), 1u) << log.Text();
}
