/*
 * Serves AirPlay senders over HTTP from a single thread and turns their requests into playback,
 * pictures, seeking and volume changes. Process waits in select, accepts sockets and passes
 * received bytes to a connection's OnData, which parses until a request is complete, lets
 * HandleRequest choose the answer and sends it. Commands leave as application messages or
 * AirPlayServices calls; player announcements come back through Announce and go out as events on
 * the socket that a sender offered with /reverse, found by session id. The server object sits
 * behind InstanceLock, and the connection list and reverse channels change under m_connectionLock.
 * A server must be started before SetCredentials, which writes into the running instance.
 */
#include "network/airplay/AirPlayServer.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/MD5.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "network/HostNames.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "network/airplay/AirPlayServices.h"
#include "network/airplay/BinaryPlist.h"
#include "network/zeroconf/Zeroconf.h"
#include "paths/HttpRequestParser.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/random.h>
#include <sys/select.h>
#include <thread>
#include <unistd.h>

using namespace MIVO::MESSAGING;

// Counts videos that /play accepted and /stop has not yet taken back. Being static it is shared by
// all connections, and /stop reads it to choose between stopping the player and ending the
// slideshow.
std::atomic<int> CAirPlayServer::s_playingCount{0};

namespace
{

constexpr uint32_t MsgMediaStop = AppMsgMaskPlaylistPlayer + 0x0D;
// The most one recv takes. A longer request arrives over several rounds of the select loop while
// the connection's parser keeps what it has so far.
constexpr int ReceiveSize = 1024;
// The time is compared once per round of Process, and select waits up to a second, so a renewal
// can come somewhat later than this.
constexpr int RefreshIntervalMs = 10000;
constexpr const char* PlistType = "Content-Type: text/x-apple-plist+xml\r\n";
constexpr const char* PlistDocType = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
// Reported by /server-info when no interface is connected or the connected one gives an empty MAC
// address.
constexpr const char* NoInterfaceDeviceId = "FF:FF:FF:FF:FF:F2";
// HandlePlay URL-encodes this and appends it to the media location after a "|", so it travels with
// the URL as an option.
constexpr const char* UserAgent =
    "AppleCoreMedia/1.0.0.8F455 (AppleTV; U; CPU OS 4_3 like Mac OS X; de_de)";

// A function-local static is built on first use, so callers depend on no initialisation order
// between source files. Hold the lock as long as the reference from Instance() is in use, because
// StartServer and StopServer move the pointer out under it.
std::recursive_mutex& InstanceLock()
{
  static std::recursive_mutex lock;
  return lock;
}

// Owner of the one server; null before the first start and after a waited-for stop. Read or change
// it only under InstanceLock().
std::unique_ptr<CAirPlayServer>& Instance()
{
  // The bus first, so that it outlives a server still running at exit.
  ANNOUNCEMENT::CAnnouncementManager::GetInstance();
  // Destroying the server calls RemoveAnnouncer, so the bus still has to exist at that moment.
  static std::unique_ptr<CAirPlayServer> instance;
  return instance;
}

// Runs on across server restarts. Accept raises it before it looks at the result of accept(), so a
// failed accept leaves a gap in the session numbers.
int& ConnectionCounter()
{
  static int counter = 0;
  return counter;
}

const char* StateName(int state)
{
  switch (state)
  {
    case CAirPlayServer::EventPlaying:
      return "playing";
    case CAirPlayServer::EventPaused:
      return "paused";
    case CAirPlayServer::EventLoading:
      return "loading";
    case CAirPlayServer::EventStopped:
      return "stopped";
    default:
      return "";
  }
}

// The lines are inserted as they are, without escaping, so callers must pass well-formed key and
// value elements.
std::string PlistBody(const std::string& dictLines)
{
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + PlistDocType +
         "\r\n<plist version=\"1.0\">\r\n<dict>\r\n" + dictLines + "</dict>\r\n</plist>\r\n";
}

// The format must consume exactly one double. Output is cut at 63 characters, far more than a time
// in seconds needs: "%f" with 90.5 gives "90.500000".
std::string Format(const char* format, double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

// A range that starts at 0.0; /playback-info uses it both for the loaded part and for the seekable
// part.
std::string RangeDict(double duration)
{
  return "\t\t<dict>\r\n\t\t\t<key>duration</key>\r\n\t\t\t<real>" + Format("%f", duration) +
         "</real>\r\n\t\t\t<key>start</key>\r\n\t\t\t<real>0.0</real>\r\n\t\t</dict>\r\n";
}

// A status without an entry, 200 included, is worded "OK". A new error status in HandleRequest
// therefore needs a line here, or it goes out with the wrong words.
std::string ReasonOf(int status)
{
  switch (status)
  {
    case 101:
      return "Switching Protocols";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 501:
      return "Not Implemented";
    default:
      return "OK";
  }
}

// A missing header becomes "", which callers test with empty(). Building a std::string from the
// null pointer would be undefined behaviour.
std::string HeaderOf(const CHttpRequestParser& parser, const char* name)
{
  const char* value = parser.GetValue(name);
  return value != nullptr ? value : "";
}

std::string Lower(std::string text)
{
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Digest authentication hashes the hex text of earlier hashes, so the case of the digits changes
// the final result; lower case is the form both sides must use.
std::string Md5Lower(const std::string& text)
{
  CMD5 md5;
  md5.Append(text.data(), text.size());
  return Lower(md5.GetDigest());
}

// The nonce of a challenge: 16 bytes of the system's random source.
std::string FreshNonce()
{
  unsigned char bytes[16] = {};
  size_t got = 0;
  while (got < sizeof(bytes))
  {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop asks
    // for the rest. Any other failure yields "", which IssueNonce does not store and TakeNonce
    // rejects, so no login can succeed with it.
    const ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
    if (n <= 0)
    {
      if (n < 0 && errno == EINTR)
        continue;
      return "";
    }
    got += static_cast<size_t>(n);
  }
  static const char* digits = "0123456789ABCDEF";
  std::string nonce;
  for (unsigned char b : bytes)
  {
    // High half first: byte 0x3F becomes "3F", and 16 bytes make 32 characters.
    nonce += digits[b >> 4];
    nonce += digits[b & 15];
  }
  return nonce;
}

// Looks at every byte even after a difference, so the time taken does not tell how many leading
// characters of a guess were right. The early return on length reveals little, since an MD5 in hex
// has a fixed length.
bool EqualInConstantTime(const std::string& a, const std::string& b)
{
  if (a.size() != b.size())
    return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// A field of a Digest authorization value, its quotes removed; "" when
// the value has none of that name.
std::string DigestField(const std::string& authorization, const std::string& name)
{
  std::string value = authorization;
  // The scheme word is matched in any case and may be absent; the seven characters are "digest"
  // and the blank after it.
  if (Lower(value.substr(0, 7)) == "digest ")
    value.erase(0, 7);
  size_t start = 0;
  // Walks the comma-separated pieces. The last piece sets end to the size, so start becomes size +
  // 1 and the loop ends; for username="a", realm="AirPlay" the second piece is realm="AirPlay"
  // with a leading blank, which the trimming below removes.
  while (start <= value.size())
  {
    size_t end = value.find(',', start);
    if (end == std::string::npos)
      end = value.size();
    const std::string piece = value.substr(start, end - start);
    // The first "=" splits name from value, so further ones stay in the value: uri="/play?a=1"
    // yields /play?a=1.
    const size_t equals = piece.find('=');
    if (equals != std::string::npos)
    {
      std::string key = piece.substr(0, equals);
      // A key of blanks alone gives npos: this erase then empties it, and in the next line npos +
      // 1 wraps to 0, which is a valid position in an empty string.
      key.erase(0, key.find_first_not_of(" \t"));
      key.erase(key.find_last_not_of(" \t") + 1);
      // The key from the header is lowered but name is not, so callers must pass name in lower
      // case.
      if (Lower(key) == name)
      {
        std::string field = piece.substr(equals + 1);
        field.erase(std::remove(field.begin(), field.end(), '"'), field.end());
        field.erase(0, field.find_first_not_of(" \t"));
        return field;
      }
    }
    start = end + 1;
  }
  return "";
}

// Names a sender chooses become file names: only letters, digits, "-" and
// "_", so a key can neither leave the folder nor name another file.
std::string AssetName(const std::string& key)
{
  // Rejected keys all share one name, so such pictures take each other's place in the cache. The
  // length limit keeps the finished file name short enough for common file systems.
  if (key.empty() || key.size() > 128)
    return "airplay_photo";
  for (unsigned char c : key)
    if (!std::isalnum(c) && c != '-' && c != '_')
      return "airplay_photo";
  return key;
}

// Decides what TrimPhotoCache and ClearPhotoCache delete from the temp folder, so it must agree
// with the names HandlePhoto builds. "airplayassetabc.jpg" matches; "cover.jpg" does not and
// stays.
bool IsCachedPicture(const std::string& name)
{
  const std::string lower = Lower(name);
  const auto endsWith = [&lower](const char* tail) {
    const size_t n = std::strlen(tail);
    // The size test has to come first: for a name shorter than the tail, size() - n would wrap
    // round and compare would throw std::out_of_range.
    return lower.size() >= n && lower.compare(lower.size() - n, n, tail) == 0;
  };
  return lower.rfind("airplayasset", 0) == 0 && (endsWith(".jpg") || endsWith(".png"));
}

// Keeps the newest pictures of the cache, at most `keep`.
void TrimPhotoCache(size_t keep)
{
  namespace fs = std::filesystem;
  // With an error_code, a folder that cannot be opened gives an empty walk instead of an
  // exception.
  std::error_code error;
  const fs::path folder = CSpecialPaths::TranslatePath("special://temp/");
  std::vector<std::pair<fs::file_time_type, fs::path>> pictures;
  for (const auto& entry : fs::directory_iterator(folder, error))
  {
    if (entry.is_regular_file(error) && IsCachedPicture(entry.path().filename().string()))
      pictures.emplace_back(entry.last_write_time(error), entry.path());
  }
  if (pictures.size() <= keep)
    return;
  // Pairs compare by time first and by path on equal times, so the oldest pictures come to the
  // front.
  std::sort(pictures.begin(), pictures.end());
  // With five pictures and keep at 3, i takes 0 and 1, and the two oldest go.
  for (size_t i = 0; i + keep < pictures.size(); ++i)
    fs::remove(pictures[i].second, error);
}

bool IsPlayableScheme(const std::string& location)
{
  const std::string lower = Lower(location.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

std::string DeviceId()
{
  if (const auto network = NETWORK::GetNetwork())
  {
    if (const auto connected = network->GetFirstConnectedInterface())
    {
      const std::string mac = connected->GetMacAddress();
      if (!mac.empty())
        return mac;
    }
  }
  return NoInterfaceDeviceId;
}

} // namespace

// -------------------------------------------------------------- connection --

CAirPlayConnection::CAirPlayConnection(CAirPlayServer& server)
    : m_server(server), m_parser(std::make_unique<CHttpRequestParser>())
{}

// Defined here because a unique_ptr can be destroyed only where its type is complete. It does not
// close the socket: whoever drops a connection must call Close() first, as Remove, CloseAll and
// Accept do.
CAirPlayConnection::~CAirPlayConnection() = default;

// May be called repeatedly. Setting the socket to -1 keeps a second call from closing a descriptor
// number that has since been given to something else, and without its parser the connection
// answers false to further data.
void CAirPlayConnection::Close()
{
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_socket < 0)
    return;
  shutdown(m_socket, SHUT_RDWR);
  close(m_socket);
  m_socket = -1;
  m_parser.reset();
}

// False tells Process to remove the connection; true keeps it, either because the request needs
// more bytes or because it has been dealt with and another may follow.
bool CAirPlayConnection::OnData(const char* bytes, size_t length)
{
  if (!m_parser)
    return false;
  if (m_parser->AddBytes(bytes, length) != CHttpRequestParser::Status::Done)
  {
    // A body beyond the limit is refused before it is buffered.
    if (m_parser->GetStatus() == CHttpRequestParser::Status::Incomplete &&
        m_parser->GetContentLength() > CAirPlayServer::MaxBodySize)
    {
      const std::string answer = "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n\r\n";
      // MSG_NOSIGNAL matters here as in the other sends: writing to a peer that has gone would
      // otherwise raise SIGPIPE, which ends the process by default.
      send(m_socket, answer.data(), answer.size(), MSG_NOSIGNAL);
      return false;
    }
    return true;
  }

  std::string header;
  std::string body;
  const int status = HandleRequest(header, body);
  // 101 is the answer to /reverse. From here on, events for this session id are written to this
  // socket instead of answers to requests alone.
  if (status == 101)
    m_server.SetReverseChannel(m_sessionId, m_socket);

  char date[64] = {};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  asctime_r(&utc, date);
  // asctime_r ends its text with a newline, which would put an empty line into the header block
  // and so end it early.
  if (const size_t n = std::strlen(date); n > 0 && date[n - 1] == '\n')
    date[n - 1] = '\0';

  // 1000 is no HTTP status but HandleRequest's sign that nothing is to be sent back.
  if (status != 1000)
  {
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) +
                         "\nDate: " + date + "\r\n";
    answer += header;
    answer += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    answer += body;
    send(m_socket, answer.data(), answer.size(), MSG_NOSIGNAL);
  }
  // A fresh parser lets the same connection carry its next request. HandlePlay and HandlePhoto
  // read the body inside the old one, so it may be replaced only after HandleRequest has returned.
  m_parser = std::make_unique<CHttpRequestParser>();
  return true;
}

// An empty header on return means there is nothing to send, because the state repeats the last one
// or lies outside the range. m_lastEvent is set as soon as an event is built, whether or not
// SendEvents then finds a channel for it. SendEvents calls this under m_connectionLock.
void CAirPlayConnection::BuildEvent(std::string& header, std::string& body, int state)
{
  header.clear();
  body.clear();
  if (state == m_lastEvent || state < CAirPlayServer::EventPlaying ||
      state > CAirPlayServer::EventStopped)
    return;
  body = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\r\n") + PlistDocType +
         "\n\r\n<plist version=\"1.0\">\r\n<dict>\r\n<key>category</key>\r\n"
         "<string>video</string>\r\n<key>sessionID</key>\r\n<integer>" +
         std::to_string(m_sessionNumber) + "</integer>\r\n<key>state</key>\r\n<string>" +
         StateName(state) + "</string>\r\n</dict>\r\n</plist>\r\n";
  CLog::Log(LOGDEBUG, "AIRPLAY: sending event: %s", StateName(state));
  header = std::string("Content-Type: text/x-apple-plist+xml\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n" +
           "x-apple-session-id: " + m_sessionId + "\r\n";
  m_lastEvent = state;
}

// The nonce must be on the server's list before the answer goes out, since CheckDigest accepts
// only nonces it finds there.
void CAirPlayConnection::BuildAuthChallenge(std::string& header, std::string& body)
{
  const std::string nonce = FreshNonce();
  m_server.IssueNonce(nonce);
  header = "WWW-Authenticate: Digest realm=\"AirPlay\", nonce=\"" + nonce + "\"\r\n";
  body.clear();
}

bool CAirPlayConnection::CheckDigest(const std::string& authorization, const std::string& method,
                                     const std::string& uri)
{
  if (authorization.empty())
    return false;
  const std::string username = DigestField(authorization, "username");
  const std::string realm = DigestField(authorization, "realm");
  const std::string nonce = DigestField(authorization, "nonce");
  const std::string fieldUri = DigestField(authorization, "uri");
  // The order matters because TakeNonce removes the nonce. A header with no username or another
  // realm leaves it usable; after that point it is spent even if the uri or the response turns out
  // wrong, so the same header cannot succeed twice.
  bool ok = !username.empty() && realm == "AirPlay" && m_server.TakeNonce(nonce) && fieldUri == uri;
  if (ok)
  {
    // The Digest calculation without qop: HA1 is the MD5 of username:AirPlay:password, HA2 that of
    // method:uri, and the response that of HA1:nonce:HA2. The username is free, as long as the
    // sender hashed the same one it names.
    const std::string ha1 = Md5Lower(username + ":AirPlay:" + m_server.Password());
    const std::string ha2 = Md5Lower(method + ":" + uri);
    const std::string expected = Md5Lower(ha1 + ":" + nonce + ":" + ha2);
    ok = EqualInConstantTime(expected, Lower(DigestField(authorization, "response")));
    // The expected response is not logged: it would let the password be
    // guessed offline.
    if (ok)
      CLog::Log(LOGDEBUG, "AirAuth: successfull authentication from AirPlay client");
    else
      CLog::Log(LOGDEBUG, "AirAuth: response mismatch");
  }
  // Kept for the life of the connection: after one success HandleRequest asks for no further
  // digest on this socket.
  m_authenticated = ok;
  return ok;
}

// Returns the status and fills header and body with what belongs to it. The session id is settled
// first, then the host is tested, then the path picks a branch, which tests the password itself
// where it needs to.
int CAirPlayConnection::HandleRequest(std::string& header, std::string& body)
{
  const CHttpRequestParser& parser = *m_parser;
  const std::string method = parser.GetMethod();
  std::string uri = parser.GetUri();
  std::string query;
  // "/rate?value=1.0" becomes path "/rate" and query "value=1.0". The path comparisons below and
  // the uri check in CheckDigest work on the shortened path.
  if (const size_t mark = uri.find('?'); mark != std::string::npos)
  {
    query = uri.substr(mark + 1);
    uri.erase(mark);
  }
  const std::string contentType = HeaderOf(parser, "content-type");
  {
    // SendEvents reads m_sessionId under this lock, possibly on the thread that announces a player
    // change. Requests without an id share the NoSession entry.
    std::lock_guard<std::recursive_mutex> lock(m_server.ConnectionLock());
    m_sessionId = HeaderOf(parser, "x-apple-session-id");
    if (m_sessionId.empty())
      m_sessionId = CAirPlayServer::NoSession;
  }
  const std::string authorization = HeaderOf(parser, "authorization");
  const std::string assetAction = HeaderOf(parser, "x-apple-assetaction");
  const std::string assetKey = HeaderOf(parser, "x-apple-assetkey");

  // A page the user's browser shows reaches this listener too, by a name it
  // rebinds to this machine's address: without a password a request must
  // name this machine, as the web server holds its requests to.
  const std::string host = HeaderOf(parser, "host");
  if (!m_server.UsesPassword() && !host.empty() && !m_server.IsOwnHost(host))
  {
    CLog::Log(LOGINFO, "AIRPLAY: refused a request for the host \"%s\"",
              CBuiltins::Shown(host).c_str());
    return 403;
  }

  const bool needsCheck = m_server.UsesPassword() && !m_authenticated;
  // True means the challenge is already in header and the branch must return 401 at once. A branch
  // has to ask before it acts, and only once, because a digest check uses up the nonce.
  const auto refused = [&] {
    if (!needsCheck || CheckDigest(authorization, method, uri))
      return false;
    BuildAuthChallenge(header, body);
    return true;
  };

  if (uri == "/reverse")
  {
    header = "Upgrade: PTTH/1.0\r\nConnection: Upgrade\r\n";
    return 101;
  }
  if (uri == "/rate")
  {
    // "value=" has six characters, so at + 6 is where the number starts. Adding 0.5 before the cut
    // rounds it: 1.0 becomes 1.5 and then 1, while 0.4 becomes 0.9 and then 0. A missing value
    // counts as 0, a pause.
    const size_t at = query.find("value=");
    const int rate = at == std::string::npos
                         ? 0
                         : static_cast<int>(std::atof(query.c_str() + at + 6) + 0.5);
    CLog::Log(LOGDEBUG, "AIRPLAY: got request %s with rate %i", uri.c_str(), rate);
    if (refused())
      return 401;
    const AirPlayPlayerState state = GetServices<AirPlayServices>()->playerState();
    // The same message serves for pausing and resuming, so it is sent only when the wanted and the
    // actual state differ. Rate 0 while running compares true with false and sends it; rate 0
    // while already paused compares true with true and does nothing.
    if (state.playing && (rate == 0) != state.paused)
      m_server.SendAndWait(AppMsgMediaPause);
    return 200;
  }
  if (uri == "/volume")
  {
    // Parsed here for the log line alone; HandleVolume reads the query again once the password
    // check has passed.
    const size_t at = query.find("volume=");
    const double volume = at == std::string::npos ? 0.0
                                                  : std::strtod(query.c_str() + at + 7, nullptr);
    CLog::Log(LOGDEBUG, "AIRPLAY: got request %s with volume %f", uri.c_str(), volume);
    if (refused())
      return 401;
    HandleVolume(query);
    return 200;
  }
  if (uri == "/play")
  {
    {
      // Forgetting the last event lets a new video report a state that equals the final one of the
      // video before. SendEvents works on the same field from other threads, hence the lock.
      std::lock_guard<std::recursive_mutex> lock(m_server.ConnectionLock());
      m_lastEvent = CAirPlayServer::EventNone;
    }
    CLog::Log(LOGDEBUG, "AIRPLAY: got request %s", uri.c_str());
    if (refused())
      return 401;
    return HandlePlay(contentType, body);
  }
  if (uri == "/scrub")
  {
    if (refused())
      return 401;
    if (method == "GET")
    {
      CLog::Log(LOGDEBUG, "AIRPLAY: got GET request %s", uri.c_str());
      const AirPlayPlayerState state = GetServices<AirPlayServices>()->playerState();
      // A length of 0 means there is no position worth reporting, so the sender gets 405 instead
      // of zeros.
      if (state.totalTimeMs == 0)
        return 405;
      char text[128];
      // The player counts milliseconds and the sender seconds: 90500 goes out as 90.500000.
      std::snprintf(text, sizeof(text), "duration: %.6f\r\nposition: %.6f\r\n",
                    static_cast<float>(state.totalTimeMs) / 1000.0f,
                    static_cast<float>(state.timeMs) / 1000.0f);
      body = text;
      return 200;
    }
    // Any method other than GET seeks. "position=" has nine characters, and position=12.5 becomes
    // 12500 ms. Without a position or a player the request is accepted and changes nothing.
    const size_t at = query.find("position=");
    if (at != std::string::npos && GetServices<AirPlayServices>()->playerState().hasPlayer)
    {
      const auto ms = static_cast<int64_t>(std::atof(query.c_str() + at + 9) * 1000.0);
      GetServices<AirPlayServices>()->seekTime(ms);
      CLog::Log(LOGDEBUG, "AIRPLAY: got POST request %s with pos %lld", uri.c_str(),
                static_cast<long long>(ms));
    }
    return 200;
  }
  if (uri == "/stop")
  {
    CLog::Log(LOGDEBUG, "AIRPLAY: got request %s", uri.c_str());
    if (refused())
    {
      CAirPlayServer::ClearPhotoCache();
      return 401;
    }
    int playing = CAirPlayServer::s_playingCount.load();
    if (playing > 0)
    {
      m_server.SendAndWait(MsgMediaStop);
      // Takes one off without going below zero. A failed exchange loads the current count into
      // playing, so the loop tries again with that value or ends once it is 0.
      while (playing > 0 &&
             !CAirPlayServer::s_playingCount.compare_exchange_weak(playing, playing - 1))
      {}
    }
    else
    {
      // With no video counted, what the sender wants ended is its pictures, so the stop action
      // goes to the slideshow window.
      m_server.SendAndWait(AppMsgGuiAction, WindowSlideshow, new CAction(ActionStop, 1.0f));
    }
    // Comes after the waited-for stop, so that the pictures are not deleted while the slideshow
    // still has to handle it.
    CAirPlayServer::ClearPhotoCache();
    return 200;
  }
  if (uri == "/photo")
  {
    CLog::Log(LOGDEBUG, "AIRPLAY: got request %s", uri.c_str());
    if (refused())
      return 401;
    return HandlePhoto(assetAction, assetKey);
  }
  if (uri == "/playback-info")
  {
    CLog::Log(LOGDEBUG, "AIRPLAY: got request %s", uri.c_str());
    if (refused())
      return 401;
    const AirPlayPlayerState state = GetServices<AirPlayServices>()->playerState();
    header = PlistType;
    // Without a player the answer holds just readyToPlay set to false, with no times or ranges.
    if (!state.hasPlayer)
    {
      body = PlistBody("<key>readyToPlay</key>\r\n<false/>\r\n");
      return 200;
    }
    double position = 0.0;
    double duration = 0.0;
    double cachePosition = 0.0;
    bool playing = false;
    if (state.totalTimeMs != 0)
    {
      position = static_cast<double>(state.timeMs) / 1000.0;
      duration = static_cast<double>(state.totalTimeMs) / 1000.0;
      playing = !state.paused;
      // The cached share is counted from the current position: at 30 s of 120 s with 25 percent
      // cached this gives 30 + 30 = 60 s. While the length is 0 the times and the rate stay 0.
      cachePosition = position + duration * state.cachePercentage / 100.0;
    }
    body = PlistBody("<key>duration</key>\r\n<real>" + Format("%f", duration) +
                     "</real>\r\n<key>loadedTimeRanges</key>\r\n<array>\r\n" +
                     RangeDict(cachePosition) +
                     "</array>\r\n<key>playbackBufferEmpty</key>\r\n<true/>\r\n"
                     "<key>playbackBufferFull</key>\r\n<false/>\r\n"
                     "<key>playbackLikelyToKeepUp</key>\r\n<true/>\r\n"
                     "<key>position</key>\r\n<real>" +
                     Format("%f", position) + "</real>\r\n<key>rate</key>\r\n<real>" +
                     std::to_string(playing ? 1 : 0) +
                     "</real>\r\n<key>readyToPlay</key>\r\n<true/>\r\n"
                     "<key>seekableTimeRanges</key>\r\n<array>\r\n" +
                     RangeDict(duration) + "</array>\r\n");
    // The sender's own polling brings out the loading event; BuildEvent drops it for a connection
    // whose last event was the same.
    if (state.caching)
      m_server.SendEvents(CAirPlayServer::EventLoading);
    return 200;
  }
  if (uri == "/server-info")
  {
    CLog::Log(LOGDEBUG, "AIRPLAY: got request %s", uri.c_str());
    header = PlistType;
    body = PlistBody("<key>deviceid</key>\r\n<string>" + DeviceId() +
                     "</string>\r\n<key>features</key>\r\n<integer>119</integer>\r\n"
                     "<key>model</key>\r\n<string>Mivo,1</string>\r\n"
                     "<key>protovers</key>\r\n<string>1.0</string>\r\n"
                     "<key>srcvers</key>\r\n<string>101.28</string>\r\n");
    return 200;
  }
  if (uri == "/slideshow-features" || uri == "/authorize")
    return 200;
  if (uri == "/setProperty" || uri == "/getProperty")
    return 404;
  if (uri == "/fp-setup")
    return 412;
  // A sender's reply to an event, "HTTP/1.1 200 OK", has "200" where a request line has its path.
  // It must not be answered in turn, hence 1000.
  if (uri == "200")
    return 1000;
  CLog::Log(LOGERROR, "AIRPLAY Server: unhandled request [%s]\n", uri.c_str());
  return 501;
}

void CAirPlayConnection::HandleVolume(const std::string& query)
{
  const size_t at = query.find("volume=");
  const auto volume = static_cast<float>(
      at == std::string::npos ? 0.0 : std::strtod(query.c_str() + at + 7, nullptr));
  // A value outside 0 to 1 is dropped, not clamped; /volume still answers 200.
  if (volume < 0.0f || volume > 1.0f)
    return;
  const auto slots = GetServices<AirPlayServices>();
  // Both sides are cut to whole percents before they are compared, so 0.5 becomes 50, and a
  // repeated value neither sets the volume nor shows the bar again. setVolume then takes the
  // percent figure, whereas getVolume is scaled by 100 first.
  const int wanted = static_cast<int>(volume * 100.0f);
  const int old = static_cast<int>(slots->getVolume() * 100.0f);
  if (wanted == old || !CSettings::Get().GetBool(CSettings::SETTING_SERVICES_AIRPLAYVOLUMECONTROL))
    return;
  // Has to precede setVolume, since it records the volume that RestoreInstanceVolume later brings
  // back.
  m_server.SaveInstanceVolume();
  slots->setVolume(static_cast<float>(wanted));
  CAppMessenger::Get().PostMsg(AppMsgShowVolumeBar,
                               wanted > old ? ActionVolumeUp : ActionVolumeDown, -1);
}

// Accepts two body forms: a binary property list, or text lines with Content-Location and
// Start-Position. Both yield a location and a start position given as a fraction of the length.
// 200 means the play message was posted, not that playback has begun.
int CAirPlayConnection::HandlePlay(const std::string& contentType, std::string& body)
{
  const CHttpRequestParser& parser = *m_parser;
  const char* bytes = parser.GetBody();
  // Keeps the length at 0 when there is no body, so that pointer and length agree.
  const size_t length = bytes != nullptr ? parser.GetContentLength() : 0;
  double position = 0.0;
  bool startPlayback = true;
  std::string location;

  if (contentType == "application/x-apple-binary-plist")
  {
    AirPlayPlayList list;
    if (ReadBinaryPlayList(bytes, length, list))
    {
      if (list.hasStartPosition)
        position = static_cast<float>(list.startPosition);
      location = list.location;
      // Only an explicit rate of 0 makes the video start paused; a list without a rate plays at
      // once.
      if (list.hasRate && list.rate == 0.0)
        startPlayback = false;
      if (location.empty() && list.hasHost)
      {
        location = "http://" + list.host;
        if (list.hasPath)
          location += list.path;
      }
    }
    else
    {
      CLog::Log(LOGERROR, "Error parsing plist");
    }
  }
  else
  {
    const std::string text(bytes != nullptr ? bytes : "", length);
    const size_t at = text.find("Content-Location: ");
    if (at == std::string::npos)
      return 501;
    const size_t from = at + std::strlen("Content-Location: ");
    // When no newline follows, find returns npos; npos - from is still larger than the rest of the
    // text, so substr takes everything to the end. The Start-Position line below relies on the
    // same.
    location = text.substr(from, text.find('\n', from) - from);
    // A sender that ends its lines with CR LF means the URL without the CR.
    if (!location.empty() && location.back() == '\r')
      location.pop_back();
    const size_t start = text.find("Start-Position: ");
    if (start != std::string::npos)
    {
      const size_t value = start + std::strlen("Start-Position: ");
      position = std::atof(text.substr(value, text.find('\n', value) - value).c_str());
    }
  }

  // The sender names any URL: only web streams, never local files or other
  // protocols of the file layer.
  if (!IsPlayableScheme(location))
  {
    CLog::Log(LOGERROR, "AIRPLAY: refusing to play a location that is not http or https");
    body.clear();
    return 501;
  }
  // Counted after the location has been accepted, so a refused request does not make /stop believe
  // that a video is running.
  ++CAirPlayServer::s_playingCount;

  location += "|User-Agent=" + CURL::Encode(UserAgent);
  auto item = std::make_shared<CFileItem>(location, false);
  // The position is a fraction while the property is a percentage: 0.25 becomes 25.
  item->SetProperty("StartPercent", CVariant(position * 100.0));
  m_server.SendEvents(CAirPlayServer::EventLoading);

  // Set before the play message is posted, so that it is in place when the main thread carries
  // that message out.
  GetServices<AirPlayServices>()->setForcedNextPlayer(1);
  auto* list = new CFileItemList;
  list->Add(item);
  CAppMessenger::Get().PostMsg(AppMsgMediaPlay, -1, -1, list);
  if (!startPlayback)
  {
    // Messages are carried out in order, so this wait also covers the play message posted above.
    // The seek thus follows both the start and the pause, unless the server is stopping and the
    // wait ends early.
    m_server.SendAndWait(AppMsgMediaPause);
    GetServices<AirPlayServices>()->seekPercentage(static_cast<float>(position * 100.0));
  }
  return 200;
}

int CAirPlayConnection::HandlePhoto(const std::string& assetAction, const std::string& assetKey)
{
  const CHttpRequestParser& parser = *m_parser;
  const unsigned length = parser.GetBody() != nullptr ? parser.GetContentLength() : 0;
  // Without a body there is nothing to store, and only displayCached can do without one; anything
  // else is accepted and has no effect.
  if (length == 0 && assetAction != "displayCached")
    return 200;

  std::string file = "special://temp/airplayasset";
  bool show = true;
  bool receive = true;
  // cacheOnly stores without showing, displayCached shows without storing, and any other action,
  // or none, does both.
  if (assetAction == "cacheOnly")
    show = false;
  else if (assetAction == "displayCached")
  {
    receive = false;
    if (!assetKey.empty())
      CLog::Log(LOGDEBUG, "AIRPLAY: Trying to show from cache asset: %s", assetKey.c_str());
  }
  file += AssetName(assetKey);
  const char* body = parser.GetBody();
  // A PNG file has the letters "PNG" from its second byte on, hence body + 1. Requiring more than
  // three bytes keeps the comparison inside the body.
  if (receive && length > 3 && std::memcmp(body + 1, "PNG", 3) == 0)
    file += ".png";
  else
    file += ".jpg";

  // Stays 0 if the file cannot be opened. The picture is shown only when the count equals the full
  // length, so one that was cut short is logged and not displayed.
  ssize_t written = 0;
  if (receive)
  {
    XFILE::CFile out;
    if (out.OpenForWrite(file, true))
    {
      written = out.Write(body, length);
      out.Close();
    }
    if (!assetKey.empty())
      CLog::Log(LOGDEBUG, "AIRPLAY: Cached asset: %s", assetKey.c_str());
    // Runs after the write, so that the new picture is counted among the newest.
    TrimPhotoCache(CAirPlayServer::MaxCachedPictures);
  }
  if (!show)
    return 200;
  if (written > 0 && static_cast<size_t>(written) == length)
    CAppMessenger::Get().PostMsg(AppMsgShowPicture, -1, -1, nullptr, file);
  else if (receive)
    CLog::Log(LOGERROR, "AirPlayServer: Error writing tmpFile.");
  else if (XFILE::CFile::Exists(file))
    CAppMessenger::Get().PostMsg(AppMsgShowPicture, -1, -1, nullptr, file);
  else
  {
    if (!assetKey.empty())
      CLog::Log(LOGWARNING, "AIRPLAY: Asset %s not found in our cache.", assetKey.c_str());
    return 412;
  }
  return 200;
}

// ------------------------------------------------------------------ server --

bool CAirPlayServer::StartServer(int port)
{
  ClearPhotoCache();
  std::unique_ptr<CAirPlayServer> old;
  {
    std::lock_guard<std::recursive_mutex> lock(InstanceLock());
    // Moving leaves the shared pointer null, so calls from other threads meanwhile find no server
    // instead of one that is shutting down.
    old = std::move(Instance());
  }
  // Waited for without the lock, which the server thread may want meanwhile.
  if (old)
    old->StopThread(true);
  // The destructor closes the old listener, which may hold the same port, so it has to run before
  // OpenListener below.
  old.reset();

  std::lock_guard<std::recursive_mutex> lock(InstanceLock());
  auto& instance = Instance();
  instance.reset(new CAirPlayServer(port));
  // The listener is opened on the caller's thread so that a failure can be returned; the thread
  // that runs Process starts only once there is a socket to wait on.
  if (!instance->OpenListener())
    return false;
  instance->Create();
  return true;
}

// Without waiting, the instance is told to stop but stays owned here until a later StartServer,
// waited-for stop or process exit collects it. With waiting, it is moved out first and joined
// without InstanceLock, which its thread may need to finish.
void CAirPlayServer::StopServer(bool wait)
{
  ClearPhotoCache();
  std::unique_ptr<CAirPlayServer> stopped;
  {
    std::lock_guard<std::recursive_mutex> lock(InstanceLock());
    auto& instance = Instance();
    if (!instance)
      return;
    if (!wait)
    {
      instance->StopThread(false);
      return;
    }
    stopped = std::move(instance);
  }
  stopped->StopThread(true);
}

// Returns false and keeps nothing when there is no server, so it has to be called after
// StartServer. Switch and password change under one lock.
bool CAirPlayServer::SetCredentials(bool usePassword, const std::string& password)
{
  std::lock_guard<std::recursive_mutex> lock(InstanceLock());
  auto& instance = Instance();
  if (!instance)
    return false;
  std::lock_guard<std::mutex> credentials(instance->m_credentialsLock);
  instance->m_usePassword = usePassword;
  instance->m_password = password;
  return true;
}

bool CAirPlayServer::IsRunning()
{
  std::lock_guard<std::recursive_mutex> lock(InstanceLock());
  const auto& instance = Instance();
  // A server that was told to stop counts as not running even while its thread winds down; the
  // wait of 0 merely asks.
  return instance && !instance->m_bStop && !instance->WaitForThreadExit(0);
}

// Holding InstanceLock during the call keeps StopServer from taking the server away. SendEvents
// takes m_connectionLock inside it, so code that holds m_connectionLock must not go on to take
// InstanceLock, or two threads could block each other.
void CAirPlayServer::SendEvent(int state)
{
  std::lock_guard<std::recursive_mutex> lock(InstanceLock());
  if (const auto& instance = Instance())
    instance->SendEvents(state);
}

void CAirPlayServer::SaveVolume()
{
  std::lock_guard<std::recursive_mutex> lock(InstanceLock());
  if (const auto& instance = Instance())
    instance->SaveInstanceVolume();
}

void CAirPlayServer::RestoreVolume()
{
  std::lock_guard<std::recursive_mutex> lock(InstanceLock());
  if (const auto& instance = Instance())
    instance->RestoreInstanceVolume();
}

// Uses no instance, so it can run before a server exists. The name test leaves folders and other
// files in the shared temp folder alone.
void CAirPlayServer::ClearPhotoCache()
{
  CLog::Log(LOGINFO, "AIRPLAY: Cleaning up photoassetcache");
  CFileItemList items;
  XFILE::CDirectory::GetDirectory("special://temp/", items, "");
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr& item = items[i];
    if (!item->m_bIsFolder && IsCachedPicture(item->GetLabel()))
      XFILE::CFile::Delete(item->GetPath());
  }
}

CAirPlayServer::CAirPlayServer(int port)
    : CThread("AirPlayServer"), m_port(port),
      m_hostNames(CAdvancedSettings::GetInstance().webServerHostNames)
{
  // From here on Announce can be called from other threads, even before the server thread starts;
  // the members are initialised by then.
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this);
}

CAirPlayServer::~CAirPlayServer()
{
  // The order matters: first no new announcements, then the end of the thread that uses the
  // sockets, then closing them. The thread must be joined here, because Process works on members
  // that are gone once this destructor is done.
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  StopThread(true);
  CloseAll();
}

void CAirPlayServer::Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                              const std::string& message, const CVariant& data)
{
  if (flag != ANNOUNCEMENT::Player || sender != "vrin")
    return;
  if (message == "OnStop")
  {
    // The end of a picture leaves the saved volume alone. An announcement without a player id does
    // not count as a picture and restores it.
    const bool picture = data.isMember("player") && data["player"].isMember("playerid") &&
                         data["player"]["playerid"].asInteger(-1) == 2;
    if (!picture)
      RestoreInstanceVolume();
    SendEvents(EventStopped);
  }
  else if (message == "OnPlay")
    SendEvents(EventPlaying);
  else if (message == "OnPause")
    SendEvents(EventPaused);
}

void CAirPlayServer::SendEvents(int state)
{
  std::lock_guard<std::recursive_mutex> lock(m_connectionLock);
  for (const auto& connection : m_connections)
  {
    std::string header;
    std::string body;
    connection->BuildEvent(header, body, state);
    if (header.empty())
      continue;
    // Events go to the socket that sent /reverse for the same session id. Say socket 10 sent
    // /reverse and socket 11 sent /play with one id: the loop skips 10, whose channel is itself,
    // and for 11 writes the event to 10, so the sender gets it once.
    const auto reverse = m_reverseChannels.find(connection->m_sessionId);
    if (reverse == m_reverseChannels.end() || reverse->second == connection->m_socket)
      continue;
    std::string message = "POST /event HTTP/1.1\r\n" + header + "\r\n" + body;
    // Not waited for: a sender that stops reading must not hold up the
    // announcing thread.
    send(reverse->second, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
}

void CAirPlayServer::SaveInstanceVolume()
{
  std::lock_guard<std::mutex> lock(m_volumeLock);
  // -1 means nothing is saved, and only the first change since then is recorded. If the volume was
  // 40 and a sender sets 60 and then 80, the restore brings back 40.
  if (m_savedVolume == -1)
    m_savedVolume = static_cast<int>(GetServices<AirPlayServices>()->getVolume() * 100.0f);
}

void CAirPlayServer::RestoreInstanceVolume()
{
  std::lock_guard<std::mutex> lock(m_volumeLock);
  if (m_savedVolume == -1 ||
      !CSettings::Get().GetBool(CSettings::SETTING_SERVICES_AIRPLAYVOLUMECONTROL))
    return;
  GetServices<AirPlayServices>()->setVolume(static_cast<float>(m_savedVolume));
  m_savedVolume = -1;
}

bool CAirPlayServer::IsOwnHost(const std::string& host) const
{
  return NETWORK::IsThisMachinesHost(host, m_hostNames);
}

// Taken under the lock and returned by value, as is the password below, because SetCredentials may
// write from another thread.
bool CAirPlayServer::UsesPassword()
{
  std::lock_guard<std::mutex> lock(m_credentialsLock);
  return m_usePassword;
}

std::string CAirPlayServer::Password()
{
  std::lock_guard<std::mutex> lock(m_credentialsLock);
  return m_password;
}

namespace
{

// Shared by the waiting thread and the main thread's callback; the last of
// the two to let go deletes it.
struct CarriedOut
{
  CEvent done{true, false};
  std::atomic<int> holders{2};
  AppMessageCallback record;

  void Release()
  {
    // The atomic decrement lets exactly one of the two holders see 0, whichever finishes last.
    if (--holders == 0)
      delete this;
  }
};

} // namespace

// Posts the message and blocks until the queue has got past it. It must not run on the thread that
// carries out the queue, which would then wait for itself.
void CAirPlayServer::SendAndWait(uint32_t message, int param1, void* payload)
{
  // On the heap because a stopping server gives up the wait; the callback may come later and still
  // needs the record and the event.
  auto* carried = new CarriedOut;
  carried->record.callback = [](void* token) {
    auto* self = static_cast<CarriedOut*>(token);
    self->done.Set();
    self->Release();
  };
  carried->record.userptr = carried;
  // The queue is carried out in order: the callback runs after the message.
  CAppMessenger::Get().PostMsg(message, param1, -1, payload);
  CAppMessenger::Get().PostMsg(AppMsgCallback, -1, -1, &carried->record);
  // Wakes every 100 ms to look at m_bStop. Otherwise a main thread that waits for this thread to
  // end would block it, since that main thread would no longer reach the callback.
  while (!carried->done.WaitMSec(100) && !m_bStop)
  {}
  carried->Release();
}

void CAirPlayServer::IssueNonce(const std::string& nonce)
{
  if (nonce.empty())
    return;
  std::lock_guard<std::mutex> lock(m_nonceLock);
  m_nonces.push_back(nonce);
  // Challenges that are left unanswered push out the oldest ones, so the list stays bounded. A
  // sender whose nonce has dropped out gets a new challenge.
  while (m_nonces.size() > MaxOpenNonces)
    m_nonces.pop_front();
}

// Finding and erasing under one lock makes a nonce good for a single use, even if two requests
// present it.
bool CAirPlayServer::TakeNonce(const std::string& nonce)
{
  std::lock_guard<std::mutex> lock(m_nonceLock);
  const auto it = std::find(m_nonces.begin(), m_nonces.end(), nonce);
  if (nonce.empty() || it == m_nonces.end())
    return false;
  m_nonces.erase(it);
  return true;
}

// A later /reverse with the same session id replaces the earlier socket.
void CAirPlayServer::SetReverseChannel(const std::string& sessionId, int socket)
{
  std::lock_guard<std::recursive_mutex> lock(m_connectionLock);
  m_reverseChannels[sessionId] = socket;
}

bool CAirPlayServer::OpenListener()
{
  // Also used to recover from a failed select or accept, so besides the old listener it drops all
  // connections, and senders have to connect again.
  CloseAll();
  m_listener = CNetwork::CreateTCPServerSocket(m_port, false, "AIRPLAY");
  if (m_listener < 0)
    return false;
  CLog::Log(LOGINFO, "AIRPLAY Server: Successfully initialized");
  return true;
}

void CAirPlayServer::CloseAll()
{
  std::lock_guard<std::recursive_mutex> lock(m_connectionLock);
  for (const auto& connection : m_connections)
    connection->Close();
  m_connections.clear();
  m_reverseChannels.clear();
  if (m_listener >= 0)
  {
    shutdown(m_listener, SHUT_RDWR);
    close(m_listener);
    m_listener = -1;
  }
}

// Keeps a lasting failure from turning the loop in Process into a busy one.
void CAirPlayServer::PauseBeforeRetry()
{
  if (CThread::GetCurrentThread() == this)
    Sleep(1000);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}

// Erasing shifts the later connections down by one, so a caller that walks the list must go from
// the back.
void CAirPlayServer::Remove(size_t index)
{
  std::lock_guard<std::recursive_mutex> lock(m_connectionLock);
  CAirPlayConnection& connection = *m_connections[index];
  // Read before Close(), which sets the member to -1; the number is needed to find the reverse
  // entries.
  const int socket = connection.m_socket;
  connection.Close();
  // A stale entry would name a descriptor the next connection may reuse.
  for (auto it = m_reverseChannels.begin(); it != m_reverseChannels.end();)
    it = it->second == socket ? m_reverseChannels.erase(it) : std::next(it);
  m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(index));
}

void CAirPlayServer::Accept()
{
  CLog::Log(LOGDEBUG, "AIRPLAY Server: New connection detected");
  auto connection = std::make_unique<CAirPlayConnection>(*this);
  connection->m_socket = accept(m_listener, reinterpret_cast<sockaddr*>(&connection->m_address),
                                &connection->m_addressLength);
  connection->m_sessionNumber = ++ConnectionCounter();
  if (connection->m_socket < 0)
  {
    const int error = errno;
    CLog::Log(LOGERROR, "AIRPLAY Server: Accept of new connection failed: %d", error);
    // EBADF means the listener's descriptor is no longer valid, so trying again cannot help and a
    // new one is opened. Other errors are left to the next round.
    if (error == EBADF)
    {
      PauseBeforeRetry();
      OpenListener();
    }
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(m_connectionLock);
  // The listener takes one of the MaxSockets places: with a limit of 10, the tenth connection is
  // turned away.
  if (m_connections.size() + 1 >= MaxSockets)
  {
    CLog::Log(LOGWARNING, "AIRPLAY Server: too many connections, closing the new one");
    connection->Close();
    return;
  }
  CLog::Log(LOGINFO, "AIRPLAY Server: New connection added");
  m_connections.push_back(std::move(connection));
}

void CAirPlayServer::Process()
{
  m_bStop = false;
  // Static, so the schedule carries over when the server is restarted.
  static auto refreshAt = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(RefreshIntervalMs);
  while (!m_bStop)
  {
    fd_set readSet;
    FD_ZERO(&readSet);
    int highest = -1;
    std::vector<int> watched;
    {
      std::lock_guard<std::recursive_mutex> lock(m_connectionLock);
      if (m_listener >= 0)
      {
        FD_SET(m_listener, &readSet);
        highest = m_listener;
        watched.push_back(m_listener);
      }
      for (const auto& connection : m_connections)
      {
        const int fd = connection->m_socket;
        // FD_SET beyond FD_SETSIZE would write outside the set, so such a descriptor is not
        // watched; the receive loop repeats the test before FD_ISSET.
        if (fd < 0 || fd >= FD_SETSIZE || watched.size() >= MaxSockets ||
            std::find(watched.begin(), watched.end(), fd) != watched.end())
          continue;
        FD_SET(fd, &readSet);
        watched.push_back(fd);
        highest = std::max(highest, fd);
      }
    }
    // Set up anew in each round, like readSet, because select on Linux changes both. One second is
    // also the longest an idle server takes to notice m_bStop.
    timeval timeout{1, 0};
    const int result = select(highest + 1, &readSet, nullptr, nullptr, &timeout);
    if (result < 0)
    {
      CLog::Log(LOGERROR, "AIRPLAY Server: Select failed");
      PauseBeforeRetry();
      OpenListener();
    }
    else if (result > 0)
    {
      // Goes from the back because Remove(i) erases the entry; the ones still to be visited keep
      // their index. The test i-- > 0 ends correctly for an unsigned index and an empty list.
      for (size_t i = m_connections.size(); i-- > 0;)
      {
        const int fd = m_connections[i]->m_socket;
        if (fd < 0 || fd >= FD_SETSIZE || !FD_ISSET(fd, &readSet))
          continue;
        char buffer[ReceiveSize] = {};
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        // 0 means the peer closed the connection and a negative value that reading failed; both
        // end it.
        if (got <= 0)
        {
          CLog::Log(LOGINFO, "AIRPLAY Server: Disconnection detected");
          Remove(i);
        }
        else if (!m_connections[i]->OnData(buffer, static_cast<size_t>(got)))
        {
          Remove(i);
        }
      }
      // Comes after the receive loop on purpose: a new connection may get the number of a
      // descriptor just closed, which is still marked in readSet, and would then be read although
      // nothing has arrived.
      if (m_listener >= 0 && FD_ISSET(m_listener, &readSet))
        Accept();
    }

    if (std::chrono::steady_clock::now() >= refreshAt)
    {
      if (CZeroconf* zeroconf = CZeroconf::GetInstance())
        zeroconf->RefreshService("servers.airplay");
      refreshAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(RefreshIntervalMs);
    }
  }
  // Runs on the server thread as it ends, so sockets are released even when StopServer did not
  // wait.
  CloseAll();
}
