#pragma once

#include "core/ServiceStore.h"
#include "items/ScraperUrl.h"
#include "music/database/MusicAlbumInfo.h"
#include "music/database/MusicArtistInfo.h"

#include <memory>
#include <string>
#include <vector>

class CAlbum;
class CArtist;

namespace ADDON
{
class CScraper;
using ScraperPtr = std::shared_ptr<CScraper>;
} // namespace ADDON

namespace XFILE
{
class CCurlFile;
}

// What an id look-up gives: the details URL, or a scraper that reported an
// abort.
struct ScraperIdResult
{
  bool aborted = false;
  CScraperUrl url;
};

// A scraper as the content table stores it for a path.
struct MusicScraperRecord
{
  std::string addonId;
  // The content kind's name ("albums", "artists").
  std::string content;
  std::string settings;
};

// An installed add-on looked up by id for a path's scraper.
struct MusicScraperLookup
{
  // An enabled add-on of that id exists.
  bool found = false;
  // Its clone when it is a scraper; null otherwise.
  ADDON::ScraperPtr scraper;
};

// The scraper add-ons' requests, as the music library makes them. Called on
// the thread of the request (the scraper thread or the caller's), no lock
// held; every transfer goes through the given HTTP client, whose Cancel
// from another thread ends it.
struct MusicScraperServices
{
  // Filled by: addons/scrapers (WireScrapers).
  // The album search's hits in the scraper's order. Empty: none, as no
  // scraper can answer.
  CServiceSlot<std::vector<MUSIC_GRABBER::CMusicAlbumInfo>(
      ADDON::CScraper& scraper, XFILE::CCurlFile& http, const std::string& album,
      const std::string& artist)>
      findAlbum{[](ADDON::CScraper&, XFILE::CCurlFile&, const std::string&, const std::string&) {
        return std::vector<MUSIC_GRABBER::CMusicAlbumInfo>();
      }};
  // Filled by: addons/scrapers (WireScrapers).
  // The artist search's hits. Empty: none.
  CServiceSlot<std::vector<MUSIC_GRABBER::CMusicArtistInfo>(
      ADDON::CScraper& scraper, XFILE::CCurlFile& http, const std::string& artist)>
      findArtist{[](ADDON::CScraper&, XFILE::CCurlFile&, const std::string&) {
        return std::vector<MUSIC_GRABBER::CMusicArtistInfo>();
      }};
  // Filled by: addons/scrapers (WireScrapers).
  // Fills the album from its details URL. Empty: false.
  CServiceSlot<bool(ADDON::CScraper& scraper, XFILE::CCurlFile& http, const CScraperUrl& url,
                    CAlbum& album)>
      getAlbumDetails;
  // Filled by: addons/scrapers (WireScrapers).
  // Fills the artist from its details URL and the search text. Empty:
  // false.
  CServiceSlot<bool(ADDON::CScraper& scraper, XFILE::CCurlFile& http, const CScraperUrl& url,
                    const std::string& search, CArtist& artist)>
      getArtistDetails;
  // Filled by: addons/scrapers (WireScrapers).
  // The details URL of an external (MusicBrainz) id. Empty: no URL.
  CServiceSlot<ScraperIdResult(ADDON::CScraper& scraper, const std::string& id)> resolveIdToUrl{
      [](ADDON::CScraper&, const std::string&) { return ScraperIdResult(); }};
  // Filled by: addons/scrapers (WireScrapers).
  // Forgets the pages the scraper cached. Empty: nothing.
  CServiceSlot<void(ADDON::CScraper& scraper)> clearCache;
  // Filled by: addons/scrapers (WireScrapers).
  // The scraper's display name. Empty: "".
  CServiceSlot<std::string(const ADDON::CScraper& scraper)> scraperName;
  // Filled by: addons/scrapers (WireScrapers).
  // A clone of the default add-on of the type (9 album scraper, 10
  // artist scraper) when it is a scraper. Empty: none.
  CServiceSlot<ADDON::ScraperPtr(int addonType)> defaultScraper;
  // Filled by: addons/scrapers (WireScrapers).
  // The enabled add-on of the id, of any type. Empty: not found.
  CServiceSlot<MusicScraperLookup(const std::string& addonId)> enabledAddon;
  // Filled by: addons/scrapers (WireScrapers).
  // Applies a path's stored settings for the content kind's name. Empty:
  // nothing.
  CServiceSlot<void(ADDON::CScraper& scraper, const std::string& content,
                    const std::string& settings)>
      setPathSettings;
  // Filled by: addons/scrapers (WireScrapers).
  // The scraper's id, content name and current settings, to store for a
  // path. Empty: an empty record.
  CServiceSlot<MusicScraperRecord(ADDON::CScraper& scraper)> pathRecord;
};
