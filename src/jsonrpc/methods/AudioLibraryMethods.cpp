#include "jsonrpc/methods/AudioLibraryMethods.h"

namespace JSONRPC
{

bool AudioLibraryMethods::CompleteItemFromLibrary(const std::string& /*path*/,
                                                  const std::shared_ptr<CFileItem>& /*item*/,
                                                  const CVariant& /*parameters*/)
{
  return false;
}

bool AudioLibraryMethods::CollectParameterSongs(const CVariant& /*parameters*/,
                                                CFileItemList& /*list*/)
{
  return false;
}

CallStatus AudioLibraryMethods::AddLibraryDetails(CFileItemList& /*list*/,
                                                  const CVariant& /*parameters*/)
{
  return Success;
}

} // namespace JSONRPC
