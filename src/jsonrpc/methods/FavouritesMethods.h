#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>

class CVariant;

namespace JSONRPC
{

// The Favourites namespace: the user's favourites by the command each
// runs, and adding (or removing again) a window, media or script one.
class FavouritesMethods
{
public:
  static CallStatus GetFavourites(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus AddFavourite(const std::string& method, ITransportLayer* transport,
                                 IClient* client, const CVariant& parameterObject,
                                 CVariant& result);
};

} // namespace JSONRPC
