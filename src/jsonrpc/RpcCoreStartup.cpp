#include "core/Log.h"
#include "jsonrpc/ServiceDescription.h"
#include "jsonrpc/lib/ApiDescription.h"
#include "jsonrpc/lib/RpcCore.h"

#include <chrono>

namespace JSONRPC
{

void CRpcCore::Initialize()
{
  std::lock_guard<std::mutex> lock(StartupMutex());
  if (IsInitialized())
    return;

  // Runs on the main thread before the first window: its cost is watched.
  const auto started = std::chrono::steady_clock::now();
  CApiDescription& description = Description();
  for (const CServiceDescription::Enumeration& enumeration :
       CServiceDescription::BuiltEnumerations())
    description.AddEnumType(enumeration.first, enumeration.second);
  for (const char* text : CServiceDescription::TypeTexts())
    description.AddTypeDefinition(text);
  for (const char* text : CServiceDescription::MethodTexts())
    description.AddMethodDefinition(text, nullptr);
  for (const char* text : CServiceDescription::NotificationTexts())
    description.AddNotificationDefinition(text);
  description.CompleteDefinitions();
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  CLog::Log(LOGDEBUG, "JSONRPC: Built the service description in %lld us",
            static_cast<long long>(took.count()));

  SetInitialized(true);
  CLog::Log(LOGINFO, "JSONRPC v%s: Successfully initialized", VersionText);
}

} // namespace JSONRPC
