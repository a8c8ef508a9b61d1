/*
 * Registers the callbacks through which the caller rule asks the file utilities about paths, and
 * the system information asks the network object and curl about the host. The callbacks capture
 * nothing and fetch the network object anew on each call, so it may come or go after this function
 * has run.
 */
#include "jobs/services/JobServicesWiring.h"

#include "commands/CallerRuleServices.h"
#include "filesystem/CurlFile.h"
#include "jobs/services/FileUtils.h"
#include "jobs/services/SysInfoServices.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"

#include <string>

void WireJobServices()
{
  CServiceStore<CallerRuleServices>::Update([](CallerRuleServices& rule) {
    rule.isClientReadable = [](const std::string& path) {
      return CFileUtils::IsClientReadable(path);
    };
    rule.isInSharedSource = [](const std::string& folder) {
      return CFileUtils::IsInSharedSource(folder);
    };
    rule.isInLockedSource = [](const std::string& path) {
      return CFileUtils::IsInLockedSource(path);
    };
  });
  CServiceStore<SysInfoServices>::Update([](SysInfoServices& info) {
    info.getHostName = [] {
      // Stays empty when there is no network object.
      std::string hostName;
      const auto network = NETWORK::GetNetwork();
      if (network)
        network->GetHostName(hostName);
      return hostName;
    };
    info.isInternetReachable = [] { return XFILE::CCurlFile().CheckInternetAccess(); };
    info.getMacAddress = [] {
      const auto network = NETWORK::GetNetwork();
      // Without a network object or a connected interface the address is an empty string.
      const auto iface = network ? network->GetFirstConnectedInterface() : nullptr;
      return iface ? iface->GetMacAddress() : std::string();
    };
  });
}
