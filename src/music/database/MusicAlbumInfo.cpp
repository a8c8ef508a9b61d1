#include "music/database/MusicAlbumInfo.h"

namespace MUSIC_GRABBER
{

CMusicAlbumInfo::CMusicAlbumInfo(const std::string& albumTitle, const std::string& artist,
                                 const std::string& albumLabel, const CScraperUrl& albumUrl)
    : m_label(albumLabel), m_albumUrl(albumUrl)
{
  m_album.strAlbum = albumTitle;
  m_album.strArtistDesc = artist;
}

} // namespace MUSIC_GRABBER
