#pragma once

#include <sstream>
#include <string>

// A subtitle file's whole content as UTF-8 text, read line by line.
class CDVDSubtitleStream
{
public:
  CDVDSubtitleStream() = default;
  CDVDSubtitleStream(const CDVDSubtitleStream&) = delete;
  CDVDSubtitleStream& operator=(const CDVDSubtitleStream&) = delete;
  virtual ~CDVDSubtitleStream() = default;

  bool Open(const std::string& path);
  // Text already in memory and already UTF-8.
  void SetContent(const std::string& utf8);
  // The next line without its "\n", zero-terminated; false at the end and
  // for a line that does not fit into size - 1 characters.
  bool ReadLine(char* buffer, int size);
  bool Rewind();
  std::string ReadAll() const { return m_stream.str(); }

private:
  std::istringstream m_stream;
};
