#include "music/tags/MusicInfoTagLoaderFactory.h"

#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "music/tags/CdTrackTagServices.h"
#include "music/tags/MusicInfoTagLoaderFFmpeg.h"
#include "music/tags/MusicInfoTagLoaderSimple.h"
#include "music/tags/TagLoaderTagLib.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <set>
#include <string>

namespace MUSIC_INFO
{
namespace
{
// Audio-CD tracks: their CDDB answer or CD-Text, through the CD support.
class CMusicInfoTagLoaderCDDA : public IMusicInfoTagLoader
{
public:
  bool Load(const std::string& fileName, CMusicInfoTag& tag, EmbeddedArt*) override
  {
    return GetServices<CdTrackTagServices>()->loadCdTrack(fileName, tag);
  }
};
} // namespace

std::unique_ptr<IMusicInfoTagLoader> CMusicInfoTagLoaderFactory::CreateLoader(const CFileItem& item)
{
  if (item.IsInternetStream())
    return nullptr;
  if (item.IsMusicDb())
    return std::make_unique<CMusicInfoTagLoaderDatabase>();

  std::string extension = PathUtils::GetExtension(CURL(item.GetPath()));
  if (!extension.empty() && extension[0] == '.')
    extension.erase(0, 1);
  TextUtils::ToLower(extension);
  if (extension.empty())
    return nullptr;

  // Audio-decoder add-ons that read tags come first; none is installed
  // while the add-on manager does not start them.

  // "tta" too: the TagLib loader reads it, and the music extensions list it.
  static const std::set<std::string> tagLib = {
      "aac", "ape",       "mac", "mp3",  "wma", "flac", "m4a", "mp4", "mpc", "mpp", "mp+", "ogg",
      "oga", "oggstream", "aif", "aiff", "wav", "mod",  "s3m", "it",  "xm",  "wv",  "tta"};
  if (tagLib.count(extension) != 0)
    return std::make_unique<CTagLoaderTagLib>();
  if (extension == "cdda")
    return std::make_unique<CMusicInfoTagLoaderCDDA>();
  if (extension == "shn")
    return std::make_unique<CMusicInfoTagLoaderSHN>();
  if (extension == "mka" || extension == "dsf")
    return std::make_unique<CMusicInfoTagLoaderFFmpeg>();
  return nullptr;
}

} // namespace MUSIC_INFO
