/*
 * Builds an artist search hit from the name and details address found.
 */
#include "music/database/MusicArtistInfo.h"

namespace MUSIC_GRABBER
{

CMusicArtistInfo::CMusicArtistInfo(const std::string& artistName, const CScraperUrl& artistUrl)
    : m_artistUrl(artistUrl)
{
  m_artist.strArtist = artistName;
}

} // namespace MUSIC_GRABBER
