/*
 * Points three service slots at the one CWakeOnAccess object; each lambda captures nothing and
 * asks GetInstance when it is called, so wiring itself touches neither the object nor its entries.
 */
#include "network/wakeonaccess/WakeOnAccessWiring.h"

#include "database/DatabaseServices.h"
#include "filesystem/ProtocolFactoryServices.h"
#include "network/wakeonaccess/WakeOnAccess.h"
#include "settings/MediaSourceSettingsServices.h"

#include <string>

void WireWakeOnAccess()
{
  CServiceStore<ProtocolFactoryServices>::Update([](ProtocolFactoryServices& factories) {
    factories.wakeUpHost = [](const CURL& url) {
      return CWakeOnAccess::GetInstance().WakeUpHost(url);
    };
  });
  // The caller supplies its own reason text here, where the URL form takes only the URL.
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.wakeUpHost = [](const std::string& host, const std::string& reason) {
      return CWakeOnAccess::GetInstance().WakeUpHost(host, reason);
    };
  });
  CServiceStore<MediaSourceSettingsServices>::Update([](MediaSourceSettingsServices& sources) {
    sources.queueMACDiscoveryForAllRemotes = [] {
      CWakeOnAccess::GetInstance().QueueMACDiscoveryForAllHosts();
    };
  });
}
