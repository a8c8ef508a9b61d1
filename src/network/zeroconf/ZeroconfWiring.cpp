#include "network/zeroconf/ZeroconfWiring.h"

#include "filesystem/protocols/ZeroconfDirectoryServices.h"
#include "network/services/NetworkServicesServices.h"
#include "network/zeroconf/Zeroconf.h"
#include "network/zeroconf/ZeroconfBrowser.h"

namespace
{
ZeroconfServiceRecord RecordOf(const CZeroconfBrowser::ZeroconfService& service)
{
  return {CZeroconfBrowser::ZeroconfService::toPath(service),
          service.GetName(),
          service.GetType(),
          service.GetDomain(),
          service.GetIP(),
          service.GetPort(),
          service.GetTxtRecords()};
}
} // namespace

void WireZeroconf()
{
  CServiceStore<NetworkServicesServices>::Update([](NetworkServicesServices& services) {
    services.startZeroconf = [] { return CZeroconf::GetInstance()->Start(); };
    services.stopZeroconf = [] { CZeroconf::GetInstance()->Stop(); };
    services.isZeroconfStarted = [] { return CZeroconf::GetInstance()->IsStarted(); };
    services.publishService = [](const std::string& identifier, const std::string& type,
                                 const std::string& name, int port,
                                 const std::map<std::string, std::string>& txt) {
      return CZeroconf::GetInstance()->PublishService(
          identifier, type, name, static_cast<unsigned int>(port),
          CZeroconf::TxtEntries(txt.begin(), txt.end()));
    };
    services.removeService = [](const std::string& identifier) {
      return CZeroconf::GetInstance()->RemoveService(identifier);
    };
  });
  CServiceStore<ZeroconfDirectoryServices>::Update([](ZeroconfDirectoryServices& directory) {
    directory.startBrowsing = [] { CZeroconfBrowser::GetInstance()->Start(); };
    directory.addServiceType = [](const std::string& type) {
      return CZeroconfBrowser::GetInstance()->AddServiceType(type);
    };
    directory.removeServiceType = [](const std::string& type) {
      return CZeroconfBrowser::GetInstance()->RemoveServiceType(type);
    };
    directory.foundServices = [] {
      std::vector<ZeroconfServiceRecord> records;
      for (const auto& service : CZeroconfBrowser::GetInstance()->GetFoundServices())
        records.push_back(RecordOf(service));
      return records;
    };
    directory.resolveService = [](const std::string& path, double timeout,
                                  ZeroconfServiceRecord& resolved) {
      auto service = CZeroconfBrowser::ZeroconfService::fromPath(path);
      const bool found = CZeroconfBrowser::GetInstance()->ResolveService(service, timeout);
      resolved = RecordOf(service);
      return found;
    };
  });
}
