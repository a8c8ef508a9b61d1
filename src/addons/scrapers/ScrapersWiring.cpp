/*
 * Connects ADDON::CScraper to the code that uses scrapers: it registers creators for five add-on
 * types with the add-on manager, then fills slots in five service tables with small forwarding
 * functions. A caller first obtains a scraper through a lookup slot, gives it the settings of its
 * path, and then passes it back by reference, with its own CCurlFile, to the slots that search or
 * load details. Movie search, NFO matching, id resolving and the local-only check turn a
 * CScraperError into a result; the remaining slots have no catch, so one raised there reaches the
 * caller. The lambdas capture nothing, so no slot depends on a local of the wiring function.
 */
#include "addons/scrapers/ScrapersWiring.h"

#include "addons/AddonMgr.h"
#include "addons/scrapers/Scraper.h"
#include "filesystem/CurlFile.h"
#include "filesystem/scrapers/NfoServices.h"
#include "items/ScraperParserServices.h"
#include "music/database/MusicScraperServices.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/scanner/VideoScraperServices.h"

#include <memory>

namespace
{

// The parser hands the scraper back as const; its settings load lazily.
ADDON::CScraper& Mutable(const ADDON::CScraper& scraper)
{
  // Casting const away is defined only because the object itself is not const: the creators below
  // make scrapers with make_shared<CScraper>. A scraper declared const must not come through here.
  return const_cast<ADDON::CScraper&>(scraper);
}

// Copies the error into a plain struct, so callers of the slots can read why a search failed
// without catching the scraper's exception type.
ScraperError ErrorOf(const ADDON::CScraperError& error)
{
  ScraperError result;
  result.aborted = error.FAborted();
  result.title = error.Title();
  result.message = error.Message();
  return result;
}

} // namespace

// Every request runs on the caller's thread over the caller's clone; the
// add-on manager gives the installed objects, which are only cloned here.
void WireScrapers()
{
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  // Each type gets two creators, one for an extension of an add-on and one for bare properties.
  // Both make the same class, so the dynamic casts to CScraper further down succeed for add-ons
  // made here.
  for (const ADDON::TYPE type :
       {ADDON::ADDON_SCRAPER_ALBUMS, ADDON::ADDON_SCRAPER_ARTISTS, ADDON::ADDON_SCRAPER_MOVIES,
        ADDON::ADDON_SCRAPER_MUSICVIDEOS, ADDON::ADDON_SCRAPER_TVSHOWS})
    manager.RegisterAddonCreator(
        type,
        [](const ADDON::CPluginExtension* ext) { return std::make_shared<ADDON::CScraper>(ext); },
        [](const ADDON::AddonProps& props) { return std::make_shared<ADDON::CScraper>(props); });

  CServiceStore<ScraperParserServices>::Update([](ScraperParserServices& parser) {
    parser.hasSettings = [](const ADDON::CScraper& scraper) {
      return Mutable(scraper).HasSettings();
    };
    parser.getSetting = [](const ADDON::CScraper& scraper, const std::string& id) {
      return Mutable(scraper).GetSetting(id);
    };
    parser.getString = [](const ADDON::CScraper& scraper, uint32_t number) {
      return Mutable(scraper).GetString(number);
    };
  });

  CServiceStore<VideoDatabaseServices>::Update([](VideoDatabaseServices& video) {
    video.isScraperEnabled = [](const std::string& addonId) {
      // An unknown id counts as not enabled, so the caller cannot tell a missing scraper from a
      // disabled one.
      const ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon(addonId);
      return scraper != nullptr && scraper->Enabled();
    };
  });

  CServiceStore<NfoServices>::Update([](NfoServices& nfo) {
    nfo.nfoUrl = [](const std::shared_ptr<ADDON::CScraper>& scraper, const std::string& text) {
      // The match starts empty and is returned that way for a null scraper, for a text without an
      // address and for a scraper error.
      NfoUrlMatch match;
      if (scraper == nullptr)
        return match;
      try
      {
        // The scraper is named only together with an address, so a set match.scraper implies a
        // non-empty match.url. It is the pointer the caller passed in, not a clone.
        match.url = scraper->NfoUrl(text);
        if (!match.url.m_url.empty())
          match.scraper = scraper;
      }
      catch (const ADDON::CScraperError&)
      {
        // An NFO the scraper does not recognise, or a scraper that does
        // not load: no URL.
        match.url.Clear();
      }
      return match;
    };
  });

  CServiceStore<VideoScraperServices>::Update([](VideoScraperServices& scrapers) {
    scrapers.findMovie = [](ADDON::CScraper& scraper, XFILE::CCurlFile& http,
                            const std::string& title, bool cleanChars) {
      // Matches are assigned only if FindMovie returns. After an error the list is still empty,
      // and failed with error tells this apart from a search that found nothing.
      ScraperSearchResult result;
      try
      {
        result.matches = scraper.FindMovie(http, title, cleanChars);
      }
      catch (const ADDON::CScraperError& error)
      {
        // The flag covers cancellations too; error.aborted separates those from errors the scraper
        // reported with a title and message.
        result.failed = true;
        result.error = ErrorOf(error);
      }
      return result;
    };
    scrapers.getVideoDetails = [](ADDON::CScraper& scraper, XFILE::CCurlFile& http,
                                  const CScraperUrl& url, bool movie, CVideoInfoTag& details) {
      return scraper.GetVideoDetails(http, url, movie, details);
    };
    scrapers.getEpisodeList = [](ADDON::CScraper& scraper, XFILE::CCurlFile& http,
                                 const CScraperUrl& url) {
      return scraper.GetEpisodeList(http, url);
    };
    scrapers.scraperFor = [](const PathScraper& assignment) -> ADDON::ScraperPtr {
      ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon(assignment.addonId);
      // The check comes before the settings are applied, so a disabled scraper is refused in the
      // same way as an unknown one: with null.
      if (scraper == nullptr || !scraper->Enabled())
        return nullptr;
      // The assignment carries its content as a plain number, which must be a CONTENT_TYPE value.
      // The scraperContent slot converts the other way, so both sides have to keep the same
      // numbering.
      scraper->SetPathSettings(static_cast<ADDON::CONTENT_TYPE>(assignment.content),
                               assignment.pathSettings);
      return scraper;
    };
    scrapers.scraperContent = [](const ADDON::CScraper& scraper) {
      return static_cast<int>(scraper.Content());
    };
    scrapers.readsOnlyLocal = [](ADDON::CScraper& scraper) {
      try
      {
        return scraper.IsEmptyScraper();
      }
      catch (const ADDON::CScraperError&)
      {
        // A scraper that does not load reads nothing at all.
        return false;
      }
    };
    scrapers.scraperName = [](const ADDON::CScraper& scraper) { return scraper.Name(); };
    scrapers.clearCache = [](ADDON::CScraper& scraper) { scraper.ClearCache(); };
    // The show keeps its details: only the pictures the scraper lists are
    // taken over.
    scrapers.getArtwork = [](ADDON::CScraper& scraper, XFILE::CCurlFile& http,
                             CVideoInfoTag& show) {
      // The scraper writes into a scratch tag that holds only the show's id. Whatever else it
      // fills in is discarded with the tag, and a failed call leaves the show untouched.
      CVideoInfoTag art;
      art.SetUniqueIdUntrimmed(show.GetUniqueId());
      if (!scraper.GetArtwork(http, art))
        return;
      // Pictures and fanart are tested separately and taken only when present. A scraper that
      // lists posters but no fanart replaces the posters and leaves the fanart the show already
      // had.
      if (!art.GetPictureURL().m_url.empty())
        show.EditPictureURL() = art.GetPictureURL();
      if (!art.m_fanart.m_xml.empty())
        show.m_fanart = art.m_fanart;
    };
  });

  CServiceStore<MusicScraperServices>::Update([](MusicScraperServices& music) {
    music.findAlbum = [](ADDON::CScraper& scraper, XFILE::CCurlFile& http, const std::string& album,
                         const std::string& artist) {
      return scraper.FindAlbum(http, album, artist);
    };
    music.findArtist = [](ADDON::CScraper& scraper, XFILE::CCurlFile& http,
                          const std::string& artist) { return scraper.FindArtist(http, artist); };
    music.getAlbumDetails = [](ADDON::CScraper& scraper, XFILE::CCurlFile& http,
                               const CScraperUrl& url,
                               CAlbum& album) { return scraper.GetAlbumDetails(http, url, album); };
    music.getArtistDetails = [](ADDON::CScraper& scraper, XFILE::CCurlFile& http,
                                const CScraperUrl& url, const std::string& search,
                                CArtist& artist) {
      return scraper.GetArtistDetails(http, url, search, artist);
    };
    music.resolveIdToUrl = [](ADDON::CScraper& scraper, const std::string& id) {
      ScraperIdResult result;
      try
      {
        result.url = scraper.ResolveIDToUrl(id);
      }
      catch (const ADDON::CScraperError& error)
      {
        // Only the aborted flag survives the error; its title and message are dropped, and url
        // keeps its initial value.
        result.aborted = error.FAborted();
      }
      return result;
    };
    music.clearCache = [](ADDON::CScraper& scraper) { scraper.ClearCache(); };
    music.scraperName = [](const ADDON::CScraper& scraper) { return scraper.Name(); };
    music.defaultScraper = [](int addonType) -> ADDON::ScraperPtr {
      ADDON::AddonPtr addon;
      if (!ADDON::CAddonMgr::GetInstance().GetDefault(static_cast<ADDON::TYPE>(addonType), addon) ||
          addon == nullptr)
        return nullptr;
      // The cast gives null when the default add-on is not a CScraper, so callers have to check
      // the result even if a default is set.
      return std::dynamic_pointer_cast<ADDON::CScraper>(addon->Clone());
    };
    music.enabledAddon = [](const std::string& addonId) {
      MusicScraperLookup lookup;
      ADDON::AddonPtr addon;
      if (addonId.empty() ||
          !ADDON::CAddonMgr::GetInstance().GetAddon(addonId, addon, ADDON::ADDON_UNKNOWN, true) ||
          addon == nullptr)
        return lookup;
      // Set before the cast: an add-on that exists but is no scraper gives found with a null
      // scraper, while an empty or unknown id returns the untouched lookup.
      lookup.found = true;
      lookup.scraper = std::dynamic_pointer_cast<ADDON::CScraper>(addon->Clone());
      return lookup;
    };
    music.setPathSettings = [](ADDON::CScraper& scraper, const std::string& content,
                               const std::string& settings) {
      // The music side names content by text, so it is translated here; pathRecord translates it
      // back, and its record holds the id, content and settings that describe the scraper of a
      // path.
      scraper.SetPathSettings(ADDON::TranslateContent(content), settings);
    };
    music.pathRecord = [](ADDON::CScraper& scraper) {
      MusicScraperRecord record;
      record.addonId = scraper.ID();
      record.content = ADDON::TranslateContent(scraper.Content());
      record.settings = scraper.GetPathSettings();
      return record;
    };
  });
}
