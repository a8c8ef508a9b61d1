/*
 * Collects the status, headers and body of a WSGI answer and moves them into the web server's
 * record. The call operator checks and stores status and headers and returns the body object,
 * which the application then appends to; FillHttpResponse() runs after that and takes what has
 * been gathered. A refused status leaves the initial 500 in place.
 */
#include "scripting/lib/WsgiResponse.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "network/web/HTTPScriptRequest.h"

#include <cstdlib>
#include <cstring>

namespace VRINAddon
{
namespace vrinwsgi
{

namespace
{
bool HasLineBreak(const std::string& text)
{
  return text.find_first_of("\r\n") != std::string::npos;
}
} // namespace

bool IsHeaderToken(const std::string& name)
{
  if (name.empty())
    return false;
  for (const char c : name)
  {
    // Unsigned, so bytes from 128 up are refused even where char is signed. A NUL stops at the
    // first test; strchr would otherwise match it with the list's terminator.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr)
      return false;
  }
  return true;
}

WsgiResponse::WsgiResponse() : m_body(new WsgiResponseBody)
{
  // This reference keeps the body alive while the response lives; the destructor gives it back,
  // and a script still holding one keeps the body.
  m_body->Acquire();
}

WsgiResponse::~WsgiResponse()
{
  m_body->Release();
}

WsgiResponseBody* WsgiResponse::operator()(const std::string& status,
                                           const Headers& responseHeaders)
{
  if (m_called)
  {
    CLog::Log(LOGWARNING, "WsgiResponse: callable has already been called");
    return nullptr;
  }
  // Set before the checks: a call with a bad status still uses up the only one allowed.
  m_called = true;

  if (status.empty())
    CLog::Log(LOGWARNING, "WsgiResponse: empty status provided");
  else if (HasLineBreak(status))
  {
    // Logged on one line, as the answer would otherwise have been split.
    std::string shown = status;
    TextUtils::Replace(shown, '\r', ' ');
    TextUtils::Replace(shown, '\n', ' ');
    CLog::Log(LOGWARNING, "WsgiResponse: invalid status \"%s\" provided", shown.c_str());
  }
  else
  {
    // The number needs a reason after it: "404 Not Found" splits into "404" and "Not Found", while
    // a bare "404" is one piece and is refused.
    const std::vector<std::string> pieces = TextUtils::Split(status, " ", 2);
    if (pieces.size() == 2 && TextUtils::IsNaturalNumber(pieces[0]))
    {
      // Base 0 as the number rule reads it: a leading 0 is octal.
      const long long number = std::strtoll(pieces[0].c_str(), nullptr, 0);
      // An overflowing number is clamped by strtoll to the largest long long, so it fails this
      // range as well.
      if (number >= 200 && number <= 510)
        m_status = static_cast<int>(number);
      else
        CLog::Log(LOGWARNING, "WsgiResponse: invalid status number %lld in \"%s\" provided", number,
                  status.c_str());
    }
    else
      CLog::Log(LOGWARNING, "WsgiResponse: invalid status \"%s\" provided", status.c_str());
  }

  for (const auto& [name, value] : responseHeaders)
  {
    if (!IsHeaderToken(name) || HasLineBreak(value))
    {
      CLog::Log(LOGWARNING, "WsgiResponse: dropped the invalid header \"%s\"",
                IsHeaderToken(name) ? name.c_str() : "(not a token)");
      // Only this header is lost; the others and the status stand.
      continue;
    }
    m_headers.emplace(name, value);
  }
  return m_body;
}

bool WsgiResponse::FillHttpResponse(CHTTPScriptRequest* request) const
{
  if (request == nullptr || !m_called)
    return false;
  request->responseStatus = m_status;
  // A 404, or the 500 left by a refused status, sends the headers to the error set.
  auto& headers = m_status >= 200 && m_status <= 399 ? request->responseHeaders
                                                     : request->responseHeadersError;
  for (const auto& header : m_headers)
    headers.insert(header);
  request->responseData = m_body->Data();
  return true;
}

} // namespace vrinwsgi
} // namespace VRINAddon
