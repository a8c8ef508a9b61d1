#pragma once

#include <string>

class CFileItem;
class CURL;

namespace PLAYLIST
{

class CPlayList;

// Which playlist format reads an item: by MIME type for internet streams,
// else by extension.
class CPlaylistLoaderFactory
{
public:
  // The recognised extensions, '|'-separated.
  static constexpr const char* Extensions = ".m3u|.b4s|.pls|.strm|.wpl|.asx|.ram|.url|.pxml";

  // A new loader owned by the caller, or null. May fill in the item's MIME
  // type, which can ask a web server.
  static CPlayList* Create(CFileItem& item);
  static CPlayList* Create(const std::string& path);
  static bool IsPlaylist(const CFileItem& item);
  static bool IsPlaylist(const CURL& url);
  static bool IsPlaylist(const std::string& path);
};

} // namespace PLAYLIST
