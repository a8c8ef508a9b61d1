/*
 * Parses an HTTP request that arrives in pieces of any size. All bytes are gathered in one buffer,
 * and a state machine walks the head byte by byte, lower-casing header names and overwriting
 * separators with NULs so that names and values can be read in place as C strings. Once the head
 * is complete, the content length decides how many body bytes to wait for, and the request line is
 * split last. Success and failure are both final: later bytes are not taken in.
 */
#include "paths/HttpRequestParser.h"

#include <cstring>

namespace
{

// The order matters: AddBytes treats states below Content as still inside the head, so Content and
// Failed must stay last.
enum State
{
  RequestLine = 0,
  RequestLineCr = 1,
  RequestLineCrLf = 2,
  RequestLineCrLfCr = 3,
  HeaderName = 4,
  AfterColon = 5,
  AfterColonBlank = 6,
  HeaderValue = 7,
  ValueCr = 8,
  ValueCrLf = 9,
  ValueCrLfCr = 10,
  Content = 11,
  Failed = 12,
};

constexpr char CR = '\r';
constexpr char LF = '\n';

char AsciiLower(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

} // namespace

void CHttpRequestParser::Step(size_t index)
{
  char& byte = m_data[index];
  switch (m_state)
  {
    case RequestLine:
      if (byte == CR)
      {
        // SplitRequestLine later finds the end of the request line by this NUL.
        byte = '\0';
        m_state = RequestLineCr;
      }
      return;
    case RequestLineCr:
      m_state = byte == LF ? RequestLineCrLf : Failed;
      return;
    case RequestLineCrLf:
      if (byte == CR)
      {
        m_state = RequestLineCrLfCr;
        return;
      }
      m_keyStart = index;
      // This byte is already the first of the name, and the HeaderName state sees only those after
      // it.
      byte = AsciiLower(byte);
      m_state = HeaderName;
      return;
    case RequestLineCrLfCr:
    case ValueCrLfCr:
      if (byte != LF)
      {
        m_state = Failed;
        return;
      }
      m_contentStart = index + 1;
      m_state = Content;
      return;
    case HeaderName:
      if (byte == ':')
      {
        byte = '\0';
        m_state = AfterColon;
        return;
      }
      byte = AsciiLower(byte);
      return;
    case AfterColon:
      // A space is required here, because GetValue finds the end of the name by counting back two
      // bytes from the value. Further blanks become part of the value.
      m_state = byte == ' ' ? AfterColonBlank : Failed;
      return;
    case AfterColonBlank:
      m_valueStart = index;
      m_state = HeaderValue;
      // "Name: " then CR LF is a header with an empty value.
      [[fallthrough]];
    case HeaderValue:
      if (byte == CR)
      {
        byte = '\0';
        // Offsets are stored instead of pointers, since a later append may move the buffer.
        m_keys.push_back({m_keyStart, m_valueStart});
        m_state = ValueCr;
      }
      return;
    case ValueCr:
      m_state = byte == LF ? ValueCrLf : Failed;
      return;
    case ValueCrLf:
      if (byte == CR)
      {
        m_state = ValueCrLfCr;
        return;
      }
      m_keyStart = index;
      byte = AsciiLower(byte);
      m_state = HeaderName;
      return;
    default:
      m_state = Failed;
      return;
  }
}

CHttpRequestParser::Status CHttpRequestParser::AddBytes(const char* bytes, size_t length)
{
  if (m_status != Status::Incomplete)
    return m_status;

  m_data.append(bytes, length);

  if (m_state < Content)
  {
    for (size_t i = m_parsedTo; i < m_data.size() && m_state < Content; ++i)
    {
      // Tested before the byte is used, so the head with its closing blank line may fill
      // MaxHeadSize bytes but no more. Body bytes do not count.
      if (i >= MaxHeadSize)
      {
        Fail(Failure::HeadTooLarge);
        return m_status;
      }
      Step(i);
    }
    // Runs once per request, in the call that completes the head. On false, Fail has already set
    // the status.
    if (m_state == Content && !ReadContentLength())
      return m_status;
  }
  // Body bytes never run through the table.
  m_parsedTo = m_data.size();

  if (m_state == Failed)
  {
    Fail(Failure::Malformed);
    return m_status;
  }
  if (m_state != Content)
    return m_status;

  // The subtraction cannot wrap, as m_contentStart is at most one past the line feed already in
  // the buffer.
  if (m_contentLength != 0 && m_data.size() - m_contentStart < m_contentLength)
    return m_status;

  if (!SplitRequestLine())
  {
    Fail(Failure::Malformed);
    return m_status;
  }
  m_status = Status::Done;
  return m_status;
}

int CHttpRequestParser::GetFailureStatusCode() const
{
  switch (m_failure)
  {
    case Failure::None:
      return 0;
    case Failure::ContentTooLarge:
      return 413;
    case Failure::HeadTooLarge:
      return 431;
    case Failure::Malformed:
    case Failure::BadContentLength:
      break;
  }
  return 400;
}

// The key must be lower-case, like the stored names, and the first match wins. With a name at 20
// and its value at 26, the name length is 26 - 2 - 20 = 4, as for "host". The pointer leads into
// the buffer and may become invalid when AddBytes appends.
const char* CHttpRequestParser::GetValue(const char* key) const
{
  if (key == nullptr)
    return nullptr;
  const size_t keyLength = std::strlen(key);
  for (const StoredKey& stored : m_keys)
  {
    // The value always starts two bytes after the name: past ':' and the blank.
    const size_t nameLength = stored.valueStart - 2 - stored.keyStart;
    if (nameLength == keyLength && m_data.compare(stored.keyStart, nameLength, key) == 0)
      return m_data.c_str() + stored.valueStart;
  }
  return nullptr;
}

// The body is not cut at the content length, so a reader must take the length into account.
const char* CHttpRequestParser::GetBody() const
{
  if (m_contentLength == 0)
    return nullptr;
  return m_data.c_str() + m_contentStart;
}

void CHttpRequestParser::Fail(Failure failure)
{
  m_state = Failed;
  m_status = Status::Error;
  m_failure = failure;
  m_parsedTo = m_data.size();
}

bool CHttpRequestParser::ReadContentLength()
{
  const char* value = GetValue("content-length");
  if (value == nullptr)
    return true;

  // Only plain decimal digits: a sign, a second number or any other text
  // leaves the body's end unknown.
  while (IsBlank(*value))
    ++value;
  uint64_t length = 0;
  const char* digit = value;
  for (; *digit >= '0' && *digit <= '9'; ++digit)
  {
    // Adding stops once the limit is passed, so length cannot overflow. The remaining digits are
    // still read, so that text after them counts as a bad length and not as a large one.
    if (length <= MaxContentLength)
      length = length * 10 + static_cast<unsigned>(*digit - '0');
  }
  const bool hasDigits = digit != value;
  while (IsBlank(*digit))
    ++digit;
  if (!hasDigits || *digit != '\0')
  {
    Fail(Failure::BadContentLength);
    return false;
  }
  if (length > MaxContentLength)
  {
    Fail(Failure::ContentTooLarge);
    return false;
  }
  m_contentLength = static_cast<unsigned>(length);
  return true;
}

// "GET /a HTTP/1.1" has blanks at 3 and 6. Both become NULs, which leaves three C strings, with
// the method at offset 0 and the URI at 4. Both blanks must come before the line's end, or a blank
// from a header would be taken.
bool CHttpRequestParser::SplitRequestLine()
{
  // The request line ends at the NUL that replaced its carriage return.
  const size_t lineEnd = m_data.find('\0');
  const size_t firstBlank = m_data.find(' ');
  if (firstBlank == std::string::npos || firstBlank >= lineEnd)
    return false;
  const size_t secondBlank = m_data.find(' ', firstBlank + 1);
  if (secondBlank == std::string::npos || secondBlank >= lineEnd)
    return false;

  m_data[firstBlank] = '\0';
  m_data[secondBlank] = '\0';
  m_uriStart = firstBlank + 1;
  return true;
}
