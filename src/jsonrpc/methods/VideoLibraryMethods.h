#pragma once

#include <memory>
#include <string>

class CFileItem;
class CFileItemList;
class CVariant;

namespace JSONRPC
{

// The video library's side of the item helpers. The VideoLibrary handlers
// and the library look-ups behind these come with the video library's
// methods; until then no path is known to it.
class VideoLibraryMethods
{
public:
  // True when the library knows the path and the item received its tag.
  static bool CompleteItemFromLibrary(const std::string& path,
                                      const std::shared_ptr<CFileItem>& item);
  // Adds the library videos the parameters name; whether anything was added.
  static bool CollectParameterVideos(const CVariant& parameters, CFileItemList& list);
};

} // namespace JSONRPC
