// The runs of a scraper's functions and the reading of their results.

#include "addons/scrapers/Scraper.h"

#include "core/CharsetConverter.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/StringSimilarity.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "filesystem/CurlFile.h"
#include "filesystem/util/Util.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"
#include "music/database/MusicAlbumInfo.h"
#include "music/database/MusicArtistInfo.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace ADDON
{

namespace
{

// Scraper pages are a few hundred kilobytes; the whole page is held in a
// buffer and handed to regular expressions.
constexpr size_t MaxPageSize = 16 * 1024 * 1024;

// An absent tag and an empty one look the same to the callers: both give "", which they test with
// empty().
std::string Text(const TiXmlNode* parent, const char* tag)
{
  std::string value;
  XmlHelpers::GetString(parent, tag, value);
  return value;
}

// Keeps a run's nesting level while a call is open.
class CDepthGuard
{
public:
  // Run leaves by exception as well as by return, so the level is given back in the destructor. A
  // level left open would keep m_depth above 0, and the next outer run would no longer reset its
  // call count.
  explicit CDepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
  ~CDepthGuard() { --m_depth; }
  CDepthGuard(const CDepthGuard&) = delete;
  CDepthGuard& operator=(const CDepthGuard&) = delete;

private:
  // A reference to the scraper's own counter, so the guard must not outlive the scraper.
  int& m_depth;
};

} // namespace

// Accepts null, so a caller may pass the root of a text that did not parse. The error thrown here
// is not a silent cancellation, even when both texts are empty, because the two-argument
// constructor clears the aborted flag.
void ThrowIfErrorElement(const TiXmlElement* element)
{
  if (element == nullptr || !TextUtils::EqualsNoCase(element->ValueStr(), "error"))
    return;
  throw CScraperError(Text(element, "title"), Text(element, "message"));
}

void CScraper::LogAnnouncement(const char* operation, const char* what, const std::string& subject)
{
  CLog::Log(LOGDEBUG, "%s: %s '%s' using %s scraper (file: '%s', content: '%s', version: '%s')",
            operation, what, subject.c_str(), Name().c_str(), Path().c_str(),
            TranslateContent(Content()).c_str(), Version().asString().c_str());
}

// The charset conversion has to come before the URL encoding, since the escapes are made from
// bytes: é is the single byte E9 in ISO-8859-1 but C3 A9 in UTF-8. No encoding, or UTF-8 in any
// case, leaves the text as it is.
std::string CScraper::Encoded(const std::string& text) const
{
  std::string converted = text;
  const std::string encoding = GetSearchStringEncoding();
  if (!encoding.empty() && !TextUtils::EqualsNoCase(encoding, "UTF-8"))
    CCharsetConverter::FromUtf8(encoding, text, converted);
  return CURL::Encode(converted);
}

// Pages take the buffers from 0 upward and the extras follow directly, so a function finds its
// extras at a position that depends on the number of addresses. With one page and the extras id
// and address, the page is in buffer 0, the id in 1 and the address in 2; without addresses the
// extras start at 0.
std::string CScraper::RunOnUrls(const std::string& function, const CScraperUrl& scrURL,
                                XFILE::CCurlFile& http, const std::vector<std::string>* extras)
{
  // More addresses than buffers is refused before anything is downloaded. The "" returned here, as
  // for a failed page, becomes a CScraperError in Run.
  const size_t pages = scrURL.m_url.size();
  if (pages > CScraperParser::BufferCount)
    return "";
  for (size_t i = 0; i < pages; ++i)
  {
    std::string& buffer = m_parser.m_param[i];
    // One missing or empty page gives up the whole call, because the function would otherwise work
    // on an incomplete set of buffers.
    if (!CScraperUrl::Get(scrURL.m_url[i], buffer, http, ID()) || buffer.empty())
    {
      buffer.clear();
      return "";
    }
    // The size is checked after the download and before Parse, so an oversized page never reaches
    // the regular expressions. Clearing the buffer also drops the page from the parser.
    if (buffer.size() > MaxPageSize)
    {
      CLog::Log(LOGERROR, "%s: a page of %zu bytes for %s is larger than %zu bytes, not used",
                "ADDON::CScraper::RunOnUrls", buffer.size(), function.c_str(), MaxPageSize);
      buffer.clear();
      return "";
    }
  }
  if (extras != nullptr)
  {
    size_t index = pages;
    for (const std::string& extra : *extras)
    {
      // Extras that find no free buffer are left out without an error.
      if (index >= CScraperParser::BufferCount)
        break;
      m_parser.m_param[index++] = extra;
    }
  }
  return m_parser.Parse(function, this);
}

// Calls itself through RunQuietly for each nested function, so the result is a flat list: the
// function's own text first, then for each "url" or "chain" child that child's text and everything
// below it. Only the function's own text can make it throw; a nested call that fails just adds
// nothing.
std::vector<std::string> CScraper::Run(const std::string& function, const CScraperUrl& scrURL,
                                       XFILE::CCurlFile& http,
                                       const std::vector<std::string>* extras)
{
  if (!Load())
    throw CScraperError();

  // Depth 0 means that no Run is open on this object, so this is the outermost call and the bounds
  // start afresh. Nested calls arrive with a depth of 1 or more and go on counting in the same
  // totals.
  if (m_depth == 0)
  {
    m_calls = 0;
    m_boundLogged = false;
  }
  CDepthGuard depth(m_depth);
  // The outermost call counts too: with a bound of 100 calls, at most 99 nested ones can follow
  // it.
  ++m_calls;

  const std::string text = RunOnUrls(function, scrURL, http, extras);
  if (text.empty())
  {
    // These two functions may find nothing in the text or id they are given, so their empty result
    // is not logged as an error. It still throws, and their callers must expect that.
    if (function != "NfoUrl" && function != "ResolveIDToUrl")
      CLog::Log(LOGERROR, "%s: Unable to parse web site", "ADDON::CScraper::Run");
    throw CScraperError();
  }

  CLog::Log(LOGDEBUG, "scraper: %s returned %s", function.c_str(), text.c_str());

  CVRINTinyXML doc;
  doc.Parse(text, TIXML_ENCODING_UTF8);
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr)
  {
    CLog::Log(LOGERROR, "%s: Unable to parse XML", "ADDON::CScraper::Run");
    throw CScraperError();
  }

  std::vector<std::string> result;
  result.push_back(text);
  for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement())
  {
    // Only direct children of the root are looked at. A "url" without a function attribute is a
    // plain address, left in the text for the operation that reads it.
    if (element->ValueStr() != "url" && element->ValueStr() != "chain")
      continue;
    const char* nested = element->Attribute("function");
    if (nested == nullptr)
      continue;
    // At depth 10 the deepest run makes no further call, but the runs above it go on with their
    // next children. Once 100 calls are made, every open run stops at its next child that names a
    // function.
    if (m_depth >= MaxCallDepth || m_calls >= MaxCallsPerRun)
    {
      // A scraper whose functions call each other would never end: what
      // was collected is the answer.
      if (!m_boundLogged)
        CLog::Log(LOGERROR,
                  "%s: scraper function %s is not called: a run may nest %d calls deep and make "
                  "%d calls",
                  "ADDON::CScraper::Run", nested, MaxCallDepth, MaxCallsPerRun);
      // Set at the first refusal, so one run logs the bound once however many levels meet it; the
      // next outermost run clears it.
      m_boundLogged = true;
      break;
    }
    CScraperUrl url;
    std::vector<std::string> nestedExtras;
    // The two kinds feed the nested function differently. The address of a "url" is downloaded and
    // its page goes into buffer 0; the text of a "chain" is passed as an extra and, with no page
    // before it, lands in buffer 0 itself.
    if (element->ValueStr() == "url")
      url.ParseElement(element);
    else if (element->FirstChild() != nullptr)
      nestedExtras.push_back(element->FirstChild()->ValueStr());
    // Buffer 0 still holds the input of this function or of an earlier nested one. A "chain"
    // without text has neither page nor extra to overwrite it and would otherwise work on that old
    // content.
    m_parser.m_param[0].clear();
    const std::vector<std::string> more = RunQuietly(nested, url, http, &nestedExtras);
    result.insert(result.end(), more.begin(), more.end());
  }
  return result;
}

// The nested calls of Run depend on this: the exception ends here, so one broken nested function
// does not lose the texts already collected. An empty list can only mean a failure, since a
// successful Run returns at least one text.
std::vector<std::string> CScraper::RunQuietly(const std::string& function,
                                              const CScraperUrl& scrURL, XFILE::CCurlFile& http,
                                              const std::vector<std::string>* extras)
{
  try
  {
    return Run(function, scrURL, http, extras);
  }
  catch (const CScraperError&)
  {
    return {};
  }
}

// Runs the function with no address, so the text itself is in buffer 0, and takes the first plain
// address found in the results. A CScraperError from Run, or from an error element, passes through
// to the caller. When no result has an address, the returned value has none either, though its id
// may be set.
CScraperUrl CScraper::ResolveUrl(const std::string& function, const std::string& text,
                                 const char* operation)
{
  CScraperUrl scurlRet;
  XFILE::CCurlFile http;
  const std::vector<std::string> extras{text};
  const std::vector<std::string> results = Run(function, scurlRet, http, &extras);
  if (results.size() > 1)
    CLog::Log(LOGWARNING, "%s: scraper returned multiple results; using first", operation);

  for (const std::string& result : results)
  {
    CVRINTinyXML doc;
    doc.Parse(result, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = doc.RootElement();
    ThrowIfErrorElement(root);
    if (root == nullptr)
      continue;
    const TiXmlElement* id = nullptr;
    const TiXmlElement* url = nullptr;
    // The id and address are either children of a "details" root or stand side by side at the top
    // level of the text. In the second case the document is searched, not the root, as the root is
    // just the first of them.
    if (root->ValueStr() == "details")
    {
      id = root->FirstChildElement("id");
      url = root->FirstChildElement("url");
    }
    else
    {
      id = doc.FirstChildElement("id");
      url = doc.FirstChildElement("url");
    }
    // Stored before the address is judged, so an id from one result is kept when the address only
    // comes from a later one.
    if (id != nullptr && id->FirstChild() != nullptr)
      scurlRet.m_id = id->FirstChild()->ValueStr();
    // Run has already called this function, and its text follows later in the list. The element's
    // own address was the input of that call, not the answer, so the search goes on.
    if (url != nullptr && url->Attribute("function") != nullptr)
      continue;
    if (url == nullptr)
    {
      if (root->ValueStr() != "url")
        continue;
      url = root;
    }
    scurlRet.ParseElement(url);
    break;
  }
  return scurlRet;
}

CScraperUrl CScraper::NfoUrl(const std::string& externalText)
{
  if (IsEmptyScraper())
    return CScraperUrl();
  return ResolveUrl("NfoUrl", externalText, "ADDON::CScraper::NfoUrl");
}

CScraperUrl CScraper::ResolveIDToUrl(const std::string& externalID)
{
  return ResolveUrl("ResolveIDToUrl", externalID, "ADDON::CScraper::ResolveIDToUrl");
}

// An empty list and an exception differ here: a "results" element without usable hits gives an
// empty list, while no such element in any text throws. A text that is no XML is skipped, but an
// error element throws at once and the hits read so far are lost.
std::vector<CScraperUrl> CScraper::ReadMovieHits(const std::vector<std::string>& results,
                                                 const std::string& title, const std::string& year)
{
  std::vector<CScraperUrl> movies;
  std::string searchTitle = title;
  TextUtils::ToLower(searchTitle);
  bool sort = true;
  bool resultsSeen = false;
  std::set<std::string> seen;
  for (const std::string& result : results)
  {
    CVRINTinyXML doc;
    doc.Parse(result, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr)
    {
      CLog::Log(LOGERROR, "%s: Unable to parse XML", "ADDON::CScraper::FindMovie");
      continue;
    }
    ThrowIfErrorElement(root);
    const TiXmlNode* resultsNode = doc.FirstChild("results");
    const TiXmlElement* resultsElement = resultsNode != nullptr ? resultsNode->ToElement()
                                                                : nullptr;
    if (resultsElement == nullptr)
      continue;
    resultsSeen = true;
    // One document marked as sorted is enough to keep the scraper's order for the combined list.
    if (sort)
    {
      const char* sorted = resultsElement->Attribute("sorted");
      if (sorted != nullptr && TextUtils::EqualsNoCase(sorted, "yes"))
        sort = false;
    }

    for (const TiXmlElement* entity = resultsElement->FirstChildElement("entity");
         entity != nullptr; entity = entity->NextSiblingElement())
    {
      const TiXmlNode* titleNode = entity->FirstChild("title");
      const TiXmlElement* link = entity->FirstChildElement("url");
      // A hit needs a title and a first address that both have text; without them it could be
      // neither shown nor opened.
      if (titleNode == nullptr || titleNode->FirstChild() == nullptr || link == nullptr ||
          link->FirstChild() == nullptr)
        continue;

      CScraperUrl movie;
      movie.m_title = titleNode->FirstChild()->ValueStr();
      movie.m_id = Text(entity, "id");
      // Gathers the addresses in order and stops at the first "url" without text, so those after
      // it are not read.
      for (; link != nullptr && link->FirstChild() != nullptr;
           link = link->NextSiblingElement("url"))
        movie.ParseElement(link);
      if (movie.m_url.empty())
        continue;

      std::string hitTitle = movie.m_title;
      TextUtils::ToLower(hitTitle);
      const std::string hitYear = Text(entity, "year");
      double yearScore = 0;
      // The same year adds 1, one year apart 0.5, two or more nothing: for 1999 and 2000 it is 1 -
      // 0.5 * 1 = 0.5, and for 1999 and 2004 the -1.5 is raised to 0. If either year is unknown,
      // the title decides alone.
      if (!year.empty() && !hitYear.empty())
        yearScore = std::max(
            0.0, 1 - 0.5 * std::abs(std::atoi(year.c_str()) - std::atoi(hitYear.c_str())));
      // Both titles are in lower case here, and the year and language are added to the shown title
      // only afterwards, so they do not disturb the comparison.
      movie.m_relevance = fstrcmp(searchTitle.c_str(), hitTitle.c_str()) + yearScore;

      if (!hitYear.empty())
        movie.m_title += " (" + hitYear + ")";
      const std::string language = Text(entity, "language");
      if (!language.empty())
        movie.m_title += " (" + language + ")";

      // A repeat has the same first address and the same shown title; the first one is kept. The
      // same address under another year or language stays as a hit of its own.
      if (seen.insert(movie.m_url.front().m_url + " " + movie.m_title).second)
        movies.push_back(std::move(movie));
    }
  }

  if (!resultsSeen)
    throw CScraperError();
  // Highest relevance first. The sort is stable, so hits with equal scores keep the order in which
  // the scraper gave them.
  if (sort)
    std::stable_sort(movies.begin(), movies.end(), [](const CScraperUrl& a, const CScraperUrl& b) {
      return a.m_relevance > b.m_relevance;
    });
  return movies;
}

// Two runs: the first turns the title into a search address, the second reads the page behind it.
// Both use Run, not RunQuietly, so a failure reaches the caller as a CScraperError; a search text
// without an address gives an empty list instead.
std::vector<CScraperUrl> CScraper::FindMovie(XFILE::CCurlFile& http, const std::string& movieFile,
                                             bool fFirst)
{
  std::string title;
  std::string titleAndYear;
  std::string year;
  CUtil::CleanString(movieFile, title, titleAndYear, year, true, fFirst);

  CLog::Log(LOGDEBUG,
            "%s: Searching for '%s' using %s scraper (path: '%s', content: '%s', version: '%s')",
            "ADDON::CScraper::FindMovie", title.c_str(), Name().c_str(), Path().c_str(),
            TranslateContent(Content()).c_str(), Version().asString().c_str());

  std::vector<CScraperUrl> movies;
  if (IsEmptyScraper())
    return movies;

  // A later attempt searches more loosely: hyphens become spaces, and the year is not handed to
  // the scraper. The changed title and the year still serve to rank the hits.
  if (!fFirst)
    TextUtils::Replace(title, '-', ' ');

  std::vector<std::string> extras{Encoded(title)};
  if (fFirst && !year.empty())
    extras.push_back(year);

  CScraperUrl scurl;
  const std::vector<std::string> search = Run("CreateSearchUrl", scurl, http, &extras);
  // front() needs no check, because Run never returns an empty list. Texts of nested calls are not
  // used for the search address.
  scurl.ParseString(search.front());
  if (scurl.m_url.empty())
    return movies;

  // The search address goes in after the pages, so with a single address the page is in buffer 0
  // and its address in buffer 1.
  const std::vector<std::string> firstUrl{scurl.m_url.front().m_url};
  const std::vector<std::string> results = Run("GetSearchResults", scurl, http, &firstUrl);

  return ReadMovieHits(results, title, year);
}

namespace
{

// The first "url" child and its "url" siblings, while each has a text;
// without one, the search page's own addresses.
CScraperUrl HitUrls(const TiXmlElement* entity, const CScraperUrl& search)
{
  CScraperUrl urls;
  const TiXmlElement* link = entity->FirstChildElement("url");
  // The search page stands in only when there is no "url" element at all. An element without text
  // yields an empty set, and the callers then drop the hit.
  if (link == nullptr)
  {
    urls.ParseString(search.m_xml);
    return urls;
  }
  for (; link != nullptr && link->FirstChild() != nullptr; link = link->NextSiblingElement("url"))
    urls.ParseElement(link);
  return urls;
}

// The entities of a results document: the first "entity" element and every
// element after it.
const TiXmlElement* FirstEntity(const CVRINTinyXML& doc)
{
  // Null for a text that did not parse or has no entity, which simply ends the callers' loops
  // before the first step.
  const TiXmlNode* results = doc.FirstChild("results");
  const TiXmlNode* entity = results != nullptr ? results->FirstChild("entity") : nullptr;
  return entity != nullptr ? entity->ToElement() : nullptr;
}

} // namespace

// A text that is no XML adds no hits and does not stop the others. Elements without a title are
// passed over, which also covers foreign elements that follow the first entity.
std::vector<MUSIC_GRABBER::CMusicAlbumInfo>
CScraper::ReadAlbumHits(const std::vector<std::string>& results, const CScraperUrl& search)
{
  std::vector<MUSIC_GRABBER::CMusicAlbumInfo> albums;
  for (const std::string& result : results)
  {
    CVRINTinyXML doc;
    doc.Parse(result, TIXML_ENCODING_UTF8);
    for (const TiXmlElement* entity = FirstEntity(doc); entity != nullptr;
         entity = entity->NextSiblingElement())
    {
      const std::string title = Text(entity, "title");
      if (title.empty())
        continue;
      const std::string hitArtist = Text(entity, "artist");
      // Artist "A", title "B" and year 1999 give the label "A - B (1999)"; without an artist it is
      // "B (1999)". The title and artist are also handed over separately.
      std::string label = hitArtist.empty() ? title : hitArtist + " - " + title;
      const std::string year = Text(entity, "year");
      if (!year.empty())
        label += " (" + year + ")";
      const CScraperUrl urls = HitUrls(entity, search);
      if (urls.m_url.empty())
        continue;
      MUSIC_GRABBER::CMusicAlbumInfo hit(title, hitArtist, label, urls);
      const TiXmlElement* relevance = entity->FirstChildElement("relevance");
      if (relevance != nullptr && relevance->FirstChild() != nullptr)
      {
        const char* scale = relevance->Attribute("scale");
        // The scale brings the scraper's own range down to a common one: a relevance of 85 with a
        // scale of 100 becomes 0.85. Without a scale the number is taken as it is.
        const float divisor = scale != nullptr ? static_cast<float>(std::atof(scale)) : 1.0f;
        hit.SetRelevance(static_cast<float>(std::atof(relevance->FirstChild()->Value())) / divisor);
      }
      albums.push_back(std::move(hit));
    }
  }
  return albums;
}

// Both runs are quiet, so unlike FindMovie a failed search looks the same to the caller as one
// without hits.
std::vector<MUSIC_GRABBER::CMusicAlbumInfo>
CScraper::FindAlbum(XFILE::CCurlFile& http, const std::string& album, const std::string& artist)
{
  CLog::Log(LOGDEBUG,
            "%s: Searching for '%s - %s' using %s scraper (path: '%s', content: '%s', "
            "version: '%s')",
            "ADDON::CScraper::FindAlbum", artist.c_str(), album.c_str(), Name().c_str(),
            Path().c_str(), TranslateContent(Content()).c_str(), Version().asString().c_str());

  std::vector<MUSIC_GRABBER::CMusicAlbumInfo> albums;
  if (IsEmptyScraper())
    return albums;

  CScraperUrl scurl;
  // The artist is passed even when empty, so the function finds the album in buffer 0 and the
  // artist, or nothing, in buffer 1.
  const std::vector<std::string> extras{Encoded(album), Encoded(artist)};
  const std::vector<std::string> search = RunQuietly("CreateAlbumSearchUrl", scurl, http, &extras);
  if (search.size() > 1)
    CLog::Log(LOGWARNING, "%s: scraper returned multiple results; using first",
              "ADDON::CScraper::FindAlbum");
  if (search.empty() || search.front().empty())
    return albums;
  scurl.ParseString(search.front());

  return ReadAlbumHits(RunQuietly("GetAlbumSearchResults", scurl, http, nullptr), scurl);
}

std::vector<MUSIC_GRABBER::CMusicArtistInfo>
CScraper::ReadArtistHits(const std::vector<std::string>& results, const CScraperUrl& search)
{
  std::vector<MUSIC_GRABBER::CMusicArtistInfo> artists;
  const std::string separator = CAdvancedSettings::GetInstance().musicItemSeparator;
  for (const std::string& result : results)
  {
    CVRINTinyXML doc;
    doc.Parse(result, TIXML_ENCODING_UTF8);
    if (doc.RootElement() == nullptr)
    {
      CLog::Log(LOGERROR, "%s: Unable to parse XML", "ADDON::CScraper::FindArtist");
      // Ends the reading but keeps the hits of the texts before this one.
      return artists;
    }
    for (const TiXmlElement* entity = FirstEntity(doc); entity != nullptr;
         entity = entity->NextSiblingElement())
    {
      const TiXmlNode* title = entity->FirstChild("title");
      if (title == nullptr || title->FirstChild() == nullptr)
        continue;
      const CScraperUrl urls = HitUrls(entity, search);
      if (urls.m_url.empty())
        continue;
      MUSIC_GRABBER::CMusicArtistInfo hit(title->FirstChild()->ValueStr(), urls);
      const std::string genre = Text(entity, "genre");
      // The genre is one text that may name several, split at the separator from the advanced
      // settings. An empty one leaves the record's list alone.
      if (!genre.empty())
        hit.GetArtist().genre = TextUtils::Split(genre, separator);
      hit.GetArtist().strBorn = Text(entity, "year");
      artists.push_back(std::move(hit));
    }
  }
  return artists;
}

std::vector<MUSIC_GRABBER::CMusicArtistInfo> CScraper::FindArtist(XFILE::CCurlFile& http,
                                                                  const std::string& artist)
{
  CLog::Log(LOGDEBUG,
            "%s: Searching for '%s' using %s scraper (file: '%s', content: '%s', version: '%s')",
            "ADDON::CScraper::FindArtist", artist.c_str(), Name().c_str(), Path().c_str(),
            TranslateContent(Content()).c_str(), Version().asString().c_str());

  std::vector<MUSIC_GRABBER::CMusicArtistInfo> artists;
  if (IsEmptyScraper())
    return artists;

  CScraperUrl scurl;
  const std::vector<std::string> extras{Encoded(artist)};
  const std::vector<std::string> search = RunQuietly("CreateArtistSearchUrl", scurl, http, &extras);
  if (search.empty() || search.front().empty())
    return artists;
  scurl.ParseString(search.front());

  return ReadArtistHits(RunQuietly("GetArtistSearchResults", scurl, http, nullptr), scurl);
}

EpisodeList CScraper::ReadEpisodeGuide(const std::vector<std::string>& results)
{
  EpisodeList list;
  for (const std::string& result : results)
  {
    CVRINTinyXML doc;
    doc.Parse(result);
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr)
    {
      CLog::Log(LOGERROR, "%s: Unable to parse XML", "ADDON::CScraper::GetEpisodeList");
      continue;
    }
    const TiXmlNode* guide = doc.FirstChild("episodeguide");
    const TiXmlNode* first = guide != nullptr ? guide->FirstChild("episode") : nullptr;
    for (const TiXmlElement* episode = first != nullptr ? first->ToElement() : nullptr;
         episode != nullptr; episode = episode->NextSiblingElement())
    {
      EpisodeRecord entry;
      const TiXmlElement* link = episode->FirstChildElement("url");
      const TiXmlNode* season = episode->FirstChild("season");
      const std::string number = Text(episode, "epnum");
      // Season, episode number and a "url" element are required. The address text is not: an
      // episode whose "url" is empty stays in the list without an address.
      if (link == nullptr || season == nullptr || season->FirstChild() == nullptr || number.empty())
        continue;
      entry.iSeason = std::atoi(season->FirstChild()->Value());
      entry.iEpisode = std::atoi(number.c_str());
      // The part after the dot is the subepisode: "5.2" gives episode 5, subepisode 2, as atoi
      // stops at the dot. A plain "5" gives subepisode 0.
      const size_t dot = number.find('.');
      entry.iSubepisode = dot != std::string::npos ? std::atoi(number.c_str() + dot + 1) : 0;
      entry.cScraperUrl.m_title = Text(episode, "title");
      if (entry.cScraperUrl.m_title.empty())
        entry.cScraperUrl.m_title = GetServices<LocalizedStringServices>()->getLocalizedString(416);
      entry.cScraperUrl.m_id = Text(episode, "id");
      for (; link != nullptr && link->FirstChild() != nullptr;
           link = link->NextSiblingElement("url"))
        entry.cScraperUrl.ParseElement(link);
      const std::string aired = Text(episode, "aired");
      // Only the ten-character form, as in 2004-09-22, sets the date. Any other length, or
      // separators other than dashes as in 2004/09/22, leaves it unset while the episode is still
      // listed.
      if (aired.size() == 10)
      {
        int y = 0;
        int m = 0;
        int d = 0;
        char dash1 = 0;
        char dash2 = 0;
        if (std::sscanf(aired.c_str(), "%4d%c%2d%c%2d", &y, &dash1, &m, &dash2, &d) == 5 &&
            dash1 == '-' && dash2 == '-')
          entry.cDate.SetDate(y, m, d);
      }
      list.push_back(std::move(entry));
    }
  }
  return list;
}

EpisodeList CScraper::GetEpisodeList(XFILE::CCurlFile& http, const CScraperUrl& scrURL)
{
  EpisodeList list;
  if (scrURL.m_url.empty())
    return list;
  LogAnnouncement("ADDON::CScraper::GetEpisodeList", "Searching", scrURL.m_url.front().m_url);

  // The guide's first address follows its pages in the buffers, for functions that build further
  // addresses from it.
  const std::vector<std::string> extras{scrURL.m_url.front().m_url};
  const std::vector<std::string> results = RunQuietly("GetEpisodeList", scrURL, http, &extras);
  return ReadEpisodeGuide(results);
}

bool CScraper::GetVideoDetails(XFILE::CCurlFile& http, const CScraperUrl& scrURL, bool fMovie,
                               CVideoInfoTag& video)
{
  // An empty set has no page to read details from.
  if (scrURL.m_url.empty())
    return false;
  LogAnnouncement("ADDON::CScraper::GetVideoDetails", fMovie ? "Reading movie" : "Reading episode",
                  scrURL.m_url.front().m_url);

  // The record is emptied before the scraper runs, so after a false return its former contents are
  // gone.
  video.Reset();
  // The order is fixed by what the functions expect: with one page in buffer 0, the id is in
  // buffer 1 and the address in buffer 2.
  const std::vector<std::string> extras{scrURL.m_id, scrURL.m_url.front().m_url};
  const std::vector<std::string> results = RunQuietly(fMovie ? "GetDetails" : "GetEpisodeDetails",
                                                      scrURL, http, &extras);
  bool loaded = false;
  for (const std::string& result : results)
  {
    CVRINTinyXML doc;
    doc.Parse(result, TIXML_ENCODING_UTF8);
    if (doc.RootElement() == nullptr)
    {
      CLog::Log(LOGERROR, "%s: Unable to parse XML", "ADDON::CScraper::GetVideoDetails");
      // A text that cannot be read is passed over; one readable "details" element among the
      // results is enough for success.
      continue;
    }
    const TiXmlNode* details = doc.FirstChild("details");
    if (details != nullptr && details->ToElement() != nullptr)
    {
      // Appended: a chained text adds to the main one instead of
      // replacing it.
      video.Load(details->ToElement(), true);
      loaded = true;
    }
    else
      CLog::Log(LOGERROR, "%s: Invalid XML file (want <details>)",
                "ADDON::CScraper::GetVideoDetails");
  }
  return loaded;
}

bool CScraper::GetArtwork(XFILE::CCurlFile& http, CVideoInfoTag& details)
{
  if (details.GetUniqueId().empty())
    return false;
  LogAnnouncement("ADDON::CScraper::GetArtwork", "Reading artwork for", details.GetUniqueId());

  // A copy of the id, which the run needs and which the reset further down would take from the
  // record. With no address to download, it lands in buffer 0.
  const std::vector<std::string> extras{details.GetUniqueId()};
  const std::vector<std::string> results = RunQuietly("GetArt", CScraperUrl(), http, &extras);
  bool ret = false;
  for (size_t i = 0; i < results.size(); ++i)
  {
    CVRINTinyXML doc;
    doc.Parse(results[i], TIXML_ENCODING_UTF8);
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr)
    {
      CLog::Log(LOGERROR, "%s: Unable to parse XML", "ADDON::CScraper::GetArtwork");
      return false;
    }
    // The old details are given up only once the first text has parsed, so a run that fails or
    // returns nothing leaves the record as it was. Later texts are added to the first.
    if (i == 0)
      details.Reset();
    details.Load(root, true);
    ret = true;
  }
  return ret;
}

} // namespace ADDON

namespace ADDON
{

namespace
{

// Each result text read into the record in turn, the later ones appended.
template<class Record>
bool LoadDetails(const std::vector<std::string>& results, Record& record, const char* operation)
{
  // Stays false for an empty list, which is how a failed quiet run arrives here; the record is
  // then not touched.
  bool loaded = false;
  for (size_t i = 0; i < results.size(); ++i)
  {
    CVRINTinyXML doc;
    doc.Parse(results[i], TIXML_ENCODING_UTF8);
    if (doc.RootElement() == nullptr)
    {
      CLog::Log(LOGERROR, "%s: Unable to parse XML", operation);
      return false;
    }
    // The first text is loaded as a new record and each later one with the append flag, so chained
    // texts add to what the main one gave.
    loaded = record.Load(doc.RootElement(), i > 0, false);
  }
  return loaded;
}

} // namespace

bool CScraper::GetAlbumDetails(XFILE::CCurlFile& http, const CScraperUrl& scrURL, CAlbum& album)
{
  if (scrURL.m_url.empty())
    return false;
  CLog::Log(LOGDEBUG,
            "%s: Reading '%s' using %s scraper (file: '%s', content: '%s', version: '%s')",
            "ADDON::CScraper::GetAlbumDetails", scrURL.m_url.front().m_url.c_str(), Name().c_str(),
            Path().c_str(), TranslateContent(Content()).c_str(), Version().asString().c_str());
  return LoadDetails(RunQuietly("GetAlbumDetails", scrURL, http, nullptr), album,
                     "ADDON::CScraper::GetAlbumDetails");
}

bool CScraper::GetArtistDetails(XFILE::CCurlFile& http, const CScraperUrl& scrURL,
                                const std::string& search, CArtist& artist)
{
  if (scrURL.m_url.empty())
    return false;
  CLog::Log(LOGDEBUG,
            "%s: Reading '%s' ('%s') using %s scraper (file: '%s', content: '%s', version: "
            "'%s')",
            "ADDON::CScraper::GetArtistDetails", scrURL.m_url.front().m_url.c_str(), search.c_str(),
            Name().c_str(), Path().c_str(), TranslateContent(Content()).c_str(),
            Version().asString().c_str());
  // The name is only URL-encoded, not converted to the scraper's search encoding as in FindArtist.
  // With one details page it is in buffer 1.
  const std::vector<std::string> extras{CURL::Encode(search)};
  return LoadDetails(RunQuietly("GetArtistDetails", scrURL, http, &extras), artist,
                     "ADDON::CScraper::GetArtistDetails");
}

} // namespace ADDON
