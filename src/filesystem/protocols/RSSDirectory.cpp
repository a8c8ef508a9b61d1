/*
 * Turns an RSS feed into a file item list. GetDirectory answers from a saved listing while that is
 * valid; otherwise it loads the document, runs one CItemParser over the channel and then a fresh
 * one over each item. A parser walks child elements by namespace prefix, writes titles, art and
 * properties straight to its file item and gathers candidate links, from which it picks one path
 * at the end. Expiry times and the replaceable clock are process-wide state behind one lock. The
 * channel has to be parsed before the items, because they borrow its thumb.
 */
#include "filesystem/protocols/RSSDirectory.h"

#include "core/CriticalSection.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "filesystem/CurlFile.h"
#include "filesystem/protocols/RSSDirectoryServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "paths/HTMLUtil.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace XFILE
{

namespace
{

using TimePoint = std::chrono::steady_clock::time_point;

// Ten years.
constexpr int MaxTimeToLiveMinutes = 10 * 366 * 24 * 60;

// Shared by all CRSSDirectory objects; the lock guards both the map and the clock. The listings
// themselves go through CFileItemList's Save() and Load(), and an entry here is what makes
// GetDirectory try Load() at all.
struct SavedListings
{
  CCriticalSection lock;
  // Feed path -> until when its saved listing is valid.
  std::map<std::string, TimePoint> expiry;
  CRSSDirectory::Clock clock;
};

SavedListings& Saved()
{
  // Built on first use; C++ makes the initialisation of a local static thread-safe.
  static SavedListings saved;
  return saved;
}

// A replaced clock runs while the lock is held, so that SetClock cannot swap it during the call.
TimePoint Now()
{
  SavedListings& saved = Saved();
  CScopedLock lock(saved.lock);
  return saved.clock ? saved.clock() : std::chrono::steady_clock::now();
}

// One candidate for the item's path. The numbers stay 0 when the feed leaves their attribute out.
struct MediaLink
{
  // Has to be spelled as in LinkTagOrder: ChooseLink looks links up by those names, and a link
  // with another tag would never be picked.
  std::string tag;
  std::string path;
  std::string mime;
  int width = 0;
  int height = 0;
  int bitrate = 0;
  // In seconds; ChooseLink formats it as a time string.
  int duration = 0;
  int64_t size = 0;
};

// The tags in the order links are chosen from.
const char* const LinkTagOrder[] = {
    "media:content",   "voddler:trailer", "rss:enclosure", "svtplay:broadcasts",
    "svtplay:xmllink", "rss:link",        "rss:guid"};

// Best first. A link of an earlier type anywhere in the item rules out links of the later types.
const char* const PreferredTypes[] = {"video/", "audio/", "application/rss", "image/"};

MediaLink Link(const std::string& tag, const std::string& path, const std::string& mime = "")
{
  MediaLink link;
  link.tag = tag;
  link.path = path;
  link.mime = mime;
  return link;
}

// Reads the first child node alone. An element without children gives an empty string, so callers
// need no null check.
std::string ElementText(const TiXmlElement* element)
{
  const TiXmlNode* child = element->FirstChild();
  return child != nullptr && child->Value() != nullptr ? child->Value() : "";
}

// A missing attribute and an empty one look the same to the caller; code that must tell them apart
// asks the element itself.
std::string Attribute(const TiXmlElement* element, const char* name)
{
  const char* value = element->Attribute(name);
  return value != nullptr ? value : "";
}

// A missing attribute becomes 0, as atoi finds no digits in an empty string; "640px" gives 640.
int AttributeInt(const TiXmlElement* element, const char* name)
{
  return std::atoi(Attribute(element, name).c_str());
}

int64_t AttributeInt64(const TiXmlElement* element, const char* name)
{
  return std::strtoll(Attribute(element, name).c_str(), nullptr, 10);
}

bool HasPictureExtension(const std::string& path)
{
  const std::string extensions = GetServices<PathServices>()->getPictureExtensions();
  return !extensions.empty() && PathUtils::HasExtension(path, extensions);
}

bool HasMediaExtension(const std::string& path)
{
  const auto paths = GetServices<PathServices>();
  for (const std::string& extensions :
       {paths->getVideoExtensions(), paths->getMusicExtensions(), paths->getPictureExtensions()})
  {
    // An empty extension list counts as no match and is not handed to HasExtension.
    if (!extensions.empty() && PathUtils::HasExtension(path, extensions))
      return true;
  }
  return false;
}

// A feed names what the player opens, so a remote document must not reach
// local files, special or add-on paths: only network streams are links.
bool IsAcceptedLink(const std::string& path)
{
  const CURL url(path);
  // Stacks are refused by their protocol, before the stream test is asked.
  return !url.IsProtocol("stack") && PathUtils::IsInternetStream(url, true);
}

std::string WithoutUntrustedOptions(const std::string& path)
{
  // Options follow a '|' in the path. Without one the string is returned untouched, so it does not
  // go through a parse and a rebuild by CURL.
  if (path.find('|') == std::string::npos)
    return path;
  return CCurlFile::WithoutUntrustedOptions(CURL(path)).Get();
}

// One item (or the channel) being read: its file item and the links gathered.
class CItemParser
{
public:
  // Keeps references only: the file item and the feed path string must outlive the parser.
  CItemParser(CFileItem& item, const std::string& feedPath) : m_item(item), m_feedPath(feedPath) {}

  void Parse(const TiXmlElement* element)
  {
    // Links are gathered over the whole element before one is chosen, because the choice depends
    // on the types of all of them and not on their order in the feed.
    Dispatch(element);
    ChooseLink();
    if (!m_item.GetTitle().empty())
      m_item.SetLabel(m_item.GetTitle());
    // The video info tag's steps (duration, plot and outline, the second
    // label from the duration) wait for the tag; an item never holds one yet.
  }

private:
  // Sends each child element to the handler of its prefix: "media:content" is split at the first
  // colon into "media" and "content". Media() calls back here for nested elements, so what a group
  // holds lands on the same item. A prefix without a handler is read as plain RSS by its local
  // name. Names that no handler knows are ignored, which is how the pass over the channel skips
  // its "item" children.
  void Dispatch(const TiXmlElement* parent)
  {
    for (const TiXmlElement* child = parent->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
      const std::string name = child->ValueStr();
      const size_t colon = name.find(':');
      const std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon);
      const std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
      if (prefix == "media")
        Media(local, child);
      else if (prefix == "itunes")
        Itunes(local, child);
      else if (prefix == "voddler")
        Voddler(local, child);
      else if (prefix == "boxee")
        Boxee(local, child);
      else if (prefix == "svtplay")
        SvtPlay(local, child);
      else if (prefix != "zn")
        Rss(local, child);
      // "zn" elements fill the video info tag alone.
    }
  }

  void AddLink(MediaLink link)
  {
    if (!IsAcceptedLink(link.path))
    {
      if (!link.path.empty())
        CLog::Log(LOGDEBUG, "CRSSDirectory: ignored link <%s> of scheme <%s>",
                  CURL::GetRedacted(link.path).c_str(), CURL(link.path).GetProtocol().c_str());
      return;
    }
    // Both the test and the stripping happen before the link is stored, so ChooseLink can use any
    // stored path as it is.
    link.path = WithoutUntrustedOptions(link.path);
    m_links.push_back(std::move(link));
  }

  void SetTitle(const std::string& title)
  {
    // The longer title wins, whichever of "title" and "media:title" comes first; of two equally
    // long ones the first stays.
    if (title.size() > m_item.GetTitle().size())
      m_item.SetTitle(title);
  }

  // A guid may be any identifier, so it counts as a link only when it has a known media extension.
  // The length of an enclosure travels with its link and becomes the item's size only if that link
  // is chosen.
  void Rss(const std::string& name, const TiXmlElement* element)
  {
    const std::string text = ElementText(element);
    if (name == "title")
      SetTitle(text);
    else if (name == "pubDate")
      CRSSDirectory::ParsePubDate(text, m_item.m_dateTime);
    else if (name == "link")
      AddLink(Link("rss:link", text));
    else if (name == "enclosure")
    {
      MediaLink link = Link("rss:enclosure", Attribute(element, "url"), Attribute(element, "type"));
      link.size = AttributeInt64(element, "length");
      AddLink(std::move(link));
    }
    else if (name == "description")
    {
      std::string description = text;
      HTML::CHTMLUtil::RemoveTags(description);
      m_item.SetProperty("description", description);
    }
    else if (name == "guid" && HasMediaExtension(text))
      AddLink(Link("rss:guid", text));
  }

  void Media(const std::string& name, const TiXmlElement* element)
  {
    const std::string text = ElementText(element);
    if (name == "content")
    {
      MediaLink link = Link("media:content", Attribute(element, "url"), Attribute(element, "type"));
      link.width = AttributeInt(element, "width");
      link.height = AttributeInt(element, "height");
      link.bitrate = AttributeInt(element, "bitrate");
      link.duration = AttributeInt(element, "duration");
      link.size = AttributeInt64(element, "fileSize");
      AddLink(std::move(link));
      // Thumbnails, titles and other elements may sit inside the content element and describe the
      // same item.
      Dispatch(element);
    }
    else if (name == "group")
      Dispatch(element);
    else if (name == "thumbnail")
    {
      // The element's text is tried before its url attribute, and neither becomes the thumb
      // without a picture extension.
      if (HasPictureExtension(text))
        m_item.SetArt("thumb", text);
      else if (const std::string url = Attribute(element, "url"); HasPictureExtension(url))
        m_item.SetArt("thumb", url);
    }
    else if (name == "title")
      SetTitle(text);
    else if (name == "description" && !text.empty())
    {
      std::string description = text;
      if (Attribute(element, "type") == "html")
        HTML::CHTMLUtil::RemoveTags(description);
      m_item.SetProperty("description", description);
    }
    else if (name == "category" && !text.empty())
    {
      // Of the schemes only the title type is no tag field.
      if (Attribute(element, "scheme") == "urn:boxee:title-type")
      {
        if (text == "tv")
          m_item.SetProperty("boxee:istvshow", true);
        else if (text == "movie")
          m_item.SetProperty("boxee:ismovie", true);
      }
      else if (Attribute(element, "scheme") == "urn:boxee:source")
        m_item.SetProperty("boxee:provider_source", text);
    }
    else if (name == "keywords")
      m_item.SetProperty("keywords", text);
    // "rating", "credit" and "copyright" fill the video info tag alone.
  }

  void Itunes(const std::string& name, const TiXmlElement* element)
  {
    if (name == "image")
    {
      const char* href = element->Attribute("href");
      m_item.SetArt("thumb", href != nullptr ? href : ElementText(element));
    }
    else if (name == "keywords")
      m_item.SetProperty("keywords", ElementText(element));
    // "summary", "subtitle", "author" and "duration" fill the video info tag.
  }

  void Voddler(const std::string& name, const TiXmlElement* element)
  {
    const std::string text = ElementText(element);
    if (name == "trailer")
      AddLink(Link("voddler:trailer", text, Attribute(element, "type")));
    else if (name == "posterwall")
    {
      // The attribute is taken as it stands, while element text needs a picture extension to be
      // used.
      if (const char* url = element->Attribute("url"))
        m_item.SetArt("fanart", url);
      else if (HasPictureExtension(text))
        m_item.SetArt("fanart", text);
    }
  }

  void Boxee(const std::string& name, const TiXmlElement* element)
  {
    const std::string text = ElementText(element);
    if (name == "image")
      m_item.SetArt("thumb", text);
    else if (name == "user_agent")
      m_item.SetProperty("boxee:user_agent", text);
    else if (name == "content_type")
      m_item.SetMimeType(text);
    else if (name == "release-date")
      m_item.SetProperty("boxee:releasedate", text);
  }

  void SvtPlay(const std::string& name, const TiXmlElement* element)
  {
    const std::string text = ElementText(element);
    if (name == "xmllink")
      AddLink(Link("svtplay:xmllink", text, "application/rss+xml"));
    else if (name == "broadcasts")
    {
      // The link is built from the feed's own address: for a feed whose file name is v1/a, the
      // text 12 gives an address ending in v1/video/list/12. A feed whose file name does not start
      // with v1/ adds no link.
      const CURL feed(m_feedPath);
      if (!TextUtils::StartsWith(feed.GetFileName(), "v1/"))
        return;
      AddLink(Link("svtplay:broadcasts", feed.GetWithoutFilename() + "v1/video/list/" + text,
                   "application/rss+xml"));
    }
  }

  // The types form the outer loop, so their order decides and not the order of the links: an
  // image/ link ahead of an audio/ link still gives "audio/".
  std::string PreferredType() const
  {
    for (const char* type : PreferredTypes)
    {
      for (const MediaLink& link : m_links)
      {
        if (TextUtils::StartsWithNoCase(link.mime, type))
          return type;
      }
    }
    return "";
  }

  // Narrows the links by type, then by tag, then by Replaces(). With a media:content of image/jpeg
  // and an rss:enclosure of audio/mpeg, the preferred type is "audio/"; media:content comes first
  // in the tag order but has no link of that type, so the enclosure is chosen. The first tag with
  // a match ends the search, and later tags are not compared with it. A plain rss:link carries no
  // type, so it loses to any link of a preferred type. Without links the item is left unchanged.
  void ChooseLink()
  {
    const std::string type = PreferredType();
    const int limit = GetServices<RSSDirectoryServices>()->getBandwidth();
    const MediaLink* choice = nullptr;
    for (const char* tag : LinkTagOrder)
    {
      for (const MediaLink& link : m_links)
      {
        if (link.tag != tag || !TextUtils::StartsWith(link.mime, type))
          continue;
        if (choice == nullptr || Replaces(link, *choice, limit))
          choice = &link;
      }
      if (choice != nullptr)
        break;
    }
    if (choice == nullptr)
      return;

    m_item.SetMimeType(choice->mime);
    m_item.SetPath(choice->path);
    m_item.m_dwSize = choice->size;
    if (choice->duration != 0)
      m_item.SetProperty("duration", TextUtils::SecondsToTimeString(choice->duration));
    if (choice->mime == "application/rss+xml" &&
        TextUtils::StartsWithNoCase(choice->path, "http://"))
      m_item.SetPath("rss://" + choice->path.substr(7));
    // Judged by the final path, so this has to follow the rewrite above; it makes a linked feed
    // open as a folder.
    m_item.m_bIsFolder = TextUtils::StartsWithNoCase(m_item.GetPath(), "rss://");
  }

  // Links of equal bit rate, such as two that state none, are decided by picture area: 1280 x 720
  // replaces 640 x 360, and on a tie the earlier link stays. The products are taken in 64 bits,
  // since width and height come from the feed and could overflow an int.
  static bool Replaces(const MediaLink& link, const MediaLink& choice, int limit)
  {
    const bool unlimited = limit == 0;
    if (link.bitrate == choice.bitrate)
      return int64_t{link.width} * link.height > int64_t{choice.width} * choice.height;
    if (!unlimited && link.bitrate > limit)
      return link.bitrate < choice.bitrate;
    return link.bitrate > choice.bitrate;
  }

  CFileItem& m_item;
  const std::string& m_feedPath;
  std::vector<MediaLink> m_links;
};

// Minutes east of UTC of an RFC 822 zone; false for a zone it does not know.
bool ZoneOffset(const std::string& zone, int& minutes)
{
  static const std::map<std::string, int> named = {
      {"UT", 0},        {"UTC", 0},       {"GMT", 0},       {"Z", 0},
      {"EST", -5 * 60}, {"EDT", -4 * 60}, {"CST", -6 * 60}, {"CDT", -5 * 60},
      {"MST", -7 * 60}, {"MDT", -6 * 60}, {"PST", -8 * 60}, {"PDT", -7 * 60}};
  if (zone.empty())
  {
    // A date without a zone is read as UTC.
    minutes = 0;
    return true;
  }
  if ((zone[0] == '+' || zone[0] == '-') && zone.size() == 5 &&
      zone.find_first_not_of("0123456789", 1) == std::string::npos)
  {
    const int hours = std::atoi(zone.substr(1, 2).c_str());
    const int mins = std::atoi(zone.substr(3, 2).c_str());
    // "-0530" gives -(5 * 60 + 30) = -330, and "+0200" gives 120.
    minutes = (zone[0] == '-' ? -1 : 1) * (hours * 60 + mins);
    return true;
  }
  // Zone names match in any letter case; the table holds them in capitals.
  std::string upper = zone;
  TextUtils::ToUpper(upper);
  const auto it = named.find(upper);
  if (it == named.end())
    return false;
  minutes = it->second;
  return true;
}

} // namespace

void CRSSDirectory::SetClock(Clock clock)
{
  // Expiry times already stored are kept and from now on compared with the new clock's time.
  SavedListings& saved = Saved();
  CScopedLock lock(saved.lock);
  saved.clock = std::move(clock);
}

bool CRSSDirectory::ParsePubDate(const std::string& text, CDateTime& date)
{
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string value = text;
  TextUtils::Trim(value);
  // "Ddd, " then "d Mmm yyyy hh:mm:ss" and an optional zone, in English
  // whatever the locale.
  const size_t comma = value.find(", ");
  // In "Sat, 07 Sep 2002 00:00:01 GMT" the comma is at index 3 and substr(5) starts at "07".
  // Splitting at spaces then gives day, month, year, time and zone; four parts mean that the zone
  // was left out.
  if (comma != 3)
    return false;
  const std::vector<std::string> parts = TextUtils::Split(value.substr(5), ' ');
  if (parts.size() < 4 || parts.size() > 5)
    return false;
  int month = 0;
  for (int i = 0; i < 12; ++i)
  {
    if (parts[1] == months[i])
      month = i + 1;
  }
  const std::vector<std::string> clock = TextUtils::Split(parts[3], ':');
  if (month == 0 || clock.size() != 3 || !TextUtils::IsNaturalNumber(parts[0]) ||
      !TextUtils::IsNaturalNumber(parts[2]))
    return false;
  for (const std::string& field : clock)
  {
    // Checked before the conversion below, because atoi would quietly turn text that is no number
    // into 0.
    if (!TextUtils::IsNaturalNumber(field))
      return false;
  }
  int offset = 0;
  if (!ZoneOffset(parts.size() == 5 ? parts[4] : "", offset))
    return false;

  CDateTime utc;
  if (!utc.SetDateTime(std::atoi(parts[2].c_str()), month, std::atoi(parts[0].c_str()),
                       std::atoi(clock[0].c_str()), std::atoi(clock[1].c_str()),
                       std::atoi(clock[2].c_str())))
    return false;
  // Local time east of UTC is ahead, so a positive offset is subtracted: 10:00 +0200 is 08:00 UTC,
  // while 10:00 EST, offset -300, is 15:00 UTC. The span gets the absolute value and the sign
  // picks the operation.
  CDateTimeSpan shift;
  shift.SetDateTimeSpan(0, 0, offset < 0 ? -offset : offset, 0);
  utc = offset > 0 ? utc - shift : utc + shift;
  CDateTime local;
  if (!local.SetFromUTCDateTime(utc))
    return false;
  // Assigned last, so that a failure at any step above leaves the caller's date as it was.
  date = local;
  return true;
}

bool CRSSDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  std::string feedPath = url.Get();
  if (!feedPath.empty() && feedPath.back() == '/')
    feedPath.pop_back();
  // Has to precede Load() below, which is given no path of its own.
  items.SetPath(feedPath);

  {
    SavedListings& saved = Saved();
    // Read before the lock is taken, as Now() takes the same lock.
    const TimePoint now = Now();
    CScopedLock lock(saved.lock);
    const auto it = saved.expiry.find(feedPath);
    if (it != saved.expiry.end())
    {
      // An entry that has run out, or whose listing does not load, is erased and the feed is read
      // anew. The lock stays held during Load().
      if (it->second > now && items.Load())
        return true;
      saved.expiry.erase(it);
    }
  }

  // Read through the document's own file access, stopping at the limit: an
  // endless answer must not fill the memory.
  const size_t maxBytes = GetServices<RSSDirectoryServices>()->getMaxFeedSize();
  CVRINTinyXML document;
  if (!document.LoadFile(feedPath, maxBytes))
  {
    if (document.IsTooLarge())
      CLog::Log(LOGERROR, "feed <%s> is larger than %zu bytes, not listed",
                CURL::GetRedacted(feedPath).c_str(), maxBytes);
    else
      CLog::Log(LOGERROR, "failed to load xml from <%s>. error: <%d>",
                CURL::GetRedacted(feedPath).c_str(), document.ErrorId());
    return false;
  }
  if (document.Error())
  {
    CLog::Log(LOGERROR, "error parsing xml doc from <%s>. error: <%d>",
              CURL::GetRedacted(feedPath).c_str(), document.ErrorId());
    return false;
  }

  const TiXmlElement* rss = document.FirstChildElement("rss");
  const TiXmlElement* channel = rss != nullptr ? rss->FirstChildElement("channel") : nullptr;
  if (channel == nullptr)
    return false;

  // The list is itself a file item, so the channel's title, thumb and chosen link land on it. The
  // thumb must be there before the loop below, which copies it to items that have none.
  CItemParser(items, feedPath).Parse(channel);

  for (const TiXmlElement* element = channel->FirstChildElement("item"); element != nullptr;
       element = element->NextSiblingElement())
  {
    auto item = std::make_shared<CFileItem>();
    CItemParser(*item, feedPath).Parse(element);
    item->SetProperty("isrss", "1");
    if (!item->HasArt("thumb") && items.HasArt("thumb"))
      item->SetArt("thumb", items.GetArt("thumb"));
    // An item without an accepted link still has an empty path; it could not be opened and is left
    // out.
    if (!item->GetPath().empty())
      items.Add(item);
  }

  items.AddSortMethod(SortByNone, 231, CItemLabelMasks("%L", "%D", "%L", ""));
  items.AddSortMethod(SortByLabel, 551, CItemLabelMasks("%L", "%D", "%L", ""));
  items.AddSortMethod(SortBySize, 553, CItemLabelMasks("%L", "%I", "%L", "%I"));
  items.AddSortMethod(SortByDate, 552, CItemLabelMasks("%L", "%J", "%L", "%J"));

  int minutes = 60;
  if (const TiXmlElement* ttl = rss->FirstChildElement("ttl"))
  {
    const std::string text = ElementText(ttl);
    // Bounded so that the expiry stays within the clock's range.
    if (!text.empty())
      minutes = std::clamp(std::atoi(text.c_str()), 0, MaxTimeToLiveMinutes);
  }
  // Counted from the end of parsing. With 0 minutes the next call reads the feed again, since a
  // saved listing needs an expiry later than now.
  const TimePoint expires = Now() + std::chrono::minutes(minutes);

  // Parsing the channel may have replaced the path with the channel's own link. The feed path is
  // put back so that the listing is saved under the path that a later call loads it by.
  items.SetPath(feedPath);
  items.Save();
  // The entry is added only after Save(), so another thread that finds it can expect a saved
  // listing. An entry added by another thread in the meantime is kept, as emplace does not
  // overwrite.
  SavedListings& saved = Saved();
  CScopedLock lock(saved.lock);
  saved.expiry.emplace(feedPath, expires);
  return true;
}

bool CRSSDirectory::Exists(const CURL& url)
{
  // Asks for the address without reading the feed, so true does not mean that the answer can be
  // listed.
  CCurlFile file;
  return file.Exists(url);
}

bool CRSSDirectory::ContainsFiles(const CURL& url)
{
  // Costs a full listing, but one that succeeds is saved, so opening the feed soon afterwards is
  // answered from it. A feed whose items all lack a usable link counts as empty.
  CFileItemList items;
  return GetDirectory(url, items) && items.Size() > 0;
}

} // namespace XFILE
