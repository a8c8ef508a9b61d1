#include "core/Log.h"
#include "jsonrpc/ServiceDescription.h"
#include "jsonrpc/lib/ApiDescription.h"
#include "jsonrpc/lib/MethodHandlerMap.h"
#include "jsonrpc/lib/RpcCore.h"

#include <chrono>
#include <cstring>
#include <string>

namespace JSONRPC
{
namespace
{

// The name a text defines: the texts are written as "Name": {...}.
std::string NameOf(const char* text)
{
  const char* end = text[0] == '"' ? std::strchr(text + 1, '"') : nullptr;
  return end == nullptr ? std::string() : std::string(text + 1, end);
}

// A text as the registry parses it, in one allocation.
std::string Braced(const char* text)
{
  const size_t length = std::strlen(text);
  if (length == 0 || text[0] == '{')
    return std::string(text, length);
  std::string braced;
  braced.reserve(length + 2);
  braced += '{';
  braced.append(text, length);
  braced += '}';
  return braced;
}

} // namespace

void CRpcCore::Initialize()
{
  std::lock_guard<std::mutex> lock(StartupMutex());
  if (IsInitialized())
    return;

  // Runs on the main thread before the first window: its cost is watched.
  const auto started = std::chrono::steady_clock::now();
  CApiDescription& description = Description();
  for (CServiceDescription::Enumeration& enumeration : CServiceDescription::BuiltEnumerations())
    description.AddEnumType(enumeration.first, std::move(enumeration.second));
  for (const char* text : CServiceDescription::TypeTexts())
    description.AddTypeDefinition(Braced(text));
  // A method whose library has not registered its handler is left out, as
  // the registry would; while many are still to come, one line names them
  // all instead of an error each in every log.
  std::string missing;
  size_t missingCount = 0;
  for (const char* text : CServiceDescription::MethodTexts())
  {
    const std::string name = NameOf(text);
    const MethodHandler handler = name.empty() ? nullptr : CMethodHandlerMap::Find(name);
    if (!name.empty() && handler == nullptr)
    {
      missing += (missing.empty() ? "" : ", ") + name;
      ++missingCount;
      continue;
    }
    description.AddMethodDefinition(Braced(text), handler);
  }
  for (const char* text : CServiceDescription::NotificationTexts())
    description.AddNotificationDefinition(Braced(text));
  description.CompleteDefinitions();
  // Methods whose namespace is not built yet: expected at every start, so
  // not a warning.
  if (missingCount > 0)
    CLog::Log(LOGINFO, "JSONRPC: Missing implementation for %zu methods, left out: %s",
              missingCount, missing.c_str());
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  CLog::Log(LOGDEBUG, "JSONRPC: Built the service description in %lld us",
            static_cast<long long>(took.count()));

  SetInitialized(true);
  CLog::Log(LOGINFO, "JSONRPC v%s: Successfully initialized", VersionText);
}

} // namespace JSONRPC
