#pragma once

// Media objects of other servers (and of controllers handing DIDL-Lite to
// the renderer) as the program's file items: tags, art, the watched
// overlay, and the one res that is played with the subtitles beside it.

#include "compat/upnp/Didl.h"
#include "compat/upnp/UPnPKit.h"

#include <memory>
#include <string>

class CFileItem;
class CVideoInfoTag;
namespace MUSIC_INFO
{
class CMusicInfoTag;
}

namespace UPNP
{
std::shared_ptr<CFileItem> MakeFileItem(const PLT_MediaObject& object);
void FillVideoTagFromObject(CVideoInfoTag& tag, const PLT_MediaObject& object,
                            const PLT_MediaResource* resource);
void FillMusicTagFromObject(MUSIC_INFO::CMusicInfoTag& tag, const PLT_MediaObject& object,
                            const PLT_MediaResource* resource);
// "audio", "image", "video" or "" from the class (case kept).
std::string MediaTypeOfObject(const PLT_MediaObject& object);
int ResourceScore(const std::string& mediaType, const PLT_MediaResource& resource);
// Whether a res of another server may be played: http or https, or a
// share the user could browse for the program's own protocol; never a
// local path.
bool IsPlayableResource(const PLT_MediaResource& resource);
// The best playable res becomes the item's path and mime type, the former
// path and mime type its "original_listitem_url" and "original_listitem_mime",
// the subtitle res its "subtitle:N". False without a playable res.
bool GetResource(const PLT_MediaObject& object, CFileItem& item);
std::shared_ptr<CFileItem> MakeFileItemFromDidl(const std::string& didl, const std::string& uri);
} // namespace UPNP
