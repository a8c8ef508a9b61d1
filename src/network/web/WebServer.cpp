/*
 * Serves HTTP through libmicrohttpd: a request passes the credential check and the host and origin
 * check, is matched to a registered handler, and that handler's result becomes a library response.
 * LogRequest makes a context for each request; AnswerToConnection is called repeatedly with it,
 * takes it over on entry and hands it back only where more calls follow, and RequestCompleted
 * frees what is left. CWebServer runs the daemons and counts open requests so that Stop can wait
 * for them. Its connection table, guarded by m_connectionsLock, lets AdmitConnection make room for
 * newcomers and the watcher thread shut connections whose first header is late.
 */
#include "network/web/WebServer.h"

#include "core/Base64Codec.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/File.h"
#include "filesystem/ServedFile.h"
#include "network/HostNames.h"
#include "network/web/HTTPFileHandler.h"
#include "network/web/HTTPRequestHandler.h"
#include "paths/HttpRanges.h"
#include "paths/MimeTypes.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <microhttpd.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Connections let go for newcomers that the library has not closed yet.
constexpr unsigned int LetGoHeadroom = 64;
// Blocks of files the file layer reads (archives, shares): plain files go
// through sendfile.
constexpr size_t FileBlockSize = 64 * 1024;
// Working memory of the form parser, not a limit on a form: a longer value reaches HandlePostField
// in several pieces.
constexpr size_t PostBufferSize = 2048;
// Seconds: 365 * 24 * 3600. Used for cacheable answers whose handler names no age of its own.
constexpr int CacheOneYear = 31536000;
// A logged URL is cut here; the log stays readable and bounded.
constexpr size_t LoggedUrlLength = 512;
constexpr unsigned int ReadNoCache = 8;

// The pages are handed to the library as persistent memory, neither copied nor freed, so they must
// live as long as the program. They are arrays, not pointers, because their length is taken as
// sizeof minus the closing zero.
const char PageFileNotFound[] =
    "<html><head><title>File not found</title></head><body>File not found</body></html>";
const char PageNotSupported[] =
    "<html><head><title>Not Supported</title></head><body>The method you are trying to use is "
    "not supported by this server</body></html>";
// What a browser shows when its user gives up at the login box.
const char PageUnauthorized[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Wrong user name or "
    "password</title></head><body><h1>Wrong user name or password</h1><p>The media center did "
    "not accept the user name or password. Reload the page to sign in again.</p></body></html>";

// Kept without duplicates and ordered by falling priority, so the first handler that accepts a
// request is the right one. The pointers are not owned: a handler must be unregistered before it
// is destroyed.
std::vector<IHTTPRequestHandler*> g_handlers;

// State of one request across the several calls the library makes for it. It belongs either to the
// library's per-request pointer or to the unique_ptr in AnswerToConnection, not to both at once.
struct ConnectionContext
{
  std::string fullUrl;
  // True until the first call of AnswerToConnection, which comes with the header alone.
  bool isNew = true;
  // Kept here for a POST only, whose handler is chosen before the body so that the pieces can be
  // fed to it. Other methods find theirs when they are answered.
  std::unique_ptr<IHTTPRequestHandler> handler;
  // Holds the plain address of this context as its callback argument, so the context must stay at
  // one place in memory while the parser lives.
  MHD_PostProcessor* formParser = nullptr;
  // Request body bytes seen, and whether they went past the limit: past it
  // nothing more is kept and the answer is 413.
  uint64_t bodySize = 0;
  bool bodyTooLarge = false;

  ~ConnectionContext()
  {
    // A request broken off in its body still has its parser. Destroying it can deliver a last
    // pending field to HandlePostField, which works because the handler member is destroyed only
    // after this destructor body.
    if (formParser != nullptr)
      MHD_destroy_post_processor(formParser);
  }
};

// Where a file body stands between two calls of ReadFileContent. CreateFileResponse owns it until
// a callback response exists; from then on the library frees it through FreeFileContent.
struct FileReadContext
{
  // Stays null while the library sends the file from a descriptor.
  std::shared_ptr<XFILE::CFile> file;
  CHttpRanges ranges;
  // More than one makes a multipart body. A whole file of known length is put as one range; an
  // empty file has none.
  size_t rangeCount = 0;
  std::string boundary;
  // The start that all part headers share, boundary and content type; the range of each part is
  // added to it when the part begins.
  std::string partPrefix;
  std::string endDelimiter;
  // One part may take several calls: this keeps its header from being written again, and is reset
  // when the range is done.
  bool partHeaderWritten = false;
  // The type of the file itself, which the part headers name. The answer's own type becomes the
  // multipart one when there are several ranges.
  std::string contentType;
  // Offset in the file of the next byte to send, not in the body, which also holds part headers.
  uint64_t position = 0;
  // Zero stands for an empty file and for a length the file layer could not tell.
  uint64_t fileLength = 0;
  // The range being sent; the ones before it are done.
  size_t current = 0;
  std::string path; // for the log
};

// "request=" arguments carry whole JSON-RPC calls (credentials among them):
// the log keeps their name only.
std::string LoggableUrl(const std::string& url)
{
  std::string text = url;
  size_t at = 0;
  // Each value is replaced and the search goes on behind the dots, so the loop ends even when a
  // value itself held "request=". Example: "/jsonrpc?request={...long...}&id=1" is logged as
  // "/jsonrpc?request=...&id=1".
  while ((at = text.find("request=", at)) != std::string::npos)
  {
    // Only a whole argument name counts: "?myrequest=1" is left as it is, and the search moves on
    // past it.
    if (at != 0 && text[at - 1] != '?' && text[at - 1] != '&')
    {
      at += 8;
      continue;
    }
    const size_t valueStart = at + 8;
    // For the last argument find answers npos, the largest size_t, so the minimum is the end of
    // the text.
    const size_t valueEnd = std::min(text.find('&', valueStart), text.size());
    text.replace(valueStart, valueEnd - valueStart, "...");
    at = valueStart + 3;
  }
  // Cut after the masking, so a long argument does not push the ones behind it out of the log.
  if (text.size() > LoggedUrlLength)
    text = text.substr(0, LoggedUrlLength) + "...";
  return text;
}

// Method names are case-sensitive in HTTP, so the comparison is exact. Anything else, PUT or
// OPTIONS for example, becomes Unknown: it is then handled like a request without a form, but
// counts as a write in MayAnswer.
WebMethod MethodOf(const char* method)
{
  if (method == nullptr)
    return WebMethod::Unknown;
  if (std::strcmp(method, "GET") == 0)
    return WebMethod::Get;
  if (std::strcmp(method, "POST") == 0)
    return WebMethod::Post;
  if (std::strcmp(method, "HEAD") == 0)
    return WebMethod::Head;
  return WebMethod::Unknown;
}

std::string MimeTypeOf(const std::string& path)
{
  std::string extension = PathUtils::GetExtension(path);
  // Lowered first, so that "COVER.TBN" is found too. The two extensions below are settled here
  // before the general table is asked.
  TextUtils::ToLower(extension);
  if (extension == ".kar")
    return "audio/midi";
  if (extension == ".tbn")
    return "image/jpeg";
  return CMimeTypes::GetMimeType(extension);
}

// Answers without a handler, and so without the headers FinalizeResponse adds. Only 404 and 501
// have a page; other statuses, and each answer to HEAD, go out with an empty body.
MHD_Result SendErrorPage(MHD_Connection* connection, int status, WebMethod method)
{
  const char* body = "";
  size_t size = 0;
  if (method != WebMethod::Head)
  {
    if (status == MHD_HTTP_NOT_FOUND)
    {
      body = PageFileNotFound;
      size = sizeof(PageFileNotFound) - 1;
    }
    else if (status == MHD_HTTP_NOT_IMPLEMENTED)
    {
      body = PageNotSupported;
      size = sizeof(PageNotSupported) - 1;
    }
  }
  MHD_Response* response = MHD_create_response_from_buffer(size, const_cast<char*>(body),
                                                           MHD_RESPMEM_PERSISTENT);
  if (response == nullptr)
  {
    // Answering MHD_NO makes the library close the connection without an answer.
    CLog::Log(LOGERROR, "CWebServer: failed to create a HTTP %d error response", status);
    return MHD_NO;
  }
  const MHD_Result result = MHD_queue_response(connection, status, response);
  // Queueing takes a reference of the library's own, so ours is given back at once, whether the
  // queueing worked or not. The memory goes when the last reference does.
  MHD_destroy_response(response);
  return result;
}

// Whether a refusal asks the client for credentials. A browser asks its
// user with a login box of its own over the page for every challenge, also
// for the page's own calls and pictures, which the page answers itself
// with its notice; so only a page being opened is challenged, and every
// client that is not a browser's page.
bool ChallengesForCredentials(MHD_Connection* connection)
{
  // Examples: a picture within a page comes with "no-cors" and gets the 401 without a challenge;
  // opening the page comes with "navigate" and gets the login box; a command line client sends no
  // such header and is challenged as well.
  const std::string mode = CWebServer::HeaderValue(connection, "Sec-Fetch-Mode");
  return mode.empty() || mode == "navigate" || mode == "nested-navigate";
}

MHD_Result SendUnauthorized(MHD_Connection* connection)
{
  MHD_Response* response = MHD_create_response_from_buffer(
      sizeof(PageUnauthorized) - 1, const_cast<char*>(PageUnauthorized), MHD_RESPMEM_PERSISTENT);
  if (response == nullptr)
  {
    CLog::Log(LOGERROR, "CWebServer: unable to create HTTP Unauthorized response");
    return MHD_NO;
  }
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/html; charset=utf-8");
  // Also false when no challenge is wanted. So the answer is given up below only when neither this
  // header nor the closing one could be added.
  const bool realm = ChallengesForCredentials(connection) &&
                     MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE,
                                             "Basic realm=VRIN");
  const bool close = MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  if (!realm && !close)
  {
    CLog::Log(LOGERROR, "CWebServer: unable to prepare HTTP Unauthorized response");
    MHD_destroy_response(response);
    return MHD_NO;
  }
  const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_UNAUTHORIZED, response);
  MHD_destroy_response(response);
  return result;
}

// A header a client sent, for the log: bounded, printable.
std::string Loggable(const std::string& text)
{
  constexpr size_t longest = 128;
  std::string out;
  // The cast is needed because isprint is undefined for negative values, which a plain char above
  // 127 can be. Line breaks become '?' as well, so a header stays on its own line of the log.
  for (const char c : text.substr(0, longest))
    out += std::isprint(static_cast<unsigned char>(c)) != 0 ? c : '?';
  return text.size() > longest ? out + "..." : out;
}

// Any page the user's browser shows may send requests here, and a page
// whose own name an attacker rebinds to this machine's address is, to the
// browser, the site it asks. So a request without credentials (which such
// a page cannot know) must name this machine, and a write must come from
// a page of the host it names, credentials or not. A client that sends no
// Origin is no browser's page.
bool MayAnswer(const CWebServer& server, MHD_Connection* connection, WebMethod method)
{
  // Two tests in turn: the host test is for servers without a password, the origin test below for
  // all. AnswerToConnection asks once per request, before a body is read or a handler is chosen.
  const std::string host = CWebServer::HeaderValue(connection, "Host");
  if (!server.AuthenticationRequired() && !host.empty() && !server.IsOwnHost(host))
  {
    CLog::Log(LOGINFO, "WebServer: refused a request for the host \"%s\"", Loggable(host).c_str());
    return false;
  }
  // Only these two count as reads; POST and every unknown method go on to the origin test.
  if (method == WebMethod::Get || method == WebMethod::Head)
    return true;
  // Looked up directly, because HeaderValue answers an empty text both for a missing header and
  // for an empty one, and here only a missing one passes.
  const char* origin = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Origin");
  if (origin == nullptr)
    return true;
  const NETWORK::CAuthority from = NETWORK::OriginAuthority(origin);
  const NETWORK::CAuthority to = NETWORK::SplitAuthority(host, 80);
  // A target host that came out empty matches nothing, so two empty names do not count as the same
  // host.
  if (!to.host.empty() && from.host == to.host && from.port == to.port)
    return true;
  CLog::Log(LOGINFO, "WebServer: refused a write from a page of \"%s\" to the host \"%s\"",
            Loggable(origin).c_str(), Loggable(host).c_str());
  return false;
}

bool HasNoCache(MHD_Connection* connection)
{
  const std::string cacheControl = CWebServer::HeaderValue(connection, "Cache-Control");
  if (!cacheControl.empty())
  {
    for (std::string piece : TextUtils::Split(cacheControl, ","))
    {
      if (TextUtils::Trim(piece) == "no-cache")
        return true;
    }
    return false;
  }
  return CWebServer::HeaderValue(connection, "Pragma") == "no-cache";
}

// Takes over both the handler and our reference to the response. The cache and type headers are
// first gathered in the handler and then copied to the response in one loop, so anything added to
// the handler after that loop would not be sent.
MHD_Result FinalizeResponse(std::unique_ptr<IHTTPRequestHandler> handler, int status,
                            MHD_Response* response, MHD_Connection* connection)
{
  const WebResponseDetails& details = handler->ResponseDetails();
  if (!details.contentType.empty())
    handler->AddResponseHeader(MHD_HTTP_HEADER_CONTENT_TYPE, details.contentType);

  CDateTime lastModified;
  if (handler->LastModified(lastModified) && lastModified.IsValid())
    handler->AddResponseHeader(MHD_HTTP_HEADER_LAST_MODIFIED, lastModified.GetAsRFC1123DateTime());

  // A handler that set its own Cache-Control keeps it, and then gets no Expires from here either.
  if (!handler->HasResponseHeader(MHD_HTTP_HEADER_CACHE_CONTROL))
  {
    int maxAge = handler->CacheMaxAge();
    const std::string& type = details.contentType;
    // Pages, style sheets and scripts change with an update, so they get no long age by default. A
    // cacheable "image/png" with age 0 is sent with max-age=31536000, "text/html" with age 0 falls
    // to the no-cache branch, and an age the handler gave stands for both.
    if (handler->IsCacheable() && maxAge == 0 && !type.empty() &&
        !TextUtils::EqualsNoCase(type, "text/html") && !TextUtils::EqualsNoCase(type, "text/css") &&
        !TextUtils::EqualsNoCase(type, "application/javascript"))
      maxAge = CacheOneYear;
    if (handler->IsCacheable() && maxAge != 0)
    {
      std::string cacheControl = TextUtils::Format("public, max-age=%d", maxAge);
      // Lets caches keep the body but not hand a stored cookie on without asking here again.
      if (handler->HasResponseHeader(MHD_HTTP_HEADER_SET_COOKIE))
        cacheControl += ", no-cache=\"set-cookie\"";
      handler->AddResponseHeader(MHD_HTTP_HEADER_CACHE_CONTROL, cacheControl);
      CDateTimeSpan span;
      span.SetDateTimeSpan(0, 0, 0, maxAge);
      const CDateTime expires = CDateTime::GetCurrentDateTime() + span;
      handler->AddResponseHeader(MHD_HTTP_HEADER_EXPIRES, expires.GetAsRFC1123DateTime());
    }
    else
    {
      handler->AddResponseHeader(MHD_HTTP_HEADER_CACHE_CONTROL, "private, max-age=0, no-cache");
    }
  }
  handler->AddResponseHeader(MHD_HTTP_HEADER_ACCEPT_RANGES,
                             handler->SupportsRanges() ? "bytes" : "none");
  // Read only now, because the steps above added to the same headers.
  for (const auto& [name, value] : handler->ResponseDetails().headers)
  {
    // The library counts the body itself; a second length would contradict it.
    if (name.empty() || TextUtils::EqualsNoCase(name, MHD_HTTP_HEADER_CONTENT_LENGTH))
      continue;
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  const MHD_Result result = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return result;
}

// Called by the library for one block after another; what to send next comes from the context,
// since the position it passes counts part headers too. For ranges 0-99 and 500-599 of a 1000 byte
// file, with full reads, the first call writes a header and 100 bytes, the second a line break, a
// header and 100 bytes, and the third the end delimiter.
ssize_t ReadFileContent(void* cls, uint64_t /*pos*/, char* buffer, size_t max)
{
  auto* context = static_cast<FileReadContext*>(cls);
  if (context == nullptr || context->file == nullptr)
    return MHD_CONTENT_READER_END_OF_STREAM;

  if (context->rangeCount > 1 && context->current >= context->rangeCount)
  {
    // The body's length was announced beforehand and the library offers no more room than is left
    // of it, so at this point the room is the delimiter's size exactly. Any other size ends the
    // stream.
    if (max != context->endDelimiter.size())
      return MHD_CONTENT_READER_END_OF_STREAM;
    std::memcpy(buffer, context->endDelimiter.data(), context->endDelimiter.size());
    return static_cast<ssize_t>(context->endDelimiter.size());
  }
  CHttpRange range;
  if (!context->ranges.Get(context->current, range))
    return MHD_CONTENT_READER_END_OF_STREAM;

  size_t written = 0;
  if (context->rangeCount > 1 && !context->partHeaderWritten)
  {
    std::string header;
    // The line break between two parts. CreateFileResponse counts these two bytes for each part
    // but the first, so both places must change together.
    if (context->current != 0)
      header = "\r\n";
    header += HttpRangeText::GeneratePartHeader(context->partPrefix, &range, context->fileLength);
    // A part header is written whole or not at all: nothing remembers a half-written one.
    // FileBlockSize leaves ample room for it.
    if (header.size() > max)
      return MHD_CONTENT_READER_END_WITH_ERROR;
    std::memcpy(buffer, header.data(), header.size());
    written = header.size();
    context->partHeaderWritten = true;
  }
  // Moves to the start of a new range and leaves the position alone inside one. After range 0-99
  // the position is 100; with 500-599 next it becomes 500.
  if (context->position < range.GetFirst() || context->position > range.GetLast())
    context->position = range.GetFirst();

  // The last position is inclusive, hence the 1: range 0-99 at position 40 has 60 bytes left.
  const uint64_t left = range.GetLast() - context->position + 1;
  const size_t toRead = static_cast<size_t>(std::min<uint64_t>(left, max - written));
  // The header took all the room. It is marked as written, so the next call goes straight on with
  // the data.
  if (toRead == 0)
    return static_cast<ssize_t>(written);
  // Seeks only when the file stands elsewhere, so a plain run through one range costs no seek per
  // block.
  const int64_t filePosition = context->file->GetPosition();
  if (filePosition < 0 || static_cast<uint64_t>(filePosition) != context->position)
    context->file->Seek(static_cast<int64_t>(context->position), SEEK_SET);
  // May bring less than asked for; the position then moves by what came and the next call goes on
  // from there.
  const ssize_t read = context->file->Read(buffer + written, toRead);
  // A file of an unknown length ends where its reads end.
  if (read == 0 && context->fileLength == 0)
    return written > 0 ? static_cast<ssize_t>(written) : MHD_CONTENT_READER_END_OF_STREAM;
  if (read <= 0)
  {
    // Short of what the answer promised: the connection is cut, so that the
    // client does not take what came for the whole file.
    XFILE::CServedFile::LogCut("CWebServer", context->path, context->position, read < 0);
    return MHD_CONTENT_READER_END_WITH_ERROR;
  }
  context->position += static_cast<uint64_t>(read);
  // The range is done: the next call starts the following one with a header of its own, or the end
  // delimiter after the last.
  if (context->position > range.GetLast())
  {
    ++context->current;
    context->partHeaderWritten = false;
  }
  return static_cast<ssize_t>(written + static_cast<size_t>(read));
}

// The library calls this when the response's last reference goes, also after a broken connection;
// the file is closed along with the context if nothing else shares it.
void FreeFileContent(void* cls)
{
  delete static_cast<FileReadContext*>(cls);
}

// A plain file of a local disk, opened for the library to send itself
// (sendfile): its descriptor and length. -1 for what the file layer must
// read: archive members, shares, cached pictures, devices and pipes.
int OpenPlainFile(const std::string& path, uint64_t& length)
{
  struct stat info;
  const int fd = CHTTPFileHandler::OpenPlainFile(path, info);
  // The length is set only together with an open descriptor, which then belongs to the caller. On
  // -1 it keeps its old value.
  if (fd >= 0)
    length = static_cast<uint64_t>(info.st_size);
  return fd;
}

// Opens the file, settles the ranges, adds up the exact body length and only then makes the
// response, because the length has to be announced with it. Null, which HandleRequest answers with
// 404, leaves no descriptor or context behind. The handler's status, content type and total length
// may be changed, so they must be read after this call.
MHD_Response* CreateFileResponse(IHTTPRequestHandler& handler, const ConnectionContext& context,
                                 MHD_Connection* connection)
{
  const std::string path = handler.ResponseFilePath();
  auto read = std::make_unique<FileReadContext>();
  read->path = path;
  int fd = OpenPlainFile(path, read->fileLength);
  // Used at two places: at once when there is no descriptor, and later when a plain file turns out
  // to need the block reader.
  const auto openThroughFileLayer = [&read, &path] {
    read->file = std::make_shared<XFILE::CFile>();
    if (!read->file->Open(path, ReadNoCache))
    {
      CLog::Log(LOGERROR, "WebServer: Failed to open %s", CURL::GetRedacted(path).c_str());
      return false;
    }
    const int64_t length = read->file->GetLength();
    // A negative length, one the file layer cannot tell, is kept as 0, because the field is
    // unsigned and would otherwise become a huge number.
    read->fileLength = length > 0 ? static_cast<uint64_t>(length) : 0;
    return true;
  };
  if (fd < 0 && !openThroughFileLayer())
    return nullptr;
  const uint64_t fileLength = read->fileLength;
  std::string contentType = handler.ResponseDetails().contentType;
  if (contentType.empty())
    contentType = MimeTypeOf(path);

  // A HEAD answer is made as the GET one: the library sends its length and
  // never asks the reader for the body.
  read->contentType = contentType;
  // Set in AnswerToConnection after If-Range was looked at: a client whose copy is out of date
  // gets the whole file although it sent a Range header.
  if (handler.IsRanged())
  {
    read->ranges = handler.Request().ranges;
    // Parsed again here, now that the file's real length is known; the caller only found out
    // whether ranges were asked for. A header that does not parse leaves the ranges empty, and the
    // whole file is sent.
    if (read->ranges.IsEmpty())
      CWebServer::ParseRangeHeader(connection, read->ranges, fileLength);
  }
  const bool ranged = !read->ranges.IsEmpty();
  uint64_t first = 0;
  uint64_t last = 0;
  if (!ranged)
  {
    // The whole file as one range, so that the rest has one path: 1000 bytes become "bytes=0-999".
    // An empty file has no last byte, and 0 - 1 would wrap around, so it gets no range.
    if (fileLength > 0)
      read->ranges.Parse(
          TextUtils::Format("bytes=0-%llu", static_cast<unsigned long long>(fileLength - 1)),
          fileLength);
  }
  else
  {
    handler.ResponseDetails().status = MHD_HTTP_PARTIAL_CONTENT;
    read->ranges.GetFirstPosition(first);
    read->ranges.GetLastPosition(last);
  }

  read->rangeCount = read->ranges.Size();
  uint64_t bodyLength = read->ranges.GetLength();
  // The length must match what ReadFileContent writes byte for byte. Two ranges of 100 bytes make
  // 200, plus both part headers, plus 2 for the line break between them, plus the end delimiter.
  if (read->rangeCount > 1)
  {
    read->boundary = HttpRangeText::GenerateBoundary();
    contentType = HttpRangeText::GenerateBoundaryContentType(read->boundary);
    read->partPrefix = HttpRangeText::GeneratePartHeader(read->boundary, read->contentType);
    read->endDelimiter = HttpRangeText::GenerateBoundaryEnd(read->boundary);
    bool firstPart = true;
    for (const CHttpRange& range : read->ranges.Get())
    {
      bodyLength += HttpRangeText::GeneratePartHeader(read->partPrefix, &range, fileLength).size();
      if (!firstPart)
        bodyLength += 2;
      firstPart = false;
    }
    bodyLength += read->endDelimiter.size();
  }
  // The first byte to send: the offset for the descriptor answer and the starting point of the
  // block reader.
  read->ranges.GetFirstPosition(read->position);

  MHD_Response* response = nullptr;
  if (fd >= 0 && read->rangeCount == 1)
  {
    // One stretch of a plain file: the kernel copies it to the socket.
    response = MHD_create_response_from_fd_at_offset64(bodyLength, fd, read->position);
    // With the response made, the library owns the descriptor and closes it; without one it is
    // still ours.
    if (response == nullptr)
      close(fd);
  }
  else
  {
    // The parts of several ranges are written between their headers.
    if (fd >= 0)
    {
      // An empty plain file comes here as well, since it has no range. The descriptor is of no use
      // to the block reader, which goes through the file layer.
      close(fd);
      if (!openThroughFileLayer())
        return nullptr;
    }
    FileReadContext* raw = read.get();
    response = MHD_create_response_from_callback(bodyLength, FileBlockSize, &ReadFileContent, raw,
                                                 &FreeFileContent);
    // Let go only once the response owns it; had the creation failed, the unique_ptr would still
    // free it, and exactly once.
    if (response != nullptr)
      read.release();
  }
  if (response == nullptr)
  {
    CLog::Log(LOGERROR, "CWebServer: failed to create a HTTP response for %s to be filled from %s",
              LoggableUrl(context.fullUrl).c_str(), CURL::GetRedacted(path).c_str());
    return nullptr;
  }
  if (ranged)
    MHD_add_response_header(
        response, MHD_HTTP_HEADER_CONTENT_RANGE,
        HttpRangeText::GenerateContentRangeValue(first, last, fileLength).c_str());
  // The library's own length stands; the handler's would be the whole file.
  handler.ResponseDetails().totalLength = 0;
  // Written back because FinalizeResponse takes the Content-Type header from the handler, and it
  // may now be the multipart type.
  handler.ResponseDetails().contentType = contentType;
  return response;
}

// Null comes with failedPage set when the handler's data did not fit the request, and with it
// unset when the library could not make a response. The first case is logged here already, so
// HandleRequest sends the error page without a second line.
MHD_Response* CreateMemoryResponse(IHTTPRequestHandler& handler, MHD_Connection* connection,
                                   bool& failedPage)
{
  failedPage = false;
  std::vector<CHttpResponseRange> body = handler.ResponseBody();
  const WebResponseType type = handler.ResponseDetails().type;
  // No pieces at all is a valid, empty answer. An empty piece is not one: further down, a last
  // position before the first is refused.
  if (body.empty())
    return MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);

  // Without ranges asked for, one piece is allowed; otherwise at most as many as were asked. Two
  // pieces for one range are refused, two for three ranges pass.
  const size_t requested = handler.Request().ranges.Size();
  if ((requested == 0 && body.size() > 1) || (requested != 0 && requested < body.size()))
  {
    CLog::Log(LOGWARNING,
              "CWebServer: response contains more ranges (%d) than the request asked for (%d)",
              static_cast<int>(body.size()), static_cast<int>(requested));
    failedPage = true;
    return nullptr;
  }

  if (body.size() == 1)
  {
    const CHttpResponseRange& range = body.front();
    if (range.GetLast() < range.GetFirst() || range.GetData() == nullptr)
    {
      CLog::Log(LOGWARNING,
                "CWebServer: invalid response data with range start at %lld and end at %lld",
                static_cast<long long>(range.GetFirst()), static_cast<long long>(range.GetLast()));
      failedPage = true;
      return nullptr;
    }
    void* data = const_cast<void*>(range.GetData());
    const size_t size = static_cast<size_t>(range.GetLength());
    MHD_Response* response = nullptr;
    // The type says who frees the memory. Shared data stays its owner's and must outlive the
    // response; released data goes to the library, which calls free, so it must come from malloc;
    // the copied and released kind is freed here right after the copy; plain copied data remains
    // the handler's.
    switch (type)
    {
      case ResponseBufferShared:
        response = MHD_create_response_from_buffer(size, data, MHD_RESPMEM_PERSISTENT);
        break;
      case ResponseBufferReleased:
        response = MHD_create_response_from_buffer(size, data, MHD_RESPMEM_MUST_FREE);
        break;
      case ResponseBufferCopiedReleased:
        response = MHD_create_response_from_buffer(size, data, MHD_RESPMEM_MUST_COPY);
        std::free(data);
        break;
      default:
        response = MHD_create_response_from_buffer(size, data, MHD_RESPMEM_MUST_COPY);
        break;
    }
    if (response == nullptr)
      CLog::Log(LOGERROR, "CWebServer: failed to create a HTTP download response");
    return response;
  }

  std::vector<CHttpResponseRange> valid;
  for (const CHttpResponseRange& range : body)
  {
    if (range.IsValid())
      valid.push_back(range);
  }
  if (valid.empty())
    return MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);

  // Read before it is set to 0 further down: the part headers and Content-Range need the length of
  // the whole resource, not of the pieces.
  const uint64_t total = handler.ResponseDetails().totalLength;
  handler.ResponseDetails().status = MHD_HTTP_PARTIAL_CONTENT;
  handler.AddResponseHeader(MHD_HTTP_HEADER_CONTENT_RANGE,
                            HttpRangeText::GenerateContentRangeValue(
                                valid.front().GetFirst(), valid.back().GetLast(), total));
  const std::string boundary = HttpRangeText::GenerateBoundary();
  const std::string partPrefix = HttpRangeText::GeneratePartHeader(
      boundary, handler.ResponseDetails().contentType);
  std::string text;
  bool first = true;
  // Unlike the parts of a file, these are joined in memory at once. A piece is freed as soon as it
  // was appended when its type hands it over, so its data must not be used after its turn.
  for (const CHttpResponseRange& range : valid)
  {
    if (!first)
      text += "\r\n";
    first = false;
    text += HttpRangeText::GeneratePartHeader(partPrefix, &range, total);
    text.append(static_cast<const char*>(range.GetData()), static_cast<size_t>(range.GetLength()));
    if (type == ResponseBufferReleased || type == ResponseBufferCopiedReleased)
      std::free(const_cast<void*>(range.GetData()));
  }
  text += HttpRangeText::GenerateBoundaryEnd(boundary);
  handler.ResponseDetails().contentType = HttpRangeText::GenerateBoundaryContentType(boundary);
  handler.ResponseDetails().totalLength = 0;
  // The text is local to this function, so the library has to copy it.
  MHD_Response* response = MHD_create_response_from_buffer(text.size(), text.data(),
                                                           MHD_RESPMEM_MUST_COPY);
  if (response == nullptr)
    CLog::Log(LOGERROR, "CWebServer: failed to create a HTTP download response");
  (void)connection;
  return response;
}

// Lets the handler work, makes the response for the type it chose and passes both to
// FinalizeResponse. On the other exits the handler is freed when this function returns.
MHD_Result HandleRequest(std::unique_ptr<IHTTPRequestHandler> handler,
                         const ConnectionContext& context, MHD_Connection* connection)
{
  if (handler == nullptr)
    return MHD_NO;
  const std::string path = handler->Request().path;
  const WebMethod method = handler->Request().method;
  // Has to come first: it fills in the type, status, headers and body that all steps below read.
  if (!handler->Serve())
  {
    CLog::Log(LOGERROR, "CWebServer: failed to handle HTTP request for %s", path.c_str());
    return SendErrorPage(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, method);
  }

  MHD_Response* response = nullptr;
  const WebResponseType type = handler->ResponseDetails().type;
  switch (type)
  {
    // No answer is queued here; MHD_NO closes the connection.
    case ResponseNone:
      CLog::Log(LOGERROR, "CWebServer: HTTP request handler didn't process %s", path.c_str());
      return MHD_NO;
    case ResponseError:
    {
      // Differs from SendErrorPage in that the answer goes through FinalizeResponse, so the
      // headers the handler set are sent with the error.
      const int status = handler->ResponseDetails().status;
      const char* body = "";
      size_t size = 0;
      if (method != WebMethod::Head && status == MHD_HTTP_NOT_FOUND)
      {
        body = PageFileNotFound;
        size = sizeof(PageFileNotFound) - 1;
      }
      else if (method != WebMethod::Head && status == MHD_HTTP_NOT_IMPLEMENTED)
      {
        body = PageNotSupported;
        size = sizeof(PageNotSupported) - 1;
      }
      response = MHD_create_response_from_buffer(size, const_cast<char*>(body),
                                                 MHD_RESPMEM_PERSISTENT);
      if (response == nullptr)
        CLog::Log(LOGERROR, "CWebServer: failed to create a HTTP %d error response", status);
      // The page has its own length; the handler's is not the page's.
      handler->ResponseDetails().totalLength = 0;
      break;
    }
    case ResponseRedirect:
      response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
      // A redirect is worth nothing without its target, so a response that cannot take the header
      // is destroyed here, as nothing will queue it, and the null leads to the 500 below.
      if (response == nullptr || !MHD_add_response_header(response, MHD_HTTP_HEADER_LOCATION,
                                                          handler->RedirectTarget().c_str()))
      {
        CLog::Log(LOGERROR, "CWebServer: failed to create HTTP redirect response to %s",
                  handler->RedirectTarget().c_str());
        if (response != nullptr)
          MHD_destroy_response(response);
        response = nullptr;
      }
      break;
    case ResponseFile:
      response = CreateFileResponse(*handler, context, connection);
      if (response == nullptr)
        return SendErrorPage(connection, MHD_HTTP_NOT_FOUND, method);
      break;
    case ResponseBufferShared:
    case ResponseBufferCopied:
    case ResponseBufferReleased:
    case ResponseBufferCopiedReleased:
    {
      bool failedPage = false;
      response = CreateMemoryResponse(*handler, connection, failedPage);
      if (failedPage)
        return SendErrorPage(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, method);
      if (type != ResponseBufferShared)
        handler->ResponseDetails().totalLength = 0;
      break;
    }
    default:
      CLog::Log(LOGERROR, "CWebServer: internal error while HTTP request handler processed %s",
                path.c_str());
      return SendErrorPage(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, method);
  }
  if (response == nullptr)
  {
    CLog::Log(LOGERROR, "CWebServer: failed to create HTTP response for %s", path.c_str());
    return SendErrorPage(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, method);
  }
  // Read after the response was made, since ranges change it to 206, and before the handler is
  // moved away.
  const int status = handler->ResponseDetails().status;
  // Content-Length is the library's to send, from the body it has.
  return FinalizeResponse(std::move(handler), status, response, connection);
}

// The registered handlers are only prototypes: each request gets a new object, so requests on
// different threads share no state through it. Null when none accepts, which the callers answer
// with 404.
std::unique_ptr<IHTTPRequestHandler> FindHandler(const WebRequest& request)
{
  for (const IHTTPRequestHandler* prototype : CWebServer::RequestHandlers())
  {
    if (prototype->Accepts(request))
      return prototype->NewForRequest(request);
  }
  return nullptr;
}

MHD_Result HandlePostField(void* cls, MHD_ValueKind /*kind*/, const char* key,
                           const char* /*filename*/, const char* /*contentType*/,
                           const char* /*transferEncoding*/, const char* data, uint64_t /*off*/,
                           size_t size)
{
  auto* context = static_cast<ConnectionContext*>(cls);
  if (context == nullptr || context->handler == nullptr || key == nullptr || data == nullptr ||
      size == 0)
  {
    CLog::Log(LOGERROR, "CWebServer: unable to handle HTTP POST field");
    return MHD_NO;
  }
  // A value longer than the parser's buffer comes in several calls with the same key. The data has
  // no closing zero, so its size must be given.
  context->handler->AddPostField(key, std::string(data, size));
  return MHD_YES;
}

// True when the conditions answered the request (result set); the handler
// is then gone.
bool ApplyConditions(std::unique_ptr<IHTTPRequestHandler>& handler, MHD_Connection* connection,
                     CHttpRanges& ranges, MHD_Result& result)
{
  // A client that asks for a fresh copy skips only the 304; If-Unmodified-Since and If-Range are
  // still looked at. Without a valid date of the content no condition applies and the ranges
  // stand.
  const bool conditionsAllowed = !HasNoCache(connection);
  CDateTime lastModified;
  if (!handler->LastModified(lastModified) || !lastModified.IsValid())
    return false;

  CDateTime since;
  // A missing header gives an empty text, which is no date, so the condition fails. Content
  // changed at 10:00 with a client's date of 10:00 gives a 304; changed at 10:01 it goes on.
  if (conditionsAllowed &&
      since.SetFromRFC1123DateTime(CWebServer::HeaderValue(connection, "If-Modified-Since")) &&
      lastModified <= since)
  {
    MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (response == nullptr)
    {
      CLog::Log(LOGERROR, "CWebServer: failed to create a HTTP 304 response");
      handler.reset();
      result = MHD_NO;
      return true;
    }
    handler->ResponseDetails().totalLength = 0;
    // Goes through FinalizeResponse so that the client also gets the cache headers anew for the
    // copy it keeps.
    result = FinalizeResponse(std::move(handler), MHD_HTTP_NOT_MODIFIED, response, connection);
    return true;
  }
  CDateTime unmodifiedSince;
  if (unmodifiedSince.SetFromRFC1123DateTime(
          CWebServer::HeaderValue(connection, "If-Unmodified-Since")) &&
      lastModified > unmodifiedSince)
  {
    // Copied out before the reset, because the request belongs to the handler.
    const WebMethod method = handler->Request().method;
    handler.reset();
    result = SendErrorPage(connection, MHD_HTTP_PRECONDITION_FAILED, method);
    return true;
  }
  // Clearing the ranges is all that happens when the client's part is older than the content: the
  // caller then marks the handler as not ranged and the whole content is sent.
  if (!ranges.IsEmpty())
  {
    const std::string ifRange = CWebServer::HeaderValue(connection, "If-Range");
    if (!ifRange.empty())
    {
      CDateTime rangeDate;
      // An entity tag or any text that is no date counts as the earliest date.
      if (!rangeDate.SetFromRFC1123DateTime(ifRange) || lastModified > rangeDate)
        ranges.Clear();
    }
  }
  return false;
}

} // namespace

namespace
{
// The library's first call for a request, before its header is read; the pointer returned here
// arrives at AnswerToConnection as *conCls. The address is kept because it still has its
// arguments, while the url passed later has none.
void* LogRequest(void* cls, const char* uri, MHD_Connection* /*connection*/)
{
  if (cls == nullptr || uri == nullptr)
    return nullptr;
  auto* context = new ConnectionContext;
  context->fullUrl = uri;
  CLog::Log(LOGDEBUG, "webserver: request received for %s", LoggableUrl(context->fullUrl).c_str());
  return context;
}

// A request that ends without reaching its answer (the peer went away in the
// middle of a body) leaves its context here.
void RequestCompleted(void* cls, MHD_Connection* connection, void** conCls,
                      MHD_RequestTerminationCode /*code*/)
{
  // Reported whether or not the request got an answer, so that the count of open requests goes
  // down again.
  if (cls != nullptr)
    static_cast<CWebServer*>(cls)->RequestEnded(connection);
  if (conCls == nullptr)
    return;
  // Null when AnswerToConnection already freed the context with its answer; deleting null does
  // nothing.
  delete static_cast<ConnectionContext*>(*conCls);
  *conCls = nullptr;
}

void LogLibraryMessage(void* /*cls*/, const char* format, va_list args)
{
  if (format == nullptr || *format == '\0')
  {
    CLog::Log(LOGERROR, "CWebServer: MHD reported error with empty string");
    return;
  }
  // The text may end in a line break of its own, which is dropped below. If nothing is left of it,
  // the bare format is logged instead, so that the message is not lost.
  std::string text = TextUtils::FormatV(format, args);
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  if (text.empty())
  {
    CLog::Log(LOGERROR, "CWebServer: MHD reported error with unprintable string \"%s\"", format);
    return;
  }
  CLog::Log(LOGDEBUG, "CWebServer [MHD]: %s", text.c_str());
}

// The library calls this where it cannot go on; an exception from here would
// unwind through its C frames, so the line is logged and the process ends.
[[noreturn]] void LibraryPanic(void* /*cls*/, const char* file, unsigned int line,
                               const char* reason)
{
  CLog::Log(LOGSEVERE, "CWebServer: MHD serious error: reason \"%s\" in file \"%s\" at line %ui",
            reason != nullptr ? reason : "", file != nullptr ? file : "", line);
  std::abort();
}

// Called several times per request: first with the header alone, then once per piece of body with
// a size above 0, and last with size 0, when the answer is queued. A GET takes two calls, a POST
// whose body comes in two pieces takes four. A return that does not put the context back in
// *conCls frees it, which is right for every answer and refusal.
MHD_Result AnswerToConnection(void* cls, MHD_Connection* connection, const char* url,
                              const char* method, const char* version, const char* uploadData,
                              size_t* uploadDataSize, void** conCls)
{
  auto* server = static_cast<CWebServer*>(cls);
  // The context is null when LogRequest was given no address.
  if (server == nullptr || conCls == nullptr || *conCls == nullptr)
  {
    CLog::Log(LOGERROR, "CWebServer: invalid request received");
    return MHD_NO;
  }
  // Owned here from now on; put back only where the request goes on.
  std::unique_ptr<ConnectionContext> context(static_cast<ConnectionContext*>(*conCls));
  *conCls = nullptr;

  // Built anew on every call from the arguments of that call; only what is in the context lasts
  // from one to the next.
  WebRequest request;
  request.webServer = server;
  request.connection = connection;
  request.fullUrl = context->fullUrl;
  request.path = url != nullptr ? url : "";
  request.method = MethodOf(method);
  request.version = version != nullptr ? version : "";

  // Read before it is cleared: a request has to be counted once, however many calls it takes. The
  // counting comes before the refusals below because the library reports the end of refused
  // requests too.
  const bool isNew = context->isNew;
  context->isNew = false;
  // From here on the library reports the request's end.
  if (isNew)
    server->RequestStarted(connection);

  if (!server->CheckCredentials(CWebServer::HeaderValue(connection, "Authorization")))
    return SendUnauthorized(connection);
  if (isNew && !MayAnswer(*server, connection, request.method))
    return SendErrorPage(connection, MHD_HTTP_FORBIDDEN, request.method);

  if (isNew && request.method != WebMethod::Post)
  {
    // Answered on the next call, once the whole request is in: an answer
    // queued before that makes the library close the connection after it,
    // and every request would pay for a new one.
    *conCls = context.release();
    return MHD_YES;
  }

  // A POST needs its handler now, before the body, so that the pieces can be passed on as they
  // come.
  if (isNew)
  {
    std::unique_ptr<IHTTPRequestHandler> handler = FindHandler(request);
    if (handler == nullptr)
    {
      CLog::Log(LOGERROR, "CWebServer: couldn't find any request handler for %s",
                request.path.c_str());
      return SendErrorPage(connection, MHD_HTTP_NOT_FOUND, request.method);
    }
    const unsigned int limit = CAdvancedSettings::GetInstance().webServerMaxPostSize;
    const std::string length = CWebServer::HeaderValue(connection, "Content-Length");
    // Refuses a body that announces itself as too long before any of it is read; a limit of 0
    // means none. A request without Content-Length passes here and is counted piece by piece
    // instead.
    if (limit != 0 && !length.empty() && std::strtoull(length.c_str(), nullptr, 10) > limit)
      return SendErrorPage(connection, MHD_HTTP_CONTENT_TOO_LARGE, request.method);

    context->handler = std::move(handler);
    // HeaderValue cuts the parameters off, so "multipart/form-data; boundary=x" compares equal
    // below. The parser gets the boundary from the connection itself.
    const std::string type = CWebServer::HeaderValue(connection, "Content-Type");
    if (TextUtils::EqualsNoCase(type, MHD_HTTP_POST_ENCODING_FORM_URLENCODED) ||
        TextUtils::EqualsNoCase(type, MHD_HTTP_POST_ENCODING_MULTIPART_FORMDATA))
    {
      // The context stays at its place on the heap while release and the next call pass its
      // ownership around, so the pointer given here remains good.
      context->formParser = MHD_create_post_processor(connection, PostBufferSize, &HandlePostField,
                                                      context.get());
      if (context->formParser == nullptr)
      {
        CLog::Log(LOGERROR, "CWebServer: unable to create HTTP POST processor for %s",
                  request.path.c_str());
        return SendErrorPage(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, request.method);
      }
    }
    *conCls = context.release();
    return MHD_YES;
  }

  if (request.method == WebMethod::Post)
  {
    if (context->handler == nullptr)
    {
      CLog::Log(LOGERROR,
                "CWebServer: cannot handle partial HTTP POST for %s request because there is no "
                "valid request handler available",
                request.path.c_str());
      return SendErrorPage(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, request.method);
    }
    if (*uploadDataSize != 0)
    {
      // A body without a length, or longer than it said, is counted as it
      // comes: past the limit nothing more is kept.
      const unsigned int limit = CAdvancedSettings::GetInstance().webServerMaxPostSize;
      // With a limit of 1000 and pieces of 600 bytes, the first is kept and the second brings the
      // count to 1200: it and all later ones are read and dropped, and the 413 is sent when the
      // body has ended.
      context->bodySize += *uploadDataSize;
      if (limit != 0 && context->bodySize > limit)
        context->bodyTooLarge = true;
      if (!context->bodyTooLarge)
      {
        // A form reaches the handler both ways: its fields, and the raw body
        // for handlers that read the body themselves (WSGI's input).
        if (context->formParser != nullptr)
          MHD_post_process(context->formParser, uploadData, *uploadDataSize);
        context->handler->AppendPostData(uploadData, *uploadDataSize);
      }
      *uploadDataSize = 0;
      *conCls = context.release();
      return MHD_YES;
    }
    // Before the handler runs: closing the parser can deliver the last field of a form, which
    // would otherwise be missing.
    if (context->formParser != nullptr)
    {
      MHD_destroy_post_processor(context->formParser);
      context->formParser = nullptr;
    }
    if (context->bodyTooLarge)
      return SendErrorPage(connection, MHD_HTTP_CONTENT_TOO_LARGE, request.method);
    return HandleRequest(std::move(context->handler), *context, connection);
  }

  // A body no handler of these methods reads is let go by before the answer.
  if (*uploadDataSize != 0)
  {
    *uploadDataSize = 0;
    *conCls = context.release();
    return MHD_YES;
  }
  CHttpRanges ranges;
  // The length of the content is not known yet, so the largest number stands in for it. Here it
  // only matters whether ranges were asked for; CreateFileResponse parses them against the real
  // length.
  CWebServer::ParseRangeHeader(connection, ranges, UINT64_MAX);
  std::unique_ptr<IHTTPRequestHandler> handler = FindHandler(request);
  if (handler == nullptr)
  {
    CLog::Log(LOGERROR, "CWebServer: couldn't find any request handler for %s",
              request.path.c_str());
    return SendErrorPage(connection, MHD_HTTP_NOT_FOUND, request.method);
  }
  // Conditions and ranges are looked at only for a cacheable GET. HEAD and unknown methods go to
  // their handler directly.
  if (request.method == WebMethod::Get && handler->IsCacheable())
  {
    MHD_Result result = MHD_NO;
    if (ApplyConditions(handler, connection, ranges, result))
      return result;
    // After the conditions, because If-Range may have cleared the ranges.
    handler->SetRanged(!ranges.IsEmpty());
  }
  return HandleRequest(std::move(handler), *context, connection);
}

// Keeps the table of connections in step with the library's own: an entry is made when a
// connection opens and removed when it closes.
void NotifyConnection(void* cls, MHD_Connection* connection, void** /*socketContext*/,
                      MHD_ConnectionNotificationCode code)
{
  auto* server = static_cast<CWebServer*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED)
    server->ConnectionStarted(connection);
  else
    server->ConnectionClosed(connection);
}

// Asked before the connection exists for the library, so the newcomer is not in the table yet. A
// refusal drops it unanswered.
MHD_Result AcceptConnection(void* cls, const sockaddr* /*address*/, socklen_t /*length*/)
{
  return static_cast<CWebServer*>(cls)->AdmitConnection() ? MHD_YES : MHD_NO;
}

// From the steady clock, so setting the system time neither ends a wait early nor stretches it.
// Only differences between two values mean anything.
int64_t NowMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

MHD_Result CollectArgument(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* value)
{
  auto* arguments = static_cast<std::map<std::string, std::string>*>(cls);
  // emplace keeps the first value of a repeated key: "?a=1&a=2" gives a=1. An argument without a
  // value is stored as empty text.
  if (arguments != nullptr && key != nullptr)
    arguments->emplace(key, value != nullptr ? value : "");
  return MHD_YES;
}

MHD_Result CollectHeader(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* value)
{
  auto* headers = static_cast<std::multimap<std::string, std::string>*>(cls);
  // A multimap, so a header sent twice is kept twice.
  if (headers != nullptr && key != nullptr)
    headers->emplace(key, value != nullptr ? value : "");
  return MHD_YES;
}

bool HostHasIPv6()
{
  // Asks the system by making a socket: it fails where the kernel has no IPv6, and then no IPv6
  // daemon is tried.
  const int fd = socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0)
    return false;
  close(fd);
  return true;
}
} // namespace

CWebServer::CWebServer() = default;

CWebServer::~CWebServer()
{
  // A daemon left running would call into this object once it is gone.
  if (m_running)
    Stop();
}

MHD_Daemon* CWebServer::StartDaemon(bool ipv6, int port)
{
  MHD_set_panic_func(&LibraryPanic, nullptr);
  // epoll, not select(): a descriptor numbered past FD_SETSIZE (the program
  // holds many: subscriptions, shares, clients) would make select() refuse
  // every connection. A fixed pool of threads, not one a connection: slow
  // peers hold places in the table, never threads.
  unsigned int flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
  // Without the library's dual-stack flag this daemon takes IPv6 only, which leaves the same port
  // free for the IPv4 one.
  if (ipv6)
    flags |= MHD_USE_IPv6;
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // At least 1, because the library reads 0 as no time-out, and for the connections of one address
  // as no limit.
  const auto idle = static_cast<unsigned int>(std::max(1, advanced.webServerIdleTimeout));
  const auto perIp = static_cast<unsigned int>(std::max(1, advanced.webServerConnectionsPerIp));
  // The options are a variadic list: each value must have exactly the type the library reads for
  // its option, hence the casts above, and MHD_OPTION_END has to close it. Null means the daemon
  // did not start.
  return MHD_start_daemon(
      flags, static_cast<uint16_t>(port), &AcceptConnection, this, &AnswerToConnection, this,
      // The logger first, so that the library reports nothing of the others
      // on its own.
      MHD_OPTION_EXTERNAL_LOGGER, &LogLibraryMessage, nullptr, MHD_OPTION_CONNECTION_LIMIT,
      ConnectionLimit + LetGoHeadroom, MHD_OPTION_CONNECTION_TIMEOUT, idle,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, perIp, MHD_OPTION_URI_LOG_CALLBACK, &LogRequest, this,
      MHD_OPTION_NOTIFY_COMPLETED, &RequestCompleted, this, MHD_OPTION_NOTIFY_CONNECTION,
      &NotifyConnection, this, MHD_OPTION_THREAD_POOL_SIZE, ThreadPoolSize,
      MHD_OPTION_THREAD_STACK_SIZE, m_threadStackSize, MHD_OPTION_END);
}

bool CWebServer::Start(int port, const std::string& userName, const std::string& password)
{
  // Done before the test for a running server, so calling Start again changes the credentials and
  // host names without a restart. The port of a running server stays as it is.
  SetCredentials(userName, password);
  {
    CScopedLock lock(m_critSection);
    m_hostNames = CAdvancedSettings::GetInstance().webServerHostNames;
  }
  if (m_running)
    return true;
  {
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    // Set back before the thread starts; left over from an earlier Stop, it would end the new
    // watcher at once.
    m_stopWatching = false;
  }
  // Running before the first daemon, so the first connection already has its deadline watched.
  m_watcher = std::thread([this] { WatchHeaders(); });
  if (HostHasIPv6())
    m_daemonIPv6 = StartDaemon(true, port);
  m_daemonIPv4 = StartDaemon(false, port);
  // One of the two families is enough to count as started. Only when both failed is the watcher
  // ended again.
  m_running = m_daemonIPv6 != nullptr || m_daemonIPv4 != nullptr;
  if (!m_running)
    StopWatching();
  if (m_running)
    CLog::Log(LOGNOTICE, "WebServer: Started the webserver");
  else
    CLog::Log(LOGERROR, "WebServer: Failed to start the webserver");
  return m_running;
}

bool CWebServer::Stop()
{
  // Not running counts as success, so a second Stop does no harm.
  if (!m_running)
  {
    CLog::Log(LOGNOTICE, "WebServer: Stopped failed because its not running");
    return true;
  }
  {
    // The library would cut the answers still on their way.
    std::unique_lock<std::mutex> lock(m_requestsLock);
    // Waits until no request is open, but no longer than the grace time. The daemons still take
    // new requests meanwhile, and those count as well.
    m_requestsEnded.wait_for(lock, std::chrono::seconds(StopGraceSeconds),
                             [this] { return m_requests == 0; });
  }
  // No lock may be held here: the library ends its threads and connections, and calls back into
  // RequestEnded and ConnectionClosed, which take them.
  if (m_daemonIPv6 != nullptr)
    MHD_stop_daemon(m_daemonIPv6);
  if (m_daemonIPv4 != nullptr)
    MHD_stop_daemon(m_daemonIPv4);
  m_daemonIPv6 = nullptr;
  m_daemonIPv4 = nullptr;
  // After the daemons, so that connections are watched as long as any can exist.
  StopWatching();
  m_running = false;
  CLog::Log(LOGNOTICE, "WebServer: Stopped the webserver");
  return true;
}

void CWebServer::SetCredentials(const std::string& userName, const std::string& password)
{
  // Kept in the form the header brings it, so a check needs no decoding: "a:b" is stored as
  // "YTpi". An empty password turns authentication off, whatever the user name.
  const std::string plain = userName + ":" + password;
  CScopedLock lock(m_critSection);
  m_credentials = Base64Codec::Encode(plain.data(), static_cast<unsigned>(plain.size()));
  m_authenticationRequired = !password.empty();
}

void CWebServer::RequestStarted(MHD_Connection* connection)
{
  {
    // The two locks of these methods are taken one after the other, never nested, so their order
    // cannot cause a deadlock.
    std::lock_guard<std::mutex> lock(m_requestsLock);
    ++m_requests;
  }
  std::lock_guard<std::mutex> lock(m_connectionsLock);
  const auto found = m_connections.find(connection);
  if (found == m_connections.end())
    return;
  found->second.inRequest = true;
  // Never set back: the watcher looks only at the first header of a connection, and later waits
  // fall under the library's idle time-out.
  found->second.asked = true;
}

void CWebServer::RequestEnded(MHD_Connection* connection)
{
  {
    std::lock_guard<std::mutex> lock(m_requestsLock);
    // The library also reports requests that never reached their handler.
    if (m_requests > 0)
      --m_requests;
  }
  // Stop waits on this for the count to reach 0.
  m_requestsEnded.notify_all();
  std::lock_guard<std::mutex> lock(m_connectionsLock);
  const auto found = m_connections.find(connection);
  if (found == m_connections.end())
    return;
  found->second.inRequest = false;
  // The wait starts anew with each finished request, so AdmitConnection judges a connection by how
  // long it has been idle, not by its age.
  found->second.waitingSinceMs = NowMs();
}

void CWebServer::ConnectionStarted(MHD_Connection* connection)
{
  CConnectionState state;
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection,
                                                           MHD_CONNECTION_INFO_CONNECTION_FD);
  if (info != nullptr)
    state.fd = info->connect_fd;
  state.waitingSinceMs = NowMs();
  {
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    m_connections[connection] = state;
  }
  // The watcher sleeps while no header is due: it learns the deadline here.
  m_watchWake.notify_one();
}

void CWebServer::ConnectionClosed(MHD_Connection* connection)
{
  // Before the library closes the descriptor: no shutdown here reaches a
  // descriptor that was given to another.
  std::lock_guard<std::mutex> lock(m_connectionsLock);
  m_connections.erase(connection);
}

// Counts the places taken and, when all are, gives up the connection that waited longest outside a
// request. That way idle keep-alive connections do not lock newcomers out, and a running answer is
// never cut for one.
bool CWebServer::AdmitConnection()
{
  std::lock_guard<std::mutex> lock(m_connectionsLock);
  size_t held = 0;
  CConnectionState* longest = nullptr;
  for (auto& [connection, state] : m_connections)
  {
    // Already shut down and about to be closed by the library, so its place counts as free.
    // LetGoHeadroom is the room the library needs for these until they are gone.
    if (state.letGo)
      continue;
    ++held;
    // The smallest time stamp is the longest wait. Connections that have not sent their first
    // request yet can be chosen too.
    if (!state.inRequest && (longest == nullptr || state.waitingSinceMs < longest->waitingSinceMs))
      longest = &state;
  }
  if (held < ConnectionLimit)
    return true;
  if (longest == nullptr || longest->fd < 0)
  {
    CLog::Log(LOGWARNING, "WebServer: Refused a connection: every place is in a request");
    return false;
  }
  // The library sees the end of it and closes it on its own thread.
  shutdown(longest->fd, SHUT_RDWR);
  // Marked under the same lock, so the next newcomer picks another connection and the watcher
  // passes over this one.
  longest->letGo = true;
  CLog::Log(LOGDEBUG, "WebServer: Let a connection go that waited longest, for a new one");
  return true;
}

void CWebServer::WatchHeaders()
{
  // Linux takes at most 15 characters for a thread name.
  pthread_setname_np(pthread_self(), "WebHeaders");
  std::unique_lock<std::mutex> lock(m_connectionsLock);
  // Every turn goes through the whole table again under the lock, so a wake without a cause does
  // no harm. The waits give the lock up while they sleep, and a wait with a deadline takes at
  // least 10 ms, so the loop cannot spin.
  while (!m_stopWatching)
  {
    const int64_t now = NowMs();
    const int64_t limit = int64_t{HeaderTimeoutSeconds} * 1000;
    // When the first header now due must be whole; none is due at max.
    int64_t next = std::numeric_limits<int64_t>::max();
    size_t overdue = 0;
    for (auto& [connection, state] : m_connections)
    {
      // Left out: connections that have sent a request, those already shut down, and those without
      // a descriptor to shut.
      if (state.asked || state.letGo || state.fd < 0)
        continue;
      // The earliest deadline decides how long to sleep. If the time-out were 10 s, a connection
      // opened at 3000 ms would be due at 13000 ms.
      if (now - state.waitingSinceMs < limit)
      {
        next = std::min(next, state.waitingSinceMs + limit);
        continue;
      }
      shutdown(state.fd, SHUT_RDWR);
      state.letGo = true;
      ++overdue;
    }
    if (overdue > 0)
      CLog::Log(LOGINFO, "WebServer: Closed %zu connections whose request header took over %d s",
                overdue, HeaderTimeoutSeconds);
    // With no header due, only a new connection or the stop wakes it.
    if (next == std::numeric_limits<int64_t>::max())
      m_watchWake.wait(lock);
    else
      m_watchWake.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(10, next - now)));
  }
}

void CWebServer::StopWatching()
{
  {
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    // Set under the lock the watcher holds between its test and its wait, so the wake below cannot
    // fall in the gap and be missed.
    m_stopWatching = true;
  }
  m_watchWake.notify_all();
  // Joined without the lock, which the watcher needs in order to wake and leave. The test allows a
  // call when no watcher was started.
  if (m_watcher.joinable())
    m_watcher.join();
}

bool CWebServer::AuthenticationRequired() const
{
  // Locked because SetCredentials may change the value while connection threads read it.
  CScopedLock lock(m_critSection);
  return m_authenticationRequired;
}

bool CWebServer::IsOwnHost(const std::string& host) const
{
  CScopedLock lock(m_critSection);
  return NETWORK::IsThisMachinesHost(host, m_hostNames);
}

bool CWebServer::CheckCredentials(const std::string& authorization) const
{
  CScopedLock lock(m_critSection);
  if (!m_authenticationRequired)
    return true;
  // The scheme and its blank are 6 characters and must match exactly. A missing header arrives as
  // empty text and fails here, which also keeps the subtraction below from wrapping.
  if (authorization.compare(0, 6, "Basic ") != 0)
    return false;
  // Compared in time that does not depend on where the texts differ.
  const char* given = authorization.c_str() + 6;
  const size_t givenLength = authorization.size() - 6;
  const std::string& expected = m_credentials;
  // A different length settles the result beforehand, yet the loop still runs over the whole
  // expected text, with 0 for the characters that were not given. Each difference leaves bits set
  // that no later step clears.
  unsigned char difference = givenLength == expected.size() ? 0 : 1;
  for (size_t i = 0; i < expected.size(); ++i)
    difference |= static_cast<unsigned char>(expected[i] ^ (i < givenLength ? given[i] : 0));
  return difference == 0;
}

bool CWebServer::PrepareDownload(const char* path, CVariant& details, std::string& protocol)
{
  // On false neither the details nor the protocol are touched.
  if (path == nullptr || !XFILE::CFile::Exists(path, true))
    return false;
  protocol = "http";
  const std::string file = path;
  std::string prefix = "vfs/";
  if (TextUtils::StartsWith(file, "image://") ||
      (TextUtils::StartsWith(file, "special://") && TextUtils::EndsWith(file, ".tbn")))
    prefix = "image/";
  details["path"] = prefix + CURL::Encode(file);
  return true;
}

bool CWebServer::Download(const char* /*path*/, CVariant& /*result*/)
{
  // No content is handed over by this call; clients use the address from PrepareDownload.
  return false;
}

int CWebServer::GetCapabilities()
{
  // Response (1) and file download redirect (4).
  return 5;
}

// A missing header and an empty one both give empty text; who must tell them apart asks the
// library directly, as MayAnswer does for Origin.
std::string CWebServer::HeaderValue(MHD_Connection* connection, const std::string& name)
{
  if (connection == nullptr)
    return {};
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name.c_str());
  if (value == nullptr)
    return {};
  std::string text = value;
  // Only this header loses its parameters, so callers can compare the bare type: "text/html;
  // charset=utf-8" becomes "text/html".
  if (TextUtils::EqualsNoCase(name, MHD_HTTP_HEADER_CONTENT_TYPE))
  {
    const size_t semicolon = text.find(';');
    if (semicolon != std::string::npos)
      text.erase(semicolon);
  }
  return text;
}

// Adds to what the map already holds; a key that is there keeps its value.
void CWebServer::QueryArguments(MHD_Connection* connection,
                                std::map<std::string, std::string>& arguments)
{
  if (connection != nullptr)
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectArgument, &arguments);
}

void CWebServer::HeaderValues(MHD_Connection* connection,
                              std::multimap<std::string, std::string>& headers)
{
  if (connection != nullptr)
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &headers);
}

// On false the ranges are always empty, also when the text was understood in part, so a caller may
// go by their emptiness alone.
bool CWebServer::ParseRangeHeader(MHD_Connection* connection, CHttpRanges& ranges,
                                  uint64_t totalLength)
{
  ranges.Clear();
  if (connection == nullptr)
    return false;
  const std::string header = HeaderValue(connection, "Range");
  if (header.empty())
    return false;
  if (!ranges.Parse(header, totalLength))
  {
    ranges.Clear();
    return false;
  }
  return true;
}

void CWebServer::RegisterRequestHandler(IHTTPRequestHandler* handler)
{
  // Registering a handler twice has no effect.
  if (handler == nullptr ||
      std::find(g_handlers.begin(), g_handlers.end(), handler) != g_handlers.end())
    return;
  // Finds the first entry of lower priority, and the new one goes before it. With priorities 5, 3,
  // 1 a new 3 lands behind the old 3, so equal ones are asked in the order they were registered.
  const auto lower = std::find_if(g_handlers.begin(), g_handlers.end(),
                                  [handler](const IHTTPRequestHandler* entry) {
                                    return entry->Priority() < handler->Priority();
                                  });
  g_handlers.insert(lower, handler);
}

void CWebServer::UnregisterRequestHandler(IHTTPRequestHandler* handler)
{
  // A handler that is not in the list is ignored. It is only taken out, not deleted, and requests
  // already being served have objects of their own.
  const auto it = std::find(g_handlers.begin(), g_handlers.end(), handler);
  if (it != g_handlers.end())
    g_handlers.erase(it);
}

const std::vector<IHTTPRequestHandler*>& CWebServer::RequestHandlers()
{
  // The list itself, not a copy: registering or unregistering while a caller walks it would
  // invalidate the caller's iterators.
  return g_handlers;
}
