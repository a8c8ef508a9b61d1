#pragma once

#include "core/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Sends the process log to a scratch folder for the life of the object.
class CLogCapture
{
public:
  CLogCapture()
  {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pemtar-paths-log-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
      m_folder = pattern;
    CLog::Close();
    m_open = !m_folder.empty() && CLog::Init(m_folder + "/");
  }
  ~CLogCapture()
  {
    CLog::Close();
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
  }
  CLogCapture(const CLogCapture&) = delete;
  CLogCapture& operator=(const CLogCapture&) = delete;

  bool IsOpen() const { return m_open; }

  // Closes the log so that everything written so far is on disk.
  std::string Text()
  {
    CLog::Close();
    std::ifstream file(m_folder + "/pemtar.log", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

private:
  std::string m_folder;
  bool m_open = false;
};
