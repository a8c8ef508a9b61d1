#pragma once

#include "core/Log.h"
#include "testsupport/TempFolder.h"

#include <string>

namespace testsupport
{

// How often part stands in text, overlapping places counted.
inline size_t CountOf(const std::string& text, const std::string& part)
{
  size_t count = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
    ++count;
  return count;
}

// Sends the process log to a folder of its own for the life of the object.
class CLogCapture
{
public:
  CLogCapture() : m_folder("pemtar-log")
  {
    CLog::Close();
    m_open = m_folder.IsValid() && CLog::Init(m_folder.Folder());
  }
  ~CLogCapture() { CLog::Close(); }
  CLogCapture(const CLogCapture&) = delete;
  CLogCapture& operator=(const CLogCapture&) = delete;

  bool IsOpen() const { return m_open; }

  // Everything logged so far: the log writes each line through at once.
  std::string Text() const { return ReadFile(m_folder / "pemtar.log"); }
  bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }
  size_t Count(const std::string& text) const { return CountOf(Text(), text); }

  // Everything logged since the last call. The log is reopened on a fresh
  // file, which also starts its level and repeat counting over.
  std::string TakeText()
  {
    CLog::Close();
    std::string text = Text();
    m_open = CLog::Init(m_folder.Folder());
    return text;
  }

private:
  CTempFolder m_folder;
  bool m_open = false;
};

} // namespace testsupport
