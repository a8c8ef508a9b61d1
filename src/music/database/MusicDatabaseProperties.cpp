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

using Properties = CGUIListItem::PropertyMap;

// The value is made in its place in the set and the name, a literal, is not
// copied: thousands of items are filled in a row.
template<typename... Arguments>
CVariant& Add(Properties& properties, const char* name, Arguments&&... arguments)
{
  return properties
      .emplace_back(std::piecewise_construct,
                    std::forward_as_tuple(CGUIListItem::PropertyName::Literal(name)),
                    std::forward_as_tuple(std::forward<Arguments>(arguments)...))
      .second;
}

// The joined text under the name and one element per entry under
// arrayName (the name + "_array").
void AddList(Properties& properties, const char* name, const char* arrayName,
             const std::vector<std::string>& entries)
{
  if (entries.empty())
    Add(properties, name, std::string());
  else
    Add(properties, name,
        TextUtils::Join(entries, CAdvancedSettings::GetInstance().musicItemSeparator));
  CVariant& array = Add(properties, arrayName, CVariant::VariantTypeArray);
  for (const std::string& entry : entries)
    array.push_back(CVariant(entry));
}

} // namespace

void CMusicDatabase::SetPropertiesFromArtist(CFileItem& item, const CArtist& artist)
{
  Properties properties;
  properties.reserve(15);
  AddList(properties, "artist_instrument", "artist_instrument_array", artist.instruments);
  AddList(properties, "artist_style", "artist_style_array", artist.styles);
  AddList(properties, "artist_mood", "artist_mood_array", artist.moods);
  Add(properties, "artist_born", artist.strBorn);
  Add(properties, "artist_formed", artist.strFormed);
  Add(properties, "artist_description", artist.strBiography);
  AddList(properties, "artist_genre", "artist_genre_array", artist.genre);
  Add(properties, "artist_died", artist.strDied);
  Add(properties, "artist_disbanded", artist.strDisbanded);
  AddList(properties, "artist_yearsactive", "artist_yearsactive_array", artist.yearsActive);
  item.SetProperties(std::move(properties));
}

void CMusicDatabase::SetPropertiesFromAlbum(CFileItem& item, const CAlbum& album)
{
  Properties properties;
  // Sixteen, and the rating when there is one.
  properties.reserve(17);
  Add(properties, "album_description", album.strReview);
  AddList(properties, "album_theme", "album_theme_array", album.themes);
  AddList(properties, "album_mood", "album_mood_array", album.moods);
  AddList(properties, "album_style", "album_style_array", album.styles);
  Add(properties, "album_type", album.strType);
  Add(properties, "album_label", album.strLabel);
  Add(properties, "album_artist", album.GetAlbumArtistString());
  CVariant& artists = Add(properties, "album_artist_array", CVariant::VariantTypeArray);
  for (const std::string& name : album.GetAlbumArtist())
    artists.push_back(CVariant(name));
  AddList(properties, "album_genre", "album_genre_array", album.genre);
  Add(properties, "album_title", album.strAlbum);
  if (album.iRating > 0)
    Add(properties, "album_rating", static_cast<int64_t>(album.iRating));
  Add(properties, "album_releasetype", album.GetReleaseType());
  item.SetProperties(std::move(properties));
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
