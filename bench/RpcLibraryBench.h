// What the JSON-RPC library benchmarks share: the program's services with
// the databases in a folder of the run, and the objects a reply counts.
#pragma once

#include "application/ServiceWiring.h"
#include "core/ServiceStore.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "jsonrpc/lib/RpcCore.h"
#include "settings/AdvancedSettings.h"

#include <string>

namespace bench
{

// Each request opens a database of its own, as in the program: the manager
// makes the libraries in this folder first.
inline void WireLibrariesIn(const std::string& folder)
{
  WireServices();
  CAdvancedSettings::GetInstance().Initialize();
  CServiceStore<DatabaseServices>::Update([folder](DatabaseServices& services) {
    services.getDatabaseFolder = [folder] { return folder; };
  });
  CDatabaseManager::GetInstance().Initialize(false);
}

// How often the quoted member name stands in the text: one per item object.
inline long CountMembers(const std::string& text, const std::string& member)
{
  const std::string quoted = "\"" + member + "\"";
  long count = 0;
  for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1))
    ++count;
  return count;
}

} // namespace bench
