/*
 * Gathers a status, headers and a borrowed pointer to a body, then joins them into a single buffer
 * when Create is called. Nothing is formatted before that call, so headers and content may be set
 * in either order. Each Create rebuilds the buffer from the stored parts, and the returned pointer
 * refers to that buffer.
 */
#include "paths/HttpResponseWriter.h"

#include "core/TextUtils.h"

#include <map>

namespace
{

// Lookups go through find, because the map is const and a missing code has to stay a normal case
// rather than add an entry.
const std::map<int, const char*> kReasonPhrases = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Connection timed out"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a Teapot"},
    {421, "There are too many connections from your internet address"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "UnorderedCollection"},
    {426, "Upgrade Required"},
    // Servers answer an oversized request head with it (RFC 6585).
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {509, "Bandwidth Limit Exceeded"},
    {510, "Not Extended"},
};

} // namespace

CHttpResponseWriter::CHttpResponseWriter(int status) : m_status(status) {}

void CHttpResponseWriter::AddHeader(const std::string& name, const std::string& value)
{
  if (name.empty())
    return;
  m_headers.emplace_back(name, value);
}

// Only the pointer is kept, so the bytes must live until Create has copied them. A null pointer
// forces the length to 0, whatever length was passed.
void CHttpResponseWriter::SetContent(const char* content, uint32_t length)
{
  m_content = content;
  m_contentLength = content != nullptr ? length : 0;
}

// With status 200, no headers and the content "hi", the buffer becomes "HTTP/1.1 200
// OK\r\nContent-Length: 2\r\n\r\nhi" and the result is 40.
size_t CHttpResponseWriter::Create(const char*& text)
{
  // An unknown code keeps the blank before its empty phrase, as the status line requires.
  m_buffer = TextUtils::Format("HTTP/1.1 %d %s\r\n", m_status, GetReasonPhrase(m_status));

  bool hasContentLength = false;
  for (const auto& [name, value] : m_headers)
  {
    m_buffer += name;
    m_buffer += ": ";
    m_buffer += value;
    m_buffer += "\r\n";
    // A length given by the caller is sent as it stands and suppresses the generated one.
    if (name == "Content-Length")
      hasContentLength = true;
  }
  if (!hasContentLength && m_content != nullptr && m_contentLength != 0)
    m_buffer += TextUtils::Format("Content-Length: %u\r\n", m_contentLength);
  // This blank line ends the head and is needed even when no header or body follows.
  m_buffer += "\r\n";

  if (m_content != nullptr && m_contentLength != 0)
    m_buffer.append(m_content, m_contentLength);

  // The body may contain zero bytes, so callers must use the returned size instead of measuring
  // the text.
  text = m_buffer.c_str();
  return m_buffer.size();
}

// The result is never null, so Create can pass it straight to %s.
const char* CHttpResponseWriter::GetReasonPhrase(int status)
{
  const auto it = kReasonPhrases.find(status);
  return it != kReasonPhrases.end() ? it->second : "";
}
