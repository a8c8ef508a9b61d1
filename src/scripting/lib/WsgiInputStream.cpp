/*
 * Hands out a request body piece by piece, as raw bytes or as lines. The reads share one cursor:
 * m_offset and m_remaining move together and add up to the size of m_data, so mixed calls each
 * continue where the last one stopped. A WsgiInputStream is empty until SetRequest() fills it.
 */
#include "scripting/lib/WsgiInputStream.h"

#include "network/web/HTTPScriptRequest.h"

#include <algorithm>

namespace VRINAddon
{
namespace vrinwsgi
{

WsgiInputStreamIterator::WsgiInputStreamIterator(const std::string& data)
{
  Reset(data);
}

void WsgiInputStreamIterator::Reset(const std::string& data)
{
  m_data = data;
  m_offset = 0;
  m_remaining = m_data.size();
  m_line.clear();
}

std::string WsgiInputStreamIterator::read(size_t size)
{
  const size_t count = size == 0 || size > m_remaining ? m_remaining : size;
  std::string text = m_data.substr(m_offset, count);
  m_offset += count;
  m_remaining -= count;
  return text;
}

// The line end is consumed but not returned: on "ab\r\ncd" the first call moves 4 bytes and gives
// "ab". A size smaller than the line splits it, and the next call returns the rest.
std::string_view WsgiInputStreamIterator::ReadLineView(size_t size)
{
  const size_t limit = size == 0 || size > m_remaining ? m_remaining : size;
  const size_t newline = m_data.find('\n', m_offset);
  const size_t end = newline == std::string::npos ? m_data.size() : newline + 1;
  const size_t count = std::min(end - m_offset, limit);
  std::string_view text(m_data.data() + m_offset, count);
  m_offset += count;
  m_remaining -= count;
  const size_t kept = text.find_last_not_of("\r\n");
  return text.substr(0, kept == std::string_view::npos ? 0 : kept + 1);
}

std::vector<std::string> WsgiInputStreamIterator::readlines(size_t sizehint)
{
  const size_t hint = sizehint == 0 || sizehint > m_remaining ? m_remaining : sizehint;
  std::vector<std::string> lines;
  size_t consumed = 0;
  // Runs at least once, so an exhausted stream yields one empty line. The hint counts line ends
  // too: "a\nb\nc" with hint 3 gives two lines, 4 bytes.
  do
  {
    const size_t before = m_remaining;
    lines.push_back(readline(0));
    consumed += before - m_remaining;
  } while (consumed < hint && m_remaining > 0);
  return lines;
}

bool WsgiInputStreamIterator::Next(std::string& line)
{
  m_line.clear();
  // A blank line also reads as "", so only the remaining bytes tell the end.
  if (m_remaining == 0)
    return false;
  m_line = readline(0);
  line = m_line;
  return true;
}

WsgiInputStreamIterator* WsgiInputStream::NewIterator() const
{
  return new WsgiInputStreamIterator(m_data);
}

void WsgiInputStream::SetRequest(const CHTTPScriptRequest* request)
{
  if (m_request != nullptr || request == nullptr)
    return;
  m_request = request;
  Reset(request->requestContent);
}

} // namespace vrinwsgi
} // namespace VRINAddon
