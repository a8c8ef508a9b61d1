#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>

class CVariant;

namespace JSONRPC
{

// The Application namespace: name, version, volume and mute, and quit.
class ApplicationMethods
{
public:
  static CallStatus GetProperties(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus SetVolume(const std::string& method, ITransportLayer* transport,
                              IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus SetMute(const std::string& method, ITransportLayer* transport, IClient* client,
                            const CVariant& parameterObject, CVariant& result);
  static CallStatus Quit(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);

  // The value of one property; the value is replaced, not merged.
  static CallStatus GetPropertyValue(const std::string& property, CVariant& result);
  // The version object of a "<major>.<minor> Git:<revision>" text and the
  // build's version tag.
  static CVariant VersionObject(const std::string& version, const std::string& tag);
};

} // namespace JSONRPC
