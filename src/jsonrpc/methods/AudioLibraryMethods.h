#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <memory>
#include <string>

class CFileItem;
class CFileItemList;
class CVariant;

namespace JSONRPC
{

// The music library's side of the item helpers. The AudioLibrary handlers
// and the library look-ups behind these come with the music library's
// methods; until then no path is known to it.
class AudioLibraryMethods
{
public:
  // True when the library knows the path and the item received its tag.
  static bool CompleteItemFromLibrary(const std::string& path,
                                      const std::shared_ptr<CFileItem>& item,
                                      const CVariant& parameters);
  // Adds the songs the parameters name; whether anything was added.
  static bool CollectParameterSongs(const CVariant& parameters, CFileItemList& list);
  // Library details for a listing; Success when nothing failed.
  static CallStatus AddLibraryDetails(CFileItemList& list, const CVariant& parameters);
};

} // namespace JSONRPC
