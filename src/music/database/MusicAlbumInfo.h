#pragma once

#include "items/ScraperUrl.h"
#include "music/database/Album.h"

#include <memory>
#include <string>

namespace ADDON
{
class CScraper;
}

namespace XFILE
{
class CCurlFile;
}

namespace MUSIC_GRABBER
{

// One album a scraper's search found: the album as the hit names it, the
// label to list it by and the addresses of its details. A value, copied
// whole.
class CMusicAlbumInfo
{
public:
  CMusicAlbumInfo() = default;
  CMusicAlbumInfo(const std::string& albumLabel, const CScraperUrl& albumUrl);
  CMusicAlbumInfo(const std::string& albumTitle, const std::string& artist,
                  const std::string& albumLabel, const CScraperUrl& albumUrl);
  CMusicAlbumInfo(const CMusicAlbumInfo&) = default;
  CMusicAlbumInfo& operator=(const CMusicAlbumInfo&) = default;
  CMusicAlbumInfo(CMusicAlbumInfo&&) = default;
  CMusicAlbumInfo& operator=(CMusicAlbumInfo&&) = default;
  virtual ~CMusicAlbumInfo() = default;

  // Fills the album from the details URL through the scraper; a hit
  // without a label takes the album's name. Returns whether it loaded.
  bool Load(XFILE::CCurlFile& http, ADDON::CScraper& scraper);

  bool Loaded() const { return m_loaded; }
  void SetLoaded(bool loaded) { m_loaded = loaded; }
  const CAlbum& GetAlbum() const { return m_album; }
  CAlbum& GetAlbum() { return m_album; }
  const std::string& GetLabel() const { return m_label; }
  void SetLabel(const std::string& label) { m_label = label; }
  const CScraperUrl& GetAlbumURL() const { return m_albumUrl; }
  // -1 when the scraper gave none.
  float GetRelevance() const { return m_relevance; }
  void SetRelevance(float relevance) { m_relevance = relevance; }

private:
  CAlbum m_album;
  float m_relevance = -1;
  std::string m_label;
  CScraperUrl m_albumUrl;
  bool m_loaded = false;
};

} // namespace MUSIC_GRABBER
