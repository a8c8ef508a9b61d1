#pragma once

#include "paths/HttpRanges.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDateTime;
class CWebServer;
struct MHD_Connection;

enum class WebMethod
{
  Unknown = 0,
  Post = 1,
  Get = 2,
  Head = 3,
};

enum WebResponseType
{
  ResponseNone = 0,
  ResponseError = 1,
  ResponseRedirect = 2,
  ResponseFile = 3,
  // The buffer stays the handler's and must outlive the answer.
  ResponseBufferShared = 4,
  ResponseBufferCopied = 5,
  // The library frees the buffer (malloc) after sending.
  ResponseBufferReleased = 6,
  ResponseBufferCopiedReleased = 7,
};

// The request as a handler sees it; prototypes hold one without a server or
// connection.
struct WebRequest
{
  CWebServer* webServer = nullptr;
  MHD_Connection* connection = nullptr;
  std::string fullUrl;
  // Unescaped, without the query.
  std::string path;
  WebMethod method = WebMethod::Unknown;
  std::string version;
  // Filled only by RequestedRanges.
  CHttpRanges ranges;
};

struct WebResponseDetails
{
  WebResponseType type = ResponseError;
  int status = 500;
  std::multimap<std::string, std::string> headers;
  std::string contentType;
  // Sent as Content-Length when not 0.
  uint64_t totalLength = 0;
};

// One kind of request the web server answers. The server keeps one
// prototype of each kind; the first whose Accepts is true makes an instance
// for the request (NewForRequest), which works out the answer into its
// response details. Prototypes are shared by every connection thread and
// used only through Priority, Accepts and NewForRequest.
class IHTTPRequestHandler
{
public:
  virtual ~IHTTPRequestHandler() = default;

  virtual std::unique_ptr<IHTTPRequestHandler> NewForRequest(const WebRequest& request) const = 0;
  virtual int Priority() const { return 0; }
  virtual bool Accepts(const WebRequest& request) const = 0;
  // False: the request failed.
  virtual bool Serve() = 0;
  virtual bool SupportsRanges() const { return false; }
  virtual bool IsCacheable() const { return false; }
  virtual int CacheMaxAge() const { return 0; }
  virtual bool LastModified(CDateTime& lastModified) const;
  virtual std::vector<CHttpResponseRange> ResponseBody() const { return {}; }
  virtual std::string RedirectTarget() const { return {}; }
  virtual std::string ResponseFilePath() const { return {}; }
  // A piece of a raw request body; dropped by default.
  virtual bool AppendPostData(const char* data, size_t size);

  const WebRequest& Request() const { return m_request; }
  // Whether the request carried the web server's password: with one set,
  // only a request that carried it is let in.
  bool CarriedPassword() const;
  const WebResponseDetails& ResponseDetails() const { return m_response; }
  WebResponseDetails& ResponseDetails() { return m_response; }
  const std::map<std::string, std::string>& PostFields() const { return m_postFields; }

  // False, and nothing stored, for an empty name or value or a name already
  // stored: the first value of a name is the one sent.
  bool AddResponseHeader(const std::string& name, const std::string& value);
  bool HasResponseHeader(const std::string& name) const;
  // A field in several pieces arrives whole: a known name gets the value
  // appended.
  void AddPostField(const std::string& name, const std::string& value);

  bool IsRanged() const { return m_ranged; }
  void SetRanged(bool ranged) { m_ranged = ranged; }
  // Parses the request's Range header against totalLength into the
  // request's ranges; false when the request is not ranged.
  bool RequestedRanges(uint64_t totalLength);

protected:
  // Appends a piece of the request body unless the body would pass the
  // limit; a body refused once stays refused, and the refusal is logged once.
  static bool AppendBoundedPostData(std::string& body, bool& refused, const char* data, size_t size,
                                    size_t limit);

  IHTTPRequestHandler() = default;
  explicit IHTTPRequestHandler(const WebRequest& request);

  WebRequest m_request;
  WebResponseDetails m_response;
  std::map<std::string, std::string> m_postFields;
  bool m_ranged = false;
};
