#pragma once

#include "filesystem/IDirectory.h"
#include "video/database/VideoDbNode.h"

#include <string>

namespace XFILE
{

// The videodb:// folders: the node tree's listings with labels and icons,
// and what a library path is (its node types, ids, label and icon) for the
// library windows, the player and the scanner. Old numeric paths are
// translated first. Stateless; each call opens its own database.
class CVideoDatabaseDirectory : public IDirectory
{
public:
  // Registers the class with the directory factory for "videodb".
  static void Register();

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Exists(const CURL& url) override;
  bool AllowAll() const override { return true; }
  // Library listings change with every scan; a kept copy of a long one
  // costs a copy of every item.
  int GetCacheType(const CURL& /*url*/) const override { return LISTING_CACHE_NONE; }

  // None when the path names no node.
  static VIDEODATABASEDIRECTORY::VideoNodeType GetDirectoryChildType(const std::string& path);
  static VIDEODATABASEDIRECTORY::VideoNodeType GetDirectoryType(const std::string& path);
  // False when the path names no node; otherwise its chain's ids.
  static bool GetQueryParams(const std::string& path, VIDEODATABASEDIRECTORY::CDbNodeQuery& query);
  // The names of the path's genre, country, set and tag, then its year;
  // without any, the name of its children's kind. False when there is
  // neither or the library does not open.
  static bool GetLabel(const std::string& path, std::string& label);
  // The default icon of the path's children, "" for none.
  static std::string GetIcon(const std::string& path);
  // The "all items" entry of a level ("/-1/").
  static bool IsAllItem(const std::string& path);
  // Library listings change with every scan: never kept by this test.
  static bool CanCache(const std::string& path);
};

} // namespace XFILE
