#pragma once

#include "items/ScraperUrl.h"
#include "music/database/Artist.h"

#include <string>

namespace MUSIC_GRABBER
{

// One artist a scraper's search found: the artist as the hit names it and
// the addresses of its details. A plain value.
class CMusicArtistInfo
{
public:
  CMusicArtistInfo() = default;
  CMusicArtistInfo(const std::string& artistName, const CScraperUrl& artistUrl);
  CMusicArtistInfo(const CMusicArtistInfo&) = default;
  CMusicArtistInfo& operator=(const CMusicArtistInfo&) = default;
  CMusicArtistInfo(CMusicArtistInfo&&) = default;
  CMusicArtistInfo& operator=(CMusicArtistInfo&&) = default;
  virtual ~CMusicArtistInfo() = default;

  bool Loaded() const { return m_loaded; }
  void SetLoaded(bool loaded) { m_loaded = loaded; }
  const CArtist& GetArtist() const { return m_artist; }
  CArtist& GetArtist() { return m_artist; }
  const CScraperUrl& GetArtistURL() const { return m_artistUrl; }

private:
  CArtist m_artist;
  CScraperUrl m_artistUrl;
  bool m_loaded = false;
};

} // namespace MUSIC_GRABBER
