/*
 * Runs album and artist searches and detail loads on a worker thread. A request method stops any
 * running thread, stores its names or index in members and restarts; Process then works out from
 * those members what to do, and each step clears its own marker when done. Results go into
 * m_albums and m_artists, which a later load addresses by index, so a search comes before a load.
 * No lock guards these members: the order of stop, store and start does.
 */
#include "music/scanner/MusicInfoScraper.h"

#include "core/Log.h"
#include "filesystem/CurlFile.h"
#include "music/database/MusicScraperServices.h"

namespace MUSIC_GRABBER
{

CMusicInfoScraper::CMusicInfoScraper(const ADDON::ScraperPtr& scraper)
    : CThread("MusicInfoScraper"), m_http(std::make_unique<XFILE::CCurlFile>()), m_scraper(scraper)
{}

CMusicInfoScraper::~CMusicInfoScraper()
{
  // The thread uses m_http and the lists, which are destroyed before the CThread base, so it has
  // to end here.
  StopThread(true);
}

void CMusicInfoScraper::FindAlbumInfo(const std::string& album, const std::string& artist)
{
  StopThread(true);
  m_album = album;
  m_artist = artist;
  m_succeeded = false;
  Restart();
}

void CMusicInfoScraper::FindArtistInfo(const std::string& artist)
{
  StopThread(true);
  m_artist = artist;
  m_succeeded = false;
  Restart();
}

void CMusicInfoScraper::LoadAlbumInfo(int index)
{
  StopThread(true);
  m_albumIndex = index;
  m_artistIndex = -1;
  Restart();
}

void CMusicInfoScraper::LoadArtistInfo(int index, const std::string& search)
{
  StopThread(true);
  m_albumIndex = -1;
  m_artistIndex = index;
  m_artistSearch = search;
  Restart();
}

bool CMusicInfoScraper::Completed()
{
  return WaitForThreadExit(10);
}

void CMusicInfoScraper::Cancel()
{
  // The client stays cancelled until the next request has stopped the
  // thread: a run that goes on to its next page fails at once instead of
  // waiting for a site that does not answer.
  m_http->Cancel();
  m_cancelled = true;
}

void CMusicInfoScraper::Restart()
{
  StopThread(true);
  m_http->Reset();
  Create();
}

void CMusicInfoScraper::OnStartup()
{
  m_succeeded = false;
}

void CMusicInfoScraper::Process()
{
  try
  {
    // A non-empty name or an index of 0 or more marks pending work. The album is tested first
    // because an album search also carries an artist: "Tide" by "Harbour" runs FindAlbum alone.
    if (!m_album.empty())
      FindAlbum();
    else if (!m_artist.empty())
      FindArtist();
    if (m_albumIndex >= 0)
      LoadAlbum();
    if (m_artistIndex >= 0)
      LoadArtist();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception in CMusicInfoScraper::Process()");
  }
}

void CMusicInfoScraper::FindAlbum()
{
  if (m_scraper != nullptr)
    m_albums = GetServices<MusicScraperServices>()->findAlbum(*m_scraper, *m_http, m_album,
                                                              m_artist);
  else
    m_albums.clear();
  m_succeeded = !m_albums.empty();
  // With the names cleared, a later LoadAlbumInfo does not search again and replace the list its
  // index points into.
  m_album.clear();
  m_artist.clear();
}

void CMusicInfoScraper::FindArtist()
{
  if (m_scraper != nullptr)
    m_artists = GetServices<MusicScraperServices>()->findArtist(*m_scraper, *m_http, m_artist);
  else
    m_artists.clear();
  m_succeeded = !m_artists.empty();
  m_artist.clear();
}

void CMusicInfoScraper::LoadAlbum()
{
  // With three albums found, indexes 0 to 2 load; 3 leaves m_succeeded false.
  if (m_scraper != nullptr && m_albumIndex < GetAlbumCount())
  {
    CMusicAlbumInfo& album = m_albums[m_albumIndex];
    album.GetAlbum().artistCredits.clear();
    if (album.Load(*m_http, *m_scraper))
      m_succeeded = true;
  }
  m_albumIndex = -1;
}

void CMusicInfoScraper::LoadArtist()
{
  if (m_scraper != nullptr && m_artistIndex < GetArtistCount())
  {
    CMusicArtistInfo& artist = m_artists[m_artistIndex];
    artist.GetArtist().strArtist.clear();
    const bool loaded = GetServices<MusicScraperServices>()->getArtistDetails(
        *m_scraper, *m_http, artist.GetArtistURL(), m_artistSearch, artist.GetArtist());
    artist.SetLoaded(loaded);
    if (loaded)
      m_succeeded = true;
  }
  m_artistIndex = -1;
}

} // namespace MUSIC_GRABBER
