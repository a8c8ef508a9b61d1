#include "jsonrpc/methods/VideoLibraryMethods.h"

namespace JSONRPC
{

bool VideoLibraryMethods::CompleteItemFromLibrary(const std::string& /*path*/,
                                                  const std::shared_ptr<CFileItem>& /*item*/)
{
  return false;
}

bool VideoLibraryMethods::CollectParameterVideos(const CVariant& /*parameters*/,
                                                 CFileItemList& /*list*/)
{
  return false;
}

} // namespace JSONRPC
