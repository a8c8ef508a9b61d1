#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>

class CVariant;

namespace JSONRPC
{

// The Textures namespace: the texture cache's database listed, narrowed by
// rules on its fields, and one cached image forgotten with its file.
class TexturesMethods
{
public:
  static CallStatus GetTextures(const std::string& method, ITransportLayer* transport,
                                IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus RemoveTexture(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
};

} // namespace JSONRPC
