/*
 * Turns what a WSGI application reports into log entries at ERROR level; writelines() joins its
 * pieces and goes through write(), which alone bounds the length and adds the URL of the bound
 * request.
 */
#include "scripting/lib/WsgiErrorStream.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "network/web/HTTPScriptRequest.h"
#include "scripting/lib/ModuleVrin.h"

#include <algorithm>

namespace VRINAddon
{
namespace vrinwsgi
{

void WsgiErrorStream::write(const std::string& str)
{
  if (str.empty())
    return;
  // An application may write megabytes here: only a bounded head is copied
  // into the line.
  std::string text = str.substr(0, std::min(str.size(), vrin::MaxLogMessage));
  // A cut text gets the count of bytes left out; an uncut one loses just one newline, so "a\n\n"
  // is logged as "a\n".
  if (str.size() > vrin::MaxLogMessage)
    text += TextUtils::Format(" [%zu more bytes]", str.size() - vrin::MaxLogMessage);
  else if (text.back() == '\n')
    text.pop_back();
  if (m_request != nullptr)
    CLog::Log(LOGERROR, "WSGI [%s]: %s", m_request->url.c_str(), text.c_str());
  else
    CLog::Log(LOGERROR, "WSGI: %s", text.c_str());
}

void WsgiErrorStream::writelines(const std::vector<std::string>& seq)
{
  if (seq.empty())
    return;
  std::string joined;
  for (const std::string& line : seq)
    joined += line;
  // One write makes one log entry, so the length bound covers the whole sequence.
  write(joined);
}

void WsgiErrorStream::SetRequest(const CHTTPScriptRequest* request)
{
  if (m_request == nullptr)
    m_request = request;
}

} // namespace vrinwsgi
} // namespace VRINAddon
