#pragma once

#include "filesystem/IDirectory.h"
#include "music/database/MusicDbNode.h"

#include <string>

namespace XFILE
{

// The musicdb:// folders: the node tree's listings with their labels and
// default icons, and what a library path is for the music windows. Old
// numeric paths are translated first. Stateless; each call opens its own
// database.
class CMusicDatabaseDirectory : public IDirectory
{
public:
  // Registers musicdb:// folders and files and musicsearch:// with the
  // factories.
  static void Register();

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Exists(const CURL& url) override;
  bool AllowAll() const override { return true; }
  // Library listings change with every scan.
  int GetCacheType(const CURL& /*url*/) const override { return LISTING_CACHE_NONE; }

  // None when the path names no node.
  static MUSICDATABASEDIRECTORY::NodeType GetDirectoryType(const std::string& path);
  static MUSICDATABASEDIRECTORY::NodeType ChildNodeType(const std::string& path);
  // Whether the level's items are best shown with album details.
  static bool ShowsAlbumInfo(const std::string& path);
  static bool ListsSongs(const std::string& path);
  // The "all" entry of a level (a path ending in "/-1/").
  static bool IsAllEntry(const std::string& path);
  // Library listings change with every scan: never cached.
  static bool IsCacheable(const std::string& path);
  // The default icon of the path's children; "" for none.
  static std::string DefaultIcon(const std::string& path);
  // The genre, artist and album the path names ("Rock / ABBA / Arrival"),
  // else the name of its children's kind. False when the path names no
  // node or the library does not open.
  static bool BuildLabel(const std::string& path, std::string& label);
};

} // namespace XFILE
