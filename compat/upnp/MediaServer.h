#pragma once

// The kit's media server device: the ContentDirectory and
// ConnectionManager services with their state, the SOAP arguments of
// Browse, Search and UpdateObject read and checked, and the calls a server
// answers them with. Everything runs on the kit thread.

#include "compat/upnp/UPnPKit.h"

#include <cstdint>
#include <map>
#include <string>

class PLT_MediaServer : public PLT_DeviceHost
{
public:
  static constexpr const char* ContentDirectoryType =
      "urn:schemas-upnp-org:service:ContentDirectory:1";
  static constexpr const char* ConnectionManagerType =
      "urn:schemas-upnp-org:service:ConnectionManager:1";

  PLT_MediaServer(const std::string& friendlyName, const std::string& uuid, unsigned int port);

  // "CurrentTagValue" / "NewTagValue": comma-separated XML fragments
  // ("<upnp:playCount>2</upnp:playCount>") to element names (prefix
  // dropped) and texts; "\," is a comma inside a value.
  static std::map<std::string, std::string> ParseTagValues(const std::string& text);
  // A ui4 argument: decimal digits only, at most 32 bits.
  static bool ParseCount(const std::string& text, uint32_t& value);
  // Longest filter, criteria or id text taken from a client.
  static constexpr size_t MaxArgumentLength = 64 * 1024;

protected:
  int SetupServices() override;
  int OnAction(PLT_Service& service, PLT_Action& action,
               const PLT_HttpRequestContext& request) override;
  int ProcessFileRequest(const PLT_HttpRequestContext& request, PLT_HttpResponse& response,
                         const std::string& key) override;

  virtual int OnBrowseMetadata(PLT_Action& action, const std::string& objectId,
                               const std::string& filter, uint32_t startingIndex,
                               uint32_t requestedCount, const std::string& sortCriteria,
                               const PLT_HttpRequestContext& request);
  virtual int OnBrowseDirectChildren(PLT_Action& action, const std::string& objectId,
                                     const std::string& filter, uint32_t startingIndex,
                                     uint32_t requestedCount, const std::string& sortCriteria,
                                     const PLT_HttpRequestContext& request);
  virtual int OnSearchContainer(PLT_Action& action, const std::string& containerId,
                                const std::string& searchCriteria, const std::string& filter,
                                uint32_t startingIndex, uint32_t requestedCount,
                                const std::string& sortCriteria,
                                const PLT_HttpRequestContext& request);
  virtual int OnUpdateObject(PLT_Action& action, const std::string& objectId,
                             std::map<std::string, std::string>& currentValues,
                             std::map<std::string, std::string>& newValues,
                             const PLT_HttpRequestContext& request);
  virtual int ServeFile(const PLT_HttpRequestContext& request, PLT_HttpResponse& response,
                        const std::string& key);
};
