/*
 * Runs a queue of feed indexes through one thread. Configure and QueueDueFeeds fill the queue
 * through QueueFeed, which starts the thread when none is running; Process fetches each document,
 * parses it and stores its text with one colour character per text character. When the queue is
 * empty, NotifyObserver joins all feeds with BuildTicker and hands them over. The reader's lock
 * guards queue, texts and observer and is released during a fetch. Where the GUI lock is needed
 * too, it is taken first; the reverse order could deadlock.
 */
#include "jobs/services/RssReader.h"

#include "core/AutoBuffer.h"
#include "core/CharsetConverter.h"
#include "core/Event.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "filesystem/File.h"
#include "filesystem/ProtocolFactoryServices.h"
#include "gui/lib/GraphicContextLink.h"
#include "paths/HTMLUtil.h"
#include "paths/URL.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <optional>

namespace
{

constexpr uint32_t NoNetworkString = 15301;
// Feeds carry headlines: a larger answer is broken or hostile.
constexpr size_t MaxFeedSize = 64 * 1024 * 1024;

// May be null; callers then go on without a GUI lock.
CCriticalSection* GuiLock()
{
  return GetServices<GraphicContextLink>()->guiLock();
}

// Drops every "<content:encoded>" section: full articles, often HTML that
// is no XML, would only slow the parse of the headlines.
void RemoveEncodedContent(std::string& text)
{
  static const std::string open = "<content:encoded>";
  static const std::string close = "</content:encoded>";
  for (size_t start = text.find(open); start != std::string::npos; start = text.find(open))
  {
    const size_t end = text.find(close, start);
    // An unclosed section is cut to the end of the text. "a<content:encoded>x</content:encoded>b"
    // becomes "ab".
    text.erase(start, end == std::string::npos ? std::string::npos : end + close.size() - start);
  }
}

} // namespace

CRssReader::CRssReader() : CThread("RSSReader") {}

CRssReader::~CRssReader()
{
  // The fetch thread notifies under the GUI lock; a destroyer holding it would
  // wait for a thread that waits for it.
  CCriticalSection* gui = GuiLock();
  {
    // Taken before the reader's lock, as in NotifyObserver. Once the observer is null under both
    // locks, the fetch thread can no longer call it while it is being stopped.
    std::optional<CScopedLock> guiLock;
    if (gui != nullptr)
      guiLock.emplace(*gui);
    CScopedLock lock(m_lock);
    if (m_observer != nullptr)
      m_observer->OnReaderRelease();
    m_observer = nullptr;
  }
  // Where assertions are compiled out, a hold this thread still has on the GUI lock is given up
  // for the wait and restored afterwards, so the fetch thread can finish.
  const unsigned int held = gui != nullptr ? gui->Exit(0) : 0;
  assert(held == 0 && "an RSS reader must be destroyed without the GUI lock");
  StopThread(true);
  if (gui != nullptr)
    gui->Restore(held);
}

// The order of the calls is the order in which CollectItems joins the parts of an item; a tag
// added twice is shown twice.
void CRssReader::AddTag(const std::string& tag)
{
  CScopedLock lock(m_lock);
  m_tagSet.push_back(tag);
}

void CRssReader::Configure(IRssObserver* observer, const std::vector<std::string>& urls,
                           const std::vector<int>& intervals, int spacesBetweenFeeds, bool rtl)
{
  CScopedLock lock(m_lock);
  m_observer = observer;
  m_spacesBetweenFeeds = spacesBetweenFeeds;
  m_urls = urls;
  m_updateTimes = intervals;
  // Gives each URL an interval: three URLs with the single interval 10 end up with 10, 30 and 30.
  // Surplus intervals are dropped.
  m_updateTimes.resize(m_urls.size(), 30);
  m_rtlText = rtl;
  // The texts and colours must have their slots before a feed is queued, since the fetch thread
  // indexes them by feed number.
  m_feedTexts.assign(m_urls.size(), std::wstring());
  m_feedColours.assign(m_urls.size(), std::wstring());
  m_timestamps.clear();
  for (size_t i = 0; i < m_urls.size(); ++i)
  {
    // QueueFeed takes the same lock again on this thread. A thread it starts has to wait for that
    // lock, so it sees the finished configuration.
    QueueFeed(static_cast<int>(i));
    m_timestamps.push_back(Now());
  }
}

void CRssReader::SetObserver(IRssObserver* observer)
{
  CScopedLock lock(m_lock);
  m_observer = observer;
}

bool CRssReader::IsRunning() const
{
  CScopedLock lock(m_lock);
  return m_isRunning;
}

// An index out of range is not queued, but an idle reader still starts a run, which then only
// hands over the present ticker.
void CRssReader::QueueFeed(int index)
{
  CScopedLock lock(m_lock);
  if (index >= 0 && static_cast<size_t>(index) < m_urls.size())
    m_queue.push_back(index);
  if (m_isRunning)
    return;
  // The earlier run has left the fetch loop and takes no lock of ours.
  WaitForThreadExit(CEvent::Infinite);
  // Set here rather than by the new thread, so that another call made before that thread gets
  // going does not create a second one.
  m_isRunning = true;
  Create(false, 65536);
}

void CRssReader::QueueDueFeeds()
{
  CScopedLock lock(m_lock);
  const auto now = Now();
  for (size_t i = 0; i < m_timestamps.size() && i < m_updateTimes.size(); ++i)
  {
    const auto age = std::chrono::duration_cast<std::chrono::minutes>(now - m_timestamps[i]);
    // Whole minutes are compared and must exceed the interval: with 30, an age of 30 minutes 59
    // seconds is not yet due, 31 minutes is.
    if (age.count() <= m_updateTimes[i])
      continue;
    CLog::Log(LOGDEBUG, "Updating RSS");
    // Restarted when the feed is queued, not when it arrives. Otherwise a slow or failing feed
    // would be queued again on the next call.
    m_timestamps[i] = now;
    QueueFeed(static_cast<int>(i));
  }
}

RssTicker CRssReader::BuildTicker() const
{
  CScopedLock lock(m_lock);
  const int spaces = std::max(m_spacesBetweenFeeds, 0);
  RssTicker ticker(static_cast<size_t>(spaces), uint32_t{' '});
  for (size_t feed = 0; feed < m_feedTexts.size(); ++feed)
  {
    // The gap precedes each feed, on top of the one at the very start. With 2 spaces, the feeds
    // "ab" and "c" give four spaces, "ab", two spaces, "c".
    ticker.insert(ticker.end(), static_cast<size_t>(spaces), uint32_t{' '});
    const std::wstring& text = m_feedTexts[feed];
    const std::wstring& colours = m_feedColours[feed];
    for (size_t i = 0; i < text.size(); ++i)
    {
      // The stored digit becomes a number above the character bits: an "A" with colour '2' ends up
      // as 0x20041.
      const uint32_t colour = static_cast<uint32_t>(colours[i] - L'0') << 16;
      const uint32_t c = static_cast<uint32_t>(text[i]);
      if (c < 0x10000)
      {
        ticker.push_back(colour | c);
        continue;
      }
      // Beyond the basic plane a character takes two UTF-16 units.
      const uint32_t v = c - 0x10000;
      // For 0x1F600, v is 0xF600, and the two units are 0xD83D and 0xDE00. Both carry the colour
      // of the character.
      ticker.push_back(colour | (0xD800 + (v >> 10)));
      ticker.push_back(colour | (0xDC00 + (v & 0x3FF)));
    }
  }
  return ticker;
}

void CRssReader::NotifyObserver()
{
  {
    CScopedLock lock(m_lock);
    if (m_observer == nullptr)
      return;
  }
  // Built before the GUI lock is taken, so the GUI is not held up by the joining. An empty ticker
  // is not handed over.
  const RssTicker ticker = BuildTicker();
  if (ticker.empty())
    return;
  CCriticalSection* gui = GuiLock();
  std::optional<CScopedLock> guiLock;
  if (gui != nullptr)
    guiLock.emplace(*gui);
  CScopedLock lock(m_lock);
  // Checked again because no lock was held in between, and the observer may have been changed or
  // removed.
  if (m_observer != nullptr)
    m_observer->OnTickerUpdate(ticker);
}

std::chrono::steady_clock::time_point CRssReader::Now() const
{
  return std::chrono::steady_clock::now();
}

bool CRssReader::PauseBeforeRetry(unsigned int milliseconds)
{
  Sleep(milliseconds);
  return !m_bStop;
}

void CRssReader::Process()
{
  for (;;)
  {
    int feed = -1;
    std::string url;
    {
      CScopedLock lock(m_lock);
      if (m_queue.empty() || m_bStop)
      {
        // NotifyObserver takes the GUI lock and then this one, so this one must be free before the
        // call.
        lock.Leave();
        NotifyObserver();
        CScopedLock again(m_lock);
        // A feed queued while the ticker was handed over is fetched by this
        // run: QueueFeed starts no thread while the flag is set. Cleared
        // here, not on exit, since QueueFeed waits for the exit under the lock.
        if (m_queue.empty() || m_bStop)
        {
          m_isRunning = false;
          return;
        }
        continue;
      }
      feed = m_queue.front();
      m_queue.pop_front();
      // The old text goes as soon as the feed is taken up. If the fetch or the parse then fails,
      // the feed stays blank until a later run succeeds.
      m_feedTexts[feed].clear();
      m_feedColours[feed].clear();
      url = m_urls[feed];
    }

    const CURL parsed(url);
    const bool http = parsed.IsProtocol("http") || parsed.IsProtocol("https");
    std::string document;
    std::string charset;
    if (http && !GetServices<ProtocolFactoryServices>()->isNetworkAvailable())
    {
      CLog::Log(LOGWARNING, "RSS: No network connection");
      // The message is dressed as a feed with one item directly under the root, so the normal
      // parsing turns it into ticker text.
      document = "<rss><item><title>" +
                 GetServices<LocalizedStringServices>()->getLocalizedString(NoNetworkString) +
                 "</title></item></rss>";
    }
    else
      Fetch(url, http, document, charset);

    // Fetch leaves the document empty when every attempt failed or a stop ended it.
    if (document.empty())
      continue;
    // Held through the parse, which writes the texts and colours that BuildTicker reads from other
    // threads. Without an observer the document is dropped.
    CScopedLock lock(m_lock);
    if (m_observer == nullptr)
      continue;
    RemoveEncodedContent(document);
    if (ParseDocument(document, feed, charset))
      CLog::Log(LOGDEBUG, "Parsed rss feed: %s", CURL::GetRedacted(url).c_str());
  }
}

void CRssReader::Fetch(const std::string& url, bool http, std::string& document,
                       std::string& charset)
{
  const std::string shown = CURL::GetRedacted(url);
  XFILE::CCurlFile curl;
  curl.SetUserAgent(GetServices<CurlServices>()->getUserAgent());
  curl.SetTimeout(2);
  const auto start = Now();
  for (int attempt = 1; attempt <= Attempts && !m_bStop; ++attempt)
  {
    // Checked only before an attempt, so one already begun may run past the budget. Two pauses
    // take 10 of the 15 seconds: the third HTTP attempt is made only if the first two took less
    // than 5 together.
    if (Now() - start >= std::chrono::milliseconds(FetchBudgetMs))
    {
      CLog::Log(LOGERROR, "Timeout while retrieving rss feed: %s", shown.c_str());
      break;
    }
    // Other protocols go through the file layer and are retried at once, without the pause.
    if (!http)
    {
      XFILE::CFile file;
      CAutoBuffer buffer;
      const ssize_t read = file.LoadFile(CURL(url), buffer, MaxFeedSize);
      if (read > 0)
      {
        document.assign(buffer.get(), static_cast<size_t>(read));
        break;
      }
      continue;
    }
    if (curl.Open(CURL(url)) && curl.ReadAll(document, MaxFeedSize))
    {
      charset = curl.GetContentCharset();
      CLog::Log(LOGDEBUG, "Got rss feed: %s", shown.c_str());
      break;
    }
    // Anything a failed read left behind would otherwise reach the parser after the last attempt.
    document.clear();
    curl.Close();
    if (attempt == Attempts)
      CLog::Log(LOGERROR, "Unable to obtain rss feed: %s", shown.c_str());
    else if (!PauseBeforeRetry(RetryPauseMs))
      break;
  }
  curl.Close();
}

// Called with the reader's lock held. The result of Parse is not looked at: ParseFeed works on the
// tree there is and returns false when it has no root.
bool CRssReader::ParseDocument(const std::string& text, int feed, const std::string& charset)
{
  m_xml.Clear();
  m_xml.Parse(text, charset);
  CLog::Log(LOGDEBUG, "RSS feed encoding: %s", m_xml.GetUsedCharset().c_str());
  return ParseFeed(feed);
}

bool CRssReader::ParseFeed(int feed)
{
  const TiXmlElement* root = m_xml.RootElement();
  if (root == nullptr)
    return false;
  const std::string name = root->ValueStr();
  // A substring match, so that a prefixed root such as "rdf:RDF" is accepted as well.
  if (name.find("rss") == std::string::npos && name.find("rdf") == std::string::npos)
    return false;

  if (const TiXmlElement* channel = root->FirstChildElement("channel"))
  {
    const TiXmlElement* title = channel->FirstChildElement("title");
    if (title != nullptr && title->FirstChild() != nullptr)
    {
      // Three separate calls, because right-to-left text is built by prepending: "News" becomes "
      // :News" there and "News: " otherwise.
      AppendText(ToWide(title->FirstChild()->ValueStr()), '2', feed);
      AppendText(L":", '2', feed);
      AppendText(L" ", '2', feed);
    }
    CollectItems(channel, feed);
  }
  // RDF feeds place their items beside the channel rather than inside it, so the root is searched
  // too.
  CollectItems(root, feed);

  std::wstring& text = m_feedTexts[feed];
  std::wstring& colours = m_feedColours[feed];
  if (text.size() > 3)
  {
    // Each item part brings its own separator, which leaves one too many: "News: A - B - " becomes
    // "News: A - B". In right-to-left text the surplus one is at the front.
    if (!m_rtlText && text.compare(text.size() - 3, 3, L" - ") == 0)
    {
      text.erase(text.size() - 3);
      // The colours must shrink with the text, since BuildTicker reads both at the same position.
      colours.erase(colours.size() - 3);
    }
    else if (m_rtlText && text.compare(0, 3, L" - ") == 0)
    {
      text.erase(0, 3);
      colours.erase(0, 3);
    }
  }
  return true;
}

void CRssReader::CollectItems(const TiXmlElement* element, int feed)
{
  if (m_tagSet.empty())
    m_tagSet.push_back("title");

  for (const TiXmlElement* item = element->FirstChildElement("item"); item != nullptr;
       item = item->NextSiblingElement("item"))
  {
    // Collected by name first, so that the parts appear in the order of the tag set and not in
    // that of the document.
    std::map<std::string, std::wstring> texts;
    for (const TiXmlNode* child = item->FirstChild(); child != nullptr;
         child = child->NextSibling())
    {
      const std::string name = child->ValueStr();
      if (std::find(m_tagSet.begin(), m_tagSet.end(), name) == m_tagSet.end() ||
          child->FirstChild() == nullptr)
        continue;
      const TiXmlNode* value = child->FirstChild();
      // A text node's value is its text, an element's value is its tag name; the test below relies
      // on that.
      std::string text = value->ValueStr();
      // An element that only marks the direction of its text.
      if (text == "div" || text == "span")
      {
        const TiXmlNode* inner = value->FirstChild();
        text = inner != nullptr ? inner->ValueStr() : "";
      }
      std::wstring decoded;
      HTML::CHTMLUtil::ConvertHtmlEntities(ToWide(text), decoded);
      // When an item repeats an element, the first one is kept.
      texts.emplace(name, decoded);
    }

    bool headline = true;
    for (const std::string& tag : m_tagSet)
    {
      const auto it = texts.find(tag);
      if (it == texts.end())
        continue;
      // The first tag found in the item gets the headline colour, even if it is not the first of
      // the tag set.
      AppendText(it->second, headline ? '1' : '0', feed);
      AppendText(L" - ", '0', feed);
      headline = false;
    }
  }
}

// Adds text and colours of equal length, at the front for right-to-left feeds, so later pieces
// stand to the left of earlier ones.
void CRssReader::AppendText(const std::wstring& text, char colour, int feed)
{
  const std::wstring colours(text.size(), static_cast<wchar_t>(colour));
  if (m_rtlText)
  {
    m_feedTexts[feed].insert(0, text);
    m_feedColours[feed].insert(0, colours);
    return;
  }
  m_feedTexts[feed] += text;
  m_feedColours[feed] += colours;
}

std::wstring CRssReader::ToWide(const std::string& utf8) const
{
  std::wstring wide;
  CCharsetConverter::Utf8ToWide(utf8, wide, m_rtlText, false, false);
  return wide;
}
