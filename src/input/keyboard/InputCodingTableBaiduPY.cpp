/*
 * Looks up words for a typed code over the web without blocking the GUI thread.
 * RequestCandidatePage queues the code and wakes Process, which builds the address, fetches the
 * body and passes it to HandleResponse. That stores the words under a new number and posts the
 * number to the active window, so that TakeCandidates can collect them. Both threads share the
 * current code, page range, queue and answers under m_CS, which is released during the network
 * read and the parsing. Queued codes are fetched only while the worker runs, from Start to Stop.
 */
#include "input/keyboard/InputCodingTableBaiduPY.h"

#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "filesystem/CurlFile.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "paths/URL.h"

#include <arpa/inet.h>
#include <cctype>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>

namespace
{
constexpr int PageSize = 20;

// Works byte by byte, so a space becomes "%20" and a two-byte UTF-8 character becomes two groups.
// Characters such as '&' are encoded too and cannot split the query. The unsigned type keeps bytes
// above 127 from turning negative in isalnum and in the shift.
std::string PercentEncode(const std::string& text)
{
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text)
  {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
    {
      out += static_cast<char>(c);
      continue;
    }
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

bool IsLoopbackAddress(const std::string& host)
{
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Plain HTTP is for a server on this machine only: a numeric loopback
// address, or "localhost" when every address it resolves to is one. A name
// that merely starts like one ("127.0.0.1.example") is another host.
bool IsLoopback(std::string host)
{
  // An IPv6 host may come in URL brackets, which inet_pton does not accept: "[::1]" becomes "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (IsLoopbackAddress(host))
    return true;
  if (!TextUtils::EqualsNoCase(host, "localhost"))
    return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return false;
  // One address outside loopback is enough to refuse the name, and it ends the loop.
  bool loopback = true;
  for (const addrinfo* entry = found; entry != nullptr && loopback; entry = entry->ai_next)
  {
    char text[INET6_ADDRSTRLEN] = {};
    const void* address =
        entry->ai_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr);
    // The family is tested first, so the address is read only when it has one of the two layouts
    // chosen above.
    loopback = (entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
               inet_ntop(entry->ai_family, address, text, sizeof(text)) != nullptr &&
               IsLoopbackAddress(text);
  }
  freeaddrinfo(found);
  return loopback;
}

// Gives -1 for anything but a hexadecimal digit, which UnescapeUnicode takes as the end of the
// word.
int HexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}
} // namespace

CInputCodingTableBaiduPY::CInputCodingTableBaiduPY(const std::string& strUrl)
    : CThread("BaiduPYApi"), m_url(strUrl)
{
  m_codechars = "abcdefghijklmnopqrstuvwxyz";
}

// The worker uses the members of this object, so it has to end before they are destroyed.
CInputCodingTableBaiduPY::~CInputCodingTableBaiduPY()
{
  Stop();
}

void CInputCodingTableBaiduPY::Start()
{
  // The zero timeout only asks whether an earlier worker has ended; while one is still running, a
  // second Start changes nothing.
  std::unique_lock<CCriticalSection> lock(m_CS);
  // A worker that ended after Stop is made anew.
  if (!WaitForThreadExit(0))
    return;
  Create(false);
}

void CInputCodingTableBaiduPY::Stop()
{
  // m_CS is not held here, because the worker may need it to finish its current item before it can
  // end.
  m_Event.Set();
  StopThread(true);
  m_initialized = false;
}

bool CInputCodingTableBaiduPY::RequestCandidatePage(const std::string& code, bool firstPage)
{
  if (code.empty())
    return false;
  {
    std::unique_lock<CCriticalSection> lock(m_CS);
    // A next page counts as such only for the code already current; with another code it is
    // treated as a first page. HandleResponse has by then moved the range on, for example from
    // 0..20 to 20..40.
    if (!firstPage && code == m_code)
    {
      if (m_lastpage)
        return false;
    }
    else
    {
      m_api_begin = 0;
      m_api_end = PageSize;
      m_lastpage = false;
      // Answers for an earlier code are never asked for again.
      if (code != m_code)
        m_responses.clear();
      m_code = code;
    }
    // Only the code is queued. The worker reads the page range when it takes the item, so two
    // next-page requests in a row get successive pages if the first answer was full.
    m_work.push_back(code);
  }
  m_Event.Set();
  return true;
}

// Each answer can be taken once: the words are moved out and the entry erased. An unknown or
// already taken number gives an empty list.
std::vector<std::wstring> CInputCodingTableBaiduPY::TakeCandidates(int responseNumber)
{
  std::unique_lock<CCriticalSection> lock(m_CS);
  const auto found = m_responses.find(responseNumber);
  if (found == m_responses.end())
    return {};
  std::vector<std::wstring> words = std::move(found->second);
  m_responses.erase(found);
  return words;
}

void CInputCodingTableBaiduPY::Process()
{
  m_initialized = true;
  // Waiting on both events lets a stop request end the wait when no work arrives.
  CEventGroup events{&m_Event, &m_StopEvent};
  while (!m_bStop)
  {
    events.Wait();
    // One wake-up may stand for several queued codes, so the queue is drained before the next
    // wait, with the stop flag checked between fetches.
    while (!m_bStop)
    {
      std::string code;
      std::string url;
      {
        std::unique_lock<CCriticalSection> lock(m_CS);
        if (m_work.empty())
          break;
        code = m_work.front();
        m_work.pop_front();
        url = BuildUrl(m_url, code, m_api_begin, m_api_end);
      }
      std::string body;
      // A refused address or failed fetch posts no message and leaves the page range alone, so the
      // same page can be requested again.
      if (!url.empty() && Fetch(url, body))
        HandleResponse(code, body);
    }
  }
}

bool CInputCodingTableBaiduPY::Fetch(const std::string& url, std::string& body)
{
  XFILE::CCurlFile file;
  // Only https may go on to another server: plain HTTP was let through for
  // this machine alone.
  const CURL parsed(url);
  file.SetFollowRedirects(parsed.GetProtocol() != "http");
  bool read = false;
  if (file.Open(parsed))
  {
    char buffer[16384];
    read = true;
    while (true)
    {
      const ssize_t count = file.Read(buffer, sizeof(buffer) - 1);
      if (count == 0)
        break;
      // The sign is tested before the cast, which would turn an error into a huge size. A body of
      // exactly MaxAnswerSize still passes; on failure the part already read stays in body, and
      // the caller ignores it.
      if (count < 0 || body.size() + static_cast<size_t>(count) > MaxAnswerSize)
      {
        read = false;
        break;
      }
      body.append(buffer, static_cast<size_t>(count));
    }
  }
  file.Close();
  return read;
}

void CInputCodingTableBaiduPY::HandleResponse(const std::string& code, const std::string& body)
{
  {
    // An early check that saves parsing an outdated answer; the lock is then dropped so that
    // typing does not wait for the parser.
    std::unique_lock<CCriticalSection> lock(m_CS);
    if (code != m_code)
      return;
  }
  std::vector<std::wstring> words = ParseAnswer(body);

  CGUIMessage message(GuiMsgCodingtableLookupCompleted, 0, 0);
  {
    std::unique_lock<CCriticalSection> lock(m_CS);
    // The user may have typed on while the body was parsed.
    if (code != m_code)
      return;
    // A full page suggests that more follow, so the range moves on by 20. A shorter one, even an
    // empty one after exactly 20 words, marks the end, and RequestCandidatePage then refuses
    // further pages.
    if (words.size() >= PageSize)
    {
      m_api_begin += PageSize;
      m_api_end += PageSize;
    }
    else
    {
      m_lastpage = true;
    }
    // Numbers start at 1 and grow with each stored answer; the message is rebuilt to carry the new
    // one.
    m_responses[++m_messagecounter] = std::move(words);
    message = CGUIMessage(GuiMsgCodingtableLookupCompleted, 0, 0, m_messagecounter);
    message.SetStringParam(code);
  }
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.SendThreadMessage(message, manager.GetActiveWindowID());
}

std::string CInputCodingTableBaiduPY::BuildUrl(const std::string& format, const std::string& code,
                                               int start, int end)
{
  const std::pair<std::string, std::string> fields[] = {{"{code}", PercentEncode(code)},
                                                        {"{start}", std::to_string(start)},
                                                        {"{end}", std::to_string(end)}};
  std::string url;
  // One pass over the format, so inserted values are not searched for placeholders again. With
  // code "ni" and start 20, "q={code}&from={start}" gives "q=ni&from=20"; unknown braces are
  // copied as they are.
  for (size_t i = 0; i < format.size();)
  {
    bool replaced = false;
    for (const auto& [name, value] : fields)
    {
      if (format.compare(i, name.size(), name) == 0)
      {
        url += value;
        i += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced)
      url += format[i++];
  }

  // The finished address is checked, not the format, because the inserted values are part of what
  // will be opened.
  const CURL parsed(url);
  const std::string& protocol = parsed.GetProtocol();
  if (protocol == "https" || (protocol == "http" && IsLoopback(parsed.GetHostName())))
    return url;
  return {};
}

std::vector<std::wstring> CInputCodingTableBaiduPY::ParseAnswer(const std::string& body)
{
  std::vector<std::wstring> words;
  // Only the text up to a NUL byte is searched.
  const std::string text(body.c_str());
  CRegExp entry(false, CRegExp::Utf8Mode::Ascii);
  if (!entry.RegComp("\\[\"(.+?)\",[^\\]]+\\]"))
    return words;
  int position = 0;
  while ((position = entry.RegFind(text, static_cast<unsigned>(position))) >= 0)
  {
    words.push_back(UnescapeUnicode(entry.GetMatch(1)));
    // Continues behind the whole entry; a match is never empty, so the loop advances.
    position += entry.GetGroupLength(0);
  }
  return words;
}

std::wstring CInputCodingTableBaiduPY::UnescapeUnicode(const std::string& escaped)
{
  std::wstring word;
  // Groups of "\uXXXX"; anything else ends the word.
  for (size_t i = 0; i + 6 <= escaped.size(); i += 6)
  {
    if (escaped[i] != '\\' || escaped[i + 1] != 'u')
      break;
    int value = 0;
    for (size_t d = i + 2; d < i + 6; ++d)
    {
      const int digit = HexValue(escaped[d]);
      if (digit < 0)
        return word;
      // Four digits build one value: 4f60 goes through 4, 79 and 1270 to 20320, which is 0x4F60.
      value = value * 16 + digit;
    }
    word += static_cast<wchar_t>(value);
  }
  return word;
}
