#include "paths/URL.h"

#include "core/Log.h"
#include "core/PercentEncoding.h"
#include "core/TextUtils.h"
#include "paths/URLServices.h"

#include <charconv>
#include <cstdio>
#include <initializer_list>

namespace
{

const char* const kUserPlaceholder = "USERNAME";
const char* const kPasswordPlaceholder = ":PASSWORD";
const char* const kStackSeparator = " , ";
// Real paths nest a few levels; deeper nesting is only descended this far.
const int kMaxInnerDepth = 16;

bool IsOneOf(const std::string& protocol, std::initializer_list<const char*> names)
{
  for (const char* name : names)
  {
    if (protocol == name)
      return true;
  }
  return false;
}

// Their file names hold other paths, options and "|" included.
bool KeepsWholeRest(const std::string& protocol)
{
  return IsOneOf(protocol,
                 {"special", "stack", "virtualpath", "multipath", "filereader", "resource"});
}

// Library and virtual trees: what looks like a host is the first folder.
bool KeepsNoHost(const std::string& protocol)
{
  return IsOneOf(protocol, {"iso9660", "musicdb", "videodb", "sources", "pvr"});
}

bool IsAsciiAlpha(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsUnreserved(char c)
{
  if (IsAsciiAlpha(c) || (c >= '0' && c <= '9'))
    return true;
  switch (c)
  {
    case '-':
    case '_':
    case '.':
    case '!':
    case '(':
    case ')':
      return true;
    default:
      return false;
  }
}

bool IsAllDigits(const std::string& text)
{
  if (text.empty())
    return false;
  for (char c : text)
  {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

} // namespace

CURL::CURL(const std::string& url)
{
  // A new record has nothing to reset: a path without a protocol is only
  // its file name.
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos || schemeEnd == 0)
  {
    SetFileName(url);
    return;
  }
  Parse(url);
}

void CURL::Reset()
{
  *this = CURL();
}

void CURL::Parse(const std::string& url)
{
  Reset();

  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos || schemeEnd == 0)
  {
    SetFileName(url);
    return;
  }

  m_strProtocol = url.substr(0, schemeEnd);
  TextUtils::ToLower(m_strProtocol);
  std::string rest = url.substr(schemeEnd + 3);
  if (KeepsWholeRest(m_strProtocol))
  {
    SetFileName(rest);
    return;
  }

  const size_t pipe = rest.find('|');
  if (pipe != std::string::npos)
  {
    // Taken as it stands: a second '|' belongs to the options.
    m_strProtocolOptions = rest.substr(pipe + 1);
    m_protocolOptions.AddOptions(m_strProtocolOptions);
    rest.erase(pipe);
  }

  const size_t question = rest.find('?');
  if (question != std::string::npos)
  {
    m_strOptions = rest.substr(question);
    m_options.AddOptions(m_strOptions);
    rest.erase(question);
  }

  if (KeepsNoHost(m_strProtocol))
  {
    SetFileName(rest);
    return;
  }

  const size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  const std::string fileName = slash == std::string::npos ? "" : rest.substr(slash + 1);

  // The last '@': user details are written encoded, so an '@' before it belongs to them.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos)
  {
    std::string user = authority.substr(0, at);
    authority.erase(0, at + 1);
    const size_t colon = user.find(':');
    if (colon != std::string::npos)
    {
      m_strPassword = Decode(user.substr(colon + 1));
      user.erase(colon);
    }
    if (m_strProtocol == "smb")
    {
      const size_t semicolon = user.find(';');
      if (semicolon != std::string::npos)
      {
        m_strDomain = Decode(user.substr(0, semicolon));
        user.erase(0, semicolon + 1);
      }
    }
    m_strUserName = Decode(user);
  }

  if (IsHostEncoded())
  {
    m_strHostName = Decode(authority);
  }
  else
  {
    const size_t colon = authority.rfind(':');
    const std::string portText = colon == std::string::npos ? std::string()
                                                            : authority.substr(colon + 1);
    // Port 0 means none, so ":0" stays part of the host and the text survives a rebuild.
    int port = 0;
    if (IsAllDigits(portText) &&
        std::from_chars(portText.data(), portText.data() + portText.size(), port).ec ==
            std::errc() &&
        port > 0 && port <= 65535)
    {
      m_iPort = port;
      authority.erase(colon);
    }
    m_strHostName = authority;
  }

  SetFileName(fileName);
}

std::string CURL::UserPart(bool redact) const
{
  if (m_strUserName.empty() && m_strPassword.empty() && m_strDomain.empty())
    return "";

  std::string part;
  if (redact)
  {
    part = kUserPlaceholder;
    if (!m_strPassword.empty())
      part += kPasswordPlaceholder;
    return part + "@";
  }

  if (!m_strDomain.empty())
    part = Encode(m_strDomain) + ";";
  part += Encode(m_strUserName);
  if (!m_strPassword.empty())
    part += ":" + Encode(m_strPassword);
  return part + "@";
}

std::string CURL::HostPart(bool stripInner, bool redact, int depth) const
{
  if (!IsHostEncoded())
    return m_strHostName;
  if (!stripInner)
    return Encode(m_strHostName);
  return Encode(StripUserDetails(m_strHostName, redact, depth + 1));
}

std::string CURL::Build(bool withUser, bool redact, bool withOptions, int depth) const
{
  if (m_strProtocol.empty())
    return m_strFileName;

  std::string authority;
  if (withUser)
    authority = UserPart(false);
  else if (redact)
    authority = UserPart(true);
  authority += HostPart(!withUser, redact, depth);
  if (m_iPort > 0)
    authority += ":" + std::to_string(m_iPort);

  std::string url = m_strProtocol + "://" + authority;
  const bool hostless = KeepsWholeRest(m_strProtocol) || KeepsNoHost(m_strProtocol);
  if (!hostless || !authority.empty())
    url += '/';

  if (!withUser && IsProtocol("stack"))
    url += StripStackMembers(m_strFileName, redact, depth + 1);
  else if (!withUser && IsProtocol("multipath"))
    url += StripMultiPathMembers(m_strFileName, redact, depth + 1);
  else
    url += m_strFileName;

  if (!withOptions)
    return url;
  url += m_strOptions;
  if (!m_strProtocolOptions.empty())
    url += "|" + m_strProtocolOptions;
  return url;
}

std::string CURL::StripUserDetails(const std::string& path, bool redact, int depth)
{
  if (depth > kMaxInnerDepth)
    return path;
  const CURL url(path);
  if (url.m_strProtocol.empty())
    return path;
  return url.Build(false, redact, true, depth);
}

// Members of a stack or multi-path URL carry their own user details.
std::string CURL::StripStackMembers(const std::string& members, bool redact, int depth)
{
  std::string result;
  size_t start = 0;
  while (true)
  {
    const size_t end = members.find(kStackSeparator, start);
    std::string member = members.substr(start, end == std::string::npos ? end : end - start);
    TextUtils::Replace(member, ",,", ",");
    member = StripUserDetails(member, redact, depth);
    TextUtils::Replace(member, ",", ",,");
    result += member;
    if (end == std::string::npos)
      return result;
    result += kStackSeparator;
    start = end + 3;
  }
}

std::string CURL::StripMultiPathMembers(const std::string& members, bool redact, int depth)
{
  std::string result;
  size_t start = 0;
  while (start < members.size())
  {
    size_t end = members.find('/', start);
    if (end == std::string::npos)
      end = members.size();
    const std::string member = Decode(members.substr(start, end - start));
    result += Encode(StripUserDetails(member, redact, depth));
    if (end < members.size())
      result += '/';
    start = end + 1;
  }
  return result;
}

std::string CURL::Get() const
{
  return Build(true, false, true, 0);
}

std::string CURL::GetWithoutOptions() const
{
  return Build(true, false, false, 0);
}

std::string CURL::GetWithoutUserDetails(bool redact) const
{
  return Build(false, redact, true, 0);
}

std::string CURL::GetRedacted() const
{
  return GetWithoutUserDetails(true);
}

std::string CURL::GetRedacted(const std::string& path)
{
  return CURL(path).GetRedacted();
}

std::string CURL::GetWithoutFilename() const
{
  if (m_strProtocol.empty())
    return "";

  std::string url = m_strProtocol + "://";
  if (m_strHostName.empty())
    return url;

  url += UserPart(false) + HostPart(false, false, 0);
  if (m_iPort > 0)
    url += ":" + std::to_string(m_iPort);
  return url + "/";
}

std::string CURL::GetFileNameWithoutPath() const
{
  if (HasArchiveHost() && m_strFileName.empty())
    return CURL(m_strHostName).GetFileNameWithoutPath();

  const char* separators = m_strProtocol.empty() ? "/\\" : "/";
  std::string file = m_strFileName;
  if (!file.empty() && std::string(separators).find(file.back()) != std::string::npos)
    file.pop_back();
  const size_t last = file.find_last_of(separators);
  return last == std::string::npos ? file : file.substr(last + 1);
}

std::string CURL::GetTranslatedProtocol() const
{
  if (IsOneOf(m_strProtocol, {"shout", "dav", "rss"}))
    return "http";
  if (m_strProtocol == "davs")
    return "https";
  return m_strProtocol;
}

void CURL::SetProtocol(const std::string& protocol)
{
  m_strProtocol = protocol;
  TextUtils::ToLower(m_strProtocol);
}

void CURL::SetFileName(const std::string& fileName)
{
  m_strFileName = fileName;

  // Read from the copy: fileName may be one of the parts set here.
  const std::string& name = m_strFileName;
  // Plain loops: a search for either slash looks each character up in the
  // set with a call of its own, and every path is named this way.
  const bool backslash = m_strProtocol.empty();
  const auto isSeparator = [backslash](char c) { return c == '/' || (backslash && c == '\\'); };
  // The type is what follows the last dot of the last part.
  size_t dot = std::string::npos;
  for (size_t i = name.size(); i-- > 0 && !isSeparator(name[i]);)
  {
    if (name[i] == '.')
    {
      dot = i;
      break;
    }
  }
  if (dot != std::string::npos)
  {
    m_strFileType.assign(name, dot + 1);
    TextUtils::ToLower(m_strFileType);
  }
  else
  {
    m_strFileType.clear();
  }

  size_t share = 0;
  while (share < name.size() && !isSeparator(name[share]))
    ++share;
  m_strShareName.assign(name, 0, share);
}

void CURL::SetOptions(const std::string& options)
{
  if (!options.empty() && options[0] != '?' && options[0] != '#' && options[0] != ';')
  {
    CLog::Log(LOGERROR, "%s - Invalid options specified for url %s", "CURL::SetOptions",
              GetRedacted().c_str());
    return;
  }

  m_strOptions = options;
  m_options.Clear();
  m_options.AddOptions(options);
}

void CURL::SetProtocolOptions(const std::string& options)
{
  m_strProtocolOptions = !options.empty() && options[0] == '|' ? options.substr(1) : options;
  m_protocolOptions.Clear();
  m_protocolOptions.AddOptions(m_strProtocolOptions);
}

bool CURL::HasOption(const std::string& key) const
{
  return m_options.HasOption(key);
}

std::string CURL::GetOption(const std::string& key) const
{
  CVariant value;
  if (!m_options.GetOption(key, value))
    return "";
  return value.asString();
}

void CURL::SetOption(const std::string& key, const std::string& value)
{
  m_options.AddOption(key, value);
  m_strOptions = m_options.GetOptionsString(true);
}

void CURL::RemoveOption(const std::string& key)
{
  m_options.RemoveOption(key);
  m_strOptions = m_options.GetOptionsString(true);
}

const CUrlOptions::UrlOptions& CURL::GetProtocolOptions() const
{
  return m_protocolOptions.GetOptions();
}

bool CURL::HasProtocolOption(const std::string& key) const
{
  return m_protocolOptions.HasOption(key);
}

std::string CURL::GetProtocolOption(const std::string& key) const
{
  CVariant value;
  if (!m_protocolOptions.GetOption(key, value))
    return "";
  return value.asString();
}

void CURL::SetProtocolOption(const std::string& key, const std::string& value)
{
  m_protocolOptions.AddOption(key, value);
  m_strProtocolOptions = m_protocolOptions.GetOptionsString(false);
}

void CURL::RemoveProtocolOption(const std::string& key)
{
  m_protocolOptions.RemoveOption(key);
  m_strProtocolOptions = m_protocolOptions.GetOptionsString(false);
}

bool CURL::IsProtocol(const char* name) const
{
  return IsProtocolEqual(m_strProtocol, name);
}

bool CURL::IsFileType(const char* type) const
{
  return type != nullptr && m_strFileType == type;
}

bool CURL::IsProtocolEqual(const std::string& protocol, const char* name)
{
  return name != nullptr && protocol == name;
}

bool CURL::IsLocal() const
{
  if (m_strProtocol.empty())
    return true;
  return GetServices<URLServices>()->isLocalHost(m_strHostName);
}

bool CURL::HasArchiveHost() const
{
  return IsOneOf(m_strProtocol, {"zip", "rar", "apk", "bluray", "udf", "tpk"});
}

bool CURL::IsHostEncoded() const
{
  return HasArchiveHost() || m_strProtocol == "musicsearch" || m_strProtocol == "image";
}

bool CURL::IsFullPath(const std::string& path)
{
  if (path.empty())
    return false;
  if (path[0] == '/' || path.find("://") != std::string::npos)
    return true;
  if (path.size() >= 2 && IsAsciiAlpha(path[0]) && path[1] == ':')
    return true;
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

std::string CURL::Encode(const std::string& text)
{
  std::string result;
  result.reserve(text.size() * 3);
  for (const char c : text)
  {
    if (IsUnreserved(c))
    {
      result += c;
      continue;
    }
    char escape[4];
    std::snprintf(escape, sizeof(escape), "%%%02x", static_cast<unsigned char>(c));
    result += escape;
  }
  return result;
}

std::string CURL::Decode(const std::string& text)
{
  return PercentEncoding::Decode(text);
}
