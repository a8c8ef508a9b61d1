/*
 * Collects HTTP header lines into a list of name and value pairs and answers lookups on it. Each
 * line is held back until the next one shows whether it is continued, and only then split at its
 * colon and stored. The blank line that ends a header therefore also stores the last field. The
 * held line survives between calls, so a header may arrive in several pieces.
 */
#include "paths/HttpHeader.h"

#include "core/TextUtils.h"

#include <string_view>

namespace
{

constexpr const char* kBlanks = " \t";

void TrimBlanks(std::string& text)
{
  TextUtils::TrimLeft(text, kBlanks);
  TextUtils::TrimRight(text, kBlanks);
}

} // namespace

void CHttpHeader::Parse(const std::string& text)
{
  size_t pos = 0;
  while (pos < text.size())
  {
    const size_t lineFeed = text.find('\n', pos);
    if (lineFeed == std::string::npos)
      return;

    size_t lineEnd = lineFeed;
    // The first test keeps an empty line from looking at the byte before it. "\r\n" and "\n" both
    // give an empty line.
    if (lineEnd > pos && text[lineEnd - 1] == '\r')
      --lineEnd;
    std::string line = text.substr(pos, lineEnd - pos);
    pos = lineFeed + 1;

    // Clearing comes before the new line is stored, so fields of two responses do not mix.
    if (m_headerDone)
      Clear();

    if (!line.empty() && (line[0] == ' ' || line[0] == '\t'))
    {
      // A folded line continues the field before it.
      TextUtils::TrimLeft(line, kBlanks);
      // With "A: b" pending, the line "  c" makes it "A: b c".
      m_pendingLine += ' ';
      m_pendingLine += line;
      continue;
    }

    // The result is ignored: a refused field is dropped and reading goes on.
    if (!m_pendingLine.empty())
      ParseLine(m_pendingLine);
    m_pendingLine = std::move(line);
    if (m_pendingLine.empty())
      m_headerDone = true;
  }
}

// Only the first colon splits, so "Host: a:80" keeps the value "a:80". The first line without a
// colon becomes the protocol line; later ones are passed over.
bool CHttpHeader::ParseLine(const std::string& line)
{
  const size_t colon = line.find(':');
  if (colon == std::string::npos)
  {
    if (m_protoLine.empty())
      m_protoLine = line;
    return true;
  }

  std::string name = line.substr(0, colon);
  std::string value = line.substr(colon + 1);
  TrimBlanks(name);
  TrimBlanks(value);
  if (name.empty() || value.empty())
    return false;

  TextUtils::ToLower(name);
  m_fields.emplace_back(std::move(name), std::move(value));
  return true;
}

// Appends without replacing. Lookups search from the end, so the new field hides an older one of
// the same name.
void CHttpHeader::AddField(std::string name, std::string value)
{
  TextUtils::ToLower(name);
  TrimBlanks(name);
  TrimBlanks(value);
  if (name.empty() || value.empty())
    return;
  m_fields.emplace_back(std::move(name), std::move(value));
}

std::string CHttpHeader::GetValue(const std::string& name) const
{
  std::string lowerName = name;
  TextUtils::ToLower(lowerName);
  return GetValueRaw(lowerName);
}

// Compares names exactly, so the name must already be lower-case; GetValue converts it first.
std::string CHttpHeader::GetValueRaw(const std::string& name) const
{
  for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it)
  {
    if (it->first == name)
      return it->second;
  }
  return {};
}

// "text/html ; charset=x" gives "text/html", with its letter case as received.
std::string CHttpHeader::GetMimeType() const
{
  std::string mimeType = GetValueRaw("content-type");
  const size_t semicolon = mimeType.find(';');
  if (semicolon != std::string::npos)
    mimeType.erase(semicolon);
  TextUtils::TrimRight(mimeType, kBlanks);
  return mimeType;
}

// Upper-casing the whole value first lets one comparison match the parameter name in any case. A
// charset parameter with an empty value is skipped and the search goes on at the next semicolon.
std::string CHttpHeader::GetCharset() const
{
  std::string contentType = GetValueRaw("content-type");
  if (contentType.empty())
    return {};
  TextUtils::ToUpper(contentType);

  static constexpr std::string_view kCharsetParam = "CHARSET=";
  size_t semicolon = contentType.find(';');
  while (semicolon != std::string::npos)
  {
    const size_t start = contentType.find_first_not_of(kBlanks, semicolon + 1);
    if (start == std::string::npos)
      return {};

    if (contentType.compare(start, kCharsetParam.size(), kCharsetParam) == 0)
    {
      const size_t valueStart = start + kCharsetParam.size();
      const size_t valueEnd = contentType.find(';', valueStart);
      std::string charset = contentType.substr(
          valueStart, valueEnd == std::string::npos ? std::string::npos : valueEnd - valueStart);
      TrimBlanks(charset);
      if (!charset.empty() && charset[0] != '"')
        return charset;
      if (!charset.empty())
      {
        // Backslashes go first, so the text between the quotes comes out without them.
        TextUtils::Replace(charset, "\\", "");
        const size_t closingQuote = charset.find('"', 1);
        if (closingQuote == std::string::npos)
          return {};
        return charset.substr(1, closingQuote - 1);
      }
    }
    semicolon = contentType.find(';', start);
  }
  return {};
}

void CHttpHeader::Clear()
{
  m_fields.clear();
  m_protoLine.clear();
  m_pendingLine.clear();
  m_headerDone = false;
}
