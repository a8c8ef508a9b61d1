/*
 * Gives request handlers their common defaults and bookkeeping for response headers, POST fields,
 * a size-limited request body and byte ranges. What it gathers stays in the handler made for one
 * request, so nothing here locks. RequestedRanges needs SetRanged(true) beforehand and the total
 * length of the answer, so it can run only once that length is known.
 */
#include "network/web/HTTPRequestHandler.h"

#include "core/DateTime.h"
#include "core/Log.h"
#include "network/web/WebServer.h"

IHTTPRequestHandler::IHTTPRequestHandler(const WebRequest& request) : m_request(request)
{
  m_request.ranges.Clear();
}

bool IHTTPRequestHandler::CarriedPassword() const
{
  return m_request.webServer != nullptr && m_request.webServer->AuthenticationRequired();
}

bool IHTTPRequestHandler::LastModified(CDateTime& /*lastModified*/) const
{
  return false;
}

bool IHTTPRequestHandler::AppendPostData(const char* /*data*/, size_t /*size*/)
{
  return true;
}

bool IHTTPRequestHandler::AppendBoundedPostData(std::string& body, bool& refused, const char* data,
                                                size_t size, size_t limit)
{
  // A body may reach the limit exactly: with a limit of 20000 and 19000 bytes held, 1000 more are
  // taken, while 1001 are refused as a whole.
  if (refused || body.size() + size > limit)
  {
    if (!refused)
      CLog::Log(LOGERROR, "WebServer: Stopped uploading post since it exceeded size limitations");
    refused = true;
    return false;
  }
  body.append(data, size);
  return true;
}

bool IHTTPRequestHandler::AddResponseHeader(const std::string& name, const std::string& value)
{
  // The headers are a multimap, which would take a second value for a name, so this lookup is what
  // keeps names unique.
  if (name.empty() || value.empty() || HasResponseHeader(name))
    return false;
  m_response.headers.emplace(name, value);
  return true;
}

bool IHTTPRequestHandler::HasResponseHeader(const std::string& name) const
{
  if (name.empty())
    return false;
  return m_response.headers.find(name) != m_response.headers.end();
}

void IHTTPRequestHandler::AddPostField(const std::string& name, const std::string& value)
{
  if (name.empty())
    return;
  m_postFields[name] += value;
}

bool IHTTPRequestHandler::RequestedRanges(uint64_t totalLength)
{
  if (!m_ranged || m_request.webServer == nullptr || m_request.connection == nullptr)
    return false;
  m_request.ranges.Clear();
  if (totalLength == 0)
    return true;
  return CWebServer::ParseRangeHeader(m_request.connection, m_request.ranges, totalLength);
}
