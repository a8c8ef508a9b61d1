#pragma once

#include "addons/Addon.h"
#include "core/DateTime.h"
#include "items/ScraperParser.h"
#include "items/ScraperUrl.h"
#include "video/scanner/EpisodeRecord.h"

#include <memory>
#include <string>
#include <vector>

class CAlbum;
class CArtist;
class CVideoInfoTag;

namespace MUSIC_GRABBER
{
class CMusicAlbumInfo;
class CMusicArtistInfo;
} // namespace MUSIC_GRABBER
class TiXmlElement;
struct AddonRecord;

namespace XFILE
{
class CCurlFile;
}

namespace ADDON
{

// Content kinds of library paths and scrapers.
enum CONTENT_TYPE : int
{
  CONTENT_MOVIES = 0,
  CONTENT_TVSHOWS = 1,
  CONTENT_MUSICVIDEOS = 2,
  CONTENT_ALBUMS = 3,
  CONTENT_ARTISTS = 4,
  CONTENT_NONE = 5,
};

// The kind's name, or with pretty its localized text; "" for a kind in no row.
std::string TranslateContent(const CONTENT_TYPE& content, bool pretty = false);
// The kind of a name, compared exactly; CONTENT_NONE for none.
CONTENT_TYPE TranslateContent(const std::string& string);
// The scraper add-on type of kinds 0 to 4; ADDON_UNKNOWN otherwise.
TYPE ScraperTypeFromContent(const CONTENT_TYPE& content);

// A scraper failure. Without title and message it is a silent cancellation;
// with them the caller shows both.
class CScraperError
{
public:
  CScraperError() = default;
  CScraperError(const std::string& title, const std::string& message)
      : m_fAborted(false), m_strTitle(title), m_strMessage(message)
  {}

  bool FAborted() const { return m_fAborted; }
  const std::string& Title() const { return m_strTitle; }
  const std::string& Message() const { return m_strMessage; }

private:
  bool m_fAborted = true;
  std::string m_strTitle;
  std::string m_strMessage;
};

class CScraper;
using ScraperPtr = std::shared_ptr<CScraper>;

// A scraper add-on: its library is a document of named text functions that
// turn titles, NFO texts and ids into addresses, and downloaded pages into
// records. The library scanners and dialogs each work on their own clone,
// set up for one path; an object is used by one thread at a time (the
// parser's buffers are shared by every call of a run).
class CScraper : public CAddon
{
public:
  // Bounds of one run: "url" and "chain" elements may call functions that
  // call each other, and a scraper comes from outside.
  static constexpr int MaxCallDepth = 10;
  static constexpr int MaxCallsPerRun = 100;

  explicit CScraper(const AddonProps& props);
  explicit CScraper(const CPluginExtension* ext);
  CScraper(const CScraper& other);
  ~CScraper() override;

  // The installed scraper of the id, enabled or not, as a clone of its own;
  // null when no scraper of that id is installed.
  static ScraperPtr FromAddon(const std::string& id);
  // The installed scraper a record names, else one made from the record.
  static ScraperPtr FromRecord(const AddonRecord& record, bool enabled);

  AddonPtr Clone() const override;
  bool IsInUse() const override;
  // Whether the add-on manager had it enabled when this object was made.
  bool Enabled() const override { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }

  const std::string& Language() const { return m_language; }
  bool RequiresSettings() const { return m_requiressettings; }
  CONTENT_TYPE Content() const { return m_pathContent; }
  const CDateTimeSpan& CachePersistence() const { return m_persistence; }

  bool Supports(const CONTENT_TYPE& content) const;
  // Stores the content first; then the add-on's settings with the text's
  // values over them ("" keeps the defaults). False when the settings do
  // not load or the text sets nothing.
  bool SetPathSettings(CONTENT_TYPE content, const std::string& xml);
  // The current values as compact XML; "" when the settings do not load.
  std::string GetPathSettings();
  // Removes the downloads of this scraper older than its persistence.
  void ClearCache();

  // Loads the scraper document and its required scraper libraries once; a
  // failure is tried again on the next call.
  bool Load();
  bool IsEmptyScraper();
  std::string GetSearchStringEncoding() const { return m_parser.GetSearchStringEncoding(); }

  // ---- runs ----
  // The function's result followed by those of the calls it led to, depth
  // first; never empty. Throws CScraperError.
  std::vector<std::string> Run(const std::string& function, const CScraperUrl& scrURL,
                               XFILE::CCurlFile& http,
                               const std::vector<std::string>* extras = nullptr);
  // As Run, but an empty list for any scraper error.
  std::vector<std::string> RunQuietly(const std::string& function, const CScraperUrl& scrURL,
                                      XFILE::CCurlFile& http,
                                      const std::vector<std::string>* extras = nullptr);
  // The pages into the buffers, then the extras, then the function; "" when
  // a page does not come.
  std::string RunOnUrls(const std::string& function, const CScraperUrl& scrURL,
                        XFILE::CCurlFile& http, const std::vector<std::string>* extras);

  CScraperUrl NfoUrl(const std::string& externalText);
  CScraperUrl ResolveIDToUrl(const std::string& externalID);
  std::vector<CScraperUrl> FindMovie(XFILE::CCurlFile& http, const std::string& movieFile,
                                     bool fFirst);
  // Hits in the document's order, each with the relevance the scraper gave
  // (-1 for none); a hit without addresses points at the search page.
  std::vector<MUSIC_GRABBER::CMusicAlbumInfo>
  FindAlbum(XFILE::CCurlFile& http, const std::string& album, const std::string& artist = "");
  std::vector<MUSIC_GRABBER::CMusicArtistInfo> FindArtist(XFILE::CCurlFile& http,
                                                          const std::string& artist);
  // Fill the record from the details URL; false when a result is no XML
  // or the record reads nothing.
  bool GetAlbumDetails(XFILE::CCurlFile& http, const CScraperUrl& scrURL, CAlbum& album);
  bool GetArtistDetails(XFILE::CCurlFile& http, const CScraperUrl& scrURL,
                        const std::string& search, CArtist& artist);
  EpisodeList GetEpisodeList(XFILE::CCurlFile& http, const CScraperUrl& scrURL);
  bool GetVideoDetails(XFILE::CCurlFile& http, const CScraperUrl& scrURL, bool fMovie,
                       CVideoInfoTag& video);
  bool GetArtwork(XFILE::CCurlFile& http, CVideoInfoTag& details);

  // ---- reading results ----
  // The texts of a run read as their operations read them: search hits,
  // relevance from the title and the year ("" for none), throwing as
  // FindMovie does; episode guide entries; album and artist hits, the
  // search's addresses for those that name none.
  static std::vector<CScraperUrl> ReadMovieHits(const std::vector<std::string>& results,
                                                const std::string& title, const std::string& year);
  static EpisodeList ReadEpisodeGuide(const std::vector<std::string>& results);
  static std::vector<MUSIC_GRABBER::CMusicAlbumInfo>
  ReadAlbumHits(const std::vector<std::string>& results, const CScraperUrl& search);
  static std::vector<MUSIC_GRABBER::CMusicArtistInfo>
  ReadArtistHits(const std::vector<std::string>& results, const CScraperUrl& search);

private:
  CScraperUrl ResolveUrl(const std::string& function, const std::string& text,
                         const char* operation);
  // Encoded for a search URL: the search-string encoding, then URL-encoded.
  std::string Encoded(const std::string& text) const;
  std::vector<std::string> RunNested(const std::string& function, const CScraperUrl& scrURL,
                                     XFILE::CCurlFile& http,
                                     const std::vector<std::string>* extras);
  void LogAnnouncement(const char* operation, const char* what, const std::string& subject);

  bool m_fLoaded = false;
  bool m_enabled = true;
  std::string m_language;
  bool m_requiressettings = false;
  CDateTimeSpan m_persistence;
  CONTENT_TYPE m_pathContent = CONTENT_NONE;
  CScraperParser m_parser;
  // The nesting of the current run and the calls it made.
  int m_depth = 0;
  int m_calls = 0;
  bool m_boundLogged = false;
};

// Throws the reported CScraperError for an "error" element (any case), with
// its "title" and "message" texts.
void ThrowIfErrorElement(const TiXmlElement* element);

} // namespace ADDON
