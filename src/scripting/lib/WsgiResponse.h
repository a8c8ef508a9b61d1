#pragma once

#include "scripting/lib/AddonClass.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct CHTTPScriptRequest;

namespace VRINAddon
{
namespace vrinwsgi
{

// The write callable start_response hands back: the body collected so far,
// bytes as they are.
class WsgiResponseBody : public AddonClass
{
public:
  WsgiResponseBody() = default;

  void operator()(const std::string& data) { Append(data); }
  void Append(const std::string& data)
  {
    if (!data.empty())
      m_data += data;
  }
  const std::string& Data() const { return m_data; }

private:
  std::string m_data;
};

// start_response. Called once; the status and headers it takes are copied
// into the HTTP answer, so nothing that could split the answer gets in: a
// status or header holding CR or LF, or a header name that is no HTTP
// token, is refused with a warning.
class WsgiResponse : public AddonClass
{
public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  WsgiResponse();
  ~WsgiResponse() override;
  WsgiResponse(const WsgiResponse&) = delete;
  WsgiResponse& operator=(const WsgiResponse&) = delete;

  // The write callable, or null when already called.
  WsgiResponseBody* operator()(const std::string& status, const Headers& responseHeaders);

  // Status, headers (the error headers for a status outside 200 to 399) and
  // body into the record; false without a record or when never called.
  bool FillHttpResponse(CHTTPScriptRequest* request) const;

  bool Called() const { return m_called; }
  int Status() const { return m_status; }
  const std::multimap<std::string, std::string>& ResponseHeaders() const { return m_headers; }
  // Held by the response for its life: scripts hold it through their
  // references, never by ownership of this object's member.
  WsgiResponseBody& Body() { return *m_body; }

private:
  bool m_called = false;
  int m_status = 500;
  std::multimap<std::string, std::string> m_headers;
  WsgiResponseBody* m_body;
};

// Whether the text is a header name (an HTTP token).
bool IsHeaderToken(const std::string& name);

} // namespace vrinwsgi
} // namespace VRINAddon
