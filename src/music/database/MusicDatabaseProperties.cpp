// Album and artist details as list item properties, the names the skins
// read them by.
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"

namespace
{

// The joined text under the name and one element per entry under
// name + "_array".
void SetListProperty(CFileItem& item, const std::string& name,
                     const std::vector<std::string>& entries)
{
  item.SetProperty(name, CVariant(TextUtils::Join(
                             entries, CAdvancedSettings::GetInstance().musicItemSeparator)));
  CVariant array(CVariant::VariantTypeArray);
  for (const std::string& entry : entries)
    array.push_back(CVariant(entry));
  item.SetProperty(name + "_array", std::move(array));
}

} // namespace

void CMusicDatabase::SetPropertiesFromArtist(CFileItem& item, const CArtist& artist)
{
  SetListProperty(item, "artist_instrument", artist.instruments);
  SetListProperty(item, "artist_style", artist.styles);
  SetListProperty(item, "artist_mood", artist.moods);
  item.SetProperty("artist_born", CVariant(artist.strBorn));
  item.SetProperty("artist_formed", CVariant(artist.strFormed));
  item.SetProperty("artist_description", CVariant(artist.strBiography));
  SetListProperty(item, "artist_genre", artist.genre);
  item.SetProperty("artist_died", CVariant(artist.strDied));
  item.SetProperty("artist_disbanded", CVariant(artist.strDisbanded));
  SetListProperty(item, "artist_yearsactive", artist.yearsActive);
}

void CMusicDatabase::SetPropertiesFromAlbum(CFileItem& item, const CAlbum& album)
{
  item.SetProperty("album_description", CVariant(album.strReview));
  SetListProperty(item, "album_theme", album.themes);
  SetListProperty(item, "album_mood", album.moods);
  SetListProperty(item, "album_style", album.styles);
  item.SetProperty("album_type", CVariant(album.strType));
  item.SetProperty("album_label", CVariant(album.strLabel));
  item.SetProperty("album_artist", CVariant(album.GetAlbumArtistString()));
  CVariant artists(CVariant::VariantTypeArray);
  for (const std::string& name : album.GetAlbumArtist())
    artists.push_back(CVariant(name));
  item.SetProperty("album_artist_array", std::move(artists));
  SetListProperty(item, "album_genre", album.genre);
  item.SetProperty("album_title", CVariant(album.strAlbum));
  if (album.iRating > 0)
    item.SetProperty("album_rating", CVariant(static_cast<int64_t>(album.iRating)));
  item.SetProperty("album_releasetype", CVariant(album.GetReleaseType()));
}

void CMusicDatabase::SetPropertiesForFileItem(CFileItem& item)
{
  if (!item.HasMusicInfoTag())
    return;
  const MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
  const std::string artistText = tag.GetArtistString();

  const int idArtist = GetArtistByName(artistText);
  if (idArtist >= 0)
  {
    CArtist artist;
    if (GetArtist(idArtist, artist, true))
      SetPropertiesFromArtist(item, artist);
  }

  int idAlbum = tag.GetAlbumId();
  if (idAlbum < 1)
    idAlbum = GetAlbumByName(tag.GetAlbum(), artistText);
  if (idAlbum >= 0)
  {
    CAlbum album;
    if (GetAlbum(idAlbum, album, false))
      SetPropertiesFromAlbum(item, album);
  }
}
