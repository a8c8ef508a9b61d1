#pragma once

#include "core/ServiceStore.h"

#include <map>
#include <string>

// The servers the network services start and stop that other libraries
// will bring. Called on the thread of the caller of CNetworkServices (the
// main thread for the settings, the login and the network messages), no
// lock held. Every empty answer says the server is not there: nothing runs,
// so nothing has to stop.
struct NetworkServicesServices
{
  // ---- zeroconf publishing ----
  // Filled by: network/zeroconf (WireZeroconf).
  // Starts publishing; false when it cannot. Empty: false.
  CServiceSlot<bool()> startZeroconf{[] { return false; }};
  // Filled by: network/zeroconf (WireZeroconf).
  CServiceSlot<void()> stopZeroconf;
  // Filled by: network/zeroconf (WireZeroconf).
  // Empty: false, nothing publishes.
  CServiceSlot<bool()> isZeroconfStarted{[] { return false; }};
  // Filled by: network/zeroconf (WireZeroconf).
  // CZeroconf::PublishService: identifier, type, name, port, TXT entries.
  // Empty: false, nothing is published.
  CServiceSlot<bool(const std::string& identifier, const std::string& type, const std::string& name,
                    int port, const std::map<std::string, std::string>& txt)>
      publishService{[](const std::string&, const std::string&, const std::string&, int,
                        const std::map<std::string, std::string>&) { return false; }};
  // Filled by: network/zeroconf (WireZeroconf).
  // Empty: false, there was nothing to withdraw.
  CServiceSlot<bool(const std::string& identifier)> removeService{
      [](const std::string&) { return false; }};

  // ---- the event server ----
  // Filled by: network/eventserver (WireNetworkEventServer).
  // CEventServer::StartServer; false when the server object cannot be had.
  // Empty: false.
  CServiceSlot<bool()> startEventServer{[] { return false; }};
  // Filled by: network/eventserver (WireNetworkEventServer).
  CServiceSlot<void(bool wait)> stopEventServer;
  // Filled by: network/eventserver (WireNetworkEventServer).
  // Empty: false, no event server runs.
  CServiceSlot<bool()> isEventServerRunning{[] { return false; }};
  // Filled by: network/eventserver (WireNetworkEventServer).
  // Empty: 0.
  CServiceSlot<int()> eventServerClients{[] { return 0; }};
  // Filled by: network/eventserver (WireNetworkEventServer).
  // Makes the clients re-read their repeat delays.
  CServiceSlot<void()> refreshEventServer;

  // ---- the JSON-RPC TCP server ----
  // Filled by: network/jsonrpc (WireNetworkJsonRpc).
  // JSONRPC::CTCPServer::StartServer(port, other machines too). Empty: false.
  CServiceSlot<bool(int port, bool allInterfaces)> startJsonRpcServer{
      [](int, bool) { return false; }};
  // Filled by: network/jsonrpc (WireNetworkJsonRpc).
  // Stops its thread; with wait the server object goes too.
  CServiceSlot<void(bool wait)> stopJsonRpcServer;
  // Filled by: network/jsonrpc (WireNetworkJsonRpc).
  // Empty: false, no TCP server runs.
  CServiceSlot<bool()> isJsonRpcServerRunning{[] { return false; }};

  // ---- AirPlay and AirTunes ----
  // Filled by: network/airplay (WireNetworkAirPlay).
  // CAirPlayServer::StartServer(port) then SetCredentials. Empty: false.
  CServiceSlot<bool(int port, bool usePassword, const std::string& password)> startAirPlayServer{
      [](int, bool, const std::string&) { return false; }};
  // Filled by: network/airplay (WireNetworkAirPlay).
  CServiceSlot<void(bool wait)> stopAirPlayServer;
  // Filled by: network/airplay (WireNetworkAirPlay).
  // Empty: false.
  CServiceSlot<bool()> isAirPlayServerRunning{[] { return false; }};
  // Filled by: network/airplay (WireNetworkAirPlay).
  // CAirPlayServer::SetCredentials; false without a server. Empty: false.
  CServiceSlot<bool(bool usePassword, const std::string& password)> setAirPlayCredentials{
      [](bool, const std::string&) { return false; }};
  // Filled by: network/airplay (WireNetworkAirPlay).
  // CAirTunesServer::StartServer(port, use password, password). Empty: false.
  CServiceSlot<bool(int port, bool usePassword, const std::string& password)> startAirTunesServer{
      [](int, bool, const std::string&) { return false; }};
  // Filled by: network/airplay (WireNetworkAirPlay).
  CServiceSlot<void(bool wait)> stopAirTunesServer;
  // Filled by: network/airplay (WireNetworkAirPlay).
  // Empty: false.
  CServiceSlot<bool()> isAirTunesServerRunning{[] { return false; }};

  // ---- UPnP ----
  // Filled by: network/upnp (WireUPnP).
  // Starts the role; false when it did not start. Empty: false.
  CServiceSlot<bool(int role)> startUPnP{[](int) { return false; }};
  // Filled by: network/upnp (WireUPnP).
  CServiceSlot<void(int role)> stopUPnP;
  // Filled by: network/upnp (WireUPnP).
  // Whether the role runs. Empty: false.
  CServiceSlot<bool(int role)> isUPnPRunning{[](int) { return false; }};
  // Filled by: network/upnp (WireUPnP).
  // Releases the UPnP object when there is one (at once with wait, else in
  // the background), logging "stopping upnp".
  CServiceSlot<void(bool wait)> releaseUPnP;
};
