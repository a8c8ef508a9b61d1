#pragma once

// Helpers the playlist formats share (private to the library).

#include <cstddef>
#include <memory>
#include <string>

class CFileItem;

namespace XFILE
{
class CFile;
}

namespace PLAYLIST
{

// Texts from a playlist file go into the log cut to this length.
constexpr size_t MaxLoggedText = 256;

inline std::string Bounded(const std::string& text)
{
  if (text.size() <= MaxLoggedText)
    return text;
  return text.substr(0, MaxLoggedText) + "...";
}

// Decimal with an optional sign, stopping at the first non-digit; no number
// gives 0. Saturates instead of overflowing.
long long ParseLeadingInteger(const std::string& text);

// What a file names itself by: the part after the last '/' or '\\'.
std::string FileNamePart(const std::string& path);

// The text in UTF-8 (kept when it already is).
std::string ToUtf8(std::string text);
// The text as written (without the label layout's marks) in the user
// interface's character set.
std::string ToGuiCharset(std::string text);

// A server's title is drawn as written, also when read back from a file,
// which holds it without the marks: the label of an item that is a
// server's object gets them again.
void MarkRemoteTitle(CFileItem& item);

// Writes content, its texts as written, over path through a temporary file
// in the same folder; false (error logged with the legalised path in
// format) on failure.
bool WritePlaylistFile(const std::string& path, const std::string& content, const char* format);

// Reads the file line by line (pieces of at most lineLimit bytes) and stops
// after MaxFileSize bytes of a file whose path is an internet stream.
class CLineReader
{
public:
  explicit CLineReader(size_t lineLimit);
  ~CLineReader();
  CLineReader(const CLineReader&) = delete;
  CLineReader& operator=(const CLineReader&) = delete;

  bool Open(const std::string& path);
  bool ReadLine(std::string& line);
  long long GetLength();
  void Close();

private:
  bool Fill();

  size_t m_lineLimit;
  std::unique_ptr<XFILE::CFile> m_file;
  bool m_bounded = false;
  size_t m_total = 0;
  std::string m_buffer;
  size_t m_pos = 0;
  bool m_eof = false;
};

} // namespace PLAYLIST
