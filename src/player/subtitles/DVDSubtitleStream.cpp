/*
 * Loads a subtitle file into memory, converts it to UTF-8 and serves it line by line. Open
 * collects the raw bytes, settles their charset and hands the text to SetContent, which callers
 * with text in memory can use directly. ReadLine moves one shared read position forward and Rewind
 * puts it back to the start.
 */
#include "player/subtitles/DVDSubtitleStream.h"

#include "core/CharsetConverter.h"
#include "core/CharsetDetection.h"
#include "core/Log.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr size_t FirstRead = 1024;
constexpr size_t Growth = 65536;
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

} // namespace

bool CDVDSubtitleStream::Open(const std::string& path)
{
  std::unique_ptr<CDVDInputStream> input(
      CDVDInputStreamFactory::CreateInputStream(nullptr, path, ""));
  if (!input || !input->Open(path.c_str(), "", true))
    return false;

  std::vector<char> buffer(FirstRead);
  size_t filled = 0;
  // A ".sub" file can be text or the picture data of a vob subtitle, so its first bytes are
  // checked before the rest is read.
  if (PathUtils::HasExtension(path, ".sub"))
  {
    const int read = input->Read(reinterpret_cast<uint8_t*>(buffer.data()),
                                 static_cast<int>(FirstRead));
    if (read < 0 || (read >= 4 && std::memcmp(buffer.data(), "\x00\x00\x01\xBA", 4) == 0))
    {
      CLog::Log(LOGDEBUG, "%s: file %s seems to be a vob subfile without an idx file, skipping it",
                "CDVDSubtitleStream::Open", CURL::GetRedacted(input->GetFileName()).c_str());
      return false;
    }
    // These bytes are part of the text too; the loop below appends after them.
    filled = static_cast<size_t>(read);
  }

  while (true)
  {
    // Growing a full buffer first means a read never asks for zero bytes, whose result would look
    // like the end of the file.
    if (filled == buffer.size())
      buffer.resize(buffer.size() + Growth);
    const int read = input->Read(reinterpret_cast<uint8_t*>(buffer.data() + filled),
                                 static_cast<int>(buffer.size() - filled));
    if (read < 1)
      break;
    filled += static_cast<size_t>(read);
  }
  input.reset();
  if (filled == 0)
    return false;

  const std::string content(buffer.data(), filled);
  const std::string bom = CCharsetDetection::DetectBomCharset(content);
  std::string utf8;
  // A byte order mark decides first, then content that passes as UTF-8 is taken as it is; only the
  // remainder goes through the subtitle charset conversion.
  if (bom == "UTF-8")
    utf8 = content;
  else if (!bom.empty())
    CCharsetConverter::ToUtf8(bom, content, utf8);
  else if (CUtf8Utils::CheckUtf8(content) != 0)
    utf8 = content;
  else
    CCharsetConverter::ConvertByType(StandardConversion::SubtitleToUtf8, content, utf8);
  if (utf8.empty())
    return false;
  // The mark says how the file is coded; it is no part of the first line.
  if (utf8.compare(0, 3, Utf8Bom) == 0)
    utf8.erase(0, 3);

  SetContent(utf8);
  return true;
}

void CDVDSubtitleStream::SetContent(const std::string& utf8)
{
  // str() replaces the text but leaves the end and fail flags of earlier reading set.
  m_stream.clear();
  m_stream.str(utf8);
}

bool CDVDSubtitleStream::ReadLine(char* buffer, int size)
{
  // Peeking tells the end from an empty line: "a\n" gives "a" and then false, "\n\n" gives two
  // empty lines.
  if (size < 1 || m_stream.peek() == std::char_traits<char>::eof())
    return false;
  int length = 0;
  int c;
  while ((c = m_stream.get()) != std::char_traits<char>::eof())
  {
    if (c == '\n')
      break;
    // The characters read so far are used up and the buffer has no terminator, so it must not be
    // read after false.
    if (length >= size - 1)
      return false;
    buffer[length++] = static_cast<char>(c);
  }
  buffer[length] = '\0';
  return true;
}

bool CDVDSubtitleStream::Rewind()
{
  // A last line without "\n" sets the fail flag, and seekg does nothing while that is set.
  m_stream.clear();
  m_stream.seekg(0);
  return !m_stream.fail();
}
