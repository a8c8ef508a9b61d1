#include "network/cddb/Xcddb.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "jobs/services/SysInfo.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/DiscInfo.h"
#include "settings/AdvancedSettings.h"

#include <taglib/id3v1genres.h>

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace CDDB
{
namespace
{
const std::string EmptyText;

// The hello line names this host; the servers only log it.
constexpr const char* HelloHostName = "pemtar.localdomain";
constexpr size_t MaxLoggedBytes = 1024;

std::string Bounded(const std::string& text)
{
  return text.size() <= MaxLoggedBytes ? text : text.substr(0, MaxLoggedBytes) + "...";
}

// Every "\n", then every "\t", then every "\\", in that order.
std::string Unescape(std::string value)
{
  TextUtils::Replace(value, "\\n", "\n");
  TextUtils::Replace(value, "\\t", "\t");
  TextUtils::Replace(value, "\\\\", "\\");
  return value;
}

std::string Utf8(const std::string& text)
{
  std::string converted;
  CCharsetConverter::UnknownToUtf8(text, converted);
  return converted;
}

// The ID3v1 genre name of "ID3G: n", empty when there is none.
std::string Id3Genre(const std::string& extd)
{
  const size_t found = extd.find("ID3G: ");
  if (found == std::string::npos)
    return "";
  std::string number = extd.substr(found + 5, 4);
  TextUtils::TrimLeft(number);
  size_t digits = 0;
  while (digits < number.size() && number[digits] >= '0' && number[digits] <= '9')
    ++digits;
  if (digits == 0 || number.find_first_not_of(' ', digits) != std::string::npos)
    return "";
  const int id = std::stoi(number.substr(0, digits));
  if (id > 147)
    return "";
  return TagLib::ID3v1::genre(id).to8Bit(true);
}
} // namespace

Xcddb::Xcddb() : m_server(CAdvancedSettings::GetInstance().cddbAddress) {}

Xcddb::~Xcddb()
{
  closeSocket();
}

const char* Xcddb::getLastErrorText() const
{
  switch (m_lastError)
  {
    case 2:
      return "TOC Incorrect";
    case 3:
      return "Error open Socket";
    case 4:
      return "Error send PDU";
    case 5:
      return "Wait for Input";
    case 6:
      return "Error Parameter Wrong";
    case 202:
      return "No match found";
    case 210:
      return "Found exact matches, list follows (until terminating marker)";
    case 211:
      return "Found inexact matches, list follows (until terminating marker)";
    case 401:
      return "Specified CDDB entry not found";
    case 402:
      return "Server error";
    case 403:
      return "Database entry is corrupt";
    case 408:
      return "CGI environment error";
    case 409:
      return "No handshake";
    case 431:
      return "Handshake not successful, closing connection";
    case 432:
      return "No connections allowed: permission denied";
    case 433:
      return "No connections allowed: X users allowed, Y currently active";
    case 434:
      return "No connections allowed: system load too high";
    case 500:
      return "Command syntax error, command unknown, command unimplemented";
    case 501:
      return "Illegal protocol level";
    case 530:
      return "error, closing connection, Server error, server timeout";
    default:
      return "Unknown Error";
  }
}

const std::string& Xcddb::Lookup(const std::map<int, std::string>& table, int key)
{
  const auto it = table.find(key);
  return it != table.end() ? it->second : EmptyText;
}

const std::string& Xcddb::getTrackTitle(int track) const
{
  return Lookup(m_trackTitles, track);
}

const std::string& Xcddb::getTrackArtist(int track) const
{
  return Lookup(m_trackArtists, track);
}

const std::string& Xcddb::getInexactTitle(int line) const
{
  return Lookup(m_inexactTitles, line);
}

const std::string& Xcddb::getInexactArtist(int line) const
{
  return Lookup(m_inexactArtists, line);
}

bool Xcddb::openSocket()
{
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* result = nullptr;
  const int error = getaddrinfo(m_server.c_str(), "8880", &hints, &result);
  if (error != 0)
  {
    // No fixed fall-back server: an address nobody here can vouch for would
    // receive the disc ids of every look-up.
    // The setting may hold a URL with credentials.
    CLog::Log(LOGERROR, "Xcddb::openSocket - failed to lookup %s with error %s",
              CURL::GetRedacted(m_server).c_str(), gai_strerror(error));
    return false;
  }

  int connected = -1;
  for (addrinfo* address = result; address != nullptr; address = address->ai_next)
  {
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    if (getnameinfo(address->ai_addr, address->ai_addrlen, host, sizeof(host), port, sizeof(port),
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    {
      strcpy(host, "[unknown]");
      strcpy(port, "[unknown]");
    }
    CLog::Log(LOGDEBUG, "Xcddb::openSocket - connecting to: %s:%s ...", host, port);
    const int fd = socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0)
      continue;
    // A server that stops answering must not hold the look-up: the send
    // time-out also bounds the connect.
    timeval timeout{ReceiveTimeoutMs / 1000, (ReceiveTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    if (connect(fd, address->ai_addr, address->ai_addrlen) == 0)
    {
      connected = fd;
      break;
    }
    close(fd);
  }
  freeaddrinfo(result);

  if (connected < 0)
  {
    CLog::Log(LOGERROR, "Xcddb::openSocket - failed to connect to cddb");
    return false;
  }
  closeSocket();
  m_socket = connected;
  return true;
}

bool Xcddb::closeSocket()
{
  if (m_socket >= 0)
  {
    close(m_socket);
    m_socket = -1;
  }
  m_pending.clear();
  m_pendingPos = 0;
  return true;
}

bool Xcddb::Send(const std::string& command)
{
  if (m_socket < 0)
    return false;
  const std::string line = command + ".\r\n";
  const ssize_t sent = send(m_socket, line.data(), line.size(), MSG_NOSIGNAL);
  return sent > 0;
}

bool Xcddb::ReadByte(char& byte)
{
  if (m_pendingPos >= m_pending.size())
  {
    char buffer[4096];
    ssize_t received;
    do
      received = m_socket >= 0 ? recv(m_socket, buffer, sizeof(buffer), 0) : -1;
    while (received < 0 && errno == EINTR);
    if (received <= 0)
    {
      CLog::Log(LOGERROR,
                "Xcddb::Recv Error reading buffer. lenRead = [%d] and WSAGetLastError = [%d]",
                static_cast<int>(received), received < 0 ? errno : 0);
      return false;
    }
    m_pending.assign(buffer, static_cast<size_t>(received));
    m_pendingPos = 0;
  }
  byte = m_pending[m_pendingPos++];
  return true;
}

std::string Xcddb::Recv(bool multiLine)
{
  std::string response;
  const size_t limit = multiLine ? MaxResponseBytes : MaxLineBytes;
  char byte;
  while (response.size() < limit && ReadByte(byte))
  {
    response += byte;
    if (!multiLine && byte == '\n')
      break;
    if (multiLine && byte == '.' && response.size() >= 2 && response[response.size() - 2] == '\n')
      break;
  }
  CLog::Log(LOGDEBUG,
            "Xcddb::Recv Captured %d bytes // Buffer= %zu bytes. Captured data follows on next "
            "line\n%s",
            static_cast<int>(response.size()), response.size(), Bounded(response).c_str());
  return response;
}

int Xcddb::Status(const std::string& response)
{
  int status = 0;
  for (size_t i = 0; i < response.size() && i < 9 && response[i] >= '0' && response[i] <= '9'; ++i)
    status = status * 10 + (response[i] - '0');
  return status;
}

std::string Xcddb::GetCacheFile(uint32_t discId) const
{
  // The name comes from the number alone, never from a server's answer.
  return PathUtils::AddFileToFolder(m_cacheDir, TextUtils::Format("%x.cddb", discId));
}

bool Xcddb::isCDCached(const MEDIA_DETECT::CDiscInfo* info) const
{
  if (m_cacheDir.empty() || info == nullptr)
    return false;
  return XFILE::CFile::Exists(GetCacheFile(info->GetCddbDiscId()));
}

bool Xcddb::readCacheFile(uint32_t discId)
{
  if (m_cacheDir.empty())
    return false;
  XFILE::CFile file;
  if (!file.Open(GetCacheFile(discId)))
    return false;
  std::vector<char> buffer(MaxCacheFileBytes);
  size_t total = 0;
  while (total < buffer.size())
  {
    const ssize_t read = file.Read(buffer.data() + total, buffer.size() - total);
    if (read <= 0)
      break;
    total += static_cast<size_t>(read);
  }
  file.Close();
  std::string text(buffer.data(), total);
  const size_t end = text.find('\0');
  if (end != std::string::npos)
    text.resize(end);
  parseData(text);
  return true;
}

bool Xcddb::writeCacheFile(const std::string& text, uint32_t discId) const
{
  if (m_cacheDir.empty())
    return false;
  XFILE::CFile file;
  if (!file.OpenForWrite(GetCacheFile(discId), true))
    return false;
  const ssize_t written = file.Write(text.c_str(), text.size() + 1);
  file.Close();
  return written == static_cast<ssize_t>(text.size() + 1);
}

std::string Xcddb::TrimToUTF8(const std::string& text)
{
  std::string trimmed = text;
  TextUtils::Trim(trimmed);
  return Utf8(trimmed);
}

void Xcddb::parseData(const std::string& text)
{
  std::map<std::string, std::string> values;
  std::vector<std::string> order;

  size_t start = 0;
  bool first = true;
  while (start < text.size())
  {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty())
      continue;
    if (first)
    {
      first = false;
      continue;
    }
    if (line[0] == '#')
      continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    std::string key = line.substr(0, equals);
    TextUtils::TrimRight(key);
    const std::string value = Unescape(line.substr(equals + 1));
    const auto [it, added] = values.emplace(key, value);
    if (added)
      order.push_back(key);
    else
      it->second += value;
  }

  for (const std::string& key : order)
  {
    const std::string& value = values[key];
    if (key == "DTITLE")
    {
      const size_t split = value.find(" / ");
      if (split == std::string::npos)
      {
        m_diskTitle = TrimToUTF8(value);
        continue;
      }
      m_diskArtist = TrimToUTF8(value.substr(0, split));
      m_diskTitle = TrimToUTF8(value.substr(split + 3));
    }
    else if (key == "DYEAR")
      m_year = TrimToUTF8(value);
    else if (key == "DGENRE")
      m_genre = TrimToUTF8(value);
    else if (key.rfind("TTITLE", 0) == 0)
      addTitle(key, value);
    else if (key == "EXTD")
    {
      const size_t year = value.find("YEAR: ");
      if (m_year.empty() && year != std::string::npos)
        m_year = Utf8(value.substr(year + 6, 4));
      if (m_genre.empty())
        m_genre = Utf8(Id3Genre(value));
    }
  }
}

void Xcddb::addTitle(const std::string& key, const std::string& text)
{
  const std::string digits = key.substr(6);
  if (digits.empty() || digits.size() > 3 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return;
  const int track = std::stoi(digits) + 1;
  const std::string value = text.substr(0, MaxTrackTitleBytes);
  const std::vector<std::string> parts = TextUtils::Split(value, " / ");
  if (parts.size() >= 2)
  {
    m_trackArtists[track] += Utf8(parts[0]);
    m_trackTitles[track] += Utf8(parts[1]);
  }
  else if (parts.size() == 1)
    m_trackTitles[track] += Utf8(parts[0]);
}

void Xcddb::addInexactList(const std::string& list)
{
  int line = 0;
  size_t start = 0;
  while (true)
  {
    const size_t end = list.find('\n', start);
    if (end == std::string::npos)
      return;
    if (line > 0)
    {
      std::string text = list.substr(start, end - start);
      if (!text.empty())
        text.pop_back();
      addInexactListLine(line, text);
    }
    ++line;
    start = end + 1;
  }
}

void Xcddb::addInexactListLine(int line, const std::string& text)
{
  const size_t categoryEnd = text.find(' ');
  const std::string category = text.substr(0, categoryEnd).substr(0, MaxCategoryBytes);
  std::string discId;
  std::string rest;
  if (categoryEnd != std::string::npos)
  {
    const size_t idEnd = text.find(' ', categoryEnd + 1);
    discId = text.substr(categoryEnd + 1,
                         idEnd == std::string::npos ? std::string::npos : idEnd - categoryEnd - 1);
    if (idEnd != std::string::npos)
      rest = text.substr(idEnd + 1);
  }
  discId = discId.substr(0, MaxDiscIdBytes);

  std::string artist;
  std::string title;
  const size_t split = rest.rfind(" / ");
  if (split != std::string::npos)
  {
    artist = rest.substr(0, split).substr(0, MaxInexactFieldBytes);
    title = rest.substr(split + 3).substr(0, MaxInexactFieldBytes);
  }
  m_inexactReadCommands[line] = "cddb read " + category + " " + discId;
  m_inexactArtists[line] = Utf8(artist);
  m_inexactTitles[line] = Utf8(title);
}

bool Xcddb::QuitAndClose(const char* function)
{
  if (!Send("quit"))
  {
    CLog::Log(LOGERROR, "%s Error sending \"%s\"", function, "quit");
    m_lastError = E_NETWORK_ERROR_SEND;
    return false;
  }
  const std::string response = Recv(false);
  m_lastError = Status(response);
  if (m_lastError == 0 || m_lastError == 230)
  {
    closeSocket();
    return true;
  }
  CLog::Log(LOGERROR, "%s Error: \"%s\"", function, Bounded(response).c_str());
  return false;
}

bool Xcddb::queryCDinfo(const MEDIA_DETECT::CDiscInfo* info)
{
  static const char* const function = "Xcddb::queryCDinfo";
  if (info == nullptr)
  {
    CLog::Log(LOGERROR, "Xcddb::queryCDinfo pInfo == NULL");
    m_lastError = E_PARAMETER_WRONG;
    return false;
  }

  const uint32_t discId = info->GetCddbDiscId();
  const int tracks = std::min(info->GetTrackCount(), MaxTracks);
  if (readCacheFile(discId))
  {
    CLog::Log(LOGDEBUG, "Xcddb::queryCDinfo discid [%08x] already cached", discId);
    return true;
  }

  std::string query = TextUtils::Format("cddb query %08x %i", discId, tracks);
  unsigned long previous = 0;
  for (int track = 1; track <= tracks; ++track)
  {
    const unsigned long offset = static_cast<unsigned int>(
        info->GetTrackInformation(track).startAddress);
    if (offset < previous)
    {
      CLog::Log(LOGERROR, "Xcddb::queryCDinfo E_TOC_INCORRECT");
      m_lastError = E_TOC_INCORRECT;
      return false;
    }
    previous = offset;
    query += TextUtils::Format(" %lu", offset);
  }
  query += TextUtils::Format(" %lu", static_cast<unsigned long>(info->GetDiscLength()));

  if (!openSocket())
  {
    CLog::Log(LOGERROR, "Xcddb::queryCDinfo Error opening socket");
    m_lastError = E_NETWORK_ERROR_OPEN_SOCKET;
    return false;
  }

  const auto fail = [&](const std::string& response) {
    CLog::Log(LOGERROR, "%s Error: \"%s\"", function, Bounded(response).c_str());
    return false;
  };
  const auto sendOrFail = [&](const std::string& command) {
    if (Send(command))
      return true;
    CLog::Log(LOGERROR, "%s Error sending \"%s\"", function, command.c_str());
    m_lastError = E_NETWORK_ERROR_SEND;
    return false;
  };

  std::string response = Recv(false);
  m_lastError = Status(response);
  if (m_lastError != 200 && m_lastError != 201)
    return fail(response);

  std::string version = CSysInfo::GetVersion();
  version = version.substr(0, version.find(' '));
  const std::string hello = TextUtils::Format("cddb hello %s %s %s %s", "pemtar", HelloHostName,
                                              "Pemtar", version.c_str());
  if (!sendOrFail(hello))
    return false;
  response = Recv(false);
  m_lastError = Status(response);
  if (m_lastError != 200 && m_lastError != 402)
    return fail(response);

  if (!sendOrFail("proto 5"))
    return false;
  response = Recv(false);
  m_lastError = Status(response);
  if (m_lastError != 200 && m_lastError != 201 && m_lastError != 502)
    return fail(response);

  if (!sendOrFail(query))
    return false;
  response = Recv(false);
  m_lastError = Status(response);
  switch (m_lastError)
  {
    case 200:
    {
      const std::vector<std::string> words = TextUtils::Split(response, ' ');
      const std::string category = words.size() > 1 ? words[1].substr(0, MaxCategoryBytes)
                                                    : std::string();
      const std::string read = TextUtils::Format("cddb read %s %08x", category.c_str(), discId);
      if (!sendOrFail(read))
        return false;
      response = Recv(true);
      m_lastError = Status(response);
      if (m_lastError != 210)
        return fail(response);
      writeCacheFile(response, discId);
      parseData(response);
      return QuitAndClose(function);
    }
    case 202:
      CLog::Log(LOGNOTICE,
                "Xcddb::queryCDinfo No match found in CDDB database when doing the query shown "
                "below:\n%s",
                query.c_str());
      return fail(response);
    case 210:
    case 211:
      response += Recv(true);
      addInexactList(response);
      m_lastError = E_WAIT_FOR_INPUT;
      return false;
    default:
      return fail(response);
  }
}

bool Xcddb::queryCDinfo_inexaxt_list_select(const MEDIA_DETECT::CDiscInfo* info, int line)
{
  static const char* const function = "Xcddb::queryCDinfo_inexaxt_list_select";
  if (info == nullptr)
  {
    CLog::Log(LOGERROR, "Xcddb::queryCDinfo_inexaxt_list_select pInfo == NULL");
    m_lastError = E_PARAMETER_WRONG;
    return false;
  }
  const std::string& command = Lookup(m_inexactReadCommands, line);
  if (command.empty())
  {
    CLog::Log(LOGERROR, "Xcddb::queryCDinfo_inexaxt_list_select Size of inexaxt_list_select are 0");
    m_lastError = E_PARAMETER_WRONG;
    return false;
  }

  Recv(false);
  if (!Send(command))
  {
    CLog::Log(LOGERROR, "%s Error sending \"%s\"", function, command.c_str());
    m_lastError = E_NETWORK_ERROR_SEND;
    return false;
  }
  const std::string response = Recv(true);
  m_lastError = Status(response);
  if (m_lastError != 210)
  {
    CLog::Log(LOGERROR, "%s Error: \"%s\"", function, Bounded(response).c_str());
    return false;
  }
  writeCacheFile(response, info->GetCddbDiscId());
  parseData(response);
  return QuitAndClose(function);
}

} // namespace CDDB
