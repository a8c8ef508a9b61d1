/*
 * Chooses the loader class that reads a playlist. Create tries the MIME type first for internet
 * streams that are not HTTP directories, then falls back to the extension. IsPlaylist answers
 * without building a loader or filling in a type, from a shorter set of MIME types and the
 * Extensions string. CreateByExtension spells out the same extensions in its own chain, so a new
 * format has to be added in both places.
 */
#include "playlists/PlaylistLoaderFactory.h"

#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PlayListASX.h"
#include "playlists/PlayListB4S.h"
#include "playlists/PlayListM3U.h"
#include "playlists/PlayListPLS.h"
#include "playlists/PlayListRAM.h"
#include "playlists/PlayListURL.h"
#include "playlists/PlayListWPL.h"
#include "playlists/PlayListXML.h"

#include <array>
#include <string_view>

namespace PLAYLIST
{
namespace
{

constexpr std::array<std::string_view, 7> AsxMimeTypes = {
    "video/x-ms-asf", "video/x-ms-asx", "video/x-ms-wmv", "video/x-ms-wma",
    "video/x-ms-wfs", "video/x-ms-wvx", "video/x-ms-wax"};

bool IsHttpLiveStream(const CFileItem& item)
{
  return item.IsInternetStream() && PathUtils::HasExtension(item.GetPath(), ".m3u8");
}

bool IsStream(const CFileItem& item)
{
  return item.IsInternetStream() && !item.GetProperty("IsHTTPDirectory").asBoolean();
}

// Takes mime by value because it is lowercased in place: "Audio/X-Scpls" matches and the item
// keeps its own spelling.
CPlayList* CreateByMimeType(const CFileItem& item, std::string mime)
{
  TextUtils::ToLower(mime);
  for (std::string_view type : AsxMimeTypes)
  {
    if (mime == type)
      return new CPlayListASX();
  }
  if (mime == "audio/x-pn-realaudio")
    return new CPlayListRAM();
  if (mime == "audio/x-scpls" || mime == "playlist" || mime == "text/html")
    return new CPlayListPLS();
  // An .m3u8 of this type falls through to null, and CreateByExtension does not know .m3u8 either,
  // so Create gives no loader for it.
  if (mime == "audio/x-mpegurl" && !PathUtils::HasExtension(item.GetPath(), ".m3u8"))
    return new CPlayListM3U();
  if (mime == "application/vnd.ms-wpl")
    return new CPlayListWPL();
  return nullptr;
}

CPlayList* CreateByExtension(const std::string& path)
{
  std::string extension = PathUtils::GetExtension(path);
  TextUtils::ToLower(extension);
  if (extension == ".m3u" || extension == ".strm")
    return new CPlayListM3U();
  if (extension == ".pls")
    return new CPlayListPLS();
  if (extension == ".b4s")
    return new CPlayListB4S();
  if (extension == ".wpl")
    return new CPlayListWPL();
  if (extension == ".asx")
    return new CPlayListASX();
  if (extension == ".ram")
    return new CPlayListRAM();
  if (extension == ".url")
    return new CPlayListURL();
  if (extension == ".pxml")
    return new CPlayListXML();
  return nullptr;
}

} // namespace

CPlayList* CPlaylistLoaderFactory::Create(CFileItem& item)
{
  if (IsStream(item))
  {
    if (item.GetMimeType().empty())
      item.FillInMimeType();
    if (CPlayList* playlist = CreateByMimeType(item, item.GetMimeType()))
      return playlist;
  }
  // Also reached by a stream whose type matched nothing: a path ending in .pls and served as
  // "text/plain" still gets the PLS loader.
  return CreateByExtension(item.GetPath());
}

CPlayList* CPlaylistLoaderFactory::Create(const std::string& path)
{
  // A MIME type filled in by Create lands on this temporary item and is gone on return.
  CFileItem item(path, false);
  return Create(item);
}

bool CPlaylistLoaderFactory::IsPlaylist(const CFileItem& item)
{
  // Has to come before the MIME test, since a live stream typed "audio/x-mpegurl" would otherwise
  // count as a playlist.
  if (IsHttpLiveStream(item))
    return false;
  std::string mime = item.GetMimeType();
  TextUtils::ToLower(mime);
  if (mime == "audio/x-pn-realaudio" || mime == "playlist" || mime == "audio/x-mpegurl")
    return true;
  return IsPlaylist(item.GetPath());
}

bool CPlaylistLoaderFactory::IsPlaylist(const CURL& url)
{
  return PathUtils::HasExtension(url.GetFileName(), Extensions);
}

bool CPlaylistLoaderFactory::IsPlaylist(const std::string& path)
{
  return PathUtils::HasExtension(path, Extensions);
}

} // namespace PLAYLIST
