// The JSON-RPC handlers of the methods library, one row a method, bound
// by name to the method table. A namespace adds its rows here.
#include "application/ApplicationWiring.h"
#include "jsonrpc/lib/MethodHandlerMap.h"
#include "jsonrpc/methods/FavouritesMethods.h"
#include "jsonrpc/methods/FilesMethods.h"

#include <utility>

void WireJsonRpcMethods()
{
  using namespace JSONRPC;
  const std::pair<const char*, MethodHandler> rows[] = {
      {"Files.GetSources", &FilesMethods::GetSources},
      {"Files.GetDirectory", &FilesMethods::GetDirectory},
      {"Files.GetFileDetails", &FilesMethods::GetFileDetails},
      {"Files.PrepareDownload", &FilesMethods::PrepareDownload},
      {"Files.Download", &FilesMethods::Download},
      {"Favourites.GetFavourites", &FavouritesMethods::GetFavourites},
      {"Favourites.AddFavourite", &FavouritesMethods::AddFavourite},
  };
  for (const auto& [name, handler] : rows)
    CMethodHandlerMap::Register(name, handler);
}
