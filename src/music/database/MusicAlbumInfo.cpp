/*
 * Holds one album search hit, which starts as a label and address and gets its details when Load
 * asks the scraper for them.
 */
#include "music/database/MusicAlbumInfo.h"

#include "music/database/MusicScraperServices.h"

namespace MUSIC_GRABBER
{

CMusicAlbumInfo::CMusicAlbumInfo(const std::string& albumLabel, const CScraperUrl& albumUrl)
    : m_label(albumLabel), m_albumUrl(albumUrl)
{}

CMusicAlbumInfo::CMusicAlbumInfo(const std::string& albumTitle, const std::string& artist,
                                 const std::string& albumLabel, const CScraperUrl& albumUrl)
    : m_label(albumLabel), m_albumUrl(albumUrl)
{
  m_album.strAlbum = albumTitle;
  m_album.strArtistDesc = artist;
}

bool CMusicAlbumInfo::Load(XFILE::CCurlFile& http, ADDON::CScraper& scraper)
{
  // A failed repeat also turns the loaded flag off.
  m_loaded = GetServices<MusicScraperServices>()->getAlbumDetails(scraper, http, m_albumUrl,
                                                                  m_album);
  // A label the search gave is kept, even if the album's name differs.
  if (m_loaded && m_label.empty())
    m_label = m_album.strAlbum;
  return m_loaded;
}

} // namespace MUSIC_GRABBER
