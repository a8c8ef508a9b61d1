/*
 * Reads a PO file into one buffer and walks it entry by entry. LoadFile normalises the text so
 * that each line, the first included, follows a line feed and the last one ends in one, then
 * consumes the header. GetNextEntry copies the next block into m_Entry, types it and records where
 * its msgid or number starts; ParseEntry finds the remaining strings and turns them into text. The
 * accessors return that entry's data, so it has to be used before the next call moves on.
 */
#include "core/POUtils.h"

#include "core/FileAccessServices.h"
#include "core/Log.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace
{

// The smallest file that can hold a header entry.
constexpr size_t MinimumFileSize = 18;
// Forms 0 to 6. ParseEntry patches a single digit into its search pattern, so this must not exceed
// 10.
constexpr int MaxPluralForms = 7;

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

} // namespace

CPODocument::CPODocument()
{
  m_Entry.msgStrPlural.resize(1);
}

bool CPODocument::LoadFile(const std::string& pofilename)
{
  m_strBuffer.clear();
  m_POfilelength = 0;
  m_nextEntryPos = 0;
  m_CursorPos = 0;

  const auto files = GetServices<FileAccessServices>();
  if (!files->readFile.IsFilled())
  {
    CLog::Log(LOGERROR, "%s: no file access is registered, cannot read \"%s\"",
              "CPODocument::LoadFile", pofilename.c_str());
    return false;
  }

  std::string bytes;
  std::string contentCharset;
  const FileAccessServices::ReadResult result = files->readFile(pofilename, bytes, contentCharset,
                                                                FileAccessServices::NoLimit);
  if (result == FileAccessServices::ReadResult::Missing)
    return false;
  if (result != FileAccessServices::ReadResult::Read || bytes.size() < MinimumFileSize)
  {
    CLog::Log(LOGERROR, "%s: can't load file \"%s\" or file is too small", "CPODocument::LoadFile",
              pofilename.c_str());
    return false;
  }

  // The leading line feed lets the first line be found like every other, by
  // searching for a line feed followed by its keyword.
  m_strBuffer.reserve(bytes.size() + 2);
  m_strBuffer += '\n';
  m_strBuffer += bytes;
  bytes = std::string();

  ConvertLineEnds(pofilename);
  // GetNextEntry ends the last entry at m_POfilelength - 1 and counts on a line feed there.
  if (m_strBuffer.back() != '\n')
    m_strBuffer += '\n';
  m_POfilelength = m_strBuffer.size();

  // Moves past the header, so the caller's first GetNextEntry yields the entry after it. A file
  // whose first msgid entry is numeric or plural is refused.
  if (!GetNextEntry() || m_Entry.Type != POEntryType::Msgid)
  {
    CLog::Log(LOGERROR, "POParser: unable to read PO file header from file: %s",
              pofilename.c_str());
    return false;
  }
  return true;
}

void CPODocument::ConvertLineEnds(const std::string& filename)
{
  const size_t firstCR = m_strBuffer.find('\r');
  if (firstCR == std::string::npos)
    return;

  if (firstCR + 1 < m_strBuffer.size() && m_strBuffer[firstCR + 1] == '\n')
    CLog::Log(LOGDEBUG,
              "POParser: PO file has Win Style Line Endings. Converted in memory to Linux LF for "
              "file: %s",
              filename.c_str());
  else
    CLog::Log(LOGDEBUG,
              "POParser: PO file has Mac Style Line Endings. Converted in memory to Linux LF for "
              "file: %s",
              filename.c_str());

  // Rewrites in place: out never passes in, since each step writes at most one character. Each
  // carriage return is judged by itself, so mixed line ends work too: "a\r\nb\rc" becomes
  // "a\nb\nc".
  size_t out = firstCR;
  for (size_t in = firstCR; in < m_strBuffer.size(); ++in)
  {
    const char c = m_strBuffer[in];
    if (c != '\r')
    {
      m_strBuffer[out++] = c;
      continue;
    }
    if (in + 1 < m_strBuffer.size() && m_strBuffer[in + 1] == '\n')
      continue; // the line feed that follows is kept
    m_strBuffer[out++] = '\n';
  }
  m_strBuffer.resize(out);
}

bool CPODocument::GetNextEntry()
{
  while (m_nextEntryPos < m_POfilelength)
  {
    // In "\nA\n\nB\n" the pair is found at 2, giving the content "\nA\n" and the next start 3; the
    // second block is then "\nB\n". Further empty lines yield blocks of a lone line feed, which
    // the msgid test skips.
    m_CursorPos = m_strBuffer.find("\n\n", m_nextEntryPos);
    if (m_CursorPos == std::string::npos)
      m_CursorPos = m_POfilelength - 1;

    // Up to and including the first line feed of the pair: the next entry
    // starts with the second one.
    m_Entry.Content.assign(m_strBuffer, m_nextEntryPos, m_CursorPos - m_nextEntryPos + 1);
    m_nextEntryPos = m_CursorPos + 1;

    if (!FindLineStart("\nmsgid ", m_Entry.msgID.Pos))
      continue; // comments only

    if (FindLineStart("\nmsgctxt \"#", m_Entry.xIDPos))
    {
      // FindLineStart has made sure of two characters from this position on, so the index is in
      // range.
      if (IsDigit(m_Entry.Content[m_Entry.xIDPos]))
      {
        ParseNumericId();
        return true;
      }
      CLog::Log(LOGERROR, "POParser: found numeric id descriptor, but no valid id can be read, "
                          "entry was handled as normal msgid entry");
      CLog::Log(LOGERROR, "POParser: The problematic entry: %s", m_Entry.Content.c_str());
    }

    size_t pluralPos = 0;
    m_Entry.Type = FindLineStart("\nmsgid_plural ", pluralPos) ? POEntryType::MsgidPlural
                                                               : POEntryType::Msgid;
    return true;
  }
  return false;
}

void CPODocument::ParseNumericId()
{
  // The first character is a digit, so the id is not negative, and strtol stops at the closing
  // quote. A number too large for long comes back as LONG_MAX, so the clamp holds whatever the
  // width of long. xID is set only here and keeps an earlier entry's value for the other types.
  const long id = std::strtol(m_Entry.Content.c_str() + m_Entry.xIDPos, nullptr, 10);
  m_Entry.xID = id > INT_MAX ? INT_MAX : static_cast<int>(id);
  m_Entry.Type = POEntryType::NumericId;
}

void CPODocument::ParseEntry(bool isSourceLanguage)
{
  // Nothing of an earlier entry may show through the accessors.
  m_Entry.msgCtxt.Str.clear();
  m_Entry.msgID.Str.clear();
  m_Entry.msgStr.Str.clear();
  m_Entry.msgStrPlural.assign(1, POString());

  if (isSourceLanguage)
  {
    if (m_Entry.Type == POEntryType::NumericId)
      ReadStringLine(m_Entry.msgID);
    return;
  }

  ReadStringLine(m_Entry.msgID);
  if (m_Entry.Type != POEntryType::NumericId && FindLineStart("\nmsgctxt ", m_Entry.msgCtxt.Pos))
    ReadStringLine(m_Entry.msgCtxt);

  if (m_Entry.Type != POEntryType::MsgidPlural)
  {
    if (FindLineStart("\nmsgstr ", m_Entry.msgStr.Pos))
      ReadStringLine(m_Entry.msgStr);
    else
      CLog::Log(LOGERROR, "POParser: missing msgstr line in entry. Failed entry: %s",
                m_Entry.Content.c_str());
    return;
  }

  m_Entry.msgStrPlural.clear();
  std::string pattern = "\nmsgstr[0] ";
  for (int n = 0; n < MaxPluralForms; ++n)
  {
    // Index 8 is the digit between the brackets. Reading stops at the first form that is missing
    // or empty: with "a", "" and "c" only "a" is kept.
    pattern[8] = static_cast<char>('0' + n);
    POString form;
    if (!FindLineStart(pattern, form.Pos))
      break;
    ReadStringLine(form);
    if (form.Str.empty())
      break;
    m_Entry.msgStrPlural.push_back(std::move(form));
  }

  if (m_Entry.msgStrPlural.empty())
  {
    CLog::Log(LOGERROR, "POParser: msgstr[] plural lines have zero valid strings. Failed entry: %s",
              m_Entry.Content.c_str());
    m_Entry.msgStrPlural.resize(1);
  }
}

const std::string& CPODocument::GetPlurMsgstr(size_t plural) const
{
  static const std::string empty;
  if (plural >= m_Entry.msgStrPlural.size())
    return empty;
  return m_Entry.msgStrPlural[plural].Str;
}

// The patterns begin with a line feed, so a keyword in the middle of a comment or a string does
// not match. FoundPos is the position just past the pattern, 7 for "\nmsgid " at the start of the
// content, and stays untouched on failure.
bool CPODocument::FindLineStart(const std::string& strToFind, size_t& FoundPos) const
{
  const size_t pos = m_Entry.Content.find(strToFind);
  if (pos == std::string::npos)
    return false;
  const size_t end = pos + strToFind.size();
  // Room for the two quotes.
  if (m_Entry.Content.size() < end + 2)
    return false;
  FoundPos = end;
  return true;
}

// Joins adjacent quoted lines: "" followed by "Hello " and "world" gives Hello world. The first
// line not quoted at both ends, such as the next keyword, ends the string.
bool CPODocument::ReadStringLine(POString& line) const
{
  const std::string& content = m_Entry.Content;
  std::string joined;
  size_t pos = line.Pos;
  while (pos < content.size())
  {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos)
      end = content.size();
    const size_t length = end - pos;
    // Without the length test a lone quote would count as both the opening and the closing one,
    // and length - 2 would wrap around.
    if (length < 2 || content[pos] != '"' || content[end - 1] != '"')
      break;
    joined.append(content, pos + 1, length - 2);
    pos = end + 1;
  }
  UnescapeString(joined, line.Str);
  return !line.Str.empty();
}

void CPODocument::UnescapeString(const std::string& source, std::string& target) const
{
  target.clear();
  target.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i)
  {
    const char c = source[i];
    if (c != '\\')
    {
      target += c;
      continue;
    }
    if (i + 1 == source.size())
    {
      CLog::Log(LOGERROR,
                "POParser: warning, unhandled escape character at line-end. Problematic entry: %s",
                m_Entry.Content.c_str());
      return;
    }
    switch (source[++i])
    {
      case '"':
        target += '"';
        break;
      case '\'':
        target += '\'';
        break;
      case '0':
        target += '\0';
        break;
      case '?':
        target += '?';
        break;
      case '\\':
        target += '\\';
        break;
      case 'a':
        target += '\a';
        break;
      case 'b':
        target += '\b';
        break;
      case 'f':
        target += '\f';
        break;
      case 'n':
        target += '\n';
        break;
      case 'r':
        target += '\r';
        break;
      case 't':
        target += '\t';
        break;
      case 'v':
        target += '\v';
        break;
      default:
        // The backslash and the character after it are both dropped: "a\qb" becomes "ab".
        CLog::Log(LOGERROR, "POParser: warning, unhandled escape character. Problematic entry: %s",
                  m_Entry.Content.c_str());
        break;
    }
  }
}
