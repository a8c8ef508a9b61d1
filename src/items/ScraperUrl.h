#pragma once

#include <string>
#include <vector>

class TiXmlElement;

namespace XFILE
{
class CCurlFile;
}

// Web addresses as scrapers, NFO files and the libraries pass them on: the
// XML text they came in (stored and parsed again) and its parsed entries,
// each with its download options. A plain value; one thread at a time.
class CScraperUrl
{
public:
  struct UrlEntry
  {
    enum class UrlType
    {
      General = 1,
      Season = 2
    };

    // Sent as the referrer; "" for none.
    std::string m_spoof;
    std::string m_url;
    // Name of the cached download in the scraper's cache folder; "" for none.
    std::string m_cache;
    // The kind of picture ("thumb", "poster", ...), "" when unsaid.
    std::string m_aspect;
    UrlType m_type = UrlType::General;
    bool m_post = false;
    bool m_isgz = false;
    // -1 unless a season entry names its season.
    int m_season = -1;
  };

  // Takes the entries, the xml text and the referrer; title and id stay.
  void Clear();

  // One entry from an element with the address as its first child.
  bool ParseElement(const TiXmlElement* element);
  // The elements of an XML text, or one entry for a plain address.
  bool ParseString(const std::string& text);
  // The own xml text again; the new entries follow those present.
  bool Parse();
  // The url children of the "episodeguide" element, or the element itself.
  bool ParseEpisodeGuide(const std::string& text);

  // A copy; a default entry when none matches.
  UrlEntry GetFirstThumb(const std::string& type = "") const;
  UrlEntry GetSeasonThumb(int season, const std::string& type = "") const;
  // Appends the picture URLs of the matching entries; season -1 takes the
  // general ones.
  void GetThumbURLs(std::vector<std::string>& thumbs, const std::string& type = "",
                    int season = -1) const;
  // The address with the referrer as a protocol option.
  static std::string GetThumbURL(const UrlEntry& entry);

  // Downloads the entry into output, through the cache of cacheContext (the
  // scraper's identifier) when the entry names one, unpacked and as UTF-8.
  // Defined in the scrapers library of the file system (pemtar_scrapers),
  // above this one: only code that links it may call this.
  static bool Get(const UrlEntry& entry, std::string& output, XFILE::CCurlFile& http,
                  const std::string& cacheContext);

  std::string m_xml;
  // The referrer of the whole set, as the picture URLs of a video record keep it.
  std::string m_spoof;
  std::string m_title;
  std::string m_id;
  double m_relevance = 0.0;
  std::vector<UrlEntry> m_url;
};
