#include "input/keyboard/InputCodingTableBaiduPY.h"

#include "core/RegExp.h"
#include "filesystem/CurlFile.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "paths/URL.h"

#include <cctype>
#include <mutex>

namespace
{
constexpr int PageSize = 20;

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

bool IsLoopback(const std::string& host)
{
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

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

CInputCodingTableBaiduPY::~CInputCodingTableBaiduPY()
{
  Stop();
}

void CInputCodingTableBaiduPY::Start()
{
  std::unique_lock<CCriticalSection> lock(m_CS);
  // A worker that ended after Stop is made anew.
  if (!WaitForThreadExit(0))
    return;
  Create(false);
}

void CInputCodingTableBaiduPY::Stop()
{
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
    m_work.push_back(code);
  }
  m_Event.Set();
  return true;
}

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
  CEventGroup events{&m_Event, &m_StopEvent};
  while (!m_bStop)
  {
    events.Wait();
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
      if (!url.empty() && Fetch(url, body))
        HandleResponse(code, body);
    }
  }
}

bool CInputCodingTableBaiduPY::Fetch(const std::string& url, std::string& body)
{
  XFILE::CCurlFile file;
  bool read = false;
  if (file.Open(CURL(url)))
  {
    char buffer[16384];
    read = true;
    while (true)
    {
      const ssize_t count = file.Read(buffer, sizeof(buffer) - 1);
      if (count == 0)
        break;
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
    if (words.size() >= PageSize)
    {
      m_api_begin += PageSize;
      m_api_end += PageSize;
    }
    else
    {
      m_lastpage = true;
    }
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
      value = value * 16 + digit;
    }
    word += static_cast<wchar_t>(value);
  }
  return word;
}
