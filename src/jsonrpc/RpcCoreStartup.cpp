#include "core/Log.h"
#include "jsonrpc/ServiceDescription.h"
#include "jsonrpc/lib/ApiDescription.h"
#include "jsonrpc/lib/RpcCore.h"

namespace JSONRPC
{

void CRpcCore::Initialize()
{
  std::lock_guard<std::mutex> lock(StartupMutex());
  if (IsInitialized())
    return;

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

  SetInitialized(true);
  CLog::Log(LOGINFO, "JSONRPC v%s: Successfully initialized", VersionText);
}

} // namespace JSONRPC
