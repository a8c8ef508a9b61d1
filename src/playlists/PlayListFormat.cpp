/*
 * Supplies the text conversions, the file writing and the buffered line reading on which the
 * playlist formats rest. CLineReader must be opened first; ReadLine then takes bytes from m_buffer
 * at m_pos and calls Fill for the next chunk when the buffer is used up. The text helpers keep no
 * state.
 */
#include "playlists/PlayListFormat.h"

#include "core/CharsetConverter.h"
#include "core/LiteralMarks.h"
#include "core/Log.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/File.h"
#include "filesystem/protocols/UPnPDirectory.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "playlists/PlayList.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace PLAYLIST
{

long long ParseLeadingInteger(const std::string& text)
{
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  long long value = 0;
  constexpr long long Max = std::numeric_limits<int>::max();
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
  {
    // The value is at most the int maximum before this step, so ten times it plus a digit still
    // fits a long long. "99999999999" ends as 2147483647, and "-12abc" gives -12.
    value = value * 10 + (text[i] - '0');
    if (value > Max)
      value = Max;
  }
  return negative ? -value : value;
}

std::string FileNamePart(const std::string& path)
{
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ToUtf8(std::string text)
{
  CCharsetConverter::UnknownToUtf8(text);
  return text;
}

std::string ToGuiCharset(std::string text)
{
  // Before the conversion: in another charset the marks are no longer found.
  text = LiteralMarks::Unmark(text);
  CCharsetConverter::Utf8ToGuiCharset(text);
  return text;
}

void MarkRemoteTitle(CFileItem& item)
{
  if (XFILE::CUPnPDirectory::IsObjectPath(item.GetPath()))
    item.SetLabel(LiteralMarks::Mark(item.GetLabel()));
}

bool WritePlaylistFile(const std::string& path, const std::string& content, const char* format)
{
  // The legalised path is the one written and the one logged, so a failure names the file that was
  // really tried.
  const std::string legal = CUtil::MakeLegalPath(path, 1);
  if (XFILE::CAtomicFileWriter::WriteFile(legal, LiteralMarks::Unmark(content)))
    return true;
  CLog::Log(LOGERROR, format, legal.c_str());
  return false;
}

CLineReader::CLineReader(size_t lineLimit) : m_lineLimit(lineLimit) {}

CLineReader::~CLineReader() = default;

bool CLineReader::Open(const std::string& path)
{
  // All reading state starts afresh, so a reader can be opened again for another file.
  m_file = std::make_unique<XFILE::CFile>();
  m_bounded = PathUtils::IsInternetStream(path);
  m_total = 0;
  m_buffer.clear();
  m_pos = 0;
  m_eof = false;
  if (m_file->Open(path))
    return true;
  m_file.reset();
  return false;
}

long long CLineReader::GetLength()
{
  return m_file ? m_file->GetLength() : 0;
}

void CLineReader::Close()
{
  if (m_file)
    m_file->Close();
  m_file.reset();
}

bool CLineReader::Fill()
{
  if (m_eof || !m_file)
    return false;
  if (m_bounded && m_total >= CPlayList::MaxFileSize)
  {
    CLog::Log(LOGWARNING, "PLAYLIST: stopped reading a remote playlist after %zu bytes",
              CPlayList::MaxFileSize);
    m_eof = true;
    return false;
  }
  // For a bounded file the last read is cut to what is left of the limit, so m_total never passes
  // MaxFileSize.
  char chunk[16384];
  size_t want = sizeof(chunk);
  if (m_bounded)
    want = std::min(want, CPlayList::MaxFileSize - m_total);
  const ssize_t read = m_file->Read(chunk, want);
  if (read <= 0)
  {
    m_eof = true;
    return false;
  }
  // The part already handed out is dropped before the new chunk is appended, which keeps the
  // buffer from growing with the file.
  m_buffer.erase(0, m_pos);
  m_pos = 0;
  m_buffer.append(chunk, static_cast<size_t>(read));
  m_total += static_cast<size_t>(read);
  return true;
}

bool CLineReader::ReadLine(std::string& line)
{
  line.clear();
  bool any = false;
  while (true)
  {
    // At the end of the file, text without a line ending still comes back as a last line; false
    // means that nothing was left.
    if (m_pos >= m_buffer.size() && !Fill())
      return any;
    any = true;
    // A longer line comes as several pieces.
    const size_t room = m_lineLimit - line.size();
    const size_t end = std::min(m_buffer.find_first_of("\r\n", m_pos), m_buffer.size());
    const size_t take = std::min(end - m_pos, room);
    line.append(m_buffer, m_pos, take);
    m_pos += take;
    // A full piece returns before its line ending is looked at. With a limit of 4, "abcd" and its
    // ending come as "abcd" and then an empty line.
    if (line.size() >= m_lineLimit)
      return true;
    if (m_pos >= m_buffer.size())
      continue;
    const char c = m_buffer[m_pos++];
    // The second half of a two-character line ending may lie in the next chunk, so that chunk is
    // fetched before the check.
    if (m_pos >= m_buffer.size())
      Fill();
    // CR LF and LF CR count as one ending, while two equal characters are two endings and so give
    // an empty line.
    const char complement = c == '\n' ? '\r' : '\n';
    if (m_pos < m_buffer.size() && m_buffer[m_pos] == complement)
      ++m_pos;
    return true;
  }
}

} // namespace PLAYLIST
