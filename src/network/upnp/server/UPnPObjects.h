/*
 * Declares the steps that turn a library or file item into the media object a client receives.
 * CUPnPServer::Build calls MakeMediaObject once the item has its tag and label, and a null result
 * leaves the item out of a listing or becomes an error when it was asked for alone.
 */
#pragma once

// File items as media objects: the class from the library path and tags,
// the tags' fields, one served res per host address, art and subtitles,
// and the few client quirks.

#include "compat/upnp/Didl.h"

#include <memory>
#include <string>
#include <vector>

class CFileItem;
class CThumbLoader;
class CVideoInfoTag;
struct PLT_HttpRequestContext;
namespace MUSIC_INFO
{
class CMusicInfoTag;
}

namespace UPNP
{
class CUPnPServer;

// The values are powers of two, so several fit in one int: 1 and 4 together are 5. That is why the
// quirks travel as int and not as this type.
enum ClientQuirks
{
  QUIRK_NONE = 0,
  QUIRK_STORAGE_FOLDER_ONLY = 1,
  QUIRK_BASIC_VIDEO_CLASS = 2,
  QUIRK_UNKNOWN_SERIES_ALBUM = 4,
};

enum ServiceRole
{
  UPnPContentDirectory = 2,
  UPnPPlayer = 3,
  UPnPRenderer = 4,
};

int ClientQuirksFromRequest(const PLT_HttpRequestContext* request);
std::string MimeTypeForItem(const CFileItem& item, const PLT_HttpRequestContext* request);
std::string ProtocolInfoForItem(const CFileItem& item, const std::string& protocol,
                                const PLT_HttpRequestContext* request);
void AddServedResources(CUPnPServer& server, PLT_MediaObject& object, const std::string& baseUrl,
                        const std::vector<std::string>& addresses, const std::string& path,
                        const std::string& protocolInfo);
void FillObjectFromMusicTag(const MUSIC_INFO::CMusicInfoTag& tag, PLT_MediaObject& object,
                            std::string* filePath, PLT_MediaResource* resource);
void FillObjectFromVideoTag(const CVideoInfoTag& tag, PLT_MediaObject& object,
                            std::string* filePath, PLT_MediaResource* resource, int quirks);
// The item and filePath are taken by non-const reference, so a caller must expect both to change.
// The loader may be null, as it is for lists that have none.
std::unique_ptr<PLT_MediaObject> MakeMediaObject(CFileItem& item, std::string& filePath,
                                                 CThumbLoader* loader,
                                                 const PLT_HttpRequestContext* request,
                                                 CUPnPServer* server, ServiceRole role);
} // namespace UPNP
