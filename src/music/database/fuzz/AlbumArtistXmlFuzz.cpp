// Arbitrary text as an album.nfo or artist.nfo from a user folder: it
// either does not parse, or reads into the records and saves to an
// element that reads back without failing.

#include "core/VRINTinyXML.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"
#include "settings/AdvancedSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void Check(bool condition)
{
  if (!condition)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool initialized = [] {
    CAdvancedSettings::GetInstance().Initialize();
    return true;
  }();
  (void)initialized;

  CVRINTinyXML doc;
  if (!doc.Parse(std::string(reinterpret_cast<const char*>(data), size), TIXML_ENCODING_UTF8))
    return 0;
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr)
    return 0;

  CAlbum album;
  Check(album.Load(root, false, false));
  album.Load(root, true, true);
  Check(album.iRating <= 5);
  CArtist artist;
  Check(artist.Load(root, false, false));
  artist.Load(root, true, true);

  CVRINTinyXML saved;
  Check(album.Save(&saved, "album", "/p/"));
  Check(artist.Save(&saved, "artist", "/p/"));
  CAlbum again;
  Check(again.Load(saved.FirstChildElement("album")));
  CArtist artistAgain;
  Check(artistAgain.Load(saved.FirstChildElement("artist")));
  return 0;
}
