#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>

class CVariant;

namespace JSONRPC
{

// The Profiles namespace: the user profiles listed, the current one read,
// and a switch to another, which is posted to the application once the
// profile's lock is satisfied.
class ProfilesMethods
{
public:
  static CallStatus GetProfiles(const std::string& method, ITransportLayer* transport,
                                IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus GetCurrentProfile(const std::string& method, ITransportLayer* transport,
                                      IClient* client, const CVariant& parameterObject,
                                      CVariant& result);
  static CallStatus LoadProfile(const std::string& method, ITransportLayer* transport,
                                IClient* client, const CVariant& parameterObject, CVariant& result);

  // Whether the "password" parameter opens a lock stored as lockCode:
  // "none" carries the code itself, "md5" its MD5 digest in hexadecimal.
  // Compared in time that does not depend on where they differ.
  static bool PasswordOpens(const std::string& lockCode, const CVariant& password);
};

} // namespace JSONRPC
